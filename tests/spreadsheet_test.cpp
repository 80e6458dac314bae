// A real spreadsheet between export and import: LibreOffice (headless) turns an export into
// .xlsx and back into CSV, a script edits the sheet in between as a player would, and import
// of what LibreOffice wrote stores exactly the edits, or, where LibreOffice lost the Japanese
// to another encoding, refuses with the encoding line and leaves the save untouched. Without
// LibreOffice or Python's openpyxl the program says so and ends with SKIPPED.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/text_codec.h"
#include "cli_support.h"
#include "tools/demo_data.h"

namespace {

using zvtest::CliResult;
using zvtest::Sheet;
using zvtest::zv;

constexpr int SKIPPED = 77; // CTest's SKIP_RETURN_CODE for this program
constexpr int SLOT = demo::SLOT_FEW;
const std::string SLOT_ARG = std::to_string(SLOT);
constexpr const char* PYTHONS[] = {"/usr/bin/python3", "python3"};
constexpr const char* CSV_OUT = "csv:Text - txt - csv (StarCalc)";

std::string python; // the first of PYTHONS that has openpyxl

bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shq(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string text_of(const std::string& path) {
    std::vector<uint8_t> b = zvtest::read_file(path);
    return std::string(b.begin(), b.end());
}

// LibreOffice's filter options: field separator ',', text delimiter '"', the character set
// (76 UTF-8, 64 Shift-JIS, 1 Western Windows-1252), the first line read.
struct Filters {
    const char* in;  // to .xlsx; nullptr: LibreOffice's defaults
    const char* out; // back to CSV; nullptr: its defaults
};
constexpr Filters UTF8 = {"44,34,76,1", "44,34,76,1"};
constexpr Filters DEFAULTS = {nullptr, nullptr};
constexpr Filters UTF8_IN_WESTERN_OUT = {"44,34,76,1", "44,34,1"};
constexpr Filters SHIFT_JIS = {"44,34,64,1", "44,34,64"};

enum class Outcome {
    edits_stored,  // import stores what a direct import of the same edits stores
    encoding_lost, // refused with the encoding line, the save untouched
    as_written,    // edits stored when the written CSV kept the Japanese, else refused
};

struct Place {
    zvtest::ScratchDir dir;
    Place() { EXPECT_TRUE(demo::write_files(dir.path())); }
    std::string save() const { return dir.file("SAVEDATA.ZV"); }
};

// Runs LibreOffice on one file into `out_dir`, with its own profile in the scratch folder.
bool soffice(const zvtest::ScratchDir& dir, const std::string& convert_to, const char* infilter,
             const std::string& file, const std::string& out_dir) {
    std::string cmd =
        "soffice -env:UserInstallation=file://" + dir.file("profile") + " --headless --norestore";
    if (infilter != nullptr) cmd += " --infilter=" + shq(std::string("CSV:") + infilter);
    cmd += " --convert-to " + shq(convert_to) + " --outdir " + shq(out_dir) + " " + shq(file);
    return runs(cmd);
}

struct Edit {
    std::string column, value; // of the first record (the sheet's row 2)
};

struct Case {
    const char* what;
    const char* table;
    const char* encoding; // of the export and the import
    Filters filters;
    std::function<std::vector<Edit>(const Sheet&)> edits;
    Outcome outcome;
};

std::vector<Edit> war_and_loyalty(const Sheet& s) {
    return {{"war", std::to_string(s.num(1, "war") == 80 ? 81 : 80)},
            {"loyalty", std::to_string(s.num(1, "loyalty") == 90 ? 91 : 90)}};
}

std::vector<Edit> population(const Sheet& s) {
    return {{"population", std::to_string(s.num(1, "population") + 100)},
            {"support", std::to_string(s.num(1, "support") == 50 ? 51 : 50)}};
}

// The first record's name in the bytes of the export's encoding.
std::string name_as_exported(const Sheet& sheet, const std::string& encoding) {
    std::string name = sheet.get(1, "name"), sjis;
    size_t bad = 0;
    if (encoding == "utf-8" || !tio::utf8_to_shift_jis(name, &sjis, &bad)) return name;
    return sjis;
}

// The save as a direct import of the same edits leaves it.
std::vector<uint8_t> directly_edited(const Case& c, const std::vector<Edit>& edits) {
    Place p;
    Sheet sheet(zv({"export", p.dir.path(), "--slot", SLOT_ARG, "--table", c.table}).out);
    for (const Edit& e : edits)
        sheet.cell(1, e.column) = e.value;
    std::string path = p.dir.file(std::string(c.table) + ".csv");
    zvtest::write_text(path, sheet.text());
    CliResult r = zv({"import", p.dir.path(), "--slot", SLOT_ARG, path});
    EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
    return zvtest::read_file(p.save());
}

const std::string ENCODING_LINE =
    ": its Japanese text has become question marks: the spreadsheet read or wrote the file in "
    "another encoding; save it as \"CSV UTF-8\" (Unicode UTF-8), or import a sheet saved as "
    "Shift-JIS with --encoding shift_jis";

TEST(Spreadsheet, WhatLibreOfficeWritesIsImportedAsEdited) {
    const Case cases[] = {
        {"UTF-8 both ways", "generals", "utf-8", UTF8, war_and_loyalty, Outcome::edits_stored},
        {"UTF-8 both ways, the population", "cities", "utf-8", UTF8, population,
         Outcome::edits_stored},
        {"LibreOffice's defaults", "generals", "utf-8", DEFAULTS, war_and_loyalty,
         Outcome::as_written},
        {"saved as Western text", "generals", "utf-8", UTF8_IN_WESTERN_OUT, war_and_loyalty,
         Outcome::encoding_lost},
        {"a Shift-JIS export read with the defaults", "generals", "shift_jis", DEFAULTS,
         war_and_loyalty, Outcome::as_written},
        {"Shift-JIS both ways", "generals", "shift_jis", SHIFT_JIS, war_and_loyalty,
         Outcome::edits_stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        const std::string base = std::string(c.table);
        const std::string exported = p.dir.file(base + ".csv");
        CliResult e = zv({"export", p.dir.path(), "--slot", SLOT_ARG, "--table", c.table,
                          "--encoding", c.encoding, "-o", exported});
        ASSERT_EQ(e.status, cli::CLI_DONE) << e.err;
        Sheet sheet(zv({"export", p.dir.path(), "--slot", SLOT_ARG, "--table", c.table}).out);
        std::vector<Edit> edits = c.edits(sheet);

        const std::string book_dir = p.dir.file("book"), back_dir = p.dir.file("back");
        ASSERT_TRUE(soffice(p.dir, "xlsx", c.filters.in, exported, book_dir));
        const std::string book = book_dir + "/" + base + ".xlsx";
        std::string edit_cmd = python + " " + shq(ZV_SHEET_EDIT) + " " + shq(book);
        for (const Edit& ed : edits)
            edit_cmd += " " + shq("2:" + ed.column + "=" + ed.value);
        ASSERT_TRUE(runs(edit_cmd)) << edit_cmd;
        std::string out = c.filters.out ? std::string(CSV_OUT) + ":" + c.filters.out : "csv";
        ASSERT_TRUE(soffice(p.dir, out, nullptr, book, back_dir));
        const std::string written = back_dir + "/" + base + ".csv";
        ASSERT_TRUE(std::filesystem::exists(written));

        std::vector<uint8_t> before = zvtest::read_file(p.save());
        CliResult r =
            zv({"import", p.dir.path(), "--slot", SLOT_ARG, "--encoding", c.encoding, written});
        Outcome outcome = c.outcome;
        if (outcome == Outcome::as_written)
            outcome =
                text_of(written).find(name_as_exported(sheet, c.encoding)) != std::string::npos
                    ? Outcome::edits_stored
                    : Outcome::encoding_lost;
        if (outcome == Outcome::edits_stored) {
            EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
            EXPECT_EQ(r.out,
                      std::string("1 ") + (base == "cities" ? "city" : "general") + " changed\n");
            EXPECT_EQ(zvtest::read_file(p.save()), directly_edited(c, edits));
        } else {
            EXPECT_EQ(r.status, cli::CLI_INPUT_MALFORMED) << r.err;
            EXPECT_EQ(zvtest::first_line(r.err), written + ENCODING_LINE);
            EXPECT_EQ(zvtest::read_file(p.save()), before);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const char* candidate : PYTHONS)
        if (python.empty() && runs(std::string(candidate) + " -c 'import openpyxl'"))
            python = candidate;
    if (!runs("soffice --version") || python.empty()) {
        std::printf("SKIPPED: the spreadsheet tests need LibreOffice (libreoffice-calc-nogui) "
                    "and Python's openpyxl (python3-openpyxl)\n");
        return SKIPPED;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
