// Stores that a crash or a failing call cannot tear, for a plain save and a save inside an
// image alike: every call of a store failing in turn, the process ended after every call, a
// rollback that itself fails, journals cut short, damaged or of another save, the journal
// locked with the save, and the backup of the first store of a session.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "holder_layout.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"
#include "store_seam.h"
#include "tools/demo_data.h"

namespace {

namespace fs = std::filesystem;
using namespace zvtest::holder;
using zvtest::ScratchDir;
using zvtest::Strike;

const char* const ROLLED_BACK =
    "\nSAVEDATA.ZV: the last store was interrupted; the save is as it was before it\n";
constexpr int8_t SLOT = 3;

enum class Kind { plain, image };
const Kind KINDS[] = {Kind::plain, Kind::image};
const char* kind_name(Kind k) {
    return k == Kind::plain ? "plain save" : "save inside an image";
}

// A file's bytes in one read into a buffer kept: the checks below read the save thousands of
// times.
const std::vector<uint8_t>& read_all(const std::string& path) {
    static std::vector<uint8_t> bytes;
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

using zvtest::invert_tables;

constexpr uint64_t CLUSTER = 8 * SECTOR;

// A save in a scratch folder, plain or inside an image whose clusters lie in reverse order,
// with the bytes it holds before and after the store of SLOT with its tables inverted.
class Place {
  public:
    explicit Place(Kind kind)
        : kind_(kind), runs_(cut_runs(SAVE_FILE_SIZE, SECTOR, CLUSTER, 0, reversed)) {
        before_ = demo::make_save();
        zvtest::write_file(dir_.file("FONT.ZV"), demo::make_font());
        put(before_);
        after_ = before_;
        std::vector<uint8_t> tables(SLOT_TABLES_SIZE);
        long at = slot_tables_offset(SLOT);
        for (long i = 0; i < SLOT_TABLES_SIZE; ++i)
            after_[at + i] = static_cast<uint8_t>(~before_[at + i]);
    }
    // Open as the program does; false, with the line, when it refuses.
    bool open(std::string* error = nullptr) {
        set_file_folder(dir_.path().c_str());
        if (kind_ == Kind::image) return open_save_in_image(holder(), runs_, before_.size(), error);
        save = dos_fopen(save_file, "rb+");
        return save != nullptr && lock_save() && use_plain_save(error);
    }
    // The save's bytes as they are on disk.
    std::vector<uint8_t> now() const {
        const std::vector<uint8_t>& h = read_all(holder());
        return kind_ == Kind::plain ? h : through_runs(h, runs_);
    }
    // The same as now() == bytes, without a copy.
    bool holds(const std::vector<uint8_t>& bytes) const {
        const std::vector<uint8_t>& h = read_all(holder());
        if (kind_ == Kind::plain) return h == bytes;
        size_t done = 0;
        for (const ByteRun& r : runs_) {
            if (r.offset + r.length > h.size() ||
                !std::equal(h.begin() + static_cast<long>(r.offset),
                            h.begin() + static_cast<long>(r.offset + r.length),
                            bytes.begin() + static_cast<long>(done)))
                return false;
            done += r.length;
        }
        return done == bytes.size();
    }
    void put(const std::vector<uint8_t>& save_bytes) const {
        zvtest::write_file(holder(),
                           kind_ == Kind::plain ? save_bytes : make_holder(save_bytes, runs_));
    }
    std::string holder() const {
        return dir_.file(kind_ == Kind::plain ? "SAVEDATA.ZV" : "game.hdi");
    }
    std::string journal() const { return holder() + ".journal"; }
    // The calls of the first store of a session and of a later one.
    std::string calls(bool first) const {
        ByteRuns pieces;
        holder_pieces(kind_ == Kind::plain ? ByteRuns{{0, before_.size()}} : runs_,
                      static_cast<uint64_t>(slot_tables_offset(SLOT)), SLOT_TABLES_SIZE, &pieces);
        return zvtest::store_calls_for(pieces.size(), first);
    }
    std::string backup() const {
        return kind_ == Kind::plain ? dir_.file("SAVEDATA.ZV.bak") : holder() + ".SAVEDATA.ZV.bak";
    }
    bool journal_left() const { return fs::exists(journal()); }
    const std::vector<uint8_t>& before() const { return before_; }
    const std::vector<uint8_t>& after() const { return after_; }
    const ByteRuns& runs() const { return runs_; }
    const ScratchDir& dir() const { return dir_; }
    Kind kind() const { return kind_; }

  private:
    ScratchDir dir_;
    Kind kind_;
    ByteRuns runs_;
    std::vector<uint8_t> before_, after_;
};

// What start-up says and whether it lets the editor on: a plain save is started as the
// program starts (the slot menu left at once); an image is opened as its front end opens it.
struct Started {
    bool opened = false;
    std::string said;
};
Started start_again(Place& p) {
    Started s;
    if (p.kind() == Kind::plain) {
        free_tables(); // the program takes tables of its own
        zvtest::RunResult r = zvtest::run_zvedit(p.dir().path(), "Esc");
        s.opened = r.status == EXIT_NORMAL;
        s.said = r.stdout_text;
        alloc_tables();
        return s;
    }
    con::ScriptFrontend fe({});
    con::set_frontend(&fe);
    std::string error;
    s.opened = p.open(&error);
    s.said = fe.stdout_text() + save_medium().notice + error;
    close_save();
    con::set_frontend(nullptr);
    return s;
}

class Journaled : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(alloc_tables()); }
    void TearDown() override {
        zvtest::remove_seam();
        close_save();
        free_tables();
        store_backup = true;
    }
    // Open the place and load SLOT with its tables inverted.
    void open_edited(Place& p) {
        ASSERT_TRUE(p.open());
        ASSERT_TRUE(read_data(SLOT));
        invert_tables();
    }
};

