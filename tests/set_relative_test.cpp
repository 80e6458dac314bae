// zvedit set on the fields no edit screen steps: a number moved by += and -= is the old value
// plus or less the amount (import's checks then refuse what the screens cannot give), a text
// cannot be added to; and <= takes the value itself, < does not.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "tools/demo_data.h"

namespace {

using zvtest::CliResult;
using zvtest::Sheet;
using zvtest::zv;

const std::string SLOT_ARG = std::to_string(demo::SLOT_FEW);
constexpr size_t FIRST = 1; // the sheet's first record, the general each case changes

// Each case builds its own Slot: the constructor writes the demo files to a fresh scratch folder
// and exports the generals, so expected texts come from the sheet, not from fixed numbers. As
// set() makes dry runs, the sheet still describes the save afterwards.
struct Slot {
    zvtest::ScratchDir dir;
    // Starts empty and is replaced in the constructor, because the sheet's text exists only once
    // the export has run.
    Sheet generals{""};
    Slot() {
        // EXPECT, not ASSERT: gtest's ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(demo::write_files(dir.path()));
        CliResult e = zv({"export", dir.path(), "--slot", SLOT_ARG, "--table", "generals"});
        EXPECT_EQ(e.status, cli::CLI_DONE) << e.err;
        generals = Sheet(e.out);
    }
    std::string head() const {
        return "generals " + generals.get(FIRST, "number") + " (" + generals.get(FIRST, "name") +
               ")";
    }
    // Puts the general's number condition after the caller's arguments. A caller that passes its
    // own --where thus gives two conditions, and both must hold for the general to change.
    CliResult set(const std::vector<std::string>& rest) const {
        std::vector<std::string> args = {"set", dir.path(), "--slot", SLOT_ARG, "generals"};
        args.insert(args.end(), rest.begin(), rest.end());
        args.insert(args.end(),
                    {"--where", "number=" + generals.get(FIRST, "number"), "--dry-run"});
        return zv(args);
    }
};

TEST(SetRelative, AnUnsteppedFieldMovesByTheAmountOrIsRefused) {
    struct Case {
        const char* what;
        // Functions of the Slot, since the values they quote are known only after that case's
        // export.
        std::function<std::string(const Slot&)> assignment;
        std::function<std::string(const Slot&)> line; // the first line of standard output
    };
    auto location = [](const Slot& s) { return s.generals.num(FIRST, "location"); };
    const Case cases[] = {
        {"a link moved up", [](const Slot&) { return std::string("location+=1"); },
         [&](const Slot& s) {
             // The refusal quotes the moved value, not the amount typed: for a location of 5, += 1
             // gives "it is '5', not '6'".
             return s.head() + ": location: cannot be changed (it is '" +
                    std::to_string(location(s)) + "', not '" + std::to_string(location(s) + 1) +
                    "')";
         }},
        {"a link moved down", [](const Slot&) { return std::string("location-=1"); },
         [&](const Slot& s) {
             return s.head() + ": location: cannot be changed (it is '" +
                    std::to_string(location(s)) + "', not '" + std::to_string(location(s) - 1) +
                    "')";
         }},
        {"a text added to", [](const Slot&) { return std::string("name+=x"); },
         [](const Slot& s) {
             return s.head() + ": name: 'x' cannot be added to '" + s.generals.get(FIRST, "name") +
                    "'";
         }},
        {"a link moved by a text", [](const Slot&) { return std::string("location+=x"); },
         [&](const Slot& s) {
             return s.head() + ": location: 'x' cannot be added to '" +
                    std::to_string(location(s)) + "'";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slot s;
        CliResult r = s.set({c.assignment(s)});
        EXPECT_EQ(r.status, cli::CLI_REFUSED) << r.err;
        // Output comes before errors in the joined text, so an error line is compared only when
        // standard output is empty.
        EXPECT_EQ(zvtest::first_line(r.out + r.err), c.line(s));
    }
}

TEST(SetRelative, AtMostTakesTheValueItselfAndBelowDoesNot) {
    struct Case {
        const char* condition;
        int past_war; // added to general 1's war
        bool changed;
    };
    // Each operator is tried on two neighbouring bounds, one that matches and one that does not.
    // With a war of 50, "war<=50" matches and "war<=49" does not.
    const Case cases[] = {
        {"war<=", 0, true}, {"war<=", -1, false}, {"war<", 0, false}, {"war<", 1, true},
        {"war>=", 0, true}, {"war>=", 1, false},  {"war>", 0, false}, {"war>", -1, true},
    };
    for (const Case& c : cases) {
        Slot s;
        const std::string where =
            c.condition + std::to_string(s.generals.num(FIRST, "war") + c.past_war);
        SCOPED_TRACE(where);
        CliResult r = s.set({"valor+=1", "--where", where});
        // A condition that matches no general still ends as done, so only the output tells the
        // cases apart.
        EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
        const std::string valor = s.generals.get(FIRST, "valor");
        const std::string line =
            s.head() + " valor: " + valor + " -> " + std::to_string(std::stoi(valor) + 1) + "\n";
        // The whole output is compared, so a line for a second general would fail too.
        EXPECT_EQ(r.out, c.changed ? line : "");
    }
}

} // namespace
