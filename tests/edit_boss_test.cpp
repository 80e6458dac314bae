/*
 * Drives the ruler editor with scripted keys and checks the drawn cells and the bytes left in the
 * records. The fixture writes one ruler and a few generals into memory; a test then calls `open()`
 * to look at the first drawing, or `run()` to play keys and get back one frame per stop plus the
 * final state. Tests that loop over cases overwrite the field concerned before opening the editor
 * again. The last test uses no fixture: it writes demo files, goes through the program's menus and
 * compares the stored save byte by byte.
 */
#include "edit_screen.h"
#include <cstdio>

#include "editors/edit.h"
#include "save/records.h"
#include "tools/demo_data.h"

using namespace zvtest;

namespace {

constexpr int RULER = 3;

// The base class gets a callable that opens the editor on `RULER`, so `open()` and `run()` in the
// tests need no argument. Base setup runs first, which makes the values written here the ones a
// test starts from.
class EditBoss : public EditScreenTest {
  protected:
    EditBoss() : EditScreenTest([] { edit_boss(RULER); }) {}
    void SetUp() override {
        EditScreenTest::SetUp();
        // Records are indexed from 0 but links count from 1. The ruler's 5 therefore means
        // `b2_rec(4)` and the advisor's 9 means `b2_rec(8)`. Records 0 and 399 get names because
        // they are the two ends of the valid link range, 1 and 400.
        put_text(b2_rec(0) + B2_NAME, B2_NAME_SIZE, "岩城剛");
        put_text(b2_rec(399) + B2_NAME, B2_NAME_SIZE, "末席");
        uint8_t* lord = b2_rec(4);
        put_text(lord + B2_NAME, B2_NAME_SIZE, "霧野朱音");
        put_text(lord + B2_KANA, B2_KANA_SIZE, "ｷﾘﾉｱｶﾈ");
        put_text(b2_rec(8) + B2_NAME, B2_NAME_SIZE, "鷺坂");
        uint8_t* r = bs_rec(RULER);
        put_u16(r + BS_RULER_GENERAL, 5);
        put_u16(r + BS_ADVISOR, 9);
        put_u16(r + BS_FAME, 1000);
        put_u32(r + BS_GOLD, 123456);
        put_u32(r + BS_FOOD, 3000000);
        // weapons 0 and 4, plus bits 0 and 15 that are no weapon
        put_u16(r + BS_WEAPONS, 0x0040 | 0x0400 | 0x0001 | 0x8000);
    }
};

TEST_F(EditBoss, DrawsTheWholeScreenAtOpening) {
    con::Screen s = open();
    const std::vector<std::string> want = {
        "",
        "",
        "",
        "    名前(ｶﾅ)  ： 霧野朱音（ｷﾘﾉｱｶﾈ    ）",
        "",
        "    参謀　    ： 鷺坂",
        "",
        "    名声ﾎﾟｲﾝﾄ ：    1000",
        "",
        "    金　      ：  123456",
        "",
        "    兵糧      ： 3000000",
        "",
        "    所持兵器  ： 戦車     筒袖鎧   連弩",
        "                 強化騎兵 楼船     発石車",
    };
    expect_lines(s, want);
    expect_white_but(s, {5, 4}, {24, 12}, 2, {{20, 8}, 5});
}

TEST_F(EditBoss, WeaponCellsAreWhiteWhenOwnedAndBlueWhenNot) {
    // Starts at -1 for the case where no weapon is owned and every cell must be blue.
    for (int owned = -1; owned < 6; ++owned) {
        uint16_t others = 0xF03F; // every bit that is no weapon
        // The shift binds tighter than the OR: for `owned` 3, 0x0040 << 3 is 0x0200, giving
        // 0xF23F. The other bits stay set so that a cell reading the wrong bit would turn white.
        put_u16(bs_rec(RULER) + BS_WEAPONS, owned < 0 ? others : others | 0x0040 << owned);
        con::Screen s = open();
        for (int k = 0; k < 6; ++k) {
            // Three cells of nine columns to a line, so weapon 4 sits at x 27, y 15.
            int x = 18 + 9 * (k % 3), y = 14 + k / 3;
            uint8_t want = k == owned ? HW_WHITE : HW_BLUE;
            for (int c = 0; c < 9; ++c)
                EXPECT_EQ(wattr(s, x + c, y), want) << "owned " << owned << " cell " << k;
        }
    }
}

TEST_F(EditBoss, AdvisorShowsHisNameOrDashes) {
    // 1 and 400 are the lowest and highest links that reach a general; 0 and 401 lie just outside
    // and must show dashes, as `LINK_NONE` does.
    struct Case {
        uint16_t advisor;
        const char* shown;
    } cases[] = {
        {LINK_NONE, "    参謀　    ： －－－－"}, {1, "    参謀　    ： 岩城剛"},
        {400, "    参謀　    ： 末席"},           {0, "    参謀　    ： －－－－"},
        {401, "    参謀　    ： －－－－"},
    };
    for (const Case& c : cases) {
        put_u16(bs_rec(RULER) + BS_ADVISOR, c.advisor);
        EXPECT_EQ(wline(open(), 6), c.shown) << "advisor " << c.advisor;
    }
}

// The kana brackets keep their ten blank cells when there is no general, so the line has the same
// width as with a name.
TEST_F(EditBoss, RulerWhoNamesNoGeneralShowsDashes) {
    for (uint16_t number : {uint16_t(0), uint16_t(401), LINK_NONE}) {
        put_u16(bs_rec(RULER) + BS_RULER_GENERAL, number);
        EXPECT_EQ(wline(open(), 4), "    名前(ｶﾅ)  ： －－－－（          ）") << number;
    }
}

// Seven columns is a minimum width, not a limit: 4294967295 has ten digits and runs on to the
// right. 65536 and 3000001 would come out wrong if a value were cut to 16 bits or clamped for
// display.
TEST_F(EditBoss, LargeAmountsShowInFull) {
    struct Case {
        uint16_t fame;
        uint32_t gold, food;
        const char *fame_line, *gold_line, *food_line;
    } cases[] = {
        {0, 0, 65536, "    名声ﾎﾟｲﾝﾄ ：       0", "    金　      ：       0",
         "    兵糧      ：   65536"},
        {65535, 3000001, 4294967295u, "    名声ﾎﾟｲﾝﾄ ：   65535", "    金　      ： 3000001",
         "    兵糧      ： 4294967295"},
    };
    for (const Case& c : cases) {
        uint8_t* r = bs_rec(RULER);
        put_u16(r + BS_FAME, c.fame);
        put_u32(r + BS_GOLD, c.gold);
        put_u32(r + BS_FOOD, c.food);
        con::Screen s = open();
        EXPECT_EQ(wline(s, 8), c.fame_line);
        EXPECT_EQ(wline(s, 10), c.gold_line);
        EXPECT_EQ(wline(s, 12), c.food_line);
    }
}

TEST_F(EditBoss, OpensWithFameInCyanReverse) {
    CallResult r = run("Esc");
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.frames.size(), 1u);
    expect_only_highlight(r.frames[0], {{20, 8}, 5});
    EXPECT_EQ(wline(r.frames[0], 8), "    名声ﾎﾟｲﾝﾄ ：    1000");
}

