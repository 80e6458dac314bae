// The names that a record's links give: a general's or a city's, or the field's dashes when
// the link names none.
#pragma once
#include <cstdint>

// General `number`'s name and then his kana printed with `format` (a format with one %s prints
// the name only); `dashes` when the number names no general, as none (0xFFFF) does.
void print_linked_general(uint32_t number, const char* format, const char* dashes);

// City `number`'s name printed with `format`; `dashes` when the number names no city.
void print_linked_city(uint32_t number, const char* format, const char* dashes);
