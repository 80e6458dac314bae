// The open save: where its bytes are kept (a holding file, the save itself or the disk image
// it is inside, and the runs of the save's bytes in it), the holder's identity, the one
// descriptor and its lock, the open mode and the journal's state of the session. The reads
// and the stores take it; the program's one open save is save_medium().
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "disk/byte_run.h"
#include "save/journal_format.h"
#include "save/status.h"

// How the save is opened. edit: read-write, the editor's exclusive lock taken (a second editor
// is refused), a journal left by a store cut short put back. read_only: read-only (a read-only
// file, image or mount is fine), no editor's lock (an editor may hold the save meanwhile: each
// read waits for a store in progress), a leftover journal only reported; nothing is changed.
enum class OpenMode : uint8_t { edit, read_only };

// The store's state of a session: whether its backup is taken, and a store whose old bytes
// could not be put back (the holder torn there until they are).
struct StoreSession {
    bool backed_up = false;
    bool has_unsettled = false;
    Journal unsettled;
};

struct SaveMedium {
    int fd = -1; // the holder, open for the mode, locked (edit)
    OpenMode mode = OpenMode::edit;
    bool in_image = false;
    std::string holder_path;        // as named: the save, or the image
    std::string real_path;          // the holder's real path: the journal is named after it
    std::string backup_path;        // "SAVEDATA.ZV.bak" beside a plain save,
                                    // "<image>.SAVEDATA.ZV.bak" beside an image
    ByteRuns runs;                  // the save's bytes in the holder, in order
    uint64_t size = 0;              // the save's length
    uint64_t device = 0, inode = 0; // the holder's identity when opened
    uint64_t holder_size = 0;       // and its length
    unsigned permissions = 0;       // its permission bits, given to the journal and backup
    uint64_t writes = 0;            // writes made, so a cached chunk is known to be stale
    uint64_t known_sum = 0;         // image: the save's bytes as last read or stored, hashed
    bool sum_known = false;         // and whether they were: a store is made only then
    StoreSession session;
    SaveStatus store_status; // why the last store did not go through: a check's line, or the
                             // step that failed and its errno
    std::string notice;      // a line start-up has to show (a store put back, a journal left)
};

// The largest save that is opened: the game's save is 359,972 bytes; a file much larger is
// not one (and its backup would be as large).
constexpr uint64_t SAVE_SIZE_LIMIT = uint64_t{16} << 20;

// Open the save inside a disk image: holder opened (O_RDWR and locked for edit, O_RDONLY for
// read_only), journal recovered, the global `save` (FILE*) set to an unbuffered stream that
// reads through the runs (so the slot menu and read_data work unchanged). false, with one
// line in *error, when it cannot.
bool open_save_in_image(const std::string& holder, const ByteRuns& runs, uint64_t size,
                        std::string* error, OpenMode mode = OpenMode::edit);

// The same, on the image already open as `fd` (which the medium then owns, closed on a
// failure too).
bool take_image_save(int fd, const std::string& holder, const ByteRuns& runs, uint64_t size,
                     std::string* error, OpenMode mode = OpenMode::edit);

// Open the plain save at `path` as a stream, only when it is a plain file (a FIFO of the name
// cannot hold the open), read-write for an edit; nullptr, with errno, when it cannot.
FILE* open_plain_holder(const std::string& path, OpenMode mode);
// Make the plain save open as `save` (from the file folder) the medium: one run over the whole
// file, journal and backup beside it, its identity noted, the stream made unbuffered so it
// reads what the store writes. Call before the stream's first read. false, with one line in
// *error, when it cannot.
bool use_plain_save(std::string* error, OpenMode mode = OpenMode::edit);

// The medium of the open save; its fd is -1 when there is none.
SaveMedium& save_medium();
// Forget the medium; the stream's close has given the holder back.
void forget_medium();

// The holder is still the file opened, under its name, at its size: a store into a file
// replaced or removed meanwhile would be lost, and one into a file cut short or grown would
// land where the save's bytes no longer are.
bool medium_unchanged(const SaveMedium& m);
inline bool medium_unchanged() {
    return medium_unchanged(save_medium());
}

// The pieces of the holder that the save's bytes [at, at + length) occupy, in order; false
// when the range is not all inside the save.
bool holder_pieces(const ByteRuns& runs, uint64_t at, uint64_t length, ByteRuns* pieces);

// Read or write the save's bytes [at, at + length) through the runs; false when the range is
// outside the save or a call fails (a write may then have stored part of the bytes). A write
// counts in m.writes, so cached bytes of the save are dropped.
bool medium_read(const SaveMedium& m, uint64_t at, uint8_t* out, size_t length);
bool medium_write(SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length);
// Write bytes at a place of the holder itself, counted as medium_write counts.
bool holder_write(SaveMedium& m, uint64_t offset, const uint8_t* bytes, size_t length);

// Call `step(bytes, length, at)` over the whole save in chunks of a fixed buffer; false when a
// read or a step fails.
template <typename Step> bool each_chunk(const SaveMedium& m, Step step);
constexpr size_t CHUNK_SIZE = size_t{64} << 10;

// A hash of the whole save's bytes, read in chunks; false when they cannot be read.
bool medium_sum(const SaveMedium& m, uint64_t* sum);

// Take this editor's advisory lock on the holder; false when another editor holds it. A file
// system that has no such locks leaves the file editable, unlocked.
bool lock_holder(int fd);

// While it lives, the holder's byte-range lock for a store (exclusive) or a read (shared) is
// held, waiting for one of the other kind to end first. A file system without such locks
// leaves the bytes unlocked.
class HolderRangeLock {
  public:
    HolderRangeLock(int fd, bool exclusive);
    ~HolderRangeLock();
    HolderRangeLock(const HolderRangeLock&) = delete;
    HolderRangeLock& operator=(const HolderRangeLock&) = delete;

  private:
    int fd_;
    bool held_;
};

template <typename Step> bool each_chunk(const SaveMedium& m, Step step) {
    static uint8_t buffer[CHUNK_SIZE];
    for (uint64_t at = 0; at < m.size; at += CHUNK_SIZE) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(CHUNK_SIZE, m.size - at));
        if (!medium_read(m, at, buffer, n) || !step(buffer, n, at)) return false;
    }
    return true;
}
