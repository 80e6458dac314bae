// zvedit export, import and diff: round trips that store nothing, the same change through the
// screens and through import, what diff prints, and the commands' own failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_support.h"
#include "edit_screen.h"
#include "tools/demo_data.h"

namespace {

using zvtest::CliResult;
using zvtest::Sheet;
using zvtest::zv;

// Tests the export, import and diff commands on folders of demo data, comparing their texts, exit
// statuses and the bytes of the save file. Most tests export a table, change cells in a Sheet or
// bytes in the save itself, run a command and read the file back. Commands mostly run in the
// process through zv, where a StoreCounter can watch the stores; those that need a real exit
// status, a shell redirection or the iconv tool start ZV_BINARY. Each Folder is filled with the
// demo files when it is made, so tests and table cases do not see one another's changes.
const char* const TABLES[] = {"cities", "rulers", "generals", "items"};
constexpr int LOYALTY_COLUMN = 11; // of the generals' CSV, counted from 0

struct Folder {
    zvtest::ScratchDir dir;
    Folder() { EXPECT_TRUE(demo::write_files(dir.path())); }
    std::string save() const { return dir.file("SAVEDATA.ZV"); }
    CliResult run(std::vector<std::string> args) const {
        // The folder goes in right after the command's name: {"export", "--slot", "0"} becomes
        // {"export", folder, "--slot", "0"}. So args must hold at least the command, and commands
        // that take two places, as diff does, call zv directly.
        args.insert(args.begin() + 1, dir.path());
        return zv(args);
    }
    // Exports every table of the slot as CSV and the whole slot as JSON; gives the files.
    std::vector<std::string> export_all(int slot, const char* encoding = "utf-8") const {
        // The order matters to callers: the four CSV files as in TABLES, then the JSON file last,
        // where files.back() finds it.
        std::vector<std::string> files;
        for (const char* t : TABLES) {
            files.push_back(dir.file(std::string(t) + ".csv"));
            CliResult r = run({"export", "--slot", std::to_string(slot), "--table", t, "--encoding",
                               encoding, "-o", files.back()});
            EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
        }
        files.push_back(dir.file("slot.json"));
        // Neither a table nor a format is given: with an output name ending in .json the whole
        // slot comes out as JSON. The encoding is left out as well, because export refuses
        // shift_jis for JSON.
        CliResult r = run({"export", "--slot", std::to_string(slot), "-o", files.back()});
        EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
        return files;
    }
};

std::string text_of(const std::string& path) {
    std::vector<uint8_t> b = zvtest::read_file(path);
    return std::string(b.begin(), b.end());
}

// Export, then import of the unchanged files: nothing stored, the file byte-identical.
TEST(Cli, RoundTripsStoreNothing) {
    struct Case {
        const char* what;
        int slot;
        size_t generals;
        const char* encoding;
    };
    const Case cases[] = {
        {"a typical slot", demo::SLOT_TYPICAL, 260, "utf-8"},
        {"400 generals", demo::SLOT_ALL, 400, "utf-8"},
        {"12 generals", demo::SLOT_FEW, 12, "utf-8"},
        {"no general", demo::SLOT_NONE, 0, "utf-8"},
        {"21 generals", demo::SLOT_21, 21, "utf-8"},
        {"Shift-JIS", demo::SLOT_TYPICAL, 260, "shift_jis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        std::vector<uint8_t> before = zvtest::read_file(f.save());
        std::vector<std::string> files = f.export_all(c.slot, c.encoding);
        nlohmann::json doc = nlohmann::json::parse(text_of(files.back()));
        // The count of generals follows the slot, down to an empty array for the slot with none,
        // while cities and items are listed in full whatever the slot holds.
        EXPECT_EQ(doc["generals"].size(), c.generals);
        EXPECT_EQ(doc["cities"].size(), static_cast<size_t>(CITY_COUNT));
        EXPECT_EQ(doc["items"].size(), static_cast<size_t>(ITEM_COUNT));
        // The four tables as CSV, then the whole slot as JSON: a record in both would be
        // given twice.
        std::vector<std::string> csv_files(files.begin(), files.end() - 1);
        for (const std::vector<std::string>& inputs :
             {csv_files, std::vector<std::string>{files.back()}}) {
            std::vector<std::string> args = {"import", "--slot", std::to_string(c.slot),
                                             "--encoding", c.encoding};
            // The encoding is passed with the JSON file too. Import accepts shift_jis there,
            // unlike export, which is why one argument list serves both kinds of input.
            args.insert(args.end(), inputs.begin(), inputs.end());
            zvtest::StoreCounter counter;
            CliResult r = f.run(args);
            EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
            EXPECT_EQ(r.out, "no change: nothing was stored\n");
            // Counted as well as compared below, since a store that wrote the same bytes again
            // would leave the file equal and go unseen by the comparison.
            EXPECT_EQ(counter.stores(), 0);
        }
        EXPECT_EQ(zvtest::read_file(f.save()), before);
    }
}

TEST(Cli, CsvIsUtf8WithAByteOrderMarkOrShiftJis) {
    Folder f;
    CliResult utf8 = f.run({"export", "--slot", "0", "--table", "items"});
    CliResult sjis =
        f.run({"export", "--slot", "0", "--table", "items", "--encoding", "shift_jis"});
    EXPECT_EQ(f.run({"export", "--slot=0", "--table=items"}).out, utf8.out) << "name=value";
    // rfind with position 0 can match only at the start, so this tests for a prefix: the
    // byte-order mark, the header, a CRLF and the first record.
    EXPECT_EQ(utf8.out.rfind(std::string(csv::BOM) + "number,item,owner,owner_name\r\n1,孫子", 0),
              0u);
    EXPECT_NE(utf8.out.find("\r\n14,青{glyph 41}の剣,"), std::string::npos);
    EXPECT_NE(utf8.out.find("\r\n26,鉄{glyph 86}藜骨朶,"), std::string::npos);
    // The same prefix without a byte-order mark, which belongs to the UTF-8 form only. The four
    // bytes are the two characters of 孫子 in Shift-JIS.
    EXPECT_EQ(sjis.out.rfind("number,item,owner,owner_name\r\n1,\x91\xB7\x8E\x71", 0), 0u);
}

// The program's own Shift-JIS, both ways, is that of the iconv tool: the program may carry its
// own CP932 in place of the C library's.
TEST(Cli, TheProgramsShiftJisIsTheIconvTools) {
    Folder f;
    auto program = [&](const std::string& args) {
        std::string line = std::string(ZV_BINARY) + " " + args + " </dev/null >/dev/null 2>&1";
        // std::system gives a wait status, not an exit status, but it is 0 exactly when the shell
        // line ended with status 0, which is all the callers compare it with.
        return std::system(line.c_str());
    };
    const std::string utf8 = f.dir.file("utf8.csv"), sjis = f.dir.file("sjis.csv"),
                      made = f.dir.file("made.csv");
    auto iconv_tool = [&](const std::string& from) {
        // The UTF-8 export without its byte-order mark.
        std::string line = "tail -c +4 '" + from + "' | iconv -f UTF-8 -t CP932 >'" + made + "'";
        // tail -c +4 starts at the fourth byte, as the UTF-8 mark takes three. The line's status
        // is that of iconv, the last command in the pipe, and iconv fails on a character that
        // CP932 lacks.
        return std::system(line.c_str());
    };
    for (int slot : {demo::SLOT_TYPICAL, demo::SLOT_ALL})
        for (const char* t : TABLES) {
            SCOPED_TRACE(std::string(t) + " of slot " + std::to_string(slot));
            std::string table =
                " " + f.dir.path() + " --slot " + std::to_string(slot) + " --table " + t + " -o ";
            ASSERT_EQ(program("export" + table + utf8), 0);
            ASSERT_EQ(program("export" + table + sjis + " --encoding shift_jis"), 0);
            ASSERT_EQ(iconv_tool(utf8), 0);
            EXPECT_EQ(text_of(sjis), text_of(made));
        }
    // The iconv tool's Shift-JIS read by the program: the names must be read as they are for
    // the changed loyalty of the first general to be stored.
    ASSERT_EQ(program("export " + f.dir.path() + " --slot 0 --table generals -o " + utf8), 0);
    std::string text = text_of(utf8);
    // The record of general 1 follows a line end, the header's at the earliest, and adding 2 steps
    // over that CRLF. row_end is the CRLF that closes the record, so line holds it without its
    // line end.
    size_t row = text.find("\r\n1,") + 2, row_end = text.find("\r\n", row);
    std::string line = text.substr(row, row_end - row);
    size_t loyalty = row;
    // Each pass moves just beyond the next comma, so after 11 passes the position is the first
    // character of field 11, counted from 0. This counts plain commas and would go wrong if an
    // earlier field held a quoted one.
    for (int column = 0; column < LOYALTY_COLUMN; ++column)
        loyalty = text.find(',', loyalty) + 1;
    text.replace(loyalty, text.find(',', loyalty) - loyalty, "1");
    // The end of the record is searched for again because the new loyalty may be shorter than the
    // old: "85" replaced by "1" moves everything after it one byte forward. row still holds, as
    // the change lies behind it.
    std::string changed = text.substr(row, text.find("\r\n", row) - row);
    // If the loyalty were 1 already, the import would have nothing to store and the check at the
    // end would prove nothing.
    ASSERT_NE(changed, line);
    // The text still begins with its byte-order mark, and must, because iconv_tool cuts off the
    // first three bytes whatever they are.
    zvtest::write_file(utf8, std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(iconv_tool(utf8), 0);
    ASSERT_EQ(program("import " + f.dir.path() + " --slot 0 --encoding shift_jis " + made), 0);
    CliResult after = f.run({"export", "--slot", "0", "--table", "generals"});
    // The whole record is compared, not just the loyalty, so a name misread from the Shift-JIS
    // file would show here as a changed field.
    EXPECT_NE(after.out.find("\r\n" + changed + "\r\n"), std::string::npos) << changed;
}

// Values the screens never give stay as they are, and move only as the screens would move
// them.
TEST(Cli, ValuesBeyondTheScreensLimitsAreKeptAndStepBack) {
    Folder f;
    const int slot = demo::SLOT_FEW;
    std::vector<uint8_t> image = zvtest::read_file(f.save());
    // g counts generals from 0, as the snapshot offsets do, while the number column counts from 1.
    // That is why the sheets below are searched for g + 1.
    int g = zvtest::present_general(image, slot, 0);
    auto at = [&](size_t snap) { return zvtest::in_file(slot, snap); };
    image[at(zvtest::snap_b1(g, B1_WAR))] = 120;
    // 0xFF sets eight bits, one for each special, which is two more than the six that an import
    // accepts as a new value.
    put_u32(&image[at(zvtest::snap_b1(g, B1_SPECIALS))], 0xFF);     // eight specials
    put_u16(&image[at(zvtest::snap_b2(g, B2_FORMATIONS))], 0xE001); // bits no picker shows
    image[at(zvtest::snap_b1(g, B1_LOCATION))] = 200;
    image[at(zvtest::snap_c2(0, C2_MERCHANT))] = 3;
    put_u16(&image[at(zvtest::snap_c1(0, C1_DEVELOP))], 800);
    // With develop at 800 and its maximum at 700, the city starts out breaking the rule that
    // develop stays within develop_max.
    put_u16(&image[at(zvtest::snap_c2(0, C2_DEVELOP_MAX))], 700);
    zvtest::write_file(f.save(), image);
    std::vector<std::string> files = f.export_all(slot);
    // Each file is imported alone, the JSON one included, so a value out of range is shown to pass
    // unchanged in either format.
    for (const std::string& file : files)
        EXPECT_EQ(f.run({"import", "--slot", std::to_string(slot), file}).out,
                  "no change: nothing was stored\n");

    struct Step {
        const char* what;
        const char* table;
        const char* column;
        const char* value;
        const char* problem; // "" when accepted
    };
    // A value already past its limit may move towards the limit without reaching it, but not
    // further away. War goes from 120 to 110 although 110 is still above 100, and 130 is refused.
    // Seven specials are accepted after eight though six is the limit, while eight others are not.
    // Develop may fall from 800 to 750 above a maximum of 700, and the maximum may rise to 701
    // though develop stays above it. The merchant value 3 can change only to 2.
    const Step steps[] = {
        {"war stepped down from 120", "generals", "war", "110", ""},
        {"war raised past 120", "generals", "war", "130",
         "war: 130 is above 100 and above 120, its value"},
        {"a special lost", "generals", "specials", "火計 混乱 同討 収拾 仙術 鼓舞 治療", ""},
        {"a special swapped", "generals", "specials", "火計 混乱 同討 収拾 仙術 鼓舞 雨乞 天変",
         "specials: 8 special abilities are more than 6"},
        {"six specials", "generals", "specials", "天変 消火", ""},
        {"merchant flag flipped", "cities", "merchant", "2", ""},
        {"merchant set to 0", "cities", "merchant", "0",
         "merchant: 0 is not 2, the only other value the screen gives 3"},
        {"develop lowered, still above develop_max", "cities", "develop", "750", ""},
        {"develop raised", "cities", "develop", "801",
         "develop: 801 is above develop_max 700 and "
         "above 800, its value"},
        {"develop_max raised from below develop", "cities", "develop_max", "701", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Puts the odd values back, so each step starts from the same save and not from what the
        // step before it stored. The exported sheets stay valid for the same reason; the edited
        // copies go to files of their own.
        zvtest::write_file(f.save(), image);
        Sheet sheet(text_of(f.dir.file(std::string(s.table) + ".csv")));
        size_t row = 1;
        // The general is looked for by number, as its record need not be the first. For cities the
        // first record is the one changed above. If the number were absent, the at() in Sheet
        // would throw and end the search.
        if (std::string(s.table) == "generals")
            while (sheet.number(row) != g + 1)
                ++row;
        sheet.cell(row, s.column) = s.value;
        std::string path = f.dir.file(std::string("edit-") + s.table + ".csv");
        zvtest::write_text(path, sheet.text());
        CliResult r = f.run({"import", "--slot", std::to_string(slot), path});
        if (*s.problem == 0) {
            EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
            CliResult again = f.run({"export", "--slot", std::to_string(slot), "--table", s.table});
            // The value is read back through a new export, so the accepted text must survive being
            // stored and written out again letter for letter.
            EXPECT_EQ(Sheet(again.out).get(row, s.column), s.value) << "export shows the import";
        } else {
            EXPECT_EQ(r.status, cli::CLI_REFUSED);
            EXPECT_EQ(zvtest::first_line(r.err),
                      path + ":" + std::to_string(row + 1) + ": " + s.problem);
        }
    }
    // Formations changed through import keep the bits that no picker shows.
    zvtest::write_file(f.save(), image);
    Sheet sheet(text_of(f.dir.file("generals.csv")));
    size_t row = 1;
    while (sheet.number(row) != g + 1)
        ++row;
    sheet.cell(row, "formations") = "錐行 水陣";
    std::string path = f.dir.file("formations.csv");
    zvtest::write_text(path, sheet.text());
    ASSERT_EQ(f.run({"import", "--slot", std::to_string(slot), path}).status, cli::CLI_DONE);
    std::vector<uint8_t> after = zvtest::read_file(f.save());
    // The two formations chosen add 0x2 and 0x1000 to the 0xE001 set before, which makes 0xF003.
    // An import that built the field from the names alone would lose 0xE001.
    EXPECT_EQ(zvtest::file_u16(after, at(zvtest::snap_b2(g, B2_FORMATIONS))),
              0xE001 | 0x2 | 0x1000);
}

// The screens and import make the same bytes of the same changes.
TEST(Cli, TheSameChangeThroughTheScreensAndThroughImport) {
    const int slot = demo::SLOT_FEW;
    // Two folders with the same demo data: one is changed by keys, the other by import, so any
    // difference between the saves at the end comes from the way the change was made.
    Folder screens, imported;
    std::vector<uint8_t> original = zvtest::read_file(screens.save());
    // The first general's war up by ten, the first city's merchant flipped, the first ruler's
    // first weapon switched, item 1 given to the second general in the list.
    const std::string script = "3 3 Return S-Right Esc Esc 1 Return Down*9 Space Esc Esc "
                               "2 Return Down*3 Space Esc Esc 4 Return Down Return Esc Esc y Esc";
    zvtest::RunResult run = zvtest::run_zvedit(screens.dir.path(), script);
    ASSERT_EQ(run.status, EXIT_NORMAL);

    std::vector<std::string> files;
    // Exports one table from the untouched folder, lets the caller's function change the sheet and
    // saves it for the import. The paths gather in files, in the order of the calls.
    auto edit = [&](const char* table, auto&& change) {
        CliResult e = imported.run({"export", "--slot", std::to_string(slot), "--table", table});
        Sheet sheet(e.out);
        change(sheet);
        files.push_back(imported.dir.file(std::string(table) + ".csv"));
        zvtest::write_text(files.back(), sheet.text());
    };
    std::string second_general;
    edit("generals", [&](Sheet& s) {
        // The cap copies the screen's step of ten, which ends at 100: a war of 95 becomes 100, not
        // 105.
        s.cell(1, "war") = std::to_string(std::min(100, s.num(1, "war") + 10));
        // Taken here for the items edit further down, which gives item 1 to this general, so the
        // generals have to be edited first.
        second_general = s.get(2, "number");
    });
    edit("cities",
         [](Sheet& s) { s.cell(1, "merchant") = s.get(1, "merchant") == "0" ? "1" : "0"; });
    edit("rulers", [](Sheet& s) {
        // w refers to the cell itself, so assigning to it changes the sheet. The weapon is taken
        // off the front of the list or put there. The smaller of the two lengths matters when it
        // is the only weapon: the cell then has 6 bytes, the text with its space has 7, and
        // substr(7) on it would throw.
        std::string& w = s.cell(1, "weapons");
        w = w.rfind("戦車", 0) == 0 ? w.substr(std::min(w.size(), std::string("戦車 ").size()))
                                    : "戦車 " + w;
    });
    edit("items", [&](Sheet& s) { s.cell(1, "owner") = second_general; });
    std::vector<std::string> args = {"import", "--slot", std::to_string(slot)};
    args.insert(args.end(), files.begin(), files.end());
    zvtest::StoreCounter counter;
    CliResult r = imported.run(args);
    EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
    EXPECT_EQ(r.out, "1 city, 1 ruler, 1 general, 1 item changed\n");
    // The four files are given to one import, which stores them together: four changed tables, one
    // store.
    EXPECT_EQ(counter.stores(), 1);
    std::vector<uint8_t> by_screens = zvtest::read_file(screens.save());
    // Without this, keys that changed nothing and an import that changed nothing would also agree.
    EXPECT_NE(by_screens, original);
    EXPECT_EQ(zvtest::read_file(imported.save()), by_screens);
}

TEST(Cli, DiffPrintsEveryDifference) {
    Folder a, b;
    const int slot = demo::SLOT_FEW;
    Sheet sheet(a.run({"export", "--slot", std::to_string(slot), "--table", "generals"}).out);
    std::string name = sheet.get(1, "name"), number = sheet.get(1, "number");
    std::string war = sheet.get(1, "war"), specials = sheet.get(1, "specials");
    // The test clears this cell, which is a difference only if the general has specials to lose.
    ASSERT_NE(specials, "");
    // Any fixed value could be the one the general has, so 96 stands in when the war is 95
    // already.
    std::string new_war = war == "95" ? "96" : "95";
    sheet.cell(1, "war") = new_war;
    sheet.cell(1, "specials") = "";
    std::string path = b.dir.file("generals.csv");
    zvtest::write_text(path, sheet.text());
    ASSERT_EQ(b.run({"import", "--slot", std::to_string(slot), path}).status, cli::CLI_DONE);

    CliResult same = zv({"diff", a.dir.path(), a.dir.path(), "--slot", std::to_string(slot)});
    EXPECT_EQ(same.status, cli::CLI_DONE);
    EXPECT_EQ(same.out, "");
    CliResult d = zv({"diff", a.dir.path(), b.dir.path(), "--slot", std::to_string(slot)});
    EXPECT_EQ(d.status, cli::CLI_DIFFERENT);
    std::string head = "generals " + number + " (" + name + ") ";
    // One line for each changed field, each with the record's number and name in front. An emptied
    // field leaves nothing after the arrow, so that line ends in a space.
    EXPECT_EQ(d.out, head + "war: " + war + " -> " + new_war + "\n" + head +
                         "specials: " + specials + " -> \n");
    // Without --slot, every slot saved at either place.
    std::vector<uint8_t> image = zvtest::read_file(b.save());
    // A year other than 0 in its summary is enough for the empty slot to count as saved. Only b
    // gets it, so diff has a slot that exists on one side.
    image[FILE_HEAD_SIZE + SLOT_SIZE * demo::SLOT_EMPTY + SUMMARY_YEAR] = 1;
    zvtest::write_file(b.save(), image);
    CliResult all = zv({"diff", a.dir.path(), b.dir.path()});
    EXPECT_EQ(all.status, cli::CLI_DIFFERENT);
    std::string in_slot = "slot " + std::to_string(slot) + ": " + head;
    // When diff chooses the slots itself, each line about a record begins with its slot, and a
    // slot saved at one place only gets a single line in place of its records.
    EXPECT_EQ(all.out, "slot 2 only in B\n" + in_slot + "war: " + war + " -> " + new_war + "\n" +
                           in_slot + "specials: " + specials + " -> \n");
    EXPECT_EQ(zv({"diff", a.dir.path(), a.dir.path()}).status, cli::CLI_DONE);

    // Two --slot options set two different slots against each other, here within one save. Some
    // records are then present on one side only, and both directions must be reported.
    CliResult slots = zv({"diff", a.dir.path(), a.dir.path(), "--slot", "3", "--slot", "6"});
    EXPECT_EQ(slots.status, cli::CLI_DIFFERENT);
    EXPECT_NE(slots.out.find(" only in B\n"), std::string::npos);
    EXPECT_NE(slots.out.find(" only in A\n"), std::string::npos);
}

TEST(Cli, CommandFailuresHaveTheirLinesAndStatuses) {
    Folder f;
    std::vector<uint8_t> image = zvtest::read_file(f.save());
    const std::string p = f.dir.path();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    // Each case gives the whole argument list, with its own place, and the exact first line on
    // standard error. 10 is the first number past the slot range of 0 to 9, and savedata.zv in
    // small letters shows that the game's file names are matched whatever their case.
    const Case cases[] = {
        {"no slot",
         {"export", p, "--table", "items"},
         cli::CLI_USAGE,
         "zvedit export: give one --slot (see zvedit export --help)"},
        {"slot 10",
         {"export", p, "--slot", "10"},
         cli::CLI_USAGE,
         "zvedit export: the slot must be 0 to 9, not '10' (see zvedit export --help)"},
        {"CSV without a table",
         {"export", p, "--slot", "0"},
         cli::CLI_USAGE,
         "zvedit export: CSV holds one table: give --table (see zvedit export --help)"},
        {"an unknown table",
         {"export", p, "--slot", "0", "--table", "horses"},
         cli::CLI_USAGE,
         "zvedit export: no table 'horses': cities, rulers, generals or items (see zvedit "
         "export --help)"},
        {"an unknown option",
         {"import", p, "--slot", "0", "--force", "x.csv"},
         cli::CLI_USAGE,
         "zvedit import: unknown option --force (see zvedit import --help)"},
        {"an option without its value",
         {"export", p, "--slot"},
         cli::CLI_USAGE,
         "zvedit export: --slot needs a value (see zvedit export --help)"},
        {"import without files",
         {"import", p, "--slot", "0"},
         cli::CLI_USAGE,
         "zvedit import: give the files to import (see zvedit import --help)"},
        {"diff of one place",
         {"diff", p, "--slot", "0"},
         cli::CLI_USAGE,
         "zvedit diff: give two PLACEs, A and B, each with its PATH-IN-IMAGE if it needs one (see "
         "zvedit diff --help)"},
        {"an empty slot",
         {"export", p, "--slot", "2", "--table", "items"},
         cli::CLI_SLOT_EMPTY,
         p + "/SAVEDATA.ZV: slot 2 was never saved"},
        {"no such folder",
         {"export", p + "/none", "--slot", "0", "--table", "items"},
         cli::CLI_SAVE_UNUSABLE,
         p + "/none: no such folder or disk image"},
        {"an output over the save",
         {"export", p, "--slot", "0", "--table", "items", "-o", p + "/savedata.zv"},
         cli::CLI_OUTPUT_FAILED,
         p + "/savedata.zv: names a file of the game; nothing was written"},
        {"an output over the font",
         {"export", p, "--slot", "0", "--table", "items", "-o", p + "/FONT.ZV"},
         cli::CLI_OUTPUT_FAILED,
         p + "/FONT.ZV: names a file of the game; nothing was written"},
        {"an output that cannot be written",
         {"export", p, "--slot", "0", "--table", "items", "-o", p + "/none/x.csv"},
         cli::CLI_OUTPUT_FAILED,
         p + "/none/x.csv: cannot be written: No such file or directory"},
        {"an input that is missing",
         {"import", p, "--slot", "0", p + "/none.csv"},
         cli::CLI_INPUT_UNREADABLE,
         p + "/none.csv: cannot be read: No such file or directory"},
        {"JSON in Shift-JIS",
         {"export", p, "--slot", "0", "--format", "json", "--encoding", "shift_jis"},
         cli::CLI_USAGE,
         "zvedit export: JSON is always UTF-8: --encoding shift_jis is for CSV (see zvedit "
         "export --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliResult r = zv(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(zvtest::first_line(r.err), c.line);
        // Checked after each case, as the save is shared by them all: a failed command must leave
        // every byte as it was.
        EXPECT_EQ(zvtest::read_file(f.save()), image);
    }
}

// An export never writes over what a store keeps beside the save, by any path to it.
TEST(Cli, ExportNeverWritesOverTheStoresFiles) {
    Folder f;
    const std::string p = f.dir.path();
    const std::string backup = p + "/SAVEDATA.ZV.bak";
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    // The backup is given known contents beforehand, so that an export which wrote to it by its
    // name or through the link would be noticed below.
    zvtest::write_file(backup, kept);
    ASSERT_EQ(symlink(backup.c_str(), (p + "/link.csv").c_str()), 0);
    ASSERT_EQ(symlink(f.save().c_str(), (p + "/save-link.csv").c_str()), 0);
    // The folder has to exist, or the path sub/../SAVEDATA.ZV.bak would not resolve to the backup.
    ASSERT_EQ(mkdir((p + "/sub").c_str(), 0755), 0);
    const std::string outputs[] = {
        backup,          p + "/SAVEDATA.ZV.bak.new", p + "/SAVEDATA.ZV.journal",
        p + "/link.csv", p + "/save-link.csv",       p + "/sub/../SAVEDATA.ZV.bak",
    };
    std::vector<uint8_t> image = zvtest::read_file(f.save());
    for (const std::string& out : outputs) {
        SCOPED_TRACE(out);
        CliResult r = zv({"export", p, "--slot", "0", "--table", "items", "-o", out});
        EXPECT_EQ(r.status, cli::CLI_OUTPUT_FAILED);
        EXPECT_EQ(r.err, out + ": names a file of the game; nothing was written\n");
    }
    EXPECT_EQ(zvtest::read_file(backup), kept);
    EXPECT_EQ(zvtest::read_file(f.save()), image);
    // The journal and the new backup did not exist when they were named as outputs. They are
    // refused by name alone, and the refusal must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(p + "/SAVEDATA.ZV.journal"));
    EXPECT_FALSE(std::filesystem::exists(p + "/SAVEDATA.ZV.bak.new"));
    // Ending in .bak is not what makes a name forbidden: a file that no store uses can be written
    // in the same folder.
    CliResult beside = zv({"export", p, "--slot", "0", "--table", "items", "-o", p + "/x.bak"});
    EXPECT_EQ(beside.status, cli::CLI_DONE) << beside.err;
}

// A text that a spreadsheet would run as a formula is written with a leading ' in CSV (and as
// it is in JSON); import takes the mark away, so the round trip stores nothing.
TEST(Cli, FormulaLikeTextsAreInertInCsv) {
    struct Case {
        std::string name, cell;
    };
    // The mark depends on the first character only, so A=1 stays as it is. A name that begins with
    // ' gets a second one: import takes one mark away, and 'Q would otherwise come back as Q.
    const Case cases[] = {
        {"=1+1", "'=1+1"}, {"+A1", "'+A1"}, {"-5", "'-5"},
        {"@SUM", "'@SUM"}, {"'Q", "''Q"},   {"A=1", "A=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        const int slot = demo::SLOT_FEW;
        Sheet before(f.run({"export", "--slot", std::to_string(slot), "--table", "generals"}).out);
        std::vector<uint8_t> image = zvtest::read_file(f.save());
        size_t at = zvtest::in_file(slot, zvtest::snap_b2(before.number(1) - 1, B2_NAME));
        // The field is cleared first, so that no bytes of a longer old name are left behind the
        // new one.
        std::fill_n(image.begin() + static_cast<long>(at), B2_NAME_SIZE, 0);
        std::copy(c.name.begin(), c.name.end(), image.begin() + static_cast<long>(at));
        zvtest::write_file(f.save(), image);
        std::string path = f.dir.file("generals.csv");
        CliResult e =
            f.run({"export", "--slot", std::to_string(slot), "--table", "generals", "-o", path});
        ASSERT_EQ(e.status, cli::CLI_DONE) << e.err;
        EXPECT_EQ(Sheet(text_of(path)).get(1, "name"), c.cell);
        nlohmann::json doc = nlohmann::json::parse(
            f.run({"export", "--slot", std::to_string(slot), "--format", "json"}).out);
        // JSON carries the name without the mark. Entry 0 here is the same general as record 1 of
        // the sheet.
        EXPECT_EQ(doc["generals"][0]["name"], c.name);
        zvtest::StoreCounter counter;
        CliResult r = f.run({"import", "--slot", std::to_string(slot), path});
        EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
        EXPECT_EQ(counter.stores(), 0);
        EXPECT_EQ(zvtest::read_file(f.save()), image);
    }
}

// A general's location is one byte: the byte after it, whatever it holds, is none of it.
TEST(Cli, ALocationIsReadAsOneByte) {
    // Read together with its neighbour as a little-endian pair, the location 5 would come out as
    // 5, 261 or 65285 for these three bytes. The first value alone would therefore not show the
    // mistake.
    for (uint8_t after : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0xFF}}) {
        SCOPED_TRACE(int{after});
        Folder f;
        const int slot = demo::SLOT_FEW;
        Sheet cities(f.run({"export", "--slot", std::to_string(slot), "--table", "cities"}).out);
        Sheet before(f.run({"export", "--slot", std::to_string(slot), "--table", "generals"}).out);
        int general = before.number(1) - 1;
        std::vector<uint8_t> image = zvtest::read_file(f.save());
        size_t at = zvtest::in_file(slot, zvtest::snap_b1(general, B1_LOCATION));
        image[at] = 5;
        image[at + 1] = after;
        zvtest::write_file(f.save(), image);
        Sheet sheet(f.run({"export", "--slot", std::to_string(slot), "--table", "generals"}).out);
        EXPECT_EQ(sheet.get(1, "location"), "5");
        // Locations count cities from 1, as the records of the sheet do, so location 5 is named by
        // record 5.
        EXPECT_EQ(sheet.get(1, "location_name"), cities.get(5, "name"));
        std::string path = f.dir.file("generals.csv");
        zvtest::write_text(path, sheet.text());
        EXPECT_EQ(f.run({"import", "--slot", std::to_string(slot), path}).status, cli::CLI_DONE);
        // The import must leave the neighbouring byte alone too, so the whole file is compared
        // with the image that was written.
        EXPECT_EQ(zvtest::read_file(f.save()), image);
    }
}

TEST(Cli, ASaveTooShortOrInUseIsRefused) {
    Folder f;
    std::vector<uint8_t> image = zvtest::read_file(f.save());
    {
        // An editor's lock keeps out a command that stores; one that only reads opens beside it.
        int fd = open(f.save().c_str(), O_RDONLY);
        // A flock belongs to the open file, not to the process, so it also holds against the
        // commands run in this same process through their own descriptor. LOCK_NB makes a lock
        // that is already held fail at once where it would otherwise wait.
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        // A dry run is refused as well, although it would store nothing: set asks for the lock
        // either way.
        CliResult r = f.run({"set", "--slot", "0", "items", "owner=", "--dry-run"});
        CliResult read = f.run({"export", "--slot", "0", "--table", "items"});
        // Closing the only descriptor drops the lock, which the import further down would
        // otherwise meet in place of the short file.
        close(fd);
        EXPECT_EQ(r.status, cli::CLI_SAVE_UNUSABLE);
        EXPECT_EQ(r.err, f.save() + " is in use by another editor; nothing was written to it\n");
        EXPECT_EQ(read.status, cli::CLI_DONE) << read.err;
    }
    // One byte short is the nearest length that must be refused: 359971 where 359972 are needed.
    image.resize(SAVE_FILE_SIZE - 1);
    zvtest::write_file(f.save(), image);
    // x.csv was not made, yet the complaint is about the save: the save is examined before the
    // input files are read.
    CliResult r = f.run({"import", "--slot", "0", f.dir.file("x.csv")});
    EXPECT_EQ(r.status, cli::CLI_SAVE_UNUSABLE);
    EXPECT_EQ(r.err, f.save() + " is 359971 bytes long, but a save file needs 359972 bytes; "
                                "nothing was written to it\n");
    EXPECT_EQ(zvtest::read_file(f.save()), image);
}

// The program itself: the commands are found by their first word, each has its help, and a
// first word that is none of them is left to the screens.
TEST(Cli, TheProgramDispatchesItsCommands) {
    Folder f;
    auto status_of = [&](const std::string& args) {
        std::string command =
            std::string(ZV_BINARY) + " " + args + " >" + f.dir.file("out") + " 2>&1 </dev/null";
        int s = std::system(command.c_str());
        // The exit status means something only if the program ended by itself. A program killed by
        // a signal gives -1, which no expected status equals. Its output is in the file out until
        // the next call overwrites it.
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    };
    for (const char* command : {"export", "import", "diff"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(status_of(std::string(command) + " --help"), cli::CLI_DONE);
        std::string help = text_of(f.dir.file("out"));
        EXPECT_EQ(help.rfind(std::string("Usage: zvedit ") + command, 0), 0u);
        // Each command's help names its places and every exit status it can end with.
        for (const char* named : {"PATH-IN-IMAGE", "Exit status: 0", "10 the", "18 stopped"})
            EXPECT_NE(help.find(named), std::string::npos) << named;
        EXPECT_EQ(status_of(std::string(command) + " -h"), cli::CLI_DONE);
        // -h and the help command must print the very text that --help gave, which is why it was
        // kept in help before out was overwritten.
        EXPECT_EQ(text_of(f.dir.file("out")), help);
        EXPECT_EQ(status_of(std::string("help ") + command), cli::CLI_DONE);
        EXPECT_EQ(text_of(f.dir.file("out")), help);
    }
    // Every help fits the 80 columns of the screen it tells of.
    for (const char* command : {"", "export", "import", "diff", "check", "set", "restore"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(status_of(std::string(command) + " --help"), cli::CLI_DONE);
        std::istringstream help(text_of(f.dir.file("out")));
        // getline drops the line end, so the size is that of the text in bytes, and 79 is the
        // longest allowed.
        for (std::string line; std::getline(help, line);)
            EXPECT_LT(line.size(), 80u) << line;
    }
    EXPECT_EQ(status_of("help nothing"), cli::CLI_USAGE);
    EXPECT_EQ(text_of(f.dir.file("out")), "zvedit help: the commands are export, import, diff, "
                                          "check, set, restore and help (see zvedit help "
                                          "--help)\n");
    // An unknown first word is taken as a place for the screens, which cannot start on it. The
    // status is therefore the one for a failed start and not the one for wrong usage.
    EXPECT_EQ(status_of("frobnicate --slot 1"), EXIT_STARTUP_FAILURE);
    EXPECT_EQ(status_of("import --slot 3 " + f.dir.path() + "/none.csv"), cli::CLI_SAVE_UNUSABLE);
    // An export that cannot reach standard output is not reported done.
    std::string full = std::string(ZV_BINARY) + " export " + f.dir.path() +
                       " --slot 0 --table generals >/dev/full 2>" + f.dir.file("out");
    // On Linux each write to /dev/full fails for lack of space, so the export itself succeeds and
    // only its delivery fails. Standard error goes to a file of its own, where the message can be
    // read.
    int s = std::system(full.c_str());
    EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, cli::CLI_OUTPUT_FAILED);
    EXPECT_EQ(text_of(f.dir.file("out")),
              "zvedit export: standard output cannot be written: No space left on device\n");
    // The command must match as a whole word: exports begins with export but is not run as it.
    EXPECT_EQ(status_of("exports"), EXIT_STARTUP_FAILURE) << "a PLACE for the screens";
    EXPECT_EQ(text_of(f.dir.file("out")), "exports: no such folder or disk image\n");
}

} // namespace
