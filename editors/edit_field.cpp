/*
 * Drives an edit screen from its table of fields. edit_fields() enters the field under the cursor,
 * and the key its input routine returns decides the next move. Both entry and drawing find the
 * value through field_addr(), so they work on the same record bytes.
 */
#include "editors/edit_field.h"

#include "console/conio.h"
#include "console/keys.h"
#include "input/entry.h"
#include "input/pickers.h"
#include "save/slots.h"

uint8_t* field_addr(FieldRef f, int index) {
    switch (f.table) {
    case Table::c1:
        return c1_rec(index) + f.offset;
    case Table::c2:
        return c2_rec(index) + f.offset;
    case Table::bs:
        return bs_rec(index) + f.offset;
    case Table::b1:
        return b1_rec(index) + f.offset;
    case Table::b2:
        return b2_rec(index) + f.offset;
    case Table::b3:
        return b3_rec(index) + f.offset;
    case Table::none:
        break;
    }
    // An unset reference has no address; draw_field_value() tests for this, while word_bound()
    // checks the table beforehand.
    return nullptr;
}

namespace {

constexpr int LABEL_X = 5;

// A linked bound is the other field's value when the entry starts; otherwise the fixed one.
uint16_t word_bound(uint32_t fixed, FieldRef from, int index) {
    if (from.table == Table::none) return static_cast<uint16_t>(fixed);
    return get_u16(field_addr(from, index));
}

// Only word fields use min_from and max_from; byte and dword entries get max alone, so a link set
// on them has no effect.
uint16_t enter_number(const EditField& f, uint8_t* p, int index) {
    switch (f.size) {
    case NumberSize::byte:
        return input_char(p, static_cast<uint16_t>(f.max), f.x, f.y);
    case NumberSize::word:
        // With a city's development at 300, entering its maximum passes 300 as the lower bound;
        // entering the development itself passes 0 and the stored maximum.
        return input_int(p, word_bound(0, f.min_from, index), word_bound(f.max, f.max_from, index),
                         f.x, f.y);
    case NumberSize::dword:
        break;
    }
    return input_long(p, f.max, f.x, f.y);
}

uint16_t enter_field(const EditField& f, int index) {
    uint8_t* p = field_addr(f.field, index);
    switch (f.entry) {
    case Entry::number:
        return enter_number(f, p, index);
    case Entry::mark:
        return input_mark(p, f.x, f.y);
    case Entry::jinkei:
        return input_jinkei(p);
    case Entry::special:
        return input_special(p);
    case Entry::weapon:
        return input_weapon(p);
    }
    return KEY_ESC;
}

} // namespace

// Needs a count of at least 1, because the first field is entered before any key is tested. A key
// other than ESC, Up or Down enters the same field again.
void edit_fields(const EditField* fields, int count, int index) {
    int cursor = 0;
    for (bool done = false; !done;) {
        uint16_t key = enter_field(fields[cursor], index);
        if (key == KEY_ESC) done = true;
        if (key == KEY_UP && cursor > 0) --cursor;
        if (key == KEY_DOWN && cursor < count - 1) ++cursor;
    }
}

void draw_field_value(const EditField& f, int index) {
    const uint8_t* p = field_addr(f.field, index);
    if (!p) return;
    gotoxy(f.x, f.y);
    switch (f.entry) {
    case Entry::number:
        print_number(p, f.size);
        break;
    case Entry::mark:
        cprintf("%s", mark_text(get_u8(p)));
        break;
    case Entry::jinkei:
    case Entry::special:
    case Entry::weapon:
        break; // their grids are the screen's own drawing
    }
}

void draw_label(int y, const char* text) {
    gotoxy(LABEL_X, y);
    cputs(text);
}
