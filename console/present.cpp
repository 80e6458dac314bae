/*
 * Turns the emulated screen into terminal output, sending only what differs from the last frame.
 * Each cell is rendered to text and a style byte and compared with shown_; a changed cell goes
 * through move_to, set_style and put_text into a buffer that flush hands to the sink. The cursor
 * position, style and visibility believed to be on the terminal are tracked beside it, and a flag
 * marks each as unknown when it cannot be relied on. While valid_ is false, the next frame clears
 * the terminal and draws everything. A separate converter at the end makes UTF-8 of Shift-JIS
 * messages.
 */
#include "console/present.h"

#include <cassert>
#include <cstring>

namespace con {
namespace {

// Style byte of a shown cell: ANSI colour number, SGR flags; STYLE_BLANK for blank cells,
// whose colour does not show.
constexpr uint8_t STYLE_COLOUR = 0x07;
constexpr uint8_t STYLE_REVERSE = 0x08;
constexpr uint8_t STYLE_UNDERLINE = 0x10;
constexpr uint8_t STYLE_BLINK = 0x20;
constexpr uint8_t STYLE_BLANK = 0x80;
// Reverse and underline can be seen on a space; colour and blink cannot.
constexpr uint8_t STYLE_VISIBLE_ON_BLANK = STYLE_REVERSE | STYLE_UNDERLINE;
constexpr uint8_t STYLE_WHITE = 0x07;
constexpr uint8_t ANSI_RED = 1, ANSI_GREEN = 2, ANSI_BLUE = 4;

constexpr int SGR_FG = 30, SGR_BG_BLACK = 40;
constexpr int SGR_REVERSE = 7, SGR_UNDERLINE = 4, SGR_BLINK = 5, SGR_OFF = 20; // 27, 24, 25 off

constexpr char CLEAR_ALL[] = "\x1b[0m\x1b[H\x1b[2J";
constexpr char CURSOR_HIDE[] = "\x1b[?25l";
constexpr char CURSOR_SHOW[] = "\x1b[?25h";
constexpr char CURSOR_BLOCK[] = "\x1b[2 q";
constexpr char REPLACEMENT[] = "\xEF\xBF\xBD"; // U+FFFD
constexpr size_t MOVE_MAX = 16;                // longest cursor move sequence

// The screen's colour bits run blue, red, green from the lowest, while ANSI numbers run red 1,
// green 2, blue 4, so each bit is moved singly: blue and green together give 4 + 2 = 6, cyan.
uint8_t style_of(uint8_t hw) {
    uint8_t st = 0;
    if (hw & (1 << HW_COLOUR_SHIFT)) st |= ANSI_BLUE;
    if (hw & (1 << (HW_COLOUR_SHIFT + 1))) st |= ANSI_RED;
    if (hw & (1 << (HW_COLOUR_SHIFT + 2))) st |= ANSI_GREEN;
    if (hw & HW_REVERSE) st |= STYLE_REVERSE;
    if (hw & HW_UNDERLINE) st |= STYLE_UNDERLINE;
    if (hw & HW_BLINK) st |= STYLE_BLINK;
    return st;
}

bool all_spaces(const CellText& t) {
    for (size_t i = 0; i < t.len; ++i)
        if (t.utf8[i] != ' ') return false;
    return true;
}

CellText blanks(uint8_t cells) {
    CellText t{};
    std::memset(t.utf8, ' ', cells);
    t.len = cells;
    t.cells = cells;
    t.sure = true;
    return t;
}

// What the terminal should show for a cell. A two-cell character takes its left cell's
// attribute; a secret cell is blank.
ShownCell render(const Screen& s, int line, int col) {
    ShownCell c{cell_text(s, line, col), 0};
    if (c.text.cells == 0) return c;
    uint8_t hw = static_cast<uint8_t>(s.attr[cell_index(line, col)]);
    if (!(hw & HW_SHOWN)) c.text = blanks(c.text.cells);
    c.style = style_of(hw);
    // Blank cells share one style, so a change of colour alone does not send them again.
    if (!(hw & HW_SHOWN) || (all_spaces(c.text) && !(c.style & STYLE_VISIBLE_ON_BLANK)))
        c.style = STYLE_BLANK;
    return c;
}

// Length of one UTF-8 sequence of a printable character (no C0, DEL or C1 control, no
// surrogate, nothing overlong), or 0.
size_t printable_utf8_len(const unsigned char* p, size_t n) {
    if (p[0] >= 0x20 && p[0] < 0x7F) return 1;
    size_t len = p[0] >= 0xC2 && p[0] <= 0xDF   ? 2
                 : (p[0] & 0xF0) == 0xE0        ? 3
                 : p[0] >= 0xF0 && p[0] <= 0xF4 ? 4
                                                : 0;
    if (len == 0 || len > n) return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = p[0] & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // The smallest code point that needs each length; E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    constexpr char32_t min_of_len[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_of_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp >= 0x80 && cp <= 0x9F) return 0;
    return len;
}

bool printable_utf8(const char* text, size_t len) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < len;) {
        size_t n = printable_utf8_len(p + i, len - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// A short sequence being put together, to compare the lengths of cursor moves.
struct Seq {
    char bytes[MOVE_MAX];
    size_t len = 0;
    // Nothing here checks the length, so a sequence put together must fit in MOVE_MAX bytes.
    void add(const char* s) {
        while (*s)
            bytes[len++] = *s++;
    }
    void add_number(int n) {
        char digits[8];
        int k = 0;
        // Digits come out lowest first and are copied back in reverse; the do loop makes 0 give
        // one digit. n must not be negative.
        do {
            digits[k++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (k > 0)
            bytes[len++] = digits[--k];
    }
    // CSI n X, n left out when it is 1.
    static Seq csi(int n, const char* final) {
        Seq s;
        s.add("\x1b[");
        if (n != 1) s.add_number(n);
        s.add(final);
        return s;
    }
};

Seq cup(int line, int col) {
    Seq s;
    s.add("\x1b[");
    if (line > 0 || col > 0) s.add_number(line + 1);
    if (col > 0) {
        s.add(";");
        s.add_number(col + 1);
    }
    s.add("H");
    return s;
}

void keep_shorter(Seq& best, const Seq& other) {
    // On a tie the earlier candidate stays.
    if (other.len < best.len) best = other;
}

} // namespace

bool ShownCell::operator==(const ShownCell& o) const {
    // The lengths are compared first, so memcmp reads only bytes that both cells use.
    return text.len == o.text.len && text.cells == o.text.cells && text.sure == o.text.sure &&
           style == o.style && std::memcmp(text.utf8, o.text.utf8, text.len) == 0;
}

// Returns the number of bytes handed to the sink for this frame. The sink is held only during the
// call.
size_t Presenter::present(const Screen& s, ByteSink& out) {
    out_ = &out;
    len_ = 0;
    sent_ = 0;
    // This must come before the cursor test, as it sets visible_ to unknown and so makes a hidden
    // cursor be hidden again.
    if (!valid_) begin_full_frame();
    if (s.cursor_shape == CursorShape::hidden && visible_ != Visible::hidden) {
        put_seq(CURSOR_HIDE);
        visible_ = Visible::hidden;
    }
    for (int line = 0; line < ROWS; ++line)
        present_row(s, line);
    present_cursor(s);
    valid_ = true;
    flush();
    out_ = nullptr;
    return sent_;
}

void Presenter::begin_full_frame() {
    put_seq(CLEAR_ALL);
    line_ = col_ = 0;
    cursor_known_ = true;
    // The clear has reset the attributes, but they count as unknown so that the first set_style
    // also sends the black background.
    sgr_known_ = false;
    visible_ = Visible::unknown;
    shape_sent_ = false;
}

void Presenter::present_row(const Screen& s, int line) {
    bool force = false; // the cell after an unsure one-cell character is drawn again
    for (int col = 0; col < COLS;) {
        ShownCell cell = render(s, line, col);
        int i = cell_index(line, col);
        if (cell.text.cells == 0) { // a right half whose left half was drawn with it
            shown_[i] = cell;
            ++col;
            continue;
        }
        // In a full frame shown_ describes a screen that has been cleared, so it is not consulted.
        bool changed = !valid_ || force || !(cell == shown_[i]);
        force = false;
        if (changed) {
            emit_cell(line, col, cell);
            shown_[i] = cell;
            // The wide character has covered the next column too, so the old record of that column
            // is dropped.
            if (cell.text.cells == 2) shown_[i + 1] = ShownCell{};
            force = !cell.text.sure && cell.text.cells == 1;
        }
        col += cell.text.cells;
    }
}

// A character whose terminal width is not sure is written over blanks of its own width, and
// the cursor is placed explicitly after it, so it never shifts the rest of the row.
void Presenter::emit_cell(int line, int col, const ShownCell& cell) {
    move_to(line, col);
    set_style(cell.style);
    if (!cell.text.sure) {
        CellText clear = blanks(cell.text.cells);
        put_text(clear.utf8, clear.len);
        col_ += cell.text.cells;
        // At the right edge the position is no longer known, so the move back is then an absolute
        // one.
        cursor_known_ = col_ < COLS;
        move_to(line, col);
    }
    put_text(cell.text.utf8, cell.text.len);
    col_ += cell.text.cells;
    cursor_known_ = cell.text.sure && col_ < COLS; // past the last column the terminals differ
}

void Presenter::present_cursor(const Screen& s) {
    if (s.cursor_shape == CursorShape::hidden) return;
    // A coordinate off the screen is replaced by 0, each on its own.
    int line = s.cursor_y >= 0 && s.cursor_y < ROWS ? s.cursor_y : 0;
    int col = s.cursor_x >= 0 && s.cursor_x < COLS ? s.cursor_x : 0;
    move_to(line, col);
    if (!shape_sent_) {
        put_seq(CURSOR_BLOCK);
        shape_sent_ = true;
    }
    if (visible_ != Visible::shown) {
        put_seq(CURSOR_SHOW);
        visible_ = Visible::shown;
    }
}

void Presenter::move_to(int line, int col) {
    if (cursor_known_ && line == line_ && col == col_) return;
    Seq best = cup(line, col);
    if (cursor_known_ && line == line_) {
        if (col == 0) keep_shorter(best, Seq{{'\r'}, 1});
        keep_shorter(best, col > col_ ? Seq::csi(col - col_, "C") : Seq::csi(col_ - col, "D"));
        keep_shorter(best, Seq::csi(col + 1, "G"));
        if (col > col_ && move_by_rewriting(col, best.len)) return;
    } else if (cursor_known_ && col == col_) {
        keep_shorter(best,
                     line > line_ ? Seq::csi(line - line_, "B") : Seq::csi(line_ - line, "A"));
    } else if (cursor_known_ && col == 0 && line == line_ + 1) {
        // Reached only when the column changes too; a move straight down is handled by the branch
        // above.
        keep_shorter(best, Seq{{'\r', '\n'}, 2});
    }
    put_seq(best.bytes, best.len);
    line_ = line;
    col_ = col;
    cursor_known_ = true;
}

// Moving right over cells that are already right can be done by writing them again, when
// that is shorter than a move and needs no attribute change.
bool Presenter::move_by_rewriting(int col, size_t limit) {
    // Rewriting needs a known style and a shown_ that matches the terminal, which a full frame
    // does not have yet.
    if (!sgr_known_ || !valid_) return false;
    size_t bytes = 0;
    int k = col_;
    while (k < col) {
        const ShownCell& c = shown_[cell_index(line_, k)];
        bool same_look =
            c.style == sgr_ || (c.style == STYLE_BLANK && !(sgr_ & STYLE_VISIBLE_ON_BLANK));
        if (c.text.cells == 0 || !c.text.sure || !same_look) return false;
        bytes += c.text.len;
        if (bytes >= limit) return false;
        k += c.text.cells;
    }
    // A two-cell character across the target would carry the cursor past it.
    if (k != col) return false;
    // Writing starts only after the whole span has passed, so a refusal has sent nothing and
    // move_to can still use its escape sequence.
    for (k = col_; k < col; k += shown_[cell_index(line_, k)].text.cells) {
        const ShownCell& c = shown_[cell_index(line_, k)];
        put_text(c.text.utf8, c.text.len);
    }
    col_ = col;
    return true;
}

void Presenter::set_style(uint8_t style) {
    // A blank needs only reverse and underline off, so colour and blink are kept. After white on
    // reverse (0x0F) it becomes 0x07 and sends just ESC[27m.
    if (style == STYLE_BLANK) {
        if (sgr_known_ && !(sgr_ & STYLE_VISIBLE_ON_BLANK)) return;
        style = sgr_known_ ? static_cast<uint8_t>(sgr_ & ~STYLE_VISIBLE_ON_BLANK) : STYLE_WHITE;
    }
    // Past this point some parameter is sure to be sent; an empty ESC[m would reset all
    // attributes.
    if (sgr_known_ && style == sgr_) return;
    struct Flag {
        uint8_t bit;
        int on;
    };
    constexpr Flag flags[] = {
        {STYLE_REVERSE, SGR_REVERSE}, {STYLE_UNDERLINE, SGR_UNDERLINE}, {STYLE_BLINK, SGR_BLINK}};
    put_seq("\x1b[");
    bool first = true;
    auto param = [&](int n) {
        if (!first) put_seq(";");
        put_number(n);
        first = false;
    };
    // From an unknown state everything is set from scratch: plain white gives ESC[0;40;37m.
    // Otherwise only the differences are sent.
    if (!sgr_known_) {
        put_seq("0;");
        put_number(SGR_BG_BLACK);
        first = false;
    }
    if (!sgr_known_ || (style & STYLE_COLOUR) != (sgr_ & STYLE_COLOUR))
        param(SGR_FG + (style & STYLE_COLOUR));
    for (const Flag& f : flags) {
        bool want = style & f.bit;
        bool have = sgr_known_ && (sgr_ & f.bit);
        if (want != have) param(want ? f.on : SGR_OFF + f.on);
    }
    put_seq("m");
    sgr_ = style;
    sgr_known_ = true;
}

void Presenter::put_seq(const char* bytes, size_t len) {
    // Flushing first keeps a piece whole in the buffer; it makes room only for a piece no longer
    // than FRAME_BYTES.
    if (len_ + len > FRAME_BYTES) flush();
    std::memcpy(buf_ + len_, bytes, len);
    len_ += len;
}

void Presenter::put_seq(const char* text) {
    put_seq(text, std::strlen(text));
}

void Presenter::put_number(int n) {
    Seq s;
    s.add_number(n);
    put_seq(s.bytes, s.len);
}

// Cell content: only printable UTF-8 ever goes out; anything else becomes U+FFFD.
void Presenter::put_text(const char* utf8, size_t len) {
    bool printable = printable_utf8(utf8, len);
    // Stops a build with assertions on; with NDEBUG the replacement below is sent instead.
    assert(printable);
    if (printable)
        put_seq(utf8, len);
    else
        put_seq(REPLACEMENT, sizeof REPLACEMENT - 1);
}

void Presenter::flush() {
    if (len_ == 0) return;
    out_->write(buf_, len_);
    sent_ += len_;
    len_ = 0;
}

namespace {

// UTF-8 of a code point below U+10000 (all that Shift-JIS text converts to).
size_t encode_utf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | ((cp >> 12) & 0x0F));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

constexpr char32_t CONTROL_PICTURES = 0x2400, DELETE_PICTURE = 0x2421, UNKNOWN_CHAR = 0xFFFD;
constexpr char32_t HALF_KATAKANA_FIRST = 0xFF61;
constexpr uint8_t HALF_KATAKANA_SJIS = 0xA1;

// Reads one character and moves p past it. The caller must stop at the terminating zero, which
// would otherwise be taken as a control code. Newline passes through, and other controls become
// visible pictures: 0x1B gives U+241B.
char32_t next_char(const unsigned char*& p) {
    unsigned char b = *p++;
    if (b == '\n' || (b >= 0x20 && b < 0x7F)) return b;
    if (b < 0x20) return CONTROL_PICTURES + b;
    if (b == 0x7F) return DELETE_PICTURE;
    // Half-width katakana keep their order in both codes: 0xB1 gives 0xFF61 + 0x10 = U+FF71.
    if (b >= HALF_KATAKANA_SJIS && b <= 0xDF) return HALF_KATAKANA_FIRST + (b - HALF_KATAKANA_SJIS);
    // A lead byte without a fitting trail byte uses up only itself, so the byte after it is read
    // as a character of its own.
    if (sjis_lead(b) && sjis_trail(*p)) {
        char32_t cp = jis_to_unicode(sjis_to_jis(static_cast<uint16_t>(b << 8 | *p++)));
        return cp != 0 ? cp : UNKNOWN_CHAR;
    }
    return UNKNOWN_CHAR;
}

} // namespace

size_t stdout_text_utf8(const char* sjis, char* out, size_t out_size) {
    const auto* p = reinterpret_cast<const unsigned char*>(sjis);
    size_t o = 0;
    while (*p != 0) {
        char utf8[4];
        size_t n = encode_utf8(next_char(p), utf8);
        // Stops at a whole character and keeps a byte for the final zero: an out_size of 4 holds
        // one three-byte character.
        if (o + n + 1 > out_size) break;
        std::memcpy(out + o, utf8, n);
        o += n;
    }
    // With an out_size of 0 nothing is written, not even the zero. The returned length leaves the
    // zero out.
    if (out_size > 0) out[o] = 0;
    return o;
}

} // namespace con
