// The presenter: brings a terminal from the last presented screen to the next one.
//
// It keeps what it last sent for every cell and sends only the cells that differ, with the
// shortest cursor moves and attribute changes it knows, building the frame in one fixed
// buffer and handing it to a byte sink in one piece. Lines that moved by one line, as a list
// moves, are scrolled with the terminal's scroll region when that is shorter. Cell content
// reaches the terminal only as printable UTF-8; every control byte it sends is one of its own
// sequences. The terminal's output is raw: a line feed moves down one line, in the same column.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "console/sjis.h"

namespace con {

// Where a frame's bytes go: the terminal, a counter, a test's buffer.
class ByteSink {
  public:
    virtual void write(const char* bytes, size_t len) = 0;

  protected:
    ~ByteSink() = default;
};

// Style byte of a shown cell: ANSI colour number and SGR flags; STYLE_BLANK for a blank cell,
// whose colour does not show.
constexpr uint8_t STYLE_COLOUR = 0x07;
constexpr uint8_t STYLE_REVERSE = 0x08;
constexpr uint8_t STYLE_UNDERLINE = 0x10;
constexpr uint8_t STYLE_BLINK = 0x20;
constexpr uint8_t STYLE_BLANK = 0x80;
constexpr uint8_t STYLE_VISIBLE_ON_BLANK = STYLE_REVERSE | STYLE_UNDERLINE;

// What a terminal cell shows, as far as the presenter has sent it.
struct ShownCell {
    CellText text; // text.cells == 0: covered by the two-cell character to its left
    uint8_t style;
    bool operator==(const ShownCell& o) const;
};

// What the terminal should show for a cell of the screen.
ShownCell shown_cell(const Screen& s, int line, int col);

class Presenter {
  public:
    // Room for any frame; a frame never needs more than one write.
    static constexpr size_t FRAME_BYTES = 96 * 1024;

    // The terminal's contents, attributes and cursor are unknown (a new terminal, a resize,
    // a return from suspension): the next frame clears it and sends everything.
    void invalidate() { valid_ = false; }

    // How many columns the terminal gives an East Asian ambiguous character (1 or 2), once it
    // is known; a two-cell line piece is then drawn as two pieces on a terminal that gives one.
    // The next frame sends everything.
    void set_ambiguous_width(int columns) {
        ambiguous_columns_ = columns;
        valid_ = false;
    }

    // Send what differs between the last frame and `screen` to `out`; returns the bytes sent.
    size_t present(const Screen& screen, ByteSink& out);

  private:
    // Lines top to bottom whose text moved by one line: up (the line below each is now on
    // it, bottom is new) or down (the line above each is now on it, top is new).
    struct Shift {
        int top = 0, bottom = -1;
        bool up = true;
        int changed_cells = 0; // cells that differ from the last frame in place
        bool any() const { return bottom > top; }
    };
    // The terminal's cursor and attributes as the bytes so far leave them.
    struct Term {
        int line = 0, col = 0;
        bool cursor_known = false;
        uint8_t sgr = 0;
        bool sgr_known = false;
    };

    void begin_full_frame();
    Shift find_shift(const Screen& s) const;
    void present_shifted(const Screen& s, const Shift& shift);
    void scroll_lines(const Shift& shift);
    void present_rows(const Screen& s, const Shift& shift);
    bool line_as_last(const Screen& s, int line, int last_line) const;
    int cells_unlike_last(const Screen& s, int line, int last_line) const;
    void remember(const Screen& s);
    bool cell_as_last(const Screen& s, int line, int col, int last_line) const;
    void present_row(const Screen& s, int line, int last_line);
    void emit_cell(int line, int col, const ShownCell& cell);
    void present_cursor(const Screen& s);
    void move_to(int line, int col);
    bool move_by_rewriting(int col, size_t limit);
    void set_style(uint8_t style);
    void put_seq(const char* bytes, size_t len);
    void put_seq(const char* text);
    void put_number(int n);
    void put_text(const char* utf8, size_t len);
    void flush();

    // The small state first and the frame's bytes after it, the arrays last: a start touches
    // as few pages of them as it can (a page touched first costs a fault).
    bool valid_ = false;
    bool lines_known_ = false;
    Term term_;
    enum class Visible : uint8_t { unknown, hidden, shown } visible_ = Visible::unknown;
    bool shape_sent_ = false;
    int ambiguous_columns_ = 0; // 0: not known
    size_t limit_ = FRAME_BYTES;
    bool over_limit_ = false;
    // The frame being built.
    ByteSink* out_ = nullptr;
    size_t len_ = 0;
    size_t sent_ = 0;
    char buf_[FRAME_BYTES];
    ShownCell shown_[CELLS];
    // The planes and glyphs of the last frame: a line whose planes are as they were shows as
    // it did, while the glyphs stay the same.
    uint16_t last_text_[CELLS];
    uint16_t last_attr_[CELLS];
    Glyph last_glyphs_[GLYPH_ROWS * GLYPH_COLS];
    // A frame with shifted lines is built scrolled, then, unless that is plainly shorter, cell
    // by cell after it from the same start (from the terminal as `unshifted_` had it); the
    // shorter of the two is kept.
    ShownCell unshifted_[CELLS];
};

} // namespace con
