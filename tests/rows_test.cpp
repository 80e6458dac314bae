// The list rows against records written byte by byte: formats, widths, links and dashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/script.h"
#include "console/sjis.h"
#include "console/sjtext.h"
#include "editors/browse.h"
#include "save/slots.h"
#include "tests/harness.h"

namespace {

constexpr int ROW_LINE = 3; // 0-based screen line of window line 3

// Writes the Shift-JIS bytes of a UTF-8 text into a field, without a NUL of its own.
void put_text(uint8_t* field, const char* utf8) {
    char sjis[64];
    size_t n = con::utf8_to_sjis(utf8, sjis, sizeof sjis);
    std::memcpy(field, sjis, n);
}

std::string rtrim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Named records the rows link to: cities 2 and 46 (the last), generals 0, 1 and 399.
class RowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        free_tables();
        ASSERT_TRUE(alloc_tables());
        std::fill(std::begin(item_bn), std::end(item_bn), LINK_NONE);
        put_text(c2_rec(2) + C2_NAME, "東都");
        put_text(c2_rec(46) + C2_NAME, "西端");
        put_text(b2_rec(0) + B2_NAME, "一番");
        put_text(b2_rec(1) + B2_NAME, "二番");
        put_text(b2_rec(1) + B2_KANA, "ﾆﾊﾞﾝ");
        put_text(b2_rec(399) + B2_NAME, "最後尾");
        con::reset_screen();
        window(1, 2, 80, 25);
    }
    void TearDown() override { free_tables(); }

    // Prints one row at window line 3 and gives that screen line; the row must end with
    // "\r\n", leaving the output position at the start of the next line.
    template <typename Fn> static std::string row(Fn print) {
        clrscr();
        gotoxy(1, 3);
        print();
        const con::Screen& s = con::screen();
        EXPECT_EQ(s.cursor_x, 0);
        EXPECT_EQ(s.cursor_y, ROW_LINE + 1);
        return rtrim(zvtest::line(s, ROW_LINE));
    }
};

// b1 record bytes: 0-3 -, 4-5 valor, 6-7 experience, 8-9 soldiers, 10-11 status,
// 12 war, 13 intel, 14 politics, 15 charm, 16 training, 17 morale, 18 -, 19 loyalty,
// 20 location, 21-26 -, 27-30 specials. Unused bytes hold junk that must not show.
struct GeneralRowCase {
    const char* what;
    std::array<uint8_t, B1_SIZE> b1;
    const char* name; // b2 bytes 0-8, written as given (9 bytes: no NUL)
    const char* kana;
    const char* expected;
};

// clang-format off
const GeneralRowCase general_cases[] = {
    {"typical",
     {0xA1, 0xA2, 0xA3, 0xA4, 0x10, 0x27, 0x60, 0xEA, 0x39, 0x30, 0x00, 0x00, 100, 7, 255, 0, 9,
      88, 0xEE, 42, 3, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xC1, 0xC2, 0xC3, 0xC4},
     "風間", "ｶｻﾞﾏ",
     "風間     " "ｶｻﾞﾏ       " " 東都  " " 100 " "   7 " " 255 " "   0 " "  42 " " 12345 "
     "   9 " "  88 " " 60000"},
    {"largest values, location 47 is the last city",
     {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x00, 255, 255, 255, 255, 255, 255,
      0, 255, 47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "ABCDEFGH", "ABCDEFGHIJ",
     "ABCDEFGH " "ABCDEFGHIJ " " 西端  " " 255 " " 255 " " 255 " " 255 " " 255 " " 65535 "
     " 255 " " 255 " " 65535"},
    {"location 48 names no city",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 7, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0},
     "風間", "",
     "風間     " "           " " －－  " "   1 " "   2 " "   3 " "   4 " "   7 " "     0 "
     "   5 " "   6 " "     0"},
    {"location 0 names no city",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "風間", "",
     "風間     " "           " " －－  " "   0 " "   0 " "   0 " "   0 " "   0 " "     0 "
     "   0 " "   0 " "     0"},
    {"location 255 names no city",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0},
     "風間", "",
     "風間     " "           " " －－  " "   0 " "   0 " "   0 " "   0 " "   0 " "     0 "
     "   0 " "   0 " "     0"},
    {"name without its NUL stops at the field's end",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "NNNNNNNNN", "K",
     "NNNNNNNNN " "K          " " 東都  " "   0 " "   0 " "   0 " "   0 " "   0 " "     0 "
     "   0 " "   0 " "     0"},
};
// clang-format on

TEST_F(RowTest, GeneralRows) {
    const int g = 123;
    for (const GeneralRowCase& c : general_cases) {
        SCOPED_TRACE(c.what);
        std::copy(c.b1.begin(), c.b1.end(), b1_rec(g));
        std::memset(b2_rec(g), 0, B2_SIZE);
        put_text(b2_rec(g) + B2_NAME, c.name);
        put_text(b2_rec(g) + B2_KANA, c.kana);
        EXPECT_EQ(row([&] { disp_unit(g); }), c.expected);
    }
}

// c1 record bytes: 0-3 reserve, 4-5 governor, 6-11 -, 12-13 population, 14-15 defense,
// 16-17 -, 18-19 develop, 20-21 commerce, 22-24 -, 25 flood control, 26 support, 27-29 -.
struct CityRowCase {
    const char* what;
    std::array<uint8_t, C1_SIZE> c1;
    const char* name;
    const char* kana;
    const char* expected;
};

