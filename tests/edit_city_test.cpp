/*
 * Runs the city editor under scripted keys and checks what it draws and which record bytes it
 * changes. SetUp fills one city in the tables with known values and a test may overwrite some;
 * then open() gives the opening screen, or run() feeds keys and returns the screen at each key
 * read. Entry n of those frames is the screen after n keys, while con::screen() afterwards is what
 * the closed editor left. The city's values are split over two records, reached through c1_rec and
 * c2_rec. The last test leaves the fixture and drives the whole program on demo files, comparing
 * the stored file byte for byte.
 */
#include "edit_screen.h"
#include <cstdio>

#include "editors/edit.h"
#include "save/records.h"
#include "tools/demo_data.h"

#include <iterator>

using namespace zvtest;

namespace {

constexpr int CITY = 12;

// A field and its maximum at 500 and 600, in either pair.
struct LinkedCase {
    const char* keys;
    // These are the words expected after the keys; the starting pair comes from expect_linked.
    uint16_t value, value_max; // after the keys
};

class EditCity : public EditScreenTest {
  protected:
    EditCity() : EditScreenTest([] { edit_city(CITY); }) {}
    void SetUp() override {
        EditScreenTest::SetUp();
        // The named generals are the first record, the last one and one in between, so both ends
        // of the governor range can be tested.
        put_text(b2_rec(0) + B2_NAME, B2_NAME_SIZE, "岩城剛");
        put_text(b2_rec(399) + B2_NAME, B2_NAME_SIZE, "末席");
        put_text(b2_rec(41) + B2_NAME, B2_NAME_SIZE, "霧野ｱｶﾈ");
        uint8_t* r1 = c1_rec(CITY);
        uint8_t* r2 = c2_rec(CITY);
        put_text(r2 + C2_NAME, C2_NAME_SIZE, "緑浜");
        put_text(r2 + C2_KANA, C2_KANA_SIZE, "ﾐﾄﾞﾘﾊﾏ");
        // Governor numbers count from 1, so 42 names record 41.
        put_u16(r1 + C1_GOVERNOR, 42);
        // Population is stored in hundreds: 1234 is drawn as 123400.
        put_u16(r1 + C1_POPULATION, 1234);
        put_u32(r1 + C1_RESERVE, 70000);
        r1[C1_SUPPORT] = 8;
        put_u16(r2 + C2_DEVELOP_MAX, 600);
        put_u16(r1 + C1_DEVELOP, 500);
        // Flood control here and the commerce maximum below start at their upper limits, so the
        // one-step tests have to move them down.
        r1[C1_FLOOD_CONTROL] = 100;
        put_u16(r2 + C2_COMMERCE_MAX, 999);
        put_u16(r1 + C1_COMMERCE, 10);
        put_u16(r1 + C1_DEFENSE, 77);
        r2[C2_MERCHANT] = 1;
    }
    // Each case with the field at 500 and its maximum at 600, `first_field` fields down.
    void expect_linked(int value_off, int max_off, int first_field, const LinkedCase* cases,
                       size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const LinkedCase& c = cases[i];
            // Both words are set again for every case, because the case before has left its own
            // results in the same records.
            put_u16(c1_rec(CITY) + value_off, 500);
            put_u16(c2_rec(CITY) + max_off, 600);
            std::string keys;
            for (int f = 0; f < first_field; ++f)
                keys += "Down ";
            // A failed assertion returns from this helper only, so the cases left in this call are
            // skipped but the calling test goes on.
            ASSERT_TRUE(run(keys + c.keys + " Esc").done) << c.keys;
            EXPECT_EQ(get_u16(c1_rec(CITY) + value_off), c.value) << c.keys;
            EXPECT_EQ(get_u16(c2_rec(CITY) + max_off), c.value_max) << c.keys;
        }
    }
};

TEST_F(EditCity, DrawsTheWholeScreenAtOpening) {
    con::Screen s = open();
    const std::vector<std::string> want = {
        "",
        "",
        "",
        "    都市(ｶﾅ)： 緑浜（ﾐﾄﾞﾘﾊﾏ）",
        "    太守　  ： 霧野ｱｶﾈ",
        "    人口    ：  123400",
        "    予備兵  ：   70000",
        "    民忠    ：       8",
        "    開発MAX ：     600",
        "    開発　　：     500",
        "    治水　　：     100",
        "    商業MAX ：     999",
        "    商業　　：      10",
        "    防御　　：      77",
        "    商人　　： ○",
    };
    expect_lines(s, want);
    expect_white_but(s, {5, 4}, {22, 15}, 1, {{16, 6}, 5});
}

