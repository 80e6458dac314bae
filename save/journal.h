// A store that a crash cannot tear, the way a rollback journal does it: before the first byte
// of a store reaches the save, the bytes it will overwrite are kept, with their places in the
// holder, the save's identity and a checksum, in a journal beside the holder, synced with its
// folder. The store is then written in place and synced, and the journal removed. A journal
// found at start-up is a store cut short, and puts the old bytes back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/byte_run.h"
#include "save/medium.h"

// Bytes of the holder as they were, at their place.
struct JournalPiece {
    uint64_t offset = 0; // in the holder
    std::vector<uint8_t> bytes;
};

struct Journal {
    uint64_t save_size = 0;
    ByteRuns runs; // the save's runs in the holder when the journal was written
    std::vector<JournalPiece> pieces;
};

// The journal's file: "<holder>.journal".
std::string journal_path(const SaveMedium& m);

// The journal's bytes, checksum last.
std::vector<uint8_t> encode_journal(const Journal& j);
// False when the bytes are not a whole journal: cut short, too long, or the checksum fails.
bool decode_journal(const uint8_t* bytes, size_t size, Journal* out);

// What start-up found.
enum class Recovery : uint8_t {
    none,        // no journal: the last store finished, or none was made
    rolled_back, // a whole journal: the store it began was undone
    removed,     // a journal that is not whole: the store never began writing; it is gone
    foreign,     // a whole journal of another save: left alone, the save not to be written
    failed,      // the old bytes could not be put back: the journal is left for the next start
};
// Look for the medium's journal and deal with it; call with the holder locked, before the
// first read. *line is the one line to show (none for none and removed).
Recovery recover_journal(const SaveMedium& m, std::string* line);

// Why a store did not go through.
enum class StoreFailure : uint8_t {
    none,
    not_stored,      // nothing of it is in the file: the file is as it was
    backup,          // the backup could not be written: nothing was stored
    rollback_failed, // the file could not be put back; the journal is left for the next start
};

// Whether the first store of a session keeps the save as it was beside it first.
extern bool store_backup;

// Store `length` bytes at the save's offset `at`, journaled, after the session's backup;
// false with the reason in *why.
bool journaled_store(const SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length,
                     StoreFailure* why);
// A store of this session whose old bytes could not be put back is put back now; false while
// it still cannot be (the file is torn there, and nothing is to be read from it).
bool settle_store(const SaveMedium& m);
// A new session on a newly opened save: its first store takes the backup again.
void start_store_session();
