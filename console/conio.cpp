// The emulated console: window, cursor, formatted output, clearing, rectangle moves, keys.
#include "console/conio.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/frontend.h"
#include "console/platform.h"
#include "console/sjis.h"

namespace con {
namespace {

constexpr uint8_t SYSBYTE_0500_POWER_ON = 0x38; // bit 4 set, as the editor expects to clear it
constexpr uint16_t SPACE = 0x20;

// The public calls take 1-based positions; they are converted once on entry, and everything in
// here works 0-based.
struct Window {
    int left = 0, top = 0, right = COLS - 1, bottom = ROWS - 1; // 0-based, inclusive
};

// All that the console remembers. The cursor in screen is kept in screen columns and lines, not
// relative to the window. attr holds the value as given to textattr and is translated for each
// cell written.
struct State {
    Screen screen;
    Window win;
    int attr = ATTR_NORMAL;
    uint8_t sysbyte_0500 = SYSBYTE_0500_POWER_ON;
    uint8_t last_mods = 0;
    Frontend* frontend = nullptr;
};

// Translates a textattr value into the word stored in the attribute plane. The colour bits change
// order: textattr has blue, green, red from bit 0 up, the plane has blue, red, green. ATTR_YELLOW
// (0x00E) masked with 0x007 leaves 6, which sets red and green; ATTR_WHITE leaves 7, all three.
constexpr uint16_t hardware_attr(int value) {
    int colour = value & ATTR_COLOUR_MASK;
    uint16_t hw = HW_SHOWN;
    if (value & ATTR_BLINK) hw |= HW_BLINK;
    if (value & ATTR_REVERSE) hw |= HW_REVERSE;
    if (value & ATTR_UNDERLINE) hw |= HW_UNDERLINE;
    if (value & ATTR_VLINE) hw |= HW_VLINE;
    if (colour & 1) hw |= 1 << HW_COLOUR_SHIFT;       // blue
    if (colour & 4) hw |= 1 << (HW_COLOUR_SHIFT + 1); // red
    if (colour & 2) hw |= 1 << (HW_COLOUR_SHIFT + 2); // green
    return hw;
}

// The console at power-on: spaces in white, the whole screen as the window.
constexpr State fresh_state() {
    State st;
    st.screen.text.fill(SPACE);
    st.screen.attr.fill(hardware_attr(ATTR_NORMAL));
    return st;
}

// Constant-initialized, so the console is there before any other code runs.
constinit State console_state = fresh_state();

State& state() {
    return console_state;
}

// Before a cell is overwritten, the other half of a two-cell character it belongs to
// becomes a space, so no half character is left behind.
void break_pair(int line, int col) {
    // Only the other half is blanked, and its attribute is kept. The cell at line, col itself is
    // left for the caller to overwrite.
    Screen& s = state().screen;
    CellView v = view_cell(s, line, col);
    if (v.kind == CellKind::wide_left) s.text[cell_index(line, col + 1)] = SPACE;
    if (v.kind == CellKind::wide_right) s.text[cell_index(line, col - 1)] = SPACE;
}

// Both ends are inclusive, and an empty range changes nothing. Only the end cells can belong to a
// character that reaches outside the range; pairs inside it are overwritten whole. So a fill can
// also blank one cell on either side of its range.
void fill(int line, int from, int to, uint16_t ch, uint16_t attr) {
    Screen& s = state().screen;
    if (from > to) return;
    break_pair(line, from);
    break_pair(line, to);
    for (int col = from; col <= to; ++col) {
        s.text[cell_index(line, col)] = ch;
        s.attr[cell_index(line, col)] = attr;
    }
}

// Text in the window moves up one line; the bottom line is cleared.
void scroll_window_up() {
    State& st = state();
    Screen& s = st.screen;
    const Window& w = st.win;
    int width = w.right - w.left + 1;
    // Top to bottom, so each line is copied up before it is itself overwritten. Only the window's
    // columns move.
    for (int line = w.top; line < w.bottom; ++line) {
        std::memmove(&s.text[cell_index(line, w.left)], &s.text[cell_index(line + 1, w.left)],
                     width * sizeof(uint16_t));
        std::memmove(&s.attr[cell_index(line, w.left)], &s.attr[cell_index(line + 1, w.left)],
                     width * sizeof(uint16_t));
    }
    fill(w.bottom, w.left, w.right, SPACE, hardware_attr(ATTR_NORMAL));
}

// The column is kept; callers that want the left edge set it themselves.
void line_feed() {
    State& st = state();
    if (st.screen.cursor_y < st.win.bottom)
        ++st.screen.cursor_y;
    else
        scroll_window_up();
}

// Wraps as soon as the last column has been filled, not when the next character comes, so the
// cursor never rests beyond the window. Writing the bottom right cell therefore scrolls at once.
// With the full screen as window, a two-cell character at column 78 gives 80, past 79, and the
// cursor goes to column 0 of the next line.
void advance(int cells) {
    State& st = state();
    st.screen.cursor_x += cells;
    if (st.screen.cursor_x > st.win.right) {
        st.screen.cursor_x = st.win.left;
        line_feed();
    }
}

void put_cell(uint16_t ch) {
    State& st = state();
    Screen& s = st.screen;
    break_pair(s.cursor_y, s.cursor_x);
    int i = cell_index(s.cursor_y, s.cursor_x);
    s.text[i] = ch;
    s.attr[i] = hardware_attr(st.attr);
    advance(1);
}

void put_wide(uint16_t jis) {
    State& st = state();
    Screen& s = st.screen;
    if (s.cursor_x == st.win.right) { // a two-cell character never starts in the last column
        s.cursor_x = st.win.left;
        line_feed();
    }
    // Both cells are checked: the left one may be the right half of a character starting a column
    // earlier, the right one the left half of a character reaching a column further.
    break_pair(s.cursor_y, s.cursor_x);
    break_pair(s.cursor_y, s.cursor_x + 1);
    int i = cell_index(s.cursor_y, s.cursor_x);
    uint16_t hw = hardware_attr(st.attr);
    s.text[i] = jis;
    s.attr[i] = hw;
    // The right cell repeats the code with RIGHT_HALF set, which marks it as the second half of
    // the pair.
    s.text[i + 1] = jis | RIGHT_HALF;
    s.attr[i + 1] = hw;
    advance(2);
}

// Writes bytes at the cursor, handling line controls and Shift-JIS pairs. A lead byte that is last
// in the text, or has no valid trail byte after it, is written as a single cell. A pair split over
// two calls is therefore not joined.
void put_bytes(const unsigned char* p, size_t n) {
    State& st = state();
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = p[i];
        if (b == '\n') {
            line_feed();
        } else if (b == '\r') {
            st.screen.cursor_x = st.win.left;
        } else if (sjis_lead(b) && i + 1 < n && sjis_trail(p[i + 1])) {
            // The bytes 0x82 0xA0 make 0x82A0, which is JIS 0x2422; its high byte, row 0x24,
            // decides between one cell and two.
            uint16_t jis = sjis_to_jis(static_cast<uint16_t>(b << 8 | p[i + 1]));
            ++i;
            if (jis_half_width_row(jis >> 8))
                put_cell(jis);
            else
                put_wide(jis);
        } else {
            put_cell(b); // shown as itself, or as a placeholder when it has no glyph
        }
    }
}

bool window_valid(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= COLS && bottom <= ROWS && left <= right && top <= bottom;
}

} // namespace

