#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/present.h"
#include "console/script.h"
#include "console/sjis.h"
#include "console/sjtext.h"
#include "harness.h"
#include "tools/demo_data.h"

namespace {

// A small terminal, after xterm: cursor moves, SGR, erase, scroll region, cursor modes and
// UTF-8 text with one- and two-column characters. Anything else it is sent is recorded as an error, so a
// byte of cell content that acts as a control shows up there.
class TermModel {
  public:
    struct Cell {
        char32_t cp = ' ';
        bool cont = false; // right column of a two-column character
        int fg = -1, bg = -1;
        bool rev = false, ul = false, blink = false;
    };
    static constexpr int WIDTH = 84; // wider than the screen: nothing may land beyond it

    explicit TermModel(int ambiguous_width) : amb_(ambiguous_width), cells_(WIDTH * 25) {}

    void feed(const std::string& bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        size_t n = bytes.size();
        for (size_t i = 0; i < n;)
            i += step(p + i, n - i);
    }

    const Cell& at(int line, int col) const { return cells_[line * WIDTH + col]; }
    int line = 0, col = 0;
    bool visible = true;
    int cursor_style = 0;
    std::vector<std::string> errors;

  private:
    size_t step(const unsigned char* p, size_t n) {
        if (p[0] == 0x1b) return escape(p, n);
        if (p[0] == '\r') {
            col = 0;
            return 1;
        }
        if (p[0] == '\n') {
            if (line == 24 && top_ == 0 && bottom_ == 24)
                errors.push_back("line feed on the last line scrolls");
            if (line == bottom_)
                scroll_region(true);
            else
                line = std::min(line + 1, 24);
            return 1;
        }
        if (p[0] < 0x20 || p[0] == 0x7f) {
            errors.push_back("control byte " + std::to_string(p[0]));
            return 1;
        }
        return text(p, n);
    }

    size_t escape(const unsigned char* p, size_t n) {
        if (n >= 2 && p[1] == 'M') { // reverse index
            if (line == top_)
                scroll_region(false);
            else
                line = std::max(line - 1, 0);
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
        size_t at = 0;
        while (at <= s.size()) {
            size_t semi = s.find(';', at);
            if (semi == std::string::npos) semi = s.size();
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
        if (params == "2 " && final == 'q') {
            cursor_style = 2;
            return;
        }
        if (params.find_first_not_of("0123456789;") != std::string::npos) {
            errors.push_back("CSI " + params + final);
            return;
        }
        std::vector<int> v = numbers(params);
        int n1 = v[0] == 0 ? 1 : v[0];
        switch (final) {
        case 'H':
            line = n1 - 1;
            col = (v.size() > 1 && v[1] > 0 ? v[1] : 1) - 1;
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
        case 'r':
            top_ = n1 - 1;
            bottom_ = (v.size() > 1 && v[1] > 0 ? v[1] : 25) - 1;
            if (top_ >= bottom_ || bottom_ > 24) errors.push_back("bad scroll region");
            line = col = 0;
            break;
        case 'J':
            if (v[0] != 2) errors.push_back("partial erase");
            for (Cell& c : cells_)
                c = Cell{' ', false, -1, pen_.bg};
            break;
        default:
            errors.push_back(std::string("CSI final ") + final);
        }
        if (line < 0 || line > 24 || col < 0 || col >= WIDTH) errors.push_back("cursor off screen");
        line = std::clamp(line, 0, 24);
        col = std::clamp(col, 0, WIDTH - 1);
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
            (cp >= 0x4e00 && cp <= 0x9fff) || (cp >= 0xff01 && cp <= 0xff60) ||
            (cp >= 0xffe0 && cp <= 0xffe6))
            return 2;
        return amb_;
    }

    size_t text(const unsigned char* p, size_t n) {
        size_t len = p[0] < 0x80 ? 1 : (p[0] & 0xe0) == 0xc0 ? 2 : (p[0] & 0xf0) == 0xe0 ? 3 : 4;
        if (p[0] >= 0x80 && p[0] < 0xc2) len = 0;
        char32_t cp = len == 1 ? p[0] : p[0] & (0x7f >> len);
        for (size_t i = 1; i < len; ++i) {
            if (i >= n || (p[i] & 0xc0) != 0x80) len = 0;
            if (len != 0) cp = cp << 6 | (p[i] & 0x3f);
        }
        if (len == 0) {
            errors.push_back("bad UTF-8");
            return 1;
        }
        if (cp >= 0x80 && cp <= 0x9f) errors.push_back("C1 control");
        put(cp, width(cp));
        return len;
    }

    // The lines of the scroll region move up (or down) by one; the line brought in is blank.
    void scroll_region(bool up) {
        auto row = [&](int l) { return cells_.begin() + l * WIDTH; };
        if (up)
            std::copy(row(top_ + 1), row(bottom_ + 1), row(top_));
        else
            std::copy_backward(row(top_), row(bottom_), row(bottom_ + 1));
        std::fill(row(up ? bottom_ : top_), row(up ? bottom_ : top_) + WIDTH,
                  Cell{' ', false, -1, pen_.bg});
    }

    void blank(int c) {
        Cell& cell = cells_[line * WIDTH + c];
        cell.cp = ' ';
        cell.cont = false;
    }

    void put(char32_t cp, int w) {
        if (col + w > WIDTH) {
            errors.push_back("text past the right edge");
            return;
        }
        Cell* row = &cells_[line * WIDTH];
        for (int c = col; c < col + w; ++c) { // overwriting half a wide character blanks it
            if (row[c].cont && c > 0) blank(c - 1);
            if (c + 1 < WIDTH && row[c + 1].cont) blank(c + 1);
        }
        Cell cell = pen_;
        cell.cp = cp;
        row[col] = cell;
        if (w == 2) {
            cell.cont = true;
            row[col + 1] = cell;
        }
        col = std::min(col + w, WIDTH - 1);
    }

    int amb_;
    int top_ = 0, bottom_ = 24; // scroll region
    std::vector<Cell> cells_;
    Cell pen_;
};

class StringSink : public con::ByteSink {
  public:
    void write(const char* bytes, size_t len) override {
        out.append(bytes, len);
        ++writes;
    }
    std::string out;
    int writes = 0;
};

char32_t first_char(const con::CellText& t) {
    std::string s(t.utf8, t.len);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xe0) == 0xc0) return (p[0] & 0x1f) << 6 | (p[1] & 0x3f);
    return (p[0] & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f);
}

