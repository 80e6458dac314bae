// zvedit check's rules on a loaded demo slot: each planted fault found as its one line, and the
// values the screens show as nobody or leave alone never found.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/check_rules.h"
#include "demo_tables.h"
#include "harness.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace {


// Slot 0 of the demo save, loaded by the editor's own loader.
class CheckSlot : public zvtest::DemoTables {
  protected:
    // Loads the slot into the global tables before each test of the fixture; the tests then change
    // those tables in place and check them.
    void SetUp() override {
        DemoTables::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this one has to
        // stop by itself or it would load a slot on tables that were never set up.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(read_data(demo::SLOT_TYPICAL));
    }
};

// Runs the check on whatever the tables hold at the moment and returns its findings as text in the
// order found. Comparing the whole list catches an extra finding as well as a missing one.
std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const tio::Finding& f : tio::check_slot())
        out.push_back(tio::finding_line(f));
    return out;
}

// The first present general, ruler and a general who is not there.
int general() {
    // A zero-based record index, as b1_rec takes it; the number shown in messages and stored in
    // links is one higher.
    return bu_no[0];
}
int ruler() {
    return bs_no[0];
}
int absent_general() {
    for (int g = 0; g < GENERAL_COUNT; ++g)
        if (!general_present(g)) return g;
    // The cases below use the result directly as a record index, so they need a slot with at least
    // one absent general.
    return -1;
}
constexpr int CITY = 4;
constexpr int ITEM = 7;

// Expected lines get their beginning from the same function the check has for its records, so
// these tests pin down the text after the head, not the head itself.
std::string head(tio::Kind k, int index) {
    return tio::record_head(k, index);
}

// Both members are functions because the records they touch are known only once a slot is loaded.
// Some lines also read the tables after the plant.
struct Fault {
    const char* what;
    std::function<void()> plant;
    std::function<std::string()> line; // the one line it gives
};

TEST_F(CheckSlot, DemoSlotsAreClean) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        // Slots the demo plan leaves unsaved hold nothing to load, so read_data is not asked for
        // them.
        if (!demo::SLOT_PLAN[slot].saved) continue;
        ASSERT_TRUE(read_data(static_cast<int8_t>(slot)));
        // An empty list here is what lets the next test blame any line it sees on the fault it
        // planted.
        EXPECT_EQ(lines(), std::vector<std::string>{}) << "slot " << slot;
    }
}