// The calls a store makes, in order; the journal is whole on disk while the slot is written.
std::vector<bool> journal_whole_at_write;
std::string watched_journal;
ssize_t watching_pwrite(int fd, const void* b, size_t n, off_t at) {
    std::vector<uint8_t> j = zvtest::read_file(watched_journal);
    Journal decoded;
    journal_whole_at_write.push_back(decode_journal(j.data(), j.size(), &decoded));
    return zvtest::seam_pwrite(fd, b, n, at);
}

TEST_F(Journaled, StoreCallsAreInOrderWithTheJournalWholeBeforeTheFirstByte) {
    for (Kind kind : KINDS) {
        SCOPED_TRACE(kind_name(kind));
        Place p(kind);
        open_edited(p);
        zvtest::install_seam();
        store_calls.pwrite = watching_pwrite;
        watched_journal = p.journal();
        journal_whole_at_write.clear();
        ASSERT_TRUE(write_save(SLOT));
        EXPECT_EQ(zvtest::seam().kinds, p.calls(true));
        zvtest::seam().kinds.clear();
        ASSERT_TRUE(write_save(SLOT));
        EXPECT_EQ(zvtest::seam().kinds, p.calls(false));
        EXPECT_EQ(journal_whole_at_write, std::vector<bool>(journal_whole_at_write.size(), true));
        EXPECT_FALSE(journal_whole_at_write.empty());
        EXPECT_FALSE(p.journal_left());
        EXPECT_EQ(p.now(), p.after());
        close_save();
    }
}

// Each call of a store failing in turn: the store fails, the file is as it was, no journal is
// left, the slot is still in memory, and storing again goes through.
TEST_F(Journaled, EveryFailingCallLeavesTheFileAsItWas) {
    struct Failure {
        const char* what;
        Strike strike;
        int error;
        const char* calls; // the kinds of call it strikes
    };
    const Failure failures[] = {
        {"I/O error", Strike::error, EIO, "pwsur"},
        {"disk full", Strike::error, ENOSPC, "pws"},
        {"short write, then the disk is full", Strike::short_write, 0, "pw"},
        {"a write that says it cannot be done", Strike::error, EINVAL, "pw"},
    };
    for (Kind kind : KINDS)
        for (bool first : {true, false})
            for (const Failure& f : failures) {
                Place shape(kind);
                const std::string calls = shape.calls(first);
                for (size_t k = 1; k <= calls.size(); ++k) {
                    if (std::string(f.calls).find(calls[k - 1]) == std::string::npos) continue;
                    SCOPED_TRACE(std::string(kind_name(kind)) + (first ? ", first" : ", later") +
                                 " store, " + f.what + " at call " + std::to_string(k));
                    Place p(kind);
                    open_edited(p);
                    std::vector<uint8_t> tables = zvtest::tables_image();
                    if (!first) {
                        store_backup = true;
                        invert_tables();
                        ASSERT_TRUE(write_save(SLOT)); // the backup taken, nothing changed
                        invert_tables();
                    }
                    zvtest::install_seam(zvtest::strike_at(static_cast<int>(k), f.strike, f.error));
                    EXPECT_FALSE(write_save(SLOT));
                    EXPECT_NE(store_failure, StoreFailure::rollback_failed);
                    EXPECT_EQ(p.now(), p.before());
                    EXPECT_FALSE(p.journal_left());
                    EXPECT_EQ(zvtest::tables_image(), tables);
                    zvtest::remove_seam();
                    EXPECT_TRUE(write_save(SLOT));
                    EXPECT_EQ(p.now(), p.after());
                    EXPECT_FALSE(p.journal_left());
                    close_save();
                }
            }
}

