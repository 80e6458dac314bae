// CP932 as the host's iconv converts it, for the browser's C library, which has no CP932: both
// directions as tables written at build time (zvwebgen cp932-table), read by the page's command
// line through iconv (web/iconv_cp932.cpp).
#pragma once
#include <array>
#include <cstdint>

namespace web {

constexpr uint16_t CP932_NONE = 0xFFFF; // no mapping (U+FFFF is no character, 0xFFFF no code)
constexpr int CP932_CODES = 0x10000;

// What a first byte is, alone.
enum class Cp932Byte : uint8_t { invalid, single, lead };

struct Cp932Tables {
    std::array<Cp932Byte, 0x100> kind;
    std::array<uint16_t, 0x100> single;         // a single byte's character
    std::array<uint16_t, CP932_CODES> pair;     // lead << 8 | trail's character
    std::array<uint16_t, CP932_CODES> from_bmp; // a character's code: < 0x100 one byte
};

// The tables as written at build time.
const Cp932Tables& built_cp932_tables();

} // namespace web
