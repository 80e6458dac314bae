// Numeric field entry: a value stepped in place with Left and Right.
#pragma once
#include <cstdint>

// The three sizes of numeric field: a byte, a 16-bit and a 32-bit value.
enum class NumberSize : uint8_t { byte, word, dword };

// Each returns the key that ended the entry: ESC, Up or Down.
uint16_t input_char(uint8_t* field, uint16_t max, int x, int y);
uint16_t input_int(uint8_t* field, uint16_t min, uint16_t max, int x, int y);
uint16_t input_long(uint8_t* field, uint32_t max, int x, int y);

// The field's value as its entry shows it, right-aligned in the columns of its size (3, 5 or
// 7), at the output position in the current attribute; returns the columns printed.
int print_number(const uint8_t* field, NumberSize size);
