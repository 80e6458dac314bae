// The name tables that the bit-set, mark and item fields select: fixed-size NUL-ended
// Shift-JIS entries.
#pragma once

constexpr int JIN_COUNT = 12, JIN_SIZE = 5;              // formations
constexpr int SPC_COUNT = 32, SPC_SIZE = 5;              // special abilities
constexpr int WEP_COUNT = 6, WEP_SIZE = 9;               // weapons
constexpr int MARK_COUNT = 2, MARK_SIZE = 3;             // "×" and "○"
constexpr int ITEM_NAME_COUNT = 32, ITEM_NAME_SIZE = 13; // padded with full-width spaces

extern const char jin[JIN_COUNT][JIN_SIZE];
extern const char spc[SPC_COUNT][SPC_SIZE];
extern const char wep[WEP_COUNT][WEP_SIZE];
extern const char mark[MARK_COUNT][MARK_SIZE];
extern const char item[ITEM_NAME_COUNT][ITEM_NAME_SIZE];
