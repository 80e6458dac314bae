#include "terminal/present.h"

#include <cassert>
#include <cstring>

#include "console/utf8.h"

namespace con {
namespace {

constexpr uint8_t STYLE_WHITE = 0x07;
constexpr uint8_t STYLE_UNSENT = 0xFF; // no cell has it: a cell the terminal may show otherwise
constexpr uint8_t ANSI_RED = 1, ANSI_GREEN = 2, ANSI_BLUE = 4;

constexpr int SGR_FG = 30, SGR_BG_BLACK = 40;
constexpr int SGR_REVERSE = 7, SGR_UNDERLINE = 4, SGR_BLINK = 5, SGR_OFF = 20; // 27, 24, 25 off

constexpr char CLEAR_ALL[] = "\x1b[0m\x1b[H\x1b[2J";
constexpr char CURSOR_HIDE[] = "\x1b[?25l";
constexpr char CURSOR_SHOW[] = "\x1b[?25h";
constexpr char CURSOR_BLOCK[] = "\x1b[2 q";
constexpr char REVERSE_INDEX[] = "\x1bM";
constexpr char FULL_REGION[] = "\x1b[r";
constexpr char BG_DEFAULT[] = "\x1b[49m";
constexpr char BG_BLACK[] = "\x1b[40m";
constexpr char REPLACEMENT[] = "\xEF\xBF\xBD"; // U+FFFD
constexpr char32_t C0_LIMIT = 0x20, DEL = 0x7F, C1_LAST = 0x9F, ASCII_LIMIT = 0x80;
constexpr size_t MOVE_MAX = 16;           // longest cursor move sequence
constexpr int MIN_SCROLL_GAIN = 2 * COLS; // cells a scroll must spare to be tried
constexpr int LINE_FEEDS_MAX = 3;         // more lines down are shorter as CSI n B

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

// A two-cell character takes its left cell's attribute; a secret cell is blank.
ShownCell render(const Screen& s, int line, int col) {
    ShownCell c{cell_text(s, line, col), 0};
    if (c.text.cells == 0) return c;
    uint8_t hw = static_cast<uint8_t>(s.attr[cell_index(line, col)]);
    if (!(hw & HW_SHOWN)) c.text = blank_text(c.text.cells);
    c.style = style_of(hw);
    if (!(hw & HW_SHOWN) || (all_spaces(c.text) && !(c.style & STYLE_VISIBLE_ON_BLANK)))
        c.style = STYLE_BLANK;
    return c;
}

// Text that is all printable characters: well-formed UTF-8 with no C0, DEL or C1 control.
bool printable_utf8(const char* text, size_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < len;) {
        if (p[i] < ASCII_LIMIT) { // most of it: told without decoding
            if (p[i] < C0_LIMIT || p[i] == DEL) return false;
            ++i;
            continue;
        }
        Utf8Char c = utf8_decode(p + i, len - i);
        if (c.status != Utf8Status::ok || c.cp < C0_LIMIT || (c.cp >= DEL && c.cp <= C1_LAST))
            return false;
        i += c.len;
    }
    return true;
}

// A short sequence being put together, to compare the lengths of cursor moves.
struct Seq {
    char bytes[MOVE_MAX];
    size_t len = 0;
    void add(const char* s) {
        while (*s)
            bytes[len++] = *s++;
    }
    void add_number(int n) {
        char digits[8];
        int k = 0;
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
    if (other.len < best.len) best = other;
}

// Down (or up) by `lines`, the column staying, then across from `from` to `to`.
Seq down_then_across(int lines, int from, int to) {
    Seq s;
    if (lines > 0 && lines <= LINE_FEEDS_MAX)
        for (int i = 0; i < lines; ++i)
            s.add("\n");
    else
        s = lines > 0 ? Seq::csi(lines, "B") : Seq::csi(-lines, "A");
    if (to == from) return s;
    Seq across = to > from ? Seq::csi(to - from, "C") : Seq::csi(from - to, "D");
    keep_shorter(across, Seq::csi(to + 1, "G"));
    if (to == 0) across = Seq{{'\r'}, 1};
    for (size_t i = 0; i < across.len; ++i)
        s.bytes[s.len++] = across.bytes[i];
    return s;
}

} // namespace

ShownCell shown_cell(const Screen& s, int line, int col) {
    return render(s, line, col);
}

bool ShownCell::operator==(const ShownCell& o) const {
    return text.len == o.text.len && text.cells == o.text.cells && text.sure == o.text.sure &&
           style == o.style && std::memcmp(text.utf8, o.text.utf8, text.len) == 0;
}

size_t Presenter::present(const Screen& s, ByteSink& out) {
    out_ = &out;
    len_ = 0;
    sent_ = 0;
    if (!valid_) begin_full_frame();
    lines_known_ = valid_ && std::memcmp(last_glyphs_, s.glyphs.data(), sizeof last_glyphs_) == 0;
    if (s.cursor_shape == CursorShape::hidden && visible_ != Visible::hidden) {
        put_seq(CURSOR_HIDE);
        visible_ = Visible::hidden;
    }
    Shift shift = lines_known_ ? find_shift(s) : Shift{};
    if (shift.any())
        present_shifted(s, shift);
    else
        present_rows(s, Shift{});
    present_cursor(s);
    remember(s);
    valid_ = true;
    flush();
    out_ = nullptr;
    return sent_;
}

void Presenter::begin_full_frame() {
    put_seq(CLEAR_ALL);
    term_ = Term{};
    term_.cursor_known = true;
    visible_ = Visible::unknown;
    shape_sent_ = false;
}

bool Presenter::line_as_last(const Screen& s, int line, int last_line) const {
    size_t at = static_cast<size_t>(cell_index(line, 0));
    size_t last_at = static_cast<size_t>(cell_index(last_line, 0));
    return std::memcmp(&s.text[at], &last_text_[last_at], COLS * sizeof(uint16_t)) == 0 &&
           std::memcmp(&s.attr[at], &last_attr_[last_at], COLS * sizeof(uint16_t)) == 0;
}

void Presenter::remember(const Screen& s) {
    std::memcpy(last_text_, s.text.data(), sizeof last_text_);
    std::memcpy(last_attr_, s.attr.data(), sizeof last_attr_);
    if (!lines_known_) std::memcpy(last_glyphs_, s.glyphs.data(), sizeof last_glyphs_);
}

int Presenter::cells_unlike_last(const Screen& s, int line, int last_line) const {
    if (line_as_last(s, line, last_line)) return 0;
    int differ = 0;
    for (int col = 0, at = cell_index(line, 0), last_at = cell_index(last_line, 0); col < COLS;
         ++col, ++at, ++last_at)
        differ += s.text[at] != last_text_[last_at] || s.attr[at] != last_attr_[last_at];
    return differ;
}

// The run of lines that gains most by showing the last frame's next (or previous) line rather
// than its own: the lists move all but a few columns, and a row that overflows them leaves a
// cell behind.
Presenter::Shift Presenter::find_shift(const Screen& s) const {
    Shift best;
    int changed_lines = 0;
    for (int line = 0; line < ROWS; ++line)
        changed_lines += !line_as_last(s, line, line);
    if (changed_lines * COLS < MIN_SCROLL_GAIN) return best; // the usual frame: a few lines
    int best_gain = MIN_SCROLL_GAIN - 1;
    int changed = 0;
    for (int line = 0; line < ROWS; ++line)
        changed += cells_unlike_last(s, line, line);
    for (bool up : {true, false}) {
        int first = up ? 0 : 1, last = up ? ROWS - 2 : ROWS - 1;
        int run_start = -1, gain = 0;
        for (int line = first; line <= last + 1; ++line) {
            int shifted = line <= last ? cells_unlike_last(s, line, up ? line + 1 : line - 1) : 0;
            int kept = line <= last ? cells_unlike_last(s, line, line) : 0;
            if (line <= last && (shifted == 0 || shifted < kept)) {
                if (run_start < 0) {
                    run_start = line;
                    gain = 0;
                }
                gain += kept - shifted;
                continue;
            }
            if (run_start >= 0 && gain > best_gain) {
                best_gain = gain;
                best.up = up;
                best.top = up ? run_start : run_start - 1;
                best.bottom = up ? line : line - 1;
            }
            run_start = -1;
        }
    }
    best.changed_cells = changed;
    return best;
}

// The frame with the lines scrolled; then, unless it is plainly shorter, the same frame cell by
// cell from the same start, and the longer of the two is taken back. Either way the terminal
// ends up showing the same cells.
void Presenter::present_shifted(const Screen& s, const Shift& shift) {
    size_t start = len_;
    size_t sent_before = sent_;
    Term term_before = term_;
    std::memcpy(unshifted_, shown_, sizeof shown_);
    scroll_lines(shift);
    present_rows(s, shift);
    size_t scrolled = len_ - start;
    // Cell by cell, about a byte goes out for every cell that changed in place.
    if (scrolled < static_cast<size_t>(shift.changed_cells) || sent_ != sent_before ||
        start + 2 * scrolled > FRAME_BYTES)
        return;
    Term term_scrolled = term_;
    std::memcpy(shown_, unshifted_, sizeof shown_);
    term_ = term_before;
    limit_ = start + 2 * scrolled;
    present_rows(s, Shift{});
    size_t plain = len_ - (start + scrolled);
    bool shorter = !over_limit_ && plain < scrolled;
    limit_ = FRAME_BYTES;
    over_limit_ = false;
    if (shorter) {
        std::memmove(buf_ + start, buf_ + start + scrolled, plain);
        len_ = start + plain;
    } else {
        len_ = start + scrolled;
        term_ = term_scrolled;
    }
}

// Scroll region over the shifted lines, one line feed at its bottom (or reverse index at its
// top), full region again. Terminals differ in how they fill the line brought in, and in
// what lies beyond the screen's columns: it is filled in the terminal's own background, with
// no attribute that shows on a blank, and its cells are all written again.
void Presenter::scroll_lines(const Shift& shift) {
    set_style(STYLE_BLANK);
    put_seq(BG_DEFAULT);
    put_seq("\x1b[");
    put_number(shift.top + 1);
    put_seq(";");
    put_number(shift.bottom + 1);
    put_seq("r");
    Seq at = cup(shift.up ? shift.bottom : shift.top, 0);
    put_seq(at.bytes, at.len);
    put_seq(shift.up ? "\n" : REVERSE_INDEX);
    put_seq(FULL_REGION);
    put_seq(BG_BLACK);
    term_.cursor_known = false; // setting the region homes the cursor on most terminals only
    int moved = shift.bottom - shift.top;
    if (shift.up)
        std::memmove(&shown_[cell_index(shift.top, 0)], &shown_[cell_index(shift.top + 1, 0)],
                     sizeof(ShownCell) * COLS * moved);
    else
        std::memmove(&shown_[cell_index(shift.top + 1, 0)], &shown_[cell_index(shift.top, 0)],
                     sizeof(ShownCell) * COLS * moved);
    ShownCell unsent{blank_text(1), STYLE_UNSENT};
    int fresh = shift.up ? shift.bottom : shift.top;
    for (int col = 0; col < COLS; ++col)
        shown_[cell_index(fresh, col)] = unsent;
}

// Every line that does not already show what the frame has, given the lines shifted.
void Presenter::present_rows(const Screen& s, const Shift& shift) {
    for (int line = 0; line < ROWS; ++line) {
        int last_line = lines_known_ ? line : -1;
        if (lines_known_ && shift.any() && line >= shift.top && line <= shift.bottom) {
            bool fresh = line == (shift.up ? shift.bottom : shift.top);
            last_line = fresh ? -1 : shift.up ? line + 1 : line - 1;
        }
        if (last_line >= 0 && line_as_last(s, line, last_line)) continue;
        present_row(s, line, last_line);
    }
}

// A cell shows as it did when it, and the characters beside it, are as on the last frame.
bool Presenter::cell_as_last(const Screen& s, int line, int col, int last_line) const {
    int at = cell_index(line, col), last_at = cell_index(last_line, col);
    if (s.text[at] != last_text_[last_at] || s.attr[at] != last_attr_[last_at]) return false;
    if (col > 0 && s.text[at - 1] != last_text_[last_at - 1]) return false;
    return col + 1 == COLS || s.text[at + 1] == last_text_[last_at + 1];
}

// The changed cells of a line; `last_line` is the last frame's line the terminal shows there,
// or -1 when it is not known.
void Presenter::present_row(const Screen& s, int line, int last_line) {
    bool force = false; // the cell after an unsure one-cell character is drawn again
    for (int col = 0; col < COLS;) {
        if (!force && last_line >= 0 && cell_as_last(s, line, col, last_line)) {
            ++col;
            continue;
        }
        ShownCell cell = render(s, line, col);
        int i = cell_index(line, col);
        if (cell.text.cells == 0) { // a right half whose left half was drawn with it
            shown_[i] = cell;
            ++col;
            continue;
        }
        bool changed = !valid_ || force || !(cell == shown_[i]);
        force = false;
        if (changed) {
            emit_cell(line, col, cell);
            shown_[i] = cell;
            if (cell.text.cells == 2) shown_[i + 1] = ShownCell{};
            force = !cell.text.sure && cell.text.cells == 1;
        }
        col += cell.text.cells;
    }
}

// A box-drawing character (U+2500-U+257F): its pieces join, so two of them fill two cells.
static bool is_line_piece(const CellText& t) {
    auto b = [&](int i) { return static_cast<unsigned char>(t.utf8[i]); };
    return t.len == 3 && b(0) == 0xE2 && (b(1) == 0x94 || b(1) == 0x95);
}

// A character whose terminal width is not sure is written over blanks of its own width, and
// the cursor is placed explicitly after it, so it never shifts the rest of the row. A two-cell
// line piece on a terminal known to draw it one column wide is drawn twice, so the line joins.
void Presenter::emit_cell(int line, int col, const ShownCell& cell) {
    move_to(line, col);
    set_style(cell.style);
    if (!cell.text.sure) {
        CellText clear = blank_text(cell.text.cells);
        put_text(clear.utf8, clear.len);
        term_.col += cell.text.cells;
        term_.cursor_known = term_.col < COLS;
        move_to(line, col);
    }
    put_text(cell.text.utf8, cell.text.len);
    if (!cell.text.sure && cell.text.cells == 2 && ambiguous_columns_ == 1 &&
        is_line_piece(cell.text))
        put_text(cell.text.utf8, cell.text.len);
    term_.col += cell.text.cells;
    // past the last column the terminals differ
    term_.cursor_known = cell.text.sure && term_.col < COLS;
}

void Presenter::present_cursor(const Screen& s) {
    if (s.cursor_shape == CursorShape::hidden) return;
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
    Term& t = term_;
    if (t.cursor_known && line == t.line && col == t.col) return;
    Seq best = cup(line, col);
    if (t.cursor_known && line == t.line) {
        if (col == 0) keep_shorter(best, Seq{{'\r'}, 1});
        keep_shorter(best, col > t.col ? Seq::csi(col - t.col, "C") : Seq::csi(t.col - col, "D"));
        keep_shorter(best, Seq::csi(col + 1, "G"));
        if (col > t.col && move_by_rewriting(col, best.len)) return;
    } else if (t.cursor_known) {
        keep_shorter(best, down_then_across(line - t.line, t.col, col));
    }
    put_seq(best.bytes, best.len);
    t.line = line;
    t.col = col;
    t.cursor_known = true;
}

// Moving right over cells that are already right can be done by writing them again, when
// that is shorter than a move and needs no attribute change.
bool Presenter::move_by_rewriting(int col, size_t limit) {
    Term& t = term_;
    if (!t.sgr_known || !valid_) return false;
    size_t bytes = 0;
    int k = t.col;
    while (k < col) {
        const ShownCell& c = shown_[cell_index(t.line, k)];
        bool same_look =
            c.style == t.sgr || (c.style == STYLE_BLANK && !(t.sgr & STYLE_VISIBLE_ON_BLANK));
        if (c.text.cells == 0 || !c.text.sure || !same_look) return false;
        bytes += c.text.len;
        if (bytes >= limit) return false;
        k += c.text.cells;
    }
    if (k != col) return false;
    for (k = t.col; k < col; k += shown_[cell_index(t.line, k)].text.cells) {
        const ShownCell& c = shown_[cell_index(t.line, k)];
        put_text(c.text.utf8, c.text.len);
    }
    t.col = col;
    return true;
}

void Presenter::set_style(uint8_t style) {
    Term& t = term_;
    if (style == STYLE_BLANK) {
        if (t.sgr_known && !(t.sgr & STYLE_VISIBLE_ON_BLANK)) return;
        style = t.sgr_known ? static_cast<uint8_t>(t.sgr & ~STYLE_VISIBLE_ON_BLANK) : STYLE_WHITE;
    }
    if (t.sgr_known && style == t.sgr) return;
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
    if (!t.sgr_known) {
        put_seq("0;");
        put_number(SGR_BG_BLACK);
        first = false;
    }
    if (!t.sgr_known || (style & STYLE_COLOUR) != (t.sgr & STYLE_COLOUR))
        param(SGR_FG + (style & STYLE_COLOUR));
    for (const Flag& f : flags) {
        bool want = style & f.bit;
        bool have = t.sgr_known && (t.sgr & f.bit);
        if (want != have) param(want ? f.on : SGR_OFF + f.on);
    }
    put_seq("m");
    t.sgr = style;
    t.sgr_known = true;
}

// While a frame is tried against another (present_shifted), nothing goes out: bytes past
// the limit are dropped and the try is given up.
void Presenter::put_seq(const char* bytes, size_t len) {
    if (len_ + len > limit_) {
        if (limit_ != FRAME_BYTES) {
            over_limit_ = true;
            return;
        }
        flush();
    }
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

} // namespace con
