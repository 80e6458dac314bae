// zvedit set's rules on a loaded demo slot: conditions and values against the diff lines they
// give, the clamping into the screens' bounds, and the refusals of import's checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/check_rules.h"
#include "app/set_rules.h"
#include "demo_tables.h"
#include "harness.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace {

using tio::Kind;

class SetSlot : public zvtest::DemoTables {};

// The refusal cases spell this number out in their conditions as valor=7777, so a new value here
// has to be written there too.
constexpr uint16_t MARKED_VALOR = 7777; // the three planted generals, and no other
// Counted from 0, while the number field counts from 1: the cases pick this city with number=5.
constexpr int CITY = 4;

// Looks bu_no up at each call instead of keeping an index, so the answer belongs to the slot
// loaded at that moment; call it only after read_data has succeeded.
int g(int k) {
    return bu_no[k];
}

// Three present generals told apart by a valor nobody else has, with war 10, 20 and 30, the
// first with 火計 alone, the second with 混乱 alone, the third with six specials.
void plant() {
    // Gives war 10, 20, 30 and locations 20, 21, 22, so a condition on either can single out one
    // general. Loyalty 50 lies away from both bounds, so max and min each leave a diff line.
    for (int k = 0; k < 3; ++k) {
        put_u16(b1_rec(g(k)) + B1_VALOR, MARKED_VALOR);
        put_u8(b1_rec(g(k)) + B1_WAR, static_cast<uint8_t>(10 * (k + 1)));
        put_u8(b1_rec(g(k)) + B1_LOYALTY, 50);
        put_u8(b1_rec(g(k)) + B1_LOCATION, static_cast<uint8_t>(20 + k));
    }
    // One bit stands for one ability: 0x1 is 火計, 0x2 is 混乱, 0x3F the lowest six together. Six is
    // also the most a general may hold, so a seventh breaks the rule on the third general alone.
    put_u32(b1_rec(g(0)) + B1_SPECIALS, 0x1);
    put_u32(b1_rec(g(1)) + B1_SPECIALS, 0x2);
    put_u32(b1_rec(g(2)) + B1_SPECIALS, 0x3F);
    put_u16(c2_rec(CITY) + C2_DEVELOP_MAX, 500);
    put_u16(c1_rec(CITY) + C1_DEVELOP, 400);
    // Kept in hundreds: 3724 here is the 372400 that conditions, assignments and diff lines use.
    put_u16(c1_rec(CITY) + C1_POPULATION, 3724);
    // An owner is stored as the general's index plus one, which is also the number the diff line
    // prints.
    item_bn[0] = static_cast<uint16_t>(g(0) + 1);
}

std::string gen(int k, const std::string& rest) {
    return tio::record_head(Kind::generals, g(k)) + " " + rest + "\n";
}
std::string city(const std::string& rest) {
    return tio::record_head(Kind::cities, CITY) + " " + rest + "\n";
}

// Parses the texts, then hands them to apply_set in the order given. A text that does not parse
// fails the test here, so the refusal cases need values that do parse: war+=ten gets through the
// parser and is turned down by apply_set, whose complaints are in the outcome's importer.
tio::SetOutcome run_set(Kind kind, const std::vector<std::string>& where,
                        const std::vector<std::string>& values) {
    std::vector<tio::Condition> cs(where.size());
    std::vector<tio::Assignment> as(values.size());
    std::string problem;
    for (size_t i = 0; i < where.size(); ++i)
        EXPECT_TRUE(tio::parse_condition(kind, where[i], &cs[i], &problem)) << problem;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(tio::parse_assignment(kind, values[i], &as[i], &problem)) << problem;
    return tio::apply_set(kind, cs, as);
}

struct Case {
    const char* what;
    Kind kind;
    std::vector<std::string> where, values;
    // A function and not a string, because the table is built before read_data runs and the record
    // heads depend on the generals of the slot loaded for the case.
    std::function<std::string()> lines;
    // How many values were cut to a bound: war+=95 turns 10 and 30 into 105 and 125, both held at
    // 100, which counts 2. Asking for max or min outright counts 0.
    int clamped;
};

