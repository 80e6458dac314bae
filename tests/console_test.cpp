// The emulated console: window, cursor, output, clearing, rectangle moves, attributes, keys.
#include <gtest/gtest.h>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/platform.h"
#include "console/script.h"
#include "console/sjis.h"
#include "console/sjtext.h"
#include "tests/attributes.h"
#include "tests/harness.h"

using con::Screen;
using namespace zvtest::attributes;
using zvtest::line;

namespace {

// Drives the emulated console through its conio-style calls and checks the screen state they leave
// behind. SetUp puts the shared screen back to its starting state before each test, so text,
// window and attribute from one test do not reach the next. Tests set a window, cursor or
// attribute, write, then read the result through con::screen(). The calls take one-based x, y with
// the column first, relative to the window for gotoxy, while the accessors here take a zero-based
// line, then column. Key tests run their body under a scripted key list and examine how that run
// ended.
class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        con::reset_screen();
        textmode(0);
    }
    const Screen& s() { return con::screen(); }
    uint16_t text(int l, int c) { return s().text[con::cell_index(l, c)]; }
    uint8_t attr(int l, int c) { return con::hw_attr(s(), l, c); }
    int cx() { return s().cursor_x; }
    int cy() { return s().cursor_y; }
};

TEST_F(Console, LiteralsBecomeShiftJisBytes) {
    EXPECT_STREQ(
        SJ("未セーブデータです．"),
        "\x96\xA2\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xC5\x82\xB7\x81\x44");
    // Half-width katakana take one byte each, so the first five characters give five bytes, while
    // the full-width colon and minus take two each.
    EXPECT_STREQ(SJ("ﾎﾟｲﾝﾄ ：－"), "\xCE\xDF\xB2\xDD\xC4 \x81\x46\x81\x7C");
    EXPECT_STREQ(SJ("\x86\xA2→"), "\x86\xA2\x81\xA8"); // raw PC-98 bytes pass through
}

// The pairs sit at the edges of the ranges: 0x9FFC and 0xE040 lie on either side of the gap in the
// lead bytes, yet give adjacent JIS rows 0x5E and 0x5F. A trail of 0x9F or more selects the second
// row of a lead byte, so 0x889F gives row 0x30 and cell 0x9F - 0x7E = 0x21.
TEST_F(Console, ShiftJisAndJisConvertBothWays) {
    struct Case {
        uint16_t sjis, jis;
    } cases[] = {{0x8140, 0x2121}, {0x817C, 0x215D}, {0x86A2, 0x2C24}, {0x889F, 0x3021},
                 {0x9FFC, 0x5E7E}, {0xE040, 0x5F21}, {0xEB9F, 0x7621}, {0xEBDD, 0x765F},
                 {0xEBE1, 0x7663}, {0xEBFC, 0x767E}};
    for (const Case& c : cases) {
        EXPECT_EQ(con::sjis_to_jis(c.sjis), c.jis) << std::hex << c.sjis;
        EXPECT_EQ(con::jis_to_sjis(c.jis), c.sjis) << std::hex << c.jis;
    }
    // Checked in one direction only, because cell 0x7F is outside the JIS range 0x21 to 0x7E.
    EXPECT_EQ(con::sjis_to_jis(0xEBFD), 0x767F); // one past the trail range, as the loader uses it
}

