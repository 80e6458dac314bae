#include "web/web_frontend.h"

#include <array>
#include <cstdlib>
#include <emscripten.h>

#include "console/sjis.h"
#include "web/screen_text.h"

// The page's side (web/page/engine.js and page.js, through Module): frames, keys, texts and the
// end. A frame is handed over as words: the two phases' dots, then the changed rectangles and
// the blinking ones, each list as its count and then x, y, w, h a rectangle.
// clang-format off
EM_JS(void, zv_show_frame, (const int32_t* words), {
    let at = words >> 2;
    const rects = () => {
        const list = [];
        for (let n = HEAP32[at++]; n > 0; --n, at += 4)
            list.push({ x: HEAP32[at], y: HEAP32[at + 1], w: HEAP32[at + 2], h: HEAP32[at + 3] });
        return list;
    };
    const visible = HEAP32[at++];
    const hidden = HEAP32[at++];
    const dirty = rects();
    const blink = rects();
    Module.zvShowFrame({ visible, hidden: blink.length > 0 ? hidden : 0, dirty, blink });
});
EM_JS(int, zv_take_key, (), { return Module.zvTakeKey(); });
EM_ASYNC_JS(int, zv_wait_key, (), { return await Module.zvWaitKey(); });
EM_JS(void, zv_stdout, (const char* utf8), { Module.zvStdout(UTF8ToString(utf8)); });
EM_JS(void, zv_ended, (int status), { Module.zvEnded(status); });
EM_ASYNC_JS(void, zv_halt, (), { await new Promise(() => {}); });
// clang-format on

namespace web {
namespace {

constexpr size_t STDOUT_BYTES = 2048; // a start-up message of up to 512 bytes as UTF-8
constexpr int NO_KEY = -1;
constexpr int RECT_WORDS = 4;
// The frame's words: two addresses, and two lists of at most MAX_RECTS rectangles.
constexpr size_t FRAME_WORDS = 2 + 2 * (1 + MAX_RECTS * RECT_WORDS);

int32_t address(const void* p) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p));
}

int32_t* put_rects(int32_t* at, const Rects& rects) {
    *at++ = rects.count;
    for (int i = 0; i < rects.count; ++i) {
        const Rect& r = rects.at[i];
        for (int v : {r.x, r.y, r.w, r.h})
            *at++ = v;
    }
    return at;
}

} // namespace

WebFrontend::WebFrontend(const pix::Unifont& font) : painter_(font) {}

void WebFrontend::present(const con::Screen& s) {
    const Rects& changed = painter_.update(s);
    std::array<int32_t, FRAME_WORDS> words{};
    int32_t* at = words.data();
    *at++ = address(painter_.visible().data());
    *at++ = address(painter_.hidden().data());
    put_rects(put_rects(at, changed), painter_.blinking());
    zv_show_frame(words.data());
}

const char* WebFrontend::screen_text() {
    const con::Screen* s = painter_.screen();
    text_ = s != nullptr ? web::screen_text(*s) : std::string();
    return text_.c_str();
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
