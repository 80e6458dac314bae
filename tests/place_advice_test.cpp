// The places a player names, and the lines start-up gives for each: a path to one of the two
// files stands for its folder; a folder whose files cannot be opened gets the original line
// and one line in plain words after it, on standard output; a place that cannot be had at all
// gets its lines on standard error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/place_advice.h"
#include "app/start.h"
#include "console/sjtext.h"
#include "disk_cases.h"
#include "save/place.h"

namespace {

namespace fs = std::filesystem;
using zvtest::ScratchDir;

const std::string SAVE_FAILED = SJ("\nSAVEDATA.ZV fopen失敗\n");
const std::string FONT_FAILED = "\nFONT.ZV open error\n";
const std::string RUN_THERE = " Run zvedit in the folder that holds SAVEDATA.ZV and FONT.ZV, or "
                              "name that folder or the disk image that holds them: zvedit PLACE.\n";

// What a start-up gave: its status, its two streams, and whether the slot menu came.
struct Started {
    int status = -1;
    std::string out, err;
    bool slot_menu = false;
};

// Standard error of the calls in `run`, read back from a file it was sent to.
std::string stderr_of(const ScratchDir& dir, const std::function<void()>& run) {
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int file = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::vector<uint8_t> bytes = zvtest::read_file(dir.file("stderr"));
    return std::string(bytes.begin(), bytes.end());
}

// zvedit ARGS as every front end starts it, in the folder `cwd`, on the script front end; Esc
// leaves the slot menu if it comes.
Started start(const ScratchDir& dir, const std::string& cwd, std::vector<std::string> args) {
    args.insert(args.begin(), "zvedit");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    Started s;
    const fs::path before = fs::current_path();
    fs::current_path(cwd);
    s.err = stderr_of(dir, [&] {
        s.status = prepare_start("zvedit", static_cast<int>(argv.size()), argv.data());
    });
    if (s.status == START_GO_ON) {
        zvtest::RunResult r = zvtest::run_zvedit(file_folder(), "Esc");
        s.status = r.status;
        s.out = r.stdout_text;
        s.slot_menu = !r.frames.empty() && zvtest::line(r.frames[0], 0).rfind("ZORVAN", 0) == 0;
    }
    fs::current_path(before);
    use_place(Place{});
    set_file_folder(".");
    return s;
}

// The save made read-only in a way that holds for this process: its permissions, or, for a
// root that passes them by, the immutable flag. Errno of the write open that now fails, or 0
// when neither holds here.
int make_read_only(const std::string& path) {
    chmod(path.c_str(), 0444);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_RDWR);
        if (fd < 0) return errno;
        close(fd);
        if (attempt == 0 && zvtest::sh("chattr +i " + zvtest::shq(path) + " 2>/dev/null") != 0)
            break;
    }
    return 0;
}

class PlaceAdvice : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"game", "empty", "fontonly", "saveonly", "readonly", "odd"})
            fs::create_directory(at(folder));
        put("game", {"SAVEDATA.ZV", "FONT.ZV"});
        put("fontonly", {"FONT.ZV"});
        put("saveonly", {"SAVEDATA.ZV"});
        put("readonly", {"SAVEDATA.ZV", "FONT.ZV"});
        put("odd", {"FONT.ZV"});
        fs::create_directory(at("odd/SAVEDATA.ZV"));
    }
    void TearDown() override {
        zvtest::sh("chattr -i " + zvtest::shq(at("readonly/SAVEDATA.ZV")) + " 2>/dev/null");
    }
    std::string at(const std::string& name) const { return dir.file(name); }
    void put(const std::string& folder, std::vector<std::string> names) {
        for (const std::string& n : names)
            zvtest::write_file(at(folder + "/" + n), n == "FONT.ZV" ? files.font : files.save);
    }
    ScratchDir dir;
    zvtest::GameFiles files;
};

