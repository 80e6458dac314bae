// zvedit import refuses every value the edit screens could not give, lists each problem at its
// line, and leaves the save file byte-identical; what it accepts it stores once.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <utility>

#include "app/table_io.h"
#include "cli_support.h"
#include "edit_screen.h"
#include "save/store_io.h"
#include "tools/demo_data.h"

namespace {

using zvtest::CliResult;
using zvtest::Sheet;
using zvtest::zv;

// Runs the import command on changed exports and checks its exit status, its standard error and
// the bytes of the save. A test builds a Place, exports a table from it, changes cells through
// Sheet, writes the text to a file in the same folder and imports it. The image that Place took
// before the import is the measure for an untouched save. The last test swaps entries of the
// global store_calls to make a store fail, and has to put the real ones back before other code
// stores again.
constexpr int SLOT = demo::SLOT_FEW;
const std::string SLOT_ARG = std::to_string(SLOT);

// A scratch folder with the demo files in it, and the bytes of its save as they were at the start.
// A case that builds its own Place cannot be reached by what another case stored.
struct Place {
    zvtest::ScratchDir dir;
    std::vector<uint8_t> image;
    Place() {
        // A constructor cannot hold gtest's ASSERT macros, which return a value, so a failed write
        // is recorded here and the test runs on.
        EXPECT_TRUE(demo::write_files(dir.path()));
        image = zvtest::read_file(save());
    }
    std::string save() const { return dir.file("SAVEDATA.ZV"); }
    // Runs export on the save as it is now, so a call after an import gives the stored values;
    // SixSpecialAbilitiesAreStored reads its cell back this way.
    std::string exported(const std::string& table) const {
        CliResult r = zv({"export", dir.path(), "--slot", SLOT_ARG, "--table", table});
        EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
        return r.out;
    }
    // The files come last on the command line and are passed as they stand, so an option can stand
    // in front of them in the same list, as AFailedStoreIsReported does with --no-backup. A null
    // encoding leaves --encoding out.
    CliResult import(const std::vector<std::string>& files, const char* encoding = nullptr) {
        std::vector<std::string> args = {"import", dir.path(), "--slot", SLOT_ARG};
        if (encoding) args.insert(args.end(), {"--encoding", encoding});
        args.insert(args.end(), files.begin(), files.end());
        return zv(args);
    }
};

// A general number of the slot whose record holds no general.
int absent_general(const std::vector<uint8_t>& image) {
    // A record is absent when all bits of the mask are set, not just some of them. The result is
    // the index plus one, as the sheets count generals from 1; 0 means that the slot has no absent
    // general.
    for (int g = 0; g < GENERAL_COUNT; ++g)
        if ((zvtest::file_u16(image, zvtest::in_file(SLOT, zvtest::snap_b1(g, B1_STATUS))) &
             STATUS_ABSENT_MASK) == STATUS_ABSENT_MASK)
            return g + 1;
    return 0;
}

// The ranges of the edit screens, each one above its top refused.
TEST(CliImport, EachRangeIsRefusedAboveItsTop) {
    struct Range {
        const char* table;
        const char* column;
        // The top as the sheet writes it, in the screen's unit: 3000000 people, not the hundreds
        // that the save holds.
        long max;
        long step = 1; // the screen's smallest change
    };
    // develop and commerce are not here because their top is another cell of the same record;
    // BadImportsSayWhereAndStoreNothing tries those pairs.
    const Range ranges[] = {
        {"generals", "war", 100},
        {"generals", "intel", 100},
        {"generals", "politics", 100},
        {"generals", "charm", 100},
        {"generals", "vigor", 100},
        {"generals", "loyalty", 100},
        {"generals", "training", 100},
        {"generals", "morale", 100},
        {"generals", "valor", 10000},
        {"generals", "experience", 60000},
        {"cities", "population", 3000000, 100},
        {"cities", "reserve", 8000000},
        {"cities", "support", 100},
        {"cities", "develop_max", 999},
        {"cities", "flood_control", 100},
        {"cities", "commerce_max", 999},
        {"cities", "defense", 999},
        {"rulers", "fame", 1000},
        {"rulers", "gold", 3000000},
        {"rulers", "food", 3000000},
    };
    // One Place serves all the rows, so each row has to leave the save as it found it.
    Place p;
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::string(r.table) + " " + r.column);
        Sheet sheet(p.exported(r.table));
        std::string path = p.dir.file(std::string(r.table) + ".csv");
        sheet.cell(1, r.column) = std::to_string(r.max);
        zvtest::write_text(path, sheet.text());
        zvtest::StoreCounter counter;
        CliResult at_top = p.import({path});
        EXPECT_EQ(at_top.status, cli::CLI_DONE) << at_top.err;
        // The accepted import has changed the save. Without this line the comparison with p.image
        // below would fail, and the next row would export the changed values.
        zvtest::write_file(p.save(), p.image);
        // One step above the top: war gives 100 + 1 = 101, population gives 3000000 + 100 =
        // 3000100. The step of 100 keeps the population a multiple of 100, so the range is the one
        // thing wrong with it.
        sheet.cell(1, r.column) = std::to_string(r.max + r.step);
        zvtest::write_text(path, sheet.text());
        CliResult above = p.import({path});
        EXPECT_EQ(above.status, cli::CLI_REFUSED);
        EXPECT_EQ(zvtest::first_line(above.err), path + ":2: " + r.column + ": " +
                                                     std::to_string(r.max + r.step) + " is above " +
                                                     std::to_string(r.max));
        EXPECT_EQ(zvtest::read_file(p.save()), p.image);
    }
}