// A file or folder that cannot be synced at all has had its bytes written: EINVAL and ENOTSUP
// from a sync let the store through; any other error from it does not.
TEST_F(Journaled, SyncThatIsNotSupportedLetsTheStoreThrough) {
    const std::string calls = Place(Kind::plain).calls(true);
    for (int error : {EINVAL, ENOTSUP})
        for (size_t k = 1; k <= calls.size(); ++k) {
            if (calls[k - 1] != 's') continue;
            SCOPED_TRACE("error " + std::to_string(error) + " at call " + std::to_string(k));
            Place p(Kind::plain);
            open_edited(p);
            zvtest::install_seam(zvtest::strike_at(static_cast<int>(k), Strike::error, error));
            EXPECT_TRUE(write_save(SLOT));
            EXPECT_EQ(p.now(), p.after());
            EXPECT_FALSE(p.journal_left());
            close_save();
        }
}

// The process ends (as SIGKILL ends it) right after each call of a store in turn; the next
// start leaves the save as it was before the store or as the store left it, nothing else,
// says so when it put the old bytes back, and leaves no journal and no half backup.
TEST_F(Journaled, EndedAfterAnyCallTheNextStartGivesBeforeOrAfter) {
    for (Kind kind : KINDS) {
        const std::string calls = Place(kind).calls(true);
        for (size_t k = 1; k <= calls.size() + 1; ++k) {
            SCOPED_TRACE(std::string(kind_name(kind)) + ", ended after call " + std::to_string(k));
            Place p(kind);
            std::fflush(nullptr);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (!p.open() || !read_data(SLOT)) _exit(1);
                invert_tables();
                zvtest::install_seam(zvtest::strike_at(static_cast<int>(k), Strike::end_process));
                _exit(write_save(SLOT) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            bool ended = k <= calls.size();
            EXPECT_EQ(WEXITSTATUS(status), ended ? zvtest::ENDED_BY_SEAM : 0);
            bool journal_written = k >= zvtest::FIRST_STORE_JOURNAL_WRITE;
            bool journal_removed = k >= calls.rfind('u') + 1;
            EXPECT_EQ(p.journal_left(), journal_written && !journal_removed);

            Started s = start_again(p);
            EXPECT_TRUE(s.opened) << s.said;
            bool put_back = journal_written && !journal_removed;
            EXPECT_EQ(s.said, put_back ? ROLLED_BACK : "");
            EXPECT_EQ(p.now(), journal_removed ? p.after() : p.before());
            EXPECT_FALSE(p.journal_left());
            EXPECT_FALSE(fs::exists(p.backup() + ".new"));
        }
    }
}

// The store fails halfway and putting the old bytes back fails too: the prompt line says so,
// the journal stays, the next store puts the old bytes back before it goes through, and a
// start after leaving puts them back.
TEST_F(Journaled, RollbackThatFailsLeavesTheJournalForTheNextTry) {
    enum class Then { store_again, read_slot, read_slot_still_failing, leave };
    struct Case {
        const char* what;
        Then then;
    };
    const Case cases[] = {
        {"stored again", Then::store_again},
        {"the slot read again", Then::read_slot},
        {"the slot read again while the put-back still fails", Then::read_slot_still_failing},
        {"left", Then::leave},
    };
    const int write_in_place = zvtest::FIRST_STORE_WRITE_IN_PLACE;
    for (Kind kind : KINDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind_name(kind)) + ", " + c.what);
            Place p(kind);
            open_edited(p);
            std::vector<uint8_t> edited = zvtest::tables_image();
            // Half a write in place stored, the next refused (disk full), then the put-back's
            // first write refused.
            zvtest::SeamPlan plan = zvtest::strike_at(write_in_place, Strike::short_write);
            plan.also_at = write_in_place + 2;
            zvtest::install_seam(plan);
            EXPECT_FALSE(write_save(SLOT));
            EXPECT_EQ(store_failure, StoreFailure::rollback_failed);
            EXPECT_TRUE(p.journal_left());
            std::vector<uint8_t> torn = p.now();
            EXPECT_NE(torn, p.before());
            EXPECT_NE(torn, p.after());
            zvtest::remove_seam();
            switch (c.then) {
            case Then::store_again:
                EXPECT_TRUE(write_save(SLOT));
                EXPECT_EQ(p.now(), p.after());
                break;
            case Then::read_slot: // the old bytes are put back before anything is read
                EXPECT_TRUE(read_data(SLOT));
                invert_tables();
                EXPECT_EQ(zvtest::tables_image(), edited);
                EXPECT_EQ(p.now(), p.before());
                break;
            case Then::read_slot_still_failing: // nothing is read from the torn file
                zvtest::install_seam(zvtest::strike_at(1));
                EXPECT_FALSE(read_data(SLOT));
                EXPECT_EQ(zvtest::tables_image(), edited);
                EXPECT_EQ(p.now(), torn);
                EXPECT_TRUE(p.journal_left());
                zvtest::remove_seam();
                close_save();
                continue;
            case Then::leave: {
                close_save();
                Started s = start_again(p);
                EXPECT_TRUE(s.opened);
                EXPECT_EQ(s.said, ROLLED_BACK);
                EXPECT_EQ(p.now(), p.before());
                break;
            }
            }
            EXPECT_FALSE(p.journal_left());
            close_save();
        }
}

