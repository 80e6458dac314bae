/*
 * Opens the edit screen of one general with scripted keys and checks the text and colours drawn,
 * the bytes changed in the tables in memory and, in the last test, the bytes that reach the save
 * file. SetUp gives the fields of record 7 different values, so one drawn or stored in the wrong
 * place shows up. Tests that loop over cases either overwrite the bytes they depend on or call
 * reset(), which brings the SetUp values back. The last test stands outside the fixture and works
 * on demo files in a scratch folder.
 */
#include "edit_screen.h"
#include <bit>
#include <cstdio>

#include "editors/edit.h"
#include "input/pickers.h"
#include "save/records.h"
#include "tools/demo_data.h"

using namespace zvtest;

namespace {

constexpr int GENERAL = 7;

class EditUnit : public EditScreenTest {
  protected:
    EditUnit() : EditScreenTest([] { edit_unit(GENERAL); }) {}
    // reset() reaches this override through the virtual call, so a case run after it gets these
    // records and not just zeroed tables. The base goes first because it allocates the tables
    // written below.
    void SetUp() override {
        EditScreenTest::SetUp();
        // A location is a city's record index plus one: record 4 is the city of location 5 set
        // below, and records 0 and 46 belong to the lowest and highest locations that show a name.
        put_text(c2_rec(0) + C2_NAME, C2_NAME_SIZE, "白沢");
        put_text(c2_rec(4) + C2_NAME, C2_NAME_SIZE, "緑浜");
        put_text(c2_rec(46) + C2_NAME, C2_NAME_SIZE, "果津");
        uint8_t* r1 = b1_rec(GENERAL);
        uint8_t* r2 = b2_rec(GENERAL);
        put_text(r2 + B2_NAME, B2_NAME_SIZE, "岩城剛");
        put_text(r2 + B2_KANA, B2_KANA_SIZE, "ｲﾜｷｺﾞｳ");
        r1[B1_LOCATION] = 5;
        r1[B1_WAR] = 87;
        r1[B1_INTEL] = 45;
        r1[B1_POLITICS] = 3;
        r1[B1_CHARM] = 100;
        b3_rec(GENERAL)[B3_VIGOR] = 0;
        r1[B1_LOYALTY] = 66;
        r1[B1_TRAINING] = 12;
        r1[B1_MORALE] = 99;
        // 10000 is 0x2710 and one step down is 0x270F; 345 is 0x0159 and one step up is 0x015A.
        // Both steps stay inside the low byte, which the test of one changed byte per field relies
        // on.
        put_u16(r1 + B1_VALOR, 10000);
        put_u16(r1 + B1_EXPERIENCE, 345);
        // formations 0, 3 and 11, plus bits 0 and 14 that are no formation
        put_u16(r2 + B2_FORMATIONS, 0x0002 | 0x0010 | 0x1000 | 0x0001 | 0x4000);
        put_u32(r1 + B1_SPECIALS, 0x80000201); // specials 0, 9 and 31
    }
};

TEST_F(EditUnit, DrawsTheWholeScreenAtOpening) {
    con::Screen s = open();
    const std::vector<std::string> want = {
        "",
        "    名前(ｶﾅ)： 岩城剛    （ｲﾜｷｺﾞｳ  ）",
        "    所在地  ： 緑浜",
        "    武力　  ：    87",
        "    知力    ：    45",
        "    政治    ：     3",
        "    魅力　　：   100",
        "    気力　　：     0",
        "    忠誠　　：    66",
        "    訓練　　：    12",
        "    士気　　：    99",
        "    勇名　　： 10000",
        "    経験値　：   345",
        "    陣形　　： 錐行 鈎行 箕形 鶴翼",
        "               魚鱗 偃月 鋒矢 衡軛",
        "               長蛇 方円 雁行 水陣",
        "",
        "    特殊能力： 火計 混乱 同討 収拾 仙術 鼓舞 治療 雨乞",
        "               天変 消火 落石 占卜 伏兵 幻術 妖術 激励",
        "               水計 火矢 奮迅 乱射 速攻 藤甲 無双 遠矢",
        "               強行 沈着 陣立 水神 反計 土砂 応射 騎射",
        "",
        "",
        "",
    };
    expect_lines(s, want);
    // Takes in the labels and values from the name down to the experience. The two grids below
    // have colours of their own and are left to the next test.
    expect_white_but(s, {5, 2}, {20, 13}, 1, {{18, 4}, 3});
}

TEST_F(EditUnit, GridCellsAreWhiteWhenSetAndBlueWhenClear) {
    con::Screen s = open();
    struct Cell {
        int first, count, per_line, y0;
        uint32_t set;
    };
    const Cell grids[] = {
        {0, 12, 4, 14, 1u << 0 | 1u << 3 | 1u << 11}, // formations
        {0, 32, 8, 18, 1u << 0 | 1u << 9 | 1u << 31}, // specials
    };
    for (const Cell& g : grids)
        for (int k = 0; k < g.count; ++k) {
            int x = 16 + 5 * (k % g.per_line), y = g.y0 + k / g.per_line;
            uint8_t want = g.set >> k & 1 ? HW_WHITE : HW_BLUE;
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(wattr(s, x + c, y), want) << "entry " << k;
        }
    EXPECT_EQ(wattr(s, 5, 14), HW_WHITE);
    EXPECT_EQ(wattr(s, 5, 18), HW_WHITE);
}

// Tries both edges of the range, 1 and 47, and their neighbours 0 and 48. No reset is needed
// between cases, since each opening reads the location afresh.
TEST_F(EditUnit, LocationShowsTheCityOrDashes) {
    struct Case {
        uint8_t location;
        const char* shown;
    } cases[] = {
        {1, "    所在地  ： 白沢"},  {47, "    所在地  ： 果津"},  {0, "    所在地  ： －－"},
        {48, "    所在地  ： －－"}, {200, "    所在地  ： －－"}, {255, "    所在地  ： －－"},
    };
    for (const Case& c : cases) {
        b1_rec(GENERAL)[B1_LOCATION] = c.location;
        EXPECT_EQ(wline(open(), 3), c.shown) << "location " << int(c.location);
    }
}

TEST_F(EditUnit, NameAndKanaStayInsideTheirFields) {
    struct Case {
        const char* name;
        const char* kana;
        const char* shown;
    } cases[] = {
        // a kana longer than eight bytes pushes the parenthesis on
        {"岩城", "ｲﾜｷﾉｵｵｷﾐｺﾄ", "    名前(ｶﾅ)： 岩城      （ｲﾜｷﾉｵｵｷﾐｺﾄ）"},
        {"", "", "    名前(ｶﾅ)：           （        ）"},
        // a name that fills its nine bytes without a NUL is not read into the kana
        {"岩城剛士ｱ", "ｲﾜｷ", "    名前(ｶﾅ)： 岩城剛士ｱ （ｲﾜｷ     ）"},
    };
    for (const Case& c : cases) {
        uint8_t* r2 = b2_rec(GENERAL);
        // put_text writes no more than the text and its NUL, so the bytes in front of the
        // formations are cleared first; otherwise the tail of a longer text from the case before
        // would stay in the field.
        std::memset(r2, 0, B2_FORMATIONS);
        put_text(r2 + B2_NAME, B2_NAME_SIZE, c.name);
        put_text(r2 + B2_KANA, B2_KANA_SIZE, c.kana);
        EXPECT_EQ(wline(open(), 2), c.shown) << c.name;
    }
}

// The limit counts the specials of the general opened, whatever the one opened before held:
// Space on a clear special sets it under six and is refused from six on.
TEST_F(EditUnit, CountsTheSetSpecialsAtEveryOpening) {
    // The order of the cases matters: seven set is followed by none, and thirty-two by two, so a
    // count kept from the opening before would refuse a Space that has to work. The full case
    // shows that clearing is not limited.
    struct Case {
        uint32_t specials;
        int count;
        const char* keys; // onto the first clear special, or entry 0 when none is clear
        uint32_t after;
    } cases[] = {
        {0x0000007F, 7, "Right*7", 0x0000007F}, {0, 0, "", 0x00000001},
        {0x80000001, 2, "Right", 0x80000003},   {0xFFFFFFFF, 32, "", 0xFFFFFFFE},
        {0x00010100, 2, "", 0x00010101},
    };
    for (const Case& c : cases) {
        put_u32(b1_rec(GENERAL) + B1_SPECIALS, c.specials);
        ASSERT_EQ(std::popcount(c.specials), c.count) << std::hex << c.specials;
        ASSERT_TRUE(run(std::string("Down*11 ") + c.keys + " Space Esc").done);
        EXPECT_EQ(get_u32(b1_rec(GENERAL) + B1_SPECIALS), c.after) << std::hex << c.specials;
    }
}

TEST_F(EditUnit, OpensWithWarInCyanReverse) {
    CallResult r = run("Esc");
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.frames.size(), 1u);
    expect_only_highlight(r.frames[0], {{18, 4}, 3});
    EXPECT_EQ(wline(r.frames[0], 4), "    武力　  ：    87");
}

