/*
 * Loads Unifont glyphs into a table indexed by code point, from .hex text or from a compact binary
 * pack, and writes such packs. Both loaders size the table through ensure_table before they store
 * anything, and lookups go through unifont_glyph, where width 0 means absent. The pack writer
 * first gathers the code points into runs, then emits the run headers followed by the glyph rows.
 * The reader therefore keeps two positions, one in the headers and one in the glyph bytes, and
 * checks the space for a run before copying it.
 */
#include "pixels/glyphs.h"

#include <cstring>

namespace pix {
namespace {

constexpr size_t MAX_CODE_DIGITS = 6;
constexpr size_t NARROW_DIGITS = UNI_ROWS * 2; // two hex digits a row
constexpr size_t WIDE_DIGITS = UNI_ROWS * 4;
constexpr char PACK_MAGIC[] = "ZVGLYPH2";
constexpr size_t PACK_MAGIC_SIZE = sizeof PACK_MAGIC - 1;
constexpr size_t RUN_COUNT_SIZE = 2;
constexpr size_t RUN_SIZE = 5; // first code point, count, width
constexpr int BITS = 8;

// A run of glyphs of one width at consecutive code points.
struct Run {
    char32_t first;
    size_t count;
    uint8_t width;
};

void put_u16(std::vector<uint8_t>& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> BITS));
}

size_t get_u16(const uint8_t* p) {
    return static_cast<size_t>(p[0] | p[1] << BITS);
}

// Code points the font lacks are dropped, and a gap, a repeat or a change of width opens a new
// run. Narrow glyphs at 0x41, 0x42 and 0x44 give two runs: 0x41 with count 2 and 0x44 with count
// 1. Unsorted input is still packed correctly, only in more runs.
std::vector<Run> runs_of(const Unifont& font, const std::vector<char32_t>& cps) {
    std::vector<Run> runs;
    for (char32_t cp : cps) {
        const UniGlyph* g = unifont_glyph(font, cp);
        if (g == nullptr) continue;
        Run* last = runs.empty() ? nullptr : &runs.back();
        if (last != nullptr && last->first + last->count == cp && last->width == g->width)
            ++last->count;
        else
            runs.push_back(Run{cp, 1, g->width});
    }
    return runs;
}

size_t glyph_bytes(uint8_t width) {
    // 16 bytes for a narrow glyph, 32 for a wide one.
    return UNI_ROWS * (width / BITS);
}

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
    // A table already at full size is kept, so a second load adds to or overwrites the first one's
    // glyphs.
    if (font.glyphs.size() != UNI_LAST + 1) font.glyphs.assign(UNI_LAST + 1, UniGlyph{});
}

// One line without its line end; true when it held a glyph of the plane.
bool parse_glyph(const char* line, size_t len, Unifont& font) {
    // The search is bounded by the length because a line is a slice of a larger text, with no NUL
    // at its end.
    const char* colon = static_cast<const char*>(std::memchr(line, ':', len));
    if (colon == nullptr) return false;
    size_t code_len = static_cast<size_t>(colon - line);
    size_t data_len = len - code_len - 1;
    if (code_len == 0 || code_len > MAX_CODE_DIGITS) return false;
    // The digit count alone decides the width: 32 digits make a narrow glyph, 64 a wide one.
    if (data_len != NARROW_DIGITS && data_len != WIDE_DIGITS) return false;
    long cp = hex_run(line, code_len);
    if (cp < 0 || cp > static_cast<long>(UNI_LAST)) return false;
    size_t digits_a_row = data_len / UNI_ROWS;
    UniGlyph g;
    g.width = data_len == NARROW_DIGITS ? UNI_NARROW : UNI_WIDE;
    for (int r = 0; r < UNI_ROWS; ++r) {
        long row = hex_run(colon + 1 + r * digits_a_row, digits_a_row);
        if (row < 0) return false;
        // Narrow rows move to the high byte so that the leftmost dot is bit 15 at either width:
        // 0x18 is stored as 0x1800.
        g.rows[r] = static_cast<uint16_t>(g.width == UNI_NARROW ? row << BITS : row);
    }
    // Stored only once all rows have parsed, so a malformed line leaves the glyph already there
    // untouched.
    font.glyphs[static_cast<size_t>(cp)] = g;
    return true;
}

} // namespace

