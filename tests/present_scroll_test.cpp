// The presenter on lines that move by one line: what the terminal shows afterwards, on
// terminals that fill and home differently and that are larger than the screen, and how few
// bytes such a move takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/present.h"
#include "console/sjis.h"
#include "console/sjtext.h"
#include "tests/harness.h"
#include "tools/demo_data.h"

namespace {

// A terminal after xterm with the choices where terminals differ: what a line brought in by a
// scroll or an erase is filled with, whether setting the scroll region homes the cursor, how
// wide East Asian ambiguous characters are, and its size. Autowrap is off, as the terminal
// front end sets it. Anything it does not know is recorded as an error.
class Terminal {
  public:
    struct Kind {
        const char* name;
        int cols, rows;
        int ambiguous;     // columns of an East Asian ambiguous character
        bool erase_in_pen; // erased cells take the colours and flags set, not the defaults
        bool region_homes; // setting the scroll region moves the cursor to the top left
    };
    struct Cell {
        char32_t cp = ' ';
        bool cont = false; // right column of a two-column character
        int fg = -1, bg = -1;
        bool rev = false, ul = false, blink = false;
    };

    explicit Terminal(const Kind& k)
        : kind_(k), bottom_(k.rows - 1), cells_(static_cast<size_t>(k.cols * k.rows)) {}

    void feed(const std::string& bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (size_t i = 0; i < bytes.size();)
            i += step(p + i, bytes.size() - i);
    }

    const Cell& at(int l, int c) const { return cells_[static_cast<size_t>(l * kind_.cols + c)]; }
    const Kind& kind() const { return kind_; }
    int line = 0, col = 0;
    bool visible = true;
    std::vector<std::string> errors;

  private:
    Cell& cell(int l, int c) { return cells_[static_cast<size_t>(l * kind_.cols + c)]; }

    bool region_set() const { return top_ > 0 || bottom_ < kind_.rows - 1; }

    Cell erased() const {
        Cell c;
        if (kind_.erase_in_pen) {
            c = pen_;
            c.cp = ' ';
            c.cont = false;
        }
        return c;
    }

    void scroll(bool up) {
        auto row = [&](int l) { return cells_.begin() + l * kind_.cols; };
        if (up)
            std::copy(row(top_ + 1), row(bottom_ + 1), row(top_));
        else
            std::copy_backward(row(top_), row(bottom_), row(bottom_ + 1));
        int fresh = up ? bottom_ : top_;
        std::fill(row(fresh), row(fresh) + kind_.cols, erased());
    }

    size_t step(const unsigned char* p, size_t n) {
        if (p[0] == 0x1b) return escape(p, n);
        if (p[0] == '\r') {
            col = 0;
        } else if (p[0] == '\n') {
            if (line == bottom_ && region_set())
                scroll(true);
            else if (line == kind_.rows - 1)
                errors.push_back("line feed on the last line scrolls the terminal");
            else
                ++line;
        } else if (p[0] < 0x20 || p[0] == 0x7f) {
            errors.push_back("control byte " + std::to_string(p[0]));
        } else {
            return text(p, n);
        }
        return 1;
    }

    size_t escape(const unsigned char* p, size_t n) {
        if (n >= 2 && p[1] == 'M') { // reverse index
            if (line == top_ && region_set())
                scroll(false);
            else if (line == 0)
                errors.push_back("reverse index on the first line scrolls the terminal");
            else
                --line;
            return 2;
        }
        if (n < 2 || p[1] != '[') {
            errors.push_back("escape that is not CSI");
            return 1;
        }
        size_t i = 2;
        std::string params;
        while (i < n && p[i] >= 0x20 && p[i] <= 0x3f)
            params += static_cast<char>(p[i++]);
        if (i == n) {
            errors.push_back("unfinished CSI");
            return n;
        }
        csi(params, static_cast<char>(p[i]));
        return i + 1;
    }

    static std::vector<int> numbers(const std::string& s) {
        std::vector<int> v;
        for (size_t at = 0; at <= s.size();) {
            size_t semi = std::min(s.find(';', at), s.size());
            v.push_back(semi > at ? std::stoi(s.substr(at, semi - at)) : 0);
            at = semi + 1;
        }
        return v;
    }

