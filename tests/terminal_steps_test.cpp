// The modifier keys of a terminal reach the numeric entry: each xterm encoding of Right and
// Left, decoded, steps input_int and input_long by the row of the step table it stands for.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/conio.h"
#include "input/entry.h"
#include "save/records.h"
#include "terminal/keydecode.h"
#include "tests/harness.h"

namespace {

std::vector<KeyEvent> decode_all(const char* bytes) {
    std::vector<KeyEvent> out;
    con::KeyDecoder d;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes);
    size_t n = std::strlen(bytes);
    while (n > 0) {
        con::DecodeResult r = con::decode_key(d, p, n, true);
        if (r.used == 0) break;
        out.push_back(r.event);
        p += r.used;
        n -= r.used;
    }
    return out;
}

// Runs one entry routine on the decoded events followed by Down.
uint32_t step_once(bool is_long, uint32_t start, const char* bytes) {
    std::vector<KeyEvent> keys = decode_all(bytes);
    keys.push_back({KEY_DOWN, 0});
    con::reset_screen();
    window(1, 2, 80, 25);
    uint8_t field[4];
    put_u32(field, start);
    zvtest::call_with_keys(std::move(keys), [&] {
        if (is_long)
            input_long(field, 3000000, 16, 7);
        else
            input_int(field, 0, 60000, 16, 13);
    });
    return is_long ? get_u32(field) : get_u16(field);
}

TEST(TerminalSteps, ModifiedArrowsStepByTheirTableRow) {
    struct Case {
        const char* what;
        const char* bytes;
        uint32_t int_after, long_after; // from 20000
    } cases[] = {
        {"Right", "\x1b[C", 20001, 20001},
        {"SS3 Right", "\x1bOC", 20001, 20001},
        {"Shift+Right", "\x1b[1;2C", 20010, 20010},
        {"Ctrl+Right", "\x1b[1;5C", 20100, 20100},
        {"Ctrl+Shift+Right", "\x1b[1;6C", 21000, 21000},
        {"Alt+Right", "\x1b[1;3C", 30000, 30000},
        {"Alt as ESC prefix", "\x1b\x1b[C", 30000, 30000},
        {"Alt+Shift+Right", "\x1b[1;4C", 20001, 120000},
        {"Ctrl+Alt+Right", "\x1b[1;7C", 20001, 20001},
        {"Ctrl+Alt+Shift+Right", "\x1b[1;8C", 20001, 20001},
        {"Shift+Left", "\x1b[1;2D", 19990, 19990},
        {"Alt+Shift+Left", "\x1b[1;4D", 19999, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step_once(false, 20000, c.bytes), c.int_after) << c.what;
        EXPECT_EQ(step_once(true, 20000, c.bytes), c.long_after) << c.what;
    }
}

} // namespace