int ansi_colour(uint8_t hw) {
    return ((hw >> 5) & 1) * 4 + ((hw >> 6) & 1) * 1 + ((hw >> 7) & 1) * 2;
}

// The model shows what the emulated screen holds: every character in its cell, on black,
// with its colour and attributes; secret cells blank; nothing beyond the 80 columns.
void expect_shows(const TermModel& m, const con::Screen& s, int amb) {
    EXPECT_TRUE(m.errors.empty()) << m.errors.front();
    for (int line = 0; line < con::ROWS; ++line) {
        for (int col = 0; col < con::COLS; ++col) {
            SCOPED_TRACE("amb " + std::to_string(amb) + ", line " + std::to_string(line) +
                         ", col " + std::to_string(col));
            con::CellText t = con::cell_text(s, line, col);
            const TermModel::Cell& got = m.at(line, col);
            if (!t.sure && t.cells == 1 && amb == 2) continue; // drawn wide, then covered
            EXPECT_EQ(got.bg, 0) << "background not black";
            if (t.cells == 0) {
                EXPECT_TRUE(got.cont || got.cp == ' ');
                continue;
            }
            uint8_t hw = con::hw_attr(s, line, col);
            bool secret = !(hw & con::HW_SHOWN);
            char32_t want = secret ? U' ' : first_char(t);
            EXPECT_FALSE(got.cont);
            EXPECT_EQ(static_cast<uint32_t>(got.cp), static_cast<uint32_t>(want));
            if (t.cells == 2 && t.sure && want != U' ') {
                EXPECT_TRUE(m.at(line, col + 1).cont);
            }
            bool blank = secret || (want == ' ' && !(hw & (con::HW_REVERSE | con::HW_UNDERLINE)));
            if (blank) {
                EXPECT_FALSE(got.rev || got.ul);
                continue;
            }
            EXPECT_EQ(got.fg, ansi_colour(hw));
            EXPECT_EQ(got.rev, (hw & con::HW_REVERSE) != 0);
            EXPECT_EQ(got.ul, (hw & con::HW_UNDERLINE) != 0);
            EXPECT_EQ(got.blink, (hw & con::HW_BLINK) != 0);
        }
        for (int col = con::COLS + 1; col < TermModel::WIDTH; ++col)
            EXPECT_EQ(m.at(line, col).cp, U' ') << "line " << line << " beyond the screen";
    }
    if (s.cursor_shape == con::CursorShape::block) {
        EXPECT_TRUE(m.visible);
        EXPECT_EQ(m.cursor_style, 2);
        EXPECT_EQ(m.line, s.cursor_y);
        EXPECT_EQ(m.col, s.cursor_x);
    } else {
        EXPECT_FALSE(m.visible);
    }
}

