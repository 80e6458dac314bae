#include "web/start.h"

#include <cstdio>
#include <emscripten.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

bool load_glyphs(const char* path, pix::Unifont& into, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = std::string("cannot open ") + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return pix::read_glyph_pack(bytes.data(), bytes.size(), into, error);
}

} // namespace

void open_page(const char* glyph_pack) {
    std::string error;
    con::set_frontend(&page());
    if (load_glyphs(glyph_pack, font(), &error)) return;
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

void tell_page_of_store() {
    zv_stored();
}

} // namespace web

// The key value of a typed character, for the page's key handler (0: no such key).
extern "C" EMSCRIPTEN_KEEPALIVE int zv_key_for_char(int ch) {
    return pc98_key_for_char(static_cast<uint8_t>(ch));
}