// Value bits 1, 2 and 4 become hardware bits 0x20, 0x80 and 0x40, and 0x01 is set throughout. Bits
// 0x100, 0x200, 0x400 and 0x800 add 0x02, 0x04, 0x08 and 0x10, so 0x203 gives 0x20 + 0x80 + 0x04 +
// 0x01 = 0xA5. Bit 0x008 adds nothing in these cases.
TEST_F(Console, AttributesBecomeHardwareBytes) {
    struct Case {
        int value;
        uint8_t hw;
    } cases[] = {{0x00F, 0xE1}, {0x00E, 0xC1}, {0x001, 0x21}, {0x003, 0xA1}, {0x004, 0x41},
                 {0x002, 0x81}, {0x005, 0x61}, {0x000, 0x01}, {0x203, 0xA5}, {0x204, 0x45},
                 {0x403, 0xA9}, {0x10F, 0xE3}, {0x80F, 0xF1}, {0x20F, 0xE5}};
    for (const Case& c : cases) {
        // The attribute is applied as characters are written, so it has to be set before cputs.
        textattr(c.value);
        gotoxy(1, 1);
        cputs("A");
        EXPECT_EQ(attr(0, 0), c.hw) << std::hex << c.value;
    }
}

TEST_F(Console, GotoxyIsWindowRelativeAndIgnoresOutside) {
    window(40, 2, 80, 25);
    EXPECT_EQ(cx(), 39);
    EXPECT_EQ(cy(), 1);
    gotoxy(3, 5);
    EXPECT_EQ(cx(), 41);
    EXPECT_EQ(cy(), 5);
    // The window is 41 columns by 24 lines, so 42 and 25 are each one too far, and 0 is one too
    // low. A refused move leaves both coordinates alone, even when one of them was valid.
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {42, 1}, {1, 25}, {-3, 4}}) {
        gotoxy(x, y);
        EXPECT_EQ(cx(), 41) << x << "," << y;
        EXPECT_EQ(cy(), 5) << x << "," << y;
    }
    gotoxy(41, 24);
    EXPECT_EQ(cx(), 79);
    EXPECT_EQ(cy(), 24);
}

TEST_F(Console, NewlineKeepsColumnReturnGoesToWindowLeft) {
    window(10, 2, 80, 25);
    gotoxy(5, 3);
    cprintf("ab\ncd");
    EXPECT_EQ(line(s(), 3).substr(13, 2), "ab");
    EXPECT_EQ(line(s(), 4).substr(15, 2), "cd");
    cprintf("\rX");
    EXPECT_EQ(text(4, 9), 'X');
    cprintf("\r\n");
    EXPECT_EQ(cx(), 9);
    EXPECT_EQ(cy(), 5);
}

TEST_F(Console, OutputWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
    window(1, 2, 10, 4);
    // Ten characters fill the window's first line and the other two continue at its left edge, one
    // line down.
    cputs("0123456789ab");
    EXPECT_EQ(line(s(), 1).substr(0, 10), "0123456789");
    EXPECT_EQ(line(s(), 2).substr(0, 2), "ab");
    gotoxy(1, 3);
    cputs("last line!");
    // writing the last cell of the last line scrolls the window up one line
    EXPECT_EQ(line(s(), 1).substr(0, 10), "ab        ");
    EXPECT_EQ(line(s(), 2).substr(0, 10), "last line!");
    EXPECT_EQ(line(s(), 3).substr(0, 10), "          ");
    EXPECT_EQ(cx(), 0);
    EXPECT_EQ(cy(), 3);
    EXPECT_EQ(line(s(), 0).substr(0, 10), "          "); // outside the window: untouched
}

TEST_F(Console, NewlineAtTheBottomScrollsOnlyTheWindow) {
    gotoxy(1, 1);
    cputs("title");
    window(1, 2, 80, 25);
    gotoxy(1, 24);
    cputs("bottom");
    cputs("\n");
    EXPECT_EQ(line(s(), 0).substr(0, 5), "title");
    EXPECT_EQ(line(s(), 23).substr(0, 6), "bottom");
    EXPECT_EQ(cy(), 24);
}

