// FONT.ZV, the game's font file: 92 glyph patterns, registered as user-defined characters at
// start and blanked again at the end.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "save/status.h"

constexpr int FONT_RECORDS = 92;
constexpr int FONT_RECORD_SIZE = 32;          // one pattern; nothing after the 92nd is read
constexpr int FONT_SECOND_RUN = 63;           // records 0-62 and 63-91 lie in two code runs
constexpr uint16_t FONT_CODE_BASE_1 = 0xEB9F; // + i for records 0 to 62: 0xEB9F to 0xEBDD
constexpr uint16_t FONT_CODE_BASE_2 = 0xEBA2; // + i for records 63 to 91: 0xEBE1 to 0xEBFD

// The open font file, from set_font until clear_font.
extern FILE* fontdat;

// Bytes to read font.zv from instead of the file folder (a font inside a disk image), or
// nullptr for the file folder; they must stay until the font is cleared.
void use_font_bytes(const std::vector<uint8_t>* bytes);

// Shift-JIS code under which font record i is registered.
uint16_t font_code(int record);

// Show the loading notice and register the 92 patterns of font.zv; a file too short for a
// record registers a blank pattern for it. Not ok, with the line to show, when the file cannot
// be opened.
SaveStatus set_font();
// Register blank patterns under the same 92 codes and close the font file.
void clear_font();
// Close the font file, if it is open, and leave the patterns as they are.
void close_font();
