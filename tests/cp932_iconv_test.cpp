// The CP932 zvedit carries when it is linked whole (web/iconv_cp932.cpp, under other names
// here) against the C library's iconv, code by code both ways.
#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <ostream>
#include <string>

#include "cp932_renamed.h"

namespace {

constexpr size_t FAILED = static_cast<size_t>(-1);
constexpr int BYTE_VALUES = 0x100;
constexpr char32_t BMP_END = 0xFFFF;
constexpr int MOST_SHOWN = 10; // differences shown before a test gives up
constexpr char32_t SURROGATE_FIRST = 0xD800, SURROGATE_LAST = 0xDFFF;

// What one conversion of `in` gives: the output, or the error that stopped it.
struct Outcome {
    std::string out;
    int error = 0;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{";
    for (unsigned char c : o.out)
        *os << " " << std::hex << static_cast<unsigned>(c);
    *os << " } error " << std::dec << o.error;
}

template <typename Convert> Outcome convert(Convert call, const std::string& in) {
    char out[16];
    char* inp = const_cast<char*>(in.data());
    char* outp = out;
    size_t inleft = in.size(), outleft = sizeof out;
    errno = 0;
    size_t r = call(&inp, &inleft, &outp, &outleft);
    Outcome o;
    if (r == FAILED) o.error = errno;
    if (r != FAILED) o.out.assign(out, sizeof out - outleft);
    return o;
}

std::string utf8_of(char32_t cp) {
    std::string s;
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
    } else {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

struct Pair {
    iconv_t c_library, carried;
    Pair(const char* to, const char* from)
        : c_library(iconv_open(to, from)), carried(zvtest_iconv_open(to, from)) {}
    ~Pair() {
        iconv_close(c_library);
        zvtest_iconv_close(carried);
    }
    Outcome ours(const std::string& in) {
        return convert([&](char** i, size_t* il, char** o,
                           size_t* ol) { return zvtest_iconv(carried, i, il, o, ol); },
                       in);
    }
    Outcome theirs(const std::string& in) {
        iconv(c_library, nullptr, nullptr, nullptr, nullptr);
        return convert([&](char** i, size_t* il, char** o,
                           size_t* ol) { return iconv(c_library, i, il, o, ol); },
                       in);
    }
};

TEST(Cp932Iconv, EveryCodeDecodesAsTheCLibrarys) {
    Pair p("UTF-8", "CP932");
    ASSERT_NE(p.c_library, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(p.carried, reinterpret_cast<iconv_t>(-1));
    int differing = 0;
    for (int lead = 0; lead < BYTE_VALUES; ++lead) {
        std::string one(1, static_cast<char>(lead));
        Outcome single = p.ours(one), c_library = p.theirs(one);
        EXPECT_EQ(single, c_library) << std::hex << lead;
        differing += !(single == c_library);
        if (single.error != EINVAL) continue; // a lead byte: each trail after it
        for (int trail = 0; trail < BYTE_VALUES; ++trail) {
            std::string two = one + static_cast<char>(trail);
            Outcome a = p.ours(two), b = p.theirs(two);
            // Where both refuse, the error is the same; what is given is the same bytes.
            EXPECT_EQ(a, b) << std::hex << lead << " " << trail;
            differing += !(a == b);
            if (differing > MOST_SHOWN) return;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(Cp932Iconv, EveryCharacterEncodesAsTheCLibrarys) {
    Pair p("CP932", "UTF-8");
    int differing = 0;
    for (char32_t cp = 0; cp < BMP_END; ++cp) {
        if (cp >= SURROGATE_FIRST && cp <= SURROGATE_LAST) continue;
        std::string in = utf8_of(cp);
        Outcome a = p.ours(in), b = p.theirs(in);
        EXPECT_EQ(a, b) << std::hex << static_cast<unsigned>(cp);
        differing += !(a == b);
        if (differing > MOST_SHOWN) break;
    }
    EXPECT_EQ(differing, 0);
}

// A character cut short, and output with no room, end as the C library's do.
TEST(Cp932Iconv, ShortInputAndFullOutputAreTheCLibrarysErrors) {
    Pair decode("UTF-8", "CP932"), encode("CP932", "UTF-8");
    EXPECT_EQ(decode.ours("a\x82"), decode.theirs("a\x82"));
    EXPECT_EQ(encode.ours("\xE4\xBA"), encode.theirs("\xE4\xBA"));
    EXPECT_EQ(encode.ours("\xFF"), encode.theirs("\xFF"));
    EXPECT_EQ(decode.ours(std::string(20, 'a')).error, E2BIG);
    EXPECT_EQ(decode.theirs(std::string(20, 'a')).error, E2BIG);
}

} // namespace
