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

constexpr int SLOT = demo::SLOT_FEW;
const std::string SLOT_ARG = std::to_string(SLOT);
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
        ASSERT_FALSE(run.frames.empty());
        const con::Screen& screen = run.frames.back();
        int checked = 0;
        for (const EditField& f : s.fields()) {
            if (f.entry != Entry::number) continue;
            for (const tio::Column& c : tio::columns(s.kind)) {
                if (c.source != tio::Source::value || c.field.table != f.field.table ||
                    c.field.offset != f.field.offset)
                    continue;
                EXPECT_EQ(sheet.get(1, c.name), shown_number(zvtest::wline(screen, f.y)))
                    << c.name << " on line " << f.y;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }
}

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
    return zvtest::file_u16(image, zvtest::in_file(SLOT, zvtest::snap_c1(0, C1_POPULATION)));
}

// The population is written, taken and refused in the screen's units (hundreds shown as 00).
TEST(CliSheet, ThePopulationIsInTheScreensUnits) {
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
    EXPECT_EQ(d.out, "cities 1 (" + sheet.get(1, "name") +
                         ") population: " + std::to_string(stored * 100) + " -> " +
                         std::to_string((stored + 1) * 100) + "\n");
}

} // namespace
