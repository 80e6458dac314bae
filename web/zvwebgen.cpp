// zvwebgen: the data the browser build is made with, written by the native build.
//   zvwebgen glyphs HEX OUT.js     the glyphs of every character a cell can be drawn with, from
//                                  GNU Unifont's .hex (plain or gzip), as a glyph pack in a
//                                  script (a page opened from file:// may load only scripts)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "pixels/render.h"
#include "pixels/unifont.h"

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;

bool write_file(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The script sets zvGlyphPack to the pack, base64-encoded.
std::string glyph_script(const std::vector<uint8_t>& pack) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr int GROUP = 3;
    constexpr int SEXTET = 6;
    constexpr uint32_t SEXTET_MASK = 0x3F;
    std::string out = "// The glyphs of GNU Unifont the page draws with: see UNIFONT-LICENSE.txt.\n"
                      "var zvGlyphPack = \"";
    for (size_t i = 0; i < pack.size(); i += GROUP) {
        size_t n = std::min<size_t>(GROUP, pack.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < GROUP; ++k)
            v = v << 8 | (k < n ? pack[i + k] : 0);
        for (size_t k = 0; k <= GROUP; ++k)
            out += k <= n ? DIGITS[(v >> (SEXTET * (GROUP - k))) & SEXTET_MASK] : '=';
    }
    out += "\";\n";
    return out;
}

int write_glyphs(const char* hex_path, const char* path) {
    pix::Unifont font;
    std::string error;
    if (!pix::load_unifont(hex_path, font, &error)) {
        std::fprintf(stderr, "zvwebgen: %s\n", error.c_str());
        return EXIT_FAILED;
    }
    std::vector<uint8_t> pack = pix::write_glyph_pack(font, pix::drawable_code_points());
    if (write_file(path, glyph_script(pack))) return 0;
    std::fprintf(stderr, "zvwebgen: cannot write %s\n", path);
    return EXIT_FAILED;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "glyphs") == 0) return write_glyphs(argv[2], argv[3]);
    std::fprintf(stderr, "usage: zvwebgen glyphs HEX OUT\n");
    return EXIT_USAGE;
}
