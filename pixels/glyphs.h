// The character glyphs the pixel renderer draws: GNU Unifont's 16-dot glyphs by code point.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pix {

constexpr int UNI_ROWS = 16;
constexpr int UNI_NARROW = 8;         // dots a row of a half-width glyph
constexpr int UNI_WIDE = 16;          // dots a row of a full-width glyph
constexpr char32_t UNI_LAST = 0xFFFF; // the Basic Multilingual Plane is all a PC-98 text needs

struct UniGlyph {
    uint8_t width = 0;                     // 0: not in the font; else UNI_NARROW or UNI_WIDE
    std::array<uint16_t, UNI_ROWS> rows{}; // top row first, leftmost dot in bit 15
};

struct Unifont {
    std::vector<UniGlyph> glyphs; // indexed by code point, UNI_LAST + 1 entries once loaded
    size_t count = 0;             // glyphs read
    size_t skipped = 0;           // lines that were not a glyph of the plane
};

// Read .hex text held in memory: one "CODE:ROWS" glyph a line; malformed lines are skipped.
void parse_unifont(const std::string& text, Unifont& font);
// One .hex line without its line end.
void parse_unifont_line(const char* line, size_t len, Unifont& font);

// The glyph of a code point, or nullptr when the font lacks it.
const UniGlyph* unifont_glyph(const Unifont& font, char32_t cp);

// The glyph pack: the glyphs of some code points, in a compact binary form for the page.
//   "ZVGLYPH2", u16 count of runs (little endian, as every number), then each run of glyphs of
//   one width at consecutive code points, in rising order: u16 first code point, u16 count,
//   u8 width (8 or 16); then each glyph of the runs in order: its 16 rows' left bytes, and for
//   a wide glyph then their right bytes.
std::vector<uint8_t> write_glyph_pack(const Unifont& font, const std::vector<char32_t>& cps);
// Read a pack into font; false with a reason when it is not one or is cut short.
bool read_glyph_pack(const uint8_t* data, size_t size, Unifont& font, std::string* error);

} // namespace pix