TEST_F(EditCity, GovernorShowsHisNameOrDashes) {
    // Only 1 to 400 name a record, the number less one: 1 gives record 0 and 400 gives record 399.
    // Zero, 401, 0x8000 and LINK_NONE must all end in dashes instead of reading outside the table.
    struct Case {
        uint16_t governor;
        const char* shown;
    } cases[] = {
        {LINK_NONE, "    太守　  ：  －－－－"},
        {1, "    太守　  ： 岩城剛"},
        {400, "    太守　  ： 末席"},
        {0, "    太守　  ：  －－－－"},
        {401, "    太守　  ：  －－－－"},
        {0x8000, "    太守　  ：  －－－－"},
    };
    for (const Case& c : cases) {
        put_u16(c1_rec(CITY) + C1_GOVERNOR, c.governor);
        EXPECT_EQ(wline(open(), 5), c.shown) << "governor " << c.governor;
    }
}

TEST_F(EditCity, LargeNumbersShowInFull) {
    // Stored values above what the keys can reach must still be drawn whole. 65535 hundreds
    // becomes 6553500, which no longer fits 16 bits, and 4294967295 takes ten digits, more than
    // the seven cells of the reserve field.
    struct Case {
        uint16_t population;
        uint32_t reserve;
        const char* population_line;
        const char* reserve_line;
    } cases[] = {
        {0, 0, "    人口    ：     000", "    予備兵  ：       0"},
        {30000, 65536, "    人口    ： 3000000", "    予備兵  ：   65536"},
        {65535, 8000000, "    人口    ： 6553500", "    予備兵  ： 8000000"},
        {1, 4294967295u, "    人口    ：     100", "    予備兵  ： 4294967295"},
    };
    for (const Case& c : cases) {
        put_u16(c1_rec(CITY) + C1_POPULATION, c.population);
        put_u32(c1_rec(CITY) + C1_RESERVE, c.reserve);
        con::Screen s = open();
        EXPECT_EQ(wline(s, 6), c.population_line);
        EXPECT_EQ(wline(s, 7), c.reserve_line);
    }
}

TEST_F(EditCity, MerchantShowsItsMark) {
    // Only 0 and 1 have a meaning of their own; 2 and 255 both get the question mark, so a bad
    // byte stays visible.
    struct Case {
        uint8_t merchant;
        const char* shown;
    } cases[] = {
        {0, "    商人　　： ×"},
        {1, "    商人　　： ○"},
        {2, "    商人　　： ？"},
        {255, "    商人　　： ？"},
    };
    for (const Case& c : cases) {
        c2_rec(CITY)[C2_MERCHANT] = c.merchant;
        EXPECT_EQ(wline(open(), 15), c.shown) << int(c.merchant);
    }
}

TEST_F(EditCity, OpensWithPopulationInCyanReverseAndItsZerosOutside) {
    CallResult r = run("Esc");
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.frames.size(), 1u);
    const con::Screen& s = r.frames[0];
    // The field covers columns 16 to 20, a blank and then 1234. The two fixed zeros in columns 21
    // and 22 are not part of the entry and stay white.
    expect_only_highlight(s, {{16, 6}, 5});
    EXPECT_EQ(wattr(s, 21, 6), HW_WHITE);
    EXPECT_EQ(wattr(s, 22, 6), HW_WHITE);
    EXPECT_EQ(wline(s, 6), "    人口    ：  123400");
}

TEST_F(EditCity, FieldCursorWalksDownAndBackWithoutWrapping) {
    const Highlight population{{16, 6}, 5}, reserve{{16, 7}, 7}, support{{20, 8}, 3},
        develop_max{{18, 9}, 5}, develop{{18, 10}, 5}, flood_control{{20, 11}, 3},
        commerce_max{{18, 12}, 5}, commerce{{18, 13}, 5}, defense{{18, 14}, 5},
        merchant{{16, 15}, 2};
    // Ten fields need nine steps, so the first Up, the tenth Down and the tenth Up have nowhere to
    // go and must leave the cursor in place. With the screen before the first key that makes 22
    // positions.
    CallResult r = run("Up Down*10 Up*10 Esc");
    ASSERT_TRUE(r.done);
    expect_walk(r,
                {population,    population,   reserve,      support,       develop_max, develop,
                 flood_control, commerce_max, commerce,     defense,       merchant,    merchant,
                 defense,       commerce,     commerce_max, flood_control, develop,     develop_max,
                 support,       reserve,      population,   population});
}