void parse_unifont_line(const char* line, size_t len, Unifont& font) {
    ensure_table(font);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
        --len;
    // A blank line counts neither as a glyph nor as skipped.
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
        // The last line may have no newline; start then lands one past the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        parse_unifont_line(text.data() + start, end - start, font);
        start = end + 1;
    }
}

const UniGlyph* unifont_glyph(const Unifont& font, char32_t cp) {
    // The size test covers a font that was never loaded, whose table is empty.
    if (cp > UNI_LAST || font.glyphs.size() != UNI_LAST + 1) return nullptr;
    const UniGlyph& g = font.glyphs[cp];
    return g.width == 0 ? nullptr : &g;
}

std::vector<uint8_t> write_glyph_pack(const Unifont& font, const std::vector<char32_t>& cps) {
    std::vector<uint8_t> out(PACK_MAGIC, PACK_MAGIC + PACK_MAGIC_SIZE);
    std::vector<Run> runs = runs_of(font, cps);
    put_u16(out, runs.size());
    for (const Run& r : runs) {
        put_u16(out, r.first);
        put_u16(out, r.count);
        out.push_back(r.width);
    }
    // A wide glyph's left bytes, then its right bytes: each half compresses better alone.
    for (const Run& r : runs)
        for (char32_t cp = r.first; cp < r.first + r.count; ++cp) {
            // Not null here, since runs_of kept only code points the font has.
            const UniGlyph* g = unifont_glyph(font, cp);
            for (uint16_t row : g->rows)
                out.push_back(static_cast<uint8_t>(row >> BITS));
            if (g->width == UNI_WIDE)
                for (uint16_t row : g->rows)
                    out.push_back(static_cast<uint8_t>(row));
        }
    return out;
}

// The glyph of `width` whose bytes start at p (the layout write_glyph_pack writes).
UniGlyph glyph_at(const uint8_t* p, uint8_t width) {
    UniGlyph g;
    g.width = width;
    for (int r = 0; r < UNI_ROWS; ++r)
        g.rows[r] = static_cast<uint16_t>(p[r] << BITS | (width == UNI_WIDE ? p[UNI_ROWS + r] : 0));
    return g;
}

// Glyphs are stored as they are read, so a failure in a later run leaves the earlier runs' glyphs
// in the font. The error pointer may be null.
bool read_glyph_pack(const uint8_t* data, size_t size, Unifont& font, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (size < PACK_MAGIC_SIZE || std::memcmp(data, PACK_MAGIC, PACK_MAGIC_SIZE) != 0)
        return fail("not a glyph pack");
    if (size - PACK_MAGIC_SIZE < RUN_COUNT_SIZE) return fail("glyph pack cut short");
    size_t runs = get_u16(data + PACK_MAGIC_SIZE);
    size_t at = PACK_MAGIC_SIZE + RUN_COUNT_SIZE;
    // Dividing the space left, rather than multiplying the count, cannot overflow. Once this
    // passes, the whole header table lies inside the data.
    if ((size - at) / RUN_SIZE < runs) return fail("glyph pack cut short");
    size_t glyphs_at = at + runs * RUN_SIZE;
    ensure_table(font);
    for (size_t i = 0; i < runs; ++i, at += RUN_SIZE) {
        Run r{static_cast<char32_t>(get_u16(data + at)), get_u16(data + at + 2), data[at + 4]};
        if (r.width != UNI_NARROW && r.width != UNI_WIDE) return fail("glyph pack damaged");
        // The sum is one past the last code point, so a run that ends exactly at UNI_LAST is
        // allowed.
        if (r.first + r.count > UNI_LAST + 1) return fail("glyph pack damaged");
        size_t bytes = glyph_bytes(r.width);
        // The width was checked above, so the divisor is 16 or 32. This test covers the whole run,
        // and the copy loop needs none of its own.
        if ((size - glyphs_at) / bytes < r.count) return fail("glyph pack cut short");
        for (char32_t cp = r.first; cp < r.first + r.count; ++cp, glyphs_at += bytes) {
            font.glyphs[cp] = glyph_at(data + glyphs_at, r.width);
            ++font.count;
        }
    }
    // Each byte must belong to a glyph; anything left over after the last run rejects the pack.
    if (glyphs_at != size) return fail("glyph pack damaged");
    if (font.count == 0) return fail("no glyph in the glyph pack");
    return true;
}

} // namespace pix
