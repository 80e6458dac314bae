// A store that a crash cannot tear, the way a rollback journal does it: before the first byte
// of a store reaches the save, the bytes it will overwrite are kept, with their places in the
// holder, the holder's identity and the new bytes, in a journal beside the
// holder, synced with its folder. The store is then written in place and synced, and the
// journal removed. A journal found at start-up is a store cut short, and puts the old bytes
// back.
//
// Invariants (each kept by every path below):
//  1. While any byte of the save differs from both what it was before a store and what the
//     store writes there, a whole journal of that store is on disk, synced with its folder.
//  2. A journal names exactly one store: the holder by device and inode, the save's size and
//     runs, and one range of the save that lies inside one slot's tables; its pieces are that
//     range's places in the holder. A journal that does not is not put back.
//  3. Recovery writes only the journal's old bytes, only at its pieces, and only when every
//     byte of every piece holds exactly its old or its new value (a write cut short leaves a
//     piece part new, part old): anything else was written by someone else since, and is
//     left as it is.
//  4. The journal and the backup's temporary file are only ever created as new plain files
//     (the name removed first, O_CREAT | O_EXCL | O_NOFOLLOW) with the holder's permission
//     bits, and read only as plain files (O_NOFOLLOW | O_NONBLOCK, then checked): no link or
//     pipe of their names is followed, written or waited on.
//  5. The journal is named after the holder's real path, so every path to one save finds it.
//  6. The backup is written beside the last one and renamed over it once synced: a backup on
//     disk is always whole.
//  7. Memory: a store, its journal and its recovery hold the slot's tables' bytes a few times
//     (old, new, as read back, encoded) plus one fixed chunk, whatever the save's size.
//
// State changes of a store (journaled_store), each call through store_io.h:
//   OPEN --backup (first of a session)--> BACKED_UP --journal written, synced--> JOURNALED
//   JOURNALED --written in place, synced, holder unchanged--> STORED --journal removed--> OPEN
//   JOURNALED --a write or sync fails--> put back, synced, journal removed --> OPEN (failed)
//   JOURNALED --the put-back fails--> UNSETTLED: the journal stays; every read and store puts
//       it back first (settle_store), and a start after leaving does.
// State changes at start-up (recover_journal), holder locked (edit):
//   no journal -> none; not whole -> removed (the store never wrote in place);
//   whole, another holder or out of the tables -> foreign (kept, nothing written);
//   whole, a byte neither old nor new -> failed (kept, nothing written);
//   whole and old-or-new -> put back, synced, removed -> rolled_back.
// Read-only, nothing is written or removed: a whole journal of this save is only reported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/byte_run.h"
#include "save/journal_format.h"
#include "save/medium.h"

// The journal's file: "<holder's real path>.journal".
std::string journal_path(const SaveMedium& m);

// The path names this save's backup, its temporary file or its journal (so that nothing else
// is written over them); a path that does not exist is compared by its folder's real path.
bool is_store_file(const SaveMedium& m, const std::string& path);

// What start-up found.
enum class Recovery : uint8_t {
    none,        // no journal: the last store finished, or none was made
    rolled_back, // a whole journal: the store it began was undone
    removed,     // a journal that is not whole: the store never began writing; it is gone
    foreign,     // a whole journal of another save: left alone, the save not to be written
    failed,      // the old bytes could not be put back: the journal is left for the next start
    left,        // read-only: a whole journal of this save, reported and left alone
};
// Look for the medium's journal and deal with it; call with the holder locked, before the
// first read. *line is the one line to show (none for none and removed).
Recovery recover_journal(SaveMedium& m, std::string* line);

// Why a store did not go through.
enum class StoreFailure : uint8_t {
    none,
    not_stored,      // nothing of it is in the file: the file is as it was
    backup,          // the backup could not be written: nothing was stored
    rollback_failed, // the file could not be put back; the journal is left for the next start
};

// Whether the first store of a session keeps the save as it was beside it first.
extern bool store_backup;

// Store `length` bytes at the save's offset `at`, which must lie inside one slot's tables,
// journaled, after the session's backup; false with the reason in *why.
bool journaled_store(SaveMedium& m, uint64_t at, const uint8_t* bytes, size_t length,
                     StoreFailure* why);
// A store of this session whose old bytes could not be put back is put back now; false while
// it still cannot be (the file is torn there, and nothing is to be read from it).
bool settle_store(SaveMedium& m);
// A new session on a newly opened save: its first store takes the backup again.
void start_store_session(SaveMedium& m);
