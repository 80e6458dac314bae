// The user-defined glyphs: 92 patterns of the game's font file, registered at start.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int FONT_RECORDS = 92;
constexpr int FONT_RECORD_SIZE = 32;
constexpr int FONT_FIRST_BLOCK = 63;        // records 0-62 and 63-91 lie in two code runs
constexpr uint16_t FONT_CODE_BASE_1 = 0xEB9F; // + i for records 0 to 62
constexpr uint16_t FONT_CODE_BASE_2 = 0xEBA2; // + i for records 63 to 91
constexpr int USERFONT_BLOCK_SIZE = 34;       // two bytes the program does not set, then the pattern

extern FILE* fontdat;

// Shift-JIS code under which font record i is registered.
uint16_t font_code(int record);

void set_font();
void clear_font();
