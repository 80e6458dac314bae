// Every build converts with a table written at build time from iconv: it must agree with iconv
// on every code, and hold what the PC-98 shows.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "console/jis_table.h"
#include "console/sjis.h"

namespace {

TEST(JisTable, WrittenTableAgreesWithIconvOnEveryCode) {
    const con::JisTable& built = con::built_jis_table();
    con::JisTable native = con::jis_table_from_iconv();
    for (int row = 0; row < con::JIS_SPAN; ++row)
        for (int col = 0; col < con::JIS_SPAN; ++col)
            ASSERT_EQ(built[con::jis_table_index(row, col)], native[con::jis_table_index(row, col)])
                << std::hex << "JIS " << (row + con::JIS_FIRST) << (col + con::JIS_FIRST);
}

TEST(JisTable, WrittenReverseIsTheSortedReverseOfIconvsTable) {
    std::vector<con::JisReverse> expected = con::reverse_of(con::jis_table_from_iconv());
    std::span<const con::JisReverse> built = con::built_reverse_table();
    ASSERT_EQ(built.size(), expected.size());
    for (size_t i = 0; i < built.size(); ++i) {
        ASSERT_EQ(built[i].cp, expected[i].cp) << i;
        ASSERT_EQ(built[i].sjis, expected[i].sjis) << std::hex << static_cast<uint32_t>(built[i].cp);
    }
}

// Unicode to Shift-JIS through the written reverse: the standard row wins over NEC's copy.
TEST(JisTable, ReverseGivesTheStandardRowsCode) {
    struct Case {
        const char* utf8;
        uint16_t sjis;
    };
    const Case cases[] = {
        {"\u4E9C", 0x889F}, // the first kanji
        {"\u2252", 0x81E0}, // ≒: in the standard row 2 and NEC's row 13; row 2 wins
        {"\u2460", 0x8740}, // ① only in NEC's row 13
        {"\u2500", 0x849F}, // ─: JIS row 8, before the PC-98's own 0x86A2
        {"\u00A7", 0x8198}, // §
        {"\u20AC", 0x8148}, // €: not in Shift-JIS, "？"
    };
    for (const Case& c : cases) {
        char out[4];
        ASSERT_EQ(con::utf8_to_sjis(c.utf8, out, sizeof out), 2u) << c.utf8;
        EXPECT_EQ(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]), c.sjis)
            << c.utf8;
    }
}

TEST(JisTable, HoldsCp932AndThePc98sOwnCodes) {
    struct Case {
        uint16_t jis;
        char32_t cp;
    };
    const Case cases[] = {
        {0x2121, 0x3000},                   // ideographic space
        {0x3021, 0x4E9C},                   // the first kanji
        {0x2D21, 0x2460},                   // NEC special row: circled one
        {0x2C24, 0x2500},                   // PC-98 line piece CP932 lacks
        {0x2C25, 0x2502}, {0x2941, 0x0041}, // half-width row repeating ASCII
        {0x2A21, 0xFF61},                   // half-width katakana row
        {0x2A5F, 0xFF9F}, {0x2A60, 0x0000}, // past the katakana: nothing
        {0x2F21, 0x0000},                   // an empty row of CP932
    };
    const con::JisTable& built = con::built_jis_table();
    for (const Case& c : cases) {
        int index =
            con::jis_table_index((c.jis >> 8) - con::JIS_FIRST, (c.jis & 0xFF) - con::JIS_FIRST);
        EXPECT_EQ(built[index], c.cp) << std::hex << c.jis;
        EXPECT_EQ(con::jis_to_unicode(c.jis), c.cp) << std::hex << c.jis;
    }
}

} // namespace
