#include "console/sjis.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "console/jis_table.h"
#include "console/utf8.h"

namespace con {

uint16_t sjis_to_jis(uint16_t sjis) {
    int hi = sjis >> 8;
    int lo = sjis & 0xFF;
    if (hi >= 0xE0) hi -= 0x40;
    hi = (hi - 0x81) * 2 + 0x21;
    if (lo >= 0x9F) {
        hi += 1;
        lo -= 0x7E;
    } else {
        lo -= (lo >= 0x80) ? 0x20 : 0x1F;
    }
    return static_cast<uint16_t>(hi << 8 | lo);
}

uint16_t jis_to_sjis(uint16_t jis) {
    int row = jis >> 8;
    int col = jis & 0xFF;
    int hi = (row - 0x21) / 2 + 0x81;
    if (hi >= 0xA0) hi += 0x40;
    int lo;
    if (row & 1) {
        lo = col + 0x1F;
        if (lo >= 0x7F) lo += 1;
    } else {
        lo = col + 0x7E;
    }
    return static_cast<uint16_t>(hi << 8 | lo);
}

namespace {

constexpr char32_t CONTROL_PICTURES = 0x2400; // ␀ .. ␟
constexpr char32_t DELETE_PICTURE = 0x2421;   // ␡
constexpr uint8_t CONTROL_LIMIT = 0x20, DELETE = 0x7F;

// Code points whose terminal width is sure to match the PC-98's.
bool width_is_sure(char32_t cp, int cells) {
    if (cells == 1) return (cp >= 0x20 && cp <= 0x7E) || half_katakana(cp);
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF01 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// The UTF-8 goes straight into the cell's own bytes: front ends call this for every cell of
// every frame.
CellText make_text(char32_t cp, int cells) {
    CellText t{};
    t.len = static_cast<uint8_t>(utf8_encode(cp, t.utf8));
    t.cells = static_cast<uint8_t>(cells);
    t.sure = width_is_sure(cp, cells);
    return t;
}

// What stands for a byte that has no glyph: a control picture for a control byte (␀ to ␟,
// ␡ for DEL), U+FFFD for any other.
char32_t placeholder_for(uint8_t b) {
    if (b < CONTROL_LIMIT) return CONTROL_PICTURES + b;
    if (b == DELETE) return DELETE_PICTURE;
    return REPLACEMENT_CHARACTER;
}

} // namespace

CellText blank_text(int cells) {
    CellText t{};
    std::memset(t.utf8, ' ', static_cast<size_t>(cells));
    t.len = static_cast<uint8_t>(cells);
    t.cells = static_cast<uint8_t>(cells);
    t.sure = true;
    return t;
}

char32_t cell_code_point(const CellText& t) {
    if (t.len == 0) return U' ';
    return utf8_decode(reinterpret_cast<const uint8_t*>(t.utf8), t.len).cp;
}

char32_t jis_to_unicode(uint16_t jis) {
    int row = (jis >> 8) - JIS_FIRST;
    int col = (jis & 0xFF) - JIS_FIRST;
    if (row < 0 || row >= JIS_SPAN || col < 0 || col >= JIS_SPAN) return 0;
    return jis_table()[jis_table_index(row, col)];
}

namespace {

// What a cell shows before its UTF-8: a character over one or two cells, spaces (no character),
// or nothing (the right cell of a two-cell character, drawn by its left).
struct CellChar {
    char32_t cp;   // 0: spaces
    uint8_t cells; // 0: nothing
};
constexpr char32_t NO_CHAR = 0;

char32_t shown_jis(uint16_t jis) {
    char32_t cp = jis_to_unicode(jis);
    return cp != 0 ? cp : REPLACEMENT_CHARACTER;
}

CellChar cell_char(const Screen& s, int line, int col) {
    CellView v = view_cell(s, line, col);
    switch (v.kind) {
    case CellKind::ank:
        return {ank_to_unicode(static_cast<uint8_t>(v.code)), 1};
    case CellKind::half_jis:
        return {shown_jis(v.code), 1};
    case CellKind::wide_left:
        if (glyph_slot(v.code) >= 0)
            return {glyph_for(s, v.code) != nullptr ? GLYPH_MARK : NO_CHAR, 2};
        return {shown_jis(v.code), 2};
    case CellKind::wide_right:
        return {NO_CHAR, 0};
    case CellKind::placeholder:
        return {placeholder_for(static_cast<uint8_t>(v.code)), 1};
    case CellKind::orphan:
        break;
    }
    return {NO_CHAR, 1};
}

// The text of every byte a cell shows alone, made once: most cells of a frame are ASCII
// (spaces above all), and the front ends ask for every cell of every frame.
constexpr int BYTE_VALUES = 0x100;
const std::array<CellText, BYTE_VALUES>& ank_texts() {
    static const std::array<CellText, BYTE_VALUES> texts = [] {
        std::array<CellText, BYTE_VALUES> t{};
        for (int b = 0; b < BYTE_VALUES; ++b)
            if (ank_printable(static_cast<uint8_t>(b)))
                t[b] = make_text(ank_to_unicode(static_cast<uint8_t>(b)), 1);
        return t;
    }();
    return texts;
}

} // namespace

CellText cell_text(const Screen& s, int line, int col) {
    uint16_t w = s.text[cell_index(line, col)];
    if ((w >> 8) == 0 && ank_printable(static_cast<uint8_t>(w))) return ank_texts()[w];
    CellChar c = cell_char(s, line, col);
    if (c.cells == 0) return CellText{};
    return c.cp != NO_CHAR ? make_text(c.cp, c.cells) : blank_text(c.cells);
}

char32_t cell_code_point(const Screen& s, int line, int col) {
    CellChar c = cell_char(s, line, col);
    return c.cp != NO_CHAR ? c.cp : U' ';
}

std::string line_utf8(const Screen& s, int line) {
    std::string out;
    for (int col = 0; col < COLS; ++col) {
        CellText t = cell_text(s, line, col);
        out.append(t.utf8, t.len);
    }
    return out;
}

namespace {

constexpr char32_t ASCII_LIMIT = 0x80;
constexpr uint16_t SJIS_QUESTION_MARK = 0x8148; // "？": what a character Shift-JIS lacks becomes

uint16_t unicode_to_sjis(char32_t cp) {
    std::span<const JisReverse> t = built_reverse_table();
    auto it = std::lower_bound(t.begin(), t.end(), cp,
                               [](const JisReverse& r, char32_t c) { return r.cp < c; });
    return (it != t.end() && it->cp == cp) ? it->sjis : SJIS_QUESTION_MARK;
}

// The next character of standard output text; a lone or broken lead byte is U+FFFD.
char32_t next_stdout_char(const uint8_t*& p) {
    uint8_t b = *p++;
    if (b == '\n') return b;
    if (ank_printable(b)) return ank_to_unicode(b);
    if (sjis_lead(b) && sjis_trail(*p)) {
        char32_t cp = jis_to_unicode(sjis_to_jis(static_cast<uint16_t>(b << 8 | *p++)));
        return cp != 0 ? cp : REPLACEMENT_CHARACTER;
    }
    return placeholder_for(b);
}

} // namespace

std::vector<JisReverse> reverse_of(const JisTable& table) {
    std::vector<JisReverse> t;
    for (int row = 0; row < JIS_SPAN; ++row)
        for (int col = 0; col < JIS_SPAN; ++col) {
            char32_t cp = table[jis_table_index(row, col)];
            auto jis = static_cast<uint16_t>((row + JIS_FIRST) << 8 | (col + JIS_FIRST));
            if (cp != 0 && !jis_half_width_row(row + JIS_FIRST))
                t.push_back({cp, jis_to_sjis(jis)});
        }
    std::stable_sort(t.begin(), t.end(), [](const JisReverse& a, const JisReverse& b) {
        return a.cp != b.cp ? a.cp < b.cp : a.sjis < b.sjis;
    });
    return t;
}

size_t utf8_to_sjis(const char* in, char* out, size_t out_size) {
    const auto* p = reinterpret_cast<const uint8_t*>(in);
    size_t left = std::strlen(in);
    size_t o = 0;
    auto put = [&](uint8_t b) {
        if (o + 1 < out_size) out[o++] = static_cast<char>(b);
    };
    while (left > 0) {
        Utf8Char c = utf8_decode(p, left);
        if (c.status != Utf8Status::ok) { // not UTF-8: a raw Shift-JIS byte
            put(*p++);
            --left;
            continue;
        }
        p += c.len;
        left -= c.len;
        if (c.cp < ASCII_LIMIT) {
            put(static_cast<uint8_t>(c.cp));
        } else if (half_katakana(c.cp)) {
            put(static_cast<uint8_t>(HALF_KATAKANA_SJIS_FIRST + (c.cp - HALF_KATAKANA_FIRST)));
        } else {
            uint16_t sjis = unicode_to_sjis(c.cp);
            put(static_cast<uint8_t>(sjis >> 8));
            put(static_cast<uint8_t>(sjis & 0xFF));
        }
    }
    if (out_size > 0) out[o] = 0;
    return o;
}

size_t stdout_text_utf8(const char* sjis, char* out, size_t out_size) {
    const auto* p = reinterpret_cast<const uint8_t*>(sjis);
    size_t o = 0;
    while (*p != 0) {
        char utf8[UTF8_MAX];
        size_t n = utf8_encode(next_stdout_char(p), utf8);
        if (o + n + 1 > out_size) break;
        std::memcpy(out + o, utf8, n);
        o += n;
    }
    if (out_size > 0) out[o] = 0;
    return o;
}

} // namespace con
