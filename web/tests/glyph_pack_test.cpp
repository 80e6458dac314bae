// The page draws with a glyph pack cut from GNU Unifont: every cell must come out as it does
// with the whole font, and a damaged pack must be refused.
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "pixels/render.h"
#include "pixels/unifont.h"

namespace {

// Loaded once and shared. With no font file found, `count` stays 0, which the test of every cell
// takes as its cue to skip.
const pix::Unifont& whole_font() {
    static const pix::Unifont font = [] {
        pix::Unifont f;
        const char* path = pix::find_unifont(pix::UNIFONT_PATHS, pix::UNIFONT_PATH_COUNT);
        std::string error;
        if (path != nullptr) pix::load_unifont(path, f, &error);
        return f;
    }();
    return font;
}

std::vector<uint8_t> pack_of_whole_font() {
    return pix::write_glyph_pack(whole_font(), pix::drawable_code_points());
}

TEST(GlyphPack, EveryCellDrawsAsWithTheWholeFont) {
    if (whole_font().count == 0) GTEST_SKIP() << "unifont_jp.hex is not installed";
    std::vector<uint8_t> pack = pack_of_whole_font();
    pix::Unifont packed;
    std::string error;
    ASSERT_TRUE(pix::read_glyph_pack(pack.data(), pack.size(), packed, &error)) << error;
    auto s = std::make_unique<con::Screen>();
    // Puts one character into cells 0 and 1 and compares the dot rows drawn from each font. The
    // right cell has the same word with RIGHT_HALF set, so both halves of a wide glyph are
    // covered.
    auto same_cell = [&](uint16_t word) {
        s->text[0] = word;
        s->text[1] = static_cast<uint16_t>(word | con::RIGHT_HALF);
        for (int col = 0; col < 2; ++col)
            if (pix::cell_rows(*s, whole_font(), 0, col) != pix::cell_rows(*s, packed, 0, col))
                return false;
        return true;
    };
    // The counter is an int, since a uint8_t could never exceed UINT8_MAX and the loop would not
    // end.
    for (int byte = 0; byte <= UINT8_MAX; ++byte)
        EXPECT_TRUE(same_cell(static_cast<uint16_t>(byte))) << std::hex << byte;
    // Both bytes of a two-byte word run from 0x21 to 0x7E here, 94 x 94 = 8836 words in all; row
    // 0x30 with column 0x21 gives 0x3021.
    for (int row = 0x21; row <= 0x7E; ++row)
        for (int col = 0x21; col <= 0x7E; ++col)
            EXPECT_TRUE(same_cell(static_cast<uint16_t>(row << 8 | col))) << std::hex << row << col;
}

TEST(GlyphPack, HoldsOnlyWhatACellCanShow) {
    std::vector<char32_t> cps = pix::drawable_code_points();
    // Binary search needs ascending order, so drawable_code_points() must return its list sorted.
    auto holds = [&](char32_t cp) { return std::binary_search(cps.begin(), cps.end(), cp); };
    for (char32_t cp : {U'A', U'~', U'\uFF61', U'\uFF9F', U'\u4E9C', U'\u2500', U'\u2400',
                        U'\u2421', U'\uFFFD', U'\u3000'})
        EXPECT_TRUE(holds(cp)) << std::hex << static_cast<unsigned>(cp);
    for (char32_t cp : {U'\u00E9', U'\u0100', U'\uAC00', U'\u4013'})
        EXPECT_FALSE(holds(cp)) << std::hex << static_cast<unsigned>(cp);
    EXPECT_LT(cps.size(), 8000u);
}

TEST(GlyphPack, DamagedPacksAreRefused) {
    pix::Unifont font;
    pix::parse_unifont("0041:0102040810204080FF7F3F1F0F070301\n"
                       "4E9C:80014002200410080810042002400180F00F0FF0AAAA5555C003300C0C3003C0\n",
                       font);
    std::vector<uint8_t> good = pix::write_glyph_pack(font, {U'A', U'\u4E9C', U'B'});
    // Two runs, as A and 4E9C differ in width; B is not in the font: left out.
    constexpr size_t HEAD = 8 + 2, RUN = 5;
    // A head of 10 bytes, two runs of 5 and glyphs of 16 and 32 bytes make 68.
    ASSERT_EQ(good.size(), HEAD + 2 * RUN + 16 + 32);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
    };
    std::vector<uint8_t> bad_width = good;
    // Byte 14 is the width in A's run. The pack keeps its 68 bytes, so the width is the only thing
    // changed.
    bad_width[HEAD + 4] = 12;
    std::vector<uint8_t> too_long = good;
    too_long.push_back(0);
    // 4E9C's run moved to FFFF and made two long, with the bytes of a second glyph: past the
    // last code point.
    std::vector<uint8_t> past_the_plane = good;
    // Bytes 15 and 16 hold the second run's first code point, and byte 17 the low byte of its
    // length.
    past_the_plane[HEAD + RUN] = past_the_plane[HEAD + RUN + 1] = 0xFF;
    past_the_plane[HEAD + RUN + 2] = 2;
    // The 32 extra bytes bring the pack to 100, just what two wide glyphs need, so its size fits
    // and only the step from FFFF to 10000 is wrong.
    past_the_plane.resize(good.size() + 32);
    const Case cases[] = {
        {"whole", good, true},
        {"cut within a glyph", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
        {"cut within the runs", std::vector<uint8_t>(good.begin(), good.begin() + HEAD + RUN + 2),
         false},
        {"bytes after the last glyph", too_long, false},
        {"a run past the last code point", past_the_plane, false},
        {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 8), false},
        {"not a pack", std::vector<uint8_t>(good.begin() + 1, good.end()), false},
        {"empty", {}, false},
        {"a width that is neither", bad_width, false},
    };
    for (const Case& c : cases) {
        pix::Unifont read;
        std::string error;
        EXPECT_EQ(pix::read_glyph_pack(c.bytes.data(), c.bytes.size(), read, &error), c.read)
            << c.what;
        // A refusal must also give its reason; an accepted pack must give back the same rows.
        if (!c.read) {
            EXPECT_FALSE(error.empty()) << c.what;
        } else {
            ASSERT_NE(pix::unifont_glyph(read, U'\u4E9C'), nullptr);
            EXPECT_EQ(pix::unifont_glyph(read, U'\u4E9C')->rows,
                      pix::unifont_glyph(font, U'\u4E9C')->rows);
            EXPECT_EQ(pix::unifont_glyph(read, U'A')->rows, pix::unifont_glyph(font, U'A')->rows);
        }
    }
}

} // namespace
