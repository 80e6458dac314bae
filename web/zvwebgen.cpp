// zvwebgen: the data the browser build is made with, written by the native build.
//   zvwebgen cp932-table OUT.cpp   CP932 both ways as iconv converts it, as C++ source
//   zvwebgen glyphs HEX OUT.cpp    the glyphs of every character a cell can be drawn with, from
//                                  GNU Unifont's .hex (plain or gzip), as a glyph pack in C++
//                                  source: the program carries its glyphs
//   zvwebgen wasm-script IN OUT.js a program's WebAssembly (NAME.wasm) as base64 in a script
//                                  that sets zvWasm.NAME, for a page opened from file://, which
//                                  may load only scripts
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <string>

#include "console/utf8.h"
#include "pixels/render.h"
#include "pixels/unifont.h"
#include "web/cp932.h"

namespace {

// A command line that main cannot match exits with 2, and a conversion, read or write that fails
// exits with 1, so a build script can tell the two apart.
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;
constexpr int VALUES_A_LINE = 8;

// Success is judged once, after close, because the last buffered bytes reach the disk there and a
// full disk may show up no earlier. A failed open needs no check of its own: it sets the stream's
// fail state, which makes the write do nothing and the result false.
bool write_file(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The values as C++ initialisers, each written with `format`, a few a line.
template <typename T>
void append_values(std::string& out, const T* values, size_t count, const char* format) {
    // The longest value the callers produce is "0xFFFF, ", eight characters and a terminator, so
    // 16 bytes leave room. A longer format would be cut short by snprintf without notice.
    char value[16];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(value, sizeof value, format, static_cast<unsigned>(values[i]));
        out += value;
        // The line breaks after each eighth value and after the last one; when the last is also an
        // eighth, one break serves both. A count of zero appends nothing.
        if (i % VALUES_A_LINE == VALUES_A_LINE - 1 || i + 1 == count) out += "\n";
    }
}

std::string base64(const std::string& bytes) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr int GROUP = 3;
    constexpr int SEXTET = 6;
    constexpr uint32_t SEXTET_MASK = 0x3F;
    std::string out;
    // Each group of three bytes becomes four digits, and a short last group is filled with zero
    // bits and padded. The single byte 0x4D gives v = 0x4D0000, whose sextets 19 and 16 are T and
    // Q; k = 2 and 3 exceed n = 1, so the result is "TQ==".
    for (size_t i = 0; i < bytes.size(); i += GROUP) {
        size_t n = std::min<size_t>(GROUP, bytes.size() - i);
        uint32_t v = 0;
        // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended, which would
        // set the bits of the bytes already shifted in.
        for (size_t k = 0; k < GROUP; ++k)
            v = v << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
        for (size_t k = 0; k <= GROUP; ++k)
            out += k <= n ? DIGITS[(v >> (SEXTET * (GROUP - k))) & SEXTET_MASK] : '=';
    }
    return out;
}

// One conversion of `in` by iconv; true when all of it made `out`. `incomplete` tells an input
// cut short from an invalid one.
bool iconv_once(iconv_t cd, const std::string& in, std::string* out, bool* incomplete) {
    // Room for the one character each caller converts. Output that does not fit makes iconv return
    // an error, so it counts as no conversion.
    char buf[16];
    char* inp = const_cast<char*>(in.data());
    char* outp = buf;
    size_t inleft = in.size(), outleft = sizeof buf;
    // The same handle serves thousands of trials, many of which fail midway; this call returns it
    // to its initial state so that one trial cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    *incomplete = r == static_cast<size_t>(-1) && errno == EINVAL;
    // A result above zero counts irreversible conversions and is accepted. On failure *out keeps
    // its earlier content, so callers must look at it after a true result alone.
    if (r == static_cast<size_t>(-1) || inleft != 0) return false;
    out->assign(buf, sizeof buf - outleft);
    return true;
}