    void csi(const std::string& params, char final) {
        if (params == "?25" && (final == 'h' || final == 'l')) {
            visible = final == 'h';
            return;
        }
        if (params == "2 " && final == 'q') return;
        if (params.find_first_not_of("0123456789;") != std::string::npos) {
            errors.push_back("CSI " + params + final);
            return;
        }
        std::vector<int> v = numbers(params);
        int n1 = std::max(v[0], 1);
        int n2 = v.size() > 1 && v[1] > 0 ? v[1] : 0;
        switch (final) {
        case 'H':
            line = n1 - 1;
            col = std::max(n2, 1) - 1;
            break;
        case 'G':
            col = n1 - 1;
            break;
        case 'A':
            line -= n1;
            break;
        case 'B':
            line += n1;
            break;
        case 'C':
            col += n1;
            break;
        case 'D':
            col -= n1;
            break;
        case 'm':
            sgr(v);
            break;
        case 'J':
            if (v[0] != 2) errors.push_back("partial erase");
            std::fill(cells_.begin(), cells_.end(), erased());
            break;
        case 'r':
            top_ = n1 - 1;
            bottom_ = (n2 > 0 ? n2 : kind_.rows) - 1;
            if (top_ >= bottom_ || bottom_ >= kind_.rows) errors.push_back("bad scroll region");
            if (kind_.region_homes) line = col = 0;
            break;
        default:
            errors.push_back(std::string("CSI final ") + final);
        }
        if (line < 0 || line >= kind_.rows || col < 0 || col >= kind_.cols)
            errors.push_back("cursor off the terminal");
        line = std::clamp(line, 0, kind_.rows - 1);
        col = std::clamp(col, 0, kind_.cols - 1);
    }

    void sgr(const std::vector<int>& v) {
        for (int k : v) {
            if (k == 0)
                pen_ = Cell{};
            else if (k >= 30 && k <= 37)
                pen_.fg = k - 30;
            else if (k >= 40 && k <= 47)
                pen_.bg = k - 40;
            else if (k == 49)
                pen_.bg = -1;
            else if (k == 7 || k == 27)
                pen_.rev = k == 7;
            else if (k == 4 || k == 24)
                pen_.ul = k == 4;
            else if (k == 5 || k == 25)
                pen_.blink = k == 5;
            else
                errors.push_back("SGR " + std::to_string(k));
        }
    }

    int width(char32_t cp) const {
        if (cp < 0x7f || (cp >= 0xff61 && cp <= 0xff9f)) return 1;
        if ((cp >= 0x3000 && cp <= 0x303e) || (cp >= 0x3041 && cp <= 0x33ff) ||
            (cp >= 0x4e00 && cp <= 0x9fff) || (cp >= 0xff01 && cp <= 0xff60))
            return 2;
        return kind_.ambiguous;
    }

    size_t text(const unsigned char* p, size_t n) {
        size_t len = p[0] < 0x80 ? 1 : (p[0] & 0xe0) == 0xc0 ? 2 : (p[0] & 0xf0) == 0xe0 ? 3 : 4;
        if (len > n) {
            errors.push_back("cut UTF-8");
            return n;
        }
        char32_t cp = len == 1 ? p[0] : p[0] & (0x7f >> len);
        for (size_t i = 1; i < len; ++i)
            cp = cp << 6 | (p[i] & 0x3f);
        int w = width(cp);
        if (col + w > kind_.cols) {
            errors.push_back("text past the right edge");
            return len;
        }
        for (int c = col; c < col + w; ++c) { // overwriting half a wide character blanks it
            if (cell(line, c).cont && c > 0) cell(line, c - 1).cp = ' ';
            if (c + 1 < kind_.cols && cell(line, c + 1).cont) cell(line, c + 1) = Cell{};
        }
        Cell put = pen_;
        put.cp = cp;
        cell(line, col) = put;
        if (w == 2) {
            put.cont = true;
            cell(line, col + 1) = put;
        }
        col = std::min(col + w, kind_.cols - 1); // autowrap off: the cursor stays in the last
        return len;
    }

    Kind kind_;
    int top_ = 0, bottom_;
    std::vector<Cell> cells_;
    Cell pen_;
};

const Terminal::Kind KINDS[] = {
    {"xterm-like", 80, 25, 1, true, true},
    {"defaults on erase, wide ambiguous", 80, 25, 2, false, false},
    {"larger than the screen", 100, 30, 1, true, false},
    {"larger, wide ambiguous, homing", 92, 27, 2, false, true},
};

char32_t first_char(const con::CellText& t) {
    const auto* p = reinterpret_cast<const unsigned char*>(t.utf8);
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xe0) == 0xc0) return (p[0] & 0x1f) << 6 | (p[1] & 0x3f);
    return (p[0] & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f);
}

int ansi_colour(uint8_t hw) {
    return ((hw >> 5) & 1) * 4 + ((hw >> 6) & 1) * 1 + ((hw >> 7) & 1) * 2;
}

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

struct Rig {
    std::unique_ptr<con::Presenter> presenter = std::make_unique<con::Presenter>();
    std::vector<Terminal> terms;
    Rig() {
        for (const Terminal::Kind& k : KINDS)
            terms.emplace_back(k);
    }
    size_t present() {
        struct Sink final : con::ByteSink {
            std::string out;
            void write(const char* b, size_t n) override { out.append(b, n); }
        } sink;
        size_t n = presenter->present(con::screen(), sink);
        for (Terminal& t : terms)
            t.feed(sink.out);
        last = sink.out;
        return n;
    }
    void check() {
        for (const Terminal& t : terms)
            expect_shows(t, con::screen());
    }
    std::string last;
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
    tvram = tvram_base();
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
    tvram = tvram_base();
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
    for (Terminal& t : rig.terms)
        t.feed("\x1b[23H\n\n");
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
