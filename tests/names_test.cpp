// The built-in name tables: entry sizes and every entry's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjtext.h"
#include "save/names.h"

namespace {

// An entry holds exactly `text`, then NUL bytes to its end.
void expect_entry(const char* entry, size_t size, const std::string& text,
                  const std::string& what) {
    // The strict bound leaves room for at least one NUL and keeps the unsigned subtraction below
    // from wrapping. A failure returns from this helper only, so the caller goes on to its next
    // entry.
    ASSERT_LT(text.size(), size) << what;
    std::string expected = text + std::string(size - text.size(), '\0');
    // Built with an explicit length, the string takes in the NULs. A plain C-string comparison
    // would stop at the first one and miss stray bytes in the padding.
    EXPECT_EQ(std::string(entry, size), expected) << what;
}

const std::string space = "\x81\x40"; // full-width space

} // namespace

// Every size is an odd number: two bytes for each full-width character, plus a NUL. Thus 5 holds
// two characters, 9 holds four, 3 holds one and 13 holds six. The tests below index the tables
// with fixed numbers and pass these sizes as literals, so a resized table has to be changed there
// too.
TEST(NameTables, EntrySizes) {
    struct Case {
        const char* table;
        size_t entry, expected_entry, count, expected_count;
    };
    const Case cases[] = {
        {"jin", sizeof jin[0], 5, std::size(jin), 12},
        {"spc", sizeof spc[0], 5, std::size(spc), 32},
        {"wep", sizeof wep[0], 9, std::size(wep), 6},
        {"mark", sizeof mark[0], 3, std::size(mark), 2},
        {"item", sizeof item[0], 13, std::size(item), 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.entry, c.expected_entry) << c.table;
        EXPECT_EQ(c.count, c.expected_count) << c.table;
    }
}

TEST(NameTables, FormationsAbilitiesWeaponsMarks) {
    struct Case {
        const char* table;
        const char* entry;
        // Passed along because `entry` is a bare pointer, from which sizeof can no longer tell the
        // row's size. For a short name the rest must be NUL: "戦車" takes 4 of its 9 bytes, so five
        // NULs follow.
        size_t size;
        const char* text;
    };
    const Case cases[] = {
        {"jin", jin[0], 5, SJ("錐行")},   {"jin", jin[1], 5, SJ("鈎行")},
        {"jin", jin[2], 5, SJ("箕形")},   {"jin", jin[3], 5, SJ("鶴翼")},
        {"jin", jin[4], 5, SJ("魚鱗")},   {"jin", jin[5], 5, SJ("偃月")},
        {"jin", jin[6], 5, SJ("鋒矢")},   {"jin", jin[7], 5, SJ("衡軛")},
        {"jin", jin[8], 5, SJ("長蛇")},   {"jin", jin[9], 5, SJ("方円")},
        {"jin", jin[10], 5, SJ("雁行")},  {"jin", jin[11], 5, SJ("水陣")},
        {"spc", spc[0], 5, SJ("火計")},   {"spc", spc[1], 5, SJ("混乱")},
        {"spc", spc[2], 5, SJ("同討")},   {"spc", spc[3], 5, SJ("収拾")},
        {"spc", spc[4], 5, SJ("仙術")},   {"spc", spc[5], 5, SJ("鼓舞")},
        {"spc", spc[6], 5, SJ("治療")},   {"spc", spc[7], 5, SJ("雨乞")},
        {"spc", spc[8], 5, SJ("天変")},   {"spc", spc[9], 5, SJ("消火")},
        {"spc", spc[10], 5, SJ("落石")},  {"spc", spc[11], 5, SJ("占卜")},
        {"spc", spc[12], 5, SJ("伏兵")},  {"spc", spc[13], 5, SJ("幻術")},
        {"spc", spc[14], 5, SJ("妖術")},  {"spc", spc[15], 5, SJ("激励")},
        {"spc", spc[16], 5, SJ("水計")},  {"spc", spc[17], 5, SJ("火矢")},
        {"spc", spc[18], 5, SJ("奮迅")},  {"spc", spc[19], 5, SJ("乱射")},
        {"spc", spc[20], 5, SJ("速攻")},  {"spc", spc[21], 5, SJ("藤甲")},
        {"spc", spc[22], 5, SJ("無双")},  {"spc", spc[23], 5, SJ("遠矢")},
        {"spc", spc[24], 5, SJ("強行")},  {"spc", spc[25], 5, SJ("沈着")},
        {"spc", spc[26], 5, SJ("陣立")},  {"spc", spc[27], 5, SJ("水神")},
        {"spc", spc[28], 5, SJ("反計")},  {"spc", spc[29], 5, SJ("土砂")},
        {"spc", spc[30], 5, SJ("応射")},  {"spc", spc[31], 5, SJ("騎射")},
        {"wep", wep[0], 9, SJ("戦車")},   {"wep", wep[1], 9, SJ("筒袖鎧")},
        {"wep", wep[2], 9, SJ("連弩")},   {"wep", wep[3], 9, SJ("強化騎兵")},
        {"wep", wep[4], 9, SJ("楼船")},   {"wep", wep[5], 9, SJ("発石車")},
        {"mark", mark[0], 3, "\x81\x7E"}, {"mark", mark[1], 3, "\x81\x9B"}, // × and ○
    };
    for (const Case& c : cases)
        expect_entry(c.entry, c.size, c.text, std::string(c.table) + " " + c.text);
    // The table above gives the marks as raw bytes. These two lines tie those bytes to the
    // characters they stand for.
    EXPECT_STREQ(mark[0], SJ("×"));
    EXPECT_STREQ(mark[1], SJ("○"));
}