TEST_F(EditBoss, FieldCursorWalksDownAndBackWithoutWrapping) {
    // The amounts share a right edge, 20 + 5 = 18 + 7. The weapons highlight covers one cell of
    // nine columns, not the whole field.
    const Highlight fame{{20, 8}, 5}, gold{{18, 10}, 7}, food{{18, 12}, 7}, weapons{{18, 14}, 9};
    CallResult r = run("Up Down*4 Up*4 Esc");
    ASSERT_TRUE(r.done);
    // Ten frames for nine moves: the opening one comes first and Esc adds none. The repeated fame
    // and weapons entries are the presses that had nowhere to go.
    expect_walk(r, {fame, fame, gold, food, weapons, weapons, food, gold, fame, fame});
}

TEST_F(EditBoss, WeaponCursorStartsOnWeaponZeroAtEveryEntry) {
    struct Case {
        const char* keys; // from the weapons field
        Pos at;           // the weapon cursor at the last key
    } cases[] = {
        {"Right*2", {36, 14}},
        {"Right*3", {18, 15}},      // on to the next line
        {"Right*3 Left", {36, 14}}, // and back
        {"Right*2 Up Down", {18, 14}},
        {"Right*4 Down", {18, 14}}, // Down on the last field enters it again
    };
    for (const Case& c : cases) {
        CallResult r = run(std::string("Down*3 ") + c.keys + " Esc");
        ASSERT_TRUE(r.done);
        EXPECT_EQ(first_reverse(r.frames.back()), c.at) << c.keys;
        EXPECT_EQ(reverse_count(r.frames.back()), 9) << c.keys;
    }
}

TEST_F(EditBoss, Weapon3SetsItsBitOnly) {
    put_u16(bs_rec(RULER) + BS_WEAPONS, 0xF03F); // no weapon, every other bit set
    CallResult r = run("Down*3 Right*3 Space Esc");
    ASSERT_TRUE(r.done);
    EXPECT_EQ(get_u16(bs_rec(RULER) + BS_WEAPONS), 0xF23F);
    // The last frame is taken after Space and before Esc, so the cell is still reversed;
    // `con::screen()` below shows it after closing, when only the owned colour remains.
    const con::Screen& s = r.frames.back();
    for (int x = 18; x < 27; ++x)
        EXPECT_EQ(wattr(s, x, 15), HW_WHITE_REVERSE) << x;
    EXPECT_EQ(wline(s, 15), "                 強化騎兵 楼船     発石車");
    EXPECT_EQ(wattr(con::screen(), 18, 15), HW_WHITE);
    EXPECT_EQ(wattr(con::screen(), 27, 15), HW_BLUE);
}

