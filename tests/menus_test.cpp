// Start-up, the slot menu, the data-kind menu, the store prompt and the way out, through whole
// runs of the program on generated files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "attributes.h"
#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjtext.h"
#include "harness.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace {

using namespace zvtest::attributes;
using zvtest::line;
using zvtest::RunResult;
using zvtest::ScratchDir;

const char* const TITLE = "ZORVAN　セーブデータエディター  Ver1.01          by NOLV";
const char* const SLOT_QUESTION = "         変更するセーブデータの番号は？";
const char* const KIND_QUESTION = "         変更するデータの番号は？";
const char* const PROMPT = "格納しますか？　（ｙ／ｎ）";

std::string rtrim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
std::string text_of(const con::Screen& s, int l) {
    return rtrim(line(s, l));
}

bool is_slot_menu(const con::Screen& s) {
    return text_of(s, 18) == SLOT_QUESTION;
}
bool is_kind_menu(const con::Screen& s) {
    return text_of(s, 18) == KIND_QUESTION;
}

uint8_t power_on_0500() {
    con::reset_screen();
    return *sysbyte_0500();
}

class Menus : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(demo::write_files(dir.path())); }
    RunResult run(const std::string& script) { return zvtest::run_zvedit(dir.path(), script); }
    std::vector<uint8_t> save_bytes() const { return zvtest::read_file(dir.file("SAVEDATA.ZV")); }
    ScratchDir dir;
};

// Summary bytes of one slot in a file image.
uint8_t* summary(std::vector<uint8_t>& f, int s) {
    return &f[FILE_HEAD_SIZE + SLOT_SIZE * s];
}

void set_summary(std::vector<uint8_t>& f, int s, uint16_t year, uint8_t month, uint8_t scenario,
                 const char* name_utf8) {
    uint8_t* p = summary(f, s);
    put_u16(p + SUMMARY_YEAR, year);
    p[SUMMARY_MONTH] = month;
    p[SUMMARY_SCENARIO] = scenario;
    char sjis[32];
    size_t n = con::utf8_to_sjis(name_utf8, sjis, sizeof sjis);
    std::memcpy(p + SUMMARY_NAME, sjis, std::min<size_t>(n + 1, SUMMARY_NAME_SIZE));
}

