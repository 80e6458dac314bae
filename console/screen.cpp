/*
 * Classifies cells of the character plane for drawing and finds user-defined characters in the
 * glyph store, without changing the screen.
 */
#include "console/screen.h"

#include "console/sjis.h"

namespace con {

int glyph_slot(uint16_t jis) {
    // 0x7721 gives row 1 and column 1, so slot 1 * 96 + 1 = 97.
    int row = (jis >> 8) - GLYPH_FIRST_ROW;
    int col = (jis & 0xFF) - GLYPH_FIRST_COL;
    if (row < 0 || row >= GLYPH_ROWS || col < 0 || col >= GLYPH_COLS) return -1;
    return row * GLYPH_COLS + col;
}

const Glyph* glyph_for(const Screen& s, uint16_t jis) {
    int slot = glyph_slot(jis);
    if (slot < 0 || !s.glyphs[slot].registered) return nullptr;
    for (uint8_t b : s.glyphs[slot].pattern)
        if (b != 0) return &s.glyphs[slot];
    return nullptr; // a registered blank pattern shows nothing
}

CellView view_cell(const Screen& s, int line, int col) {
    uint16_t w = s.text[cell_index(line, col)];
    if ((w >> 8) == 0) {
        uint8_t b = static_cast<uint8_t>(w);
        return {ank_printable(b) ? CellKind::ank : CellKind::placeholder, b};
    }
    uint16_t jis = w & static_cast<uint16_t>(~RIGHT_HALF);
    // Tested before any pairing, since a half-width character fills one cell and has no partner.
    if (jis_half_width_row(jis >> 8)) return {CellKind::half_jis, jis};
    if (w & RIGHT_HALF) {
        // A right half 0x30A1 pairs only with 0x3021 on its left; at column 0 the index before it
        // belongs to the line above.
        bool paired = col > 0 && s.text[cell_index(line, col - 1)] == jis;
        return {paired ? CellKind::wide_right : CellKind::orphan, jis};
    }
    bool paired = col + 1 < COLS && s.text[cell_index(line, col + 1)] == (jis | RIGHT_HALF);
    return {paired ? CellKind::wide_left : CellKind::orphan, jis};
}

} // namespace con
