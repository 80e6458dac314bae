/*
 * Builds one string from the screen cell by cell; a cell without HW_SHOWN gives a blank of the
 * same cell count, which keeps later columns aligned.
 */
#include "web/screen_text.h"

#include "console/sjis.h"

namespace web {

std::string screen_text(const con::Screen& s) {
    std::string out;
    for (int line = 0; line < con::ROWS; ++line) {
        if (line > 0) out += '\n';
        for (int col = 0; col < con::COLS; ++col) {
            con::CellText t = con::cell_text(s, line, col);
            if (!(s.attr[con::cell_index(line, col)] & con::HW_SHOWN)) t = con::blank_text(t.cells);
            out.append(t.utf8, t.len);
        }
    }
    return out;
}

} // namespace web