TEST_F(Menus, SlotMenuRowsInBothFormats) {
    std::vector<uint8_t> f = save_bytes();
    set_summary(f, 0, 205, 3, 2, "岳昭");
    set_summary(f, 1, 0xFFFF, 12, 255, "上官遼翔"); // year shown signed; 8 bytes of name
    put_u16(summary(f, 2) + SUMMARY_YEAR, 0);
    set_summary(f, 3, 1000, 0, 0, "");
    set_summary(f, 4, 0x8000, 1, 1, "ABCDEFGHI"); // no NUL in the field: 9 bytes and no more
    set_summary(f, 5, 1, 9, 6, "ｿﾞﾙﾊﾞﾝ");
    zvtest::write_file(dir.file("SAVEDATA.ZV"), f);
    RunResult r = run("Esc");
    ASSERT_EQ(r.frames.size(), 1u);
    const con::Screen& s = r.frames[0];
    struct Case {
        int slot;
        const char* row;
    };
    const Case cases[] = {
        {0, "       0. 205年  3月 シナリオ2     岳昭"},
        {1, "       1.  -1年 12月 シナリオ255 上官遼翔"},
        {2, "       2.   －－－－－－－－－－－－－"},
        {3, "       3. 1000年  0月 シナリオ0"},
        {4, "       4. -32768年  1月 シナリオ1 ABCDEFGHI"},
        {5, "       5.   1年  9月 シナリオ6   ｿﾞﾙﾊﾞﾝ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(s, c.slot + 6), c.row) << "slot " << c.slot;
        EXPECT_EQ(con::hw_attr(s, c.slot + 6, 7), HW_WHITE) << "slot " << c.slot;
    }
    for (int slot : {demo::SLOT_EMPTY, 8})
        EXPECT_EQ(text_of(s, slot + 6),
                  "       " + std::to_string(slot) + ".   －－－－－－－－－－－－－");
    EXPECT_EQ(text_of(s, 0), TITLE);
    EXPECT_EQ(text_of(s, 18), SLOT_QUESTION);
    EXPECT_EQ(s.cursor_y, 18);
    EXPECT_EQ(s.cursor_x, 40) << "after the question and its one space";
    EXPECT_EQ(text_of(s, 20), "") << "no message before a key";
}

TEST_F(Menus, UnsavedSlotSaysSoInRedReverseAndKeepsWaiting) {
    RunResult r = run("2 5 x 8 0 Esc n Esc");
    ASSERT_GE(r.frames.size(), 6u);
    const char* message = "         未セーブデータです．";
    for (int k = 1; k <= 4; ++k) {
        const con::Screen& s = r.frames[k];
        EXPECT_TRUE(is_slot_menu(s)) << "frame " << k;
        EXPECT_EQ(text_of(s, 20), message) << "frame " << k;
        for (int col = 9; col < 29; ++col)
            EXPECT_EQ(con::hw_attr(s, 20, col), HW_RED_REVERSE) << "column " << col;
        EXPECT_EQ(con::hw_attr(s, 20, 29), HW_WHITE) << "white again after the message";
    }
    EXPECT_TRUE(is_kind_menu(r.frames[5])) << "a saved slot's digit loads it";
    EXPECT_EQ(r.status, EXIT_NORMAL);
}

// Only the character code of a key counts in the slot menu.
TEST_F(Menus, SlotMenuLooksOnlyAtTheCharacterCode) {
    struct Case {
        const char* key;
        bool loads;
    };
    const Case cases[] = {
        {"0x1230", true},  {"0xFF33", true},  {"0x0039", true},  {"9", true},
        {"0x3A00", false}, {"0x002F", false}, {"0x003A", false}, {"a", false},
        {"Space", false},  {"Return", false}, {"S-Up", false},   {"0x3D32", false}, // empty slot 2
    };
    for (const Case& c : cases) {
        RunResult r = run(std::string(c.key) + " Esc n Esc");
        ASSERT_GE(r.frames.size(), 2u) << c.key;
        EXPECT_EQ(is_kind_menu(r.frames[1]), c.loads) << c.key;
        EXPECT_EQ(is_slot_menu(r.frames[1]), !c.loads) << c.key;
        EXPECT_EQ(r.status, EXIT_NORMAL) << c.key;
    }
}

// ESC by character code ends the run: the whole screen cleared, the function-key line shown,
// the byte at 0000:0500 back as it was; during the run bit 4 of it is clear.
TEST_F(Menus, EscLeavesCleanly) {
    const uint8_t before = power_on_0500();
    ASSERT_EQ(before & 0x10, 0x10);
    for (const char* esc : {"Esc", "0x011B", "0x7F1B"}) {
        RunResult r = run(esc);
        EXPECT_EQ(r.status, EXIT_NORMAL) << esc;
        EXPECT_TRUE(r.stdout_text.empty()) << esc;
        ASSERT_EQ(r.frames.size(), 1u) << esc;
        EXPECT_FALSE(r.frames[0].fkey_line);
        EXPECT_TRUE(r.final_screen.fkey_line);
        for (int l = 0; l < con::ROWS; ++l)
            EXPECT_EQ(text_of(r.final_screen, l), "") << l;
        EXPECT_EQ(*sysbyte_0500(), before);
    }
    RunResult cut = run("0 Esc"); // the script ends at the store prompt, mid-run
    EXPECT_EQ(cut.status, EXIT_SCRIPT_ENDED);
    EXPECT_EQ(*sysbyte_0500(), before & 0xEF);
}

// Keys other than ESC and "1" to "4" only draw the menu again.
TEST_F(Menus, DataKindMenuRedrawsOnEveryKey) {
    RunResult r = run("0 x 5 0 Space 0x3A00 0x0D0D Esc n Esc");
    ASSERT_EQ(r.frames.size(), 10u);
    const con::Screen& menu = r.frames[1];
    struct Row {
        int line;
        const char* text;
    };
    const Row rows[] = {
        {6, "           1. 都市情報の変更"},
        {8, "           2. 君主情報の変更"},
        {10, "           3. 武将情報の変更"},
        {12, "           4. アイテム所有者の変更"},
        {18, KIND_QUESTION},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(text_of(menu, row.line), row.text);
        EXPECT_EQ(con::hw_attr(menu, row.line, 11), HW_WHITE);
    }
    for (int l : {2, 7, 16, 20, 24})
        EXPECT_EQ(text_of(menu, l), "") << "line " << l;
    EXPECT_EQ(text_of(menu, 0), TITLE);
    EXPECT_EQ(menu.cursor_y, 18);
    EXPECT_EQ(menu.cursor_x, 34);
    for (size_t k = 2; k <= 7; ++k) {
        EXPECT_EQ(menu.text, r.frames[k].text) << "frame " << k;
        EXPECT_EQ(menu.attr, r.frames[k].attr) << "frame " << k;
        EXPECT_EQ(r.frames[k].cursor_shape, con::CursorShape::block) << "frame " << k;
    }
    // ESC: the menu stays on screen under the store prompt.
    const con::Screen& prompt = r.frames[8];
    for (const Row& row : rows)
        EXPECT_EQ(text_of(prompt, row.line), row.text);
    EXPECT_EQ(text_of(prompt, 24), PROMPT);
    EXPECT_EQ(con::hw_attr(prompt, 24, 0), HW_YELLOW);
    EXPECT_EQ(prompt.cursor_y, 24);
    EXPECT_EQ(prompt.cursor_x, 26);
}

// At the store prompt every key but y, Y, n, N is read and leaves no sign on the screen.
TEST_F(Menus, StorePromptIgnoresOtherKeysWithoutASign) {
    std::vector<uint8_t> before = save_bytes();
    const char* ignored = "a 5 Space Return Esc Up S-Left 0x3A00 0x2D2D";
    RunResult r = run(std::string("9 Esc ") + ignored + " y Esc");
    ASSERT_EQ(r.frames.size(), 13u);
    const con::Screen& first = r.frames[2];
    EXPECT_EQ(text_of(first, 24), PROMPT);
    for (size_t k = 3; k <= 11; ++k) {
        EXPECT_EQ(first.text, r.frames[k].text) << "frame " << k;
        EXPECT_EQ(first.attr, r.frames[k].attr) << "frame " << k;
        EXPECT_EQ(first.cursor_x, r.frames[k].cursor_x) << "frame " << k;
        EXPECT_EQ(first.cursor_y, r.frames[k].cursor_y) << "frame " << k;
    }
    // After "y" the slot menu lists every slot exactly as before: no summary is written.
    EXPECT_TRUE(is_slot_menu(r.frames[12]));
    EXPECT_EQ(r.frames[0].text, r.frames[12].text);
    EXPECT_EQ(r.status, EXIT_NORMAL);
    EXPECT_EQ(save_bytes(), before);
}

TEST_F(Menus, StorePromptAnswersByCharacterCode) {
    struct Case {
        const char* answer;
        bool ends_prompt;
    };
    const Case cases[] = {{"y", true},      {"Y", true},       {"n", true},
                          {"N", true},      {"0x1579", true},  {"0x004E", true},
                          {"0x1559", true}, {"0x7900", false}, {"z", false}};
    for (const Case& c : cases) {
        RunResult r = run(std::string("0 Esc ") + c.answer + " Esc");
        ASSERT_GE(r.frames.size(), 4u) << c.answer;
        EXPECT_EQ(is_slot_menu(r.frames[3]), c.ends_prompt) << c.answer;
        EXPECT_EQ(text_of(r.frames[3], 24) == PROMPT, !c.ends_prompt) << c.answer;
    }
}

// A start-up failure prints its line after the terminal is given back and ends non-zero.
TEST_F(Menus, StartUpFailuresEndWithAFailureStatus) {
    struct Case {
        const char* remove;
        const char* message;
        bool shut_down; // the full shut-down runs (function-key line shown again)
    };
    const Case cases[] = {
        {"SAVEDATA.ZV", SJ("\nSAVEDATA.ZV fopen失敗\n"), true},
        {"FONT.ZV", "\nFONT.ZV open error\n", false},
    };
    for (const Case& c : cases) {
        ScratchDir d;
        ASSERT_TRUE(demo::write_files(d.path()));
        std::filesystem::remove(d.file(c.remove));
        RunResult r = zvtest::run_zvedit(d.path(), "0 Esc y Esc");
        EXPECT_EQ(r.status, EXIT_STARTUP_FAILURE) << c.remove;
        EXPECT_EQ(zvtest::original_lines(r.stdout_text), c.message) << c.remove;
        EXPECT_EQ(r.keys_read, 0u) << c.remove;
        EXPECT_EQ(r.final_screen.fkey_line, c.shut_down) << c.remove;
        // The screen is not cleared on the way out: the glyph notice is still there.
        EXPECT_EQ(text_of(r.final_screen, 0), "フォント読み込み中．．．") << c.remove;
    }
}

// The two file names are found whatever the case of their letters.
TEST_F(Menus, FileNamesIgnoreLetterCase) {
    struct Case {
        const char* save_name;
        const char* font_name;
    };
    const Case cases[] = {
        {"savedata.zv", "FONT.ZV"}, {"SAVEDATA.ZV", "font.zv"}, {"SaveData.Zv", "Font.zV"}};
    std::vector<uint8_t> save_image = demo::make_save(), font_image = demo::make_font();
    for (const Case& c : cases) {
        ScratchDir d;
        zvtest::write_file(d.file(c.save_name), save_image);
        zvtest::write_file(d.file(c.font_name), font_image);
        RunResult r = zvtest::run_zvedit(d.path(), "0 Esc y Esc");
        EXPECT_EQ(r.status, EXIT_NORMAL) << c.save_name << " " << c.font_name;
        ASSERT_FALSE(r.frames.empty());
        EXPECT_EQ(text_of(r.frames[0], 0), TITLE);
        EXPECT_EQ(zvtest::read_file(d.file(c.save_name)), save_image);
    }
}

bool same_glyphs(const con::Screen& a, const con::Screen& b) {
    return std::equal(a.glyphs.begin(), a.glyphs.end(), b.glyphs.begin(),
                      [](const con::Glyph& x, const con::Glyph& y) {
                          return x.registered == y.registered && x.pattern == y.pattern;
                      });
}

// Where the folder holds a name in several spellings, the one spelt exactly as the program
// names it ("SAVEDATA.ZV", and "font.zv" as the original program spells it) is opened, shown
// and stored into, and every other one is left as it was.
TEST(FileNames, TheExactSpellingWinsOverOtherSpellings) {
    struct Case {
        const char* what;
        std::vector<const char*> others; // other spellings of the save's name, then the font's
        bool others_first;               // written before the exact spellings
    };
    const Case cases[] = {
        {"one other, written after", {"savedata.zv", "FONT.ZV"}, false},
        {"one other, written before", {"savedata.zv", "FONT.ZV"}, true},
        {"three others",
         {"savedata.zv", "SaveData.Zv", "SAVEDATA.zv", "FONT.ZV", "Font.Zv", "FONT.zv"},
         true},
    };
    constexpr uint32_t OTHER_SEED = 2;
    constexpr int SLOT_0_LINE = 6;
    std::vector<uint8_t> exact_save = demo::make_save(), other_save = demo::make_save(OTHER_SEED);
    set_summary(exact_save, 0, 205, 3, 2, "EXACT");
    set_summary(other_save, 0, 205, 3, 2, "OTHER");
    const std::vector<uint8_t> exact_font = demo::make_font();
    const std::vector<uint8_t> other_font = demo::make_font(OTHER_SEED);
    auto is_font = [](const char* name) { return strncasecmp(name, "font", 4) == 0; };
    ScratchDir alone; // the exact spellings only: what their files show
    zvtest::write_file(alone.file("SAVEDATA.ZV"), exact_save);
    zvtest::write_file(alone.file("font.zv"), exact_font);
    RunResult want = zvtest::run_zvedit(alone.path(), "Esc");
    ASSERT_FALSE(want.frames.empty());
    ASSERT_NE(text_of(want.frames[0], SLOT_0_LINE).find("EXACT"), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir d;
        auto write_others = [&] {
            for (const char* name : c.others)
                zvtest::write_file(d.file(name), is_font(name) ? other_font : other_save);
        };
        if (c.others_first) write_others();
        zvtest::write_file(d.file("SAVEDATA.ZV"), exact_save);
        zvtest::write_file(d.file("font.zv"), exact_font);
        if (!c.others_first) write_others();

        RunResult r = zvtest::run_zvedit(d.path(), "0 Esc y Esc", zvtest::edit_at_data_menu());
        EXPECT_EQ(r.status, EXIT_NORMAL);
        ASSERT_FALSE(r.frames.empty());
        EXPECT_EQ(text_of(r.frames[0], SLOT_0_LINE), text_of(want.frames[0], SLOT_0_LINE));
        EXPECT_TRUE(same_glyphs(r.frames[0], want.frames[0])) << "another font was read";
        std::vector<uint8_t> stored = exact_save;
        stored[zvtest::EDITED_BYTE] ^= zvtest::EDIT_MASK;
        EXPECT_TRUE(zvtest::read_file(d.file("SAVEDATA.ZV")) == stored) << "the store missed it";
        for (const char* name : c.others)
            EXPECT_TRUE(zvtest::read_file(d.file(name)) ==
                        (is_font(name) ? other_font : other_save))
                << name << " changed";
    }
}

TEST_F(Menus, TitleIsWhiteOnLineOneForTheWholeVisit) {
    RunResult r = run("0 Esc n Esc");
    ASSERT_EQ(r.frames.size(), 4u);
    for (const con::Screen& s : r.frames) {
        EXPECT_EQ(text_of(s, 0), TITLE);
        EXPECT_EQ(con::hw_attr(s, 0, 0), HW_WHITE);
        EXPECT_FALSE(s.fkey_line);
    }
}

} // namespace
