// Record layouts of the slot tables: sizes, field offsets and widths, little-endian access.
#pragma once
#include <cstddef>
#include <cstdint>

#include "disk/le.h"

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

// Widths of the numeric fields.
constexpr int U8_SIZE = 1;
constexpr int U16_SIZE = 2;
constexpr int U32_SIZE = 4;

// A link field's value that names no general.
constexpr uint16_t LINK_NONE = 0xFFFF;

// General, table b1.
constexpr int B1_VALOR = 4;      // u16
constexpr int B1_EXPERIENCE = 6; // u16
constexpr int B1_SOLDIERS = 8;   // u16
constexpr int B1_STATUS = 10;    // u16: low three bits all set = no general
constexpr int B1_WAR = 12;       // u8
constexpr int B1_INTEL = 13;     // u8
constexpr int B1_POLITICS = 14;  // u8
constexpr int B1_CHARM = 15;     // u8
constexpr int B1_TRAINING = 16;  // u8
constexpr int B1_MORALE = 17;    // u8
constexpr int B1_LOYALTY = 19;   // u8
constexpr int B1_LOCATION = 20;  // u8 city number
constexpr int B1_SPECIALS = 27;  // u32 bit set over spc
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

// Item owners, table item_bn: one u16 general number (or LINK_NONE) per item.
constexpr int ITEM_OWNER_SIZE = U16_SIZE;

// Bit of entry k in the bit-set fields.
constexpr int FORMATION_BIT_BASE = 1;
constexpr int WEAPON_BIT_BASE = 6;

// The ranges the editor keeps the edited fields in (lower ends 0 unless linked).
constexpr uint16_t VALOR_MAX = 10000;
constexpr uint16_t EXPERIENCE_MAX = 60000;
// Every u8 number: war to loyalty, vigor, flood control and support.
constexpr uint8_t RATING_MAX = 100;
constexpr uint32_t RESERVE_MAX = 8000000;
constexpr uint16_t POPULATION_MAX = 30000; // hundreds of people
constexpr uint16_t DEFENSE_MAX = 999;
constexpr uint16_t DEVELOPMENT_MAX = 999; // develop, develop_max, commerce, commerce_max
constexpr uint16_t FAME_MAX = 1000;
constexpr uint32_t TREASURY_MAX = 3000000; // gold and food

// Each field lies inside its record, after the one before it.
static_assert(B1_VALOR + U16_SIZE <= B1_EXPERIENCE && B1_EXPERIENCE + U16_SIZE <= B1_SOLDIERS &&
              B1_SOLDIERS + U16_SIZE <= B1_STATUS && B1_STATUS + U16_SIZE <= B1_WAR &&
              B1_WAR < B1_INTEL && B1_INTEL < B1_POLITICS && B1_POLITICS < B1_CHARM &&
              B1_CHARM < B1_TRAINING && B1_TRAINING < B1_MORALE && B1_MORALE < B1_LOYALTY &&
              B1_LOYALTY < B1_LOCATION && B1_LOCATION + U8_SIZE <= B1_SPECIALS &&
              B1_SPECIALS + U32_SIZE <= B1_SIZE);
static_assert(B2_NAME + B2_NAME_SIZE <= B2_KANA && B2_KANA + B2_KANA_SIZE <= B2_FORMATIONS &&
              B2_FORMATIONS + U16_SIZE <= B2_SIZE);
static_assert(B3_VIGOR + U8_SIZE <= B3_SIZE);
static_assert(C1_RESERVE + U32_SIZE <= C1_GOVERNOR && C1_GOVERNOR + U16_SIZE <= C1_POPULATION &&
              C1_POPULATION + U16_SIZE <= C1_DEFENSE && C1_DEFENSE + U16_SIZE <= C1_DEVELOP &&
              C1_DEVELOP + U16_SIZE <= C1_COMMERCE && C1_COMMERCE + U16_SIZE <= C1_FLOOD_CONTROL &&
              C1_FLOOD_CONTROL < C1_SUPPORT && C1_SUPPORT + U8_SIZE <= C1_SIZE);
static_assert(C2_NAME + C2_NAME_SIZE <= C2_KANA && C2_KANA + C2_KANA_SIZE <= C2_DEVELOP_MAX &&
              C2_DEVELOP_MAX + U16_SIZE <= C2_COMMERCE_MAX &&
              C2_COMMERCE_MAX + U16_SIZE <= C2_MERCHANT && C2_MERCHANT + U8_SIZE <= C2_SIZE);
static_assert(BS_RULER_GENERAL + U16_SIZE <= BS_WEAPONS && BS_WEAPONS + U16_SIZE <= BS_FAME &&
              BS_FAME + U16_SIZE <= BS_ADVISOR && BS_ADVISOR + U16_SIZE <= BS_GOLD &&
              BS_GOLD + U32_SIZE <= BS_FOOD && BS_FOOD + U32_SIZE <= BS_SIZE);

// Little-endian access to a field of a record, on any host.
inline uint8_t get_u8(const uint8_t* p) {
    return p[0];
}
inline uint16_t get_u16(const uint8_t* p) {
    return disk::le16(p);
}
inline uint32_t get_u32(const uint8_t* p) {
    return disk::le32(p);
}
inline void put_u8(uint8_t* p, uint8_t v) {
    p[0] = v;
}
inline void put_u16(uint8_t* p, uint16_t v) {
    disk::put_le16(p, v);
}
inline void put_u32(uint8_t* p, uint32_t v) {
    disk::put_le32(p, v);
}

// A text field's bytes up to its NUL, never read past the field, as a C string: a field
// without a NUL gives all of its bytes and nothing after them.
constexpr size_t TEXT_FIELD_MAX = B2_KANA_SIZE; // the longest text field
static_assert(B2_NAME_SIZE <= TEXT_FIELD_MAX && C2_NAME_SIZE <= TEXT_FIELD_MAX &&
              C2_KANA_SIZE <= TEXT_FIELD_MAX);
struct FieldText {
    char s[TEXT_FIELD_MAX + 1];
};
inline FieldText field_text(const uint8_t* field, size_t size) {
    FieldText t{};
    for (size_t i = 0; i < size && i < TEXT_FIELD_MAX && field[i] != 0; ++i)
        t.s[i] = static_cast<char>(field[i]);
    return t;
}
// A general's name and kana, from his b2 record.
inline FieldText general_name(const uint8_t* b2_record) {
    return field_text(b2_record + B2_NAME, B2_NAME_SIZE);
}
inline FieldText general_kana(const uint8_t* b2_record) {
    return field_text(b2_record + B2_KANA, B2_KANA_SIZE);
}
