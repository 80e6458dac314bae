/*
 * Runs the three numeric entry routines, for fields of one, two and four bytes, on scripted keys
 * and checks the value stored, the key returned and the columns drawn. The helpers hide the
 * difference in size: put_value stores the start value, call picks the routine and get_value reads
 * the result back, so one table of cases serves all three. prepare_screen comes before each case,
 * because text or colours left by the case before would be read as this one's. The last test
 * prints numbers without an entry.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "console/conio.h"
#include "console/keys.h"
#include "input/entry.h"
#include "save/records.h"
#include "tests/attributes.h"
#include "tests/harness.h"

namespace {

using namespace zvtest::attributes;
using zvtest::call_with_keys;
using zvtest::line;

enum Routine { CHAR, INT, LONG };
const char* routine_name(Routine r) {
    return r == CHAR ? "char" : r == INT ? "int" : "long";
}

constexpr int FIELD_AT = 2;     // the field's offset inside its guarded buffer
// The buffer in the step test has eight bytes, so even a four-byte field at offset 2 has two guard
// bytes on either side.
constexpr uint8_t GUARD = 0xA5; // bytes around the field that no routine may touch

int field_bytes(Routine r) {
    return r == CHAR ? 1 : r == INT ? 2 : 4;
}

// Cuts the value to the field's width and leaves its neighbours alone, so the guard bytes survive
// the set-up. A start value has to fit its routine: 300 given for CHAR would be stored as 44.
void put_value(uint8_t* f, Routine r, uint32_t v) {
    if (r == CHAR) put_u8(f, static_cast<uint8_t>(v));
    if (r == INT) put_u16(f, static_cast<uint16_t>(v));
    if (r == LONG) put_u32(f, v);
}

uint32_t get_value(const uint8_t* f, Routine r) {
    return r == CHAR ? get_u8(f) : r == INT ? get_u16(f) : get_u32(f);
}

// input_char and input_long take no minimum, so `min` reaches input_int alone and the cases for
// the other two keep it at 0. The maximum of input_char is 16 bits wide, which lets cases give a
// one-byte field a maximum of 300 or 0xFFFF.
uint16_t call(Routine r, uint8_t* f, uint32_t min, uint32_t max, int x, int y) {
    if (r == CHAR) return input_char(f, static_cast<uint16_t>(max), x, y);
    if (r == INT) return input_int(f, static_cast<uint16_t>(min), static_cast<uint16_t>(max), x, y);
    return input_long(f, max, x, y);
}

void prepare_screen() {
    con::reset_screen();
    window(1, 2, 80, 25);
}

struct StepCase {
    Routine routine;
    uint32_t start, min, max;
    uint8_t mods;
    uint16_t key;
    uint32_t expect;
};

constexpr uint8_t NONE = 0, S = MOD_SHIFT, C = MOD_CTRL, G = MOD_GRPH;
constexpr uint8_t CAPS = 0x02, KANA = 0x04; // held bits that must make no difference
constexpr uint16_t L = KEY_LEFT, R = KEY_RIGHT;

// The modifiers set the step: 1 with none and 10 with S; in the wider fields also 100 with C, 1000
// with C | S and 10000 with G; in the four-byte field 100000 with G | S. Other combinations step
// by 1. Right is held to the maximum but ignores the minimum, so 7 becomes 8 under a minimum of
// 50. Left is held to the minimum but ignores the maximum, so 120 becomes 119 over a maximum of
// 100.
const StepCase step_cases[] = {
    // Every row of the step table, both ways, and the combinations it does not list.
    {CHAR, 50, 0, 100, NONE, R, 51},
    {CHAR, 50, 0, 100, S, R, 60},
    {CHAR, 50, 0, 100, S, L, 40},
    {CHAR, 50, 0, 100, C, R, 51},
    {CHAR, 50, 0, 100, C, L, 49},
    {CHAR, 50, 0, 100, C | S, R, 51},
    {CHAR, 50, 0, 100, G, R, 51},
    {CHAR, 50, 0, 100, G | S, L, 49},
    {CHAR, 50, 0, 100, C | G, R, 51},
    {CHAR, 50, 0, 100, C | G | S, R, 51},
    {INT, 20000, 0, 60000, NONE, L, 19999},
    {INT, 20000, 0, 60000, S, R, 20010},
    {INT, 20000, 0, 60000, C, R, 20100},
    {INT, 20000, 0, 60000, C | S, L, 19000},
    {INT, 20000, 0, 60000, G, R, 30000},
    {INT, 20000, 0, 60000, G, L, 10000},
    {INT, 20000, 0, 60000, G | S, R, 20001},
    {INT, 20000, 0, 60000, C | G, R, 20001},
    {INT, 20000, 0, 60000, C | G | S, L, 19999},
    {LONG, 500000, 0, 3000000, NONE, R, 500001},
    {LONG, 500000, 0, 3000000, S, L, 499990},
    {LONG, 500000, 0, 3000000, C, R, 500100},
    {LONG, 500000, 0, 3000000, C | S, R, 501000},
    {LONG, 500000, 0, 3000000, G, R, 510000},
    {LONG, 500000, 0, 3000000, G | S, R, 600000},
    {LONG, 500000, 0, 3000000, G | S, L, 400000},
    {LONG, 500000, 0, 3000000, C | G, R, 500001},
    {LONG, 500000, 0, 3000000, C | G | S, L, 499999},
    // CAPS and KANA are masked off.
    {INT, 20000, 0, 60000, S | CAPS | KANA, R, 20010},
    {LONG, 500000, 0, 3000000, CAPS | KANA, R, 500001},
    // At and beyond the maximum; a step larger than the room left.
    {CHAR, 100, 0, 100, NONE, R, 100},
    {CHAR, 100, 0, 100, S, R, 100},
    {CHAR, 95, 0, 100, S, R, 100},
    {CHAR, 120, 0, 100, NONE, R, 100},
    {CHAR, 120, 0, 100, NONE, L, 119},
    {CHAR, 255, 0, 100, S, L, 245},
    {CHAR, 250, 0, 300, S, R, 255}, // a byte never wraps, whatever maximum it is given
    {CHAR, 255, 0, 0xFFFF, NONE, R, 255},
    {INT, 65535, 0, 60000, NONE, R, 60000},
    {INT, 65530, 0, 65535, G, R, 65535},
    {LONG, 2950000, 0, 3000000, G | S, R, 3000000},
    {LONG, 0xFFFFFFF0, 0, 3000000, NONE, L, 0xFFFFFFEF},
    {LONG, 0xFFFFFFF0, 0, 3000000, NONE, R, 3000000},
    {LONG, 0xFFFFFFFA, 0, 0xFFFFFFFF, G, R, 0xFFFFFFFF},
    // Below the step and the minimum.
    {CHAR, 5, 0, 100, S, L, 0},
    {CHAR, 5, 0, 100, NONE, L, 4},
    {CHAR, 0, 0, 100, NONE, L, 0},
    {INT, 55, 50, 999, S, L, 50},
    {INT, 7, 50, 999, S, L, 50},
    {INT, 7, 50, 999, NONE, R, 8},
    {INT, 60, 50, 999, S, L, 50},
    {INT, 61, 50, 999, S, L, 51},
    {INT, 9, 0, 999, S, L, 0},
    {LONG, 0, 0, 3000000, G | S, R, 100000},
    {LONG, 99999, 0, 3000000, G | S, L, 0},
    // Keys that do not step: the value stays and the entry goes on.
    {CHAR, 50, 0, 100, S, KEY_RETURN, 50},
    {INT, 500, 0, 999, NONE, KEY_SPACE, 500},
    {LONG, 500, 0, 3000000, G, pc98_key_for_char('7'), 500},
};

// The cases near the top of a width catch a sum that wraps before it is compared with the maximum:
// 65530 + 10000 would be 9994 in 16 bits, yet 65535 is expected.
TEST(NumericEntry, StepsByModifiersAndLimits) {
    for (const StepCase& c : step_cases) {
        SCOPED_TRACE(testing::Message() << routine_name(c.routine) << " start " << c.start
                                        << " min " << c.min << " max " << c.max << " mods 0x"
                                        << std::hex << int(c.mods) << " key 0x" << c.key);
        prepare_screen();
        std::array<uint8_t, 8> buf;
        buf.fill(GUARD);
        uint8_t* f = buf.data() + FIELD_AT;
        put_value(f, c.routine, c.start);
        uint16_t result = 0;
        // Key events given with their modifier bytes, as a keyboard delivers them.
        std::vector<KeyEvent> keys = {{c.key, c.mods}, {KEY_ESC, NONE}};
        // `done` stays false when the keys run out inside the routine, so it proves that the entry
        // returned; the key it returned is kept outside the lambda for the check below.
        bool done = call_with_keys(std::move(keys), [&] {
                        result = call(c.routine, f, c.min, c.max, 18, 4);
                    }).done;
        EXPECT_TRUE(done);
        EXPECT_EQ(result, KEY_ESC);
        EXPECT_EQ(get_value(f, c.routine), c.expect);
        // For INT the field is bytes 2 and 3, so bytes 0, 1 and 4 to 7 are compared; a store of
        // four bytes instead of two would show at byte 4.
        for (int i = 0; i < static_cast<int>(buf.size()); ++i)
            if (i < FIELD_AT || i >= FIELD_AT + field_bytes(c.routine)) {
                EXPECT_EQ(buf[i], GUARD) << "byte " << i;
            }
    }
}

// Several keys in one entry, in the script notation: every step lands in the field.
TEST(NumericEntry, StepsAccumulateAcrossKeys) {
    // The first case runs 10, 20, 30, 31, 30, 29, 30. In the second the field is at its maximum of
    // 10000 after one key, so the next two add nothing, and 9900, 9910, 9909 follow. The third is
    // stopped at its minimum of 300 and then goes to 310 and 311.
    struct Case {
        Routine routine;
        uint32_t start, min, max;
        const char* keys;
        uint32_t expect;
    } cases[] = {
        {CHAR, 0, 0, 100, "S-Right*3 Right C-Left GS-Left CG-Right", 30},
        {INT, 0, 0, 10000, "G-Right CS-Right*2 C-Left S-Right Left", 9909},
        {INT, 400, 300, 999, "CS-Left S-Right Right", 311},
        {LONG, 0, 0, 8000000, "GS-Right*3 G-Right CS-Left S-Right", 309010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        prepare_screen();
        std::array<uint8_t, 4> f{};
        put_value(f.data(), c.routine, c.start);
        auto r = call_with_keys(std::string(c.keys) + " Esc",
                                [&] { call(c.routine, f.data(), c.min, c.max, 18, 4); });
        EXPECT_TRUE(r.done);
        EXPECT_EQ(get_value(f.data(), c.routine), c.expect);
    }
}

TEST(NumericEntry, ReturnsTheLeavingKeyAndIgnoresOthers) {
    struct Case {
        const char* keys;
        bool done;
        uint16_t result;
        size_t keys_read;
    } cases[] = {
        {"Esc", true, KEY_ESC, 1},
        {"Up", true, KEY_UP, 1},
        {"Down", true, KEY_DOWN, 1},
        {"Return Space 5 RollUp RollDown y Down", true, KEY_DOWN, 7},
        {"Return Space 5", false, 0, 3},
    };
    for (Routine routine : {CHAR, INT, LONG})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << routine_name(routine) << ": " << c.keys);
            prepare_screen();
            std::array<uint8_t, 4> f{};
            put_value(f.data(), routine, 42);
            uint16_t result = 0;
            auto r =
                call_with_keys(c.keys, [&] { result = call(routine, f.data(), 0, 100, 18, 4); });
            // The last script has no leaving key: its three keys are used up while the routine
            // still waits, so it does not return and `result` means nothing.
            EXPECT_EQ(r.done, c.done);
            if (c.done) {
                EXPECT_EQ(result, c.result);
            }
            // Shows that ignored keys are read and dropped one at a time: the fourth script passes
            // over six keys before Down ends the entry.
            EXPECT_EQ(r.keys_read, c.keys_read);
            EXPECT_EQ(get_value(f.data(), routine), 42u);
        }
}

// The value at (x, y) of the window (1, 2, 80, 25): screen line y, column x - 1 (0-based).
TEST(NumericEntry, DrawsTheValueHighlightedThenWhite) {
    // Right adds one to the start value, except for 100, which is already at its maximum and is
    // drawn again unchanged. 123456789 has more digits than the seven columns of its size and is
    // shown whole.
    struct Case {
        Routine routine;
        uint32_t start, max;
        int x, y;
        const char* shown; // while the entry runs, after one Right
        const char* after; // after the leaving key
    } cases[] = {
        {CHAR, 7, 100, 18, 4, "  8", "  8"},
        {CHAR, 100, 100, 20, 11, "100", "100"},
        {INT, 42, 60000, 16, 12, "   43", "   43"},
        {INT, 59999, 60000, 16, 13, "60000", "60000"},
        {LONG, 0, 8000000, 16, 7, "      1", "      1"},
        {LONG, 7999999, 8000000, 16, 7, "8000000", "8000000"},
        {LONG, 123456788, 123456789, 18, 10, "123456789", "123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        prepare_screen();
        std::array<uint8_t, 4> f{};
        put_value(f.data(), c.routine, c.start);
        // frames[0] is the screen when Right is read and frames[1] when Down is read, after the
        // step. What the entry leaves behind is in no frame, so it is read from con::screen()
        // afterwards.
        auto r = call_with_keys("Right Down", [&] {
            call(c.routine, f.data(), 0, c.max, c.x, c.y);
            cputs("|"); // what follows the entry is printed in the attribute it leaves
        });
        ASSERT_TRUE(r.done);
        ASSERT_EQ(r.frames.size(), 2u);
        const int len = static_cast<int>(std::strlen(c.shown));
        const int col = c.x - 1;
        EXPECT_EQ(line(r.frames[1], c.y).substr(col, len), c.shown);
        EXPECT_EQ(line(r.frames[1], c.y).substr(0, col), std::string(col, ' '));
        EXPECT_EQ(line(r.frames[1], c.y).substr(col + len, 1), " ");
        // The bar right behind the value shows where the entry leaves the cursor: one column past
        // the last digit.
        EXPECT_EQ(line(con::screen(), c.y).substr(col, len + 1), std::string(c.after) + "|");
        // The highlight covers the padding too, so the loop runs over the full width: five cells
        // for 43 in a two-byte field.
        for (int i = 0; i < len; ++i) {
            EXPECT_EQ(con::hw_attr(r.frames[0], c.y, col + i), HW_CYAN_REVERSE) << i;
            EXPECT_EQ(con::hw_attr(r.frames[1], c.y, col + i), HW_CYAN_REVERSE) << i;
            EXPECT_EQ(con::hw_attr(con::screen(), c.y, col + i), HW_WHITE) << i;
        }
        EXPECT_EQ(con::hw_attr(con::screen(), c.y, col + len), HW_WHITE);
        EXPECT_EQ(con::hw_attr(r.frames[1], c.y, col - 1), HW_WHITE);
    }
}

// A stored value wider than the field that steps down to a narrower one leaves no stale digit.
TEST(NumericEntry, NarrowerValueBlanksTheColumnsItNoLongerCovers) {
    // In the first case ten digits over the maximum drop to the seven of 8000000, so three columns
    // must go blank; in the second, nine digits drop to seven. The third steps twice within eight
    // digits and has nothing to blank.
    struct Case {
        Routine routine;
        uint32_t start, max;
        const char* keys;
        const char* shown; // the value's columns and the two after them
    } cases[] = {
        {LONG, 4294967295u, 8000000, "Right Down", "8000000     "},
        {LONG, 123456789, 3000000, "GS-Right Esc", "3000000    "},
        {LONG, 12345678, 99999999, "Left Left Up", "12345676 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        prepare_screen();
        std::array<uint8_t, 4> f{};
        put_value(f.data(), c.routine, c.start);
        gotoxy(30, 7);
        cputs("|"); // text beyond the blanked columns stays
        auto r = call_with_keys(c.keys, [&] { call(c.routine, f.data(), 0, c.max, 16, 7); });
        ASSERT_TRUE(r.done);
        const std::string shown = line(con::screen(), 7);
        EXPECT_EQ(shown.substr(15, std::strlen(c.shown)), c.shown);
        EXPECT_EQ(shown.substr(29, 1), "|");
        // Ten columns hold the longest 32-bit value. The blanked ones must lose the reverse
        // attribute as well as their digits, or a coloured gap would stay behind the number.
        for (int col = 15; col < 15 + 10; ++col)
            EXPECT_EQ(con::hw_attr(con::screen(), 7, col), HW_WHITE) << col;
    }
}

// The one table of the three sizes' columns: a value fills at least its size's columns,
// right-aligned, and one wider than them is printed whole, its columns returned.
TEST(NumericEntry, PrintNumberUsesTheColumnsOfTheFieldsSize) {
    // The least widths are 3, 5 and 7 columns. 255 and 65535 are the largest values of their sizes
    // and just fit; 9999999 fills seven columns and 10000000 is the first to go past them.
    struct Case {
        NumberSize size;
        uint32_t value;
        const char* shown;
    } cases[] = {
        {NumberSize::byte, 0, "  0"},
        {NumberSize::byte, 255, "255"},
        {NumberSize::word, 7, "    7"},
        {NumberSize::word, 65535, "65535"},
        {NumberSize::dword, 0, "      0"},
        {NumberSize::dword, 9999999, "9999999"},
        {NumberSize::dword, 10000000, "10000000"},
        {NumberSize::dword, 4294967295u, "4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        prepare_screen();
        std::array<uint8_t, 4> f{};
        // put_value goes by Routine, so the size is turned into the routine of the same width; a
        // mismatch would have print_number read a different number of bytes than were stored.
        Routine r = c.size == NumberSize::byte ? CHAR : c.size == NumberSize::word ? INT : LONG;
        put_value(f.data(), r, c.value);
        gotoxy(16, 7);
        // The returned width counts the padding: 7 in a two-byte field returns 5.
        EXPECT_EQ(print_number(f.data(), c.size), static_cast<int>(std::strlen(c.shown)));
        EXPECT_EQ(line(con::screen(), 7).substr(15, std::strlen(c.shown) + 1),
                  std::string(c.shown) + " ");
    }
}

} // namespace