TEST_F(EditUnit, FieldCursorWalksDownAndBackWithoutWrapping) {
    const Highlight war{{18, 4}, 3}, intel{{18, 5}, 3}, politics{{18, 6}, 3}, charm{{18, 7}, 3},
        vigor{{18, 8}, 3}, loyalty{{18, 9}, 3}, training{{18, 10}, 3}, morale{{18, 11}, 3},
        valor{{16, 12}, 5}, experience{{16, 13}, 5}, formations{{16, 14}, 5}, specials{{16, 18}, 5};
    // Down in the specials does nothing; Up on war enters war again.
    CallResult r = run("Down*12 Up*12 Esc");
    ASSERT_TRUE(r.done);
    expect_walk(r, {war,        intel, politics,   charm,      vigor,    loyalty,  training,
                    morale,     valor, experience, formations, specials, specials, formations,
                    experience, valor, morale,     training,   loyalty,  vigor,    charm,
                    politics,   intel, war,        war});
}

TEST_F(EditUnit, FormationCursorStartsOnEntryZeroOnReturn) {
    // Right twice in the formations, on into the specials and Up back again.
    CallResult r = run("Down*10 Right*2 Down Down Up Esc");
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.frames.size(), 16u);
    // Frame 12 comes after ten Downs and two Rights, with entry 2 at column 16 + 5 * 2 = 26. The
    // second Down has no effect in the specials, so a single Up returns, and frame 15, taken at
    // Esc, shows the result.
    EXPECT_EQ(first_reverse(r.frames[12]), (Pos{26, 14}));
    EXPECT_EQ(first_reverse(r.frames[15]), (Pos{16, 14}));
}

