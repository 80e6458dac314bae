// The browser front end: the emulated screen drawn dot for dot into the page's canvas, keys
// from the page. The program's key wait yields to the browser (Asyncify) until a key comes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "console/frontend.h"
#include "pixels/render.h"

namespace web {

constexpr int RGBA_BYTES = 4;
using RgbaFrame = std::array<uint8_t, pix::DOTS_W * pix::DOTS_H * RGBA_BYTES>;

class WebFrontend final : public con::Frontend {
  public:
    explicit WebFrontend(const pix::Unifont& font);

    // Draws both blink phases when the screen blinks; the page shows them in turn.
    void present(const con::Screen& s) override;
    std::optional<KeyEvent> read_key() override;
    void restore() override {}
    void write_stdout(const char* text) override;
    [[noreturn]] void end(int status) override;

  private:
    void draw(const con::Screen& s, bool blink_on, RgbaFrame& out);

    const pix::Unifont& font_;
    std::unique_ptr<pix::Frame> dots_;
    std::unique_ptr<RgbaFrame> visible_;           // blinking cells and the cursor shown
    std::unique_ptr<RgbaFrame> hidden_;            // and hidden
    std::array<uint32_t, pix::COLOURS> palette_{}; // a colour number's dot as the canvas has it
};

// A key as the page hands it over: the key value, and the modifier byte above it.
constexpr int KEY_MODS_SHIFT = 16;
constexpr uint32_t KEY_VALUE_MASK = 0xFFFF;

} // namespace web
