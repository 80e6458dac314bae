// The store against a hostile folder and hand-made journals: links and pipes named like the
// journal or the backup's temporary file (made before start-up, and between start-up and the
// store), stale and out-of-bounds journals, two paths to one save, private permissions, a
// save far larger than its tables, the command line after a store put back, a read-only
// open beside an editor, and the paths of a store that no other test would notice wrong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/save_open.h"
#include "harness.h"
#include "holder_layout.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/place.h"
#include "save/slots.h"
#include "store_seam.h"
#include "tools/demo_data.h"

namespace {

namespace fs = std::filesystem;
using namespace zvtest::holder;
using zvtest::ScratchDir;
using zvtest::Strike;

constexpr int8_t SLOT = 3;
const std::vector<uint8_t> VICTIM = {'m', 'i', 'n', 'e'}; // a file a link points at

// A plain save (or one inside an image, its clusters in reverse order) in a scratch folder.
class Folder {
  public:
    explicit Folder(bool image = false)
        : image_(image), runs_(cut_runs(SAVE_FILE_SIZE, SECTOR, 8 * SECTOR, 0, reversed)) {
        before_ = demo::make_save();
        zvtest::write_file(dir_.file("FONT.ZV"), demo::make_font());
        put(before_);
        zvtest::write_file(victim(), VICTIM);
    }
    bool open(std::string* error = nullptr, OpenMode mode = OpenMode::edit) {
        set_file_folder(dir_.path().c_str());
        if (image_) return open_save_in_image(holder(), runs_, before_.size(), error, mode);
        save = open_plain_holder(dos_path(save_file), mode);
        return save != nullptr && (mode != OpenMode::edit || lock_save()) &&
               use_plain_save(error, mode);
    }
    void put(const std::vector<uint8_t>& bytes) const {
        zvtest::write_file(holder(), image_ ? make_holder(bytes, runs_) : bytes);
    }
    std::vector<uint8_t> now() const {
        std::vector<uint8_t> h = zvtest::read_file(holder());
        return image_ ? through_runs(h, runs_) : h;
    }
    std::string holder() const { return dir_.file(image_ ? "game.hdi" : "SAVEDATA.ZV"); }
    std::string journal() const { return holder() + ".journal"; }
    std::string backup() const {
        return image_ ? holder() + ".SAVEDATA.ZV.bak" : dir_.file("SAVEDATA.ZV.bak");
    }
    std::string fresh_backup() const { return backup() + ".new"; }
    std::string victim() const { return dir_.file("victim"); }
    bool victim_intact() const { return zvtest::read_file(victim()) == VICTIM; }
    const std::vector<uint8_t>& before() const { return before_; }
    const ScratchDir& dir() const { return dir_; }
    bool image() const { return image_; }

  private:
    ScratchDir dir_;
    bool image_;
    ByteRuns runs_;
    std::vector<uint8_t> before_;
};

class Hostile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(alloc_tables()); }
    void TearDown() override {
        zvtest::remove_seam();
        close_save();
        free_tables();
        store_backup = true;
        umask(022);
    }
    void open_edited(Folder& f) {
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(read_data(SLOT));
        zvtest::invert_tables();
    }
};

// The save with SLOT's tables inverted, as a store of the inverted tables leaves it.
std::vector<uint8_t> stored(const std::vector<uint8_t>& before) {
    std::vector<uint8_t> after = before;
    const long at = slot_tables_offset(SLOT);
    for (long i = 0; i < SLOT_TABLES_SIZE; ++i)
        after[at + i] = static_cast<uint8_t>(~before[at + i]);
    return after;
}

// What can be made under a name.
enum class Thing { symlink, hard_link, fifo };
const char* thing_name(Thing t) {
    return t == Thing::symlink ? "symlink" : t == Thing::hard_link ? "hard link" : "FIFO";
}
void make_thing(Thing t, const std::string& name, const std::string& victim) {
    fs::remove(name);
    if (t == Thing::symlink) fs::create_symlink(victim, name);
    if (t == Thing::hard_link) fs::create_hard_link(victim, name);
    if (t == Thing::fifo) {
        ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    }
}