TEST_F(Console, CharacterWidths) {
    gotoxy(1, 1);
    cputs(SJ("Aｱ全"));
    cputs("\x85\x40\x86\x9E"); // PC-98 half-width rows: one cell each
    cputs("\x86\xA2");         // a full-width line piece: two cells
    // The cells add up as 1 + 1 + 2 for the first string, 1 + 1 for the half-width codes and 2 for
    // the line piece.
    EXPECT_EQ(cx(), 8);
    EXPECT_EQ(view_cell(s(), 0, 2).kind, con::CellKind::wide_left);
    EXPECT_EQ(view_cell(s(), 0, 3).kind, con::CellKind::wide_right);
    EXPECT_EQ(view_cell(s(), 0, 4).kind, con::CellKind::half_jis);
    EXPECT_EQ(view_cell(s(), 0, 5).kind, con::CellKind::half_jis);
    // 0x869E has no Unicode counterpart: a placeholder in its one cell
    EXPECT_EQ(line(s(), 0).substr(0, 14), "Aｱ全!\xEF\xBF\xBD\xE2\x94\x80");
}

TEST_F(Console, TwoCellCharacterInTheLastColumnWrapsFirst) {
    window(1, 2, 10, 25);
    // Only column 9 is left on this line. The character is not split: that cell stays blank and
    // both halves go to columns 0 and 1 of the next line.
    gotoxy(10, 1);
    cputs(SJ("全"));
    EXPECT_EQ(text(1, 9), ' ');
    EXPECT_EQ(view_cell(s(), 2, 0).kind, con::CellKind::wide_left);
    EXPECT_EQ(cx(), 2);
    EXPECT_EQ(cy(), 2);
}

TEST_F(Console, ControlAndBrokenBytesAreKeptAsPlaceholderCells) {
    gotoxy(1, 1);
    // The lead byte 0x81 is followed by a space, which is no valid trail, so the lead gets a
    // placeholder and the space keeps its own cell. The lead byte 0x9B is followed directly by the
    // terminator, which must not be consumed as its trail.
    const char bytes[] = {'\x1B', '[',    '\x07', '\x7F', '\x80', '\xA0',
                          '\xFD', '\xFF', '\x81', ' ',    '\x9B', '\0'};
    cputs(bytes);
    const con::CellKind P = con::CellKind::placeholder, A = con::CellKind::ank;
    con::CellKind expect[] = {P, A, P, P, P, P, P, P, P, A, P};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(view_cell(s(), 0, c).kind, expect[c]) << c;
    for (int c = 0; c < 11; ++c) {
        con::CellText t = con::cell_text(s(), 0, c);
        for (int i = 0; i < t.len; ++i) {
            // Plain char may be signed, and then UTF-8 bytes from 0x80 up would be negative and
            // count as below 0x20.
            unsigned char b = static_cast<unsigned char>(t.utf8[i]);
            EXPECT_FALSE(b < 0x20 || b == 0x7F) << c;
            // UTF-8 encodes U+0080 to U+009F as 0xC2 followed by 0x80 to 0x9F, so a second byte of
            // 0xA0 or more rules them out.
            if (i == 1 && static_cast<unsigned char>(t.utf8[0]) == 0xC2) {
                EXPECT_GE(b, 0xA0) << c; // no C1 control
            }
        }
    }
}

TEST_F(Console, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
    gotoxy(1, 1);
    cputs(SJ("全角"));
    // Column 2 is the right half of the first character. Its left half turns into a space, and the
    // neighbour in columns 3 and 4 is untouched.
    gotoxy(2, 1);
    cputs("x");
    EXPECT_EQ(line(s(), 0).substr(0, 5), " x角");
}

TEST_F(Console, ClrscrClearsTheWindowInTheNormalAttribute) {
    // A non-default attribute is left active so that the check after clrscr can tell the normal
    // attribute from the current one.
    textattr(0x204);
    cputs("title");
    window(1, 2, 80, 25);
    gotoxy(5, 5);
    cputs("text");
    clrscr();
    EXPECT_EQ(line(s(), 0).substr(0, 5), "title");
    EXPECT_EQ(line(s(), 5), std::string(80, ' '));
    EXPECT_EQ(attr(5, 4), HW_WHITE);
    EXPECT_EQ(cx(), 0);
    EXPECT_EQ(cy(), 1);
}