TEST_F(EditCity, NumbersKeepTheirRightEdgeAfterTheEntry) {
    // Every field entered and left: the screen reads as it did at opening.
    ASSERT_TRUE(run("Esc").done);
    // This is taken after the editor has closed, so no field is highlighted and the two screens
    // can be compared as plain text.
    con::Screen opened = con::screen();
    ASSERT_TRUE(run("Down*9 Up*9 Esc").done);
    for (int y = 1; y <= 24; ++y)
        EXPECT_EQ(wline(con::screen(), y), wline(opened, y)) << y;
    EXPECT_EQ(reverse_count(con::screen()), 0);
}

TEST_F(EditCity, EachFieldChangesItsOwnBytesOnly) {
    // Each case makes one step that changes only the low byte of its field. The starting values
    // allow this: 1234 is 0x04D2, so adding one gives 0x04D3 with no carry into the high byte. A
    // stray write anywhere else would show up as a second change.
    const ByteChange cases[] = {
        {"Right Esc", snap_c1(CITY, C1_POPULATION), 0xD3},   // 1235 is 0x04D3
        {"Down Right Esc", snap_c1(CITY, C1_RESERVE), 0x71}, // 70001 is 0x011171
        {"Down*2 Right Esc", snap_c1(CITY, C1_SUPPORT), 9},
        {"Down*3 Right Esc", snap_c2(CITY, C2_DEVELOP_MAX), 0x59}, // 601 is 0x0259
        {"Down*4 Right Esc", snap_c1(CITY, C1_DEVELOP), 0xF5},     // 501 is 0x01F5
        {"Down*5 Left Esc", snap_c1(CITY, C1_FLOOD_CONTROL), 99},
        {"Down*6 Left Esc", snap_c2(CITY, C2_COMMERCE_MAX), 0xE6}, // 998 is 0x03E6
        {"Down*7 Right Esc", snap_c1(CITY, C1_COMMERCE), 11},
        {"Down*8 Right Esc", snap_c1(CITY, C1_DEFENSE), 78},
        {"Down*9 Space Esc", snap_c2(CITY, C2_MERCHANT), 0},
    };
    expect_each_changes_one_byte(cases);
}

TEST_F(EditCity, MaximumAndValueBoundEachOther) {
    // Keys start on the maximum's field; the value's field follows it.
    const LinkedCase cases[] = {
        {"C-Left C-Left", 500, 500},                // the maximum stops at the value
        {"Left*150", 500, 500},                     // step by step too
        {"Down C-Right C-Right", 600, 600},         // the value stops at the maximum
        {"C-Right CS-Right", 500, 999},             // the maximum stops at 999
        {"C-Right Down C-Right C-Right", 700, 700}, // bound read as the entry starts
        {"Down C-Left Up C-Left C-Left", 400, 400},
        {"Down CS-Left", 0, 600},
    };
    // Fields count from 0 at population, so the development maximum is three Downs away and the
    // commerce maximum six.
    expect_linked(C1_DEVELOP, C2_DEVELOP_MAX, 3, cases, std::size(cases));
    expect_linked(C1_COMMERCE, C2_COMMERCE_MAX, 6, cases, std::size(cases));
}

TEST_F(EditCity, NumbersStayWithinTheirBounds) {
    // Where the step is larger than the room left, the result is the bound and not the old value:
    // 95 with S-Right, a step of 10, gives 100. The second Right in some cases shows that the
    // bound holds once reached.
    struct Case {
        const char* keys;
        int start_field;
        size_t width;
        uint32_t start, value;
        uint8_t* (*record)(int);
        int offset;
    } cases[] = {
        {"S-Right Right", 0, 2, 29995, 30000, c1_rec, C1_POPULATION},
        {"Left", 0, 2, 0, 0, c1_rec, C1_POPULATION},
        {"GS-Right Right", 1, 4, 7999999, 8000000, c1_rec, C1_RESERVE},
        {"S-Right", 2, 1, 95, 100, c1_rec, C1_SUPPORT},
        {"S-Right", 5, 1, 99, 100, c1_rec, C1_FLOOD_CONTROL},
        {"C-Right", 8, 2, 950, 999, c1_rec, C1_DEFENSE},
    };
    for (const Case& c : cases) {
        reset();
        uint8_t* p = c.record(CITY) + c.offset;
        // The fields are one, two or four bytes wide, low byte first, so one loop serves all of
        // them: 29995 is 0x752B and goes in as 2B, 75.
        for (size_t i = 0; i < c.width; ++i)
            p[i] = uint8_t(c.start >> 8 * i);
        std::string keys;
        for (int f = 0; f < c.start_field; ++f)
            keys += "Down ";
        ASSERT_TRUE(run(keys + c.keys + " Esc").done) << c.keys;
        uint32_t got = 0;
        for (size_t i = 0; i < c.width; ++i)
            got |= uint32_t(p[i]) << 8 * i;
        EXPECT_EQ(got, c.value) << c.keys << " on field " << c.start_field;
    }
}

