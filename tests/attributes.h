// The attribute bytes the tests expect on the screen, as the PC-98 text attribute plane holds
// them: shown, then the colour in the top three bits (blue, red, green).
#pragma once
#include <cstdint>

#include "console/screen.h"

namespace zvtest {
inline namespace attributes {

// The colour numbers of the attribute plane: bit 0 blue, bit 1 red, bit 2 green.
constexpr uint8_t hw_colour(int colour) {
    return static_cast<uint8_t>(con::HW_SHOWN | colour << con::HW_COLOUR_SHIFT);
}

constexpr uint8_t HW_BLUE = hw_colour(1);
constexpr uint8_t HW_RED = hw_colour(2);
constexpr uint8_t HW_GREEN = hw_colour(4);
constexpr uint8_t HW_CYAN = hw_colour(5);
constexpr uint8_t HW_YELLOW = hw_colour(6);
constexpr uint8_t HW_WHITE = hw_colour(7);

constexpr uint8_t HW_BLUE_REVERSE = HW_BLUE | con::HW_REVERSE;
constexpr uint8_t HW_RED_REVERSE = HW_RED | con::HW_REVERSE;
constexpr uint8_t HW_CYAN_REVERSE = HW_CYAN | con::HW_REVERSE;
constexpr uint8_t HW_WHITE_REVERSE = HW_WHITE | con::HW_REVERSE;
constexpr uint8_t HW_CYAN_UNDERLINE = HW_CYAN | con::HW_UNDERLINE;

static_assert(HW_WHITE == 0xE1 && HW_CYAN_UNDERLINE == 0xA9 && HW_GREEN == 0x81);

} // namespace attributes
} // namespace zvtest