// clang-format off
const CityRowCase city_cases[] = {
    {"typical, population shown in hundreds",
     {0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0x30, 0x75, 0xE7,
      0x03, 0xD7, 0xD8, 0x23, 0x01, 0x00, 0x01, 0xD9, 0xDA, 0xDB, 50, 100, 0xDC, 0xDD, 0xDE},
     "東都", "ﾄｳﾄ",
     "東都 " "ﾄｳﾄ    " " 一番     " " 3000000 " "  100 " " 291 " "  50 " " 256 " " 999"},
    {"no governor, population 0",
     {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0},
     "ABCD", "ｱｲｳｴｵｶ",
     "ABCD " "ｱｲｳｴｵｶ " " －－－－ " "     000 " "    0 " "   0 " "   0 " "   0 " "   0"},
    {"governor 400 is the last general",
     {0, 0, 0, 0, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0, 4, 5, 0, 0,
      0},
     "西", "ﾆｼ",
     "西   " "ﾆｼ     " " 最後尾   " "     700 " "    5 " "   2 " "   4 " "   3 " "   1"},
    {"governor 0 names no general",
     {0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0},
     "西", "",
     "西   " "       " " －－－－ " "     000 " "    0 " "   0 " "   0 " "   0 " "   0"},
    {"governor 401 names no general",
     {0, 0, 0, 0, 0x91, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0},
     "西", "",
     "西   " "       " " －－－－ " "     000 " "    0 " "   0 " "   0 " "   0 " "   0"},
};
// clang-format on

TEST_F(RowTest, CityRows) {
    const int n = 20;
    for (const CityRowCase& c : city_cases) {
        SCOPED_TRACE(c.what);
        std::copy(c.c1.begin(), c.c1.end(), c1_rec(n));
        std::memset(c2_rec(n), 0, C2_SIZE);
        put_text(c2_rec(n) + C2_NAME, c.name);
        put_text(c2_rec(n) + C2_KANA, c.kana);
        EXPECT_EQ(row([&] { disp_city(n); }), c.expected);
    }
}

// bs record bytes 0-21: 0-1 ruler_general, 2-5 -, 6-7 weapons, 8-9 -, 10-11 fame,
// 12-13 advisor, 14-17 gold, 18-21 food; bytes 22-76 are filled with junk.
struct RulerRowCase {
    const char* what;
    std::array<uint8_t, 22> bs;
    const char* expected;
};

// clang-format off
const RulerRowCase ruler_cases[] = {
    {"typical",
     {0x02, 0x00, 0xE1, 0xE2, 0xE3, 0xE4, 0xC0, 0x0F, 0xE5, 0xE6, 0xE8, 0x03, 0x90, 0x01, 0xC0,
      0xC6, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x00},
     "二番     " "ﾆﾊﾞﾝ       " " 最後尾   " " 3000000 " "       0"},
    {"no advisor, largest gold",
     {0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xD6,
      0x12, 0x00},
     "二番     " "ﾆﾊﾞﾝ       " " －－－－ " " 4294967295 " " 1234567"},
    {"ruler general 400, advisor 1",
     {0x90, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0, 0, 0, 0x02, 0, 0, 0},
     "最後尾   " "           " " 一番     " "       1 " "       2"},
    {"general numbers 0 name no general",
     {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
     "－－－－ " "－－－－－ " " －－－－ " "       0 " "       0"},
    {"general numbers 401 name no general",
     {0x91, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x91, 0x01, 0, 0, 0, 0, 0, 0, 0, 0},
     "－－－－ " "－－－－－ " " －－－－ " "       0 " "       0"},
};
// clang-format on

TEST_F(RowTest, RulerRows) {
    const int r = 7;
    for (const RulerRowCase& c : ruler_cases) {
        SCOPED_TRACE(c.what);
        std::memset(bs_rec(r), 0xDD, BS_SIZE);
        std::copy(c.bs.begin(), c.bs.end(), bs_rec(r));
        EXPECT_EQ(row([&] { disp_boss(r); }), c.expected);
    }
}

struct ItemRowCase {
    int item;
    uint16_t owner;
    const char* expected;
};

// clang-format off
const ItemRowCase item_cases[] = {
    {0, 1, "孫子の兵法書 " "    一番"},
    {3, LINK_NONE, "六韜　　　　 " "    －－－－"},
    {31, 400, "玉璽　　　　 " "    最後尾"},
    {5, 0, "太平要術の書 " "    －－－－"},
    {5, 401, "太平要術の書 " "    －－－－"},
};
// clang-format on

TEST_F(RowTest, ItemRows) {
    for (const ItemRowCase& c : item_cases) {
        SCOPED_TRACE(c.item);
        item_bn[c.item] = c.owner;
        EXPECT_EQ(row([&] { disp_item(static_cast<uint16_t>(c.item)); }), c.expected);
    }
}

// The dashes are the full-width Shift-JIS 0x817C, one character per two columns.
TEST_F(RowTest, DashesAreFullWidthMinus) {
    put_u8(b1_rec(0) + B1_LOCATION, 48);
    row([] { disp_unit(0); });
    const int dash_col = 21; // after name, kana and the location's leading space
    const uint16_t dash = con::sjis_to_jis(0x817C);
    const con::Screen& s = con::screen();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.text[con::cell_index(ROW_LINE, dash_col + 2 * i)], dash);
        EXPECT_EQ(s.text[con::cell_index(ROW_LINE, dash_col + 2 * i + 1)], dash | con::RIGHT_HALF);
    }
}

} // namespace