size_t open_descriptors() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// Each call an editor's open makes, failing in turn: a real path that cannot be told falls back
// to the name given (or, in the current folder, to /proc), a file system without locks is
// edited unlocked, and a leftover temporary backup that cannot be removed is removed by the
// store; any other failure refuses the open. Either way no descriptor is left open, the save
// is untouched and nothing is left beside it.
TEST_F(Hostile, EachCallOfAnOpenFailingInTurnLeavesNothingBehind) {
    // A plain save in a folder named by its path, the same named in the current folder (as
    // `zvedit` run in the game's folder names it), a save inside an image.
    enum class Where : uint8_t { plain, current_folder, image };
    const char* const names[] = {"plain", "current folder", "image"};
    const fs::path started_in = fs::current_path();
    auto open = [&](Folder& f, Where where, std::string* error) {
        if (where != Where::current_folder) return f.open(error);
        fs::current_path(f.dir().path());
        set_file_folder(".");
        save = open_plain_holder(dos_path(save_file), OpenMode::edit);
        const bool opened = save != nullptr && lock_save() && use_plain_save(error);
        fs::current_path(started_in);
        return opened;
    };
    for (Where where : {Where::plain, Where::current_folder, Where::image}) {
        std::string kinds;
        {
            Folder f(where == Where::image);
            zvtest::install_open_seam();
            ASSERT_TRUE(open(f, where, nullptr));
            kinds = zvtest::seam().kinds;
            zvtest::remove_seam();
            close_save();
        }
        EXPECT_NE(kinds.find_first_of("of"), std::string::npos) << kinds;
        for (size_t k = 1; k <= kinds.size(); ++k) {
            SCOPED_TRACE(std::string(names[static_cast<int>(where)]) + ", call " +
                         std::to_string(k) + " of " + kinds);
            Folder f(where == Where::image);
            const size_t descriptors = open_descriptors();
            zvtest::install_open_seam(zvtest::strike_at(static_cast<int>(k)));
            std::string error;
            const bool opened = open(f, where, &error);
            zvtest::remove_seam();
            const bool falls_back = std::string("lRigku").find(kinds[k - 1]) != std::string::npos;
            EXPECT_EQ(opened, falls_back) << error;
            close_save();
            EXPECT_EQ(open_descriptors(), descriptors);
            EXPECT_EQ(f.now(), f.before());
            for (const std::string& beside : {f.journal(), f.backup(), f.fresh_backup()})
                EXPECT_FALSE(fs::exists(beside)) << beside;
        }
    }
}

// A link or pipe named like the journal or the backup's temporary file, made between start-up
// and the store: the store removes the name and makes a file of its own; the link's target is
// not written, and nothing waits on the pipe.
TEST_F(Hostile, LinkOrPipeMadeBeforeTheStoreIsNotFollowed) {
    for (bool image : {false, true})
        for (Thing t : {Thing::symlink, Thing::hard_link, Thing::fifo})
            for (bool journal : {true, false}) {
                SCOPED_TRACE(std::string(image ? "image, " : "plain, ") + thing_name(t) + " as " +
                             (journal ? "the journal" : "the backup's temporary file"));
                Folder f(image);
                open_edited(f);
                make_thing(t, journal ? f.journal() : f.fresh_backup(), f.victim());
                EXPECT_TRUE(write_save(SLOT));
                EXPECT_TRUE(f.victim_intact());
                EXPECT_EQ(f.now(), stored(f.before()));
                EXPECT_EQ(zvtest::read_file(f.backup()), f.before());
                close_save();
            }
}

// The name made again by someone else between the store's removal of it and its creation:
// the store does not open what is there, fails with nothing written, and the target is intact.
std::string planted_name, planted_victim;
Thing planted_thing = Thing::symlink;
int unlink_then_plant(const char* path) {
    int r = zvtest::seam_unlink(path);
    if (planted_name == path) {
        make_thing(planted_thing, planted_name, planted_victim);
        planted_name.clear();
    }
    return r;
}

TEST_F(Hostile, LinkOrPipeMadeBetweenRemovalAndCreationStopsTheStore) {
    for (Thing t : {Thing::symlink, Thing::hard_link, Thing::fifo})
        for (bool journal : {true, false}) {
            SCOPED_TRACE(std::string(thing_name(t)) + (journal ? ", journal" : ", backup"));
            Folder f;
            open_edited(f);
            zvtest::install_seam();
            store_calls.unlink = unlink_then_plant;
            planted_name = journal ? f.journal() : f.fresh_backup();
            planted_victim = f.victim();
            planted_thing = t;
            EXPECT_FALSE(write_save(SLOT));
            EXPECT_NE(store_failure, StoreFailure::rollback_failed);
            EXPECT_TRUE(f.victim_intact());
            EXPECT_EQ(f.now(), f.before());
            close_save();
        }
}

