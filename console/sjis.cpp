#include "console/sjis.h"

#include "console/jis_table.h"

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

constexpr char32_t PLACEHOLDER = 0xFFFD;
constexpr char32_t CONTROL_PICTURES = 0x2400; // ␀ .. ␟
constexpr char32_t DELETE_PICTURE = 0x2421;   // ␡

char32_t placeholder_for(uint8_t b) {
    if (b < 0x20) return CONTROL_PICTURES + b;
    if (b == 0x7F) return DELETE_PICTURE;
    return PLACEHOLDER;
}

// The UTF-8 goes straight into the cell's own bytes: front ends call this for every cell of
// every frame.
CellText make_text(char32_t cp, int cells) {
    CellText t{};
    auto byte = [](char32_t v) { return static_cast<char>(v); };
    if (cp < 0x80) {
        t.utf8[t.len++] = byte(cp);
    } else if (cp < 0x800) {
        t.utf8[t.len++] = byte(0xC0 | (cp >> 6));
        t.utf8[t.len++] = byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        t.utf8[t.len++] = byte(0xE0 | (cp >> 12));
        t.utf8[t.len++] = byte(0x80 | ((cp >> 6) & 0x3F));
        t.utf8[t.len++] = byte(0x80 | (cp & 0x3F));
    } else {
        t.utf8[t.len++] = byte(0xF0 | (cp >> 18));
        t.utf8[t.len++] = byte(0x80 | ((cp >> 12) & 0x3F));
        t.utf8[t.len++] = byte(0x80 | ((cp >> 6) & 0x3F));
        t.utf8[t.len++] = byte(0x80 | (cp & 0x3F));
    }
    t.cells = static_cast<uint8_t>(cells);
    t.sure = width_is_sure(cp, cells);
    return t;
}

CellText blank_text(int cells) {
    CellText t{};
    for (int i = 0; i < cells; ++i)
        t.utf8[i] = ' ';
    t.len = static_cast<uint8_t>(cells);
    t.cells = static_cast<uint8_t>(cells);
    t.sure = true;
    return t;
}

} // namespace

char32_t jis_to_unicode(uint16_t jis) {
    int row = (jis >> 8) - JIS_FIRST;
    int col = (jis & 0xFF) - JIS_FIRST;
    if (row < 0 || row >= JIS_SPAN || col < 0 || col >= JIS_SPAN) return 0;
    return jis_table()[jis_table_index(row, col)];
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool width_is_sure(char32_t cp, int cells) {
    if (cells == 1) return (cp >= 0x20 && cp <= 0x7E) || (cp >= 0xFF61 && cp <= 0xFF9F);
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF01 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

CellText cell_text(const Screen& s, int line, int col) {
    CellView v = view_cell(s, line, col);
    switch (v.kind) {
    case CellKind::ank:
        if (v.code < 0x80) return make_text(v.code, 1);
        return make_text(0xFF61 + (v.code - 0xA1), 1);
    case CellKind::half_jis: {
        char32_t cp = jis_to_unicode(v.code);
        return make_text(cp != 0 ? cp : PLACEHOLDER, 1);
    }
    case CellKind::wide_left: {
        if (glyph_slot(v.code) >= 0)
            return glyph_for(s, v.code) != nullptr ? make_text(GLYPH_MARK, 2) : blank_text(2);
        char32_t cp = jis_to_unicode(v.code);
        return make_text(cp != 0 ? cp : PLACEHOLDER, 2);
    }
    case CellKind::wide_right:
        return CellText{};
    case CellKind::placeholder:
        return make_text(placeholder_for(static_cast<uint8_t>(v.code)), 1);
    case CellKind::orphan:
        break;
    }
    return blank_text(1);
}

std::string line_utf8(const Screen& s, int line) {
    std::string out;
    for (int col = 0; col < COLS; ++col) {
        CellText t = cell_text(s, line, col);
        out.append(t.utf8, t.len);
    }
    return out;
}

} // namespace con

#include <algorithm>
#include <vector>

#include "console/sjtext.h"

namespace con {
namespace {

struct Reverse {
    char32_t cp;
    uint16_t sjis;
};

// Unicode to Shift-JIS, lowest code first so the standard rows win over NEC duplicates.
const std::vector<Reverse>& reverse_table() {
    static const std::vector<Reverse> table = [] {
        std::vector<Reverse> t;
        for (int row = 0x21; row <= 0x7E; ++row)
            for (int col = 0x21; col <= 0x7E; ++col) {
                uint16_t jis = static_cast<uint16_t>(row << 8 | col);
                char32_t cp = jis_to_unicode(jis);
                if (cp != 0 && !jis_half_width_row(row)) t.push_back({cp, jis_to_sjis(jis)});
            }
        std::stable_sort(t.begin(), t.end(), [](const Reverse& a, const Reverse& b) {
            return a.cp != b.cp ? a.cp < b.cp : a.sjis < b.sjis;
        });
        return t;
    }();
    return table;
}

// Decode one UTF-8 sequence; 0 bytes consumed when it is not valid UTF-8.
size_t decode_one(const unsigned char* p, char32_t& cp) {
    int n = p[0] < 0x80             ? 1
            : (p[0] & 0xE0) == 0xC0 ? 2
            : (p[0] & 0xF0) == 0xE0 ? 3
            : (p[0] & 0xF8) == 0xF0 ? 4
                                    : 0;
    if (n == 0) return 0;
    cp = n == 1 ? p[0] : p[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    return static_cast<size_t>(n);
}

} // namespace

size_t utf8_to_sjis(const char* in, char* out, size_t out_size) {
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    size_t o = 0;
    auto put = [&](unsigned char b) {
        if (o + 1 < out_size) out[o++] = static_cast<char>(b);
    };
    while (*p != 0) {
        char32_t cp = 0;
        size_t n = decode_one(p, cp);
        if (n == 0) { // not UTF-8: a raw Shift-JIS byte
            put(*p++);
            continue;
        }
        p += n;
        if (cp < 0x80) {
            put(static_cast<unsigned char>(cp));
        } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
            put(static_cast<unsigned char>(0xA1 + (cp - 0xFF61)));
        } else {
            const auto& t = reverse_table();
            auto it = std::lower_bound(t.begin(), t.end(), cp,
                                       [](const Reverse& r, char32_t c) { return r.cp < c; });
            uint16_t sjis = (it != t.end() && it->cp == cp) ? it->sjis : 0x8148; // "？"
            put(static_cast<unsigned char>(sjis >> 8));
            put(static_cast<unsigned char>(sjis & 0xFF));
        }
    }
    if (out_size > 0) out[o] = 0;
    return o;
}

} // namespace con
