#include "input/entry.h"

#include "console/keys.h"

// Placeholders until numeric entry lands: each field is left at once.
uint16_t input_char(uint8_t*, uint16_t, int, int) { return KEY_ESC; }
uint16_t input_int(uint8_t*, uint16_t, uint16_t, int, int) { return KEY_ESC; }
uint16_t input_long(uint8_t*, uint32_t, int, int) { return KEY_ESC; }
