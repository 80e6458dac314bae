#include "input/pickers.h"

#include "console/keys.h"

int16_t sp_max = 0;

// Placeholders until the pickers land: each field is left at once.
uint16_t input_jinkei(int) { return KEY_ESC; }
uint16_t input_special(int) { return KEY_ESC; }
uint16_t input_weapon(int) { return KEY_ESC; }
uint16_t input_mark(uint8_t*, int, int) { return KEY_ESC; }
