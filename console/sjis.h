// Shift-JIS and JIS codes, what a cell of the emulated screen shows as Unicode, and the
// conversions between Shift-JIS and UTF-8 text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace con {

// Half-width katakana: the Shift-JIS single bytes 0xA1-0xDF are U+FF61-U+FF9F, in order.
constexpr uint8_t HALF_KATAKANA_SJIS_FIRST = 0xA1, HALF_KATAKANA_SJIS_LAST = 0xDF;
constexpr char32_t HALF_KATAKANA_FIRST = 0xFF61, HALF_KATAKANA_LAST = 0xFF9F;
constexpr bool half_katakana_sjis(uint8_t b) {
    return b >= HALF_KATAKANA_SJIS_FIRST && b <= HALF_KATAKANA_SJIS_LAST;
}
constexpr bool half_katakana(char32_t cp) {
    return cp >= HALF_KATAKANA_FIRST && cp <= HALF_KATAKANA_LAST;
}

constexpr bool sjis_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool sjis_trail(uint8_t b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}
constexpr bool ank_printable(uint8_t b) {
    return (b >= 0x20 && b <= 0x7E) || half_katakana_sjis(b);
}

// Unicode of a printable one-byte character: ASCII, or half-width katakana.
constexpr char32_t ank_to_unicode(uint8_t b) {
    return b < HALF_KATAKANA_SJIS_FIRST ? b : HALF_KATAKANA_FIRST + (b - HALF_KATAKANA_SJIS_FIRST);
}

// The standard Shift-JIS to JIS rule and its inverse.
uint16_t sjis_to_jis(uint16_t sjis);
uint16_t jis_to_sjis(uint16_t jis);

// JIS rows 0x29-0x2B (Shift-JIS 0x8540-0x869E) are one cell wide on the PC-98.
constexpr bool jis_half_width_row(int row) {
    return row >= 0x29 && row <= 0x2B;
}

// Unicode of a JIS character (iconv's CP932 plus the PC-98's own codes), or 0 for none.
char32_t jis_to_unicode(uint16_t jis);

// What a terminal shows for one cell: the UTF-8 to write and the cells it covers.
struct CellText {
    char utf8[8];
    uint8_t len;   // bytes in utf8; 0 for the right cell of a two-cell character
    uint8_t cells; // 1 or 2; 0 for the right cell of a two-cell character
    bool sure;     // the terminal's width for it is sure to match `cells`: one cell for ASCII and
                   // half-width katakana, two for the CJK blocks; not for East Asian ambiguous
                   // or unknown widths
};
CellText cell_text(const Screen& s, int line, int col);
// Spaces over one or two cells.
CellText blank_text(int cells);
// The character a cell's text shows; a space for the right cell of a two-cell character.
char32_t cell_code_point(const CellText& t);
// The same of the cell itself, without its UTF-8: cell_code_point(cell_text(s, line, col)).
char32_t cell_code_point(const Screen& s, int line, int col);

// The mark shown for a registered user-defined character.
constexpr char32_t GLYPH_MARK = 0x3013; // 〓

// One screen line as UTF-8, cell by cell (80 columns wide as shown).
std::string line_utf8(const Screen& s, int line);

// Convert NUL-terminated UTF-8 into Shift-JIS; out always ends with a NUL. Returns the length.
// Bytes that are not UTF-8 (such as "\x86\xA2", a PC-98 code) pass through unchanged; a
// character Shift-JIS lacks becomes "？".
size_t utf8_to_sjis(const char* in, char* out, size_t out_size);

// Standard output text of the program (Shift-JIS) as UTF-8 with every control byte but the
// line feed shown as its placeholder; writes at most out_size - 1 bytes and a NUL.
size_t stdout_text_utf8(const char* sjis, char* out, size_t out_size);

} // namespace con
