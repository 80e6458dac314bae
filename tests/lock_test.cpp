// One editor per save file: the file is locked while it is open, and a second editor on it
// says so and ends without touching it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "harness.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace {

using zvtest::RunResult;
using zvtest::ScratchDir;

const char* const IN_USE = "\nSAVEDATA.ZV is in use by another editor; nothing was written to it\n";

// Another program's lock on a file, held while this lives.
class HeldLock {
  public:
    // Reading rights are enough, since flock does not ask for write access. LOCK_NB makes a taken
    // lock fail at once where the test would otherwise hang.
    HeldLock(const std::string& path, int how) : fd_(open(path.c_str(), O_RDONLY)) {
        locked_ = fd_ >= 0 && flock(fd_, how | LOCK_NB) == 0;
    }
    ~HeldLock() {
        // Closing the descriptor gives the lock back, as nothing else shares this opening of the
        // file.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time and end the lock while the other object
    // still claimed it.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool locked() const { return locked_; }

  private:
    int fd_;
    bool locked_ = false;
};

// Tries the lock and gives it back before returning. A flock lock belongs to one opening of the
// file, so this attempt collides with the editor's lock even inside the same process. False also
// comes back if the file cannot be opened.
bool can_lock(const std::string& path) {
    return HeldLock(path, LOCK_EX).locked();
}

TEST(Lock, SecondEditorOnTheFileIsRefused) {
    struct Case {
        const char* what;
        const char* name; // the save file's name in the folder
        int held;         // the other program's lock, or 0
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"held exclusively", "SAVEDATA.ZV", LOCK_EX, EXIT_STARTUP_FAILURE, IN_USE},
        {"held shared", "SAVEDATA.ZV", LOCK_SH, EXIT_STARTUP_FAILURE, IN_USE},
        {"held under another case of the name", "savedata.zv", LOCK_EX, EXIT_STARTUP_FAILURE,
         IN_USE},
        {"not held", "SAVEDATA.ZV", 0, EXIT_NORMAL, ""},
    };
    const std::vector<uint8_t> image = demo::make_save();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir d;
        ASSERT_TRUE(demo::write_files(d.path()));
        std::rename(d.file("SAVEDATA.ZV").c_str(), d.file(c.name).c_str());
        // Built in place because a lock cannot be copied, and held until this turn of the loop
        // ends, past the editor's run.
        std::optional<HeldLock> other;
        if (c.held != 0) {
            other.emplace(d.file(c.name), c.held);
            ASSERT_TRUE(other->locked());
        }
        RunResult r = zvtest::run_zvedit(d.path(), "0 Esc y Esc");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.stdout_text, c.message);
        // No key read means that the refusal came before the first menu; the free file uses up all
        // four keys.
        EXPECT_EQ(r.keys_read, c.held != 0 ? 0u : 4u);
        // This holds for the free file too: its store writes an unchanged slot, so the bytes come
        // out the same.
        EXPECT_EQ(zvtest::read_file(d.file(c.name)), image);
        EXPECT_TRUE(r.final_screen.fkey_line) << "the full shut-down ran";
    }
}

// The lock is held while the file is open and given back on every way out.
std::string locked_path;
// One entry for each store, true if the lock could be taken at that moment. It stands outside the
// test, like the path, because the observer captures nothing.
std::vector<bool> free_at_store;

TEST(Lock, HeldWhileOpenAndGivenBackOnEveryWayOut) {
    struct Case {
        const char* what;
        const char* script;
        long size; // of the save file
        int status;
        size_t stores;
    };
    const Case cases[] = {
        {"normal end after a store", "0 Esc y Esc", SAVE_FILE_SIZE, EXIT_NORMAL, 1},
        {"keys run out in the data menu", "0", SAVE_FILE_SIZE, EXIT_SCRIPT_ENDED, 0},
        {"keys run out at the second store prompt", "0 Esc y 0 Esc", SAVE_FILE_SIZE,
         EXIT_SCRIPT_ENDED, 1},
        {"save file too short", "0 Esc y Esc", SAVE_FILE_SIZE - 1, EXIT_STARTUP_FAILURE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir d;
        ASSERT_TRUE(demo::write_files(d.path()));
        locked_path = d.file("SAVEDATA.ZV");
        std::vector<uint8_t> f = zvtest::read_file(locked_path);
        // In the last row this drops the final byte, so the editor opens the file and must still
        // let go of it on refusing.
        f.resize(static_cast<size_t>(c.size));
        zvtest::write_file(locked_path, f);
        free_at_store.clear();
        save_store_observer = [](int8_t) { free_at_store.push_back(can_lock(locked_path)); };
        RunResult r = zvtest::run_zvedit(d.path(), c.script);
        save_store_observer = nullptr;
        EXPECT_EQ(r.status, c.status);
        // Compares the number of stores as well as the lock: one store must give {false}, none an
        // empty list.
        EXPECT_EQ(free_at_store, std::vector<bool>(c.stores, false)) << "locked at each store";
        EXPECT_TRUE(can_lock(locked_path)) << "the lock was given back";
    }
}

} // namespace