// Short names are filled with full-width spaces, two bytes each: "六韜" is 4 bytes and takes 4
// spaces, 4 + 4 * 2 = 12. The thirteenth byte is the NUL.
TEST(NameTables, ItemsPaddedToTwelveBytes) {
    struct Case {
        const char* name;
        int pad; // full-width spaces after the name
    };
    // Items 13 and 25 hold a user-defined character and are checked byte by byte below.
    const Case cases[32] = {
        {SJ("孫子の兵法書"), 0}, {SJ("兵法二十四編"), 0},
        {SJ("春秋左氏伝"), 1},   {SJ("六韜"), 4},
        {SJ("遁甲天書三巻"), 0}, {SJ("太平要術の書"), 0},
        {SJ("西蜀地形図"), 1},   {SJ("平蛮指掌図"), 1},
        {SJ("孟徳新書"), 2},     {SJ("史記"), 4},
        {SJ("太平清領道"), 1},   {SJ("青嚢書"), 3},
        {SJ("倚天の剣"), 2},     {nullptr, 0},
        {SJ("方天画戟"), 2},     {SJ("青龍偃月刀"), 1},
        {SJ("蛇矛"), 4},         {SJ("鉄脊蛇矛"), 2},
        {SJ("古錠刀"), 3},       {SJ("雌雄一対の剣"), 0},
        {SJ("七星の剣"), 2},     {SJ("双鉄戟"), 3},
        {SJ("三尖刀"), 3},       {SJ("大斧"), 4},
        {SJ("鉄鞭"), 4},         {nullptr, 0},
        {SJ("流星鎚"), 3},       {SJ("赤兎馬"), 3},
        {SJ("的盧"), 4},         {SJ("爪黄飛電"), 2},
        {SJ("絶影"), 4},         {SJ("玉璽"), 4},
    };
    for (int k = 0; k < 32; ++k) {
        // The index serves both `cases` and `item`, so the rows must stay in table order. A row
        // left off the end of `cases` would also be null and be skipped here without a failure.
        if (cases[k].name == nullptr) continue;
        std::string text = cases[k].name;
        for (int i = 0; i < cases[k].pad; ++i)
            text += space;
        // Checks the expectation, not the table: a wrong pad count in `cases` stops the test here,
        // before it can look like a wrong entry.
        ASSERT_EQ(text.size(), 12u) << "item " << k;
        expect_entry(item[k], 13, text, "item " + std::to_string(k));
    }
    // Six two-byte codes, the last two of them padding; item 25 below has one space of padding.
    expect_entry(item[13], 13, "\x90\xC2\xEB\xC8\x82\xCC\x8C\x95\x81\x40\x81\x40", "item 13");
    expect_entry(item[25], 13, "\x93\x53\xEB\xF8\xE5\x5B\x8D\x9C\x9E\x53\x81\x40", "item 25");
}

TEST(NameTables, EveryItemPrintsTwelveColumns) {
    for (int k = 0; k < 32; ++k) {
        // The screen is shared state, so each item starts from a fresh one and no cursor position
        // carries over.
        con::reset_screen();
        textmode(0);
        gotoxy(1, 1);
        cputs(item[k]);
        // gotoxy counts from 1 but cursor_x from 0, so printing starts at column 0 and twelve
        // columns leave the cursor at 12.
        EXPECT_EQ(con::screen().cursor_x, 12) << "item " << k;
        EXPECT_EQ(con::screen().cursor_y, 0) << "item " << k;
    }
}
