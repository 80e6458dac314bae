#include "pixels/glyphs.h"

#include <cstring>

namespace pix {
namespace {

constexpr size_t MAX_CODE_DIGITS = 6;
constexpr size_t NARROW_DIGITS = UNI_ROWS * 2; // two hex digits a row
constexpr size_t WIDE_DIGITS = UNI_ROWS * 4;
constexpr char PACK_MAGIC[] = "ZVGLYPH1";
constexpr size_t PACK_MAGIC_SIZE = sizeof PACK_MAGIC - 1;
constexpr size_t PACK_HEAD = 3; // code point and width
constexpr int BITS = 8;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Value of n hex digits at p, or -1 if any is not a hex digit.
long hex_run(const char* p, size_t n) {
    long v = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = hex_value(p[i]);
        if (d < 0) return -1;
        v = v << 4 | d;
    }
    return v;
}

void ensure_table(Unifont& font) {
    if (font.glyphs.size() != UNI_LAST + 1) font.glyphs.assign(UNI_LAST + 1, UniGlyph{});
}

// One line without its line end; true when it held a glyph of the plane.
bool parse_glyph(const char* line, size_t len, Unifont& font) {
    const char* colon = static_cast<const char*>(std::memchr(line, ':', len));
    if (colon == nullptr) return false;
    size_t code_len = static_cast<size_t>(colon - line);
    size_t data_len = len - code_len - 1;
    if (code_len == 0 || code_len > MAX_CODE_DIGITS) return false;
    if (data_len != NARROW_DIGITS && data_len != WIDE_DIGITS) return false;
    long cp = hex_run(line, code_len);
    if (cp < 0 || cp > static_cast<long>(UNI_LAST)) return false;
    size_t digits_a_row = data_len / UNI_ROWS;
    UniGlyph g;
    g.width = data_len == NARROW_DIGITS ? UNI_NARROW : UNI_WIDE;
    for (int r = 0; r < UNI_ROWS; ++r) {
        long row = hex_run(colon + 1 + r * digits_a_row, digits_a_row);
        if (row < 0) return false;
        g.rows[r] = static_cast<uint16_t>(g.width == UNI_NARROW ? row << BITS : row);
    }
    font.glyphs[static_cast<size_t>(cp)] = g;
    return true;
}

} // namespace

void parse_unifont_line(const char* line, size_t len, Unifont& font) {
    ensure_table(font);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
        --len;
    if (len == 0) return;
    if (parse_glyph(line, len, font))
        ++font.count;
    else
        ++font.skipped;
}

void parse_unifont(const std::string& text, Unifont& font) {
    ensure_table(font);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        parse_unifont_line(text.data() + start, end - start, font);
        start = end + 1;
    }
}

const UniGlyph* unifont_glyph(const Unifont& font, char32_t cp) {
    if (cp > UNI_LAST || font.glyphs.size() != UNI_LAST + 1) return nullptr;
    const UniGlyph& g = font.glyphs[cp];
    return g.width == 0 ? nullptr : &g;
}

std::vector<uint8_t> write_glyph_pack(const Unifont& font, const std::vector<char32_t>& cps) {
    std::vector<uint8_t> out(PACK_MAGIC, PACK_MAGIC + PACK_MAGIC_SIZE);
    for (char32_t cp : cps) {
        const UniGlyph* g = unifont_glyph(font, cp);
        if (g == nullptr) continue;
        out.push_back(static_cast<uint8_t>(cp));
        out.push_back(static_cast<uint8_t>(cp >> BITS));
        out.push_back(g->width);
        for (uint16_t row : g->rows) {
            out.push_back(static_cast<uint8_t>(row >> BITS));
            if (g->width == UNI_WIDE) out.push_back(static_cast<uint8_t>(row));
        }
    }
    return out;
}

bool read_glyph_pack(const uint8_t* data, size_t size, Unifont& font, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (size < PACK_MAGIC_SIZE || std::memcmp(data, PACK_MAGIC, PACK_MAGIC_SIZE) != 0)
        return fail("not a glyph pack");
    ensure_table(font);
    size_t at = PACK_MAGIC_SIZE;
    while (at < size) {
        if (size - at < PACK_HEAD) return fail("glyph pack cut short");
        UniGlyph g;
        auto cp = static_cast<char32_t>(data[at] | data[at + 1] << BITS);
        g.width = data[at + 2];
        if (g.width != UNI_NARROW && g.width != UNI_WIDE) return fail("glyph pack damaged");
        size_t row_bytes = g.width / BITS;
        at += PACK_HEAD;
        if (size - at < row_bytes * UNI_ROWS) return fail("glyph pack cut short");
        for (uint16_t& row : g.rows) {
            row = static_cast<uint16_t>(data[at] << BITS | (row_bytes == 2 ? data[at + 1] : 0));
            at += row_bytes;
        }
        font.glyphs[cp] = g;
        ++font.count;
    }
    if (font.count == 0) return fail("no glyph in the glyph pack");
    return true;
}

} // namespace pix
