// What the window shows, read back dot by dot from its surface.
#include <array>
#include <vector>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjis.h"
#include "window_fixture.h"

using namespace wintest;

namespace {

constexpr int LINE = 5; // 0-based screen line the cases print on
// Top dot row of that screen line.
constexpr int DOT_Y = LINE * pix::CELL_H;

// Expected dots of one cell: colour where the row's bit is set, black elsewhere.
void expect_cell(const TestWindow& w, int col, const uint8_t rows[16], pix::Rgb fg, pix::Rgb bg,
                 const char* what) {
    for (int r = 0; r < pix::CELL_H; ++r)
        for (int x = 0; x < pix::CELL_W; ++x) {
            // Bit 7 is the leftmost dot: a row of 0x01 lights only x = 7. Clear bits expect bg, so
            // a reversed cell is checked by passing the two colours exchanged.
            pix::Rgb want = (rows[r] & (0x80 >> x)) ? fg : bg;
            pix::Rgb got = dot(w, col * pix::CELL_W + x, DOT_Y + r);
            // A fatal assertion leaves only this helper, so a bad cell reports its first wrong dot
            // and the calling test goes on to its next cell.
            ASSERT_TRUE(same(got, want))
                << what << ": cell " << col << " row " << r << " dot " << x << " is " << int(got.r)
                << "," << int(got.g) << "," << int(got.b);
        }
}

void print_at(int col, const char* sjis) {
    gotoxy(col + 1, LINE + 1);
    cputs(sjis);
}

void show(TestWindow& w, bool blink_on = true) {
    // present hands over the console's current cells; the redraw then fixes the blink phase, so
    // the dots read back do not depend on the clock.
    w.present(con::screen());
    w.redraw(blink_on);
}

std::array<uint8_t, 16> halves(const uint16_t wide[16], bool left) {
    std::array<uint8_t, 16> out{};
    // A wide row of 0x8001 gives 0x80 for the left cell and 0x01 for the right, where the cast
    // drops the high byte.
    for (int r = 0; r < 16; ++r)
        out[r] = static_cast<uint8_t>(left ? wide[r] >> 8 : wide[r]);
    return out;
}

constexpr uint8_t BLANK[16] = {};

} // namespace

TEST(WindowGlyphs, UserDefinedCharacterShowsItsPatternDots) {
    struct Case {
        uint16_t sjis;
        uint8_t seed; // makes a pattern with every byte different
        bool blank;   // registered empty, as at the end of a run
    };
    const Case cases[] = {
        {0xEB9F, 0x11, false}, // first code
        {0xEBC8, 0x5A, false}, // the rare character of an item name
        {0xEBFC, 0xC3, false}, // last printable code
        {0xEBF8, 0x27, true},
    };
    TestWindow w;
    ASSERT_TRUE(w.opened);
    for (const Case& c : cases) {
        fresh_screen();
        uint8_t block[USERFONT_BLOCK_SIZE] = {};
        // The pattern begins at byte 2, and the two bytes before it stay 0. As 37 is odd, the
        // values do not repeat within 256 steps: seed 0x11 gives 0x11, 0x36, 0x5B and so on.
        for (int i = 0; i < con::GLYPH_BYTES; ++i)
            block[2 + i] = c.blank ? 0 : static_cast<uint8_t>(c.seed + i * 37);
        pc98putuserfont(c.sjis, block);
        // Lead byte first, as Shift-JIS text has it: 0xEB9F becomes EB 9F and the terminator.
        const char text[] = {static_cast<char>(c.sjis >> 8), static_cast<char>(c.sjis & 0xFF), 0};
        print_at(10, text);
        show(w);
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x) {
                // Two bytes a row, left one first: row 3, dot 9 is byte 2 + 6 + 1 = 9, bit 0x40.
                bool set = block[2 + r * 2 + x / 8] & (0x80 >> (x % 8));
                pix::Rgb got = dot(w, 10 * pix::CELL_W + x, DOT_Y + r);
                ASSERT_TRUE(same(got, set ? WHITE : BLACK))
                    << std::hex << c.sjis << " row " << std::dec << r << " dot " << x;
            }
        // The character fills columns 10 and 11, so 9 and 12 must show no spilled dots.
        expect_cell(w, 9, BLANK, WHITE, BLACK, "cell before");
        expect_cell(w, 12, BLANK, WHITE, BLACK, "cell after");
    }
}

// No pattern is registered here for the code printed, and both of its cells must stay black rather
// than show a substitute.
TEST(WindowGlyphs, UnregisteredUserCodeIsBlank) {
    TestWindow w;
    ASSERT_TRUE(w.opened);
    fresh_screen();
    print_at(10, "\xEB\xDE"); // a code that gets no glyph
    show(w);
    expect_cell(w, 10, BLANK, WHITE, BLACK, "left");
    expect_cell(w, 11, BLANK, WHITE, BLACK, "right");
}