// A link or pipe named like the journal before start-up: start-up neither follows nor waits
// on it, writes nothing, and says why in one line; a link to a real journal of this save is
// not taken for it either.
TEST_F(Hostile, LinkOrPipeAsTheJournalAtStartUpIsLeftAlone) {
    for (Thing t : {Thing::symlink, Thing::fifo}) {
        SCOPED_TRACE(thing_name(t));
        Folder f;
        make_thing(t, f.journal(), f.victim());
        std::string error;
        EXPECT_FALSE(f.open(&error));
        EXPECT_EQ(error, "\nSAVEDATA.ZV.journal is not a plain file; it was left alone; nothing "
                         "was written to SAVEDATA.ZV\n");
        EXPECT_TRUE(fs::is_symlink(f.journal()) || fs::is_fifo(f.journal()));
        EXPECT_TRUE(f.victim_intact());
        EXPECT_EQ(f.now(), f.before());
        close_save();
    }
}

// A link or pipe named like the backup's temporary file before start-up is removed at start
// (a backup cut short is no backup), not followed: the target is intact and the save opens.
TEST_F(Hostile, LinkOrPipeAsTheTemporaryBackupAtStartUpIsRemoved) {
    for (bool image : {false, true})
        for (Thing t : {Thing::symlink, Thing::hard_link, Thing::fifo}) {
            SCOPED_TRACE(std::string(image ? "image, " : "plain, ") + thing_name(t));
            Folder f(image);
            make_thing(t, f.fresh_backup(), f.victim());
            std::string error;
            EXPECT_TRUE(f.open(&error)) << error;
            EXPECT_FALSE(fs::exists(fs::symlink_status(f.fresh_backup())));
            EXPECT_TRUE(f.victim_intact());
            close_save();
        }
}

// A journal as a store cut short after its first write in place leaves it, and the save then.
struct CutStore {
    std::vector<uint8_t> journal, save;
};
CutStore cut_store(Folder& f) {
    EXPECT_TRUE(f.open());
    EXPECT_TRUE(read_data(SLOT));
    zvtest::invert_tables();
    CutStore c;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        zvtest::install_seam(
            zvtest::strike_at(zvtest::FIRST_STORE_WRITE_IN_PLACE, Strike::end_process));
        _exit(write_save(SLOT) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == zvtest::ENDED_BY_SEAM);
    close_save();
    c.journal = zvtest::read_file(f.journal());
    c.save = f.now();
    return c;
}

// Start-up after a journal was left: what it says, whether it opens, what the save then is.
struct Restart {
    bool opened;
    std::string said;
};
Restart restart(Folder& f) {
    std::string error;
    Restart r{f.open(&error), error + save_medium().notice};
    close_save();
    return r;
}

const std::string ROLLED_BACK =
    "\nSAVEDATA.ZV: the last store was interrupted; the save is as it was before it\n";

