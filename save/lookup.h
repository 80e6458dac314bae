// Links between records: a general number names b2 record number - 1, a city number c2
// record number - 1, a merchant value a mark. Values that name nothing give nullptr (the
// screens show the field's dashes), so nothing outside the tables is ever read.
#pragma once
#include <cstdint>

#include "save/slots.h"

constexpr int CITY_NUMBER_MAX = CITY_COUNT;
constexpr int GENERAL_NUMBER_MAX = GENERAL_COUNT;

inline uint8_t* general_b2(uint32_t number) {
    if (number < 1 || number > GENERAL_NUMBER_MAX) return nullptr;
    return b2_rec(static_cast<int>(number) - 1);
}
inline uint8_t* city_c2(uint32_t number) {
    if (number < 1 || number > CITY_NUMBER_MAX) return nullptr;
    return c2_rec(static_cast<int>(number) - 1);
}
