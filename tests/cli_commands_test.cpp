// zvedit check, set and restore on a folder and inside each kind of disk image: what they
// print, what they store (read back by mtools and floptool), and what they leave alone.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "disk_cases.h"
#include "save/slots.h"

namespace {

using zvtest::CliResult;
using zvtest::sh;
using zvtest::shq;
using zvtest::zv;

// Where the b1 table starts within a slot's tables: after both city tables and the rulers. A
// change in the order or size of those tables moves it.
constexpr long B1_IN_TABLES = CITY_COUNT * C1_SIZE + CITY_COUNT * C2_SIZE + RULER_COUNT * BS_SIZE;

// The file offset of a field of general g's b1 record in slot s.
long b1_field(int slot, int g, int offset) {
    // Adds up the file head, the whole slots before this one, the start of the tables in the slot,
    // the tables before b1, the records before g and the field. Slot and g both count from 0.
    return FILE_HEAD_SIZE + SLOT_SIZE * slot + SLOT_TABLES_OFFSET + B1_IN_TABLES + B1_SIZE * g +
           offset;
}

// A fresh folder with the demo files for one test or one case, so that no store made by one can be
// seen by another.
struct Folder {
    zvtest::ScratchDir dir;
    // EXPECT is used because a fatal ASSERT contains a return with a value, which a constructor
    // does not allow.
    Folder() { EXPECT_TRUE(demo::write_files(dir.path())); }
    std::string save() const { return dir.file("SAVEDATA.ZV"); }
    std::string backup() const { return dir.file("SAVEDATA.ZV.bak"); }
    wrap::Bytes bytes() const { return zvtest::read_file(save()); }
    CliResult run(std::vector<std::string> args) const {
        // The folder goes in right after the command word: {"check", "--slot", "0"} runs as check
        // FOLDER --slot 0. The list must therefore hold at least the command. It is taken by
        // value, so the caller's own list stays as it was.
        args.insert(args.begin() + 1, dir.path());
        return zv(args);
    }
};

TEST(CliCheck, TheDemoSaveIsCleanAndAPlantedFaultIsOneLine) {
    Folder f;
    CliResult clean = f.run({"check"});
    EXPECT_EQ(clean.status, cli::CLI_DONE) << clean.err;
    EXPECT_EQ(clean.out, "");
    wrap::Bytes save = f.bytes();
    // Written straight into the file, because set would keep the value within the screen's bounds.
    save[static_cast<size_t>(b1_field(demo::SLOT_ALL, 0, B1_WAR))] = 130;
    zvtest::write_file(f.save(), save);
    CliResult found = f.run({"check"});
    EXPECT_EQ(found.status, cli::CLI_FOUND);
    EXPECT_EQ(found.out.substr(0, 7), "slot 1:");
    EXPECT_NE(found.out.find(" war: 130 is above 100\n"), std::string::npos) << found.out;
    // Without --slot the saved slots are checked together, so a single newline means that none of
    // the others added a line.
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 1);
    // The fault is in slot 1, so a check limited to slot 0 must not report it. An unsaved slot has
    // a status of its own, apart from both done and found.
    EXPECT_EQ(f.run({"check", "--slot", "0"}).status, cli::CLI_DONE);
    EXPECT_EQ(f.run({"check", "--slot", "2"}).status, cli::CLI_SLOT_EMPTY);
    // Checking only reads: the file still holds the planted byte and nothing else has changed.
    EXPECT_EQ(f.bytes(), save);
}

