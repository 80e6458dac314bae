// Terminal input bytes to PC-98 key events.
//
// The decoder looks at the bytes read so far and answers the first key in them: a key, an
// unknown sequence consumed whole (read as KEY_UNKNOWN), or a request to wait for more bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/keys.h"

namespace con {

// The longest sequence that is held whole; a longer one is cut there and its rest skipped.
// The decoder never asks for more bytes once it has been given this many.
constexpr size_t KEY_SEQUENCE_MAX = 256;

enum class DecodeStatus : uint8_t {
    key,       // `event` is a key; `used` bytes consumed
    unknown,   // a sequence no key stands for; `used` bytes consumed; `event` is KEY_UNKNOWN
    need_more, // the bytes begin a sequence that is not complete yet; nothing consumed
    report,    // the terminal's answer to a cursor position query: `used` bytes consumed,
               // `report_col` the 1-based column; no key (row 1 is left to Shift+F3 and the like)
};

struct DecodeResult {
    DecodeStatus status;
    size_t used;
    KeyEvent event;
    int report_col = 0;
};

// What the decoder carries from one call to the next: the rest of a cut-off sequence.
enum class KeySkip : uint8_t { none, control_sequence, control_string };
struct KeyDecoder {
    KeySkip skip = KeySkip::none;
};

// Decode the first key of bytes[0, n). `idle` tells that no further byte came within the wait
// for the rest of a sequence, so what is there is taken as it is (a bare ESC is the Esc key).
// n == 0 needs more; otherwise, with `idle` or n >= KEY_SEQUENCE_MAX, the answer is never
// need_more, and a key or an unknown sequence always consumes at least one byte.
DecodeResult decode_key(KeyDecoder& decoder, const uint8_t* bytes, size_t n, bool idle);

} // namespace con
