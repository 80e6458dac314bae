#include "web/web_frontend.h"

#include <cstdlib>
#include <cstring>
#include <emscripten.h>

#include "console/sjis.h"

// The page's side (web/page/page.js, through Module): frames, keys, texts and the end.
// clang-format off
EM_JS(void, zv_show_frame, (const uint8_t* visible, const uint8_t* hidden, int bytes), {
    Module.zvShowFrame(visible, hidden, bytes);
});
EM_JS(int, zv_take_key, (), { return Module.zvTakeKey(); });
EM_ASYNC_JS(int, zv_wait_key, (), { return await Module.zvWaitKey(); });
EM_JS(void, zv_stdout, (const char* utf8), { Module.zvStdout(UTF8ToString(utf8)); });
EM_JS(void, zv_ended, (int status), { Module.zvEnded(status); });
EM_ASYNC_JS(void, zv_halt, (), { await new Promise(() => {}); });
// clang-format on

namespace web {
namespace {

constexpr uint8_t OPAQUE = 0xFF;
constexpr size_t STDOUT_BYTES = 2048; // a start-up message of up to 512 bytes as UTF-8
constexpr int NO_KEY = -1;

} // namespace

WebFrontend::WebFrontend(const pix::Unifont& font)
    : font_(font), dots_(std::make_unique<pix::Frame>()), visible_(std::make_unique<RgbaFrame>()),
      hidden_(std::make_unique<RgbaFrame>()) {
    for (int c = 0; c < pix::COLOURS; ++c) {
        pix::Rgb rgb = pix::colour_rgb(static_cast<uint8_t>(c));
        uint8_t bytes[RGBA_BYTES] = {rgb.r, rgb.g, rgb.b, OPAQUE};
        std::memcpy(&palette_[c], bytes, RGBA_BYTES);
    }
}

void WebFrontend::draw(const con::Screen& s, bool blink_on, RgbaFrame& out) {
    pix::render_screen(s, font_, blink_on, *dots_);
    uint8_t* p = out.data();
    for (uint8_t colour : *dots_) {
        std::memcpy(p, &palette_[colour], RGBA_BYTES);
        p += RGBA_BYTES;
    }
}

void WebFrontend::present(const con::Screen& s) {
    draw(s, true, *visible_);
    bool blinks = pix::screen_blinks(s);
    if (blinks) draw(s, false, *hidden_);
    zv_show_frame(visible_->data(), blinks ? hidden_->data() : nullptr,
                  static_cast<int>(visible_->size()));
}

std::optional<KeyEvent> WebFrontend::read_key() {
    int key = zv_take_key();
    if (key == NO_KEY) key = zv_wait_key();
    auto packed = static_cast<uint32_t>(key);
    return KeyEvent{static_cast<uint16_t>(packed & KEY_VALUE_MASK),
                    static_cast<uint8_t>(packed >> KEY_MODS_SHIFT)};
}

void WebFrontend::write_stdout(const char* text) {
    char utf8[STDOUT_BYTES];
    con::stdout_text_utf8(text, utf8, sizeof utf8);
    zv_stdout(utf8);
}

// The program stops where it is, for good: an exit would be thrown through the browser's
// promise that resumed it. The page drops the whole module with its session.
void WebFrontend::end(int status) {
    zv_ended(status);
    zv_halt();
    std::abort(); // the page resumed a halted program
}

} // namespace web