// The widths add up to columns 3, 4-5, 6, 7, 8-9 and 10, so one wrong width shifts all that
// follows. The last A is a literal of its own because a hex escape would otherwise swallow it as
// another digit.
TEST(WindowGlyphs, OneAndTwoCellCharactersLandOnTheirDotColumns) {
    TestWindow w;
    ASSERT_TRUE(w.opened);
    fresh_screen();
    // A, 一 (two cells), half-width ｱ, ! of the PC-98's half-width rows, × (two cells from a
    // narrow glyph: centred), A.
    print_at(3, "A\x88\xEA\xB1\x85\x40\x81\x7E"
                "A");
    show(w);
    std::array<uint8_t, 16> times_left{}, times_right{};
    for (int r = 0; r < 16; ++r) {
        // Centring 8 dots in 16 leaves 4 blank on each side, so the glyph straddles both cells:
        // row 0x81 becomes 0x08 on the left and 0x10 on the right.
        times_left[r] = static_cast<uint8_t>(GLYPH_TIMES[r] >> 4);
        times_right[r] = static_cast<uint8_t>(GLYPH_TIMES[r] << 4);
    }
    std::array<uint8_t, 16> one_left = halves(GLYPH_ONE, true),
                            one_right = halves(GLYPH_ONE, false);
    struct Cell {
        int col;
        const uint8_t* rows;
        const char* what;
    };
    const Cell cells[] = {
        {2, BLANK, "blank before"},
        {3, GLYPH_A, "A"},
        {4, one_left.data(), "left half of two-cell"},
        {5, one_right.data(), "right half of two-cell"},
        {6, GLYPH_KANA_A, "half-width katakana"},
        {7, GLYPH_BANG, "half-width JIS row"},
        {8, times_left.data(), "narrow glyph centred, left"},
        {9, times_right.data(), "narrow glyph centred, right"},
        {10, GLYPH_A, "A after"},
        {11, BLANK, "blank after"},
    };
    for (const Cell& c : cells)
        expect_cell(w, c.col, c.rows, WHITE, BLACK, c.what);
}

// The cases build on 0xE1, plain white. The top three bits are green, red and blue, so 0xA1 is
// green plus blue, cyan. Below them 0x10 is the vertical line, 0x08 underline, 0x04 reverse, 0x02
// blink, and a clear 0x01 hides the character.
TEST(WindowAttributes, EachAttributeByteShowsAsThePc98Did) {
    struct Case {
        uint8_t hw; // attribute byte of the cell
        bool blink_on;
        pix::Rgb fg, bg;
        int mark; // 0 plain, 1 underline, 2 vertical line
        bool blank;
        const char* what;
    };
    const pix::Rgb blue{0, 0, 255}, red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0},
        cyan{0, 255, 255}, magenta{255, 0, 255};
    const Case cases[] = {
        {0xE1, true, WHITE, BLACK, 0, false, "white"},
        {0x21, true, blue, BLACK, 0, false, "blue"},
        {0x41, true, red, BLACK, 0, false, "red"},
        {0x81, true, green, BLACK, 0, false, "green"},
        {0xC1, true, yellow, BLACK, 0, false, "yellow"},
        {0xA1, true, cyan, BLACK, 0, false, "cyan"},
        {0x61, true, magenta, BLACK, 0, false, "magenta"},
        {0xE5, true, BLACK, WHITE, 0, false, "reverse swaps the colours"},
        {0xA5, true, BLACK, cyan, 0, false, "cyan reverse"},
        {0xE9, true, WHITE, BLACK, 1, false, "underline"},
        {0xF1, true, WHITE, BLACK, 2, false, "vertical line"},
        {0xE3, true, WHITE, BLACK, 0, false, "blink, visible phase"},
        {0xE3, false, WHITE, BLACK, 0, true, "blink, hidden phase"},
        {0xE0, true, WHITE, BLACK, 0, true, "secret"},
        {0xE4, true, WHITE, BLACK, 0, true, "secret reverse stays blank"},
    };
    TestWindow w;
    ASSERT_TRUE(w.opened);
    for (const Case& c : cases) {
        fresh_screen();
        print_at(20, "A");
        // Set after the print, so that the case's byte is the one shown, and on this cell alone.
        con::screen().attr[con::cell_index(LINE, 20)] = c.hw;
        show(w, c.blink_on);
        uint8_t rows[16];
        // Builds the expected dots from the glyph: underline fills the bottom row, and the
        // vertical line adds the leftmost dot to every row, making 0x01 into 0x81.
        for (int r = 0; r < 16; ++r) {
            rows[r] = c.blank ? 0 : GLYPH_A[r];
            if (c.mark == 1 && r == 15) rows[r] = 0xFF;
            if (c.mark == 2) rows[r] |= 0x80;
        }
        expect_cell(w, 20, rows, c.fg, c.bg, c.what);
        // The neighbour keeps its own attribute, so neither colour nor mark may reach it.
        expect_cell(w, 21, BLANK, WHITE, BLACK, c.what);
    }
}

TEST(WindowAttributes, HighlightRunEndingInsideATwoCellCharacterCoversOnlyItsCell) {
    TestWindow w;
    ASSERT_TRUE(w.opened);
    fresh_screen();
    print_at(30, "\x88\xEA");
    // Only the left cell's word gets the reverse bit; the right half of the same character keeps
    // its colours.
    tvram[LINE * TVRAM_STRIDE + 30] |= TVRAM_REVERSE;
    show(w);
    std::array<uint8_t, 16> left = halves(GLYPH_ONE, true), right = halves(GLYPH_ONE, false);
    expect_cell(w, 30, left.data(), BLACK, WHITE, "reversed left half");
    expect_cell(w, 31, right.data(), WHITE, BLACK, "plain right half");
}

TEST(WindowCursor, BlockCursorInvertsItsCellInTheVisiblePhaseOnly) {
    TestWindow w;
    ASSERT_TRUE(w.opened);
    fresh_screen();
    print_at(40, "A");
    // Printing moved the cursor on; this puts it back on the A in 0-based column 40.
    gotoxy(41, LINE + 1);
    _setcursortype(BLOCKCURSOR);
    show(w, true);
    expect_cell(w, 40, GLYPH_A, BLACK, WHITE, "cursor shown");
    // No new present: the same screen is repainted in the other phase.
    w.redraw(false);
    expect_cell(w, 40, GLYPH_A, WHITE, BLACK, "cursor in its hidden phase");
}
