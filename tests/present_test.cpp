/*
 * Draws the emulated screen through a presenter into model terminals and checks that each terminal
 * ends up showing the same cells, colours and cursor. A test changes the screen with conio-style
 * calls or by writing to its cells, then Rig::present() sends one frame and returns its size in
 * bytes, and Rig::check() compares the result by means of expect_shows. A second present() on the
 * same Rig sends only what has changed since the first, so the order of frames matters and a test
 * that needs a fresh start builds a new Rig. The screen, window, text attribute and registered
 * glyphs are global, which is why tests begin by resetting or replacing the screen. The last test
 * is separate and covers the conversion of text for standard output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/script.h"
#include "console/sjis.h"
#include "console/sjtext.h"
#include "harness.h"
#include "term_model.h"
#include "terminal/present.h"
#include "tools/demo_data.h"

namespace {

using zvtest::ansi_colour;
using zvtest::first_char;
using zvtest::Terminal;

// Terminals as big as the screen and four columns wider (nothing may land beyond the screen),
// one drawing East Asian ambiguous characters one column wide, one drawing them two wide.
const Terminal::Kind KINDS[] = {
    {"ambiguous narrow", con::COLS + 4, con::ROWS, 1, Terminal::Fill::background, true},
    {"ambiguous wide", con::COLS + 4, con::ROWS, 2, Terminal::Fill::background, true},
};

// The terminal shows what the emulated screen holds: every character in its cell, on black,
// with its colour and attributes; secret cells blank; nothing beyond the 80 columns.
void expect_shows(const Terminal& m, const con::Screen& s) {
    int amb = m.kind().ambiguous;
    // The message after << is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(m.errors.empty()) << m.errors.front();
    for (int line = 0; line < con::ROWS; ++line) {
        for (int col = 0; col < con::COLS; ++col) {
            SCOPED_TRACE("amb " + std::to_string(amb) + ", line " + std::to_string(line) +
                         ", col " + std::to_string(col));
            con::CellText t = con::cell_text(s, line, col);
            const Terminal::Cell& got = m.at(line, col);
            // The skip applies to the wide terminal alone; the narrow one still has these same
            // cells checked in full.
            if (!t.sure && t.cells == 1 && amb == 2) continue; // drawn wide, then covered
            EXPECT_EQ(got.bg, 0) << "background not black";
            if (t.cells == 0) {
                // The cell belongs to the character on its left. It is a continuation where the
                // terminal drew that character two wide, and a plain space where it was drawn
                // narrow or blank, so both are accepted.
                EXPECT_TRUE(got.cont || got.cp == ' ');
                continue;
            }
            uint8_t hw = con::hw_attr(s, line, col);
            bool secret = !(hw & con::HW_SHOWN);
            // A secret cell must arrive as a space, so its character is not even sent to the
            // terminal in hidden form.
            char32_t want = secret ? U' ' : first_char(t);
            EXPECT_FALSE(got.cont);
            EXPECT_EQ(static_cast<uint32_t>(got.cp), static_cast<uint32_t>(want));
            // Only a character of sure width must own the next column. An unsure one depends on
            // the terminal, and a blank may be drawn as two separate spaces.
            if (t.cells == 2 && t.sure && want != U' ') {
                EXPECT_TRUE(m.at(line, col + 1).cont);
            }
            // An ordinary blank shows neither foreground nor blink, so those are left unchecked
            // and the presenter is free to pick the cheaper bytes. Reverse and underline would be
            // visible, so they must be off, for a secret cell even when its own attribute has them
            // set.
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
        // Starts one column past the edge: with 80 columns it checks indexes 81 to 83 and leaves
        // out 80, which an unsure character in the last column can reach when it is drawn two
        // wide.
        for (int col = con::COLS + 1; col < m.kind().cols; ++col)
            EXPECT_EQ(m.at(line, col).cp, U' ') << "line " << line << " beyond the screen";
    }
    // The position is compared only for a visible cursor; while it is hidden the presenter may
    // leave it anywhere.
    if (s.cursor_shape == con::CursorShape::block) {
        EXPECT_TRUE(m.visible);
        EXPECT_EQ(m.cursor_style, 2);
        EXPECT_EQ(m.line, s.cursor_y);
        EXPECT_EQ(m.col, s.cursor_x);
    } else {
        EXPECT_FALSE(m.visible);
    }
}

// Presents frames to both kinds of terminal.
struct Rig : zvtest::PresentRig {
    Rig() : PresentRig(KINDS, expect_shows) {}
};

// Columns and rows count from 1 here, as gotoxy does. White is restored at the end so that a later
// write or clear does not inherit this attribute.
void print_at(int x, int y, int attr, const char* text) {
    gotoxy(x, y);
    textattr(attr);
    cputs(text);
    textattr(ATTR_WHITE);
}

// Line and column count from 0, unlike print_at: set_attr(7, ...) changes the row that print_at(1,
// 8, ...) wrote. The value replaces the whole attribute, so callers start from the old one to keep
// its other bits.
void set_attr(int line, int col, uint16_t hw) {
    con::screen().attr[con::cell_index(line, col)] = hw;
}

// One non-zero byte is enough to make the glyph count as not blank; with all 34 bytes zero it is
// registered but empty.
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
    textmode(0);
    print_at(1, 1, ATTR_WHITE, SJ("ZORVAN　セーブデータエディター  Ver1.01"));
    print_at(1, 2, ATTR_WHITE, SJ("ｶﾀｶﾅ 漢字 ×○→─ "));
    print_at(20, 2, ATTR_WHITE, "\x86\xa2\x86\xa2 half \x85\x60");
    // The samples start 9 columns apart, at 1, 10 and so on up to 64, so the last six-letter word
    // ends at column 69 and nothing wraps.
    for (int c = 0; c < 8; ++c) {
        print_at(1 + c * 9, 3, c, "colour");
        print_at(1 + c * 9, 4, c | ATTR_REVERSE, SJ("反転"));
        print_at(1 + c * 9, 5, c | ATTR_UNDERLINE | ATTR_BLINK, "u+b");
    }
    print_at(1, 6, ATTR_RED | ATTR_REVERSE, "          "); // reverse blanks show
    print_at(20, 6, ATTR_CYAN | ATTR_UNDERLINE, "   ");    // so do underlined blanks
    print_at(1, 7, ATTR_WHITE, "ctl \x01\x1b\x7f\x80\xa0\xfd end");
    print_at(1, 8, ATTR_YELLOW, "secret text");
    // Clearing the lowest attribute bit hides the six cells of "secret"; " text" stays visible
    // next to them, which puts a secret and a shown cell side by side.
    for (int col = 0; col < 6; ++col)
        set_attr(7, col, con::screen().attr[con::cell_index(7, col)] & 0xFE);
    // Registered on each call because glyphs outlive the screen: a step in ChangesFrameAfterFrame
    // blanks 0xEB9F, and a later test needs it filled again. 0xEBA1 is left out on purpose to
    // cover an unregistered code.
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
    // All 80 cells are reversed, not just the 15 with text, so the blanks to the right must show
    // as well. Index 20 is the row print_at calls 21.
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
    // Hiding the cursor may cost bytes once, so that frame is not measured; the one after it must
    // be empty again.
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
    // The limits follow from the length of the control sequences. Moving to row 12, column 40 with
    // ESC [12;40H takes 8 bytes, so "Q" may cost 9 and a kanji of three UTF-8 bytes 11. Two
    // characters on a row get 13 or 16, less than the 18 of two full cursor moves, so the second
    // has to be reached by a shorter way.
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
             // The mask 0xFFFB clears only bit 0x04 of the old row. Both rows are redrawn in full,
             // so the limit allows one byte for each of the 160 cells and 40 for control
             // sequences.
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
        // With a visible cursor each change would also have to pay for putting the cursor back at
        // its place, and the limits would no longer measure the change alone.
        _setcursortype(NOCURSOR);
        Rig rig;
        rig.present();
        c.apply();
        EXPECT_LE(rig.present(), c.most) << rig.last;
        rig.check();
        // Sending few bytes must not mean putting some off: nothing may be left for the next
        // frame.
        EXPECT_EQ(rig.present(), 0u);
    }
}

// Frame after frame of changes, each shown right on both kinds of terminal.
TEST(Present, ChangesFrameAfterFrame) {
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // The steps build on each other and cannot be reordered freely; "the same narrow again", for
    // instance, needs the wide character that the step before it put there. The first one writes
    // "ab" at columns 7 and 8 of row 2, which hits the right half of 漢 and the left half of 字.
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
             // The literal is split because a hex escape takes in every hex digit after it:
             // "\x1bb" would be read as one number, not as ESC and "b".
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
             // Sets again the bit that mixed_screen cleared, so characters the terminal has never
             // received must now appear.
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
             // More lines than the 24-row window left by the step before can hold, so its contents
             // scroll while row 1 stays put.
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
        // Checked after every step, since a wrong cell could be covered up by a later one.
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
    // Guards against a session that ends early and would pass with hardly any frames compared.
    ASSERT_GT(run.frames.size(), 60u);
    Rig rig;
    for (size_t i = 0; i < run.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        con::screen() = run.frames[i];
        rig.present();
        rig.check();
        // Each frame builds on the one before, so after a mismatch the later ones would mostly
        // repeat the same failure.
        if (HasFailure()) break;
    }
}

TEST(Present, InvalidateRedrawsEverything) {
    mixed_screen();
    Rig rig;
    rig.present();
    size_t first = rig.last.size();
    rig.presenter->invalidate();
    // Column 82 is index 81, the first one that expect_shows checks beyond the screen, so the
    // redraw must clear that area too.
    const char junk[] = "\x1b[1;82Hzz\x1b[5;5Hjunk\x1b[7mjunk\x1b[3;1H\x1b[0m"; // what a shell left
    rig.feed(junk);
    // An equal size shows that the redraw relies on nothing sent earlier.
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
        // The two calls test a lead byte that ends one string and is followed by another lead byte
        // from the next.
        cprintf("name\x82"); // a lead byte at a field's end
        cprintf("\x82");
        Rig rig;
        rig.present();
        rig.check();
        // Searches the raw bytes of the frame, because a sequence such as a title change could get
        // through without altering any cell.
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
    // A newline passes through, while other controls, including a carriage return, become visible
    // symbols. A lead byte without a valid second byte becomes U+FFFD (EF BF BD), and the byte
    // after it is still handled on its own.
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
    // Two characters take 6 bytes and the NUL a seventh. A third would need 9, so it is dropped
    // whole instead of being cut to fill the buffer.
    char small[8];
    EXPECT_EQ(con::stdout_text_utf8(SJ("失敗失敗"), small, sizeof small), 6u)
        << "whole characters only";
    EXPECT_STREQ(small, "失敗");
}

} // namespace
