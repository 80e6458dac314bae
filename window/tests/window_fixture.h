// Shared pieces of the window tests: an invented font, a window on SDL's offscreen driver,
// reading its dots back, and SDL events pushed as if typed.
#pragma once
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "console/conio.h"
#include "console/script.h"
#include "pixels/render.h"
#include "window/window_frontend.h"

namespace wintest {

// Invented glyphs, every row different so flipped rows, halves or bits show.
constexpr uint8_t GLYPH_A[16] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
                                 0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
constexpr uint8_t GLYPH_TIMES[16] = {0xC0, 0xA0, 0x90, 0x88, 0x84, 0x82, 0x81, 0xFF,
                                     0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr uint8_t GLYPH_KANA_A[16] = {0xF0, 0x0F, 0x3C, 0xC3, 0xAA, 0x55, 0xE7, 0x18,
                                      0x81, 0x7E, 0x42, 0xA5, 0xDB, 0x24, 0x00, 0x99};
constexpr uint8_t GLYPH_BANG[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                    0x99, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
constexpr uint16_t GLYPH_ONE[16] = {0x8001, 0x4002, 0x2004, 0x1008, 0x0810, 0x0420, 0x0240, 0x0180,
                                    0xF00F, 0x0FF0, 0xAAAA, 0x5555, 0xC003, 0x300C, 0x0C30, 0x03C0};

inline const char* test_font_hex() {
    return "0020:00000000000000000000000000000000\n"
           "0021:11223344556677889900AABBCCDDEEFF\n"
           "0041:0102040810204080FF7F3F1F0F070301\n"
           "00D7:C0A09088848281FF0000112233445566\n"
           "FF71:F00F3CC3AA55E718817E42A5DB240099\n"
           "4E00:80014002200410080810042002400180F00F0FF0AAAA5555C003300C0C3003C0\n";
}

inline const pix::Unifont& test_font() {
    static pix::Unifont font = [] {
        pix::Unifont f;
        pix::parse_unifont(test_font_hex(), f);
        return f;
    }();
    return font;
}

constexpr int TEST_SCALE = 2;

// A window whose end() comes back to the test instead of ending the process: it throws the
// script front end's end of a run, which the harness catches.
class TestWindow : public win::WindowFrontend {
  public:
    explicit TestWindow(const pix::Unifont& font = test_font()) : WindowFrontend(font) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        opened = open(TEST_SCALE, &error);
        EXPECT_TRUE(opened) << error;
    }
    std::optional<KeyEvent> read_key() override {
        ++reads;
        if (before_read) before_read(reads);
        return WindowFrontend::read_key();
    }
    void write_stdout(const char* text) override { out += text; }
    [[noreturn]] void end(int status) override { throw con::ScriptEnd{status}; }

    bool opened = false;
    int reads = 0;
    std::string out;
    std::function<void(int)> before_read; // runs before read number n
};

// The colour of logical dot (x, y); a sentinel when its scale x scale pixels differ.
constexpr pix::Rgb MIXED = {1, 2, 3};
inline pix::Rgb dot(const TestWindow& w, int x, int y) {
    SDL_Surface* s = w.surface();
    int bytes = s->format->BytesPerPixel;
    pix::Rgb first{};
    for (int dy = 0; dy < w.scale(); ++dy)
        for (int dx = 0; dx < w.scale(); ++dx) {
            int px = w.origin_x() + x * w.scale() + dx;
            int py = w.origin_y() + y * w.scale() + dy;
            Uint32 v = 0;
            std::memcpy(&v, static_cast<Uint8*>(s->pixels) + py * s->pitch + px * bytes, bytes);
            pix::Rgb c{};
            SDL_GetRGB(v, s->format, &c.r, &c.g, &c.b);
            if (dx == 0 && dy == 0)
                first = c;
            else if (c.r != first.r || c.g != first.g || c.b != first.b)
                return MIXED;
        }
    return first;
}

inline bool same(pix::Rgb a, pix::Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

constexpr pix::Rgb BLACK = {0, 0, 0};
constexpr pix::Rgb WHITE = {255, 255, 255};

inline void push_key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// A printable key as SDL delivers it: the key press, then its text.
inline void push_typed(SDL_Keycode sym, const char* text, Uint16 mod = KMOD_NONE) {
    push_key(sym, mod);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

inline void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// A fresh screen with the cursor hidden (its blink would otherwise show in the dots).
inline void fresh_screen() {
    con::reset_screen();
    _setcursortype(NOCURSOR);
}

} // namespace wintest