// Presents frames to two models: one whose terminal draws East Asian ambiguous characters
// one column wide, one that draws them two wide.
struct Rig {
    std::unique_ptr<con::Presenter> presenter = std::make_unique<con::Presenter>();
    TermModel narrow{1}, wide{2};
    std::string last;

    size_t present() {
        StringSink sink;
        size_t n = presenter->present(con::screen(), sink);
        EXPECT_EQ(n, sink.out.size());
        EXPECT_LE(sink.writes, 1) << "a frame goes out in one write";
        narrow.feed(sink.out);
        wide.feed(sink.out);
        last = sink.out;
        return n;
    }
    void check() {
        expect_shows(narrow, con::screen(), 1);
        expect_shows(wide, con::screen(), 2);
    }
};

void print_at(int x, int y, int attr, const char* text) {
    gotoxy(x, y);
    textattr(attr);
    cputs(text);
    textattr(ATTR_WHITE);
}

void set_attr(int line, int col, uint16_t hw) {
    con::screen().attr[con::cell_index(line, col)] = hw;
}

void register_glyph(uint16_t sjis, bool blank) {
    uint8_t block[34] = {};
    if (!blank) block[10] = 0x3c;
    pc98putuserfont(sjis, block);
}

// A screen with every kind of cell: ASCII, kanji, half-width katakana, characters of unsure
// width, placeholders, every colour and attribute, secret cells, glyphs, orphan halves,
// characters in the last columns.
void mixed_screen() {
    con::reset_screen();
    tvram = tvram_base();
    textmode(0);
    print_at(1, 1, ATTR_WHITE, SJ("ZORVAN　セーブデータエディター  Ver1.01"));
    print_at(1, 2, ATTR_WHITE, SJ("ｶﾀｶﾅ 漢字 ×○→─ "));
    print_at(20, 2, ATTR_WHITE, "\x86\xa2\x86\xa2 half \x85\x60");
    for (int c = 0; c < 8; ++c) {
        print_at(1 + c * 9, 3, c, "colour");
        print_at(1 + c * 9, 4, c | ATTR_REVERSE, SJ("反転"));
        print_at(1 + c * 9, 5, c | ATTR_UNDERLINE | ATTR_BLINK, "u+b");
    }
    print_at(1, 6, ATTR_RED | ATTR_REVERSE, "          "); // reverse blanks show
    print_at(20, 6, ATTR_CYAN | ATTR_UNDERLINE, "   ");    // so do underlined blanks
    print_at(1, 7, ATTR_WHITE, "ctl \x01\x1b\x7f\x80\xa0\xfd end");
    print_at(1, 8, ATTR_YELLOW, "secret text");
    for (int col = 0; col < 6; ++col)
        set_attr(7, col, con::screen().attr[con::cell_index(7, col)] & 0xFE);
    register_glyph(0xEB9F, false);
    register_glyph(0xEBA0, true);
    print_at(1, 9, ATTR_WHITE, "glyph \xEB\x9F blank \xEB\xA0 unregistered \xEB\xA1.");
    print_at(1, 10, ATTR_WHITE, SJ("孤児"));
    con::screen().text[con::cell_index(9, 1)] = ' '; // the left half of 孤 stands alone
    print_at(1, 11, ATTR_WHITE, SJ("字"));
    con::screen().text[con::cell_index(10, 0)] = 'x'; // the left half of 字 is gone
    print_at(79, 12, ATTR_WHITE, SJ("端"));           // wraps to the next line
    print_at(78, 14, ATTR_WHITE, SJ("端"));           // fills the last two columns
    print_at(80, 15, ATTR_WHITE, "\x1b");             // unsure in the last column
    print_at(79, 16, ATTR_WHITE, SJ("×"));            // unsure in the last two columns
    print_at(1, 21, ATTR_WHITE, "highlighted row");
    for (int col = 0; col < 80; ++col)
        tvram[20 * TVRAM_STRIDE + col] |= TVRAM_REVERSE;
    gotoxy(10, 18);
}

TEST(Present, FirstFrameShowsTheScreen) {
    mixed_screen();
    Rig rig;
    rig.present();
    rig.check();
}

