#include <iconv.h>

#include "console/jis_table.h"
#include "console/sjis.h"

namespace con {
namespace {

constexpr int ASCII_ROW = 0x29;    // the PC-98's half-width row repeating ASCII
constexpr int KATAKANA_ROW = 0x2A; // and the one holding the half-width katakana

// PC-98 codes that CP932 lacks.
struct Supplement {
    uint16_t jis;
    char32_t cp;
};
constexpr Supplement supplement[] = {
    {0x2C24, 0x2500}, // full-width horizontal line piece (Shift-JIS 0x86A2)
    {0x2C25, 0x2502}, // full-width vertical line piece
};

char32_t decode_utf8(const unsigned char* p, size_t n) {
    if (n == 0) return 0;
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && n >= 2) return (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && n >= 3)
        return (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    if ((p[0] & 0xF8) == 0xF0 && n >= 4)
        return (p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    return 0;
}

} // namespace

JisTable jis_table_from_iconv() {
    JisTable table{};
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        for (int row = 0; row < JIS_SPAN; ++row) {
            for (int col = 0; col < JIS_SPAN; ++col) {
                uint16_t sjis =
                    jis_to_sjis(static_cast<uint16_t>((row + JIS_FIRST) << 8 | (col + JIS_FIRST)));
                char in[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
                char out[8];
                char* inp = in;
                char* outp = out;
                size_t inleft = sizeof(in);
                size_t outleft = sizeof(out);
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) &&
                    inleft == 0)
                    table[jis_table_index(row, col)] =
                        decode_utf8(reinterpret_cast<unsigned char*>(out), sizeof(out) - outleft);
            }
        }
        iconv_close(cd);
    }
    // PC-98 half-width rows: row 0x29 repeats ASCII, row 0x2A the half-width katakana.
    for (int col = 0; col < JIS_SPAN; ++col) {
        table[jis_table_index(ASCII_ROW - JIS_FIRST, col)] = static_cast<char32_t>(col + JIS_FIRST);
        if (col + JIS_FIRST <= 0x5F)
            table[jis_table_index(KATAKANA_ROW - JIS_FIRST, col)] =
                static_cast<char32_t>(0xFF61 + col);
    }
    for (const Supplement& s : supplement)
        table[jis_table_index((s.jis >> 8) - JIS_FIRST, (s.jis & 0xFF) - JIS_FIRST)] = s.cp;
    return table;
}

const JisTable& jis_table() {
    static const JisTable table = jis_table_from_iconv();
    return table;
}

} // namespace con