TEST_F(PlaceAdvice, EachPlaceGivesItsLines) {
    const int read_only_error = make_read_only(at("readonly/SAVEDATA.ZV"));
    const std::string image = at("disk.raw"); // a partitioned hard disk, GAMES/ZORVAN in it
    ASSERT_FALSE(zvtest::hard_disk(dir, zvtest::HD_IDE, 1024, files).empty());
    const std::string cwd_empty = fs::canonical(at("empty")).string();
    struct Case {
        const char* what;
        std::string cwd;
        std::vector<std::string> args;
        int status;
        std::string out, err; // the slot menu comes when both are empty
    };
    const Case cases[] = {
        {"the save's path", ".", {at("game/SAVEDATA.ZV")}, EXIT_NORMAL, "", ""},
        {"the save's path in other letters", ".", {at("game/savedata.zv")}, EXIT_NORMAL, "", ""},
        {"the font's path", ".", {at("game/Font.Zv")}, EXIT_NORMAL, "", ""},
        {"the save's name alone, in its folder", at("game"), {"SAVEDATA.ZV"}, EXIT_NORMAL, "", ""},
        {"the folder", ".", {at("game")}, EXIT_NORMAL, "", ""},
        {"an empty folder",
         ".",
         {at("empty")},
         EXIT_STARTUP_FAILURE,
         FONT_FAILED + "zvedit looked in " + at("empty") +
             ": SAVEDATA.ZV and FONT.ZV are both missing." + RUN_THERE,
         ""},
        {"the save's path in an empty folder",
         ".",
         {at("empty/SAVEDATA.ZV")},
         EXIT_STARTUP_FAILURE,
         FONT_FAILED + "zvedit looked in " + at("empty") +
             ": SAVEDATA.ZV and FONT.ZV are both missing." + RUN_THERE,
         ""},
        {"the current folder, empty",
         at("empty"),
         {},
         EXIT_STARTUP_FAILURE,
         FONT_FAILED + "zvedit looked in the current folder, " + cwd_empty +
             ": SAVEDATA.ZV and FONT.ZV are both missing." + RUN_THERE,
         ""},
        {"a folder with the font alone",
         ".",
         {at("fontonly")},
         EXIT_STARTUP_FAILURE,
         SAVE_FAILED + "zvedit looked in " + at("fontonly") +
             ": SAVEDATA.ZV is missing (FONT.ZV is there)." + RUN_THERE,
         ""},
        {"a folder with the save alone",
         ".",
         {at("saveonly")},
         EXIT_STARTUP_FAILURE,
         FONT_FAILED + "zvedit looked in " + at("saveonly") +
             ": FONT.ZV is missing (SAVEDATA.ZV is there)." + RUN_THERE,
         ""},
        {"a folder named SAVEDATA.ZV is a folder",
         ".",
         {at("odd/SAVEDATA.ZV")},
         EXIT_STARTUP_FAILURE,
         FONT_FAILED + "zvedit looked in " + at("odd/SAVEDATA.ZV") +
             ": SAVEDATA.ZV and FONT.ZV are both missing." + RUN_THERE,
         ""},
        {"a save that is a folder",
         ".",
         {at("odd")},
         EXIT_STARTUP_FAILURE,
         SAVE_FAILED + "zvedit looked in " + at("odd") + ": SAVEDATA.ZV is a folder, not a file." +
             RUN_THERE,
         ""},
        {"no such folder",
         ".",
         {at("nowhere")},
         EXIT_STARTUP_FAILURE,
         "",
         at("nowhere") + ": no such folder or disk image\n"},
        {"the save's path in no such folder",
         ".",
         {at("nowhere/SAVEDATA.ZV")},
         EXIT_STARTUP_FAILURE,
         "",
         at("nowhere") + ": no such folder or disk image\n"},
        {"a hard disk and the folder in its partition",
         ".",
         {image, "/GAMES/ZORVAN"},
         EXIT_NORMAL,
         "",
         ""},
        {"a hard disk and a folder that is not in its partition",
         ".",
         {image, "/NONE"},
         EXIT_STARTUP_FAILURE,
         "",
         image + ": no folder /NONE in the image\n"},
        {"a read-only save",
         ".",
         {at("readonly")},
         EXIT_STARTUP_FAILURE,
         SAVE_FAILED + "zvedit looked in " + at("readonly") + ": SAVEDATA.ZV is read-only (" +
             std::strerror(read_only_error) +
             "), and the editor stores into it. Make it writable (chmod u+w), or copy both files "
             "to a folder you can write to and run zvedit there.\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (read_only_error == 0 && c.args.size() == 1 && c.args[0] == at("readonly")) {
            std::printf("skipped \"%s\": this process writes a file whatever its permissions, and "
                        "chattr +i is not to be had here\n",
                        c.what);
            continue;
        }
        Started s = start(dir, c.cwd, c.args);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.out, c.out);
        EXPECT_EQ(s.err, c.err);
        EXPECT_EQ(s.slot_menu, c.out.empty() && c.err.empty());
    }
}

// The place named in the window's title: the folder (the current one in full), or the image
// and the folder in it, after the operand is read as start-up reads it.
TEST_F(PlaceAdvice, ThePlaceIsNamedForTheWindowTitle) {
    const std::string image = at("disk.raw");
    ASSERT_FALSE(zvtest::hard_disk(dir, zvtest::HD_IDE, 1024, files).empty());
    struct Case {
        std::string cwd;
        std::vector<std::string> args;
        std::string name;
    };
    const Case cases[] = {
        {at("game"), {}, fs::canonical(at("game")).string()},
        {".", {at("game")}, at("game")},
        {".", {at("game/SAVEDATA.ZV")}, at("game")},
        {".", {image}, image + ": 1:/GAMES/ZORVAN"},
    };
    for (const Case& c : cases) {
        const fs::path before = fs::current_path();
        fs::current_path(c.cwd);
        std::vector<const char*> argv = {"zvedit-window"};
        for (const std::string& a : c.args)
            argv.push_back(a.c_str());
        std::string err = stderr_of(dir, [&] {
            EXPECT_EQ(prepare_start("zvedit-window", static_cast<int>(argv.size()), argv.data()),
                      START_GO_ON);
        });
        EXPECT_EQ(place_name(), c.name) << err;
        fs::current_path(before);
        use_place(Place{});
        set_file_folder(".");
    }
}

// The operand as start-up reads it: only a path whose last part is one of the two names, and
// that is not a folder, stands for the folder above it.
TEST(PlaceOperand, APathToOneOfTheFilesIsItsFolder) {
    ScratchDir dir;
    fs::create_directory(dir.file("FONT.ZV"));
    const std::pair<std::string, std::string> cases[] = {
        {"SAVEDATA.ZV", "."},
        {"font.zv", "."},
        {"/SAVEDATA.ZV", "/"},
        {"game/SaveData.ZV", "game"},
        {"a/b/FONT.ZV", "a/b"},
        {"game", "game"},
        {"game.hdi", "game.hdi"},
        {"SAVEDATA.ZV.bak", "SAVEDATA.ZV.bak"},
        {"XSAVEDATA.ZV", "XSAVEDATA.ZV"},
        {dir.file("FONT.ZV"), dir.file("FONT.ZV")}, // a folder of that name
    };
    for (const auto& [operand, place] : cases)
        EXPECT_EQ(place_of_operand(operand), place) << operand;
}

} // namespace