// Journals that must not be put back: the save rewritten since (in place, or as a new file
// under the name), a journal whose store lies outside one slot's tables, one whose pieces are
// not its store's places. Each is kept, the save left as it is, and start-up says why.
TEST_F(Hostile, StaleOrForeignJournalIsNotPutBack) {
    const std::string STALE = ": the save was written since the store it was made for; nothing "
                              "was written to SAVEDATA.ZV; SAVEDATA.ZV.journal is kept for the "
                              "next start\n";
    const std::string FOREIGN = " is the journal of another save; it was left alone; nothing was "
                                "written to SAVEDATA.ZV\n";
    const struct {
        const char* what;
        int kind; // 0 rewritten in place, 1 new file, 2 store in the header, 3 piece moved,
                  // 4 store across two slots, 5 one byte of the save changed
        const std::string* said;
    } cases[] = {
        {"the game saved over it in place", 0, &STALE},
        {"the game saved it as a new file", 1, &FOREIGN},
        {"its store lies in the file's header", 2, &FOREIGN},
        {"a piece is not at its store's place", 3, &FOREIGN},
        {"its store runs across two slots", 4, &FOREIGN},
        {"one byte of the store's range changed since", 5, &STALE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        CutStore cut = cut_store(f);
        Journal j;
        ASSERT_TRUE(decode_journal(cut.journal.data(), cut.journal.size(), &j));
        std::vector<uint8_t> save = cut.save;
        const size_t at = static_cast<size_t>(j.store_at);
        switch (c.kind) {
        case 0:
            for (size_t i = 0; i < save.size(); ++i)
                save[i] = static_cast<uint8_t>(save[i] * 7 + 1);
            zvtest::write_file(f.holder(), save);
            break;
        case 1: {
            for (size_t i = 0; i < save.size(); ++i)
                save[i] = static_cast<uint8_t>(save[i] * 7 + 1);
            zvtest::write_file(f.holder() + ".tmp", save);
            fs::rename(f.holder() + ".tmp", f.holder());
            break;
        }
        case 2:
            j.store_at = 0;
            j.store_length = FILE_HEAD_SIZE;
            j.pieces = {{0,
                         {save.begin(), save.begin() + FILE_HEAD_SIZE},
                         std::vector<uint8_t>(FILE_HEAD_SIZE, 0xEE)}};
            break;
        case 3:
            j.pieces[0].offset = 0;
            break;
        case 4:
            j.store_at += SLOT_SIZE / 2;
            break;
        case 5: { // a byte that is now neither its old value nor its new one
            const size_t last = at + SLOT_TABLES_SIZE - 1;
            const uint8_t old = f.before()[last], fresh = stored(f.before())[last];
            for (uint8_t v : {0x11, 0x22, 0x33})
                if (v != old && v != fresh) save[last] = v;
            zvtest::write_file(f.holder(), save);
            break;
        }
        }
        std::vector<uint8_t> journal = encode_journal(j);
        zvtest::write_file(f.journal(), journal);
        Restart r = restart(f);
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.said, "\nSAVEDATA.ZV.journal" + *c.said);
        EXPECT_EQ(f.now(), save);
        EXPECT_EQ(zvtest::read_file(f.journal()), journal);
    }
}

// Cut short within a write, the store's range holds part new, part old bytes: still put back.
TEST_F(Hostile, StoreCutWithinAWriteIsPutBack) {
    Folder f;
    CutStore cut = cut_store(f);
    ASSERT_FALSE(cut.journal.empty());
    std::vector<uint8_t> torn = f.before();
    const std::vector<uint8_t> after = stored(f.before());
    const long at = slot_tables_offset(SLOT);
    std::copy(after.begin() + at, after.begin() + at + SLOT_TABLES_SIZE / 3 + 1, torn.begin() + at);
    f.put(torn);
    Restart r = restart(f);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.said, ROLLED_BACK);
    EXPECT_EQ(f.now(), f.before());
    EXPECT_FALSE(fs::exists(f.journal()));
}

// The save reached through a symlink (the folder's entry a link to the save elsewhere): a
// store cut short through one path is put back when the save is opened through the other.
TEST_F(Hostile, TwoPathsToOneSaveShareTheJournal) {
    Folder f;
    ScratchDir other;
    zvtest::write_file(other.file("FONT.ZV"), demo::make_font());
    fs::create_symlink(f.holder(), other.file("SAVEDATA.ZV"));
    set_file_folder(other.path().c_str());
    save = dos_fopen(save_file, "rb+");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(lock_save() && use_plain_save(nullptr));
    EXPECT_EQ(journal_path(save_medium()), fs::canonical(f.holder()).string() + ".journal");
    EXPECT_TRUE(is_store_file(save_medium(), f.journal()));
    EXPECT_TRUE(is_store_file(save_medium(), other.file("SAVEDATA.ZV.bak")));
    EXPECT_FALSE(is_store_file(save_medium(), other.file("slot3.csv")));
    close_save();
    CutStore cut = cut_store(f);
    ASSERT_FALSE(cut.journal.empty());
    set_file_folder(other.path().c_str());
    save = dos_fopen(save_file, "rb+");
    std::string error;
    ASSERT_TRUE(lock_save() && use_plain_save(&error)) << error;
    EXPECT_EQ(save_medium().notice, ROLLED_BACK);
    close_save();
    EXPECT_EQ(f.now(), f.before());
    EXPECT_FALSE(fs::exists(f.journal()));
}

