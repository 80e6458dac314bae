// Text fields as UTF-8: every byte string comes out as a different text, user-defined
// characters and bytes without a character spelt in ASCII, no control byte raw.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/text_codec.h"
#include "tools/demo_data.h"

namespace {

// Passes the length along with the pointer, so a field with a zero byte inside reaches the codec
// whole.
std::string text_of(const std::vector<uint8_t>& bytes) {
    return tio::sjis_to_text(bytes.data(), bytes.size());
}

// Doubling the opening brace keeps the spelt forms apart from plain text: byte 07 gives {x 07},
// while a field that holds those very characters gives {{x 07}. The closing brace can therefore
// stay single.
TEST(TextCodec, ShiftJisFieldsAsUtf8) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // Glyph numbers run on across two ranges of codes. EB 9F is 0, so EB C8 is C8 - 9F = 41; EB E1
    // goes on at 63, so EB F8 is 63 + 23 = 86. EB DE lies between the ranges and is spelt as hex.
    const Case cases[] = {
        {"ASCII", {'A', 'b', ' ', '1'}, "Ab 1"},
        {"an opening brace is doubled", {'{', 'x', '}'}, "{{x}"},
        {"kanji", {0x90, 0xC2, 0x97, 0xB4}, "青龍"},
        {"half-width katakana", {0xB6, 0xC5}, "ｶﾅ"},
        {"full-width space", {0x81, 0x40}, "　"},
        {"first user-defined character", {0xEB, 0x9F}, "{glyph 0}"},
        {"item 13's character", {0x90, 0xC2, 0xEB, 0xC8}, "青{glyph 41}"},
        {"first of the second run", {0xEB, 0xE1}, "{glyph 63}"},
        {"item 25's character", {0xEB, 0xF8}, "{glyph 86}"},
        {"the last, past the trail byte range", {0xEB, 0xFD}, "{glyph 91}"},
        {"a code between the two runs", {0xEB, 0xDE}, "{x EB DE}"},
        {"a control byte", {'a', 0x07, 'b'}, "a{x 07}b"},
        {"escape", {0x1B}, "{x 1B}"},
        {"delete", {0x7F}, "{x 7F}"},
        {"a lead byte at the end", {'a', 0x82}, "a{x 82}"},
        {"a lead byte before a blank", {0x82, ' '}, "{x 82} "},
        {"bytes that start no character", {0x80, 0xA0, 0xFD}, "{x 80}{x A0}{x FD}"},
        {"a PC-98 line piece that code page 932 lacks", {0x86, 0xA2}, "{x 86 A2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text_of(c.bytes), c.text);
    }
}

// No two fields give the same text, so a text names its bytes exactly.
TEST(TextCodec, DifferentBytesNeverGiveTheSameText) {
    demo::Rng rng(16);
    // About half the bytes come from this list: braces, x and blank can imitate a spelt form, and
    // lead bytes and range ends turn up far more often than in even draws.
    const uint8_t interesting[] = {0x00, 0x07, 0x1B, '{',  '}',  'x',  ' ',  0x7F, 0x80,
                                   0x81, 0x82, 0x9F, 0xA0, 0xB6, 0xE0, 0xEB, 0xFC, 0xFD};
    std::map<std::string, std::vector<uint8_t>> seen;
    for (int n = 0; n < 20000; ++n) {
        std::vector<uint8_t> bytes(rng.range(1, 6));
        for (uint8_t& b : bytes)
            b = rng.range(0, 1) ? interesting[rng.range(0, sizeof interesting - 1)]
                                : static_cast<uint8_t>(rng.range(0, 255));
        std::string text = text_of(bytes);
        // The cast matters where char is signed: a UTF-8 byte such as 0xE9 would be negative there
        // and pass for a control byte.
        for (char ch : text)
            ASSERT_FALSE(static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F) << "a raw control byte";
        // emplace keeps the first field seen for a text. Short fields repeat within 20000 draws,
        // so meeting a text again is a failure only if its bytes differ.
        auto [at, fresh] = seen.emplace(text, bytes);
        ASSERT_TRUE(fresh || at->second == bytes) << "two fields give " << text;
    }
}

// The expected offset is where the faulty sequence begins, not where the input gave out: E3 81
// after one letter is reported at 1. Well-formed text gives npos.
TEST(TextCodec, Utf8FaultsAreFound) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t fault_at;
    };
    const size_t none = std::string_view::npos;
    const Case cases[] = {
        {"ASCII", "abc", none},
        {"kana and kanji", "ｶﾅ名前", none},
        {"four bytes", "\xF0\x9F\x98\x80", none},
        {"a tail byte alone", "a\x80", 1},
        {"overlong slash", "ab\xC0\xAF", 2},
        {"a surrogate", "\xED\xA0\x80", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"cut short", "a\xE3\x81", 1},
        {"Shift-JIS", "\x96\xBC", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tio::utf8_fault_at(c.bytes), c.fault_at);
    }
}

// To the file conversions {glyph 41} is plain ASCII: it keeps its ten characters both ways and
// does not become EB C8.
TEST(TextCodec, ShiftJisFilesBothWays) {
    std::string sjis, utf8;
    size_t bad = 0;
    ASSERT_TRUE(tio::utf8_to_shift_jis("名前,ｶﾅ,{glyph 41}\r\n", &sjis, &bad));
    EXPECT_EQ(sjis, "\x96\xBC\x91\x4F,\xB6\xC5,{glyph 41}\r\n");
    ASSERT_TRUE(tio::shift_jis_to_utf8(sjis, &utf8, &bad));
    EXPECT_EQ(utf8, "名前,ｶﾅ,{glyph 41}\r\n");
    // After a failure bad counts input bytes up to the one that could not be converted, here the
    // two letters before 82.
    EXPECT_FALSE(tio::shift_jis_to_utf8("ab\x82", &utf8, &bad)) << "a lead byte at the end";
    EXPECT_EQ(bad, 2u);
    EXPECT_FALSE(tio::utf8_to_shift_jis("a😀", &sjis, &bad)) << "no Shift-JIS form";
    EXPECT_EQ(bad, 1u);
}

} // namespace
