// The sheet in the screen's units: every number export writes is the one the edit screen
// shows, and import, JSON and diff take and print the same numbers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/table_io.h"
#include "cli_support.h"
#include "edit_screen.h"
#include "editors/edit_field.h"
#include "tools/demo_data.h"

namespace {

using zvtest::CliResult;
using zvtest::Sheet;
using zvtest::zv;

// Compares the numbers that reach the user by different ways: the last frame of an edit screen,
// the exported CSV and JSON, the diff, and the bytes in the save. The population matters most, as
// the save holds it in hundreds and the others show people. Later tests change an exported sheet
// as a spreadsheet or a user might and check how import takes it. Each Place is a folder of its
// own, with image as the state of its save before an import.
constexpr int SLOT = demo::SLOT_FEW;
const std::string SLOT_ARG = std::to_string(SLOT);
// Three bytes in UTF-8, which shown_number has to step over.
constexpr const char* FULL_WIDTH_COLON = "：";

struct Place {
    zvtest::ScratchDir dir;
    std::vector<uint8_t> image;
    Place() {
        EXPECT_TRUE(demo::write_files(dir.path()));
        image = zvtest::read_file(save());
    }
    std::string save() const { return dir.file("SAVEDATA.ZV"); }
    std::string exported(const std::string& table) const {
        CliResult r = zv({"export", dir.path(), "--slot", SLOT_ARG, "--table", table});
        EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
        return r.out;
    }
    CliResult import(const std::string& path) {
        return zv({"import", dir.path(), "--slot", SLOT_ARG, path});
    }
};

// The digits an edit screen line shows after its label.
std::string shown_number(const std::string& line) {
    std::string digits;
    // The last colon counts, so one inside the label does no harm; with no colon the whole line is
    // read. The + 3 below skips the colon's bytes. Spaces alone are dropped, so "：  85 " gives
    // "85", while a stray letter would stay and fail the comparison.
    size_t colon = line.rfind(FULL_WIDTH_COLON);
    for (char ch : line.substr(colon == std::string::npos ? 0 : colon + 3))
        if (ch != ' ') digits += ch;
    return digits;
}

// For each edit screen, the first record's every number field, as the screen draws it and as
// export writes it: the same digits.
TEST(CliSheet, EveryNumberIsTheOneTheEditScreenShows) {
    struct Screen {
        tio::Kind kind;
        const char* menu_key; // the data-kind menu's choice
        std::span<const EditField> (*fields)();
    };
    const Screen screens[] = {
        {tio::Kind::cities, "1", city_fields},
        {tio::Kind::rulers, "2", boss_fields},
        {tio::Kind::generals, "3", unit_fields},
    };
    Place p;
    for (const Screen& s : screens) {
        const char* table = tio::table_name(s.kind);
        SCOPED_TRACE(table);
        Sheet sheet(p.exported(table));
        zvtest::RunResult run =
            zvtest::run_zvedit(p.dir.path(), SLOT_ARG + " " + s.menu_key + " Return");
        // back() on an empty list is undefined, so the test stops here if nothing was drawn.
        ASSERT_FALSE(run.frames.empty());
        const con::Screen& screen = run.frames.back();
        int checked = 0;
        for (const EditField& f : s.fields()) {
            if (f.entry != Entry::number) continue;
            for (const tio::Column& c : tio::columns(s.kind)) {
                // A screen field and an export column belong together when they have the same
                // table and offset in the save; their names play no part.
                if (c.source != tio::Source::value || c.field.table != f.field.table ||
                    c.field.offset != f.field.offset)
                    continue;
                EXPECT_EQ(sheet.get(1, c.name), shown_number(zvtest::wline(screen, f.y)))
                    << c.name << " on line " << f.y;
                ++checked;
            }
        }
        // A field without a matching column is passed by in silence, so this catches a screen on
        // which nothing was compared at all.
        EXPECT_GT(checked, 0);
    }
}

// A population cell and what should come of it. status decides which of the last two functions the
// loop calls: stored_after for an accepted cell, line for a refused one. The other is null and
// must not be called, as an empty std::function throws.
struct UnitCase {
    const char* what;
    // Gives the population cell to write, from the city's stored population.
    std::function<std::string(uint32_t stored)> cell;
    int status;
    std::function<uint32_t(uint32_t stored)> stored_after; // when accepted
    // The problem line after "FILE:2: population: ", when refused.
    std::function<std::string(uint32_t stored)> line;
};

uint32_t stored_population(const std::vector<uint8_t>& image) {
    // Reads the first city, index 0. The value is in hundreds, so the top of 3000000 is stored as
    // 30000 and fits in 16 bits.
    return zvtest::file_u16(image, zvtest::in_file(SLOT, zvtest::snap_c1(0, C1_POPULATION)));
}

// The population is written, taken and refused in the screen's units (hundreds shown as 00).
TEST(CliSheet, ThePopulationIsInTheScreensUnits) {
    // Most cells are built from the stored value v. With v = 500 the sheet says 50000; one hundred
    // more is 50100 and stores 501, and the cell that is off the step is 50050.
    const UnitCase cases[] = {
        {"one hundred more", [](uint32_t v) { return std::to_string((v + 1) * 100); },
         cli::CLI_DONE, [](uint32_t v) { return v + 1; }, nullptr},
        {"the top, 3000000", [](uint32_t) { return std::string("3000000"); }, cli::CLI_DONE,
         [](uint32_t) { return 30000u; }, nullptr},
        {"a zero fraction", [](uint32_t v) { return std::to_string((v + 2) * 100) + ".0"; },
         cli::CLI_DONE, [](uint32_t v) { return v + 2; }, nullptr},
        {"not a multiple of 100", [](uint32_t v) { return std::to_string(v * 100 + 50); },
         cli::CLI_REFUSED, nullptr,
         [](uint32_t v) {
             return std::to_string(v * 100 + 50) +
                    " is not a multiple of 100: the screen shows the population in steps of 100";
         }},
        {"the stored hundreds, as an old sheet had them", [](uint32_t) { return "3723"; },
         cli::CLI_REFUSED, nullptr,
         [](uint32_t) {
             return std::string(
                 "3723 is not a multiple of 100: the screen shows the population in steps of 100");
         }},
        {"above the top", [](uint32_t) { return std::string("3000100"); }, cli::CLI_REFUSED,
         nullptr, [](uint32_t) { return std::string("3000100 is above 3000000"); }},
        {"negative", [](uint32_t) { return std::string("-100"); }, cli::CLI_REFUSED, nullptr,
         [](uint32_t) { return std::string("-100 is below 0"); }},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        uint32_t stored = stored_population(p.image);
        // The accepted cases add up to 2 to the stored value, which has to stay below the top of
        // 30000.
        ASSERT_LT(stored + 2, 30000u);
        Sheet sheet(p.exported("cities"));
        EXPECT_EQ(sheet.get(1, "population"), std::to_string(stored * 100));
        sheet.cell(1, "population") = c.cell(stored);
        std::string path = p.dir.file("cities.csv");
        zvtest::write_text(path, sheet.text());
        CliResult r = p.import(path);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::vector<uint8_t> after = zvtest::read_file(p.save());
        if (c.status == cli::CLI_DONE) {
            EXPECT_EQ(stored_population(after), c.stored_after(stored));
            continue;
        }
        EXPECT_EQ(zvtest::first_line(r.err), path + ":2: population: " + c.line(stored));
        EXPECT_EQ(after, p.image);
    }
}

// JSON and diff say the same numbers as the sheet.
TEST(CliSheet, JsonAndDiffSayTheScreensNumbers) {
    // Two folders with the same demo data: a stays as it is and b takes the import, so the diff
    // between them is what the import did.
    Place a, b;
    uint32_t stored = stored_population(a.image);
    nlohmann::json doc = nlohmann::json::parse(
        zv({"export", a.dir.path(), "--slot", SLOT_ARG, "--format", "json"}).out);
    EXPECT_EQ(doc["cities"][0]["population"], stored * 100);
    doc["cities"][0]["population"] = (stored + 1) * 100;
    std::string path = b.dir.file("slot.json");
    zvtest::write_text(path, doc.dump());
    CliResult r = b.import(path);
    ASSERT_EQ(r.status, cli::CLI_DONE) << r.err;
    EXPECT_EQ(stored_population(zvtest::read_file(b.save())), stored + 1);
    Sheet sheet(a.exported("cities"));
    CliResult d = zv({"diff", a.dir.path(), b.dir.path(), "--slot", SLOT_ARG});
    // The whole output is compared, so a second changed field would fail the test. With 500
    // stored, the line ends in "population: 50000 -> 50100".
    EXPECT_EQ(d.out, "cities 1 (" + sheet.get(1, "name") +
                         ") population: " + std::to_string(stored * 100) + " -> " +
                         std::to_string((stored + 1) * 100) + "\n");
}

// The lines of a CSV text (CRLF), each changed by `edit` with its index (0: the header).
std::string each_line(const std::string& text,
                      const std::function<std::string(size_t, const std::string&)>& edit) {
    std::string out;
    size_t n = 0;
    for (size_t at = 0; at < text.size(); ++n) {
        // Each line, the last one too, has to end in CRLF, since the walk steps over these two
        // bytes to reach the next line.
        size_t end = text.find("\r\n", at);
        // edit gets the line without its CRLF, which is put back here; by returning text with a
        // CRLF inside it can turn one line into several.
        out += edit(n, text.substr(at, end - at)) + "\r\n";
        at = end + 2;
    }
    return out;
}

// Changes ASCII letters alone. The bytes of a Japanese character in UTF-8 are all 0x80 or more and
// pass through as they are.
std::string upper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

struct SheetCase {
    const char* what;
    // Changes the exported generals sheet, whose first general's war is already changed in the
    // sheet, into what a spreadsheet might write.
    std::function<std::string(const std::string& text)> edit;
    int status;
    std::string err; // standard error, after the file's name ("" for none)
};

// What spreadsheets write is read as the sheet it is; the first general's war change is stored.
TEST(CliSheet, WhatSpreadsheetsWriteIsRead) {
    const SheetCase cases[] = {
        {"as exported", [](const std::string& t) { return t; }, cli::CLI_DONE, ""},
        {"trailing empty columns",
         [](const std::string& t) {
             return each_line(t, [](size_t, const std::string& l) { return l + ",,"; });
         },
         cli::CLI_DONE, ""},
        {"blank lines at the end and between",
         [](const std::string& t) {
             return each_line(t,
                              [](size_t n, const std::string& l) {
                                  // Index 3 is the third record. An empty line and one of commas
                                  // alone go in front of it, and both have to count as blank.
                                  return n == 3 ? "\r\n,,," + std::string("\r\n") + l : l;
                              }) +
                    "\r\n\r\n";
         },
         cli::CLI_DONE, ""},
        {"a memo column",
         [](const std::string& t) {
             return each_line(t, [](size_t n, const std::string& l) {
                 // A column that import does not know is no error: the war is stored, and a note
                 // about the column goes to standard error.
                 return l + (n == 0 ? ",Memo" : ",keep him");
             });
         },
         cli::CLI_DONE, ":1: 'Memo' is not a column of generals; it is passed by\n"},
        {"the header in upper case",
         [](const std::string& t) {
             // n is 0 for the header, so that line alone changes: column names are matched without
             // regard to case.
             return each_line(t, [](size_t n, const std::string& l) { return n ? l : upper(l); });
         },
         cli::CLI_DONE, ""},
        {"a record longer than the header",
         [](const std::string& t) {
             return each_line(t,
                              [](size_t n, const std::string& l) { return n == 2 ? l + ",x" : l; });
         },
         cli::CLI_INPUT_MALFORMED, ":3: the record has 19 fields, but the header has 18\n"},
        {"a record shorter than the header",
         [](const std::string& t) {
             return each_line(t, [](size_t n, const std::string& l) {
                 // Cutting the row at its last comma takes one field away, so 18 become 17.
                 // Missing cells are not taken as empty ones.
                 return n == 2 ? l.substr(0, l.rfind(',')) : l;
             });
         },
         cli::CLI_INPUT_MALFORMED, ":3: the record has 17 fields, but the header has 18\n"},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        Sheet sheet(p.exported("generals"));
        int war = sheet.num(1, "war");
        // Differs from the present war and stays within 0 to 100: 80 becomes 81, anything else
        // becomes 80.
        int new_war = war == 80 ? 81 : 80;
        sheet.cell(1, "war") = std::to_string(new_war) + ".0";
        std::string path = p.dir.file("generals.csv");
        zvtest::write_text(path, c.edit(sheet.text()));
        CliResult r = p.import(path);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The expected standard error is the case's own line behind the file's path and, when
        // nothing was stored, the closing line. The memo case has a note but no closing line,
        // because its change is stored.
        std::string err = c.err.empty() ? "" : path + c.err;
        if (c.status != cli::CLI_DONE) err += "zvedit import: nothing was stored\n";
        EXPECT_EQ(r.err, err);
        std::vector<uint8_t> after = zvtest::read_file(p.save());
        int general = sheet.number(1) - 1;
        size_t at = zvtest::in_file(SLOT, zvtest::snap_b1(general, B1_WAR));
        // A war is one byte. A refused sheet must leave the old value there, even though the first
        // row was good and the fault is in the second.
        EXPECT_EQ(after[at], c.status == cli::CLI_DONE ? new_war : war);
        if (c.status == cli::CLI_DONE) {
            EXPECT_EQ(r.out, "1 general changed\n");
        }
    }
}

// A sheet whose Japanese has become question marks is told as an encoding lost, not as names
// changed; a name or two changed by hand is listed as changed.
TEST(CliSheet, QuestionMarksForTheJapaneseAreAnEncodingLost) {
    const std::string lost = ": its Japanese text has become question marks: the spreadsheet read "
                             "or wrote the file in another encoding; save it as \"CSV UTF-8\" "
                             "(Unicode UTF-8), or import a sheet saved as Shift-JIS with "
                             "--encoding shift_jis";
    struct Case {
        const char* what;
        std::function<void(Sheet&)> edit;
        int status;
        bool encoding_line;
    };
    auto question = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // char may be signed; bytes from 0x80 up would then be negative and pass for ASCII in
            // the next test.
            auto b = static_cast<uint8_t>(text[i]);
            if (b < 0x80)
                out += text[i];
            else if ((b & 0xC0) != 0x80)
                out += '?'; // one per character
        }
        return out;
    };
    const Case cases[] = {
        {"every text",
         [&](Sheet& s) {
             for (size_t r = 1; r <= s.records(); ++r)
                 for (const char* c : {"name", "kana", "location_name", "specials", "formations"})
                     s.cell(r, c) = question(s.get(r, c));
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"the names only",
         [&](Sheet& s) {
             // Lost names are enough for the message about the encoding, even while the other
             // columns still hold their Japanese.
             for (size_t r = 1; r <= s.records(); ++r)
                 s.cell(r, "name") = question(s.get(r, "name"));
         },
         cli::CLI_INPUT_MALFORMED, true},
        {"one name questioned, one changed",
         [&](Sheet& s) {
             s.cell(1, "name") = question(s.get(1, "name"));
             // A real new name beside a questioned one: the sheet is refused for its changes
             // instead of being called malformed.
             s.cell(2, "name") = "別人";
         },
         cli::CLI_REFUSED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        Sheet sheet(p.exported("generals"));
        c.edit(sheet);
        std::string path = p.dir.file("generals.csv");
        zvtest::write_text(path, sheet.text());
        CliResult r = p.import(path);
        EXPECT_EQ(r.status, c.status);
        // Checks both directions: the line must be there when encoding_line is true and must not
        // be there when it is false.
        EXPECT_EQ(zvtest::first_line(r.err) == path + lost, c.encoding_line) << r.err;
        EXPECT_EQ(zvtest::read_file(p.save()), p.image);
    }
}

// A link to nobody, and the name beside it, is nobody in diff, as the item screen offers it.
TEST(CliSheet, DiffSaysNobodyForNoOwner) {
    Place a, b;
    Sheet items(a.exported("items"));
    Sheet generals(a.exported("generals"));
    std::string owner = items.get(1, "owner"), name = items.get(1, "owner_name");
    // Turns the link round, so that one side of the diff is nobody whatever the demo data has: an
    // item with an owner loses it, and one without gets the first general of the sheet.
    std::string given = owner.empty() ? generals.get(1, "number") : "";
    std::string given_name = owner.empty() ? generals.get(1, "name") : "";
    items.cell(1, "owner") = given;
    // Changed along with the number, so that the row does not point to one general and name
    // another.
    items.cell(1, "owner_name") = given_name;
    std::string path = b.dir.file("items.csv");
    zvtest::write_text(path, items.text());
    ASSERT_EQ(b.import(path).status, cli::CLI_DONE);
    auto shown = [](const std::string& cell) { return cell.empty() ? "nobody" : cell; };
    std::string head = "items 1 (" + items.get(1, "item") + ") ";
    CliResult d = zv({"diff", a.dir.path(), b.dir.path(), "--slot", SLOT_ARG});
    EXPECT_EQ(d.status, cli::CLI_DIFFERENT);
    // One link gives two lines, as the sheet has both the number and the name. For an item that
    // general 5 held, the first ends in "owner: 5 -> nobody".
    EXPECT_EQ(d.out, head + "owner: " + shown(owner) + " -> " + shown(given) + "\n" + head +
                         "owner_name: " + shown(name) + " -> " + shown(given_name) + "\n");
}

} // namespace
