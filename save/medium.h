// Where the save's bytes are kept, as the store sees them: a holding file (the save itself,
// or the disk image it is inside) and the runs of the save's bytes in it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "disk/byte_run.h"

// The save as the store sees it: bytes of a holding file (the save itself, or the image).
struct SaveMedium {
    int fd = -1;             // the holding file, open read-write, flock-ed
    std::string holder_path; // journal "<holder>.journal"-like and backup go beside it
    std::string backup_path; // "SAVEDATA.ZV.bak" beside a plain save,
                             // "<image>.SAVEDATA.ZV.bak" beside an image
    ByteRuns runs;           // the save's bytes in the holder, in order
    uint64_t size = 0;       // the save's length
};

// Open the save inside a disk image: holder opened O_RDWR, locked, journal recovered, the
// global `save` (FILE*) set to an unbuffered stream that reads through the runs (so the slot
// menu and read_data work unchanged). false, with one line in *error, when it cannot.
bool open_save_in_image(const std::string& holder, const ByteRuns& runs, uint64_t size,
                        std::string* error);

// Make the plain save open as `save` (from the file folder) the medium: one run over the whole
// file, journal and backup beside it, its identity noted, the stream made unbuffered so it
// reads what the store writes. Call before the stream's first read. false, with one line in
// *error, when it cannot.
bool use_plain_save(std::string* error);

// The medium of the open save; its fd is -1 when there is none.
const SaveMedium& save_medium();
// Forget the medium; the stream's close has given the holder back.
void forget_medium();

// The holder is still the file opened, under its name, at its size: a store into a file
// replaced or removed meanwhile would be lost, and one into a file cut short or grown would
// land where the save's bytes no longer are.
bool medium_unchanged();

// The pieces of the holder that the save's bytes [at, at + length) occupy, in order; false
// when the range is not all inside the save.
bool holder_pieces(const ByteRuns& runs, uint64_t at, uint64_t length, ByteRuns* pieces);

// Read or write the save's bytes [at, at + length) through the runs; false when the range is
// outside the save or a call fails (a write may then have stored part of the bytes).
bool medium_read(const SaveMedium& m, uint64_t at, uint8_t* out, size_t length);
bool medium_write(const SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length);

// Take this editor's advisory lock on the holder; false when another editor holds it. A file
// system that has no such locks leaves the file editable, unlocked.
bool lock_holder(int fd);