Screen& screen() { return state().screen; }

// The front end is carried over, as it is no part of the power-on state. The state is assigned in
// place, so tvram and pointers from sysbyte_0500 stay valid.
void reset_screen() {
    State& st = state();
    Frontend* keep = st.frontend;
    st = fresh_state();
    st.frontend = keep;
}

// The pointer is only stored, not owned: the front end must outlive its use here. Null means there
// is none.
void set_frontend(Frontend* f) { state().frontend = f; }

bool has_frontend() { return state().frontend != nullptr; }

// A front end must have been set; has_frontend tells whether one is.
Frontend& frontend() {
    assert(state().frontend != nullptr);
    return *state().frontend;
}


} // namespace con

using con::state;

// Points straight into the live screen, so a word written through it is in the next frame
// presented. The words are in the form hardware_attr makes, not textattr values.
uint16_t* const tvram = con::console_state.screen.attr.data();

uint8_t* sysbyte_0500() { return &state().sysbyte_0500; }

void textmode(int) {
    con::State& st = state();
    // The window is widened first because clrscr clears only the window. Cursor shape, function
    // key line and registered glyphs are left alone.
    st.win = con::Window{};
    st.attr = ATTR_NORMAL;
    clrscr();
}

void window(int left, int top, int right, int bottom) {
    if (!con::window_valid(left, top, right, bottom)) return;
    con::State& st = state();
    st.win = con::Window{left - 1, top - 1, right - 1, bottom - 1};
    st.screen.cursor_x = st.win.left;
    st.screen.cursor_y = st.win.top;
}

