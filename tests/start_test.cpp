// The command line of zvedit, run as a program: --help, too many arguments, and an image
// whose place cannot be had, each answered before any terminal is needed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "disk_fixture.h"

namespace {

using zvtest::ScratchDir;
using zvtest::sh;
using zvtest::shq;

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs zvedit with the arguments (already quoted for the shell), input from /dev/null.
Ran run_zvedit(const ScratchDir& dir, const std::string& args) {
    // The shell empties both files at each run, so one scratch folder serves several runs in turn,
    // but not two at once.
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    std::string cmd =
        std::string(ZV_BINARY) + " " + args + " </dev/null >" + shq(out) + " 2>" + shq(err);
    int status = std::system(cmd.c_str());
    Ran r;
    // std::system gives a wait status, not an exit code. -1 stands for a shell that could not be
    // started or did not end by exiting, a value no exit status can take.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<uint8_t> o = zvtest::read_file(out), e = zvtest::read_file(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

TEST(CommandLine, HelpNamesTheFormsAndTheWarning) {
    ScratchDir dir;
    Ran r = run_zvedit(dir, "--help");
    EXPECT_EQ(r.status, 0);
    // rfind from position 0 matches only at the very start, so the usage line has to come first.
    EXPECT_EQ(r.out.rfind("Usage: zvedit [--no-backup] [PLACE [PATH-IN-IMAGE]]\n", 0), 0u) << r.out;
    for (const char* named : {"HDI",
                              "NHD",
                              "THD",
                              "FDI",
                              "D88",
                              "NFD",
                              "DIM",
                              "FAT12",
                              "eject",
                              "zvedit export",
                              "zvedit import",
                              "zvedit diff",
                              "80 x 25",
                              "Esc leaves",
                              "Enter opens",
                              "Page Down",
                              "Exit status: 0",
                              "128 + N",
                              "zvedit-window",
                              "F12",
                              "index.html",
                              "--version"})
        EXPECT_NE(r.out.find(named), std::string::npos) << named;
    // The search minds case, so the opening "Usage:" does not match it.
    EXPECT_EQ(r.out.find("usage:"), std::string::npos) << "one spelling of Usage:";
    EXPECT_EQ(r.err, "");
}

// -h and `zvedit help` are --help; --version prints the project's version; none opens a place.
TEST(CommandLine, HelpAndVersionHaveEveryUsualSpelling) {
    ScratchDir dir;
    // The text of --help is the yardstick: the other spellings must print the same bytes, also
    // when -h follows another option.
    const std::string help = run_zvedit(dir, "--help").out;
    struct Case {
        std::string args, out;
    };
    const Case cases[] = {
        {"-h", help},
        {"help", help},
        {"--no-backup -h", help},
        {"--version", std::string("zvedit ") + ZV_PROJECT_VERSION + "\n"},
    };
    for (const Case& c : cases) {
        Ran r = run_zvedit(dir, c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err, "") << c.args;
    }
}

// Each answered with its lines on standard error and a start-up failure, nothing opened.
TEST(CommandLine, PlacesThatCannotBeHadEndAtOnce) {
    ScratchDir dir;
    zvtest::GameFiles files;
    const std::string image = dir.file("game.hdm");
    ASSERT_TRUE(zvtest::format_2hd(image) && zvtest::populate(dir, shq(image), files));
    // A second folder with both files makes the image ambiguous, so naming the image alone must
    // list /GAMES/ZORVAN and /OLD. mcopy takes the files from the scratch folder, so populate has
    // to run first.
    ASSERT_EQ(sh("mmd -i " + shq(image) + " ::OLD"), 0);
    ASSERT_EQ(sh("mcopy -i " + shq(image) + " " + shq(dir.file("SAVEDATA.ZV")) + " " +
                 shq(dir.file("FONT.ZV")) + " ::OLD"),
              0);
    struct Case {
        std::string args, err;
    };
    const Case cases[] = {
        {"a b c", "zvedit: too many arguments; see zvedit --help\n"},
        {"--bogus", "zvedit: unknown option --bogus\n"},
        {shq(image), image +
                         ": 2 folders hold SAVEDATA.ZV and FONT.ZV; name one after the image:\n" +
                         image + ": /GAMES/ZORVAN\n" + image + ": /OLD\n"},
        {shq(image) + " /NONE", image + ": no folder /NONE in the image\n"},
    };
    for (const Case& c : cases) {
        Ran r = run_zvedit(dir, c.args);
        EXPECT_EQ(r.status, EXIT_STARTUP_FAILURE) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// A place that is found goes on to the terminal, as zvedit without arguments does.
TEST(CommandLine, APlaceFoundGoesOnToTheTerminal) {
    ScratchDir dir;
    zvtest::GameFiles files;
    const std::string image = dir.file("game.hdm");
    ASSERT_TRUE(zvtest::format_2hd(image) && zvtest::populate(dir, shq(image), files));
    // Comparing with a run without arguments spares the test from fixing what a start without a
    // terminal says. A place that was not found would give its own line on standard error instead.
    Ran plain = run_zvedit(dir, "");
    // This image holds one game folder, so its name alone is enough. The second form writes
    // /GAMES/ZORVAN in lower case with a backslash, in single quotes so that the shell keeps it;
    // the third is a plain folder.
    for (const std::string& args : {shq(image), shq(image) + " 'games\\zorvan'", shq(dir.path())}) {
        Ran r = run_zvedit(dir, args);
        EXPECT_EQ(r.status, plain.status) << args;
        EXPECT_EQ(r.err, plain.err) << args;
    }
}

} // namespace
