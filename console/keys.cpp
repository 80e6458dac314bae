#include "console/keys.h"

#include <cstring>

namespace {

struct KeyRow {
    uint8_t scan;
    const char* chars; // the characters of that key, unshifted and shifted
};

// The PC-98 main keyboard: scan code of each key and the characters it gives.
constexpr KeyRow key_rows[] = {
    {0x01, "1!"}, {0x02, "2\""}, {0x03, "3#"}, {0x04, "4$"}, {0x05, "5%"}, {0x06, "6&"},
    {0x07, "7'"}, {0x08, "8("},  {0x09, "9)"}, {0x0A, "0"},  {0x0B, "-="}, {0x0C, "^~"},
    {0x0D, "\\|"}, {0x10, "qQ"}, {0x11, "wW"}, {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"},
    {0x15, "yY"}, {0x16, "uU"},  {0x17, "iI"}, {0x18, "oO"}, {0x19, "pP"}, {0x1A, "@`"},
    {0x1B, "[{"}, {0x1D, "aA"},  {0x1E, "sS"}, {0x1F, "dD"}, {0x20, "fF"}, {0x21, "gG"},
    {0x22, "hH"}, {0x23, "jJ"},  {0x24, "kK"}, {0x25, "lL"}, {0x26, ";+"}, {0x27, ":*"},
    {0x28, "]}"}, {0x29, "zZ"},  {0x2A, "xX"}, {0x2B, "cC"}, {0x2C, "vV"}, {0x2D, "bB"},
    {0x2E, "nN"}, {0x2F, "mM"},  {0x30, ",<"}, {0x31, ".>"}, {0x32, "/?"}, {0x33, "_"},
    {0x34, " "},
};

} // namespace

uint16_t pc98_key_for_char(uint8_t ch) {
    if (ch < 0x20 || ch > 0x7E) return 0;
    for (const KeyRow& row : key_rows) {
        if (std::strchr(row.chars, ch) != nullptr) return static_cast<uint16_t>(row.scan << 8 | ch);
    }
    return 0;
}