TEST(Present, SameScreenAgainSendsNothing) {
    mixed_screen();
    Rig rig;
    rig.present();
    EXPECT_EQ(rig.present(), 0u);
    _setcursortype(NOCURSOR);
    rig.present();
    EXPECT_EQ(rig.present(), 0u);
    rig.check();
}

TEST(Present, SmallChangesSendFewBytes) {
    struct Change {
        const char* what;
        std::function<void()> apply;
        size_t most;
    };
    const Change changes[] = {
        {"one character", [] { print_at(40, 12, ATTR_WHITE, "Q"); }, 9},
        {"one character in colour", [] { print_at(40, 12, ATTR_RED, "Q"); }, 14},
        {"one kanji", [] { print_at(40, 12, ATTR_WHITE, SJ("字")); }, 11},
        {"two characters apart on a row",
         [] {
             print_at(40, 12, ATTR_WHITE, "Q");
             print_at(43, 12, ATTR_WHITE, "Q");
         },
         13},
        {"two characters far apart on a row",
         [] {
             print_at(10, 12, ATTR_WHITE, "Q");
             print_at(70, 12, ATTR_WHITE, "Q");
         },
         16},
        {"highlight moved down a row",
         [] {
             for (int col = 0; col < 80; ++col) {
                 tvram[20 * TVRAM_STRIDE + col] &= 0xFFFB;
                 tvram[21 * TVRAM_STRIDE + col] |= TVRAM_REVERSE;
             }
         },
         2 * 80 + 40},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        mixed_screen();
        _setcursortype(NOCURSOR);
        Rig rig;
        rig.present();
        c.apply();
        EXPECT_LE(rig.present(), c.most) << rig.last;
        rig.check();
        EXPECT_EQ(rig.present(), 0u);
    }
}

// Frame after frame of changes, each shown right on both kinds of terminal.
TEST(Present, ChangesFrameAfterFrame) {
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"narrow over wide", [] { print_at(7, 2, ATTR_WHITE, "ab"); }},
        {"narrow over the right half of wide", [] { print_at(10, 2, ATTR_WHITE, "c"); }},
        {"wide over narrow", [] { print_at(1, 3, ATTR_WHITE, SJ("漢字漢")); }},
        {"wide shifted by one column", [] { print_at(2, 3, ATTR_WHITE, SJ("漢字漢")); }},
        {"unsure over sure", [] { print_at(1, 8, ATTR_WHITE, SJ("○×→")); }},
        {"sure over unsure", [] { print_at(12, 2, ATTR_WHITE, "abcdefgh"); }},
        {"placeholder before unchanged text", [] { print_at(1, 1, ATTR_WHITE, "\x1b"); }},
        {"two narrow", [] { print_at(50, 20, ATTR_WHITE, "xy"); }},
        {"wide over them", [] { print_at(50, 20, ATTR_WHITE, SJ("漢")); }},
        {"the same narrow again",
         [] {
             print_at(50, 20, ATTR_WHITE, "xy");
             gotoxy(1, 1);
         }},
        {"placeholders next to text",
         [] {
             print_at(30, 12, ATTR_RED,
                      "a\x1b"
                      "b\x07"
                      "c\x9b"
                      "d");
         }},
        {"colour only", [] { print_at(1, 1, ATTR_CYAN, "ZORVAN"); }},
        {"attribute only",
         [] {
             for (int col = 0; col < 80; ++col)
                 tvram[12 * TVRAM_STRIDE + col] |= TVRAM_REVERSE;
         }},
        {"secret shown again",
         [] {
             for (int col = 0; col < 6; ++col)
                 set_attr(7, col, con::screen().attr[con::cell_index(7, col)] | 1);
         }},
        {"glyphs blanked", [] { register_glyph(0xEB9F, true); }},
        {"cursor moved", [] { gotoxy(70, 24); }},
        {"cursor hidden", [] { _setcursortype(NOCURSOR); }},
        {"cursor shown", [] { _setcursortype(BLOCKCURSOR); }},
        {"window cleared",
         [] {
             window(1, 2, 80, 25);
             clrscr();
         }},
        {"scrolled",
         [] {
             for (int i = 0; i < 30; ++i)
                 cprintf(SJ("行%02d ×\n"), i);
         }},
        {"rectangle moved", [] { movetext(1, 3, 40, 10, 3, 4); }},
        {"all cleared",
         [] {
             window(1, 1, 80, 25);
             clrscr();
         }},
    };
    mixed_screen();
    Rig rig;
    rig.present();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.apply();
        rig.present();
        rig.check();
    }
}

