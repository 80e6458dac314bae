// Code pickers: sets of names switched entry by entry, and the yes/no mark.
#pragma once
#include <cstdint>

// Specials set for the general on the general edit screen.
extern int16_t sp_max;

// The most specials a general can be given.
constexpr int16_t SPECIALS_LIMIT = 6;

// The bit of a yes/no byte that input_mark flips.
constexpr uint8_t MARK_FLIP = 0x01;

// Each returns the key that ended it: ESC, Up or Down (input_special: ESC or Up).
uint16_t input_jinkei(int general);
uint16_t input_special(int general);
uint16_t input_weapon(int ruler);
uint16_t input_mark(uint8_t* field, int x, int y);

// The mark shown for a yes/no byte: "×" for 0, "○" for 1, "？" for any other value.
const char* mark_text(uint8_t value);