void gotoxy(int x, int y) {
    con::State& st = state();
    int col = st.win.left + x - 1;
    int line = st.win.top + y - 1;
    // After window(11, 5, 70, 20) the left edge is column 10 and the right 69: x = 60 gives 69 and
    // is taken, x = 61 gives 70 and is ignored.
    if (x < 1 || y < 1 || col > st.win.right || line > st.win.bottom) return;
    st.screen.cursor_x = col;
    st.screen.cursor_y = line;
}

int cprintf(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return n;
    // vsnprintf returns the length the whole text would have had, so it is cut to what the buffer
    // holds: 600 becomes 511.
    size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    con::put_bytes(reinterpret_cast<const unsigned char*>(buf), len);
    return static_cast<int>(len);
}

// The text is taken literally, percent signs included, with no length limit and no line end added.
int cputs(const char* text) {
    size_t len = std::strlen(text);
    con::put_bytes(reinterpret_cast<const unsigned char*>(text), len);
    return static_cast<int>(len);
}

void textattr(int attr) { state().attr = attr; }

void clrscr() {
    con::State& st = state();
    // The spaces are in ATTR_NORMAL whatever textattr has set, and that setting stays in force for
    // later text.
    for (int line = st.win.top; line <= st.win.bottom; ++line)
        con::fill(line, st.win.left, st.win.right, con::SPACE, con::hardware_attr(ATTR_NORMAL));
    st.screen.cursor_x = st.win.left;
    st.screen.cursor_y = st.win.top;
}

void clreol() {
    con::State& st = state();
    // With the cursor on the right half of a two-cell character, the left half before it is
    // blanked too.
    con::fill(st.screen.cursor_y, st.screen.cursor_x, st.win.right, con::SPACE,
              con::hardware_attr(ATTR_NORMAL));
}

void movetext(int left, int top, int right, int bottom, int destleft, int desttop) {
    int height = bottom - top + 1;
    int width = right - left + 1;
    if (!con::window_valid(left, top, right, bottom) ||
        !con::window_valid(destleft, desttop, destleft + width - 1, desttop + height - 1))
        return;
    con::Screen& s = state().screen;
    // The rectangle goes through a copy, so an overlapping target cannot overwrite cells still to
    // be read. The check above keeps it within the screen, which is what makes CELLS entries
    // enough.
    uint16_t text[con::CELLS];
    uint16_t attr[con::CELLS];
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int from = con::cell_index(top - 1 + r, left - 1 + c);
            text[r * width + c] = s.text[from];
            attr[r * width + c] = s.attr[from];
        }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int to = con::cell_index(desttop - 1 + r, destleft - 1 + c);
            s.text[to] = text[r * width + c];
            s.attr[to] = attr[r * width + c];
        }
}

void _setcursortype(int type) {
    state().screen.cursor_shape = type == NOCURSOR ? con::CursorShape::hidden : con::CursorShape::block;
}

void pc98fkeyoff() { state().screen.fkey_line = false; }

void pc98fkeyon() { state().screen.fkey_line = true; }

namespace {

// The one place where keys are read: the screen is presented first, so each key read shows one
// frame. When input has ended, the terminal is restored before the message is written, so that the
// message appears on the normal screen. end must not return, because the code after it uses the
// event.
KeyEvent next_event() {
    con::State& st = state();
    con::Frontend& f = con::frontend();
    f.present(st.screen);
    std::optional<KeyEvent> ev = f.read_key();
    if (!ev) {
        f.restore();
        f.write_stdout("zvedit: keyboard input ended; the open slot was not stored\n");
        f.end(EXIT_INPUT_ENDED);
    }
    st.last_mods = ev->mods;
    return *ev;
}

} // namespace

uint16_t pc98key(int function) {
    if (function == PC98KEY_SHIFT_STATE) return state().last_mods;
    return next_event().key;
}

int getch() { return key_char(next_event().key); }

// Ties the block layout to the glyph size, so the copy below ends exactly at the end of the block.
static_assert(USERFONT_BLOCK_SIZE == USERFONT_PATTERN_OFFSET + con::GLYPH_BYTES);

void pc98putuserfont(uint16_t sjis_code, const uint8_t* block) {
    if ((sjis_code >> 8) <= 0x80) return; // only double-byte codes name a user-defined character
    int slot = con::glyph_slot(con::sjis_to_jis(sjis_code));
    // A negative slot means the code is not one of the user-defined characters.
    if (slot < 0) return;
    con::Glyph& g = state().screen.glyphs[slot];
    g.registered = true;
    // The pattern is copied, so the caller may reuse its block afterwards. Registering a code
    // again replaces its glyph.
    std::memcpy(g.pattern.data(), block + USERFONT_PATTERN_OFFSET, con::GLYPH_BYTES);
}
