// GNU Unifont glyphs (.hex format, plain or gzip), read at run time for the window.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace win {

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

// Where Debian's unifont package puts the Japanese build.
extern const char* const UNIFONT_PATHS[];
extern const size_t UNIFONT_PATH_COUNT;

// The first of the paths that names a readable file, or nullptr.
const char* find_unifont(const char* const* paths, size_t count);

// Read a .hex file (gzip or plain). Malformed lines are skipped; false with a reason when the
// file cannot be read or holds no glyph.
bool load_unifont(const char* path, Unifont& font, std::string* error);

// Read .hex text held in memory (same rules).
void parse_unifont(const std::string& text, Unifont& font);

// The glyph of a code point, or nullptr when the font lacks it.
const UniGlyph* unifont_glyph(const Unifont& font, char32_t cp);

} // namespace win