TEST_F(EditUnit, EachFieldChangesItsOwnBytesOnly) {
    // Each value is one step from what SetUp stored. For the two-byte fields it is the low byte,
    // which lies first; 0x13 is the low byte of the formations set up there.
    const ByteChange cases[] = {
        {"Right Esc", snap_b1(GENERAL, B1_WAR), 88},
        {"Down Right Esc", snap_b1(GENERAL, B1_INTEL), 46},
        {"Down*2 Right Esc", snap_b1(GENERAL, B1_POLITICS), 4},
        {"Down*3 Left Esc", snap_b1(GENERAL, B1_CHARM), 99},
        {"Down*4 Right Esc", snap_b3(GENERAL, B3_VIGOR), 1},
        {"Down*5 Right Esc", snap_b1(GENERAL, B1_LOYALTY), 67},
        {"Down*6 Right Esc", snap_b1(GENERAL, B1_TRAINING), 13},
        {"Down*7 Left Esc", snap_b1(GENERAL, B1_MORALE), 98},
        {"Down*8 Left Esc", snap_b1(GENERAL, B1_VALOR), 0x0F},       // 9999 is 0x270F
        {"Down*9 Right Esc", snap_b1(GENERAL, B1_EXPERIENCE), 0x5A}, // 346 is 0x015A
        // formation 1 is bit 2; bits 0 and 14 stay
        {"Down*10 Right Space Esc", snap_b2(GENERAL, B2_FORMATIONS), 0x13 | 0x04},
        // special 2 is bit 2 of the low byte
        {"Down*11 Right*2 Space Esc", snap_b1(GENERAL, B1_SPECIALS), 0x05},
    };
    expect_each_changes_one_byte(cases);
}

