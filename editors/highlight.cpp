/*
 * Sets the reverse bit of a run of tvram cells while a key read waits, then clears it, leaving the
 * cells' other bits alone.
 */
#include "editors/highlight.h"

#include "console/conio.h"

namespace {

// TVRAM_STRIDE counts 16-bit cells, not bytes, because the pointer steps by uint16_t.
void set_reverse(int line, int col, int cells, bool on) {
    uint16_t* cell = tvram + line * TVRAM_STRIDE + col;
    for (int i = 0; i < cells; ++i) {
        if (on)
            cell[i] |= TVRAM_REVERSE;
        else
            cell[i] &= static_cast<uint16_t>(~TVRAM_REVERSE);
    }
}

} // namespace

uint16_t read_key_highlighted(int line, int col, int cells) {
    set_reverse(line, col, cells, true);
    uint16_t key = pc98key(PC98KEY_READ);
    set_reverse(line, col, cells, false);
    return key;
}