// A private save keeps its journal and backup private, whatever the umask.
std::string journal_watched;
mode_t journal_mode = 0;
ssize_t watching_pwrite(int fd, const void* b, size_t n, off_t at) {
    struct stat st {};
    if (stat(journal_watched.c_str(), &st) == 0) journal_mode = st.st_mode & 0777;
    return zvtest::seam_pwrite(fd, b, n, at);
}

TEST_F(Hostile, JournalAndBackupHaveTheSavesPermissions) {
    for (mode_t save_mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}})
        for (bool image : {false, true}) {
            SCOPED_TRACE(std::to_string(save_mode) + (image ? " image" : " plain"));
            umask(022);
            Folder f(image);
            ASSERT_EQ(chmod(f.holder().c_str(), save_mode), 0);
            open_edited(f);
            zvtest::install_seam();
            store_calls.pwrite = watching_pwrite;
            journal_watched = f.journal();
            journal_mode = 0;
            ASSERT_TRUE(write_save(SLOT));
            EXPECT_EQ(journal_mode, save_mode);
            struct stat st {};
            ASSERT_EQ(stat(f.backup().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, save_mode);
            close_save();
        }
}

// Peak memory of the child's run of `work`, above its peak before, in KiB.
long peak_growth_kib(bool (*work)(const std::string&), const std::string& folder) {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        bool ok = work(folder);
        getrusage(RUSAGE_SELF, &after);
        long growth = ok ? after.ru_maxrss - before.ru_maxrss : -1;
        (void)!write(pipe_fds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipe_fds[1]);
    long growth = -2;
    EXPECT_EQ(read(pipe_fds[0], &growth, sizeof growth), static_cast<ssize_t>(sizeof growth));
    close(pipe_fds[0]);
    waitpid(child, nullptr, 0);
    return growth;
}

constexpr long MEMORY_BOUND_KIB = 4096; // the tables a few times over, and a chunk

// A save at the size limit: the first store of a session (its backup), and the check before
// it, hold a fixed amount of memory, not the save.
bool store_large(const std::string& folder) {
    set_file_folder(folder.c_str());
    save = dos_fopen(save_file, "rb+");
    if (save == nullptr || !lock_save() || !use_plain_save(nullptr) || !read_data(SLOT))
        return false;
    return write_save(SLOT);
}
// A save past it is refused at once.
bool open_huge(const std::string& folder) {
    set_file_folder(folder.c_str());
    SaveOpening r = open_save_file();
    return r.fault == SaveOpenFault::medium &&
           r.error.find("more than a save file can be") != std::string::npos;
}

TEST_F(Hostile, MemoryIsBoundedWhateverTheSavesSize) {
    Folder f;
    ASSERT_EQ(truncate(f.holder().c_str(), static_cast<off_t>(SAVE_SIZE_LIMIT)), 0);
    long growth = peak_growth_kib(store_large, f.dir().path());
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, MEMORY_BOUND_KIB);
    EXPECT_EQ(fs::file_size(f.backup()), SAVE_SIZE_LIMIT);

    Folder huge;
    constexpr off_t GIB = off_t{1} << 30;
    ASSERT_EQ(truncate(huge.holder().c_str(), GIB), 0);
    growth = peak_growth_kib(open_huge, huge.dir().path());
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, MEMORY_BOUND_KIB);
}

