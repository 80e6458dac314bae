// Shift-JIS text from readable UTF-8 source: SJ("全角") is the string's Shift-JIS bytes.
// Bytes that are not UTF-8 (such as "\x86\xA2", a PC-98 code) pass through unchanged.
#pragma once
#include <cstddef>

#include "console/sjis.h"

namespace con {

template <size_t N> struct SjisText {
    char bytes[N]; // never longer than the UTF-8 it comes from
    explicit SjisText(const char* utf8) { utf8_to_sjis(utf8, bytes, N); }
};

} // namespace con

// Each literal is converted once, on first use, into storage of its own.
#define SJ(literal)                                                                            \
    ([]() -> const char* {                                                                     \
        static const ::con::SjisText<sizeof(literal)> text(literal);                           \
        return text.bytes;                                                                     \
    }())