TEST_F(Console, ClreolClearsToTheWindowEdgeOnly) {
    gotoxy(1, 3);
    cputs(std::string(80, 'x').c_str());
    window(40, 2, 60, 25);
    // The cursor lands on column 39 + 4 = 43. The window ends at column 59, so 17 cells are
    // cleared and the 20 beyond it keep their text.
    gotoxy(5, 2);
    clreol();
    EXPECT_EQ(line(s(), 2), std::string(43, 'x') + std::string(17, ' ') + std::string(20, 'x'));
    EXPECT_EQ(cx(), 43); // the cursor stays
}

TEST_F(Console, MovetextCopiesCharactersAndAttributesWithOverlap) {
    for (int l = 1; l <= 6; ++l) {
        gotoxy(1, l);
        textattr(l);
        cprintf("row%d", l);
    }
    movetext(1, 2, 4, 6, 1, 1); // up one line
    for (int l = 0; l < 5; ++l)
        EXPECT_EQ(line(s(), l).substr(0, 4), "row" + std::to_string(l + 2));
    EXPECT_EQ(attr(0, 0), HW_GREEN);              // row2's green came along
    EXPECT_EQ(line(s(), 5).substr(0, 4), "row6"); // the source's last line stays
    // Source and destination overlap downwards here. Copying line by line from the top would
    // overwrite rows before they were read and repeat row2 all the way down.
    movetext(1, 1, 4, 5, 1, 2);                   // down one line
    for (int l = 1; l < 6; ++l)
        EXPECT_EQ(line(s(), l).substr(0, 4), "row" + std::to_string(l + 1));
    movetext(1, 1, 4, 1, 77, 1); // copied to the right edge
    EXPECT_EQ(line(s(), 0).substr(76, 4), "row2");
    // Four columns from 78 would end at 81. A copy clipped to the screen would leave "rrow" in the
    // last four cells, so the unchanged "row2" shows that nothing was written.
    movetext(1, 2, 4, 2, 78, 1); // would leave the screen: nothing happens
    EXPECT_EQ(line(s(), 0).substr(76, 4), "row2");
}

TEST_F(Console, CursorShapeFunctionKeysAndSystemByte) {
    EXPECT_TRUE(s().fkey_line);
    pc98fkeyoff();
    EXPECT_FALSE(s().fkey_line);
    pc98fkeyon();
    EXPECT_TRUE(s().fkey_line);
    _setcursortype(NOCURSOR);
    EXPECT_EQ(s().cursor_shape, con::CursorShape::hidden);
    _setcursortype(BLOCKCURSOR);
    EXPECT_EQ(s().cursor_shape, con::CursorShape::block);
    EXPECT_EQ(*sysbyte_0500() & 0x10, 0x10);
    // tvram points at the screen's own attribute storage and is indexed by the same cell_index.
    EXPECT_EQ(tvram, s().attr.data()); // the attribute plane from the start, with no set-up
    EXPECT_EQ(tvram[con::cell_index(0, 0)], HW_WHITE);
}

TEST_F(Console, KeysAndModifiersComeFromTheFrontEnd) {
    uint16_t keys[3];
    uint8_t mods[3];
    int ch = 0;
    auto r = zvtest::call_with_keys("CS-Right G-y Return", [&] {
        for (int i = 0; i < 2; ++i) {
            keys[i] = pc98key(PC98KEY_READ);
            // The modifier state belongs to the key just read, so it is asked for before the next
            // read.
            mods[i] = static_cast<uint8_t>(pc98key(PC98KEY_SHIFT_STATE));
        }
        ch = getch();
    });
    // The arrays are filled only as the keys are read, so nothing below is meaningful unless the
    // body ran to its end.
    ASSERT_TRUE(r.done);
    EXPECT_EQ(keys[0], KEY_RIGHT);
    EXPECT_EQ(mods[0], MOD_CTRL | MOD_SHIFT);
    EXPECT_EQ(keys[1], 0x1579);
    EXPECT_EQ(mods[1], MOD_GRPH);
    EXPECT_EQ(ch, 0x0D);
    EXPECT_EQ(r.frames.size(), 3u); // the screen is presented at every key read
}