TEST(CliSet, DryRunStoresNothingAndASetIsCheckedClean) {
    Folder f;
    wrap::Bytes before = f.bytes();
    CliResult dry =
        f.run({"set", "--slot", "0", "generals", "war+=95", "--where", "war>50", "--dry-run"});
    EXPECT_EQ(dry.status, cli::CLI_DONE) << dry.err;
    // rfind with position 0 matches only at the start of the text, so this tests for a prefix.
    EXPECT_EQ(dry.out.rfind("generals 1 (柯遼) war: ", 0), 0u) << dry.out;
    EXPECT_EQ(f.bytes(), before);
    // A dry run must not leave a backup either, since it would overwrite or pose as the backup of
    // a real store.
    EXPECT_FALSE(std::filesystem::exists(f.backup()));

    zvtest::StoreCounter stores;
    // Adding 95 takes a war of 50 to 145, past the limit of 100, so the set has to clamp values
    // and say so.
    CliResult set = f.run({"set", "--slot", "0", "generals", "war+=95", "loyalty=max"});
    EXPECT_EQ(set.status, cli::CLI_DONE) << set.err;
    EXPECT_NE(set.out.find(" generals changed, "), std::string::npos) << set.out;
    EXPECT_NE(set.out.find(" clamped to the screen's bounds\n"), std::string::npos) << set.out;
    // Two fields changed over many generals still reach the disk as one store, so the backup holds
    // the state before the whole command and not one halfway through.
    EXPECT_EQ(stores.stores(), 1);
    EXPECT_EQ(zvtest::read_file(f.backup()), before);
    // The check run on the stored file shows that clamping left no value above its limit.
    EXPECT_EQ(f.run({"check"}).status, cli::CLI_DONE);
    CliResult after = f.run({"export", "--slot", "0", "--table", "generals"});
    zvtest::Sheet sheet(after.out);
    // Sheet records count from 1, and loyalty=max must have reached every exported general,
    // whatever he had before.
    for (size_t r = 1; r <= sheet.records(); ++r)
        EXPECT_EQ(sheet.num(r, "loyalty"), 100);
}

TEST(CliSet, RefusalsAndWrongWordsStoreNothing) {
    // The line is a part of the error text, not all of it, so a case pins down the reason and
    // leaves the wording around it free.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* line;
    };
    // A well-formed request that the rules of the data forbid ends as refused; words the command
    // cannot make sense of end as a usage error. An unsaved slot again has its own status.
    const Case cases[] = {
        {"a seventh special",
         {"set", "--slot", "0", "generals", "specials=火計 混乱 同討 収拾 仙術 鼓舞 治療"},
         cli::CLI_REFUSED,
         "specials: 7 special abilities are more than 6"},
        {"a field no screen edits",
         {"set", "--slot", "0", "cities", "name=x"},
         cli::CLI_REFUSED,
         "name: cannot be changed"},
        {"no table", {"set", "--slot", "0", "war=5"}, cli::CLI_USAGE, "no table '"},
        {"no value",
         {"set", "--slot", "0", "generals"},
         cli::CLI_USAGE,
         "give TABLE and FIELD=VALUE"},
        {"no such column",
         {"set", "--slot", "0", "generals", "war=5", "--where", "ruler=5"},
         cli::CLI_USAGE,
         "generals have no column 'ruler'"},
        {"no slot", {"set", "generals", "war=5"}, cli::CLI_USAGE, "give one --slot"},
        {"an empty slot",
         {"set", "--slot", "2", "generals", "war=5"},
         cli::CLI_SLOT_EMPTY,
         "slot 2 was never saved"},
        {"--force is restore's",
         {"set", "--slot", "0", "generals", "war=5", "--force"},
         cli::CLI_USAGE,
         "unknown option --force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        wrap::Bytes before = f.bytes();
        CliResult r = f.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(f.bytes(), before);
        // A missing backup shows that the command stopped before it began to store, not that it
        // stored and then undid it.
        EXPECT_FALSE(std::filesystem::exists(f.backup()));
    }
}

