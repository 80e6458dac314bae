#include "web/start.h"

#include <cstdio>
#include <emscripten.h>
#include <string>

#include "console/keys.h"
#include "console/platform.h"
#include "web/web_frontend.h"

// clang-format off
EM_JS(void, zv_stored, (), { Module.zvStored(); });
// clang-format on

namespace web {
namespace {

pix::Unifont& font() {
    static pix::Unifont f;
    return f;
}

WebFrontend& page() {
    static WebFrontend p(font());
    return p;
}

} // namespace

void open_page() {
    std::string error;
    con::set_frontend(&page());
    GlyphPackBytes pack = built_glyph_pack();
    if (pix::read_glyph_pack(pack.data, pack.size, font(), &error)) return;
    page().write_stdout(("zvedit: " + error + "\n").c_str());
    end_page(EXIT_STARTUP_FAILURE);
}

void end_page(int status) {
    std::fflush(stdout); // the lines of the command line's answer reach the page first
    std::fflush(stderr);
    page().end(status);
}

void run_in_page(void (*program)()) {
    program();
    page().end(EXIT_NORMAL);
}

const char* page_screen_text() {
    return page().screen_text();
}

void tell_page_of_store() {
    zv_stored();
}

} // namespace web

// The key value of a typed character, for the page's key handler (0: no such key).
extern "C" EMSCRIPTEN_KEEPALIVE int zv_key_for_char(int ch) {
    return pc98_key_for_char(static_cast<uint8_t>(ch));
}

// The screen last shown as the terminal shows it, for the page's text mirror.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zv_screen_text() {
    return web::page_screen_text();
}