// A UTF-8 character's code point (the tables hold only the Basic Multilingual Plane).
uint16_t bmp_of(const std::string& utf8) {
    con::Utf8Char c = con::utf8_decode(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
    // The decoded character must span the whole string. A byte or pair that iconv turns into two
    // characters, or into one at or above CP932_NONE, is recorded as having no mapping.
    bool one = c.status == con::Utf8Status::ok && c.len == utf8.size() && c.cp < web::CP932_NONE;
    return one ? static_cast<uint16_t>(c.cp) : web::CP932_NONE;
}

std::string utf8_of(char32_t cp) {
    char buf[con::UTF8_MAX];
    return std::string(buf, con::utf8_encode(cp, buf));
}

void add_array(std::string& out, const char* name, const uint16_t* values, size_t count) {
    out += std::string("    static const uint16_t ") + name + "[] = {\n";
    append_values(out, values, count, "0x%X, ");
    out += "};\n";
}

// Builds the tables by trial: every byte alone, then every trail byte after each lead byte, then
// the code points of the BMP back to CP932. The result depends on the iconv of the machine that
// runs it.
int write_cp932_table(const char* path) {
    iconv_t decode = iconv_open("UTF-8", "CP932"), encode = iconv_open("CP932", "UTF-8");
    if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "zvwebgen: iconv cannot convert CP932\n");
        return EXIT_FAILED;
    }
    auto t = std::make_unique<web::Cp932Tables>();
    // The loops below store successful conversions alone, so whatever they skip must already read
    // as CP932_NONE.
    t->single.fill(web::CP932_NONE);
    t->pair.fill(web::CP932_NONE);
    t->from_bmp.fill(web::CP932_NONE);
    // A copy of t->kind as plain numbers, since add_array takes uint16_t values and the table
    // holds an enum.
    std::vector<uint16_t> kinds;
    std::string out;
    bool incomplete = false;
    for (int b = 0; b < 0x100; ++b) {
        bool single = iconv_once(decode, std::string(1, static_cast<char>(b)), &out, &incomplete);
        // A byte's kind follows from converting it alone: 0x41 succeeds and is single, while 0x82
        // is reported as cut short and is therefore a lead. The kind is stored before the trail
        // loop, which overwrites `incomplete`.
        t->kind[b] = single       ? web::Cp932Byte::single
                     : incomplete ? web::Cp932Byte::lead
                                  : web::Cp932Byte::invalid;
        if (single) t->single[b] = bmp_of(out);
        kinds.push_back(static_cast<uint16_t>(t->kind[b]));
        if (t->kind[b] != web::Cp932Byte::lead) continue;
        for (int trail = 0; trail < 0x100; ++trail) {
            std::string in{static_cast<char>(b), static_cast<char>(trail)};
            // The index is the two bytes in order: 0x82 0xA0 decodes to U+3042, stored at
            // pair[0x82A0].
            if (iconv_once(decode, in, &out, &incomplete)) t->pair[b << 8 | trail] = bmp_of(out);
        }
    }
    // This direction is asked of iconv rather than inverted from `pair`, because CP932 has
    // characters with more than one byte pair and the encoder settles which one is used.
    for (char32_t cp = 0; cp < 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue; // surrogates are no characters
        if (!iconv_once(encode, utf8_of(cp), &out, &incomplete)) continue;
        // One byte is stored as its own value and two as lead << 8 | trail, so U+FF71 gives 0xB1
        // and U+3042 gives 0x82A0. The uint8_t casts stop sign extension here too.
        if (out.size() == 1) t->from_bmp[cp] = static_cast<uint8_t>(out[0]);
        if (out.size() == 2)
            t->from_bmp[cp] = static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 |
                                                    static_cast<uint8_t>(out[1]));
    }
    iconv_close(decode);
    iconv_close(encode);
    std::string src = "// Written by zvwebgen: CP932 as the host's iconv converts it.\n"
                      "#include <cstring>\n\n#include \"web/cp932.h\"\n\nnamespace web {\n\n"
                      "const Cp932Tables& built_cp932_tables() {\n";
    // These four names are used again in the text of the function body below, so both must change
    // together.
    add_array(src, "KIND", kinds.data(), kinds.size());
    add_array(src, "SINGLE", t->single.data(), t->single.size());
    add_array(src, "PAIR", t->pair.data(), t->pair.size());
    add_array(src, "FROM_BMP", t->from_bmp.data(), t->from_bmp.size());
    // The generated function fills its tables on the first call and returns the same object
    // afterwards. Each memcpy takes its size from the emitted array, which was written at the full
    // length of the matching table.
    src += "    static const Cp932Tables tables = [] {\n"
           "        static Cp932Tables t;\n"
           "        for (int b = 0; b < 0x100; ++b) t.kind[b] = static_cast<Cp932Byte>(KIND[b]);\n"
           "        std::memcpy(t.single.data(), SINGLE, sizeof SINGLE);\n"
           "        std::memcpy(t.pair.data(), PAIR, sizeof PAIR);\n"
           "        std::memcpy(t.from_bmp.data(), FROM_BMP, sizeof FROM_BMP);\n"
           "        return t;\n    }();\n    return tables;\n}\n\n} // namespace web\n";
    if (write_file(path, src)) return 0;
    std::fprintf(stderr, "zvwebgen: cannot write %s\n", path);
    return EXIT_FAILED;
}