TEST(CliRestore, PutsTheBytesBeforeAStoreBack) {
    Folder f;
    wrap::Bytes before = f.bytes();
    ASSERT_EQ(f.run({"set", "--slot", "0", "generals", "war=1"}).status, cli::CLI_DONE);
    // A second store in another slot gives the restore two slots to put back, and leaves the
    // program's own backup one store behind.
    ASSERT_EQ(f.run({"set", "--slot", "7", "cities", "support=max"}).status, cli::CLI_DONE);
    wrap::Bytes stored = f.bytes();
    // If the sets had changed nothing, the comparisons after the restore would pass without
    // proving anything.
    ASSERT_NE(stored, before);
    // The state before both sets is kept under its own name and given with --from, because a store
    // replaces the backup beside the save.
    zvtest::write_file(f.dir.file("first.bak"), before);

    CliResult dry = f.run({"restore", "--from", f.dir.file("first.bak"), "--dry-run"});
    EXPECT_EQ(dry.status, cli::CLI_DONE) << dry.err;
    // The change is listed from the save to the copy, so the 1 stored by set stands on the left.
    EXPECT_EQ(dry.out.rfind("slot 0: generals 1 (柯遼) war: 1 -> ", 0), 0u) << dry.out;
    EXPECT_NE(dry.out.find("slot 7: cities "), std::string::npos);
    EXPECT_EQ(f.bytes(), stored);

    CliResult r = f.run({"restore", "--from", f.dir.file("first.bak")});
    EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
    // Only slots whose tables differ are counted: slots 0 and 7, one for each set above.
    EXPECT_EQ(r.out, "2 slots restored from " + f.dir.file("first.bak") + "\n");
    EXPECT_EQ(f.bytes(), before);
    EXPECT_EQ(zvtest::read_file(f.backup()), stored); // the restore can be put back in turn
    CliResult again = f.run({"restore", "--from", f.dir.file("first.bak")});
    // With the save already equal to the copy, restore reports that and stores nothing.
    EXPECT_EQ(again.out, "no slot differs: nothing was stored\n");
}

