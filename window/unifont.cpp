/*
 * Reads glyphs in the .hex text format into a table indexed by code point and looks them up there.
 * Text in memory and files, plain or gzip, take the same path: they are cut into lines, and
 * count_line strips each line end, has parse_line store the glyph and counts the line as a glyph
 * or as skipped. The table is made at its full size before the first line is parsed, because
 * parse_line writes to it by index. An entry of width 0 means that the code point has no glyph.
 */
#include "window/unifont.h"

#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace win {

// The order is the preference, since find_unifont stops at the first readable path: in each folder
// the plain file comes before the gzip one.
const char* const UNIFONT_PATHS[] = {
    "/usr/share/unifont/unifont_jp.hex",       "/usr/share/unifont/unifont_jp.hex.gz",
    "/usr/share/fonts/unifont/unifont_jp.hex", "/usr/share/fonts/unifont/unifont_jp.hex.gz",
    "/usr/share/fonts/misc/unifont_jp.hex",    "/usr/share/fonts/misc/unifont_jp.hex.gz",
};
const size_t UNIFONT_PATH_COUNT = sizeof UNIFONT_PATHS / sizeof UNIFONT_PATHS[0];

namespace {

constexpr size_t MAX_CODE_DIGITS = 6;
constexpr size_t NARROW_DIGITS = UNI_ROWS * 2; // two hex digits a row
constexpr size_t WIDE_DIGITS = UNI_ROWS * 4;
// Longest line of a glyph: code point, colon, wide data, CR LF, with room to spare.
constexpr size_t LINE_BUFFER = 128;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Value of n hex digits at p, or -1 if any is not a hex digit.
long hex_run(const char* p, size_t n) {
    // Takes four bits a digit, so "1F" gives 1 and then 1 << 4 | 15 = 31. Callers pass at most six
    // digits, which keeps the value within a long.
    long v = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = hex_value(p[i]);
        if (d < 0) return -1;
        v = v << 4 | d;
    }
    return v;
}

void ensure_table(Unifont& font) {
    // A table that already has its full size is kept, so a second font text adds to the glyphs of
    // the first.
    if (font.glyphs.size() != UNI_LAST + 1) font.glyphs.assign(UNI_LAST + 1, UniGlyph{});
}

// One line without its line end; true when it held a glyph of the plane.
bool parse_line(const char* line, size_t len, Unifont& font) {
    const char* colon = static_cast<const char*>(std::memchr(line, ':', len));
    if (colon == nullptr) return false;
    size_t code_len = static_cast<size_t>(colon - line);
    size_t data_len = len - code_len - 1;
    if (code_len == 0 || code_len > MAX_CODE_DIGITS) return false;
    // Only the two exact lengths pass, so the row loop below cannot read beyond the line.
    if (data_len != NARROW_DIGITS && data_len != WIDE_DIGITS) return false;
    long cp = hex_run(line, code_len);
    if (cp < 0 || cp > static_cast<long>(UNI_LAST)) return false;
    size_t digits_a_row = data_len / UNI_ROWS;
    // The glyph is built in a local and stored once all rows are read, so a bad digit in a late
    // row leaves the old entry untouched.
    UniGlyph g;
    g.width = data_len == NARROW_DIGITS ? UNI_NARROW : UNI_WIDE;
    for (int r = 0; r < UNI_ROWS; ++r) {
        long row = hex_run(colon + 1 + r * digits_a_row, digits_a_row);
        if (row < 0) return false;
        // A narrow row has 8 dots and moves to the high byte, so 0x18 becomes 0x1800 and the
        // leftmost dot is bit 15 at either width.
        g.rows[r] = static_cast<uint16_t>(g.width == UNI_NARROW ? row << 8 : row);
    }
    // When a code point comes twice, the later line wins, and both are counted.
    font.glyphs[static_cast<size_t>(cp)] = g;
    return true;
}

void count_line(const char* line, size_t len, Unifont& font) {
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
        --len;
    // Blank lines count neither as glyphs nor as skipped.
    if (len == 0) return;
    if (parse_line(line, len, font))
        ++font.count;
    else
        ++font.skipped;
}

} // namespace

const char* find_unifont(const char* const* paths, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (access(paths[i], R_OK) == 0) return paths[i];
    return nullptr;
}

void parse_unifont(const std::string& text, Unifont& font) {
    ensure_table(font);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        count_line(text.data() + start, end - start, font);
        start = end + 1;
    }
}

bool load_unifont(const char* path, Unifont& font, std::string* error) {
    gzFile in = gzopen(path, "rb"); // reads plain files as they are
    if (in == nullptr) {
        if (error) *error = std::string("cannot open ") + path;
        return false;
    }
    ensure_table(font);
    char buf[LINE_BUFFER];
    bool overlong = false; // the rest of a line too long for any glyph
    while (gzgets(in, buf, sizeof buf) != nullptr) {
        size_t len = std::strlen(buf);
        bool whole = len > 0 && buf[len - 1] == '\n';
        // A piece without a line end is the start or middle of a line longer than the buffer. The
        // first piece counts the line as skipped, once; later pieces are dropped up to and
        // including the one that ends in a newline.
        if (overlong || !whole) {
            if (!overlong && gzeof(in)) { // a last line without a line end
                count_line(buf, len, font);
                break;
            }
            if (!overlong) ++font.skipped;
            overlong = !whole;
            continue;
        }
        count_line(buf, len, font);
    }
    int status = 0;
    // gzgets returns null both at the end and on an error, so the status tells them apart. It must
    // be fetched before gzclose, which frees the stream.
    gzerror(in, &status);
    bool read_error = status != Z_OK && status != Z_STREAM_END;
    gzclose(in);
    if (read_error) {
        if (error) *error = std::string("cannot read ") + path;
        return false;
    }
    if (font.count == 0) {
        if (error) *error = std::string("no glyph in ") + path;
        return false;
    }
    return true;
}

const UniGlyph* unifont_glyph(const Unifont& font, char32_t cp) {
    if (cp > UNI_LAST || font.glyphs.size() != UNI_LAST + 1) return nullptr;
    const UniGlyph& g = font.glyphs[cp];
    return g.width == 0 ? nullptr : &g;
}

} // namespace win
