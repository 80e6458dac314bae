// zvjisgen OUT.cpp: the JIS to Unicode table from iconv's CP932 and the PC-98's own codes, as
// the C++ source of con::built_jis_table().
#include <cstdio>
#include <fstream>
#include <string>

#include "console/jis_table.h"

namespace con {

// The generator converts with iconv's table itself (the Shift-JIS code it links refers to one).
const JisTable& jis_table() {
    static const JisTable table = jis_table_from_iconv();
    return table;
}

} // namespace con

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;
constexpr int VALUES_A_LINE = 8;
// A character CP932 surely holds: JIS 0x3021 is U+4E9C. Without it iconv has no CP932.
constexpr int PROBE_ROW = 0x30 - con::JIS_FIRST;
constexpr char32_t PROBE_CHAR = 0x4E9C;

std::string table_source(const con::JisTable& table) {
    std::string out = "// Written by zvjisgen from iconv's CP932 and the PC-98's own codes.\n"
                      "#include \"console/jis_table.h\"\n\nnamespace con {\n\n"
                      "const JisTable& built_jis_table() {\n"
                      "    static constexpr JisTable table = {\n";
    char value[16];
    for (size_t i = 0; i < table.size(); ++i) {
        std::snprintf(value, sizeof value, "0x%04X,", static_cast<unsigned>(table[i]));
        out += i % VALUES_A_LINE == 0 ? "        " : " ";
        out += value;
        if (i % VALUES_A_LINE == VALUES_A_LINE - 1 || i + 1 == table.size()) out += "\n";
    }
    out += "    };\n    return table;\n}\n\n} // namespace con\n";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: zvjisgen OUT.cpp\n");
        return EXIT_USAGE;
    }
    const con::JisTable& table = con::jis_table();
    if (table[con::jis_table_index(PROBE_ROW, 0)] != PROBE_CHAR) {
        std::fprintf(stderr, "zvjisgen: iconv cannot convert CP932\n");
        return EXIT_FAILED;
    }
    std::string source = table_source(table);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(source.data(), static_cast<std::streamsize>(source.size()));
    out.close();
    if (out) return 0;
    std::fprintf(stderr, "zvjisgen: cannot write %s\n", argv[1]);
    return EXIT_FAILED;
}
