#include "web/start.h"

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

constexpr int ARG_FOLDER = 1;
constexpr int ARG_GLYPHS = 2;
constexpr int ARGS = 3;

bool load_glyphs(const char* path, pix::Unifont& font, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return pix::read_glyph_pack(bytes.data(), bytes.size(), font, error);
}

} // namespace

void run_in_page(void (*program)(), int argc, char** argv) {
    static pix::Unifont font;
    static WebFrontend page(font);
    std::string error;
    if (argc != ARGS) {
        page.write_stdout("usage: zvedit FOLDER GLYPHS\n");
        page.end(EXIT_STARTUP_FAILURE);
    }
    if (!load_glyphs(argv[ARG_GLYPHS], font, &error)) {
        page.write_stdout(("zvedit: " + error + "\n").c_str());
        page.end(EXIT_STARTUP_FAILURE);
    }
    set_file_folder(argv[ARG_FOLDER]);
    con::set_frontend(&page);
    program();
    page.end(EXIT_NORMAL);
}

void tell_page_of_store() {
    zv_stored();
}

} // namespace web

// The key value of a typed character, for the page's key handler (0: no such key).
extern "C" EMSCRIPTEN_KEEPALIVE int zv_key_for_char(int ch) {
    return pc98_key_for_char(static_cast<uint8_t>(ch));
}
