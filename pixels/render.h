// The emulated screen as PC-98 dots: 640 x 400, one of the eight digital colours a dot.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "pixels/glyphs.h"

namespace pix {

constexpr int CELL_W = 8;                  // dots of a one-cell character
constexpr int CELL_H = 16;                 // dots of a line
constexpr int DOTS_W = con::COLS * CELL_W; // 640
constexpr int DOTS_H = con::ROWS * CELL_H; // 400

// Colour numbers as the attribute byte holds them: bit 0 blue, bit 1 red, bit 2 green.
constexpr uint8_t COLOUR_BLACK = 0;
constexpr uint8_t COLOUR_BLUE = 1;
constexpr uint8_t COLOUR_RED = 2;
constexpr uint8_t COLOUR_GREEN = 4;
constexpr uint8_t COLOUR_WHITE = 7;
constexpr int COLOURS = 8;

struct Rgb {
    uint8_t r, g, b;
};
// The digital palette: each gun fully on or off.
Rgb colour_rgb(uint8_t colour);

// One colour number a dot, rows top to bottom.
using Frame = std::array<uint8_t, DOTS_W * DOTS_H>;

// The 16 dot rows of a cell's character before attributes, leftmost dot in bit 7.
using CellRows = std::array<uint8_t, CELL_H>;
CellRows cell_rows(const con::Screen& s, const Unifont& font, int line, int col);

// A cell as drawn: its dot rows (leftmost dot in bit 7), set dots in fg and the others in bg.
struct CellPaint {
    CellRows rows;
    uint8_t fg, bg;
};
// blink_on is the visible phase of blinking cells and the cursor.
CellPaint paint_cell(const con::Screen& s, const Unifont& font, bool blink_on, int line, int col);

// Whether the cell looks different in the two blink phases (a blinking cell, the cursor's).
bool cell_blinks(const con::Screen& s, int line, int col);

// Whether anything on the screen changes with the blink phase (blinking cells, the cursor).
bool screen_blinks(const con::Screen& s);

// Draw the whole screen; blink_on is the visible phase of blinking cells and the cursor.
void render_screen(const con::Screen& s, const Unifont& font, bool blink_on, Frame& out);

// Every code point whose glyph a cell can be drawn with, in rising order.
std::vector<char32_t> drawable_code_points();

} // namespace pix
