// PC keys as SDL reports them, turned into PC-98 key events.
#pragma once
#include <SDL.h>
#include <cstddef>
#include <optional>

#include "console/keys.h"

namespace win {

// The PC-98 modifier byte of SDL's modifier state: Shift, Ctrl, and Alt (Option) as GRPH.
uint8_t pc98_mods(uint16_t sdl_mod);

// The key of a key press that gives no text (Esc, Return, Space, cursor and page keys);
// nothing for other keys, whose characters come as text input.
std::optional<KeyEvent> key_from_sdl(SDL_Keycode sym, uint16_t sdl_mod);

// The keys of a text input (UTF-8), held with mods; returns how many went into out. Characters
// with no PC-98 key are dropped, and so is Space, which its key press already gave.
size_t keys_from_text(const char* utf8, uint8_t mods, KeyEvent* out, size_t max);

} // namespace win
