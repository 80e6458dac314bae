// Record layouts of the slot tables: sizes, field offsets and widths, little-endian access.
#pragma once
#include <cstddef>
#include <cstdint>

// Table sizes.
constexpr int CITY_COUNT = 47;
constexpr int RULER_COUNT = 21;
constexpr int GENERAL_COUNT = 400;
constexpr int ITEM_COUNT = 32;

constexpr int C1_SIZE = 30;
constexpr int C2_SIZE = 32;
constexpr int BS_SIZE = 77;
constexpr int B1_SIZE = 31;
constexpr int B2_SIZE = 38;
constexpr int B3_SIZE = 7;

// A link field's value that names no general.
constexpr uint16_t LINK_NONE = 0xFFFF;

// General, table b1.
constexpr int B1_VALOR = 4;       // u16
constexpr int B1_EXPERIENCE = 6;  // u16
constexpr int B1_SOLDIERS = 8;    // u16
constexpr int B1_STATUS = 10;     // u16: low three bits all set = no general
constexpr int B1_WAR = 12;        // u8
constexpr int B1_INTEL = 13;      // u8
constexpr int B1_POLITICS = 14;   // u8
constexpr int B1_CHARM = 15;      // u8
constexpr int B1_TRAINING = 16;   // u8
constexpr int B1_MORALE = 17;     // u8
constexpr int B1_LOYALTY = 19;    // u8
constexpr int B1_LOCATION = 20;   // u8 city number
constexpr int B1_SPECIALS = 27;   // u32 bit set over spc
constexpr uint16_t STATUS_ABSENT_MASK = 0x0007;

// General, table b2.
constexpr int B2_NAME = 0; // text
constexpr int B2_NAME_SIZE = 9;
constexpr int B2_KANA = 9; // text
constexpr int B2_KANA_SIZE = 27;
constexpr int B2_FORMATIONS = 36; // u16: bit k+1 = formation k

// General, table b3.
constexpr int B3_VIGOR = 2; // u8

// City, table c1.
constexpr int C1_RESERVE = 0;        // u32
constexpr int C1_GOVERNOR = 4;       // u16 general number
constexpr int C1_POPULATION = 12;    // u16 hundreds
constexpr int C1_DEFENSE = 14;       // u16
constexpr int C1_DEVELOP = 18;       // u16
constexpr int C1_COMMERCE = 20;      // u16
constexpr int C1_FLOOD_CONTROL = 25; // u8
constexpr int C1_SUPPORT = 26;       // u8

// City, table c2.
constexpr int C2_NAME = 0; // text
constexpr int C2_NAME_SIZE = 5;
constexpr int C2_KANA = 5; // text
constexpr int C2_KANA_SIZE = 13;
constexpr int C2_DEVELOP_MAX = 18;  // u16
constexpr int C2_COMMERCE_MAX = 28; // u16
constexpr int C2_MERCHANT = 31;     // u8 index into mark

// Ruler, table bs.
constexpr int BS_RULER_GENERAL = 0; // u16 general number; LINK_NONE = no ruler
constexpr int BS_WEAPONS = 6;       // u16: bit k+6 = weapon k
constexpr int BS_FAME = 10;         // u16
constexpr int BS_ADVISOR = 12;      // u16 general number
constexpr int BS_GOLD = 14;         // u32
constexpr int BS_FOOD = 18;         // u32

// Bit of entry k in the bit-set fields.
constexpr int FORMATION_BIT_BASE = 1;
constexpr int WEAPON_BIT_BASE = 6;

// Little-endian access to a field of a record, on any host.
inline uint8_t get_u8(const uint8_t* p) { return p[0]; }
inline uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void put_u8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A text field's bytes up to its NUL, never read past the field, as a C string.
constexpr size_t TEXT_FIELD_MAX = 27;
struct FieldText {
    char s[TEXT_FIELD_MAX + 1];
};
inline FieldText field_text(const uint8_t* field, size_t size) {
    FieldText t{};
    for (size_t i = 0; i < size && i < TEXT_FIELD_MAX && field[i] != 0; ++i)
        t.s[i] = static_cast<char>(field[i]);
    return t;
}