// Every frame of a session through the lists, edit screens and menus, shown right.
TEST(Present, WholeSessionFrameByFrame) {
    zvtest::ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    const char script[] = "5 0 3 Down*22 PgDn Down Return S-Right C-Right G-Right Down*3 Left Esc "
                          "Up*2 PgUp PgUp Esc 1 Down*5 Return Down*2 Space Esc Esc 2 Return Esc "
                          "Esc 4 Down Return Down Right Esc Esc Esc n 9 3 PgDn*20 Esc Esc n Esc";
    zvtest::RunResult run = zvtest::run_zvedit(dir.path(), script);
    ASSERT_EQ(run.script_error, "");
    ASSERT_EQ(run.status, 0);
    ASSERT_GT(run.frames.size(), 60u);
    Rig rig;
    for (size_t i = 0; i < run.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        con::screen() = run.frames[i];
        rig.present();
        rig.check();
        if (HasFailure()) break;
    }
}

TEST(Present, InvalidateRedrawsEverything) {
    mixed_screen();
    Rig rig;
    rig.present();
    size_t first = rig.last.size();
    rig.presenter->invalidate();
    const char junk[] = "\x1b[1;82Hzz\x1b[5;5Hjunk\x1b[7mjunk\x1b[3;1H\x1b[0m"; // what a shell left
    rig.narrow.feed(junk);
    rig.wide.feed(junk);
    EXPECT_EQ(rig.present(), first);
    rig.check();
}

// Names and texts that hold terminal controls reach the terminal only as visible text.
TEST(Present, ControlBytesInTextNeverReachTheTerminal) {
    const char* const hostile[] = {
        "\x1b[2J\x1b[31mred",             // CSI
        "\x1b]52;c;ZWNobyBwd25lZA==\x07", // OSC 52 to the clipboard
        "\x1b]0;title\x1b\\",             // OSC ended by ST
        "\x1bP+q544e\x1b\\",              // DCS
        "bell\x07\x07",                   // BEL
        "del\x7f",                        // DEL
        "\x9b"
        "31m\x9d"
        "0;x\x9c",              // C1 controls as single bytes
        "\x81\x20\x82\x0a\x9f", // broken Shift-JIS
        "\xfd\xfe\xff\x80\xa0", // bytes that are never text
        "\x0d\x0e\x1a\x1c\x1f", // other C0 controls
    };
    for (const char* h : hostile) {
        SCOPED_TRACE(h);
        con::reset_screen();
        textmode(0);
        gotoxy(5, 5);
        cputs(h);
        gotoxy(5, 7);
        cprintf("%-9.9s|", h); // a field cut after a lead byte
        gotoxy(5, 9);
        cprintf("name\x82"); // a lead byte at a field's end
        cprintf("\x82");
        Rig rig;
        rig.present();
        rig.check();
        EXPECT_EQ(rig.last.find('\x07'), std::string::npos);
        EXPECT_EQ(rig.last.find("\x1b]"), std::string::npos);
        EXPECT_EQ(rig.last.find("\x1bP"), std::string::npos);
        EXPECT_EQ(rig.last.find("\x1b[31m"), std::string::npos);
    }
}

TEST(Present, StdoutTextIsUtf8WithoutControls) {
    struct Case {
        const char* what;
        std::string sjis;
        std::string utf8;
    };
    const Case cases[] = {
        {"ASCII line", "\nFONT.ZV open error\n", "\nFONT.ZV open error\n"},
        {"Shift-JIS", SJ("\nSAVEDATA.ZV fopen失敗\n"), "\nSAVEDATA.ZV fopen失敗\n"},
        {"half-width katakana", "\xb6\xc5", "ｶﾅ"},
        {"controls",
         "a\x1b]52;c;x\x07"
         "b\r\x7f",
         "a␛]52;c;x␇b␍␡"},
        {"broken Shift-JIS", "x\x82", "x\xEF\xBF\xBD"},
        {"lead byte before a control", "\x82\x1b[", "\xEF\xBF\xBD␛["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[256];
        size_t n = con::stdout_text_utf8(c.sjis.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.utf8);
    }
    char small[8];
    EXPECT_EQ(con::stdout_text_utf8(SJ("失敗失敗"), small, sizeof small), 6u)
        << "whole characters only";
    EXPECT_STREQ(small, "失敗");
}

} // namespace