// Each copy differs from the save in one war value that may be restored and in one thing outside
// the tables that may not pass unnoticed.
TEST(CliRestore, ACopyOfAnotherSaveIsRefusedUnlessForced) {
    struct Case {
        const char* what;
        std::function<void(wrap::Bytes&)> change; // from the save's bytes to the copy's
        const char* line;
        bool forced_restores;
    };
    // A shorter copy is refused even with --force, while a longer one can be forced. Flipping one
    // bit with ^= 1 always changes the byte, so exactly 1 differing byte is reported whatever the
    // demo holds there.
    const Case cases[] = {
        {"shorter", [](wrap::Bytes& b) { b.pop_back(); },
         "is 359971 bytes long, and the save 359972", false},
        {"longer", [](wrap::Bytes& b) { b.push_back(0); }, "is 359973 bytes long", true},
        {"the file head", [](wrap::Bytes& b) { b[3] ^= 1; },
         "differs from the save in 1 bytes outside the slots' tables", true},
        {"a summary",
         [](wrap::Bytes& b) { b[FILE_HEAD_SIZE + SLOT_SIZE * 3 + SUMMARY_MONTH] ^= 1; },
         "differs from the save in 1 bytes outside", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        wrap::Bytes save = f.bytes();
        wrap::Bytes copy = save;
        // The value a forced restore has to bring in; it lies in slot 0's tables, away from what
        // the case itself changes.
        copy[static_cast<size_t>(b1_field(0, 0, B1_WAR))] = 7;
        c.change(copy);
        zvtest::write_file(f.dir.file("copy"), copy);
        CliResult r = f.run({"restore", "--from", f.dir.file("copy")});
        EXPECT_EQ(r.status, cli::CLI_REFUSED);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_EQ(f.bytes(), save);
        EXPECT_FALSE(std::filesystem::exists(f.backup()));
        // Runs on the same folder, which the refusal just before left untouched, so the only
        // difference between the two runs is --force.
        CliResult forced = f.run({"restore", "--from", f.dir.file("copy"), "--force"});
        EXPECT_EQ(forced.status, c.forced_restores ? cli::CLI_DONE : cli::CLI_REFUSED);
        wrap::Bytes expected = save;
        if (c.forced_restores) expected[static_cast<size_t>(b1_field(0, 0, B1_WAR))] = 7;
        EXPECT_EQ(f.bytes(), expected); // only the tables: head and summaries stay the save's
    }
}

TEST(CliRestore, WithoutABackupNothingIsRestored) {
    Folder f;
    wrap::Bytes before = f.bytes();
    // Without --from the backup beside the save is used, and a fresh folder has none yet.
    CliResult r = f.run({"restore"});
    EXPECT_EQ(r.status, cli::CLI_INPUT_UNREADABLE);
    EXPECT_EQ(r.err, f.backup() + " cannot be read (No such file or directory); nothing was "
                                  "restored\n");
    EXPECT_EQ(f.bytes(), before);
    // A folder exists but cannot serve as a backup: the status is the same as for a missing file,
    // the reason in the text is not.
    CliResult folder = f.run({"restore", "--from", f.dir.path()});
    EXPECT_EQ(folder.status, cli::CLI_INPUT_UNREADABLE);
    EXPECT_EQ(folder.err, f.dir.path() + " cannot be read (not a plain file); nothing was "
                                         "restored\n");
    EXPECT_EQ(f.bytes(), before);
}

// A set, then restore, inside every kind of image: the save read back out of the image by
// mtools (or out of floptool's raw dump) is the backup, byte for byte.
class RestoreInImage : public ::testing::TestWithParam<zvtest::ContainerCase> {};

TEST_P(RestoreInImage, PutsTheBackupBackInPlace) {
    const zvtest::ContainerCase& c = GetParam();
    zvtest::ScratchDir dir;
    zvtest::GameFiles files;
    const std::string image = dir.file("game.img");
    ASSERT_TRUE(c.make(dir, image, files));
    CliResult set = zv({"set", image, "--slot", "0", "generals", "war=1"});
    ASSERT_EQ(set.status, cli::CLI_DONE) << set.err;
    // The save lies inside the image, so its backup is put beside the image and carries both
    // names.
    const std::string backup = image + ".SAVEDATA.ZV.bak";
    wrap::Bytes kept = zvtest::read_file(backup);
    // Fatal, because the backup is the yardstick for everything that follows: it must be the save
    // as it was before the set.
    ASSERT_EQ(kept, files.save);
    // Taken after the set, so the refused restore is measured against the image as it was then,
    // not against the new image.
    wrap::Bytes image_before = zvtest::read_file(image);
    // 100 bytes are far too few for a save, so this must be refused before anything in the image
    // is written.
    zvtest::write_file(dir.file("short"), wrap::Bytes(100, 0));
    EXPECT_EQ(zv({"restore", image, "--from", dir.file("short")}).status, cli::CLI_REFUSED);
    EXPECT_EQ(zvtest::read_file(image), image_before);

    // No --from is given, so the backup is found from the image's name. The path after the image
    // names the folder inside it.
    CliResult r = zv({"restore", image, "/GAMES/ZORVAN"});
    ASSERT_EQ(r.status, cli::CLI_DONE) << r.err;
    EXPECT_EQ(r.out, "1 slot restored from " + backup + "\n");
    // A file system that starts at a known offset can be read by mtools in place. The text from
    // at_offset goes into the command without further quoting; an empty text means no way to read
    // the image has been found yet.
    std::string fat = c.fat_offset >= 0 ? zvtest::at_offset(image, c.fat_offset) : "";
    // Floppy formats without such an offset are first turned into a raw image by floptool, which
    // mtools can then read.
    if (c.fat_offset < 0 && c.floptool != nullptr) {
        ASSERT_EQ(sh("floptool flopconvert " + std::string(c.floptool) + " pc98 " + shq(image) +
                     " " + shq(dir.file("back.hdm"))),
                  0);
        fat = shq(dir.file("back.hdm"));
    }
    if (fat.empty()) {
        // No outside reader for this container: the slot as the program reads it out of the
        // image is the untouched demo's.
        Folder demo_folder;
        // Compares exports instead of bytes, so it covers slot 0 as the program itself reads it,
        // against a demo folder no command has changed.
        EXPECT_EQ(zv({"export", image, "--slot", "0"}).out,
                  demo_folder.run({"export", "--slot", "0"}).out);
        // Skipping also returns from the test, so mcopy below is never run with an empty image
        // name. A mismatch in the comparison above still counts as a failure.
        GTEST_SKIP() << "no outside reader for " << c.name;
    }
    // With -n mcopy overwrites an existing file without asking, so the test cannot hang on a
    // question.
    ASSERT_EQ(sh("mcopy -n -i " + fat + " ::GAMES/ZORVAN/SAVEDATA.ZV " + shq(dir.file("out"))), 0);
    EXPECT_EQ(zvtest::read_file(dir.file("out")), kept);
}

// The case names become part of the test names, so they must be unique and made of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Cli, RestoreInImage, ::testing::ValuesIn(zvtest::container_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// b2 follows directly after the b1 records of all generals, and c2 after the c1 records of all
// cities.
constexpr long B2_IN_TABLES = B1_IN_TABLES + GENERAL_COUNT * B1_SIZE;
constexpr long C2_IN_TABLES = CITY_COUNT * C1_SIZE;

// Takes an offset already counted within the tables, so one function serves whichever table the
// renamed record is in.
long in_tables(int slot, long offset) {
    return FILE_HEAD_SIZE + SLOT_SIZE * slot + SLOT_TABLES_OFFSET + offset;
}

// Diff decodes only the records whose bytes differ, and those showing the name of one that
// does: a general renamed shows in the city he governs, the general standing in a renamed city
// and the item he owns; the same bytes elsewhere show nothing.
TEST(CliDiff, ARenamedRecordShowsWhereItsNameIsShown) {
    // A case joins two records: the one holding the link, found through its exported table, and
    // the one it points to, reached by its byte offset in the save.
    struct Case {
        const char* what;
        const char* table;      // where the link is, read from export
        const char* link;       // the link column
        const char* name_field; // the column that shows the linked name
        long renamed_table;     // the table the linked record is in
        int record_size;
    };
    const Case cases[] = {
        {"a governor", "cities", "governor", "governor_name", B2_IN_TABLES, B2_SIZE},
        {"an advisor", "rulers", "advisor", "advisor_name", B2_IN_TABLES, B2_SIZE},
        {"an owner", "items", "owner", "owner_name", B2_IN_TABLES, B2_SIZE},
        {"a location", "generals", "location", "location_name", C2_IN_TABLES, C2_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders start with the same demo files, so the one byte changed below is the only
        // difference between them.
        Folder a, b;
        zvtest::Sheet sheet(a.run({"export", "--slot", "0", "--table", c.table}).out);
        // Looks for the first record with a usable link. Empty links are passed over, and so are
        // numbers above CITY_COUNT, which for a location mean no city. The same bound on general
        // numbers merely narrows the choice.
        size_t row = 1;
        while (row < sheet.records() &&
               (sheet.get(row, c.link).empty() || sheet.num(row, c.link) > CITY_COUNT))
            ++row;
        // Links count from 1 and records from 0.
        int linked = sheet.num(row, c.link) - 1;
        wrap::Bytes save = b.bytes();
        // The name's first byte changed to another Shift-JIS lead byte of the same kind.
        save[static_cast<size_t>(in_tables(0, c.renamed_table + c.record_size * linked))] ^= 1;
        zvtest::write_file(b.save(), save);
        // The linking record has the same bytes in both folders, so it can only turn up here if
        // diff follows the link to the changed name.
        CliResult r = zv({"diff", a.dir.path(), b.dir.path(), "--slot", "0"});
        EXPECT_EQ(r.status, cli::CLI_DIFFERENT) << r.err;
        // The number comes from the record that holds the link, not from the renamed one, whose
        // own line would not satisfy this check.
        std::string shown = std::string(c.table) + " " + sheet.get(row, "number") + " (";
        EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string(" ") + c.name_field + ": "), std::string::npos) << r.out;
    }
}

} // namespace