TEST_F(CheckSlot, EachPlantedFaultIsFoundAsOneLine) {
    using tio::Kind;
    // The heads are worked out when called, after the slot has been reloaded, not while the array
    // is built.
    auto g_head = [] { return head(Kind::generals, general()); };
    auto c_head = [] { return head(Kind::cities, CITY); };
    auto r_head = [] { return head(Kind::rulers, ruler()); };
    // Most values lie just past their limit. Population is stored in hundreds, so 30001 is
    // reported as 3000100 against 3000000. The specials value 0x7F has seven bits set and is
    // counted as 7.
    const Fault faults[] = {
        {"war above 100", [] { put_u8(b1_rec(general()) + B1_WAR, 130); },
         [&] { return g_head() + " war: 130 is above 100"; }},
        {"vigor, in b3", [] { put_u8(b3_rec(general()) + B3_VIGOR, 101); },
         [&] { return g_head() + " vigor: 101 is above 100"; }},
        {"experience", [] { put_u16(b1_rec(general()) + B1_EXPERIENCE, 60001); },
         [&] { return g_head() + " experience: 60001 is above 60000"; }},
        {"seven specials", [] { put_u32(b1_rec(general()) + B1_SPECIALS, 0x7F); },
         [&] { return g_head() + " specials: 7 special abilities are more than 6"; }},
        {"population", [] { put_u16(c1_rec(CITY) + C1_POPULATION, 30001); },
         [&] { return c_head() + " population: 3000100 is above 3000000"; }},
        {"reserve", [] { put_u32(c1_rec(CITY) + C1_RESERVE, 8000001); },
         [&] { return c_head() + " reserve: 8000001 is above 8000000"; }},
        {"develop above develop_max",
         [] {
             // The city's own maximum is lowered to 500, so 501 breaks that bound while staying
             // well under the general limit of 999.
             put_u16(c2_rec(CITY) + C2_DEVELOP_MAX, 500);
             put_u16(c1_rec(CITY) + C1_DEVELOP, 501);
         },
         [&] { return c_head() + " develop: 501 is above develop_max 500"; }},
        {"develop_max above 999",
         [] {
             // Both fields go to 1000: develop then equals its maximum and gives no line of its
             // own, which leaves the maximum above 999 as the one finding.
             put_u16(c2_rec(CITY) + C2_DEVELOP_MAX, 1000);
             put_u16(c1_rec(CITY) + C1_DEVELOP, 1000);
         },
         [&] { return c_head() + " develop_max: 1000 is above 999"; }},
        {"commerce above commerce_max",
         [] {
             put_u16(c2_rec(CITY) + C2_COMMERCE_MAX, 10);
             put_u16(c1_rec(CITY) + C1_COMMERCE, 11);
         },
         [&] { return c_head() + " commerce: 11 is above commerce_max 10"; }},
        {"merchant 2", [] { put_u8(c2_rec(CITY) + C2_MERCHANT, 2); },
         [&] { return c_head() + " merchant: 2 is not 0 or 1"; }},
        {"fame", [] { put_u16(bs_rec(ruler()) + BS_FAME, 1001); },
         [&] { return r_head() + " fame: 1001 is above 1000"; }},
        {"food", [] { put_u32(bs_rec(ruler()) + BS_FOOD, 3000001); },
         [&] { return r_head() + " food: 3000001 is above 3000000"; }},
        {"owner no general number", [] { item_bn[ITEM] = GENERAL_COUNT + 1; },
         [] {
             // item_bn holds general numbers counted from 1, so GENERAL_COUNT + 1 is 401, the
             // first number past the last general.
             return head(Kind::items, ITEM) + " owner: 401 is not a general number (1 to 400, "
                                              "or empty for nobody)";
         }},
        {"owner not present", [] { item_bn[ITEM] = static_cast<uint16_t>(absent_general() + 1); },
         [] {
             // The number is in range here, so the finding comes from the general's absence. The +
             // 1 turns the record index into a general number.
             return head(Kind::items, ITEM) + " owner: general " +
                    std::to_string(absent_general() + 1) + " is not present";
         }},
        {"ruler of general 0", [] { put_u16(bs_rec(ruler()) + BS_RULER_GENERAL, 0); },
         [&] { return r_head() + " ruler_general: 0 is not a general number (1 to 400)"; }},
        {"a general ruler twice",
         [] {
             // Copies the first listed ruler's general into the second, so the slot must have at
             // least two rulers.
             put_u16(bs_rec(bs_no[1]) + BS_RULER_GENERAL,
                     get_u16(bs_rec(bs_no[0]) + BS_RULER_GENERAL));
         },
         [] {
             // The later ruler gets the line and the earlier one is only named in it, so the pair
             // gives one finding and not two.
             return head(Kind::rulers, bs_no[1]) + " ruler_general: general " +
                    std::to_string(get_u16(bs_rec(bs_no[0]) + BS_RULER_GENERAL)) +
                    " is also ruler " + std::to_string(bs_no[0] + 1);
         }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // Reloading drops the fault of the round before; without it the findings would pile up
        // from case to case.
        ASSERT_TRUE(read_data(demo::SLOT_TYPICAL));
        f.plant();
        // line() is called after plant(), since it may read the values just planted.
        EXPECT_EQ(lines(), std::vector<std::string>{f.line()});
    }
}

// What the screens show as nobody or nowhere, bits the pickers leave alone, values of records
// no list shows and the limits themselves are no finding.
TEST_F(CheckSlot, WhatTheScreensAllowIsNoFinding) {
    // The masks set just the bits named: 0xE001 is bit 0 and bits 13 to 15, 0xF03F is bits 0 to 5
    // and 12 to 15. 0x8000001F has bits 0 to 4 and bit 31, six in all, so it reaches the limit of
    // 6 without passing it.
    const std::pair<const char*, std::function<void()>> allowed[] = {
        {"location above the cities", [] { put_u8(b1_rec(general()) + B1_LOCATION, 200); }},
        {"location 0", [] { put_u8(b1_rec(general()) + B1_LOCATION, 0); }},
        {"governor nobody", [] { put_u16(c1_rec(CITY) + C1_GOVERNOR, LINK_NONE); }},
        {"advisor out of range", [] { put_u16(bs_rec(ruler()) + BS_ADVISOR, 999); }},
        {"item owner nobody", [] { item_bn[ITEM] = LINK_NONE; }},
        {"formation bits 0, 13-15", [] { put_u16(b2_rec(general()) + B2_FORMATIONS, 0xE001); }},
        {"weapon bits 0-5, 12-15", [] { put_u16(bs_rec(ruler()) + BS_WEAPONS, 0xF03F); }},
        {"six specials", [] { put_u32(b1_rec(general()) + B1_SPECIALS, 0x8000001F); }},
        {"status bits 3-15", [] { put_u16(b1_rec(general()) + B1_STATUS, 0xFFF0); }},
        {"an absent general's war", [] { put_u8(b1_rec(absent_general()) + B1_WAR, 250); }},
        {"an absent ruler's gold",
         [] {
             // Without a general the ruler's record counts as absent, so gold above the 3000000 of
             // the limits case is passed over.
             put_u16(bs_rec(ruler()) + BS_RULER_GENERAL, LINK_NONE);
             put_u32(bs_rec(ruler()) + BS_GOLD, 4000000);
         }},
        {"soldiers, shown only", [] { put_u16(b1_rec(general()) + B1_SOLDIERS, 65535); }},
        {"every limit reached",
         [] {
             put_u8(b1_rec(general()) + B1_WAR, 100);
             put_u16(b1_rec(general()) + B1_VALOR, 10000);
             // The maximum is raised along with develop: a lower one left in place would make 999
             // a finding of its own.
             put_u16(c2_rec(CITY) + C2_DEVELOP_MAX, 999);
             put_u16(c1_rec(CITY) + C1_DEVELOP, 999);
             put_u8(c2_rec(CITY) + C2_MERCHANT, 1);
             put_u32(bs_rec(ruler()) + BS_GOLD, 3000000);
         }},
    };
    for (const auto& [what, plant] : allowed) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(read_data(demo::SLOT_TYPICAL));
        plant();
        // Each case starts from a freshly loaded slot, so a line here comes from the value just
        // written.
        EXPECT_EQ(lines(), std::vector<std::string>{});
    }
}

} // namespace