// One bad import: the table to export, the change that spoils it and the status expected. edit
// gives the expected text together with the change, because much of that text quotes demo data
// known only at run time.
struct BadCase {
    const char* what;
    const char* table;
    // Changes the sheet (or writes a file of its own) and gives the line that must be printed,
    // after the file's name.
    std::function<std::string(Sheet&, const std::string& path, Place&)> edit;
    // The default fits sheets that can be read but ask for something that cannot be taken; a file
    // that cannot be read as a sheet has a status of its own.
    int status = cli::CLI_REFUSED;
    // When false, the loop writes the sheet's text to the path, which would replace whatever edit
    // had put there.
    bool own_file = false; // the edit writes the file itself
};

// Changes a cell of record 1 and gives the start of the expected line: set(s, "war", "12a") gives
// ":2: war: ", and the caller adds the message. A case that quotes the old value has to read it
// before this call, which overwrites it.
std::string set(Sheet& s, const char* column, const std::string& v) {
    s.cell(1, column) = v;
    return ":2: " + std::string(column) + ": ";
}

TEST(CliImport, BadImportsSayWhereAndStoreNothing) {
    // One name more than the six a general may have, separated by spaces as in the sheet's cell.
    const std::string seven = "火計 混乱 同討 収拾 仙術 鼓舞 治療";
    const BadCase cases[] = {
        {"develop above develop_max", "cities",
         [](Sheet& s, const std::string&, Place&) {
             // The limit is read from the sheet, so the case holds for whatever the demo city has:
             // a develop_max of 500 makes the cell 501.
             int max = s.num(1, "develop_max");
             return set(s, "develop", std::to_string(max + 1)) + std::to_string(max + 1) +
                    " is above develop_max " + std::to_string(max);
         }},
        {"develop_max below develop", "cities",
         [](Sheet& s, const std::string&, Place&) {
             // The same pair from the other side: develop stays and its maximum goes one below it,
             // so the message has to name develop as the floor.
             int d = s.num(1, "develop");
             return set(s, "develop_max", std::to_string(d - 1)) + std::to_string(d - 1) +
                    " is below develop " + std::to_string(d);
         }},
        {"commerce above commerce_max", "cities",
         [](Sheet& s, const std::string&, Place&) {
             int max = s.num(1, "commerce_max");
             return set(s, "commerce", std::to_string(max + 1)) + std::to_string(max + 1) +
                    " is above commerce_max " + std::to_string(max);
         }},
        {"commerce_max below commerce", "cities",
         [](Sheet& s, const std::string&, Place&) {
             int c = s.num(1, "commerce");
             return set(s, "commerce_max", std::to_string(c - 1)) + std::to_string(c - 1) +
                    " is below commerce " + std::to_string(c);
         }},
        {"both raised, develop past the new develop_max", "cities",
         [](Sheet& s, const std::string&, Place&) {
             // 998 is good by itself, since develop_max may go up to 999, so the refusal comes
             // from the pair. The message has to quote the 998 of the sheet: the two new cells are
             // compared with each other, not with the save.
             s.cell(1, "develop_max") = "998";
             return set(s, "develop", "999") + "999 is above develop_max 998";
         }},
        {"seven specials", "generals",
         [&seven](Sheet& s, const std::string&, Place&) {
             return set(s, "specials", seven) + "7 special abilities are more than 6";
         }},
        {"an unknown formation", "generals",
         [](Sheet& s, const std::string&, Place&) {
             // The first name is good, so the message has to pick out the second one alone.
             return set(s, "formations", "錐行 鶴") + "'鶴' is not a formation the screen offers";
         }},
        {"a formation's name among the specials", "generals",
         [](Sheet& s, const std::string&, Place&) {
             return set(s, "specials", "錐行") +
                    "'錐行' is not a special ability the screen offers";
         }},
        {"an unknown weapon", "rulers",
         [](Sheet& s, const std::string&, Place&) {
             return set(s, "weapons", "弓") + "'弓' is not a weapon the screen offers";
         }},
        {"merchant 2", "cities",
         [](Sheet& s, const std::string&, Place&) {
             return set(s, "merchant", "2") + "2 is not 0 or 1";
         }},
        {"an owner who is absent", "items",
         [](Sheet& s, const std::string&, Place& p) {
             // This number lies within 1 to 400, so a range check is not enough; the general's
             // record in the slot has to be looked at.
             std::string g = std::to_string(absent_general(p.image));
             return set(s, "owner", g) + "general " + g + " is not present";
         }},
        {"an owner who is no general", "items",
         [](Sheet& s, const std::string&, Place&) {
             return set(s, "owner", "401") +
                    "401 is not a general number (1 to 400, or empty for nobody)";
         }},
        {"a number that is not one", "generals",
         [](Sheet& s, const std::string&, Place&) {
             return set(s, "war", "12a") + "'12a' is not a whole number";
         }},
        {"a negative number", "generals",
         [](Sheet& s, const std::string&, Place&) {
             return set(s, "loyalty", "-1") + "-1 is below 0";
         }},
        {"a negative number where the floor is another field", "cities",
         [](Sheet& s, const std::string&, Place&) {
             // The floor of develop_max is the record's develop, so the message names that field,
             // where the loyalty case names 0.
             return set(s, "develop_max", "-5") + "-5 is below develop " + s.get(1, "develop");
         }},
        {"a fraction that is not zero", "generals",
         [](Sheet& s, const std::string&, Place&) {
             // A fraction is refused unless it is zero; cli_sheet_test.cpp has a war such as
             // "80.0" accepted.
             return set(s, "war", "80.5") + "'80.5' is not a whole number";
         }},
        {"a record number out of range", "generals",
         [](Sheet& s, const std::string&, Place&) {
             // The number cell says which record the row is about, and 401 is one past the last
             // general.
             s.cell(1, "number") = "401";
             return std::string(":2: number: '401' is not a general number (1 to 400)");
         }},
        {"a city number out of range", "cities",
         [](Sheet& s, const std::string&, Place&) {
             s.cell(1, "number") = "0";
             return std::string(":2: number: '0' is not a city number (1 to 47)");
         }},
        {"the number of an absent general", "generals",
         [](Sheet& s, const std::string&, Place& p) {
             std::string g = std::to_string(absent_general(p.image));
             s.cell(1, "number") = g;
             return ":2: number: there is no general " + g + " in this slot";
         }},
        {"a changed name", "generals",
         [](Sheet& s, const std::string&, Place&) {
             // Read before set() overwrites the cell, since the message quotes the old name beside
             // the new one.
             std::string was = s.get(1, "name");
             return set(s, "name", "別人") + "cannot be changed (it is '" + was + "', not '別人')";
         }},
        {"a control byte in a name, shown as export spells it", "generals",
         [](Sheet& s, const std::string&, Place&) {
             std::string was = s.get(1, "name");
             // 1B and 07 are the bytes of ESC and BEL, and ESC [2J clears a terminal. They have to
             // come out spelled as {x 1B} and {x 07}, so that printing the message does not act on
             // the user's screen.
             return set(s, "name", "\x1b[2J\x07") + "cannot be changed (it is '" + was +
                    "', not '{x 1B}[2J{x 07}')";
         }},
        {"a 3 MB cell, quoted cut", "generals",
         [](Sheet& s, const std::string&, Place&) {
             std::string was = s.get(1, "name");
             // 3,000,000 bytes stay under the 4194304 that a file may have, so the cell itself is
             // reached and compared. The message keeps its first 60 characters and adds three
             // dots.
             return set(s, "name", std::string(3'000'000, 'A')) + "cannot be changed (it is '" +
                    was + "', not '" + std::string(60, 'A') + "...')";
         }},
        {"a changed soldier count", "generals",
         [](Sheet& s, const std::string&, Place&) {
             std::string was = s.get(1, "soldiers");
             return set(s, "soldiers", "1") + "cannot be changed (it is '" + was + "', not '1')";
         }},
        {"a changed location", "generals",
         [](Sheet& s, const std::string&, Place&) {
             std::string was = s.get(1, "location");
             // Picks a value that is sure to differ from the present one: "1" becomes "2", and
             // anything else becomes "1".
             std::string other = was == "1" ? "2" : "1";
             return set(s, "location", other) + "cannot be changed (it is '" + was + "', not '" +
                    other + "')";
         }},
        {"a changed governor", "cities",
         [](Sheet& s, const std::string&, Place&) {
             std::string was = s.get(2, "governor");
             s.cell(2, "governor") = "1";
             return ":3: governor: cannot be changed (it is '" + was + "', not '1')";
         }},
        {"a changed item name", "items",
         [](Sheet& s, const std::string&, Place&) {
             return set(s, "item", "剣") + "cannot be changed (it is '孫子の兵法書', not '剣')";
         }},
        {"a record given twice", "generals",
         [](Sheet& s, const std::string& path, Place&) {
             s.repeat_record(1);
             return ":" + std::to_string(s.records() + 1) + ": number: general " +
                    std::to_string(s.number(1)) + " is given twice (first at " + path + ":2)";
         }},
        {"no number column", "generals",
         [](Sheet& s, const std::string&, Place&) {
             s.drop_column("number");
             return std::string(":1: the header has no 'number' column");
         }},
        {"a column twice", "generals",
         [](Sheet& s, const std::string&, Place&) {
             // Renaming intel leaves two columns called war, with nothing to say which of them
             // counts.
             s.rename_column("intel", "war");
             return std::string(":1: column 'war' is given twice");
         }},
        {"a malformed row", "generals",
         [](Sheet& s, const std::string& path, Place&) {
             zvtest::write_text(path, s.text() + "1,2\r\n");
             return ":" + std::to_string(s.records() + 2) +
                    ": the record has 2 fields, but the header has 18";
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"an unclosed quote", "generals",
         [](Sheet& s, const std::string& path, Place&) {
             zvtest::write_text(path, s.text() + "\"1,2\r\n");
             return ":" + std::to_string(s.records() + 2) + ": a quoted field is not closed";
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"a header of no table", "generals",
         [](Sheet&, const std::string& path, Place&) {
             // The file is still called generals.csv, so this also shows that the name of a file
             // does not make it a generals sheet.
             zvtest::write_text(path, "Memo,Note\r\nA,B\r\n");
             return std::string(":1: no column of the header is one of an export's (the first is "
                                "'Memo')");
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"an empty file", "generals",
         [](Sheet&, const std::string& path, Place&) {
             zvtest::write_text(path, "");
             return std::string(": the file is empty");
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"only a byte-order mark and blank lines", "generals",
         [](Sheet&, const std::string& path, Place&) {
             // The mark and the blank lines hold no header, so the file counts as empty, just as
             // one with no bytes does.
             zvtest::write_text(path, std::string(csv::BOM) + "\r\n\r\n");
             return std::string(": the file is empty");
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"bytes that are not UTF-8", "generals",
         [](Sheet& s, const std::string& path, Place&) {
             s.cell(2, "name") = "\x96\xBC";
             zvtest::write_text(path, s.text());
             return std::string(
                 ":3: the bytes are not UTF-8 (a Shift-JIS file needs --encoding shift_jis)");
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"a 100 MB file", "generals",
         [](Sheet&, const std::string& path, Place&) {
             // The file becomes 104857600 bytes long, 25 times the 4194304 allowed.
             int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             EXPECT_EQ(ftruncate(fd, 100LL * 1024 * 1024), 0); // sparse: no disk taken
             close(fd);
             return std::string(": larger than 4194304 bytes; an export of a whole slot is far "
                                "smaller");
         },
         cli::CLI_INPUT_UNREADABLE, true},
        {"a folder", "generals",
         [](Sheet&, const std::string& path, Place&) {
             // own_file keeps the loop from writing a sheet to this path, which is now a folder.
             mkdir(path.c_str(), 0755);
             return std::string(": cannot be read: not a plain file");
         },
         cli::CLI_INPUT_UNREADABLE, true},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        Sheet sheet(p.exported(c.table));
        std::string path = p.dir.file(std::string(c.table) + ".csv");
        // This has to come before the sheet is written, since edit makes the change. It gets p as
        // well, for the cases that look up an absent general in the image.
        std::string line = c.edit(sheet, path, p);
        if (!c.own_file) zvtest::write_text(path, sheet.text());
        // Made after the demo files and the sheet are in place, so that it counts what the import
        // does.
        zvtest::StoreCounter counter;
        CliResult r = p.import({path});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(zvtest::first_line(r.err), path + line);
        EXPECT_NE(r.err.find("nothing was stored"), std::string::npos);
        // The byte comparison below would miss a store that wrote the same bytes again; the count
        // does not.
        EXPECT_EQ(counter.stores(), 0);
        EXPECT_EQ(zvtest::read_file(p.save()), p.image);
    }
}

TEST(CliImport, BadJsonSaysWhereAndStoresNothing) {
    using nlohmann::json;
    // One bad JSON import. The expected line is fixed text here, because these cases quote nothing
    // from the demo data.
    struct JsonCase {
        const char* what;
        std::function<std::string(json&)> edit; // gives the text written, or "" for the json
        std::string line;                       // after the file's name
        int status = cli::CLI_REFUSED;
    };
    const JsonCase cases[] = {
        {"war above 100",
         [](json& j) {
             j["generals"][0]["war"] = 130;
             return "";
         },
         ": generals[0]: war: 130 is above 100"},
        {"a number as text",
         [](json& j) {
             // In CSV each cell is text, so 80 is a good war there. JSON has types, and a string
             // is refused even when its digits would do.
             j["generals"][1]["war"] = "80";
             return "";
         },
         ": generals[1]: war: \"80\" is not a whole number"},
        {"a fraction",
         [](json& j) {
             j["cities"][0]["defense"] = 10.5;
             return "";
         },
         ": cities[0]: defense: '10.5' is not a whole number"},
        {"a negative number",
         [](json& j) {
             j["generals"][0]["war"] = -3;
             return "";
         },
         ": generals[0]: war: -3 is below 0"},
        {"specials not a list",
         [](json& j) {
             j["generals"][0]["specials"] = "火計";
             return "";
         },
         ": generals[0]: specials: a list of names is wanted, not \"火計\""},
        {"an owner who is no general",
         [](json& j) {
             // 0 is refused like other numbers outside 1 to 400; it is not a way to write nobody.
             j["items"][3]["owner"] = 0;
             return "";
         },
         ": items[3]: owner: 0 is not a general number (1 to 400, or empty for nobody)"},
        {"an unknown table",
         [](json& j) {
             // The list is empty and would change nothing, yet the unknown key is refused all the
             // same.
             j["horses"] = json::array();
             return "";
         },
         ": 'horses' is not a table"},
        {"a record that is not an object",
         [](json& j) {
             j["rulers"][0] = 5;
             return "";
         },
         ": rulers[0]: a record must be an object"},
        {"a key twice", [](json&) { return "{\"generals\": [{\"number\": 1, \"number\": 1}]}"; },
         ": the key \"number\" is given twice", cli::CLI_INPUT_MALFORMED},
        {"nested too deeply",
         [](json&) { return "{\"generals\": [{\"specials\": [[[[[[[1]]]]]]]}]}"; },
         ": nested too deeply", cli::CLI_INPUT_MALFORMED},
        {"not JSON after all", [](json&) { return "{\"generals\": [}"; },
         ": parse error at line 1, column 15: syntax error while parsing value - unexpected "
         "'}'; expected '[', '{', or a literal",
         cli::CLI_INPUT_MALFORMED},
        {"a list at the top", [](json&) { return " [1]"; },
         ": the JSON is a list; an export's JSON is an object of tables, as {\"generals\": "
         "[...]}",
         cli::CLI_INPUT_MALFORMED},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        // Without --table the export is one object with the tables as its keys, which the cases
        // index into.
        CliResult e = zv({"export", p.dir.path(), "--slot", SLOT_ARG, "--format", "json"});
        json doc = json::parse(e.out);
        std::string path = p.dir.file("slot.json");
        std::string text = c.edit(doc);
        // A parsed document cannot hold a key twice or broken syntax, so those cases give raw text
        // to write in its place. An empty text means that edit has changed doc itself.
        zvtest::write_text(path, text.empty() ? doc.dump(1) : text);
        CliResult r = p.import({path});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(zvtest::first_line(r.err), path + c.line);
        EXPECT_EQ(zvtest::read_file(p.save()), p.image);
    }
}

TEST(CliImport, ProblemsBeyondTwentyAreCounted) {
    Place p;
    Sheet sheet(p.exported("generals"));
    // The figures below rest on this: 12 records with two bad cells each make 24 problems, of
    // which 20 are listed and 4 are counted.
    ASSERT_EQ(sheet.records(), 12u);
    for (size_t r = 1; r <= sheet.records(); ++r) {
        sheet.cell(r, "war") = "101";
        sheet.cell(r, "intel") = "102";
    }
    std::string path = p.dir.file("generals.csv");
    zvtest::write_text(path, sheet.text());
    CliResult r = p.import({path});
    EXPECT_EQ(r.status, cli::CLI_REFUSED);
    std::vector<std::string> lines;
    for (size_t at = 0; at < r.err.size();) {
        size_t end = r.err.find('\n', at);
        lines.push_back(r.err.substr(at, end - at));
        at = end + 1;
    }
    // 20 problems, the line that counts the rest, and the closing line.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], path + ":2: war: 101 is above 100");
    EXPECT_EQ(lines[1], path + ":2: intel: 102 is above 100");
    EXPECT_EQ(lines[19], path + ":11: intel: 102 is above 100");
    EXPECT_EQ(lines[20], "... and 4 more problems");
    EXPECT_EQ(lines[21], "zvedit import: nothing was stored");
    EXPECT_EQ(zvtest::read_file(p.save()), p.image);
}

// The special abilities' picker takes six and refuses a seventh: six are stored, as named.
TEST(CliImport, SixSpecialAbilitiesAreStored) {
    // The position of a name in this list is the number of its bit in the stored word; the
    // expected bits are built on that.
    const std::vector<std::string>& names = tio::name_set(tio::Source::specials).names;
    ASSERT_GE(names.size(), 7u);
    for (size_t count : {size_t{5}, size_t{6}}) {
        SCOPED_TRACE(count);
        Place p;
        Sheet sheet(p.exported("generals"));
        std::string cell;
        uint32_t bits = 0;
        // Takes the last names in the order of the list, because the cell that export writes at
        // the end has to match this one exactly. With 10 names and a count of 5, k goes from 5 to
        // 9 and bits becomes 0x3E0.
        for (size_t k = names.size() - count; k < names.size(); ++k) {
            cell += (cell.empty() ? "" : " ") + names[k];
            bits |= uint32_t{1} << k;
        }
        sheet.cell(1, "specials") = cell;
        std::string path = p.dir.file("generals.csv");
        zvtest::write_text(path, sheet.text());
        CliResult r = p.import({path});
        ASSERT_EQ(r.status, cli::CLI_DONE) << r.err;
        EXPECT_EQ(r.out, "1 general changed\n");
        // number() counts generals from 1 and snap_b1 takes an index from 0. The first row need
        // not be general 1.
        size_t at = zvtest::in_file(SLOT, zvtest::snap_b1(sheet.number(1) - 1, B1_SPECIALS));
        std::vector<uint8_t> after = zvtest::read_file(p.save());
        uint32_t stored = get_u32(after.data() + at);
        // Gathers the bits that have a name; the comparison leaves out the others, about which a
        // cell of names says nothing.
        uint32_t named = 0;
        for (size_t k = 0; k < names.size(); ++k)
            named |= uint32_t{1} << k;
        EXPECT_EQ(stored & named, bits);
        EXPECT_EQ(Sheet(p.exported("generals")).get(1, "specials"), cell);
    }
}

// One file's problem stops the import even when the others are right.
TEST(CliImport, EveryFileIsCheckedBeforeAnyStore) {
    Place p;
    Sheet generals(p.exported("generals"));
    Sheet cities(p.exported("cities"));
    generals.cell(1, "war") = "99";
    cities.cell(1, "support") = "101";
    std::string a = p.dir.file("generals.csv"), b = p.dir.file("cities.csv");
    zvtest::write_text(a, generals.text());
    zvtest::write_text(b, cities.text());
    // The good file goes first. If import stored file by file, the new war would be in the save
    // before the cities were refused.
    CliResult r = p.import({a, b});
    EXPECT_EQ(r.status, cli::CLI_REFUSED);
    EXPECT_EQ(zvtest::first_line(r.err), b + ":2: support: 101 is above 100");
    EXPECT_EQ(zvtest::read_file(p.save()), p.image);
}

// A store that fails says why, as the store prompt does, with the step that failed and its
// error, and leaves the save as it was.
TEST(CliImport, AFailedStoreIsReported) {
    struct Case {
        const char* what;
        void (*fail)(StoreCalls&);
        const char* line; // after the save's name
        // False adds --no-backup, so that the fault is met in the step the case is about and not
        // while a backup is made.
        bool backup = true;
    };
    const Case cases[] = {
        {"the backup cannot be renamed into place",
         [](StoreCalls& c) { c.rename = [](const char*, const char*) { return errno = EIO, -1; }; },
         ": the backup could not be written; nothing was stored (backup: Input/output error)"},
        {"the journal cannot be synced",
         [](StoreCalls& c) { c.fsync = [](int) { return errno = EIO, -1; }; },
         ": the store failed; the save is as it was (journal: Input/output error)", false},
        {"the journal cannot be written",
         [](StoreCalls& c) {
             // The comma expression sets errno and then gives -1, as the real call does when it
             // fails. The reason in the expected line, "No space left on device", is the text of
             // this errno.
             c.write = [](int, const void*, size_t) -> ssize_t { return errno = ENOSPC, -1; };
         },
         ": the store failed; the save is as it was (journal: No space left on device)", false},
        {"the tables cannot be written in place (the put-back can)",
         [](StoreCalls& c) {
             c.pwrite = [](int fd, const void* b, size_t n, off_t at) -> ssize_t {
                 // exchange gives the old value and sets the flag: the first call finds false and
                 // fails with ENOSPC, later ones find true and reach the real pwrite. They have to
                 // work, because the old bytes are then put back and the save is compared with its
                 // image.
                 static bool failed_once = false;
                 if (std::exchange(failed_once, true)) return REAL_STORE_CALLS.pwrite(fd, b, n, at);
                 return errno = ENOSPC, -1;
             };
         },
         ": the store failed; the save is as it was (write: No space left on device)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        Sheet sheet(p.exported("generals"));
        // Differs from the present war whatever that is, so that there is a change to store and
        // the failing call is reached.
        sheet.cell(1, "war") = sheet.get(1, "war") == "1" ? "2" : "1";
        std::string path = p.dir.file("generals.csv");
        zvtest::write_text(path, sheet.text());
        // Comes after the export and the writing of the sheet, so that the fault meets nothing but
        // the import.
        c.fail(store_calls);
        std::vector<std::string> files = {path};
        if (!c.backup) files.insert(files.begin(), "--no-backup");
        CliResult r = p.import(files);
        // store_calls is global, so it is put back before the first check; otherwise the next case
        // and later tests would meet the fault too.
        store_calls = REAL_STORE_CALLS;
        EXPECT_EQ(r.status, cli::CLI_STORE_FAILED);
        // This one line is the whole of standard error. It starts with the path of the save and
        // not of the sheet, because the sheet was good.
        EXPECT_EQ(r.err, p.save() + c.line + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(zvtest::read_file(p.save()), p.image);
    }
}

} // namespace
