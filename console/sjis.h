// Shift-JIS and JIS codes, and what a cell of the emulated screen shows as Unicode.
#pragma once
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace con {

constexpr bool sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool sjis_trail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
constexpr bool ank_printable(uint8_t b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); }

// The standard Shift-JIS to JIS rule and its inverse.
uint16_t sjis_to_jis(uint16_t sjis);
uint16_t jis_to_sjis(uint16_t jis);

// JIS rows 0x29-0x2B (Shift-JIS 0x8540-0x869E) are one cell wide on the PC-98.
constexpr bool jis_half_width_row(int row) { return row >= 0x29 && row <= 0x2B; }

// Unicode of a JIS character (iconv's CP932 plus the PC-98's own codes), or 0 for none.
char32_t jis_to_unicode(uint16_t jis);

// Append the UTF-8 of a code point.
void append_utf8(std::string& out, char32_t cp);

// Code points whose terminal width is sure to match the PC-98's (one cell for ASCII and
// half-width katakana, two for the CJK blocks); others are East Asian ambiguous or unknown.
bool width_is_sure(char32_t cp, int cells);

// What a terminal shows for one cell: the UTF-8 to write and the cells it covers.
struct CellText {
    char utf8[8];
    uint8_t len;   // bytes in utf8; 0 for the right cell of a two-cell character
    uint8_t cells; // 1 or 2; 0 for the right cell of a two-cell character
    bool sure;     // the terminal's width for it matches `cells`
};
CellText cell_text(const Screen& s, int line, int col);

// The mark shown for a registered user-defined character.
constexpr char32_t GLYPH_MARK = 0x3013; // 〓

// One screen line as UTF-8, cell by cell (80 columns wide as shown).
std::string line_utf8(const Screen& s, int line);

} // namespace con
