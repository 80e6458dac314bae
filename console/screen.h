// The emulated PC-98 text screen: plain memory, no I/O. Front ends read it; tests read it.
#pragma once
#include <array>
#include <cstdint>

namespace con {

constexpr int COLS = 80;
constexpr int ROWS = 25;
constexpr int CELLS = COLS * ROWS;

// Character plane word of a cell:
//  - high byte 0: a one-byte cell holding that byte (ANK, or a byte shown as a placeholder);
//  - high byte 0x21-0x7E: a JIS character; low byte = JIS column, plus RIGHT_HALF on the
//    right cell of a two-cell character. The PC-98's half-width rows take one cell.
constexpr uint16_t RIGHT_HALF = 0x0080;

// Attribute plane byte (low byte of each attribute word), as the PC-98 hardware has it.
constexpr uint8_t HW_SHOWN = 0x01;
constexpr uint8_t HW_BLINK = 0x02;
constexpr uint8_t HW_REVERSE = 0x04;
constexpr uint8_t HW_UNDERLINE = 0x08;
constexpr uint8_t HW_VLINE = 0x10;
constexpr int HW_COLOUR_SHIFT = 5; // bit 5 blue, bit 6 red, bit 7 green

// Glyph store of user-defined characters: JIS rows 0x76 and 0x77, columns 0x20-0x7F.
constexpr int GLYPH_FIRST_ROW = 0x76;
constexpr int GLYPH_ROWS = 2;
constexpr int GLYPH_FIRST_COL = 0x20;
constexpr int GLYPH_COLS = 0x60;
constexpr int GLYPH_BYTES = 32; // 16 rows of two bytes, left byte first, MSB leftmost

struct Glyph {
    bool registered = false;
    std::array<uint8_t, GLYPH_BYTES> pattern{};
};

enum class CursorShape : uint8_t { hidden, block };

struct Screen {
    std::array<uint16_t, CELLS> text{};
    std::array<uint16_t, CELLS> attr{};
    std::array<Glyph, GLYPH_ROWS * GLYPH_COLS> glyphs{};
    int cursor_x = 0; // 0-based absolute
    int cursor_y = 0;
    CursorShape cursor_shape = CursorShape::block;
    bool fkey_line = true;
};

// Index of a cell by 0-based line and column.
constexpr int cell_index(int line, int col) { return line * COLS + col; }

// Glyph store slot of a JIS code, or -1 outside the user-defined rows.
int glyph_slot(uint16_t jis);

// The registered glyph of a cell's JIS code, or nullptr.
const Glyph* glyph_for(const Screen& s, uint16_t jis);

// What a cell shows, for front ends.
enum class CellKind : uint8_t {
    ank,         // one-cell ASCII or half-width katakana: byte in `code`
    half_jis,    // one-cell JIS character of the PC-98 half-width rows: JIS in `code`
    wide_left,   // left cell of a two-cell JIS character: JIS in `code`
    wide_right,  // right cell of a two-cell character (drawn by its left cell)
    placeholder, // a byte that has no glyph (control byte, lone lead byte ...): byte in `code`
    orphan,      // half of a two-cell character whose other half was overwritten: blank
};
struct CellView {
    CellKind kind;
    uint16_t code;
};
CellView view_cell(const Screen& s, int line, int col);

} // namespace con
