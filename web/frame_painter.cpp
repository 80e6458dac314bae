/*
 * Keeps two RGBA frames of a text screen, one for each blink phase, and redraws only what a new
 * screen changes. An update compares the new screen with a stored copy of the last one, paints the
 * differing cells into the visible frame, turns them into rectangles for the caller and then
 * catches the hidden frame up where the screen blinks. Colours and rows on black are worked out
 * once in the constructor, so painting such a row is one copy.
 */
#include "web/frame_painter.h"

#include <algorithm>
#include <cstring>

namespace web {
namespace {

constexpr uint8_t OPAQUE = 0xFF;
constexpr uint8_t LEFT_DOT = 0x80;

bool same_glyphs(const con::Screen& a, const con::Screen& b) {
    for (size_t i = 0; i < a.glyphs.size(); ++i)
        if (a.glyphs[i].registered != b.glyphs[i].registered ||
            a.glyphs[i].pattern != b.glyphs[i].pattern)
            return false;
    return true;
}

// The cell the cursor shows in, if it shows.
int cursor_cell(const con::Screen& s) {
    bool on_screen =
        s.cursor_x >= 0 && s.cursor_x < con::COLS && s.cursor_y >= 0 && s.cursor_y < con::ROWS;
    // Any other cursor shape, or a position outside the screen, gives -1 and marks no cell.
    if (s.cursor_shape != con::CursorShape::block || !on_screen) return -1;
    return con::cell_index(s.cursor_y, s.cursor_x);
}

// The neighbours are clamped to the line: a change in column 0 marks columns 0 and 1, not the end
// of the line above.
void mark_text_change(CellSet& cells, int line, int col) {
    for (int c = std::max(0, col - 1); c <= std::min(con::COLS - 1, col + 1); ++c)
        cells.set(static_cast<size_t>(con::cell_index(line, c)));
}

template <typename F> void each_cell(const CellSet& cells, F draw) {
    for (int i = 0; i < con::CELLS; ++i)
        if (cells.test(static_cast<size_t>(i))) draw(i / con::COLS, i % con::COLS);
}

} // namespace

CellSet changed_cells(const con::Screen& before, const con::Screen& now) {
    CellSet cells;
    if (!same_glyphs(before, now)) return cells.set();
    for (int line = 0; line < con::ROWS; ++line)
        for (int col = 0; col < con::COLS; ++col) {
            int i = con::cell_index(line, col);
            if (before.text[i] != now.text[i]) mark_text_change(cells, line, col);
            if (before.attr[i] != now.attr[i]) cells.set(static_cast<size_t>(i));
        }
    // Both places are marked, so a moved cursor is wiped from its old cell and drawn in the new
    // one.
    for (int i : {cursor_cell(before), cursor_cell(now)})
        if (i >= 0) cells.set(static_cast<size_t>(i));
    return cells;
}

CellSet blinking_cells(const con::Screen& s) {
    CellSet cells;
    for (int line = 0; line < con::ROWS; ++line)
        for (int col = 0; col < con::COLS; ++col)
            if (pix::cell_blinks(s, line, col))
                cells.set(static_cast<size_t>(con::cell_index(line, col)));
    return cells;
}

Rects cell_rects(const CellSet& cells) {
    Rects out;
    Rect* run = nullptr; // the rectangle of the run of lines the last line belonged to
    for (int line = 0; line < con::ROWS; ++line) {
        int first = con::COLS, last = -1;
        for (int col = 0; col < con::COLS; ++col)
            if (cells.test(static_cast<size_t>(con::cell_index(line, col)))) {
                first = std::min(first, col);
                last = col;
            }
        // An empty line ends the run, so the next line with cells opens a rectangle of its own.
        if (last < 0) {
            run = nullptr;
            continue;
        }
        int x = first * pix::CELL_W, right = (last + 1) * pix::CELL_W;
        if (run == nullptr) {
            run = &out.at[out.count++];
            *run = Rect{x, line * pix::CELL_H, right - x, pix::CELL_H};
            continue;
        }
        // Worked out before x moves left, since the width still counts from the old x.
        int run_right = std::max(run->x + run->w, right);
        run->x = std::min(run->x, x);
        run->w = run_right - run->x;
        run->h += pix::CELL_H;
    }
    return out;
}

CellSet cells_in(const Rects& rects) {
    CellSet cells;
    for (int i = 0; i < rects.count; ++i) {
        const Rect& r = rects.at[i];
        for (int line = r.y / pix::CELL_H; line < (r.y + r.h) / pix::CELL_H; ++line)
            for (int col = r.x / pix::CELL_W; col < (r.x + r.w) / pix::CELL_W; ++col)
                cells.set(static_cast<size_t>(con::cell_index(line, col)));
    }
    return cells;
}

FramePainter::FramePainter(const pix::Unifont& font)
    : font_(font), visible_(std::make_unique<RgbaFrame>()), hidden_(std::make_unique<RgbaFrame>()) {
    for (int c = 0; c < pix::COLOURS; ++c) {
        pix::Rgb rgb = pix::colour_rgb(static_cast<uint8_t>(c));
        // Copied as bytes, so red comes first in memory whatever the host's byte order.
        uint8_t bytes[sizeof(uint32_t)] = {rgb.r, rgb.g, rgb.b, OPAQUE};
        std::memcpy(&palette_[c], bytes, sizeof bytes);
    }
    for (int fg = 0; fg < pix::COLOURS; ++fg)
        for (int byte = 0; byte < ROW_PATTERNS; ++byte)
            for (int x = 0; x < pix::CELL_W; ++x)
                row_dots_[fg][byte][x] =
                    palette_[(byte & (LEFT_DOT >> x)) ? fg : pix::COLOUR_BLACK];
}

void FramePainter::put_rows(RgbaFrame& frame, int line, int col, const pix::CellPaint& cell) {
    uint32_t* dot = frame.data() + line * pix::CELL_H * pix::DOTS_W + col * pix::CELL_W;
    for (int r = 0; r < pix::CELL_H; ++r, dot += pix::DOTS_W) {
        if (cell.bg == pix::COLOUR_BLACK) {
            std::memcpy(dot, row_dots_[cell.fg][cell.rows[r]].data(), sizeof(RowDots));
            continue;
        }
        for (int x = 0; x < pix::CELL_W; ++x)
            dot[x] = palette_[(cell.rows[r] & (LEFT_DOT >> x)) ? cell.fg : cell.bg];
    }
}

// Inside the blinking rectangles the hidden phase is drawn for the cells not drawn for this
// screen yet; a cell that does not blink looks the same in both phases.
void FramePainter::draw_hidden(const con::Screen& s, const CellSet& changed) {
    // Changed cells lose their mark even outside the blinking rectangles, where nothing is redrawn
    // now; they count as missing once a later rectangle covers them. Without this their old dots
    // would show there.
    hidden_drawn_ &= ~changed;
    CellSet missing = cells_in(blinking_) & ~hidden_drawn_;
    each_cell(missing, [&](int line, int col) {
        put_rows(*hidden_, line, col, pix::paint_cell(s, font_, false, line, col));
    });
    hidden_drawn_ |= missing;
}

const Rects& FramePainter::update(const con::Screen& s) {
    CellSet cells = shown_ ? changed_cells(*shown_, s) : CellSet().set();
    each_cell(cells, [&](int line, int col) {
        put_rows(*visible_, line, col, pix::paint_cell(s, font_, true, line, col));
    });
    // The copy replaces the last screen only after the comparison above has used it.
    if (!shown_) shown_ = std::make_unique<con::Screen>();
    *shown_ = s;
    changed_ = cell_rects(cells);
    blinking_ = cell_rects(blinking_cells(s));
    // Reads blinking_, so it has to follow the line that sets it for this screen.
    draw_hidden(s, cells);
    return changed_;
}

} // namespace web
