// The fewest bytes that bring a terminal from one frame to the next by writing cells: the
// UTF-8 of every changed cell, plus the shortest cursor moves and attribute changes between
// them. It knows no erasing, scrolling or repeating, so a presenter that uses them can send
// less.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "terminal/present.h"

namespace bench {

class MinimumCounter {
  public:
    // Bytes the frame needs after the frames before it.
    size_t frame(const con::Screen& s);

  private:
    size_t move_cost(int line, int col) const;
    size_t rewrite_cost(int col) const;
    size_t style_cost(uint8_t want) const;
    uint8_t style_after(uint8_t want) const;

    con::ShownCell shown_[con::CELLS]{};
    bool valid_ = false;
    int line_ = 0, col_ = 0;
    bool col_known_ = false; // after a character of unsure width only the line is known
    uint8_t sgr_ = 0;
    bool sgr_known_ = false;
    int visible_ = -1; // cursor: -1 unknown, 0 hidden, 1 shown
};

} // namespace bench
