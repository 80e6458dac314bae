/*
 * Builds the JIS to Unicode table in three passes: iconv's CP932 over the whole span, then the
 * half-width rows, then the supplement. Later passes overwrite earlier ones, so their order
 * decides which value stands. A cell that no pass fills stays 0.
 */
#include <iconv.h>

#include "console/jis_table.h"
#include "console/sjis.h"
#include "console/utf8.h"

namespace con {
namespace {

constexpr int HALF_ASCII_ROW = 0x29, HALF_KATAKANA_ROW = 0x2A;
constexpr int KATAKANA_ROW_BYTE = 0x80; // row 0x2A's column + 0x80: the katakana's one byte

// PC-98 codes that CP932 lacks.
struct Supplement {
    uint16_t jis;
    char32_t cp;
};
constexpr Supplement supplement[] = {
    {0x2C24, 0x2500}, // full-width horizontal line piece (Shift-JIS 0x86A2)
    {0x2C25, 0x2502}, // full-width vertical line piece
};

} // namespace

JisTable jis_table_from_iconv() {
    JisTable table{};
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // Without CP932 in iconv this pass is skipped and only the later ones fill the table.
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
                // Resets the conversion state, so that a code that failed leaves nothing behind
                // for the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // Only a pair converted whole is stored; a code that iconv rejects keeps its 0.
                if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) &&
                    inleft == 0)
                    table[jis_table_index(row, col)] =
                        utf8_decode(reinterpret_cast<uint8_t*>(out), sizeof(out) - outleft).cp;
            }
        }
        iconv_close(cd);
    }
    // PC-98 half-width rows: row 0x29 repeats ASCII, row 0x2A the half-width katakana.
    for (int col = 0; col < JIS_SPAN; ++col) {
        auto ascii = static_cast<uint8_t>(col + JIS_FIRST);
        auto kana = static_cast<uint8_t>(ascii + KATAKANA_ROW_BYTE);
        table[jis_table_index(HALF_ASCII_ROW - JIS_FIRST, col)] = ascii;
        if (half_katakana_sjis(kana))
            table[jis_table_index(HALF_KATAKANA_ROW - JIS_FIRST, col)] = ank_to_unicode(kana);
    }
    // JIS 0x2C24 gives row 11 and column 3, so it lands at index 11 * 94 + 3 = 1037.
    for (const Supplement& s : supplement)
        table[jis_table_index((s.jis >> 8) - JIS_FIRST, (s.jis & 0xFF) - JIS_FIRST)] = s.cp;
    return table;
}

} // namespace con
