// The presenter: brings a terminal from the last presented screen to the next one.
//
// It keeps what it last sent for every cell and sends only the cells that differ, with the
// shortest cursor moves and attribute changes it knows, building the frame in one fixed
// buffer and handing it to a byte sink in one piece. Cell content reaches the terminal only
// as printable UTF-8; every control byte it sends is one of its own sequences.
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

// What a terminal cell shows, as far as the presenter has sent it.
struct ShownCell {
    CellText text; // text.cells == 0: covered by the two-cell character to its left
    uint8_t style;
    bool operator==(const ShownCell& o) const;
};

class Presenter {
  public:
    // Room for any frame; a frame never needs more than one write.
    static constexpr size_t FRAME_BYTES = 96 * 1024;

    // The terminal's contents, attributes and cursor are unknown (a new terminal, a resize,
    // a return from suspension): the next frame clears it and sends everything.
    void invalidate() { valid_ = false; }

    // Send what differs between the last frame and `screen` to `out`; returns the bytes sent.
    size_t present(const Screen& screen, ByteSink& out);

  private:
    void begin_full_frame();
    void present_row(const Screen& s, int line);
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

    ShownCell shown_[CELLS];
    bool valid_ = false;
    // The terminal's cursor and attributes as the frames so far left them.
    int line_ = 0, col_ = 0;
    bool cursor_known_ = false;
    uint8_t sgr_ = 0;
    bool sgr_known_ = false;
    enum class Visible : uint8_t { unknown, hidden, shown } visible_ = Visible::unknown;
    bool shape_sent_ = false;
    // The frame being built.
    ByteSink* out_ = nullptr;
    char buf_[FRAME_BYTES];
    size_t len_ = 0;
    size_t sent_ = 0;
};

// Standard output text of the program (Shift-JIS) as UTF-8 with every control byte but the
// line feed shown as a placeholder; writes at most out_size - 1 bytes and a NUL.
size_t stdout_text_utf8(const char* sjis, char* out, size_t out_size);

} // namespace con
