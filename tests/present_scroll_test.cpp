// The presenter on lines that move by one line: what the terminal shows afterwards, on
// terminals that fill and home differently and that are larger than the screen, and how few
// bytes such a move takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjis.h"
#include "console/sjtext.h"
#include "terminal/present.h"
#include "tests/harness.h"
#include "tests/term_model.h"
#include "tools/demo_data.h"

namespace {

using zvtest::ansi_colour;
using zvtest::first_char;
using zvtest::Terminal;

const Terminal::Kind KINDS[] = {
    {"xterm-like", 80, 25, 1, Terminal::Fill::pen, true},
    {"defaults on erase, wide ambiguous", 80, 25, 2, Terminal::Fill::defaults, false},
    {"larger than the screen", 100, 30, 1, Terminal::Fill::pen, false},
    {"larger, wide ambiguous, homing", 92, 27, 2, Terminal::Fill::defaults, true},
};

// The terminal shows the emulated screen cell for cell, on black, and nothing else: the
// columns and lines beyond the screen keep the terminal's own background.
void expect_shows(const Terminal& t, const con::Screen& s) {
    SCOPED_TRACE(t.kind().name);
    ASSERT_TRUE(t.errors.empty()) << t.errors.front();
    int bad = 0;
    for (int line = 0; line < t.kind().rows && bad < 5; ++line) {
        for (int col = 0; col < t.kind().cols && bad < 5; ++col) {
            const Terminal::Cell& got = t.at(line, col);
            if (line >= con::ROWS || col >= con::COLS) {
                if (got.cp != U' ' || got.bg != -1 || got.rev || got.ul)
                    ++bad, ADD_FAILURE() << "beyond the screen at " << line << "," << col;
                continue;
            }
            con::CellText want = con::cell_text(s, line, col);
            if (want.cells == 0 || (!want.sure && t.kind().ambiguous == 2)) continue;
            uint8_t hw = con::hw_attr(s, line, col);
            char32_t cp = (hw & con::HW_SHOWN) ? first_char(want) : U' ';
            bool blank = cp == U' ' && !(hw & (con::HW_REVERSE | con::HW_UNDERLINE));
            bool ok = got.cp == cp && !got.cont && got.bg == 0 &&
                      (blank ? !got.rev && !got.ul
                             : got.fg == ansi_colour(hw) && got.rev == !!(hw & con::HW_REVERSE) &&
                                   got.ul == !!(hw & con::HW_UNDERLINE));
            if (!ok) ++bad, ADD_FAILURE() << "cell " << line << "," << col;
        }
    }
}

// Presents frames to every kind of terminal.
struct Rig : zvtest::PresentRig {
    Rig() : PresentRig(KINDS, expect_shows) {}
};

// List geometry: rows on screen lines 4 to 23, the moved rectangle columns 1 to 75.
constexpr int ROWS_ON_PAGE = 20, FIRST_ROW_LINE = 4, MOVED_RIGHT = 75, HIGHLIGHT = 75;

const char* const NAMES[] = {"岳昭", "范泰彰", "欧陽倫", "柯翔", "蔡嵐", "鄭峻碩", "虞弘"};
const char* const KANA[] = {"ｶﾞｸｼｮｳ", "ﾊﾝﾀｲｼｮｳ", "ｵｳﾖｳﾘﾝ", "ｶｼｮｳ", "ｻｲﾗﾝ"};

// A row of 70 columns with kanji, half-width katakana, numbers and a mark whose width on a
// terminal is not sure; a long row has a digit in column 76, past the moved rectangle.
void print_row(int k, bool long_row = false) {
    char name[32], kana[32];
    std::snprintf(name, sizeof name, "%s", con::SjisText<32>(NAMES[k % 7]).bytes);
    std::snprintf(kana, sizeof kana, "%s", con::SjisText<32>(KANA[k % 5]).bytes);
    cprintf("%-8s %-10s %s %4d %5d %5d %5d %5d %5d %5d %6u%s\r\n", name, kana,
            k % 3 ? SJ("○") : SJ("×"), k, k * 7 % 1000, k * 13 % 1000, k * 17 % 1000, k * 19 % 1000,
            k * 23 % 1000, k * 29 % 1000, 100000u + static_cast<unsigned>(k),
            long_row ? "     9" : "");
}

struct List {
    int top = 0;
    int row = 0;
    int long_every = 0; // every n-th row runs one column past the moved rectangle; 0: none
};
List list;

void highlight(bool on) {
    for (int c = 0; c < HIGHLIGHT; ++c) {
        uint16_t& w = tvram[(list.row + FIRST_ROW_LINE - 1) * TVRAM_STRIDE + c];
        w = on ? (w | TVRAM_REVERSE) : (w & ~TVRAM_REVERSE);
    }
}

void row_of(int k) {
    print_row(k, list.long_every > 0 && k % list.long_every == 0);
}

void draw_page() {
    con::reset_screen();
    textmode(0);
    gotoxy(1, 1);
    cputs(SJ("ZORVAN　セーブデータエディター"));
    window(1, 2, 80, 25);
    _setcursortype(NOCURSOR);
    gotoxy(1, 2);
    textattr(ATTR_CYAN | ATTR_UNDERLINE);
    cputs(SJ("名    前（ カナ ）  印 番号  武力  知力  政治  魅力  忠誠  兵士  経験値\r\n"));
    textattr(ATTR_WHITE);
    gotoxy(1, 3);
    for (int i = 0; i < ROWS_ON_PAGE; ++i)
        row_of(list.top + i);
    highlight(true);
}

// Down on the last row and Up on the first, as the list browser does them.
void line_down() {
    highlight(false);
    ++list.top;
    movetext(1, FIRST_ROW_LINE + 1, MOVED_RIGHT, FIRST_ROW_LINE + ROWS_ON_PAGE - 1, 1,
             FIRST_ROW_LINE);
    gotoxy(1, ROWS_ON_PAGE + 2);
    clreol();
    row_of(list.top + ROWS_ON_PAGE - 1);
    highlight(true);
}

void line_up() {
    highlight(false);
    --list.top;
    movetext(1, FIRST_ROW_LINE, MOVED_RIGHT, FIRST_ROW_LINE + ROWS_ON_PAGE - 2, 1,
             FIRST_ROW_LINE + 1);
    gotoxy(1, 3);
    clreol();
    row_of(list.top);
    highlight(true);
}

// The item editor's candidates: columns 41 to 75 move, the item list to their left stays.
void candidates_page() {
    draw_page();
    highlight(false);
    window(40, 2, 80, 25);
    clrscr();
    gotoxy(1, 3);
    for (int i = 0; i < ROWS_ON_PAGE; ++i)
        cprintf("  %-8s\r\n", con::SjisText<32>(NAMES[i % 7]).bytes);
}

void candidate_down(int k) {
    movetext(41, FIRST_ROW_LINE + 1, MOVED_RIGHT, FIRST_ROW_LINE + ROWS_ON_PAGE - 1, 41,
             FIRST_ROW_LINE);
    gotoxy(1, ROWS_ON_PAGE + 2);
    clreol();
    cprintf("  %-8s\r\n", con::SjisText<32>(NAMES[k % 7]).bytes);
}

struct Step {
    const char* what;
    void (*apply)();
    size_t most; // bytes the frame may take
};

constexpr size_t ANY = static_cast<size_t>(-1);
// A one-line move: the scroll, the new row and the row that lost the highlight, about.
constexpr size_t LINE_MOVE_MOST = 400;
const Step DOWN{"Down", line_down, LINE_MOVE_MOST};
const Step UP{"Up", line_up, LINE_MOVE_MOST};

TEST(PresentScroll, LinesMovedByOneShowRightOnEveryTerminal) {
    struct Case {
        const char* what;
        List start;
        void (*page)();
        std::vector<Step> steps;
    };
    const List bottom{0, ROWS_ON_PAGE - 1};
    const Case cases[] = {
        {"Down at the page bottom", bottom, draw_page, {DOWN, DOWN, DOWN, DOWN}},
        {"Up at the page top", List{50, 0}, draw_page, {UP, UP, UP}},
        {"Down then Up", List{10, ROWS_ON_PAGE - 1}, draw_page, {DOWN, UP, DOWN}},
        {"rows one column too long leave a cell behind",
         List{0, ROWS_ON_PAGE - 1, 3},
         draw_page,
         {DOWN, DOWN, UP, DOWN, DOWN}},
        {"two lines at once",
         bottom,
         draw_page,
         {{"Down Down",
           [] {
               line_down();
               line_down();
           },
           ANY}}},
        {"the whole window scrolled by printing on its last line",
         bottom,
         draw_page,
         {{"a line printed at the bottom",
           [] {
               highlight(false);
               window(1, 2, 80, 25);
               gotoxy(1, 24);
               textattr(ATTR_YELLOW);
               cputs(SJ("行末の文字×\n"));
               textattr(ATTR_WHITE);
           },
           ANY}}},
        {"glyphs registered in the same frame",
         bottom,
         draw_page,
         {{"Down and a glyph",
           [] {
               line_down();
               uint8_t block[34] = {};
               block[8] = 0x7e;
               pc98putuserfont(0xEB9F, block);
               gotoxy(60, 1);
               cputs("\xEB\x9F");
           },
           ANY},
          DOWN}},
        {"item editor candidates: only the right half moves",
         List{},
         candidates_page,
         {{"candidate Down", [] { candidate_down(20); }, ANY},
          {"candidate Down", [] { candidate_down(21); }, ANY}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list = c.start;
        c.page();
        Rig rig;
        rig.present();
        rig.check();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.what);
            s.apply();
            size_t n = rig.present();
            rig.check();
            EXPECT_LE(n, s.most) << rig.last;
            EXPECT_EQ(rig.present(), 0u) << "a frame shown again sends nothing";
        }
    }
}

// Lines whose last column stays behind while the rest of them moves up: that column, the same
// on two lines and then the other on the next two, must be drawn again on every moved line.
void straggler_lines(int first) {
    con::reset_screen();
    textmode(0);
    _setcursortype(NOCURSOR);
    for (int l = 2; l < 24; ++l) {
        gotoxy(1, l + 1);
        cprintf("%02d %s|%c", first + l, std::string(75, static_cast<char>('A' + l % 26)).c_str(),
                (l / 2) % 2 ? 'o' : 'e');
    }
}

void straggler_moved() {
    movetext(1, 4, 79, 24, 1, 3);
    gotoxy(1, 24);
    cprintf("%02d %s|", 99, std::string(75, 'Z').c_str());
}

// Cells the presenter leaves alone because they and their neighbours are as on the last frame,
// and the ones it must not leave alone.
TEST(PresentScroll, CellsAreLeftAloneOnlyWhenTheyShowTheSame) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::vector<std::function<void()>> changes;
    };
    auto plane = [](int line, int col) -> uint16_t& {
        return con::screen().text[con::cell_index(line, col)];
    };
    const Case cases[] = {
        {"a column left behind by a scroll", [] { straggler_lines(0); }, {straggler_moved}},
        {"a two-cell character losing and getting back its right half",
         [] {
             con::reset_screen();
             textmode(0);
             gotoxy(10, 5);
             cputs(SJ("漢字"));
         },
         {[plane] { plane(4, 10) = 'x'; },
          [plane] { plane(4, 10) = plane(4, 9) | con::RIGHT_HALF; }}},
        {"a two-cell character in reverse losing its left half",
         [] {
             con::reset_screen();
             textmode(0);
             gotoxy(10, 5);
             textattr(ATTR_RED | ATTR_REVERSE);
             cputs(SJ("漢字"));
         },
         {[plane] { plane(4, 9) = 'x'; }}},
        {"two characters of unsure width, the first one changed",
         [] {
             con::reset_screen();
             textmode(0);
             gotoxy(10, 5);
             cputs("\x1b\x1bxyz");
         },
         {[] {
             gotoxy(10, 5);
             cputs("\x07");
         }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        Rig rig;
        rig.present();
        for (const auto& change : c.changes) {
            change();
            rig.present();
            rig.check();
        }
    }
}

// After a scroll the terminal's region is the whole screen again: a later line feed on the
// last line of the former region does not scroll.
TEST(PresentScroll, RegionIsGivenBackInTheSameFrame) {
    list = List{0, ROWS_ON_PAGE - 1};
    draw_page();
    Rig rig;
    rig.present();
    line_down();
    rig.present();
    size_t set = rig.last.find("\x1b[4;");
    ASSERT_NE(set, std::string::npos) << "a scroll region over the list rows";
    EXPECT_NE(rig.last.find("\x1b[r", set), std::string::npos);
    rig.feed("\x1b[23H\n\n");
    rig.check();
}

// The whole program on the demo save: a one-line move of each list, and of the item editor's
// candidates, takes a small part of what redrawing the rows would.
TEST(PresentScroll, ProgramLineMovesStayUnderABound) {
    struct Case {
        const char* what;
        const char* setup;
        const char* moves;
        size_t most; // bytes per frame
    };
    const Case cases[] = {
        {"general list, Down at the page bottom", "1 3 Down*19", "Down*30", 400},
        {"general list, Up at the page top", "1 3 RollUp*3", "Up*30", 400},
        {"city list, Down at the page bottom", "0 1 Down*19", "Down*5", 300},
        {"ruler list, Down at the page bottom", "1 2 Down*19", "Down", 300},
        {"item list, Down at the page bottom", "0 4 Down*19", "Down*10", 200},
        {"item editor candidates, Down at the bottom", "0 4 Return Down*19", "Down*30", 400},
    };
    zvtest::ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string setup = std::string(c.setup);
        zvtest::RunResult run = zvtest::run_zvedit(dir.path(), setup + " " + c.moves);
        ASSERT_EQ(run.script_error, "");
        size_t first = con::parse_keys(setup).size() + 1; // the frame after the first move
        ASSERT_GT(run.frames.size(), first);
        Rig rig;
        for (size_t i = 0; i < run.frames.size(); ++i) {
            con::screen() = run.frames[i];
            size_t n = rig.present();
            if (i < first) continue;
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_LE(n, c.most);
            rig.check();
            if (HasFailure()) break;
        }
    }
}

} // namespace
