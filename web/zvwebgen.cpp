// zvwebgen: the data the browser build is made with, written by the native build.
//   zvwebgen jis-table OUT.cpp     the JIS to Unicode table, from iconv's CP932, as C++ source
//   zvwebgen glyphs HEX OUT.cpp    the glyphs of every character a cell can be drawn with, from
//                                  GNU Unifont's .hex (plain or gzip), as a glyph pack in C++
//                                  source: the program carries its glyphs
//   zvwebgen wasm-script IN OUT.js a program's WebAssembly (NAME.wasm) as base64 in a script
//                                  that sets zvWasm.NAME, for a page opened from file://, which
//                                  may load only scripts
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string base64(const std::string& bytes) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr int GROUP = 3;
    constexpr int SEXTET = 6;
    constexpr uint32_t SEXTET_MASK = 0x3F;
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += GROUP) {
        size_t n = std::min<size_t>(GROUP, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < GROUP; ++k)
            v = v << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
        for (size_t k = 0; k <= GROUP; ++k)
            out += k <= n ? DIGITS[(v >> (SEXTET * (GROUP - k))) & SEXTET_MASK] : '=';
    }
    return out;
}

// The pack as the bytes of built_glyph_pack (web/start.h).
std::string glyph_source(const std::vector<uint8_t>& pack) {
    std::string out = "// Written by zvwebgen: the glyphs of GNU Unifont the page draws with (see\n"
                      "// UNIFONT-LICENSE.txt beside the page).\n"
                      "#include \"web/start.h\"\n\nnamespace web {\n\n"
                      "namespace {\nconst uint8_t PACK[] = {\n";
    char value[8];
    for (size_t i = 0; i < pack.size(); ++i) {
        std::snprintf(value, sizeof value, "%u,", static_cast<unsigned>(pack[i]));
        out += value;
        if (i % (VALUES_A_LINE * 2) == VALUES_A_LINE * 2 - 1) out += "\n";
    }
    out += "\n};\n} // namespace\n\n"
           "GlyphPackBytes built_glyph_pack() {\n    return {PACK, sizeof PACK};\n}\n\n"
           "} // namespace web\n";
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
    if (write_file(path, glyph_source(pack))) return 0;
    std::fprintf(stderr, "zvwebgen: cannot write %s\n", path);
    return EXIT_FAILED;
}

// The script sets zvWasm[NAME] to the program's WebAssembly, base64-encoded.
int write_wasm_script(const char* wasm_path, const char* path) {
    std::ifstream in(wasm_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        std::fprintf(stderr, "zvwebgen: cannot read %s\n", wasm_path);
        return EXIT_FAILED;
    }
    std::string name = std::filesystem::path(wasm_path).stem().string();
    std::string out = "// " + name + ".wasm for a page opened from file://: see engine.js.\n" +
                      "self.zvWasm = self.zvWasm || {};\nself.zvWasm[\"" + name + "\"] = \"" +
                      base64(bytes) + "\";\n";
    if (write_file(path, out)) return 0;
    std::fprintf(stderr, "zvwebgen: cannot write %s\n", path);
    return EXIT_FAILED;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "jis-table") == 0) return write_jis_table(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "glyphs") == 0) return write_glyphs(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "wasm-script") == 0)
        return write_wasm_script(argv[2], argv[3]);
    std::fprintf(stderr, "usage: zvwebgen jis-table OUT.cpp | zvwebgen glyphs HEX OUT.cpp | "
                         "zvwebgen wasm-script IN.wasm OUT.js\n");
    return EXIT_USAGE;
}
