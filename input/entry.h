// Numeric field entry: a value stepped in place with Left and Right.
#pragma once
#include <cstdint>

// Each returns the key that ended the entry: ESC, Up or Down.
uint16_t input_char(uint8_t* field, uint16_t max, int x, int y);
uint16_t input_int(uint8_t* field, uint16_t min, uint16_t max, int x, int y);
uint16_t input_long(uint8_t* field, uint32_t max, int x, int y);
