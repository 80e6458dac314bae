// Code pickers: a cursor over a grid of names, Space switching the name's bit; the mark flip.
#include "input/pickers.h"

#include "console/conio.h"
#include "console/keys.h"
#include "console/sjtext.h"
#include "save/names.h"
#include "save/records.h"

// One grid of names over a bit-set field.
struct Grid {
    const char* names; // count entries of name_size bytes, each NUL-ended
    int name_size;
    int count;
    int field_bytes; // 2 or 4
    int bit_base;    // entry k is bit k + bit_base
    int per_line;    // cells per grid line
    int x0, w, y0;   // first cell's column and line, cell width
    const char* format;
    bool down_leaves;
    bool limited; // Space sets a bit only while fewer than SPECIALS_LIMIT are set
};

namespace {

constexpr int ATTR_ENTRY = ATTR_REVERSE | ATTR_CYAN; // the mark while it is being changed
constexpr int ATTR_SET = ATTR_WHITE;                 // a name whose bit is set
constexpr int ATTR_CLEAR = ATTR_BLUE;                // a name whose bit is clear

constexpr int FORMATIONS_BYTES = 2, SPECIALS_BYTES = 4, WEAPONS_BYTES = 2;
constexpr int SPECIAL_BIT_BASE = 0;

} // namespace

const Grid jin_grid = {.names = jin[0],
                       .name_size = JIN_SIZE,
                       .count = JIN_COUNT,
                       .field_bytes = FORMATIONS_BYTES,
                       .bit_base = FORMATION_BIT_BASE,
                       .per_line = 4,
                       .x0 = 16,
                       .w = 5,
                       .y0 = 14,
                       .format = "%4s ",
                       .down_leaves = true,
                       .limited = false};
const Grid spc_grid = {.names = spc[0],
                       .name_size = SPC_SIZE,
                       .count = SPC_COUNT,
                       .field_bytes = SPECIALS_BYTES,
                       .bit_base = SPECIAL_BIT_BASE,
                       .per_line = 8,
                       .x0 = 16,
                       .w = 5,
                       .y0 = 18,
                       .format = "%4s ",
                       .down_leaves = false,
                       .limited = true};
const Grid wep_grid = {.names = wep[0],
                       .name_size = WEP_SIZE,
                       .count = WEP_COUNT,
                       .field_bytes = WEAPONS_BYTES,
                       .bit_base = WEAPON_BIT_BASE,
                       .per_line = 3,
                       .x0 = 18,
                       .w = 9,
                       .y0 = 14,
                       .format = "%-8s ",
                       .down_leaves = true,
                       .limited = false};

namespace {

uint32_t get_set(const uint8_t* field, const Grid& g) {
    return g.field_bytes == SPECIALS_BYTES ? get_u32(field) : get_u16(field);
}

void put_set(uint8_t* field, const Grid& g, uint32_t set) {
    if (g.field_bytes == SPECIALS_BYTES)
        put_u32(field, set);
    else
        put_u16(field, static_cast<uint16_t>(set));
}

uint32_t entry_bit(const Grid& g, int k) {
    return uint32_t{1} << (k + g.bit_base);
}

void draw_cell(const uint8_t* field, const Grid& g, int k, bool cursor) {
    int attr = (get_set(field, g) & entry_bit(g, k)) ? ATTR_SET : ATTR_CLEAR;
    gotoxy(g.x0 + g.w * (k % g.per_line), g.y0 + k / g.per_line);
    textattr(cursor ? attr | ATTR_REVERSE : attr);
    cprintf(g.format, g.names + k * g.name_size);
}

int entries_set(const uint8_t* field, const Grid& g) {
    int n = 0;
    for (int k = 0; k < g.count; ++k)
        if (get_set(field, g) & entry_bit(g, k)) ++n;
    return n;
}

// Flip entry k's bit; a limited grid refuses to set one while the limit is reached.
void flip_entry(uint8_t* field, const Grid& g, int k) {
    uint32_t set = get_set(field, g);
    uint32_t bit = entry_bit(g, k);
    if (g.limited && !(set & bit) && entries_set(field, g) >= SPECIALS_LIMIT) return;
    put_set(field, g, set ^ bit);
}

bool leaves_grid(const Grid& g, uint16_t key) {
    return key == KEY_ESC || key == KEY_UP || (g.down_leaves && key == KEY_DOWN);
}

uint16_t pick(uint8_t* field, const Grid& g) {
    int k = 0, p = 0; // the cursor and the cell it left last
    for (;;) {
        draw_cell(field, g, k, true);
        uint16_t key = pc98key(PC98KEY_READ);
        bool leave = leaves_grid(g, key);
        if (key == KEY_RIGHT && k < g.count - 1) p = k++;
        if (key == KEY_LEFT && k > 0) p = k--;
        if (key == KEY_SPACE) flip_entry(field, g, k);
        if (leave) p = k;
        draw_cell(field, g, p, false);
        if (leave) return key;
    }
}

bool leaves_mark(uint16_t key) {
    return key == KEY_ESC || key == KEY_UP || key == KEY_DOWN;
}

void draw_mark(const uint8_t* field, int attr, int x, int y) {
    gotoxy(x, y);
    textattr(attr);
    cprintf("%s", mark_text(*field));
}

} // namespace

void draw_grid(const uint8_t* field, const Grid& g) {
    for (int k = 0; k < g.count; ++k)
        draw_cell(field, g, k, false);
}

uint16_t input_jinkei(uint8_t* formations) {
    return pick(formations, jin_grid);
}

uint16_t input_special(uint8_t* specials) {
    return pick(specials, spc_grid);
}

uint16_t input_weapon(uint8_t* weapons) {
    return pick(weapons, wep_grid);
}

uint16_t input_mark(uint8_t* field, int x, int y) {
    uint16_t key;
    for (;;) {
        draw_mark(field, ATTR_ENTRY, x, y);
        key = pc98key(PC98KEY_READ);
        if (key == KEY_SPACE) *field ^= MARK_FLIP;
        if (leaves_mark(key)) break;
    }
    draw_mark(field, ATTR_WHITE, x, y);
    return key;
}

const char* mark_text(uint8_t value) {
    return value < MARK_COUNT ? mark[value] : SJ("？");
}