// A holder replaced under its name while the store writes (a copy put in its place) does not
// get the store: the store fails, puts the old bytes back and leaves no journal, and the copy
// is not written.
std::string replaced_holder;
ssize_t replacing_pwrite(int fd, const void* b, size_t n, off_t at) {
    if (!replaced_holder.empty()) {
        std::string copy = replaced_holder + ".copy";
        fs::copy_file(replaced_holder, copy);
        fs::rename(copy, replaced_holder);
        replaced_holder.clear();
    }
    return zvtest::seam_pwrite(fd, b, n, at);
}

TEST_F(Journaled, HolderReplacedDuringTheStoreDoesNotGetIt) {
    for (Kind kind : KINDS) {
        SCOPED_TRACE(kind_name(kind));
        Place p(kind);
        open_edited(p);
        zvtest::install_seam();
        store_calls.pwrite = replacing_pwrite;
        replaced_holder = p.holder();
        EXPECT_FALSE(write_save(SLOT));
        EXPECT_EQ(store_failure, StoreFailure::not_stored);
        EXPECT_EQ(p.now(), p.before());
        EXPECT_FALSE(p.journal_left());
        close_save();
    }
}

// A journal as a store leaves it when it is cut short after the journal is synced: a store
// of a few bytes across a run's end, struck at its first write in place, which copies the
// journal on disk as it is then.
std::vector<uint8_t> journal_seen;
ssize_t copying_pwrite(int fd, const void* b, size_t n, off_t at) {
    if (journal_seen.empty()) journal_seen = zvtest::read_file(watched_journal);
    return zvtest::seam_pwrite(fd, b, n, at);
}

constexpr uint64_t SMALL_STORE_AT = 3 * CLUSTER - 50; // crosses the end of a cluster
constexpr size_t SMALL_STORE_SIZE = 100;

// The journal of a small store, and the save with that store in it.
struct SmallStore {
    std::vector<uint8_t> journal;
    std::vector<uint8_t> stored;
};
SmallStore small_store(Place& p) {
    SmallStore s;
    std::vector<uint8_t> bytes(SMALL_STORE_SIZE);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(~p.before()[SMALL_STORE_AT + i]);
    s.stored = p.before();
    std::copy(bytes.begin(), bytes.end(), s.stored.begin() + SMALL_STORE_AT);
    zvtest::install_seam(zvtest::strike_at(1, Strike::error));
    zvtest::seam().at = static_cast<int>(p.calls(false).find('p')) + 1;
    store_calls.pwrite = copying_pwrite;
    watched_journal = p.journal();
    journal_seen.clear();
    StoreFailure why;
    journaled_store(save_medium(), SMALL_STORE_AT, bytes.data(), bytes.size(), &why);
    zvtest::remove_seam();
    s.journal = journal_seen;
    return s;
}