TEST_F(EditCity, SpaceFlipsTheMerchant) {
    c2_rec(CITY)[C2_MERCHANT] = 0;
    CallResult r = run("Down*9 Space Space Space Esc");
    ASSERT_TRUE(r.done);
    EXPECT_EQ(c2_rec(CITY)[C2_MERCHANT], 1);
    // Nine Downs and one Space have been read by frame 10, so it shows the first flip and frame 11
    // the second.
    EXPECT_EQ(wline(r.frames[10], 15), "    商人　　： ○");
    EXPECT_EQ(wline(r.frames[11], 15), "    商人　　： ×");
}

TEST_F(EditCity, NumberAboveItsLimitLeavesNoDigitBehind) {
    // A stored number may have more digits than its limit of 999. One step brings 12345 to 999,
    // and the two leading digits must be blanked or the line would still read 12999.
    struct Case {
        const char* keys;
        uint8_t* (*record)(int);
        int offset, y;
        uint16_t start;
        const char *opened, *closed;
    } cases[] = {
        {"Down*8 Right", c1_rec, C1_DEFENSE, 14, 1000, "    防御　　：    1000",
         "    防御　　：     999"},
        {"Down*3 Right", c2_rec, C2_DEVELOP_MAX, 9, 12345, "    開発MAX ：   12345",
         "    開発MAX ：     999"},
        {"Down*7 Left", c1_rec, C1_COMMERCE, 13, 1000, "    商業　　：    1000",
         "    商業　　：     999"},
    };
    for (const Case& c : cases) {
        reset();
        put_u16(c.record(CITY) + c.offset, c.start);
        CallResult r = run(std::string(c.keys) + " Esc");
        ASSERT_TRUE(r.done);
        EXPECT_EQ(wline(r.frames[0], c.y), c.opened) << c.keys;
        EXPECT_EQ(wline(con::screen(), c.y), c.closed) << c.keys;
    }
}

// Through the whole program: the list shows the change, and storing writes only its bytes.
TEST(EditCityProgram, ChangeShowsInTheListAndOnlyItsBytesAreStored) {
    ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    const std::string path = dir.file("SAVEDATA.ZV");
    const std::vector<uint8_t> file = read_file(path);
    const int slot = demo::SLOT_TYPICAL, city = 2;
    const size_t population_at = in_file(slot, snap_c1(city, C1_POPULATION));
    const size_t merchant_at = in_file(slot, snap_c2(city, C2_MERCHANT));
    const uint16_t population = file_u16(file, population_at);
    // The step goes down unless the population is 0, where Left could change nothing and the test
    // would prove nothing.
    const bool lower = population > 0;
    const uint16_t changed_to = lower ? population - 1 : population + 1;

    std::string edit = std::to_string(slot) + " 1 Down*2 Return" + (lower ? " Left" : " Right") +
                       " Down*9 Space Esc";
    con::Screen after;
    ASSERT_NO_FATAL_FAILURE(edit_and_store(dir.path(), edit, after));
    char shown[16];
    // One blank, five digits, the two zeros and a blank fill exactly the nine cells read from the
    // list.
    std::snprintf(shown, sizeof shown, " %5u00 ", static_cast<unsigned>(changed_to));
    EXPECT_EQ(cells(after, 3 + city, 22, 9), shown);

    // The expected file is the old one with just the population word and the merchant byte
    // altered, so any other byte touched by storing fails the comparison.
    std::vector<uint8_t> expected = file;
    put_u16(&expected[population_at], changed_to);
    expected[merchant_at] ^= 1;
    EXPECT_EQ(read_file(path), expected);
}

} // namespace
