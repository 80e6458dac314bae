/*
 * Checks the UTF-8 encoder and decoder against tables of fixed bytes and then against each other.
 * The tables pin the edges of each length, the surrogate gap and the ways input can be malformed;
 * the final sweep sends each code point that UTF-8 can hold through both functions. Two small
 * helpers turn the pointer and length interface into strings, so a table row can hold a NUL or
 * stop in the middle of a character.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/utf8.h"

using con::Utf8Char;
using con::Utf8Status;

namespace {

constexpr char32_t FFFD = con::REPLACEMENT_CHARACTER;
constexpr Utf8Status OK = Utf8Status::ok;
constexpr Utf8Status BAD = Utf8Status::invalid;
// Cut short means the bytes could still begin a character if more followed, as E6 BC does; invalid
// means that no further byte could mend them, as in E6 BC y.
constexpr Utf8Status CUT = Utf8Status::truncated;

Utf8Char decode(const std::string& bytes) {
    return con::utf8_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string encode(char32_t cp) {
    char out[con::UTF8_MAX];
    // The encoder fills the buffer and returns how many of its bytes count; the others stay unset.
    return std::string(out, con::utf8_encode(cp, out));
}

struct EncodeCase {
    const char* what;
    char32_t cp;
    // A string with its own length, since NUL encodes to one zero byte, which a bare literal would
    // lose as its terminator.
    std::string utf8;
};

TEST(Utf8, EncodesEachLengthToItsBoundsAndWhatUtf8CannotHoldAsTheReplacement) {
    const EncodeCase cases[] = {
        {"NUL", 0x0000, std::string("\0", 1)},
        {"last of one byte", 0x007F, "\x7F"},
        {"first of two bytes", 0x0080, "\xC2\x80"},
        {"last of two bytes", 0x07FF, "\xDF\xBF"},
        {"first of three bytes", 0x0800, "\xE0\xA0\x80"},
        {"last before the surrogates", 0xD7FF, "\xED\x9F\xBF"},
        {"first surrogate", 0xD800, "\xEF\xBF\xBD"},
        {"last surrogate", 0xDFFF, "\xEF\xBF\xBD"},
        {"first after the surrogates", 0xE000, "\xEE\x80\x80"},
        {"last of three bytes", 0xFFFF, "\xEF\xBF\xBF"},
        {"first of four bytes", 0x10000, "\xF0\x90\x80\x80"},
        {"last code point", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {"past the last code point", 0x110000, "\xEF\xBF\xBD"},
        {"far past it", 0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(encode(c.cp), c.utf8) << c.what;
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    char32_t cp;
    // Bytes the decoder takes, so where a reader goes on after the character or the fault.
    size_t len;
    Utf8Status status;
};

// After a fault, len covers just the bytes that could begin a character, so what follows is not
// swallowed: E6 BC y takes 2 and leaves y, while ED A0 80 takes 1, as A0 cannot follow ED.
TEST(Utf8, DecodesOneCharacterAndReadsBadInputAsTheReplacementOverItsLongestStart) {
    // The letter after a broken sequence is y because a hex digit there would be read as part of
    // the \x escape.
    const DecodeCase cases[] = {
        {"NUL", std::string("\0", 1), 0, 1, OK},
        {"ASCII, the rest left", "Ab", 'A', 1, OK},
        {"last of one byte", "\x7F", 0x7F, 1, OK},
        {"first of two bytes", "\xC2\x80", 0x80, 2, OK},
        {"last of two bytes", "\xDF\xBF", 0x7FF, 2, OK},
        {"first of three bytes", "\xE0\xA0\x80", 0x800, 3, OK},
        {"kanji", "\xE6\xBC\xA2", 0x6F22, 3, OK},
        {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, OK},
        {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3, OK},
        {"last of three bytes", "\xEF\xBF\xBF", 0xFFFF, 3, OK},
        {"first of four bytes", "\xF0\x90\x80\x80", 0x10000, 4, OK},
        {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, OK},
        {"stray continuation byte", "\x80\x80", FFFD, 1, BAD},
        {"overlong two bytes, C0", "\xC0\x80", FFFD, 1, BAD},
        {"overlong two bytes, C1", "\xC1\xBF", FFFD, 1, BAD},
        {"overlong three bytes", "\xE0\x9F\xBF", FFFD, 1, BAD},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", FFFD, 1, BAD},
        {"first surrogate", "\xED\xA0\x80", FFFD, 1, BAD},
        {"last surrogate", "\xED\xBF\xBF", FFFD, 1, BAD},
        {"past U+10FFFF from F4", "\xF4\x90\x80\x80", FFFD, 1, BAD},
        {"past U+10FFFF from F5", "\xF5\x80\x80\x80", FFFD, 1, BAD},
        {"FE is never UTF-8", "\xFE", FFFD, 1, BAD},
        {"FF is never UTF-8", "\xFF", FFFD, 1, BAD},
        {"two bytes broken off", "\xC3y", FFFD, 1, BAD},
        {"three bytes broken off after two", "\xE6\xBCy", FFFD, 2, BAD},
        {"four bytes broken off after three", "\xF0\x9F\x98y", FFFD, 3, BAD},
        {"two bytes cut short", "\xC3", FFFD, 1, CUT},
        {"three bytes cut short", "\xE6\xBC", FFFD, 2, CUT},
        {"four bytes cut short", "\xF0\x9F\x98", FFFD, 3, CUT},
        {"four bytes cut after the lead", "\xF4", FFFD, 1, CUT},
    };
    for (const DecodeCase& c : cases) {
        Utf8Char got = decode(c.bytes);
        EXPECT_EQ(got.cp, c.cp) << c.what;
        EXPECT_EQ(got.len, c.len) << c.what;
        EXPECT_EQ(got.status, c.status) << c.what;
    }
}

TEST(Utf8, EveryCodePointComesBackAsItWent) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates encode as the replacement character, so they cannot come back as themselves.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char out[con::UTF8_MAX];
        size_t len = con::utf8_encode(cp, out);
        Utf8Char got = con::utf8_decode(reinterpret_cast<const uint8_t*>(out), len);
        // ASSERT stops at the first mismatch, where EXPECT could report over a million. The cast
        // prints the code point as a number.
        ASSERT_EQ(got.status, OK) << std::hex << uint32_t(cp);
        ASSERT_EQ(got.cp, cp);
        ASSERT_EQ(got.len, len);
    }
}

} // namespace