// The command line after a store cut short: a command that stores puts it back and goes on
// (no crash with no front end), its line on standard error, not in what it prints; a command
// that only reads leaves the journal and the save as they are and ends with its status.
TEST_F(Hostile, CommandLineAfterAStoreCutShort) {
    struct Case {
        const char* what;
        std::vector<std::string> args; // after the folder
        int status;
        const char* said;
        bool put_back;
    };
    const Case cases[] = {
        {"export reads",
         {"export", "--slot", "0", "--table", "rulers"},
         11,
         "SAVEDATA.ZV: a store was interrupted or is running; SAVEDATA.ZV.journal is left for "
         "the editor to put back; nothing was read\n",
         false},
        {"diff reads",
         {"diff", "DIR"},
         11,
         "SAVEDATA.ZV: a store was interrupted or is running; SAVEDATA.ZV.journal is left for "
         "the editor to put back; nothing was read\n",
         false},
        {"set stores",
         {"set", "--slot", "0", "generals", "war=5", "--dry-run"},
         0,
         "zvedit: SAVEDATA.ZV: the last store was interrupted; the save is as it was before it\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        CutStore cut = cut_store(f);
        ASSERT_FALSE(cut.journal.empty());
        const std::vector<uint8_t> torn = f.now();
        const std::string out = f.dir().file("out.txt"), err = f.dir().file("err.txt");
        const std::string dir = f.dir().path();
        std::vector<std::string> args = {"zvedit", c.args[0], dir};
        for (size_t i = 1; i < c.args.size(); ++i)
            args.push_back(c.args[i] == "DIR" ? dir : c.args[i]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            execv(ZV_BINARY, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::vector<uint8_t> said = zvtest::read_file(err);
        EXPECT_EQ(std::string(said.begin(), said.end()), c.said);
        std::vector<uint8_t> printed = zvtest::read_file(out);
        EXPECT_EQ(std::string(printed.begin(), printed.end()).find("interrupted"),
                  std::string::npos);
        EXPECT_EQ(f.now(), c.put_back ? f.before() : torn);
        EXPECT_EQ(fs::exists(f.journal()), !c.put_back);
    }
}

// Read-only: opens O_RDONLY while an editor holds the save, reports a journal and leaves it,
// writes nothing, refuses a store.
TEST_F(Hostile, ReadOnlyOpenBesideAnEditorChangesNothing) {
    for (bool image : {false, true}) {
        SCOPED_TRACE(image ? "image" : "plain");
        Folder f(image);
        CutStore cut = cut_store(f);
        ASSERT_FALSE(cut.journal.empty());
        int editor = open(f.holder().c_str(), O_RDWR);
        ASSERT_EQ(flock(editor, LOCK_EX), 0);
        std::string error;
        ASSERT_TRUE(f.open(&error, OpenMode::read_only)) << error;
        EXPECT_EQ(fcntl(save_medium().fd, F_GETFL) & O_ACCMODE, O_RDONLY);
        EXPECT_EQ(save_medium().notice, "\nSAVEDATA.ZV: a store was interrupted or is running; " +
                                            fs::path(f.journal()).filename().string() +
                                            " is left for the editor to put back\n");
        EXPECT_TRUE(read_data(SLOT));
        EXPECT_FALSE(write_save(SLOT));
        close_save();
        close(editor);
        EXPECT_EQ(zvtest::read_file(f.journal()), cut.journal);
        EXPECT_EQ(f.now(), cut.save);
        EXPECT_TRUE(f.open(&error)) << error; // an editor then puts it back
        EXPECT_EQ(save_medium().notice, ROLLED_BACK);
        close_save();
    }
}

// While a store writes in place, its holder is locked against readers (a shared byte-range
// lock cannot be had), and is not once it has ended.
bool read_lock_free(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    struct flock l {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    bool free = fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type == F_UNLCK;
    close(fd);
    return free;
}
std::string locked_holder;
std::vector<bool> free_at_write;
ssize_t lock_watching_pwrite(int fd, const void* b, size_t n, off_t at) {
    free_at_write.push_back(read_lock_free(locked_holder));
    return zvtest::seam_pwrite(fd, b, n, at);
}

TEST_F(Hostile, AStoreHoldsReadersOffWhileItWrites) {
    for (bool image : {false, true}) {
        Folder f(image);
        open_edited(f);
        zvtest::install_seam();
        store_calls.pwrite = lock_watching_pwrite;
        locked_holder = f.holder();
        free_at_write.clear();
        ASSERT_TRUE(write_save(SLOT));
        EXPECT_EQ(free_at_write, std::vector<bool>(free_at_write.size(), false));
        EXPECT_FALSE(free_at_write.empty());
        EXPECT_TRUE(read_lock_free(f.holder()));
        close_save();
    }
}

// After a store into an image whose put-back failed too, the slot menu reads the summaries of
// the torn image; the slot read again after the put-back goes through shows the save as it
// was, not a chunk of the torn one kept by the stream.
TEST_F(Hostile, SlotReadAfterAFailedPutBackIsNotTakenFromTheTornImage) {
    Folder f(true);
    open_edited(f);
    const std::vector<uint8_t> edited = zvtest::tables_image();
    zvtest::SeamPlan plan = zvtest::strike_at(zvtest::FIRST_STORE_WRITE_IN_PLACE, Strike::error);
    zvtest::install_seam(plan);
    store_calls.pwrite = [](int fd, const void* b, size_t n, off_t at) -> ssize_t {
        static int writes = 0; // the first write in place goes through, the next fail
        if (zvtest::seam().calls + 1 < zvtest::FIRST_STORE_WRITE_IN_PLACE)
            return zvtest::seam_pwrite(fd, b, n, at);
        return ++writes == 1 ? REAL_STORE_CALLS.pwrite(fd, b, n, at)
                             : (zvtest::seam().calls++, errno = EIO, -1);
    };
    EXPECT_FALSE(write_save(SLOT));
    EXPECT_EQ(store_failure, StoreFailure::rollback_failed);
    zvtest::remove_seam();
    // The slot menu reads each summary through the stream.
    uint8_t summary[SUMMARY_SIZE];
    ASSERT_EQ(std::fseek(save, FILE_HEAD_SIZE + SLOT * SLOT_SIZE, SEEK_SET), 0);
    ASSERT_EQ(std::fread(summary, sizeof summary, 1, save), 1u);
    ASSERT_TRUE(read_data(SLOT));
    zvtest::invert_tables();
    EXPECT_EQ(zvtest::tables_image(), edited) << "the slot as it was, edited again";
    EXPECT_EQ(f.now(), f.before());
    close_save();
}

// A write in place cut short and then going on: the rest lands right after what was written.
TEST_F(Hostile, ShortWriteThenTheRestGoesToTheRightPlace) {
    for (bool image : {false, true}) {
        SCOPED_TRACE(image ? "image" : "plain");
        Folder f(image);
        store_backup = false;
        open_edited(f);
        zvtest::install_seam();
        store_calls.pwrite = [](int fd, const void* b, size_t n, off_t at) -> ssize_t {
            return REAL_STORE_CALLS.pwrite(fd, b, n > 1 ? n / 2 + 1 : n, at); // always short
        };
        ASSERT_TRUE(write_save(SLOT));
        EXPECT_EQ(f.now(), stored(f.before()));
        close_save();
    }
}

// A store whose sync in place fails is put back, and the put-back is synced before the journal
// is removed: a power cut between would leave a torn save with no journal.
TEST_F(Hostile, PutBackIsSyncedBeforeTheJournalIsRemoved) {
    Folder f;
    store_backup = false;
    open_edited(f);
    const std::string calls = zvtest::store_calls_for(1, false); // "uwss" "p" "s" "us"
    zvtest::install_seam(
        zvtest::strike_at(static_cast<int>(calls.rfind('s', calls.find('u', 1))) + 1));
    EXPECT_FALSE(write_save(SLOT));
    EXPECT_EQ(store_failure, StoreFailure::not_stored);
    EXPECT_EQ(zvtest::seam().kinds, "uwssps"
                                    "ps"
                                    "us");
    EXPECT_EQ(f.now(), f.before());
    EXPECT_FALSE(fs::exists(f.journal()));
    close_save();
}

// The backup is written beside the last session's and renamed over it: while it is written,
// and when writing it fails, the old backup is whole.
const std::vector<uint8_t> OLD_BACKUP = {'o', 'l', 'd'};
std::string backup_watched;
bool old_backup_whole = true;
ssize_t backup_watching_write(int fd, const void* b, size_t n) {
    if (zvtest::seam().kinds.find('r') == std::string::npos) // the backup's writes
        old_backup_whole = old_backup_whole && zvtest::read_file(backup_watched) == OLD_BACKUP;
    return zvtest::seam_write(fd, b, n);
}

TEST_F(Hostile, BackupIsWrittenBesideTheOldOneThenRenamed) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the backup's second write fails" : "stored");
        Folder f;
        zvtest::write_file(f.backup(), OLD_BACKUP);
        open_edited(f);
        zvtest::install_seam(fails ? zvtest::strike_at(3) : zvtest::SeamPlan{});
        store_calls.write = backup_watching_write;
        backup_watched = f.backup();
        old_backup_whole = true;
        EXPECT_EQ(write_save(SLOT), !fails);
        EXPECT_TRUE(old_backup_whole);
        EXPECT_EQ(zvtest::read_file(f.backup()), fails ? OLD_BACKUP : f.before());
        EXPECT_FALSE(fs::exists(f.fresh_backup()));
        close_save();
    }
}

} // namespace
