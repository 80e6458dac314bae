// The page's text mirror: the screen as the terminal shows it, line by line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/sjis.h"
#include "web/screen_text.h"

namespace {

// Splits at each "\n", so the 24 separators of a full screen give 25 lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Each cell needs HW_SHOWN here, as screen_text() blanks a cell without it whatever its text.
con::Screen shown_blank() {
    con::Screen s;
    s.text.fill(' ');
    s.attr.fill(con::HW_SHOWN);
    return s;
}

struct Case {
    const char* what;
    void (*make)(con::Screen&);
    std::string line0; // the start of line 0 (6 columns)
};

const Case CASES[] = {
    {"ASCII", [](con::Screen& s) { s.text[0] = 'Z'; }, "Z     "},
    {"a two-cell character over both its cells",
     [](con::Screen& s) {
         // A wide character takes two words: its code, then the same code with RIGHT_HALF.
         s.text[1] = 0x3021; // 亜
         s.text[2] = 0x3021 | con::RIGHT_HALF;
     },
     " \u4E9C   "},
    {"a cell the screen does not show is blank",
     [](con::Screen& s) {
         s.text[0] = 'Z';
         s.attr[0] = 0;
     },
     "      "},
    {"half of a two-cell character left alone is blank", [](con::Screen& s) { s.text[3] = 0x3021; },
     "      "},
    {"half-width katakana", [](con::Screen& s) { s.text[2] = 0xB1; }, "  \uFF71   "},
};

TEST(ScreenText, TwentyFiveLinesAsTheTerminalShowsThem) {
    for (const Case& c : CASES) {
        con::Screen s = shown_blank();
        c.make(s);
        std::vector<std::string> lines = lines_of(web::screen_text(s));
        ASSERT_EQ(lines.size(), static_cast<size_t>(con::ROWS)) << c.what;
        EXPECT_EQ(lines[1], std::string(con::COLS, ' ')) << c.what;
        // substr counts bytes, not columns: the expected start with the two-cell character is 7
        // bytes for 6 columns, so the length is taken from line0 itself.
        EXPECT_EQ(lines[0].substr(0, c.line0.size()), c.line0) << c.what;
    }
}

TEST(ScreenText, EveryLineIsEightyColumnsOfText) {
    con::Screen s = shown_blank();
    for (int col = 0; col + 1 < con::COLS; col += 2) {
        s.text[col] = 0x3021;
        s.text[col + 1] = 0x3021 | con::RIGHT_HALF;
    }
    std::vector<std::string> lines = lines_of(web::screen_text(s));
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(con::COLS / 2 * 3)); // 40 three-byte characters
    EXPECT_EQ(lines[24], std::string(con::COLS, ' '));
}

} // namespace