TEST_F(SetSlot, ConditionsAndValuesGiveTheirDiffLines) {
    const std::string marked = "valor=" + std::to_string(MARKED_VALOR);
    // Conditions hold jointly: marked with war<25 leaves the generals of war 10 and 20.
    // Assignments see the ones before them: develop_max=600 comes first, so develop=max gives 600
    // and not 500. A maximum set to 10 stops at the 400 already developed.
    const Case cases[] = {
        {"an absolute value",
         Kind::generals,
         {marked},
         {"war=80"},
         [] { return gen(0, "war: 10 -> 80") + gen(1, "war: 20 -> 80") + gen(2, "war: 30 -> 80"); },
         0},
        {"a comparison and a relative value",
         Kind::generals,
         {marked, "war<25"},
         {"war+=5"},
         [] { return gen(0, "war: 10 -> 15") + gen(1, "war: 20 -> 25"); },
         0},
        {">= and -= clamped at 0",
         Kind::generals,
         {marked, "war>=30"},
         {"war-=40"},
         [] { return gen(2, "war: 30 -> 0"); },
         1},
        {"clamped at the screen's 100",
         Kind::generals,
         {marked, "war!=20"},
         {"war+=95"},
         [] { return gen(0, "war: 10 -> 100") + gen(2, "war: 30 -> 100"); },
         2},
        {"max, by name (the demo's first general is 柯遼)",
         Kind::generals,
         {"name=柯遼"},
         {"loyalty=max"},
         [] { return gen(0, "loyalty: 50 -> 100"); },
         0},
        {"by location, min",
         Kind::generals,
         {marked, "location=21"},
         {"loyalty=min"},
         [] { return gen(1, "loyalty: 50 -> 0"); },
         0},
        {"has, and a name added",
         Kind::generals,
         {marked, "specials~火計"},
         {"specials+=混乱"},
         [] { return gen(0, "specials: 火計 -> 火計 混乱"); },
         0},
        {"a name taken away",
         Kind::generals,
         {marked, "specials~混乱"},
         {"specials-=混乱"},
         [] {
             // The second general loses its only ability, so its line ends in the space after the
             // arrow; the third goes from 0x3F to 0x3D and keeps five.
             return gen(1, "specials: 混乱 -> ") +
                    gen(2, "specials: 火計 混乱 同討 収拾 仙術 鼓舞 -> 火計 同討 収拾 仙術 鼓舞");
         },
         0},
        {"a maximum, then its value up to it",
         Kind::cities,
         {"number=" + std::to_string(CITY + 1)},
         {"develop_max=600", "develop=max"},
         [] { return city("develop_max: 500 -> 600") + city("develop: 400 -> 600"); },
         0},
        {"a maximum down to its value",
         Kind::cities,
         {"number=" + std::to_string(CITY + 1)},
         {"develop_max=10"},
         [] { return city("develop_max: 500 -> 400"); },
         1},
        {"the population in the screen's units",
         Kind::cities,
         {"population=372400"},
         {"population+=1000"},
         [] { return city("population: 372400 -> 373400"); },
         0},
        {"the population up to the screen's top",
         Kind::cities,
         {"number=" + std::to_string(CITY + 1)},
         {"population=max"},
         [] { return city("population: 372400 -> 3000000"); },
         0},
        {"an item given to nobody, as diff writes it",
         Kind::items,
         {"number=1"},
         {"owner="},
         [] {
             std::string head = tio::record_head(Kind::items, 0);
             return head + " owner: " + std::to_string(g(0) + 1) + " -> nobody\n" + head +
                    " owner_name: " + tio::record_label(Kind::generals, g(0)) + " -> nobody\n";
         },
         0},
        {"no record meets the conditions",
         Kind::generals,
         {marked, "war>30"},
         {"war=1"},
         [] { return std::string(); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again throws away the last case's edits, and plant has to follow because loading
        // overwrites what it planted.
        ASSERT_TRUE(read_data(demo::SLOT_TYPICAL));
        plant();
        std::string expected;
        if (c.lines) {
            expected = c.lines();
        } else {
            uint8_t loyalty = get_u8(b1_rec(0) + B1_LOYALTY);
            expected = tio::record_head(Kind::generals, 0) +
                       " loyalty: " + std::to_string(loyalty) + " -> 100\n";
            if (loyalty == 100) expected.clear();
        }
        tio::SetOutcome out = run_set(c.kind, c.where, c.values);
        // The text after << is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(out.importer.problems().empty()) << out.importer.problems().front().message;
        EXPECT_EQ(out.lines, expected);
        EXPECT_EQ(out.clamped, c.clamped);
    }
}

// A value the screens could not give refuses the whole set, whatever records it touches.
TEST_F(SetSlot, ValuesBreakingARuleAreRefused) {
    struct Refusal {
        const char* what;
        Kind kind;
        std::vector<std::string> where, values;
        const char* message;
    };
    // One breaking record is enough: 治療 would fit the first two planted generals and makes seven
    // only on the third.
    const Refusal refusals[] = {
        {"a seventh special",
         Kind::generals,
         {"valor=7777"},
         {"specials+=治療"},
         "specials: 7 special abilities are more than 6"},
        {"a field no screen edits",
         Kind::generals,
         {"valor=7777"},
         {"soldiers=5"},
         "soldiers: cannot be changed"},
        {"a merchant mark of 2",
         Kind::cities,
         {"number=5"},
         {"merchant=2"},
         "merchant: 2 is not 0 or 1"},
        {"an owner who is not there",
         Kind::items,
         {"number=1"},
         {"owner=401"},
         "owner: 401 is not a general number"},
        {"a name the picker does not offer",
         Kind::generals,
         {"valor=7777"},
         {"specials+=無"},
         "specials: '無' is not a special ability"},
        {"max of a mark",
         Kind::cities,
         {"number=5"},
         {"merchant=max"},
         "merchant: max and min are for the numbers"},
        {"a population the screen cannot show",
         Kind::cities,
         {"number=5"},
         {"population+=150"},
         "population: 372550 is not a multiple of 100"},
        {"a word for a number",
         Kind::generals,
         {"valor=7777"},
         {"war+=ten"},
         "war: 'ten' is not a whole number"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(read_data(demo::SLOT_TYPICAL));
        plant();
        tio::SetOutcome out = run_set(r.kind, r.where, r.values);
        ASSERT_FALSE(out.importer.problems().empty());
        EXPECT_NE(out.importer.problems().front().message.find(r.message), std::string::npos)
            << out.importer.problems().front().message;
    }
}

TEST_F(SetSlot, WordsThatAreNoConditionOrValue) {
    // The flag is true where the parser must refuse: war lacks an operator, name<a orders a text,
    // war~3 uses the test for abilities on a number. It lets war<x through, although x is no
    // number.
    const std::pair<const char*, bool> words[] = {
        {"ruler=5", true}, // generals hold no ruler
        {"war", true},     {"war<x", false}, {"name<a", true}, {"war~3", true},
    };
    for (const auto& [word, refused] : words) {
        SCOPED_TRACE(word);
        tio::Condition c;
        std::string problem;
        EXPECT_EQ(!tio::parse_condition(Kind::generals, word, &c, &problem), refused);
    }
}

TEST_F(SetSlot, SetThenCheckIsClean) {
    for (int slot : {0, 1, 3, 6, 7, 9}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(read_data(static_cast<int8_t>(slot)));
        // Without conditions the sets are not narrowed to chosen records. Steps this large push
        // values against their bounds: war+=90 takes a war above 10 past 100.
        tio::SetOutcome generals = run_set(Kind::generals, {}, {"war+=90", "experience=max"});
        tio::SetOutcome cities =
            run_set(Kind::cities, {}, {"develop_max-=300", "commerce=max", "population+=20000"});
        tio::SetOutcome rulers = run_set(Kind::rulers, {}, {"gold+=2990000"});
        EXPECT_TRUE(generals.importer.problems().empty());
        EXPECT_TRUE(cities.importer.problems().empty());
        EXPECT_TRUE(rulers.importer.problems().empty());
        // Checked once after the three sets, on tables that carry the edits of them all.
        EXPECT_EQ(tio::check_slot().size(), 0u);
    }
}

} // namespace
