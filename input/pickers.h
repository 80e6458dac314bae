// Code pickers: grids of names over bit-set fields, switched entry by entry, and the yes/no mark.
#pragma once
#include <cstdint>

// The most specials a general can be given.
constexpr int SPECIALS_LIMIT = 6;

// The bit of a yes/no byte that input_mark flips.
constexpr uint8_t MARK_FLIP = 0x01;

// The grids of the formations (2 bytes), the specials (4 bytes) and the weapons (2 bytes),
// each at its place on its edit screen.
struct Grid;
extern const Grid jin_grid, spc_grid, wep_grid;

// Every cell of a grid over `field`: white where the entry's bit is set, blue where clear.
void draw_grid(const uint8_t* field, const Grid& g);

// Each switches the entries of the field it is given, starting on entry 0, and returns the key
// that ended it: ESC, Up or Down (input_special: ESC or Up). A special is set only while fewer
// than SPECIALS_LIMIT are.
uint16_t input_jinkei(uint8_t* formations);
uint16_t input_special(uint8_t* specials);
uint16_t input_weapon(uint8_t* weapons);
uint16_t input_mark(uint8_t* field, int x, int y);

// The mark shown for a yes/no byte: "×" for 0, "○" for 1, "？" for any other value.
const char* mark_text(uint8_t value);