// Cut at every length, or with any one byte changed, a journal is not whole: the store it
// was written for never began, so it is removed and the save left as it is. Whole, it puts
// the old bytes back.
TEST_F(Journaled, JournalCutOrDamagedIsRemovedAndTheSaveUntouched) {
    for (Kind kind : KINDS) {
        SCOPED_TRACE(kind_name(kind));
        Place p(kind);
        store_backup = false;
        ASSERT_TRUE(p.open());
        SmallStore small = small_store(p);
        ASSERT_FALSE(small.journal.empty());
        Journal decoded;
        ASSERT_TRUE(decode_journal(small.journal.data(), small.journal.size(), &decoded));
        EXPECT_EQ(decoded.pieces.size(), kind == Kind::plain ? 1u : 2u)
            << "in an image, the store crosses the end of a run";
        p.put(small.stored); // as if the store had gone through, to see nothing is put back
        std::vector<std::vector<uint8_t>> damaged;
        for (size_t length = 0; length < small.journal.size(); ++length)
            damaged.emplace_back(small.journal.begin(), small.journal.begin() + length);
        for (size_t i = 0; i < small.journal.size(); ++i) {
            damaged.push_back(small.journal);
            damaged.back()[i] ^= 0x5A;
        }
        std::vector<uint8_t> longer = small.journal;
        longer.push_back(0);
        damaged.push_back(longer);
        // Syncs are not what is tried here, and thousands of them take long.
        store_calls.fsync = [](int) { return 0; };
        for (const std::vector<uint8_t>& j : damaged) {
            zvtest::write_file(p.journal(), j);
            std::string line;
            ASSERT_EQ(recover_journal(save_medium(), &line), Recovery::removed) << j.size();
            ASSERT_EQ(line, "");
            ASSERT_FALSE(p.journal_left());
            ASSERT_TRUE(p.holds(small.stored)) << j.size();
        }
        store_calls = REAL_STORE_CALLS;
        zvtest::write_file(p.journal(), small.journal);
        std::string line;
        EXPECT_EQ(recover_journal(save_medium(), &line), Recovery::rolled_back);
        EXPECT_EQ(line, ROLLED_BACK);
        EXPECT_EQ(p.now(), p.before());
        EXPECT_FALSE(p.journal_left());
        close_save();
    }
}

// A whole journal that names another save (its size, its places in the holder) is left as it
// is, with one line, and the save is not opened for writing. Nor is a journal touched while
// another editor holds the save: its store may still be running.
TEST_F(Journaled, JournalOfAnotherSaveOrOfARunningStoreIsLeftAlone) {
    struct Case {
        const char* what;
        void (*change)(Journal&);
        bool held; // another editor holds the save
    };
    const Case cases[] = {
        {"another size", [](Journal& j) { j.save_size += 1; }, false},
        {"another place in the holder", [](Journal& j) { j.runs[0].offset += SECTOR; }, false},
        {"a piece outside the save",
         [](Journal& j) { j.pieces[0].offset = j.runs.back().offset + j.runs.back().length; },
         false},
        {"this save's, while another editor holds it", [](Journal&) {}, true},
    };
    for (Kind kind : KINDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind_name(kind)) + ", " + c.what);
            Place p(kind);
            store_backup = false;
            ASSERT_TRUE(p.open());
            SmallStore small = small_store(p);
            close_save();
            Journal j;
            ASSERT_TRUE(decode_journal(small.journal.data(), small.journal.size(), &j));
            c.change(j);
            std::vector<uint8_t> journal = encode_journal(j);
            zvtest::write_file(p.journal(), journal);
            p.put(small.stored);
            int other = open(p.holder().c_str(), O_RDONLY);
            if (c.held) {
                ASSERT_EQ(flock(other, LOCK_EX), 0);
            }
            Started s = start_again(p);
            close(other);
            EXPECT_FALSE(s.opened);
            std::string holder = fs::path(p.holder()).filename().string();
            std::string want =
                c.held ? (kind == Kind::plain
                              ? "\nSAVEDATA.ZV is in use by another editor; nothing was written to "
                                "it\n"
                              : "\n" + p.holder() +
                                    " is in use by another editor; nothing was written to it\n")
                       : "\n" + holder +
                             ".journal is the journal of another save; it was left alone; nothing "
                             "was written to SAVEDATA.ZV\n";
            EXPECT_EQ(s.said, want);
            EXPECT_EQ(zvtest::read_file(p.journal()), journal);
            EXPECT_EQ(p.now(), small.stored);
        }
}