TEST_F(EditUnit, EscFromAnyFieldClosesKeepingChanges) {
    for (int field = 0; field < 12; ++field) {
        reset();
        // War is changed before the cursor moves on, so Esc in a later field must keep an edit
        // made in another one: 87 + 10 = 97.
        std::string keys = "S-Right";
        for (int i = 0; i < field; ++i)
            keys += " Down";
        keys += " Esc";
        CallResult r = run(keys);
        EXPECT_TRUE(r.done) << keys;
        EXPECT_EQ(r.keys_read, size_t(field + 2)) << keys;
        EXPECT_EQ(b1_rec(GENERAL)[B1_WAR], 97) << keys;
    }
}

TEST_F(EditUnit, SixSpecialsAtMostFromNone) {
    put_u32(b1_rec(GENERAL) + B1_SPECIALS, 0);
    // Seven entries, 0 to 6, get a Space. The first six set bits 0 to 5, which is 0x3F; the
    // seventh finds six set and is refused.
    ASSERT_TRUE(run("Down*11 Space Right Space Right Space Right Space Right Space Right Space "
                    "Right Space Esc")
                    .done);
    EXPECT_EQ(get_u32(b1_rec(GENERAL) + B1_SPECIALS), 0x3Fu);
    EXPECT_EQ(std::popcount(get_u32(b1_rec(GENERAL) + B1_SPECIALS)), 6);
}

TEST_F(EditUnit, SevenSpecialsAtOpeningMustFallBelowSixBeforeOneIsSet) {
    // In the last case entries 6 and 5 are cleared, leaving 0x1F with five set. Three Rights from
    // entry 5 reach entry 8, whose bit 0x100 may now be set, giving 0x11F.
    struct Case {
        const char* keys;
        uint32_t specials;
    } cases[] = {
        {"Right*7 Space", 0x7F},             // the eighth is refused
        {"Right*6 Space Right Space", 0x3F}, // one cleared: still six
        {"Right*6 Space Left Space Right*3 Space", 0x11F},
    };
    for (const Case& c : cases) {
        put_u32(b1_rec(GENERAL) + B1_SPECIALS, 0x7F);
        ASSERT_TRUE(run(std::string("Down*11 ") + c.keys + " Esc").done);
        EXPECT_EQ(get_u32(b1_rec(GENERAL) + B1_SPECIALS), c.specials) << c.keys;
    }
}

// Through the whole program: the list shows the change, and storing writes only its bytes.
TEST(EditUnitProgram, ChangeShowsInTheListAndOnlyItsBytesAreStored) {
    ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    const std::string path = dir.file("SAVEDATA.ZV");
    const std::vector<uint8_t> file = read_file(path);
    const int slot = demo::SLOT_TYPICAL, row = 1;
    const int general = present_general(file, slot, row);
    ASSERT_GE(general, 0);
    const size_t war_at = in_file(slot, snap_b1(general, B1_WAR));
    const size_t formations_at = in_file(slot, snap_b2(general, B2_FORMATIONS));
    const uint8_t war = file[war_at];
    // Picks the direction in which a step of ten cannot run into zero: 10 or more goes down, less
    // than 10 goes up to 19 at most. The expected value is then exact for whatever war the demo
    // general has.
    const bool lower = war >= 10;
    const uint8_t changed_to = lower ? war - 10 : war + 10;

    std::string edit = std::to_string(slot) + " 3 Down Return" + (lower ? " S-Left" : " S-Right") +
                       " Down*10 Space Esc";
    con::Screen after;
    // An ASSERT that fails in the helper returns from the helper alone; this wrapper ends the test
    // as well, before `after` is read unfilled.
    ASSERT_NO_FATAL_FAILURE(edit_and_store(dir.path(), edit, after));
    char shown[16];
    std::snprintf(shown, sizeof shown, " %3u ", static_cast<unsigned>(changed_to));
    EXPECT_EQ(cells(after, 3 + row, 27, 5), shown);

    std::vector<uint8_t> expected = file;
    expected[war_at] = changed_to;
    // Space flips the bit, so an exclusive or is right whether or not the demo general had the
    // formation. The bit lies in the low byte, the first of the two in the file.
    expected[formations_at] ^= 1 << FORMATION_BIT_BASE; // formation 0
    EXPECT_EQ(read_file(path), expected);
}

} // namespace