// The pack as the bytes of built_glyph_pack (web/start.h).
std::string glyph_source(const std::vector<uint8_t>& pack) {
    std::string out = "// Written by zvwebgen: the glyphs of GNU Unifont the page draws with (see\n"
                      "// UNIFONT-LICENSE.txt beside the page).\n"
                      "#include \"web/start.h\"\n\nnamespace web {\n\n"
                      "namespace {\nconst uint8_t PACK[] = {\n";
    // The elements are uint8_t, so the `sizeof PACK` emitted below is also the number of bytes in
    // the pack.
    append_values(out, pack.data(), pack.size(), "%u, ");
    out += "};\n} // namespace\n\n"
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
    // Narrowing the font to the drawable code points keeps the generated source, and the program
    // built from it, from carrying the rest.
    std::vector<uint8_t> pack = pix::write_glyph_pack(font, pix::drawable_code_points());
    if (write_file(path, glyph_source(pack))) return 0;
    std::fprintf(stderr, "zvwebgen: cannot write %s\n", path);
    return EXIT_FAILED;
}

// The script sets zvWasm[NAME] to the program's WebAssembly, base64-encoded.
int write_wasm_script(const char* wasm_path, const char* path) {
    std::ifstream in(wasm_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked after reading, since a file that did not open simply yields no bytes. Reaching the
    // end is no error, and an existing empty file gives an empty string in the script.
    if (!in.is_open() || in.bad()) {
        std::fprintf(stderr, "zvwebgen: cannot read %s\n", wasm_path);
        return EXIT_FAILED;
    }
    // The key drops folder and extension: out/game.wasm is stored under "game".
    std::string name = std::filesystem::path(wasm_path).stem().string();
    // The `||` keeps entries set by scripts loaded earlier, so several programs can share one
    // zvWasm object.
    std::string out = "// " + name + ".wasm for a page opened from file://: see engine.js.\n" +
                      "self.zvWasm = self.zvWasm || {};\nself.zvWasm[\"" + name + "\"] = \"" +
                      base64(bytes) + "\";\n";
    if (write_file(path, out)) return 0;
    std::fprintf(stderr, "zvwebgen: cannot write %s\n", path);
    return EXIT_FAILED;
}

} // namespace

int main(int argc, char** argv) {
    // argc counts the program's name and the subcommand, so 3 means one operand and 4 means two. A
    // known subcommand with the wrong number of operands falls through to the usage text.
    if (argc == 3 && std::strcmp(argv[1], "cp932-table") == 0) return write_cp932_table(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "glyphs") == 0) return write_glyphs(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "wasm-script") == 0)
        return write_wasm_script(argv[2], argv[3]);
    std::fprintf(stderr, "usage: zvwebgen cp932-table OUT.cpp | "
                         "zvwebgen glyphs HEX OUT.cpp | "
                         "zvwebgen wasm-script IN.wasm OUT.js\n");
    return EXIT_USAGE;
}
