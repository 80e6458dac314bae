// Code pickers: sets of names switched entry by entry, and the yes/no mark.
#pragma once
#include <cstdint>

// Specials set for the general on the general edit screen.
extern int16_t sp_max;

// Each returns the key that ended it: ESC, Up or Down (input_special: ESC or Up).
uint16_t input_jinkei(int general);
uint16_t input_special(int general);
uint16_t input_weapon(int ruler);
uint16_t input_mark(uint8_t* field, int x, int y);