TEST_F(Console, ScriptNotation) {
    std::string err;
    // A repeat count may stand on either side of the name. The letter's case changes only the low
    // byte, 0x79 for y and 0x59 for Y, and modifiers are kept apart from the key code.
    auto keys =
        con::parse_keys("Down*3 2*Up Esc Return Space Left RollUp PgUp 3 y Y 0x1233 GS-Left", &err);
    EXPECT_TRUE(err.empty()) << err;
    std::vector<uint16_t> expect = {
        KEY_DOWN, KEY_DOWN,    KEY_DOWN,      KEY_UP, KEY_UP, KEY_ESC, KEY_RETURN, KEY_SPACE,
        KEY_LEFT, KEY_ROLL_UP, KEY_ROLL_DOWN, 0x0333, 0x1579, 0x1559,  0x1233,     KEY_LEFT};
    ASSERT_EQ(keys.size(), expect.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i].key, expect[i]) << i;
    EXPECT_EQ(keys.back().mods, MOD_GRPH | MOD_SHIFT);
    EXPECT_TRUE(con::parse_keys("Dwn", &err).empty());
    EXPECT_EQ(err, "unknown key: Dwn");
}

// The end of a run, by the keys running out or by the program's exit, unwinds the stack: what
// the routines on the way hold is destroyed.
TEST_F(Console, AnEndedRunUnwindsWithItsStatus) {
    struct Held {
        int* destroyed;
        ~Held() { ++*destroyed; }
    };
    struct Case {
        const char* what;
        void (*after_first_key)();
        int status;
    };
    const Case cases[] = {
        {"keys run out", [] { pc98key(PC98KEY_READ); }, EXIT_SCRIPT_ENDED},
        {"the program exits", [] { dos_exit(EXIT_STARTUP_FAILURE); }, EXIT_STARTUP_FAILURE},
    };
    for (const Case& c : cases) {
        int destroyed = 0;
        auto r = zvtest::call_with_keys("Down", [&] {
            // Constructed before the first key is read, so it is alive when the run ends and its
            // destructor counts the unwinding.
            Held held{&destroyed};
            pc98key(PC98KEY_READ);
            c.after_first_key();
        });
        EXPECT_FALSE(r.done) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        // The read that finds no key left is not counted, so both cases report one.
        EXPECT_EQ(r.keys_read, 1u) << c.what;
        EXPECT_EQ(destroyed, 1) << c.what;
    }
}

TEST_F(Console, UserFontIsStoredUnderItsJisCode) {
    // The pattern begins after two leading bytes. Filling it with 1 to 32 shows a wrong offset at
    // either end.
    uint8_t block[34] = {};
    for (int i = 0; i < 32; ++i)
        block[2 + i] = static_cast<uint8_t>(i + 1);
    pc98putuserfont(0xEBC8, block);
    const con::Glyph* g = con::glyph_for(s(), 0x764A);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pattern[0], 1);
    EXPECT_EQ(g->pattern[31], 32);
    gotoxy(1, 1);
    cputs("\xEB\xC8");
    EXPECT_EQ(line(s(), 0).substr(0, 3), "〓");
    uint8_t blank[34] = {};
    pc98putuserfont(0xEBC8, blank);
    // The cell was not written again, yet it now reads as two spaces: its text follows the glyph
    // currently stored for the code.
    EXPECT_EQ(line(s(), 0).substr(0, 2), "  ");
}

} // namespace