// The first store of a session keeps the save as it was beside it (for an image: the save's
// bytes, not the image); later stores of the session leave that backup; a new session takes
// it again; --no-backup takes none.
TEST_F(Journaled, FirstStoreOfASessionKeepsTheSaveAsItWas) {
    for (Kind kind : KINDS)
        for (bool backup : {true, false}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + (backup ? "" : ", --no-backup"));
            Place p(kind);
            store_backup = backup;
            open_edited(p);
            ASSERT_TRUE(write_save(SLOT));
            if (!backup) {
                EXPECT_FALSE(fs::exists(p.backup()));
                continue;
            }
            EXPECT_EQ(zvtest::read_file(p.backup()), p.before());
            invert_tables();
            ASSERT_TRUE(write_save(SLOT));
            EXPECT_EQ(zvtest::read_file(p.backup()), p.before()) << "kept through the session";
            close_save();
            open_edited(p);
            ASSERT_TRUE(write_save(SLOT));
            EXPECT_EQ(zvtest::read_file(p.backup()), p.before())
                << "the save as the session found it";
            EXPECT_EQ(p.now(), p.after());
            EXPECT_FALSE(fs::exists(p.backup() + ".new"));
            close_save();
        }
}

// A backup that cannot be written (here a folder stands in its name) stops the store: it says
// so, nothing of the save is changed, and nothing is left of the attempt.
TEST_F(Journaled, BackupThatCannotBeWrittenStopsTheStore) {
    for (Kind kind : KINDS) {
        SCOPED_TRACE(kind_name(kind));
        Place p(kind);
        fs::create_directory(p.backup());
        open_edited(p);
        EXPECT_FALSE(write_save(SLOT));
        EXPECT_EQ(store_failure, StoreFailure::backup);
        EXPECT_EQ(p.now(), p.before());
        EXPECT_FALSE(p.journal_left());
        EXPECT_FALSE(fs::exists(p.backup() + ".new"));
        EXPECT_TRUE(fs::is_directory(p.backup()));
        close_save();
    }
}

// The real program on a terminal: the line of a store put back goes out before the first
// screen, and the screen is then drawn on the terminal taken again.
std::string read_until(int fd, const std::string& want, std::string& seen) {
    constexpr int WAIT_MS = 3000;
    char buf[4096];
    while (seen.find(want) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, WAIT_MS) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
    }
    return seen;
}

// The child's wait status; one that has not ended within the wait is killed.
int wait_bounded(pid_t child) {
    constexpr int WAIT_STEPS = 300, STEP_US = 10000;
    int status = 0;
    for (int i = 0; i < WAIT_STEPS; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        usleep(STEP_US);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return status;
}

TEST_F(Journaled, LineOfAStorePutBackComesBeforeTheFirstScreenOnATerminal) {
    const std::string LINE = "SAVEDATA.ZV: the last store was interrupted; the save is as it was "
                             "before it";
    const std::string ALT_ON = "\x1b[?1049h";
    const std::string SLOT_QUESTION = "変更するセーブデータの番号は？";
    Place p(Kind::plain);
    store_backup = false;
    ASSERT_TRUE(p.open());
    SmallStore small = small_store(p);
    close_save();
    zvtest::write_file(p.journal(), small.journal);
    p.put(small.stored);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int master = -1;
    std::fflush(nullptr);
    pid_t child = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(p.dir().path().c_str()) == 0) execl(ZV_BINARY, "zvedit", nullptr);
        _exit(127);
    }
    std::string seen;
    read_until(master, SLOT_QUESTION, seen);
    size_t line = seen.find(LINE);
    size_t taken_again = seen.find(ALT_ON, line);
    size_t question = seen.find(SLOT_QUESTION);
    EXPECT_NE(line, std::string::npos) << seen;
    EXPECT_NE(question, std::string::npos) << seen;
    EXPECT_LT(line, taken_again);
    EXPECT_LT(taken_again, question);
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    read_until(master, "\x1b[?1049l", seen);
    int status = wait_bounded(child);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_NORMAL) << status;
    EXPECT_EQ(p.now(), p.before());
    EXPECT_FALSE(p.journal_left());
}

} // namespace
