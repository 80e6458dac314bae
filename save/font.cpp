/*
 * Fills 92 user-defined characters from font.zv and blanks them again. set_font opens fontdat, on
 * the bytes last given to use_font_bytes or else on the file, and registers the records in file
 * order under their font_code. The stream stays open until clear_font or close_font, which both
 * leave fontdat null.
 */
#include "save/font.h"

#include <cerrno>
#include <cstring>

#include "console/conio.h"
#include "console/platform.h"
#include "console/sjtext.h"

FILE* fontdat = nullptr;

namespace {

constexpr char font_file[] = "font.zv";
static_assert(FONT_RECORD_SIZE == USERFONT_BLOCK_SIZE - USERFONT_PATTERN_OFFSET); // one pattern
const std::vector<uint8_t>* font_bytes = nullptr;

FILE* open_font() {
    if (font_bytes == nullptr) return dos_fopen(font_file, "rb");
    static uint8_t empty[1]; // a font file of no bytes: every pattern blank
    // The cast is only for fmemopen's parameter type; mode rb never writes through it.
    uint8_t* bytes = font_bytes->empty() ? empty : const_cast<uint8_t*>(font_bytes->data());
    return fmemopen(bytes, font_bytes->size(), "rb");
}

// Read the next record into the block's pattern; a record the file does not hold whole
// reads as a blank pattern.
void read_record(uint8_t* block) {
    uint8_t* pattern = block + USERFONT_PATTERN_OFFSET;
    // Asking for one 32-byte item makes a 20-byte tail return 0, so its bytes are cleared, as is
    // the previous record's pattern in the reused block.
    if (std::fread(pattern, FONT_RECORD_SIZE, 1, fontdat) != 1)
        std::memset(pattern, 0, FONT_RECORD_SIZE);
}

} // namespace

void use_font_bytes(const std::vector<uint8_t>* bytes) {
    font_bytes = bytes;
}

uint16_t font_code(int record) {
    // The second base takes the full record number: record 63 gives 0xEBA2 + 63 = 0xEBE1, three
    // codes past where the first run would continue.
    return static_cast<uint16_t>(record < FONT_SECOND_RUN ? FONT_CODE_BASE_1 + record
                                                          : FONT_CODE_BASE_2 + record);
}

SaveStatus set_font() {
    textattr(ATTR_WHITE | ATTR_BLINK);
    cputs(SJ("フォント読み込み中．．．"));
    textattr(ATTR_WHITE);
    fontdat = open_font();
    if (fontdat == nullptr) return SaveStatus::failed("\nFONT.ZV open error\n", "open", errno);
    uint8_t block[USERFONT_BLOCK_SIZE] = {};
    for (int i = 0; i < FONT_RECORDS; ++i) {
        read_record(block);
        pc98putuserfont(font_code(i), block);
    }
    return SaveStatus::fine();
}

void clear_font() {
    uint8_t block[USERFONT_BLOCK_SIZE] = {};
    for (int i = 0; i < FONT_RECORDS; ++i)
        pc98putuserfont(font_code(i), block);
    close_font();
}

void close_font() {
    if (fontdat == nullptr) return;
    std::fclose(fontdat);
    fontdat = nullptr;
}
