// The page's frames drawn a cell at a time: only the cells that changed since the last frame
// are drawn again as the canvas's RGBA, and named as rectangles of dots for the page to put; the
// hidden blink phase only where the screen blinks. Plain C++: the page's front end and the
// native tests use it alike.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "console/screen.h"
#include "pixels/render.h"

namespace web {

// One dot as the canvas has it: its red, green, blue and alpha bytes in memory order.
using RgbaFrame = std::array<uint32_t, pix::DOTS_W * pix::DOTS_H>;

// A rectangle of dots.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
// At most one rectangle a run of changed lines, so no more than one a line.
constexpr int MAX_RECTS = con::ROWS;
struct Rects {
    std::array<Rect, MAX_RECTS> at{};
    int count = 0;
};

using CellSet = std::bitset<con::CELLS>;

// The cells whose dots may differ between two screens: a changed text or attribute, the text of
// a cell's neighbours on its line (a two-cell character's halves are drawn together), the
// cursor's cell before and after; every cell when the user-defined glyphs changed.
CellSet changed_cells(const con::Screen& before, const con::Screen& now);

// The cells that look different in the two blink phases.
CellSet blinking_cells(const con::Screen& s);

// The cells as rectangles: one for each run of lines with cells in the set, spanning their
// columns.
Rects cell_rects(const CellSet& cells);

// The cells inside the rectangles.
CellSet cells_in(const Rects& rects);

class FramePainter {
  public:
    explicit FramePainter(const pix::Unifont& font);

    // Draws the cells of `s` that changed since the last update (all of them the first time)
    // in the visible phase, and the hidden phase inside the blinking rectangles; returns the
    // changed cells' rectangles.
    const Rects& update(const con::Screen& s);

    // The screen as drawn last; nullptr before the first update.
    const con::Screen* screen() const { return shown_.get(); }
    // The whole screen with blinking cells and the cursor shown.
    const RgbaFrame& visible() const { return *visible_; }
    // With them hidden: only its dots inside the blinking rectangles are the last screen's, so
    // the hidden phase is the visible frame with those rectangles of this one put over it.
    const RgbaFrame& hidden() const { return *hidden_; }
    // Where the last screen looks different in the two phases (no rectangle: nowhere).
    const Rects& blinking() const { return blinking_; }

  private:
    static constexpr int ROW_PATTERNS = 256;
    using RowDots = std::array<uint32_t, pix::CELL_W>;

    void put_rows(RgbaFrame& frame, int line, int col, const pix::CellPaint& cell);
    void draw_hidden(const con::Screen& s, const CellSet& changed);

    const pix::Unifont& font_;
    std::unique_ptr<RgbaFrame> visible_; // blinking cells and the cursor shown
    std::unique_ptr<RgbaFrame> hidden_;  // and hidden, where they are
    CellSet hidden_drawn_;               // the cells whose hidden dots are the last screen's
    std::unique_ptr<con::Screen> shown_; // the screen as drawn last; none before the first
    std::array<uint32_t, pix::COLOURS> palette_{};
    // The dots of a row of a cell on black, by colour and the row's byte.
    std::array<std::array<RowDots, ROW_PATTERNS>, pix::COLOURS> row_dots_{};
    Rects changed_;
    Rects blinking_;
};

} // namespace web
