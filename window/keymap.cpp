/*
 * Turns SDL input into PC-98 key events by two routes that must not overlap. A key press is looked
 * up in fixed tables, and one that is absent gives nothing, leaving its character to the text
 * route. That route skips Space, which the tables already cover, so one stroke does not count
 * twice.
 */
#include "window/keymap.h"

namespace win {
namespace {

struct KeyMap {
    SDL_Keycode sym;
    uint16_t key;
};

// The page keys look crossed because ROLL UP moves the text up, which shows what lies further
// down, as Page Down does.
constexpr KeyMap special_keys[] = {
    {SDLK_ESCAPE, KEY_ESC},       {SDLK_RETURN, KEY_RETURN},    {SDLK_RETURN2, KEY_RETURN},
    {SDLK_KP_ENTER, KEY_RETURN},  {SDLK_SPACE, KEY_SPACE},      {SDLK_UP, KEY_UP},
    {SDLK_DOWN, KEY_DOWN},        {SDLK_LEFT, KEY_LEFT},        {SDLK_RIGHT, KEY_RIGHT},
    {SDLK_PAGEDOWN, KEY_ROLL_UP}, {SDLK_PAGEUP, KEY_ROLL_DOWN},
};

// The keypad's cursor and page keys while Num Lock is off (with it on they type digits).
constexpr KeyMap keypad_keys[] = {
    {SDLK_KP_8, KEY_UP},    {SDLK_KP_2, KEY_DOWN},    {SDLK_KP_4, KEY_LEFT},
    {SDLK_KP_6, KEY_RIGHT}, {SDLK_KP_3, KEY_ROLL_UP}, {SDLK_KP_9, KEY_ROLL_DOWN},
};

constexpr uint8_t SPACE = 0x20;
constexpr uint8_t ASCII_END = 0x80;

} // namespace

uint8_t pc98_mods(uint16_t sdl_mod) {
    uint8_t mods = 0;
    // KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each combine the left and right key, so either one sets
    // the bit.
    if (sdl_mod & KMOD_SHIFT) mods |= MOD_SHIFT;
    if (sdl_mod & KMOD_CTRL) mods |= MOD_CTRL;
    if (sdl_mod & KMOD_ALT) mods |= MOD_GRPH;
    return mods;
}

std::optional<KeyEvent> key_from_sdl(SDL_Keycode sym, uint16_t sdl_mod) {
    for (const KeyMap& k : special_keys)
        if (k.sym == sym) return KeyEvent{k.key, pc98_mods(sdl_mod)};
    if (!(sdl_mod & KMOD_NUM))
        for (const KeyMap& k : keypad_keys)
            if (k.sym == sym) return KeyEvent{k.key, pc98_mods(sdl_mod)};
    return std::nullopt;
}

size_t keys_from_text(const char* utf8, uint8_t mods, KeyEvent* out, size_t max) {
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0; ++p) {
        // Every byte of a multibyte UTF-8 character is 0x80 or more, so it is skipped whole
        // without decoding.
        if (*p >= ASCII_END || *p == SPACE) continue; // bytes of other characters, and Space
        uint16_t key = pc98_key_for_char(*p);
        // Once `out` is full, further keys are dropped and the return value stays at max.
        if (key != 0 && n < max) out[n++] = KeyEvent{key, mods};
    }
    return n;
}

} // namespace win
