// The command line every front end shares: --no-backup, operands left for later, and an
// option that is not known refused with one line.
#include <gtest/gtest.h>

#include "app/options.h"
#include "save/journal.h"

namespace {

TEST(Options, ArgumentsAreReadAsOptionsAndOperands) {
    struct Case {
        std::vector<const char*> args; // after the program's name
        bool parsed;
        // Not compared when `parsed` is false, and neither are the operands.
        bool backup;
        std::vector<std::string> operands;
        const char* error;
        // The defaults let most rows leave these two out. A row for `version` must still spell out
        // `help` first.
        bool help = false, version = false;
    };
    // Options may come before or after operands. A "--" ends them, so the "--no-backup" behind it
    // is an operand and the backup stays on. A lone "-" is an operand as well.
    const Case cases[] = {
        {{}, true, true, {}, ""},
        {{"--no-backup"}, true, false, {}, ""},
        {{"game.hdi", "--no-backup"}, true, false, {"game.hdi"}, ""},
        {{"--no-backup", "game.hdi", "/GAMES"}, true, false, {"game.hdi", "/GAMES"}, ""},
        {{"--", "--no-backup"}, true, true, {"--no-backup"}, ""},
        {{"-"}, true, true, {"-"}, ""},
        {{"--nobackup"}, false, true, {}, "unknown option --nobackup"},
        {{"-x", "--no-backup"}, false, true, {}, "unknown option -x"},
        {{"-h"}, true, true, {}, "", true},
        {{"--help", "game.hdi"}, true, true, {"game.hdi"}, "", true},
        {{"--version"}, true, true, {}, "", false, true},
        {{"--", "-h"}, true, true, {"-h"}, ""},
        {{"-V"}, false, true, {}, "unknown option -V"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"zvedit"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Options o;
        std::string error;
        bool parsed = parse_options(static_cast<int>(argv.size()), argv.data(), &o, &error);
        // An empty list has no first element to use as a label. Two rows can share a label, as the
        // two that begin with "--" do.
        std::string what = c.args.empty() ? "no arguments" : c.args[0];
        EXPECT_EQ(parsed, c.parsed) << what;
        EXPECT_EQ(error, c.error) << what;
        if (!parsed) continue;
        EXPECT_EQ(o.backup, c.backup) << what;
        EXPECT_EQ(o.operands, c.operands) << what;
        EXPECT_EQ(o.help, c.help) << what;
        EXPECT_EQ(o.version, c.version) << what;
    }
}

// `store_backup` outlives the test, so the order matters: ending on true leaves backups on for
// whatever runs next in the same process.
TEST(Options, NoBackupTurnsTheStoresBackupOff) {
    for (bool backup : {false, true}) {
        Options o;
        o.backup = backup;
        apply_options(o);
        EXPECT_EQ(store_backup, backup);
    }
}

} // namespace
