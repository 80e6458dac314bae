// Unicode of every JIS code of rows and columns 0x21-0x7E: CP932 as iconv has it, with the
// PC-98's half-width rows and its own line pieces. Every build converts with the table written
// at build time from iconv (console/jisgen), so no build needs iconv for it at run time.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace con {

constexpr int JIS_FIRST = 0x21;
constexpr int JIS_SPAN = 94;
using JisTable = std::array<char32_t, JIS_SPAN * JIS_SPAN>; // 0: no character

constexpr int jis_table_index(int row, int col) {
    return row * JIS_SPAN + col;
} // 0-based

// The table the program converts with.
const JisTable& jis_table();

// The table as built from iconv (console/jis_iconv.cpp: the generator and its test only).
JisTable jis_table_from_iconv();

// The table as data written at build time from jis_table_from_iconv.
const JisTable& built_jis_table();

// Unicode to Shift-JIS: every full-width character of a table, lowest Unicode first and, for
// one Unicode, lowest Shift-JIS first, so that the standard rows win over NEC's duplicates.
struct JisReverse {
    char32_t cp;
    uint16_t sjis;
};
std::vector<JisReverse> reverse_of(const JisTable& table);

// reverse_of(jis_table()): written at build time with the table, but in the page, which makes
// it at its first use (console/jis_reverse_start.cpp).
std::span<const JisReverse> built_reverse_table();

} // namespace con
