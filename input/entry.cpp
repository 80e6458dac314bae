// Numeric field entry: one loop for the 8-, 16- and 32-bit fields, stepped by Left and Right.
#include "input/entry.h"

#include "console/conio.h"
#include "console/keys.h"
#include "save/records.h"

namespace {

constexpr int ATTR_ENTRY = ATTR_REVERSE | ATTR_CYAN; // the value while it is being changed
constexpr uint8_t MOD_NONE = 0;

constexpr int NUMBER_SIZES = 3;

// Columns of the printed value, by size: "%3u", "%5u", "%7lu".
constexpr int value_digits[NUMBER_SIZES] = {3, 5, 7};

// Step by the modifier keys held; any combination not listed steps by 1.
constexpr uint32_t STEP_OTHER = 1;
struct StepRow {
    uint8_t mods;
    uint32_t step[NUMBER_SIZES]; // by size
};
constexpr StepRow step_table[] = {
    {MOD_NONE, {1, 1, 1}},         {MOD_SHIFT, {10, 10, 10}},
    {MOD_CTRL, {1, 100, 100}},     {MOD_CTRL | MOD_SHIFT, {1, 1000, 1000}},
    {MOD_GRPH, {1, 10000, 10000}}, {MOD_GRPH | MOD_SHIFT, {1, 1, 100000}},
};

uint32_t step_for(NumberSize size, uint8_t mods) {
    for (const StepRow& row : step_table)
        if (row.mods == mods) return row.step[static_cast<int>(size)];
    return STEP_OTHER;
}

uint32_t get_field(const uint8_t* field, NumberSize size) {
    switch (size) {
    case NumberSize::byte:
        return get_u8(field);
    case NumberSize::word:
        return get_u16(field);
    case NumberSize::dword:
        break;
    }
    return get_u32(field);
}

// The value always fits: it is 0, the minimum, the maximum or within the field's own range.
void put_field(uint8_t* field, NumberSize size, uint32_t value) {
    switch (size) {
    case NumberSize::byte:
        put_u8(field, static_cast<uint8_t>(value));
        return;
    case NumberSize::word:
        put_u16(field, static_cast<uint16_t>(value));
        return;
    case NumberSize::dword:
        break;
    }
    put_u32(field, value);
}

// A value smaller than the step, or a result below the minimum, becomes the minimum.
uint32_t step_down(uint32_t value, uint32_t step, uint32_t min) {
    if (value < step) return min;
    value -= step;
    return value < min ? min : value;
}

// Never above the maximum, whatever the value was; no test against the minimum.
uint32_t step_up(uint32_t value, uint32_t step, uint32_t max) {
    if (value > max || max - value < step) return max;
    return value + step;
}

bool leaves_entry(uint16_t key) {
    return key == KEY_ESC || key == KEY_UP || key == KEY_DOWN;
}

// Returns the columns printed; a value that was printed wider before (a stored value beyond
// the field's columns) has the columns it no longer covers blanked, so no stale digit stays.
int draw_value(const uint8_t* field, NumberSize size, int x, int y, int attr, int old_width) {
    gotoxy(x, y);
    textattr(attr);
    int width = print_number(field, size);
    if (old_width > width) {
        textattr(ATTR_WHITE);
        cprintf("%*s", old_width - width, "");
        textattr(attr);
    }
    return width;
}

uint16_t entry_loop(uint8_t* field, NumberSize size, uint32_t min, uint32_t max, int x, int y) {
    int width = draw_value(field, size, x, y, ATTR_ENTRY, 0);
    for (;;) {
        uint16_t key = pc98key(PC98KEY_READ);
        uint8_t mods = static_cast<uint8_t>(pc98key(PC98KEY_SHIFT_STATE)) & MOD_MASK;
        uint32_t step = step_for(size, mods);
        uint32_t value = get_field(field, size);
        if (key == KEY_LEFT) put_field(field, size, step_down(value, step, min));
        if (key == KEY_RIGHT) put_field(field, size, step_up(value, step, max));
        width = draw_value(field, size, x, y, leaves_entry(key) ? ATTR_WHITE : ATTR_ENTRY, width);
        if (leaves_entry(key)) return key;
    }
}

} // namespace

// A maximum beyond what a byte holds stops at the byte's top, so the field never wraps.
uint16_t input_char(uint8_t* field, uint16_t max, int x, int y) {
    return entry_loop(field, NumberSize::byte, 0, max > UINT8_MAX ? UINT8_MAX : max, x, y);
}

uint16_t input_int(uint8_t* field, uint16_t min, uint16_t max, int x, int y) {
    return entry_loop(field, NumberSize::word, min, max, x, y);
}

uint16_t input_long(uint8_t* field, uint32_t max, int x, int y) {
    return entry_loop(field, NumberSize::dword, 0, max, x, y);
}

int print_number(const uint8_t* field, NumberSize size) {
    unsigned long value = get_field(field, size);
    return cprintf("%*lu", value_digits[static_cast<int>(size)], value);
}
