// UTF-8: the one encoder and decoder of the program's text, terminal bytes and source literals.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr size_t UTF8_MAX = 4; // bytes of the longest sequence

// Write the UTF-8 of a code point to out (room for UTF8_MAX bytes); returns its length. A
// surrogate or a value past U+10FFFF, which UTF-8 cannot hold, is written as U+FFFD.
size_t utf8_encode(char32_t cp, char* out);

enum class Utf8Status : uint8_t {
    ok,        // `cp` is the character, `len` its bytes
    invalid,   // no character starts here: `len` (1 to 3) bytes read as one U+FFFD
    truncated, // the bytes begin a character but end before it does: `len` is all of them
};

struct Utf8Char {
    char32_t cp; // U+FFFD unless ok
    size_t len;
    Utf8Status status;
};

// Decode the character at the start of bytes[0, n), n > 0. Bad input reads as U+FFFD over the
// longest start of a well-formed sequence that it begins with, or its first byte: a stray
// continuation byte, a byte that is never UTF-8, an overlong form, a surrogate, a value past
// U+10FFFF and a sequence broken off by a byte that does not continue it.
Utf8Char utf8_decode(const uint8_t* bytes, size_t n);

} // namespace con
