// zvedit in the browser: main FOLDER GLYPHS runs the editor on the files the page put into
// FOLDER, drawing with the glyph pack GLYPHS. Both are in the module's own memory file system.
#include <emscripten.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/keys.h"
#include "console/platform.h"
#include "save/slots.h"
#include "web/web_frontend.h"

// clang-format off
EM_JS(void, zv_stored, (), { Module.zvStored(); });
// clang-format on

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

// The page writes each store back to the file it was given.
void tell_page_of_store(int8_t) {
    zv_stored();
}

} // namespace

// The key value of a typed character, for the page's key handler (0: no such key).
extern "C" EMSCRIPTEN_KEEPALIVE int zv_key_for_char(int ch) {
    return pc98_key_for_char(static_cast<uint8_t>(ch));
}

int main(int argc, char** argv) {
    static pix::Unifont font;
    static web::WebFrontend page(font);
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
    save_store_observer = tell_page_of_store;
    con::set_frontend(&page);
    zv_main();
}
