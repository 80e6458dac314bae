// Key values as the PC-98 keyboard BIOS delivers them: scan code x 256 + character code.
#pragma once
#include <cstdint>

constexpr uint16_t KEY_ESC = 0x001B;
constexpr uint16_t KEY_RETURN = 0x1C0D;
constexpr uint16_t KEY_SPACE = 0x3420;
constexpr uint16_t KEY_ROLL_UP = 0x3600;   // next page (PC: Page Down)
constexpr uint16_t KEY_ROLL_DOWN = 0x3700; // previous page (PC: Page Up)
constexpr uint16_t KEY_UP = 0x3A00;
constexpr uint16_t KEY_LEFT = 0x3B00;
constexpr uint16_t KEY_RIGHT = 0x3C00;
constexpr uint16_t KEY_DOWN = 0x3D00;

// A key that no screen uses: what an unknown terminal sequence reads as.
constexpr uint16_t KEY_UNKNOWN = 0x7F00;

// Modifier bits of pc98key (PC98KEY_SHIFT_STATE): those held with the last key read.
constexpr uint8_t MOD_SHIFT = 0x01;
constexpr uint8_t MOD_GRPH = 0x08;
constexpr uint8_t MOD_CTRL = 0x10;
constexpr uint8_t MOD_MASK = MOD_SHIFT | MOD_GRPH | MOD_CTRL;

constexpr uint8_t key_char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// The PC-98 key value of a printable ASCII character (scan code of its key x 256 + the
// character), or 0 for a byte with no key.
uint16_t pc98_key_for_char(uint8_t ch);

struct KeyEvent {
    uint16_t key = 0;
    uint8_t mods = 0;
};
