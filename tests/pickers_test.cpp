/*
 * Drives the three grid pickers and the mark picker with scripted keys, then checks what they
 * drew, which key they handed back and which bits they changed. For the grids, `field_of` finds a
 * bit field inside the tables, `put_set` loads a start value, `call_with_keys` runs the picker
 * through `call`, and `get_set`, `cursor_entry` or `cell_attr` reads the outcome. The tables and
 * the console screen are shared state, so the fixture allocates and frees the tables around each
 * grid test, and each case starts from a reset screen. The mark picker works on a byte of a local
 * array and needs no tables.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "console/conio.h"
#include "console/keys.h"
#include "input/pickers.h"
#include "save/records.h"
#include "save/slots.h"
#include "tests/attributes.h"
#include "tests/harness.h"

namespace {

using namespace zvtest::attributes;
using zvtest::call_with_keys;
using zvtest::line;

constexpr int GENERAL = GENERAL_COUNT - 1; // the last record: a too-wide access runs off the table
constexpr int RULER = 7;

// Hardware attribute bytes of the four cell looks.

enum Picker { JINKEI, SPECIAL, WEAPON };
const char* picker_name(Picker p) {
    return p == JINKEI ? "jinkei" : p == SPECIAL ? "special" : "weapon";
}

// Where each grid's cells are, as the edit screens draw them (window lines, 1-based columns).
struct Layout {
    int count, per_line, x0, w, y0;
};
// A cell is its name plus padding: 5 columns hold two double-width characters and a space, 9 hold
// up to four and a space. In all three grids count is a multiple of per_line, so the last line is
// full.
Layout layout(Picker p) {
    if (p == JINKEI) return {12, 4, 16, 5, 14};
    if (p == SPECIAL) return {32, 8, 16, 5, 18};
    return {6, 3, 18, 9, 14};
}
// 0-based screen line and column of entry k's first cell, in the window (1, 2, 80, 25).
int cell_line(Picker p, int k) {
    return layout(p).y0 + k / layout(p).per_line;
}
int cell_col(Picker p, int k) {
    // The window starts at the first screen column, so one comes off for counting from 0. Jinkei
    // entry 5 starts at 16 - 1 + 5 * (5 % 4) = 20.
    return layout(p).x0 - 1 + layout(p).w * (k % layout(p).per_line);
}

// Works the address out at each call, since the tables are allocated anew for each test and a kept
// pointer would dangle after TearDown. The fields lie in three different tables, so a snapshot has
// to take all three.
uint8_t* field_of(Picker p) {
    if (p == JINKEI) return b2_rec(GENERAL) + B2_FORMATIONS;
    if (p == SPECIAL) return b1_rec(GENERAL) + B1_SPECIALS;
    return bs_rec(RULER) + BS_WEAPONS;
}
// The specials need 32 bits, one for each entry; the other fields are 16 bits wide, and a 32-bit
// read there would bring in the two bytes that follow.
uint32_t get_set(Picker p) {
    return p == SPECIAL ? get_u32(field_of(p)) : get_u16(field_of(p));
}
// Keeps to the widths of get_set: a 32-bit store into a 16-bit field would change the two bytes
// after it, and the test itself would spoil what the snapshots compare.
void put_set(Picker p, uint32_t v) {
    if (p == SPECIAL)
        put_u32(field_of(p), v);
    else
        put_u16(field_of(p), static_cast<uint16_t>(v));
}
uint16_t call(Picker p) {
    if (p == JINKEI) return input_jinkei(field_of(p));
    if (p == SPECIAL) return input_special(field_of(p));
    return input_weapon(field_of(p));
}
// The specials set in the field, which the limit counts; checked for the specials grid only,
// since the other grids' flips leave the specials alone (the table snapshots show that).
void expect_specials_set(Picker p, int count) {
    if (p == SPECIAL) {
        EXPECT_EQ(std::popcount(get_set(p)), count);
    }
}

// The one entry drawn as the cursor (reverse) on a screen; -1 for none, -2 for several.
int cursor_entry(const con::Screen& s, Picker p) {
    // Only the first column of each cell is looked at. A second reversed cell turns found into -2,
    // which then stays, so a cursor left behind on an old cell cannot pass for a single one.
    int found = -1;
    for (int k = 0; k < layout(p).count; ++k)
        if (con::hw_attr(s, cell_line(p, k), cell_col(p, k)) & con::HW_REVERSE)
            found = found == -1 ? k : -2;
    return found;
}

// The attribute of every column of entry k's cell, or 0 when they differ.
uint8_t cell_attr(const con::Screen& s, Picker p, int k) {
    uint8_t a = con::hw_attr(s, cell_line(p, k), cell_col(p, k));
    // The padding columns count too, so a name highlighted without the blanks after it is taken as
    // differing.
    for (int i = 1; i < layout(p).w; ++i)
        if (con::hw_attr(s, cell_line(p, k), cell_col(p, k) + i) != a) return 0;
    return a;
}

struct Snapshot {
    std::vector<uint8_t> b1, b2, bs;
};
Snapshot snapshot() {
    return {{b1, b1 + GENERAL_COUNT * B1_SIZE},
            {b2, b2 + GENERAL_COUNT * B2_SIZE},
            {bs, bs + RULER_COUNT * BS_SIZE}};
}

class Pickers : public testing::Test {
  protected:
    // If the allocation fails, the fatal assertion makes GoogleTest skip the test body, so no test
    // works on tables that are not there.
    void SetUp() override {
        ASSERT_TRUE(alloc_tables());
        // Every byte of the tables holds something, so a stray write shows.
        for (int i = 0; i < GENERAL_COUNT * B1_SIZE; ++i)
            b1[i] = static_cast<uint8_t>(i * 7 + 3);
        // The multipliers are odd, so any 256 bytes in a row are all different and a byte copied
        // over its neighbour shows. Tests that load no start value run on the bits of these
        // patterns.
        for (int i = 0; i < GENERAL_COUNT * B2_SIZE; ++i)
            b2[i] = static_cast<uint8_t>(i * 5 + 1);
        for (int i = 0; i < RULER_COUNT * BS_SIZE; ++i)
            bs[i] = static_cast<uint8_t>(i * 3 + 2);
        prepare_screen();
    }
    void TearDown() override { free_tables(); }
    // SetUp runs once for a test, so loops call this again for each case; otherwise the cells and
    // cursor of the case before would still be on the screen.
    static void prepare_screen() {
        con::reset_screen();
        window(1, 2, 80, 25);
    }
};

// The keys take the cursor to the last entry before Esc, so the text compared is what is left
// after the cursor has been on every cell.
TEST_F(Pickers, DrawsEachGridInTableOrderAcrossLines) {
    struct Case {
        Picker picker;
        const char* keys;
        int first_line;
        std::vector<const char*> lines;
    } cases[] = {
        {JINKEI,
         "Right*11 Esc",
         14,
         {"錐行 鈎行 箕形 鶴翼 ", "魚鱗 偃月 鋒矢 衡軛 ", "長蛇 方円 雁行 水陣 "}},
        {SPECIAL,
         "Right*31 Esc",
         18,
         {"火計 混乱 同討 収拾 仙術 鼓舞 治療 雨乞 ", "天変 消火 落石 占卜 伏兵 幻術 妖術 激励 ",
          "水計 火矢 奮迅 乱射 速攻 藤甲 無双 遠矢 ", "強行 沈着 陣立 水神 反計 土砂 応射 騎射 "}},
        {WEAPON, "Right*5 Esc", 14, {"戦車     筒袖鎧   連弩     ", "強化騎兵 楼船     発石車   "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(picker_name(c.picker));
        prepare_screen();
        put_set(c.picker, 0);
        auto r = call_with_keys(c.keys, [&] { call(c.picker); });
        ASSERT_TRUE(r.done);
        // The blanks before the grid are one byte and one column each, so col also serves as a
        // string length. The names take more bytes than columns, so what comes after them is found
        // by want.size().
        const int col = layout(c.picker).x0 - 1;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            std::string want = std::string(col, ' ') + c.lines[i];
            std::string got = line(con::screen(), c.first_line + static_cast<int>(i));
            EXPECT_EQ(got.substr(0, want.size()), want) << "line " << i;
            EXPECT_EQ(got.find_first_not_of(' ', want.size()), std::string::npos) << "line " << i;
        }
        EXPECT_EQ(line(con::screen(), c.first_line - 1), std::string(80, ' '));
        EXPECT_EQ(line(con::screen(), c.first_line + static_cast<int>(c.lines.size())),
                  std::string(80, ' '));
    }
}

// No case holds a leaving key, so the keys run out while the picker is still reading, and the last
// frame shows where the cursor stands. The fields need no start value, since reverse marks the
// cursor whatever colour the bit gives.
TEST_F(Pickers, CursorMovesThroughTableOrderAndStopsAtTheEnds) {
    struct Case {
        Picker picker;
        const char* keys;
        int cursor;
    } cases[] = {
        {JINKEI, "", 0},
        {JINKEI, "Left", 0},
        {JINKEI, "Right*3", 3},
        {JINKEI, "Right*4", 4}, // end of the first grid line to the start of the second
        {JINKEI, "Right*4 Left", 3},
        {JINKEI, "Right*11 Right", 11},
        {JINKEI, "Right*30 Left*2", 9},
        {SPECIAL, "Left Left", 0},
        {SPECIAL, "Right*8", 8},
        {SPECIAL, "Right*31 Right", 31},
        {SPECIAL, "Right*2 Down", 2}, // Down leaves no other grid, and does nothing here
        {SPECIAL, "Down Right Down Right", 2},
        {SPECIAL, "Right*9 Left*20", 0},
        {WEAPON, "Right*3", 3},
        {WEAPON, "Right*5 Right", 5},
        {WEAPON, "Right*4 Left*2", 2},
        {WEAPON, "Right Return RollUp y Space Space", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << picker_name(c.picker) << ": " << c.keys);
        prepare_screen();
        auto r = call_with_keys(c.keys, [&] { call(c.picker); });
        EXPECT_FALSE(r.done);
        ASSERT_FALSE(r.frames.empty());
        EXPECT_EQ(cursor_entry(r.frames.back(), c.picker), c.cursor);
    }
}

TEST_F(Pickers, LeavingKeysEndThePickerWithNoCursorLeft) {
    struct Case {
        Picker picker;
        const char* keys;
        bool done;
        // Compared only when done is true; the 0 of the other cases is a filler.
        uint16_t result;
    } cases[] = {
        {JINKEI, "Right*2 Esc", true, KEY_ESC},
        {JINKEI, "Up", true, KEY_UP},
        {JINKEI, "Right Down", true, KEY_DOWN},
        {SPECIAL, "Right*9 Esc", true, KEY_ESC},
        {SPECIAL, "Up", true, KEY_UP},
        {SPECIAL, "Down Down", false, 0},
        {SPECIAL, "Down Right Esc", true, KEY_ESC},
        {WEAPON, "Right*4 Esc", true, KEY_ESC},
        {WEAPON, "Up", true, KEY_UP},
        {WEAPON, "Down", true, KEY_DOWN},
        {WEAPON, "Return 0x3C0D", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << picker_name(c.picker) << ": " << c.keys);
        prepare_screen();
        uint16_t result = 0;
        auto r = call_with_keys(c.keys, [&] { result = call(c.picker); });
        EXPECT_EQ(r.done, c.done);
        if (c.done) {
            EXPECT_EQ(result, c.result);
            // The last frame would not do here: it was taken as the leaving key was read, with the
            // cursor still drawn.
            EXPECT_EQ(cursor_entry(con::screen(), c.picker), -1);
        }
    }
}

TEST_F(Pickers, CursorStartsOnEntryZeroAtEveryCall) {
    for (Picker p : {JINKEI, SPECIAL, WEAPON}) {
        SCOPED_TRACE(picker_name(p));
        prepare_screen();
        ASSERT_TRUE(call_with_keys("Right*5 Esc", [&] { call(p); }).done);
        // The screen is not reset between the two calls, so a cursor left on entry 5 by the first
        // would show beside the new one and give -2.
        auto r = call_with_keys("", [&] { call(p); });
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_EQ(cursor_entry(r.frames[0], p), 0);
    }
}

// Entry k is bit k + 1 of the jinkei field, k + 6 of the weapons and k of the specials, so the
// last jinkei entry is 0x1000 and the last weapon 0x0800. The starts 0xE001 and 0xF03F fill
// exactly the bits that belong to no entry, and these must come through unchanged.
TEST_F(Pickers, SpaceFlipsOnlyTheEntrysBit) {
    struct Case {
        Picker picker;
        uint32_t start;
        // The number of specials set in start, checked before the picker runs; it is not read for
        // the other grids.
        int16_t sp_start;
        const char* keys;
        uint32_t expect;
        int16_t sp_expect;
    } cases[] = {
        {JINKEI, 0x0000, 0, "Space", 0x0002, 0},
        {JINKEI, 0x0000, 0, "Right*2 Space", 0x0008, 0},
        {JINKEI, 0x0000, 0, "Right*11 Space", 0x1000, 0},
        {JINKEI, 0xE001, 0, "Right*11 Space", 0xF001, 0},
        {JINKEI, 0xE001, 0, "Space Right*6 Space", 0xE083, 0},
        {JINKEI, 0xFFFF, 0, "Space", 0xFFFD, 0},
        {JINKEI, 0xFFFF, 0, "Right*11 Space", 0xEFFF, 0},
        {JINKEI, 0x1234, 0, "Right*5 Space Space", 0x1234, 0},
        {JINKEI, 0x0000, 0, "Right*4 Space Left Space Right*20 Space", 0x1030, 0},
        {WEAPON, 0xF03F, 0, "Space", 0xF07F, 0},
        {WEAPON, 0x0000, 0, "Right*5 Space", 0x0800, 0},
        {WEAPON, 0xFFFF, 0, "Space", 0xFFBF, 0},
        {WEAPON, 0xFFFF, 0, "Right*5 Space", 0xF7FF, 0},
        {WEAPON, 0x0A40, 0, "Right*3 Space Space", 0x0A40, 0},
        {SPECIAL, 0x00000000, 0, "Space", 0x00000001, 1},
        {SPECIAL, 0x00000000, 0, "Right*31 Space", 0x80000000, 1},
        {SPECIAL, 0x80000001, 2, "Space", 0x80000000, 1},
        {SPECIAL, 0x00010000, 1, "Right*16 Space Space", 0x00010000, 1},
        {SPECIAL, 0x00000000, 0, "Down Space Down", 0x00000001, 1},
        // Six set: a seventh is refused, until one is cleared.
        {SPECIAL, 0x0000003F, 6, "Right*6 Space", 0x0000003F, 6},
        {SPECIAL, 0x0000003F, 6, "Right*5 Space Right Space", 0x0000005F, 6},
        {SPECIAL, 0x0000003F, 6, "Space Right*31 Space Left Space", 0x8000003E, 6},
        // Loaded with seven: they stay, and a new one needs two cleared first.
        {SPECIAL, 0x0000007F, 7, "Right*10 Space", 0x0000007F, 7},
        {SPECIAL, 0x0000007F, 7, "Space Right*10 Space", 0x0000007E, 6},
        {SPECIAL, 0x0000007F, 7, "Space Right Space Right*9 Space", 0x0000047C, 6},
        {SPECIAL, 0xFFFFFFFF, 32, "Right*20 Space Space", 0xFFEFFFFF, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << picker_name(c.picker) << " 0x" << std::hex << c.start << ": " << c.keys);
        prepare_screen();
        put_set(c.picker, c.start);
        expect_specials_set(c.picker, c.sp_start);
        // Taken with the start value in place. That value is put back before the second snapshot,
        // so the picked field compares equal and any difference left is a write outside it.
        Snapshot before = snapshot();
        auto r = call_with_keys(std::string(c.keys) + " Esc", [&] { call(c.picker); });
        ASSERT_TRUE(r.done);
        EXPECT_EQ(get_set(c.picker), c.expect);
        expect_specials_set(c.picker, c.sp_expect);
        // Nothing else in the tables changed.
        put_set(c.picker, c.start);
        Snapshot after = snapshot();
        EXPECT_TRUE(before.b1 == after.b1);
        EXPECT_TRUE(before.b2 == after.b2);
        EXPECT_TRUE(before.bs == after.bs);
    }
}

// The limit is counted from the field the picker is given, as it is at each Space: not from
// what another general's field held, nor from the field as the picker started.
TEST_F(Pickers, SpecialsLimitIsCountedFromTheFieldAtEachFlip) {
    constexpr int OTHER_GENERAL = 0;
    struct Case {
        uint32_t other; // another general's specials, picked first with "Right*6 Space Esc"
        uint32_t start;
        const char* keys;
        uint32_t expect;
    } cases[] = {
        {0, 0xFC000000, "Space", 0xFC000000},                     // six at the far end
        {0, 0x11111100, "Space", 0x11111100},                     // six spread out
        {0, 0x11111100, "Right*8 Space Left Space", 0x11111080},  // one cleared, one set
        {0, 0x0000001F, "Right*5 Space Right Space", 0x0000003F}, // five: one more only
        {0x0000003F, 0, "Space", 0x00000001},                  // the other's six do not count here
        {0x0000001F, 0x0000001F, "Right*5 Space", 0x0000003F}, // nor his flip to six
    };
    uint8_t* other = b1_rec(OTHER_GENERAL) + B1_SPECIALS;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.other << " then " << c.start << ": " << c.keys);
        prepare_screen();
        put_u32(other, c.other);
        // With other at 0x1F this brings the other general to six. A count kept from this call
        // would refuse entry 5 in the next one, which starts with five set and must reach 0x3F.
        ASSERT_TRUE(call_with_keys("Right*6 Space Esc", [&] { input_special(other); }).done);
        put_set(SPECIAL, c.start);
        // From 0x1F, entry 5 makes six and entry 6 is refused. A count taken once as the picker
        // started would still say five and let entry 6 in.
        ASSERT_TRUE(call_with_keys(std::string(c.keys) + " Esc", [&] {
                        input_special(field_of(SPECIAL));
                    }).done);
        EXPECT_EQ(get_set(SPECIAL), c.expect);
    }
}

// Plain cells are white when their bit is set and blue when clear; the cursor is the same
// colour in reverse.
TEST_F(Pickers, CellsShowTheirBitInTheirAttribute) {
    struct Case {
        Picker picker;
        uint32_t start;
        int16_t sp_start;
        const char* keys;
        // May stop short of the grid's end; only the entries listed are checked. The start 0x0004
        // is jinkei entry 1, and 0x0080 is weapon entry 1.
        std::vector<uint8_t> cells; // entries 0, 1, 2 ... in the last frame
    } cases[] = {
        {JINKEI, 0x0004, 0, "", {HW_BLUE_REVERSE}},
        {JINKEI, 0x0004, 0, "Right", {HW_BLUE, HW_WHITE_REVERSE}},
        {JINKEI, 0x0004, 0, "Right*2", {HW_BLUE, HW_WHITE, HW_BLUE_REVERSE}},
        {JINKEI, 0x0004, 0, "Right*2 Space", {HW_BLUE, HW_WHITE, HW_WHITE_REVERSE}},
        {JINKEI, 0x0004, 0, "Right*2 Space Left*2 Space Esc", {HW_WHITE, HW_WHITE, HW_WHITE}},
        {JINKEI, 0x0004, 0, "Right Space Esc", {HW_BLUE, HW_BLUE}},
        {WEAPON, 0x0040, 0, "Space", {HW_BLUE_REVERSE}},
        {WEAPON, 0x0080, 0, "Right Right Left", {HW_BLUE, HW_WHITE_REVERSE, HW_BLUE}},
        {SPECIAL,
         0x0000003F,
         6,
         "Right*6 Space",
         {HW_WHITE, HW_WHITE, HW_WHITE, HW_WHITE, HW_WHITE, HW_WHITE, HW_BLUE_REVERSE}},
        {SPECIAL,
         0x0000003F,
         6,
         "Right*5 Space",
         {HW_WHITE, HW_WHITE, HW_WHITE, HW_WHITE, HW_WHITE, HW_BLUE_REVERSE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << picker_name(c.picker) << ": " << c.keys);
        prepare_screen();
        put_set(c.picker, c.start);
        expect_specials_set(c.picker, c.sp_start);
        auto r = call_with_keys(c.keys, [&] { call(c.picker); });
        // A picker ended by Esc has taken its cursor off the screen, while its last frame still
        // shows it. Without Esc, the last frame holds the effect of the final key.
        const con::Screen& s = r.done ? con::screen() : r.frames.back();
        for (size_t k = 0; k < c.cells.size(); ++k)
            EXPECT_EQ(cell_attr(s, c.picker, static_cast<int>(k)), c.cells[k]) << "entry " << k;
    }
}

// The merchant mark at (16, 15) of the window: screen line 15, columns 15 and 16 (0-based).
TEST(MarkPicker, SpaceFlipsBitZeroAndTheMarkStaysHighlightedUntilLeft) {
    constexpr int X = 16, Y = 15;
    struct Case {
        uint8_t start;
        const char* keys;
        uint8_t expect;
        uint16_t result;
        // There is one for each key read, the leaving key included, as a frame shows the screen
        // before its key acts. Values other than 0 and 1 show ？, so from 2 the flips to 3 and back
        // leave the mark as it was.
        std::vector<const char*> shown; // the mark at each key read
        const char* after;
    } cases[] = {
        {0, "Esc", 0, KEY_ESC, {"×"}, "×"},
        {0, "Space Up", 1, KEY_UP, {"×", "○"}, "○"},
        {1, "Space Space Down", 1, KEY_DOWN, {"○", "×", "○"}, "○"},
        {1, "Left Right Return 1 Esc", 1, KEY_ESC, {"○", "○", "○", "○", "○"}, "○"},
        {2, "Space Space Esc", 2, KEY_ESC, {"？", "？", "？"}, "？"},
        {0xFF, "Space Esc", 0xFE, KEY_ESC, {"？", "？"}, "？"},
    };
    for (const Case& c : cases) {
        // Without the cast the uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int(c.start) << ": " << c.keys);
        con::reset_screen();
        window(1, 2, 80, 25);
        // The bytes on both sides catch a write wider than one byte or beside the mark.
        uint8_t rec[3] = {0x5A, c.start, 0x5A};
        uint16_t result = 0;
        auto r = call_with_keys(c.keys, [&] { result = input_mark(&rec[1], X, Y); });
        ASSERT_TRUE(r.done);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(rec[1], c.expect);
        EXPECT_EQ(rec[0], 0x5A);
        EXPECT_EQ(rec[2], 0x5A);
        // Has to end the test on a mismatch, since the loop below indexes the frames by the length
        // of shown.
        ASSERT_EQ(r.frames.size(), c.shown.size());
        const std::string blank(X - 1, ' ');
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(line(r.frames[i], Y).substr(0, blank.size() + std::strlen(c.shown[i])),
                      blank + c.shown[i])
                << "key " << i;
            EXPECT_EQ(con::hw_attr(r.frames[i], Y, X - 1), HW_CYAN_REVERSE) << "key " << i;
            EXPECT_EQ(con::hw_attr(r.frames[i], Y, X), HW_CYAN_REVERSE) << "key " << i;
        }
        EXPECT_EQ(line(con::screen(), Y).substr(0, blank.size() + std::strlen(c.after)),
                  blank + c.after);
        // Once left, the mark is white for every value, unlike a grid cell, which is blue when its
        // bit is clear.
        EXPECT_EQ(con::hw_attr(con::screen(), Y, X - 1), HW_WHITE);
        EXPECT_EQ(con::hw_attr(con::screen(), Y, X), HW_WHITE);
    }
}

} // namespace
