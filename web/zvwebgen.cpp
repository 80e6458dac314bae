// zvwebgen: the data the browser build is made with, written by the native build.
//   zvwebgen jis-table OUT.cpp     the JIS to Unicode table, from iconv's CP932, as C++ source
//   zvwebgen glyphs HEX OUT.js     the glyphs of every character a cell can be drawn with, from
//                                  GNU Unifont's .hex (plain or gzip), as a glyph pack in a
//                                  script (a page opened from file:// may load only scripts)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "console/jis_table.h"
#include "pixels/render.h"
#include "pixels/unifont.h"

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;
constexpr int VALUES_A_LINE = 8;
// A character CP932 surely holds: JIS 0x3021 is U+4E9C. Without it iconv has no CP932.
constexpr int PROBE_ROW = 0x30 - con::JIS_FIRST;
constexpr char32_t PROBE_CHAR = 0x4E9C;

bool write_file(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

int write_jis_table(const char* path) {
    con::JisTable table = con::jis_table_from_iconv();
    if (table[con::jis_table_index(PROBE_ROW, 0)] != PROBE_CHAR) {
        std::fprintf(stderr, "zvwebgen: iconv cannot convert CP932\n");
        return EXIT_FAILED;
    }
    std::string out = "// Written by zvwebgen from iconv's CP932 and the PC-98's own codes.\n"
                      "#include \"console/jis_table.h\"\n\nnamespace con {\n\n"
                      "const JisTable& built_jis_table() {\n"
                      "    static const JisTable table = {\n";
    char value[16];
    for (size_t i = 0; i < table.size(); ++i) {
        std::snprintf(value, sizeof value, "0x%04X,", static_cast<unsigned>(table[i]));
        out += i % VALUES_A_LINE == 0 ? "        " : " ";
        out += value;
        if (i % VALUES_A_LINE == VALUES_A_LINE - 1 || i + 1 == table.size()) out += "\n";
    }
    out += "    };\n    return table;\n}\n\n} // namespace con\n";
    if (write_file(path, out)) return 0;
    std::fprintf(stderr, "zvwebgen: cannot write %s\n", path);
    return EXIT_FAILED;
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
    if (argc == 3 && std::strcmp(argv[1], "jis-table") == 0) return write_jis_table(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "glyphs") == 0) return write_glyphs(argv[2], argv[3]);
    std::fprintf(stderr, "usage: zvwebgen jis-table OUT.cpp | zvwebgen glyphs HEX OUT\n");
    return EXIT_USAGE;
}
