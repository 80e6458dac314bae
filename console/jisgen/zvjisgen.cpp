// zvjisgen TABLE.cpp REVERSE.cpp: the JIS to Unicode table from iconv's CP932 and the PC-98's
// own codes, and its sorted reverse, as the C++ sources of con::built_jis_table() and
// con::built_reverse_table().
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/jis_table.h"

namespace con {

// The generator converts with iconv's table itself (the Shift-JIS code it links refers to both;
// its reverse is console/jis_reverse_start.cpp's).
const JisTable& jis_table() {
    static const JisTable table = jis_table_from_iconv();
    return table;
}

} // namespace con

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;
constexpr int VALUES_A_LINE = 8;
constexpr int PAIRS_A_LINE = 4;
// A character CP932 surely holds: JIS 0x3021 is U+4E9C. Without it iconv has no CP932.
constexpr int PROBE_ROW = 0x30 - con::JIS_FIRST;
constexpr char32_t PROBE_CHAR = 0x4E9C;

std::string table_source(const con::JisTable& table) {
    std::string out = "const JisTable& built_jis_table() {\n"
                      "    static constexpr JisTable table = {\n";
    char value[16];
    for (size_t i = 0; i < table.size(); ++i) {
        std::snprintf(value, sizeof value, "0x%04X,", static_cast<unsigned>(table[i]));
        out += i % VALUES_A_LINE == 0 ? "        " : " ";
        out += value;
        if (i % VALUES_A_LINE == VALUES_A_LINE - 1 || i + 1 == table.size()) out += "\n";
    }
    return out + "    };\n    return table;\n}\n\n";
}

std::string reverse_source(const std::vector<con::JisReverse>& reverse) {
    std::string out = "std::span<const JisReverse> built_reverse_table() {\n"
                      "    static constexpr JisReverse table[] = {\n";
    char pair[32];
    for (size_t i = 0; i < reverse.size(); ++i) {
        std::snprintf(pair, sizeof pair, "{0x%04X, 0x%04X},", static_cast<unsigned>(reverse[i].cp),
                      static_cast<unsigned>(reverse[i].sjis));
        out += i % PAIRS_A_LINE == 0 ? "        " : " ";
        out += pair;
        if (i % PAIRS_A_LINE == PAIRS_A_LINE - 1 || i + 1 == reverse.size()) out += "\n";
    }
    return out + "    };\n    return table;\n}\n\n";
}

constexpr const char* SOURCE_HEAD =
    "// Written by zvjisgen from iconv's CP932 and the PC-98's own codes.\n"
    "#include \"console/jis_table.h\"\n\nnamespace con {\n\n";
constexpr const char* SOURCE_TAIL = "} // namespace con\n";

bool write_source(const char* path, const std::string& body) {
    std::string source = SOURCE_HEAD + body + SOURCE_TAIL;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(source.data(), static_cast<std::streamsize>(source.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "zvjisgen: cannot write %s\n", path);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: zvjisgen TABLE.cpp REVERSE.cpp\n");
        return EXIT_USAGE;
    }
    const con::JisTable& table = con::jis_table();
    if (table[con::jis_table_index(PROBE_ROW, 0)] != PROBE_CHAR) {
        std::fprintf(stderr, "zvjisgen: iconv cannot convert CP932\n");
        return EXIT_FAILED;
    }
    bool written = write_source(argv[1], table_source(table)) &&
                   write_source(argv[2], reverse_source(con::reverse_of(table)));
    return written ? 0 : EXIT_FAILED;
}
