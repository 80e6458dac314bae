#include "bench/minimum.h"

#include <algorithm>
#include <iterator>

namespace bench {
namespace {

constexpr size_t CSI = 2;         // ESC [
constexpr size_t CURSOR_MODE = 6; // ESC [ ? 2 5 h or l
constexpr size_t CLEAR = 4;       // ESC [ 2 J, the first frame only
constexpr size_t NEVER = 1 << 20;
constexpr uint8_t UNKNOWN_STYLE = 0xFF; // no cell has it

size_t digits(int n) {
    size_t d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// CSI n X with n left out when it is 1.
size_t csi_count(int n) {
    return CSI + (n == 1 ? 0 : digits(n)) + 1;
}

// CSI line ; col H, with the parts that are 1 left out.
size_t cup(int line, int col) {
    if (col == 0) return CSI + (line == 0 ? 0 : digits(line + 1)) + 1;
    return CSI + digits(line + 1) + 1 + digits(col + 1) + 1;
}

// One SGR sequence of the given parameter lengths.
size_t sgr_len(size_t params_chars, int params) {
    return params == 0 ? 0 : CSI + params_chars + static_cast<size_t>(params - 1) + 1;
}

constexpr uint8_t FLAGS[] = {con::STYLE_REVERSE, con::STYLE_UNDERLINE, con::STYLE_BLINK};

} // namespace

size_t MinimumCounter::style_cost(uint8_t want) const {
    if (sgr_known_ && want == sgr_) return 0;
    // From a reset: 0, the black background, the colour, each flag on.
    size_t chars = 1 + 2 + 2;
    int params = 3;
    for (uint8_t f : FLAGS)
        if (want & f) {
            chars += 1;
            ++params;
        }
    size_t best = sgr_len(chars, params);
    if (!sgr_known_) return best;
    chars = 0;
    params = 0;
    if ((want & con::STYLE_COLOUR) != (sgr_ & con::STYLE_COLOUR)) {
        chars += 2;
        ++params;
    }
    for (uint8_t f : FLAGS)
        if ((want & f) != (sgr_ & f)) {
            chars += (want & f) ? 1 : 2;
            ++params;
        }
    return std::min(best, sgr_len(chars, params));
}

// A blank cell takes any colour without reverse or underline: the cheapest is the one set.
uint8_t MinimumCounter::style_after(uint8_t want) const {
    if (want != con::STYLE_BLANK) return want;
    if (!sgr_known_) return con::STYLE_COLOUR;
    return static_cast<uint8_t>(sgr_ & ~con::STYLE_VISIBLE_ON_BLANK);
}

// Moving right along the line by writing the cells between again, when they look as the
// attributes set would draw them.
size_t MinimumCounter::rewrite_cost(int col) const {
    if (!col_known_ || !sgr_known_ || col <= col_) return NEVER;
    size_t bytes = 0;
    for (int k = col_; k < col;) {
        const con::ShownCell& c = shown_[con::cell_index(line_, k)];
        bool same_look = c.style == sgr_ ||
                         (c.style == con::STYLE_BLANK && !(sgr_ & con::STYLE_VISIBLE_ON_BLANK));
        if (c.text.cells == 0 || !c.text.sure || !same_look) return NEVER;
        bytes += c.text.len;
        k += c.text.cells;
    }
    return bytes;
}

size_t MinimumCounter::move_cost(int line, int col) const {
    if (col_known_ && line == line_ && col == col_) return 0;
    size_t best = cup(line, col);
    // Down by line feeds or CSI B, up by CSI A, or to a line by CSI d; the column stays.
    size_t vertical = line == line_  ? 0
                      : line > line_ ? std::min<size_t>(line - line_, csi_count(line - line_))
                                     : csi_count(line_ - line);
    vertical = std::min(vertical, CSI + digits(line + 1) + 1);
    // Across by carriage return, CSI C or D, CSI G, or a carriage return and CSI C.
    size_t across = NEVER;
    if (col_known_ && col == col_) across = 0;
    if (col == 0) across = std::min<size_t>(across, 1);
    if (col_known_ && col != col_)
        across = std::min(across, col > col_ ? csi_count(col - col_) : csi_count(col_ - col));
    across = std::min(across, CSI + digits(col + 1) + 1);
    if (col > 0) across = std::min(across, 1 + csi_count(col));
    if (line == line_) across = std::min(across, rewrite_cost(col));
    return std::min(best, vertical + across);
}

size_t MinimumCounter::frame(const con::Screen& s) {
    size_t bytes = 0;
    if (!valid_) {
        bytes += CLEAR + cup(0, 0);
        // A clear leaves the terminal's own background: every cell is written once.
        con::ShownCell unknown{};
        unknown.text.cells = 1;
        unknown.style = UNKNOWN_STYLE;
        std::fill(std::begin(shown_), std::end(shown_), unknown);
        line_ = col_ = 0;
        col_known_ = true;
        sgr_known_ = false;
        visible_ = -1;
    }
    bool hidden = s.cursor_shape == con::CursorShape::hidden;
    if (hidden && visible_ != 0) {
        bytes += CURSOR_MODE;
        visible_ = 0;
    }
    for (int line = 0; line < con::ROWS; ++line) {
        for (int col = 0; col < con::COLS;) {
            con::ShownCell cell = con::shown_cell(s, line, col);
            int i = con::cell_index(line, col);
            if (cell.text.cells == 0) {
                shown_[i] = cell;
                ++col;
                continue;
            }
            if (!(cell == shown_[i])) {
                bytes += move_cost(line, col);
                bytes += style_cost(style_after(cell.style));
                sgr_ = style_after(cell.style);
                sgr_known_ = true;
                bytes += cell.text.len;
                line_ = line;
                col_ = col + cell.text.cells;
                col_known_ = cell.text.sure && col_ < con::COLS;
                shown_[i] = cell;
                if (cell.text.cells == 2) shown_[i + 1] = con::ShownCell{};
            }
            col += cell.text.cells;
        }
    }
    if (!hidden) {
        bytes += move_cost(s.cursor_y, s.cursor_x);
        line_ = s.cursor_y;
        col_ = s.cursor_x;
        col_known_ = true;
        if (visible_ != 1) bytes += CURSOR_MODE;
        visible_ = 1;
    }
    valid_ = true;
    return bytes;
}

} // namespace bench