TEST_F(EditBoss, EachFieldChangesItsOwnBytesOnly) {
    // The start values let each key alter the low byte alone, with no carry or borrow: 3000000 is
    // 0x2DC6C0, and one less touches only C0. The low byte is stored first, so the field's own
    // offset is the one that changes.
    const ByteChange cases[] = {
        {"Left Esc", snap_bs(RULER, BS_FAME), 0xE7},                  // 999 is 0x03E7
        {"Down Right Esc", snap_bs(RULER, BS_GOLD), 0x41},            // 123457 is 0x01E241
        {"Down*2 Left Esc", snap_bs(RULER, BS_FOOD), 0xBF},           // 2999999 is 0x2DC6BF
        {"Down*3 Right Space Esc", snap_bs(RULER, BS_WEAPONS), 0xC1}, // weapon 1 is bit 7
    };
    expect_each_changes_one_byte(cases);
}

TEST_F(EditBoss, AmountsStayWithinTheirBounds) {
    // GS moves by 100000 and G by 10000. A step that would pass the limit lands on it: 2950000 +
    // 100000 gives 3000000, and one more Right leaves it there.
    struct Case {
        const char* keys;
        int offset;
        uint32_t start, value;
    } cases[] = {
        {"S-Right Right", BS_FAME, 995, 1000},
        {"Down GS-Right Right", BS_GOLD, 2950000, 3000000},
        {"Down*2 GS-Right", BS_FOOD, 2950000, 3000000},
        {"Down GS-Right", BS_GOLD, 70000, 170000}, // past 65535 in full
        {"Down*2 G-Left", BS_FOOD, 65540, 55540},
    };
    for (const Case& c : cases) {
        reset();
        uint8_t* p = bs_rec(RULER) + c.offset;
        // Fame is two bytes wide and the other amounts four, so a fixed width would spill into the
        // neighbouring field or miss the upper half.
        if (c.offset == BS_FAME)
            put_u16(p, uint16_t(c.start));
        else
            put_u32(p, c.start);
        ASSERT_TRUE(run(std::string(c.keys) + " Esc").done) << c.keys;
        EXPECT_EQ(c.offset == BS_FAME ? get_u16(p) : get_u32(p), c.value) << c.keys;
    }
}

// A stored value above the limit is shown as it is. Left takes one off it, while Right brings it
// down to 1000, which is a digit shorter than 65535, so the redraw has to blank the leading 6.
TEST_F(EditBoss, FameAboveItsLimitLeavesNoDigitBehind) {
    struct Case {
        const char* keys;
        const char* closed;
    } cases[] = {
        {"Left", "    名声ﾎﾟｲﾝﾄ ：   65534"},
        {"Right", "    名声ﾎﾟｲﾝﾄ ：    1000"},
    };
    for (const Case& c : cases) {
        put_u16(bs_rec(RULER) + BS_FAME, 65535);
        ASSERT_TRUE(run(std::string(c.keys) + " Esc").done);
        EXPECT_EQ(wline(con::screen(), 8), c.closed) << c.keys;
    }
}

// Through the whole program: the list shows the change, and storing writes only its bytes.
TEST(EditBossProgram, ChangeShowsInTheListAndOnlyItsBytesAreStored) {
    ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    const std::string path = dir.file("SAVEDATA.ZV");
    const std::vector<uint8_t> file = read_file(path);
    const int slot = demo::SLOT_TYPICAL, row = 0;
    const int ruler = present_ruler(file, slot, row);
    ASSERT_GE(ruler, 0);
    const size_t gold_at = in_file(slot, snap_bs(ruler, BS_GOLD));
    const size_t weapons_at = in_file(slot, snap_bs(ruler, BS_WEAPONS));
    const uint32_t gold = file_u32(file, gold_at);
    // Picks the direction in which a full 100000 step fits, so the expected value needs no
    // clamping.
    const bool lower = gold >= 100000;
    const uint32_t changed_to = lower ? gold - 100000 : gold + 100000;

    // After Return the cursor is on fame: one Down reaches gold, two more reach the weapons, and
    // Right moves to weapon 1.
    std::string edit = std::to_string(slot) + " 2 Return Down" +
                       (lower ? " GS-Left" : " GS-Right") + " Down*2 Right Space Esc";
    con::Screen after;
    // A fatal assertion inside a helper only returns from that helper, so the macro is needed to
    // stop this test as well.
    ASSERT_NO_FATAL_FAILURE(edit_and_store(dir.path(), edit, after));
    char shown[16];
    std::snprintf(shown, sizeof shown, " %7lu ", static_cast<unsigned long>(changed_to));
    EXPECT_EQ(cells(after, 3 + row, 30, 9), shown);

    std::vector<uint8_t> expected = file;
    put_u32(&expected[gold_at], changed_to);
    // Space toggles, and the demo ruler may or may not own weapon 1, hence XOR. The bit is number
    // 7, which falls in the field's first byte.
    expected[weapons_at] ^= 1 << (WEAPON_BIT_BASE + 1); // weapon 1
    EXPECT_EQ(read_file(path), expected);
}

} // namespace
