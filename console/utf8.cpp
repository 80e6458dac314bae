/*
 * Converts between single code points and their UTF-8 bytes, strictly in both directions. Encoding
 * replaces whatever is not a Unicode scalar value, and decoding reports malformed input through a
 * status and a length. Both work by moving six payload bits per continuation byte, and neither
 * keeps state between calls.
 */
#include "console/utf8.h"

namespace con {
namespace {

constexpr char32_t CODE_POINT_MAX = 0x10FFFF;
constexpr char32_t SURROGATE_FIRST = 0xD800, SURROGATE_LAST = 0xDFFF;
constexpr char32_t ONE_BYTE_LIMIT = 0x80, TWO_BYTE_LIMIT = 0x800, THREE_BYTE_LIMIT = 0x10000;
constexpr uint8_t CONTINUATION = 0x80, PAYLOAD_MASK = 0x3F;
constexpr uint8_t LEAD_OF_TWO = 0xC0, LEAD_OF_THREE = 0xE0, LEAD_OF_FOUR = 0xF0;
constexpr int PAYLOAD_BITS = 6;

constexpr bool is_scalar(char32_t cp) {
    return cp <= CODE_POINT_MAX && (cp < SURROGATE_FIRST || cp > SURROGATE_LAST);
}

// What a lead byte starts: the sequence's length, the bits the lead carries, and the range
// its second byte must lie in (the ranges that leave out overlong forms, surrogates and
// values past U+10FFFF). Length 0: the byte starts no sequence.
struct Lead {
    size_t len;
    uint8_t payload_mask;
    uint8_t second_min, second_max;
};

// 0xED must be tested before the 0xE1-0xEF range that contains it, or surrogates would pass. 0xC0,
// 0xC1 and 0xF5 upwards start nothing: they could only begin overlong forms or values past the
// maximum.
constexpr Lead lead_of(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x1F, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0x0F, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x0F, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x0F, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x07, 0x90, 0xBF};
    if (b == 0xF4) return {4, 0x07, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x07, 0x80, 0xBF};
    return {0, 0, 0, 0};
}

constexpr Utf8Char bad(size_t len, Utf8Status status) {
    return {REPLACEMENT_CHARACTER, len, status};
}

} // namespace

// Writes one to four bytes without a NUL, so out needs room for four. U+3042 takes the three-byte
// branch: 0xE0 | 3, 0x80 | 1, 0x80 | 2, giving E3 81 82.
size_t utf8_encode(char32_t cp, char* out) {
    if (!is_scalar(cp)) cp = REPLACEMENT_CHARACTER;
    auto byte = [](char32_t v) { return static_cast<char>(v); };
    auto continuation = [&](int shift) {
        return byte(CONTINUATION | ((cp >> shift) & PAYLOAD_MASK));
    };
    if (cp < ONE_BYTE_LIMIT) {
        out[0] = byte(cp);
        return 1;
    }
    if (cp < TWO_BYTE_LIMIT) {
        out[0] = byte(LEAD_OF_TWO | (cp >> PAYLOAD_BITS));
        out[1] = continuation(0);
        return 2;
    }
    if (cp < THREE_BYTE_LIMIT) {
        out[0] = byte(LEAD_OF_THREE | (cp >> (2 * PAYLOAD_BITS)));
        out[1] = continuation(PAYLOAD_BITS);
        out[2] = continuation(0);
        return 3;
    }
    out[0] = byte(LEAD_OF_FOUR | (cp >> (3 * PAYLOAD_BITS)));
    out[1] = continuation(2 * PAYLOAD_BITS);
    out[2] = continuation(PAYLOAD_BITS);
    out[3] = continuation(0);
    return 4;
}

// Reads p[0] unconditionally, so n must be at least 1.
Utf8Char utf8_decode(const uint8_t* p, size_t n) {
    if (p[0] < ONE_BYTE_LIMIT) return {p[0], 1, Utf8Status::ok};
    Lead lead = lead_of(p[0]);
    if (lead.len == 0) return bad(1, Utf8Status::invalid);
    char32_t cp = p[0] & lead.payload_mask;
    for (size_t i = 1; i < lead.len; ++i) {
        // The bytes present were all valid so far, so the length covers all n of them.
        if (i >= n) return bad(n, Utf8Status::truncated);
        uint8_t min = i == 1 ? lead.second_min : CONTINUATION;
        uint8_t max = i == 1 ? lead.second_max : CONTINUATION | PAYLOAD_MASK;
        // The length stops short of the offending byte, which may start a character itself: E3 41
        // gives length 1, leaving 41 to be decoded next.
        if (p[i] < min || p[i] > max) return bad(i, Utf8Status::invalid);
        // For E3 81 82, cp goes from 3 to 0xC1 to 0x3042.
        cp = cp << PAYLOAD_BITS | (p[i] & PAYLOAD_MASK);
    }
    return {cp, lead.len, Utf8Status::ok};
}

} // namespace con
