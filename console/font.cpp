/*
 * Registers the font file's patterns as user-defined characters and later blanks them again.
 * set_font leaves the stream open in fontdat; clear_font closes it and resets the pointer, so a
 * second clear_font closes nothing.
 */
#include "console/font.h"

#include <cstring>

#include "console/conio.h"
#include "console/platform.h"
#include "console/sjtext.h"

FILE* fontdat = nullptr;

namespace {

constexpr char font_file[] = "font.zv";
constexpr int PATTERN_OFFSET = USERFONT_BLOCK_SIZE - FONT_RECORD_SIZE;

} // namespace

// The codes jump between the two runs: record 62 gets 0xEB9F + 62 = 0xEBDD, and record 63 gets
// 0xEBA2 + 63 = 0xEBE1.
uint16_t font_code(int record) {
    return static_cast<uint16_t>(record < FONT_FIRST_BLOCK ? FONT_CODE_BASE_1 + record
                                                           : FONT_CODE_BASE_2 + record);
}

void set_font() {
    textattr(ATTR_WHITE | ATTR_BLINK);
    cputs(SJ("フォント読み込み中．．．"));
    textattr(ATTR_WHITE);
    fontdat = dos_fopen(font_file, "rb");
    if (fontdat == nullptr) {
        dos_printf("\nFONT.ZV open error\n");
        dos_exit(EXIT_STARTUP_FAILURE);
    }
    uint8_t block[USERFONT_BLOCK_SIZE];
    for (int i = 0; i < FONT_RECORDS; ++i) {
        // A short file: the records it lacks register blank patterns.
        std::memset(block, 0, sizeof block);
        std::fread(block + PATTERN_OFFSET, FONT_RECORD_SIZE, 1, fontdat);
        pc98putuserfont(font_code(i), block);
    }
}

void clear_font() {
    uint8_t block[USERFONT_BLOCK_SIZE] = {};
    for (int i = 0; i < FONT_RECORDS; ++i) pc98putuserfont(font_code(i), block);
    if (fontdat != nullptr) {
        std::fclose(fontdat);
        fontdat = nullptr;
    }
}
