// import refuses a JSON file whose values have the wrong shape (a table that is no list, a text
// or a name that is a number) at the value's place, and a Shift-JIS file with bytes that are not
// Shift-JIS at their line; the save stays byte-identical.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "cli_support.h"
#include "tools/demo_data.h"

namespace {

using json = nlohmann::json;
using zvtest::CliResult;
using zvtest::zv;

const std::string SLOT_ARG = std::to_string(demo::SLOT_FEW);

struct Place {
    zvtest::ScratchDir dir;
    std::vector<uint8_t> bytes;
    Place() {
        EXPECT_TRUE(demo::write_files(dir.path()));
        bytes = zvtest::read_file(save());
    }
    std::string save() const { return dir.file("SAVEDATA.ZV"); }
};

TEST(ImportShape, JsonValuesOfTheWrongShapeAreRefusedAtTheirPlace) {
    struct Case {
        const char* what;
        std::function<std::string(json&)> edit; // gives the text written, or "" for the json
        std::string line;                       // after the file's name
    };
    const Case cases[] = {
        {"a table that is no list",
         [](json& j) {
             j["generals"] = json::object();
             return "";
         },
         ": generals: a table must be a list of records"},
        {"a name that is a number",
         [](json& j) {
             j["generals"][0]["name"] = 5;
             return "";
         },
         ": generals[0]: name: a text is wanted, not 5"},
        {"a special that is a number",
         [](json& j) {
             j["generals"][1]["specials"] = json::array({1});
             return "";
         },
         ": generals[1]: specials: 1 is not a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place p;
        CliResult e = zv({"export", p.dir.path(), "--slot", SLOT_ARG, "--format", "json"});
        ASSERT_EQ(e.status, cli::CLI_DONE) << e.err;
        json doc = json::parse(e.out);
        const std::string path = p.dir.file("slot.json");
        const std::string text = c.edit(doc);
        zvtest::write_text(path, text.empty() ? doc.dump(1) : text);
        CliResult r = zv({"import", p.dir.path(), "--slot", SLOT_ARG, path});
        EXPECT_EQ(r.status, cli::CLI_REFUSED) << r.err;
        EXPECT_EQ(zvtest::first_line(r.err), path + c.line);
        EXPECT_EQ(zvtest::read_file(p.save()), p.bytes);
    }
}

TEST(ImportShape, BytesThatAreNotShiftJisAreRefusedAtTheirLine) {
    Place p;
    CliResult e = zv({"export", p.dir.path(), "--slot", SLOT_ARG, "--table", "generals",
                      "--encoding", "shift_jis"});
    ASSERT_EQ(e.status, cli::CLI_DONE) << e.err;
    // A lead byte before the comma on the third line: no Shift-JIS character ends so.
    std::string text = e.out;
    size_t third = text.find('\n', text.find('\n') + 1) + 1;
    text.insert(text.find(',', third), "\x81");
    const std::string path = p.dir.file("generals.csv");
    zvtest::write_text(path, text);
    CliResult r = zv({"import", p.dir.path(), "--slot", SLOT_ARG, "--encoding", "shift_jis", path});
    EXPECT_EQ(r.status, cli::CLI_INPUT_MALFORMED) << r.err;
    EXPECT_EQ(zvtest::first_line(r.err), path + ":3: the bytes are not Shift-JIS");
    EXPECT_EQ(zvtest::read_file(p.save()), p.bytes);
}

} // namespace
