// File faults: every way SAVEDATA.ZV or FONT.ZV can be wrong at start or go wrong while the
// editor runs, each with what the user is told, the exit status and the save file's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "attributes.h"
#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjtext.h"
#include "harness.h"
#include "save/slots.h"
#include "store_seam.h"
#include "tools/demo_data.h"

namespace {

namespace fs = std::filesystem;
using namespace zvtest::attributes;
using zvtest::RunResult;
using zvtest::ScratchDir;

const char* const PROMPT = "格納しますか？　（ｙ／ｎ）";
const char* const STORE_FAILED = "格納できませんでした 格納しますか？　（ｙ／ｎ）";
const char* const NOT_PUT_BACK = "格納に失敗し元に戻せませんでした 格納しますか？　（ｙ／ｎ）";
const char* const BACKUP_FAILED =
    "バックアップを書けず格納できませんでした 格納しますか？　（ｙ／ｎ）";
constexpr int PROMPT_LINE = 24;

// Every run that gets to the menus edits one byte of slot 0 before its first key at the data
// menu, so a store that goes through shows in the file.
using zvtest::EDIT_MASK;
using zvtest::EDITED_BYTE;
constexpr size_t FAULT_AT_KEY = 2; // just before the first answer to the store prompt

// A user that the file permissions bind: root passes every permission check.
constexpr uid_t NOBODY = 65534;

// While it lives, file permissions are checked as for an ordinary user; as an ordinary user
// already, nothing changes.
class AsOrdinaryUser {
  public:
    AsOrdinaryUser() {
        if (geteuid() != 0) return;
        dropped_ = setegid(NOBODY) == 0 && seteuid(NOBODY) == 0;
        if (!dropped_) (void)setegid(0);
        failed_ = !dropped_;
    }
    ~AsOrdinaryUser() {
        if (!dropped_) return;
        (void)seteuid(0);
        (void)setegid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    bool failed() const { return failed_; }

  private:
    bool dropped_ = false;
    bool failed_ = false;
};

// Make the ordinary user the owner of the folder and its files, so that only the permission
// a case takes away stands in its way.
void give_to_ordinary_user(const ScratchDir& d) {
    if (geteuid() != 0) return;
    (void)chown(d.path().c_str(), NOBODY, NOBODY);
    for (const fs::directory_entry& e : fs::directory_iterator(d.path()))
        (void)chown(e.path().c_str(), NOBODY, NOBODY);
}

void replace_with_copy(const std::string& path) {
    std::string fresh = path + ".new";
    fs::copy_file(path, fresh);
    fs::rename(fresh, path);
}

// What SAVEDATA.ZV holds after the run.
enum class After {
    as_left, // byte for byte what the test left there (at start, or while the editor ran)
    edited,  // that, with the edit stored
    no_file, // no plain file of that name: none was created
};

struct FaultCase {
    const char* what;
    std::function<void(const ScratchDir&)> arrange; // before the run
    std::function<void(const ScratchDir&)> fault;   // while the editor runs, or nothing
    const char* script;
    bool ordinary_user; // the fault is a permission, which root would pass
    int status;
    const char* message;     // standard output, exactly
    const char* after_first; // the prompt line after the first answer "y", or nullptr
    After after;
};

std::string save_path(const ScratchDir& d) {
    return d.file("SAVEDATA.ZV");
}
std::string font_path(const ScratchDir& d) {
    return d.file("FONT.ZV");
}

// The save file's bytes; none when there is no plain file of that name.
std::vector<uint8_t> save_bytes(const ScratchDir& d) {
    if (!fs::is_regular_file(save_path(d))) return {};
    return zvtest::read_file(save_path(d));
}

std::string short_file_message(long size) {
    return "\nSAVEDATA.ZV is " + std::to_string(size) +
           " bytes long, but a save file needs 359972 bytes; nothing was written to it\n";
}

void cut_to(const std::string& path, long size) {
    std::vector<uint8_t> f = zvtest::read_file(path);
    f.resize(static_cast<size_t>(size));
    zvtest::write_file(path, f);
}

class Faults : public ::testing::Test {
  protected:
    void TearDown() override { zvtest::remove_seam(); }
};

TEST_F(Faults, EachFaultIsToldAndLosesNoByte) {
    const std::string OPEN_FAILED = SJ("\nSAVEDATA.ZV fopen失敗\n");
    const std::string FONT_FAILED = "\nFONT.ZV open error\n";
    const std::string ONE_SHORT = short_file_message(SAVE_FILE_SIZE - 1);
    const std::string EMPTY = short_file_message(0);
    auto none = [](const ScratchDir&) {};
    // The store's call `at` (see store_seam.h) returns an I/O error.
    auto strike = [](int at) {
        return [at](const ScratchDir&) { zvtest::install_seam(zvtest::strike_at(at)); };
    };
    const FaultCase cases[] = {
        {"save file missing", [](const ScratchDir& d) { fs::remove(save_path(d)); }, nullptr,
         "0 Esc y Esc", false, EXIT_STARTUP_FAILURE, OPEN_FAILED.c_str(), nullptr, After::no_file},
        {"save file read-only", [](const ScratchDir& d) { chmod(save_path(d).c_str(), 0444); },
         nullptr, "0 Esc y Esc", true, EXIT_STARTUP_FAILURE, OPEN_FAILED.c_str(), nullptr,
         After::as_left},
        {"save file a folder",
         [](const ScratchDir& d) {
             fs::remove(save_path(d));
             fs::create_directory(save_path(d));
         },
         nullptr, "0 Esc y Esc", false, EXIT_STARTUP_FAILURE, OPEN_FAILED.c_str(), nullptr,
         After::no_file},
        {"save file empty", [](const ScratchDir& d) { cut_to(save_path(d), 0); }, nullptr,
         "0 Esc y Esc", false, EXIT_STARTUP_FAILURE, EMPTY.c_str(), nullptr, After::as_left},
        {"save file one byte short",
         [](const ScratchDir& d) { cut_to(save_path(d), SAVE_FILE_SIZE - 1); }, nullptr,
         "0 Esc y Esc", false, EXIT_STARTUP_FAILURE, ONE_SHORT.c_str(), nullptr, After::as_left},
        {"save file cut inside the slot while the editor runs", none,
         [](const ScratchDir& d) { cut_to(save_path(d), EDITED_BYTE); }, "0 Esc y y n Esc", false,
         EXIT_NORMAL, "", STORE_FAILED, After::as_left},
        {"save file grown while the editor runs", none,
         [](const ScratchDir& d) {
             std::vector<uint8_t> f = zvtest::read_file(save_path(d));
             f.push_back(0);
             zvtest::write_file(save_path(d), f);
         },
         "0 Esc y n Esc", false, EXIT_NORMAL, "", STORE_FAILED, After::as_left},
        {"save file replaced while the editor runs", none,
         [](const ScratchDir& d) { replace_with_copy(save_path(d)); }, "0 Esc y n Esc", false,
         EXIT_NORMAL, "", STORE_FAILED, After::as_left},
        {"save file removed while the editor runs", none,
         [](const ScratchDir& d) { fs::remove(save_path(d)); }, "0 Esc y n Esc", false, EXIT_NORMAL,
         "", STORE_FAILED, After::no_file},
        {"font file missing", [](const ScratchDir& d) { fs::remove(font_path(d)); }, nullptr,
         "0 Esc y Esc", false, EXIT_STARTUP_FAILURE, FONT_FAILED.c_str(), nullptr, After::as_left},
        {"font file unreadable", [](const ScratchDir& d) { chmod(font_path(d).c_str(), 0); },
         nullptr, "0 Esc y Esc", true, EXIT_STARTUP_FAILURE, FONT_FAILED.c_str(), nullptr,
         After::as_left},
        {"font file a folder",
         [](const ScratchDir& d) {
             fs::remove(font_path(d));
             fs::create_directory(font_path(d));
         },
         nullptr, "0 Esc y Esc", false, EXIT_STARTUP_FAILURE, FONT_FAILED.c_str(), nullptr,
         After::as_left},
        // A short font only lacks glyphs: its missing records show blank, and editing goes on.
        {"font file short", [](const ScratchDir& d) { cut_to(font_path(d), 100); }, nullptr,
         "0 Esc y Esc", false, EXIT_NORMAL, "", "", After::edited},
        {"write fails, the retry stores", none, strike(zvtest::FIRST_STORE_WRITE_IN_PLACE),
         "0 Esc y y Esc", false, EXIT_NORMAL, "", STORE_FAILED, After::edited},
        {"write fails, answered n", none, strike(zvtest::FIRST_STORE_WRITE_IN_PLACE),
         "0 Esc y n Esc", false, EXIT_NORMAL, "", STORE_FAILED, After::as_left},
        {"journal sync fails, the retry stores", none, strike(zvtest::FIRST_STORE_JOURNAL_SYNC),
         "0 Esc y y Esc", false, EXIT_NORMAL, "", STORE_FAILED, After::edited},
        {"sync fails, the retry stores", none, strike(zvtest::FIRST_STORE_SYNC_IN_PLACE),
         "0 Esc y y Esc", false, EXIT_NORMAL, "", STORE_FAILED, After::edited},
        {"sync fails, answered n", none, strike(zvtest::FIRST_STORE_SYNC_IN_PLACE), "0 Esc y n Esc",
         false, EXIT_NORMAL, "", STORE_FAILED, After::as_left},
        {"a write in place and its put-back fail, the retry stores", none,
         [](const ScratchDir&) {
             zvtest::SeamPlan plan =
                 zvtest::strike_at(zvtest::FIRST_STORE_WRITE_IN_PLACE, zvtest::Strike::short_write);
             plan.also_at = zvtest::FIRST_STORE_WRITE_IN_PLACE + 2; // the put-back's write
             zvtest::install_seam(plan);
         },
         "0 Esc y y Esc", false, EXIT_NORMAL, "", NOT_PUT_BACK, After::edited},
        {"backup cannot be written, answered n", none, strike(1), "0 Esc y n Esc", false,
         EXIT_NORMAL, "", BACKUP_FAILED, After::as_left},
        {"backup cannot be written, the retry stores", none, strike(1), "0 Esc y y Esc", false,
         EXIT_NORMAL, "", BACKUP_FAILED, After::edited},
    };
    std::vector<std::string> skipped;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir d;
        ASSERT_TRUE(demo::write_files(d.path()));
        if (c.ordinary_user) give_to_ordinary_user(d);
        c.arrange(d);
        std::vector<uint8_t> left = save_bytes(d);
        auto before_key = [&](size_t k) {
            if (k == zvtest::EDIT_AT_KEY) zvtest::edit_slot_0();
            if (k != FAULT_AT_KEY || !c.fault) return;
            c.fault(d);
            left = save_bytes(d);
        };
        RunResult r;
        {
            std::optional<AsOrdinaryUser> user;
            if (c.ordinary_user) user.emplace();
            if (user && user->failed()) {
                skipped.push_back(c.what);
                continue;
            }
            r = zvtest::run_zvedit(d.path(), c.script, zvtest::with_before_key(before_key));
        }
        zvtest::remove_seam();

        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(zvtest::original_lines(r.stdout_text), c.message);
        if (c.after_first == nullptr) {
            EXPECT_EQ(r.keys_read, 0u) << "the editor ended before reading a key";
        } else {
            ASSERT_GT(r.frames.size(), FAULT_AT_KEY + 1);
            const con::Screen& s = r.frames[FAULT_AT_KEY + 1];
            std::string prompt = zvtest::line(s, PROMPT_LINE);
            prompt.erase(prompt.find_last_not_of(' ') + 1);
            EXPECT_EQ(prompt, c.after_first);
            if (prompt == STORE_FAILED || prompt == BACKUP_FAILED || prompt == NOT_PUT_BACK) {
                EXPECT_EQ(con::hw_attr(s, PROMPT_LINE, 0), HW_RED_REVERSE);
                EXPECT_EQ(zvtest::line(r.frames[FAULT_AT_KEY], PROMPT_LINE).rfind(PROMPT, 0), 0u);
            }
        }
        switch (c.after) {
        case After::as_left:
            EXPECT_EQ(save_bytes(d), left);
            break;
        case After::edited: {
            std::vector<uint8_t> want = left;
            want[EDITED_BYTE] ^= EDIT_MASK;
            EXPECT_EQ(save_bytes(d), want);
            break;
        }
        case After::no_file:
            EXPECT_FALSE(fs::is_regular_file(save_path(d)));
            break;
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "running as root, and no ordinary user to check permissions as: "
                     << skipped.size() << " permission cases not run, e.g. " << skipped[0];
}

// A store is on the disk before the prompt line clears: when it completes the prompt is still
// shown, and a reader of its own sees the stored bytes.
struct SeenAtStore {
    int slot;
    bool prompt_shown;
    bool bytes_on_disk;
    bool operator==(const SeenAtStore&) const = default;
};
std::string store_path;
std::vector<uint8_t> store_want;
std::vector<SeenAtStore> seen_at_store;

TEST_F(Faults, StoreIsOnDiskBeforeThePromptClears) {
    ScratchDir d;
    ASSERT_TRUE(demo::write_files(d.path()));
    store_path = save_path(d);
    store_want = zvtest::read_file(store_path);
    store_want[EDITED_BYTE] ^= EDIT_MASK;
    seen_at_store.clear();
    save_store_observer = [](int8_t slot) {
        std::string prompt = zvtest::line(con::screen(), PROMPT_LINE);
        seen_at_store.push_back(
            {slot, prompt.rfind(PROMPT, 0) == 0, zvtest::read_file(store_path) == store_want});
    };
    RunResult r = zvtest::run_zvedit(d.path(), "0 Esc y Esc", zvtest::edit_at_data_menu());
    save_store_observer = nullptr;
    EXPECT_EQ(r.status, EXIT_NORMAL);
    EXPECT_EQ(seen_at_store, (std::vector<SeenAtStore>{{0, true, true}}));
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(zvtest::line(r.frames.back(), PROMPT_LINE).find_first_not_of(' '), std::string::npos)
        << "the prompt line clears after the store";
}

} // namespace
