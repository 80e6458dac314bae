// The browser front end: the emulated screen drawn dot for dot into the page's canvas, only the
// cells that changed, and keys from the page. The program's key wait yields to the browser
// (Asyncify) until a key comes.
#pragma once
#include <cstdint>
#include <string>

#include "console/frontend.h"
#include "web/frame_painter.h"

namespace web {

class WebFrontend final : public con::Frontend {
  public:
    explicit WebFrontend(const pix::Unifont& font);

    // Draws the changed cells in both blink phases; the page puts their rectangles and shows
    // the phases in turn where the screen blinks.
    void present(const con::Screen& s) override;
    std::optional<KeyEvent> read_key() override;
    void restore() override {}
    void write_stdout(const char* text) override;
    [[noreturn]] void end(int status) override;

    // The screen last presented as the terminal shows it (UTF-8, NUL-terminated), kept until
    // the next call.
    const char* screen_text();

  private:
    FramePainter painter_;
    std::string text_;
};

// A key as the page hands it over: the key value, and the modifier byte above it.
constexpr int KEY_MODS_SHIFT = 16;
constexpr uint32_t KEY_VALUE_MASK = 0xFFFF;

} // namespace web
