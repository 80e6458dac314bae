// What the edit screens share: fields named by table and offset, and one loop that walks a
// screen's table of fields.
#pragma once
#include <cstdint>
#include <span>

#include "input/entry.h"

// The record table a field lies in; none marks an unused reference.
enum class Table : uint8_t { none, c1, c2, bs, b1, b2, b3 };

struct FieldRef {
    Table table = Table::none;
    uint8_t offset = 0;
};

// The routine that changes a field: a numeric entry, the mark flip or a grid picker.
enum class Entry : uint8_t { number, mark, jinkei, special, weapon };

// One changeable field of an edit screen, in field cursor order.
struct EditField {
    Entry entry = Entry::number;
    NumberSize size = NumberSize::byte; // a number's size: input_char, input_int or input_long
    FieldRef field;                     // the field the routine changes
    uint32_t max = 0;                   // the numeric routines; the lower bound is 0
    FieldRef min_from; // when set, the lower bound is this field's value as the entry starts
    FieldRef max_from; // likewise the upper bound
    int x = 0, y = 0;  // where the routine shows the value
};

// A field changed by input_char, input_int or input_long within 0 to max, shown at (x, y).
constexpr EditField number_field(NumberSize size, FieldRef field, uint32_t max, int x, int y) {
    EditField f;
    f.size = size;
    f.field = field;
    f.max = max;
    f.x = x;
    f.y = y;
    return f;
}
// An input_int field whose bounds may be read from other fields as the entry starts; a bound
// without a field is 0 below and max above.
constexpr EditField linked_field(FieldRef field, FieldRef min_from, FieldRef max_from, uint32_t max,
                                 int x, int y) {
    EditField f = number_field(NumberSize::word, field, max, x, y);
    f.min_from = min_from;
    f.max_from = max_from;
    return f;
}
// A yes/no mark shown at (x, y).
constexpr EditField mark_field(FieldRef field, int x, int y) {
    EditField f = number_field(NumberSize::byte, field, 0, x, y);
    f.entry = Entry::mark;
    return f;
}
// A grid picker over a bit-set field; it draws its own cells.
constexpr EditField picker_field(Entry entry, FieldRef field) {
    EditField f;
    f.entry = entry;
    f.field = field;
    return f;
}

// The field inside record `index` of its table.
uint8_t* field_addr(FieldRef f, int index);

// Enters the fields of a screen from the first until ESC. Up and Down move one field and stop
// at the ends, where the same field is entered again.
void edit_fields(const EditField* fields, int count, int index);

// A field's value where and as its routine shows it, in the current attribute (the pickers
// draw nothing here).
void draw_field_value(const EditField& f, int index);

// A label of an edit screen, at its column 5.
void draw_label(int y, const char* text);

// The changeable fields of each edit screen, in field cursor order: what the screens let a
// user change, and within which bounds.
std::span<const EditField> unit_fields();
std::span<const EditField> city_fields();
std::span<const EditField> boss_fields();
