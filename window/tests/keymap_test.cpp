// PC keys as SDL reports them, as PC-98 key events.
#include <gtest/gtest.h>

#include "window/keymap.h"

TEST(WindowKeys, KeyPressesWithoutTextMapToPc98Keys) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        uint16_t key; // 0: no key of its own (its text follows, or no screen uses it)
    };
    const Case cases[] = {
        {SDLK_ESCAPE, KMOD_NONE, KEY_ESC},
        {SDLK_RETURN, KMOD_NONE, KEY_RETURN},
        {SDLK_KP_ENTER, KMOD_NONE, KEY_RETURN},
        {SDLK_SPACE, KMOD_NONE, KEY_SPACE},
        {SDLK_UP, KMOD_NONE, KEY_UP},
        {SDLK_DOWN, KMOD_NONE, KEY_DOWN},
        {SDLK_LEFT, KMOD_NONE, KEY_LEFT},
        {SDLK_RIGHT, KMOD_NONE, KEY_RIGHT},
        {SDLK_PAGEDOWN, KMOD_NONE, KEY_ROLL_UP}, // next page
        {SDLK_PAGEUP, KMOD_NONE, KEY_ROLL_DOWN}, // previous page
        {SDLK_KP_6, KMOD_NONE, KEY_RIGHT},       // keypad as cursor keys without Num Lock
        {SDLK_KP_3, KMOD_NONE, KEY_ROLL_UP},
        {SDLK_KP_6, KMOD_NUM, 0}, // with Num Lock it types a digit
        {SDLK_y, KMOD_NONE, 0},   // printable: comes as text input
        {SDLK_3, KMOD_LSHIFT, 0},
        {SDLK_F1, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        std::optional<KeyEvent> ev = win::key_from_sdl(c.sym, c.mod);
        if (c.key == 0) {
            EXPECT_FALSE(ev.has_value()) << SDL_GetKeyName(c.sym);
        } else {
            ASSERT_TRUE(ev.has_value()) << SDL_GetKeyName(c.sym);
            EXPECT_EQ(ev->key, c.key) << SDL_GetKeyName(c.sym);
        }
    }
}

TEST(WindowKeys, ModifierStateBecomesThePc98ModifierByte) {
    struct Case {
        Uint16 mod;
        uint8_t pc98;
    };
    const Case cases[] = {
        {KMOD_NONE, 0x00},
        {KMOD_LSHIFT, MOD_SHIFT},
        {KMOD_RSHIFT, MOD_SHIFT},
        {KMOD_LCTRL, MOD_CTRL},
        {KMOD_RCTRL, MOD_CTRL},
        {KMOD_LALT, MOD_GRPH},
        {KMOD_RALT, MOD_GRPH},
        {KMOD_LCTRL | KMOD_LSHIFT, MOD_CTRL | MOD_SHIFT},
        {KMOD_LALT | KMOD_RSHIFT, MOD_GRPH | MOD_SHIFT},
        {KMOD_LCTRL | KMOD_LALT, MOD_CTRL | MOD_GRPH},
        {KMOD_SHIFT | KMOD_CTRL | KMOD_ALT, MOD_SHIFT | MOD_CTRL | MOD_GRPH},
        {KMOD_CAPS | KMOD_NUM | KMOD_GUI, 0x00}, // locks and the logo key are no PC-98 modifier
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::pc98_mods(c.mod), c.pc98) << std::hex << c.mod;
        std::optional<KeyEvent> ev = win::key_from_sdl(SDLK_RIGHT, c.mod);
        ASSERT_TRUE(ev.has_value());
        EXPECT_EQ(ev->mods, c.pc98) << std::hex << c.mod;
    }
}

TEST(WindowKeys, TextInputGivesTheKeysOfItsCharacters) {
    struct Case {
        const char* text;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"y", {0x1579}},
        {"Y", {0x1559}},
        {"3", {0x0333}},
        {"0", {0x0A30}},
        {"yn", {0x1579, 0x2E6E}}, // an input method may send several at once
        {" ", {}},                // Space came with its key press
        {"\xE3\x81\x82", {}},     // あ: no key of the PC-98 main keyboard gives it
        {"\xE3\x81\x82y", {0x1579}},
        {"", {}},
    };
    for (const Case& c : cases) {
        KeyEvent out[4];
        size_t n = win::keys_from_text(c.text, MOD_SHIFT, out, 4);
        ASSERT_EQ(n, c.keys.size()) << c.text;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].key, c.keys[i]) << c.text;
            EXPECT_EQ(out[i].mods, MOD_SHIFT) << c.text;
        }
    }
}

TEST(WindowKeys, TextInputNeverWritesPastItsRoom) {
    KeyEvent out[3] = {};
    out[2].key = 0xBEEF;
    EXPECT_EQ(win::keys_from_text("abcdef", 0, out, 2), 2u);
    EXPECT_EQ(out[2].key, 0xBEEF);
}
