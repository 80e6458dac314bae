// Reading GNU Unifont's .hex files: outside input, read with bounds checks.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

#include "../../tests/harness.h"
#include "console/platform.h"
#include "pixels/unifont.h"
#include "window/start.h"

namespace {

// Sixteen rows from top to bottom, two hex digits a row here and four in WIDE. The rows are
// uneven, so misplaced ones show.
const char* const NARROW = "0102040810204080FF7F3F1F0F070301";
const char* const WIDE = "80014002200410080810042002400180F00F0FF0AAAA5555C003300C0C3003C0";

} // namespace

// A line either yields a complete glyph or counts once as skipped and leaves nothing behind.
// Lower-case digits, a short code and a trailing carriage return are accepted.
TEST(Unifont, LinesAreReadOrSkippedWhole) {
    struct Case {
        std::string line;
        char32_t cp;
        int width; // 0: the line is skipped
    };
    const Case cases[] = {
        {std::string("0041:") + NARROW, 0x41, 8},
        {std::string("4E00:") + WIDE, 0x4E00, 16},
        {std::string("4e01:") + std::string(WIDE).replace(0, 4, "abcd"), 0x4E01, 16},
        {std::string("42:") + NARROW, 0x42, 8},
        {std::string("0043:") + NARROW + "\r", 0x43, 8},
        {std::string("0044:") + std::string(NARROW).substr(1), 0x44, 0}, // one digit short
        {std::string("0045:") + NARROW + "0", 0x45, 0},                  // one digit long
        {std::string("0046:") + std::string(NARROW).replace(5, 1, "G"), 0x46, 0},
        {std::string("0047") + NARROW, 0x47, 0},      // no colon
        {std::string("10000:") + NARROW, 0x10000, 0}, // beyond the plane
        {std::string("1234567:") + NARROW, 0, 0},     // code too long
        {std::string(":") + NARROW, 0, 0},
        {std::string("0048:") + NARROW + ":" + NARROW, 0x48, 0},
    };
    for (const Case& c : cases) {
        pix::Unifont font;
        pix::parse_unifont(c.line + "\n", font);
        const pix::UniGlyph* g = pix::unifont_glyph(font, c.cp);
        // Where the code itself cannot be read the case gives 0, and looking that up must find
        // nothing either.
        if (c.width == 0) {
            EXPECT_EQ(g, nullptr) << c.line;
            EXPECT_EQ(font.count, 0u) << c.line;
            EXPECT_EQ(font.skipped, 1u) << c.line;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.line;
        EXPECT_EQ(g->width, c.width) << c.line;
        if (c.width == 8) {
            // Narrow rows are stored left-aligned in 16 bits: the digits 01 become 0x0100.
            EXPECT_EQ(g->rows[0], 0x0100) << c.line; // the row's dots in the high byte
            EXPECT_EQ(g->rows[8], 0xFF00) << c.line;
            EXPECT_EQ(g->rows[15], 0x0100) << c.line;
        } else {
            // Row 1 rather than row 0, because the lower-case case replaces the first four digits.
            EXPECT_EQ(g->rows[1], 0x4002) << c.line;
            EXPECT_EQ(g->rows[15], 0x03C0) << c.line;
        }
    }
}

TEST(Unifont, FilesAreReadPlainOrCompressedWithAnyLineLength) {
    zvtest::ScratchDir dir;
    // Makes a line of 10001 characters, far longer than any glyph line, which must be skipped as
    // one line and not in pieces.
    std::string overlong(5000, '7');
    std::string text = std::string("0041:") + NARROW + "\n" + overlong + ":" + overlong + "\n" +
                       "4E00:" + WIDE + "\n" + "garbage\n\n" +
                       "0042:" + NARROW; // no final line end
    std::string plain = dir.file("plain.hex");
    zvtest::write_file(plain, std::vector<uint8_t>(text.begin(), text.end()));
    std::string packed = dir.file("packed.hex.gz");
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())), int(text.size()));
    // Closing flushes the compressed data, so it has to come before the load below.
    gzclose(gz);
    for (const std::string& path : {plain, packed}) {
        pix::Unifont font;
        std::string error;
        ASSERT_TRUE(pix::load_unifont(path.c_str(), font, &error)) << path << ": " << error;
        // Three glyphs: 0041, 4E00 and the unterminated 0042. The two skipped are the overlong
        // line and the garbage; the blank line counts as neither.
        EXPECT_EQ(font.count, 3u) << path;
        EXPECT_EQ(font.skipped, 2u) << path;
        EXPECT_NE(pix::unifont_glyph(font, 0x41), nullptr) << path;
        EXPECT_NE(pix::unifont_glyph(font, 0x42), nullptr) << path;
        ASSERT_NE(pix::unifont_glyph(font, 0x4E00), nullptr) << path;
        EXPECT_EQ(pix::unifont_glyph(font, 0x4E00)->rows[0], 0x8001) << path;
        // No piece of the overlong line of sevens may have passed for a glyph.
        EXPECT_EQ(pix::unifont_glyph(font, 0x7777), nullptr) << path;
    }
}

TEST(Unifont, MissingOrEmptyFontIsAnError) {
    zvtest::ScratchDir dir;
    std::string empty = dir.file("empty.hex");
    zvtest::write_file(empty, {'x', '\n'});
    std::string missing = dir.file("none.hex");
    const char* const paths[] = {missing.c_str(), missing.c_str()};
    EXPECT_EQ(pix::find_unifont(paths, 2), nullptr);
    const char* const with_one[] = {missing.c_str(), empty.c_str()};
    // The search settles on the first path that exists without judging its contents; this file
    // holds no glyph line, and it is the load below that refuses it.
    EXPECT_STREQ(pix::find_unifont(with_one, 2), empty.c_str());
    for (const std::string& path : {missing, empty}) {
        pix::Unifont font;
        std::string error;
        EXPECT_FALSE(pix::load_unifont(path.c_str(), font, &error)) << path;
        // The message has to name the file, for a missing font as for an unusable one.
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST(Unifont, InstalledJapaneseBuildHasTheEditorsCharacters) {
    const char* path = pix::find_unifont(pix::UNIFONT_PATHS, pix::UNIFONT_PATH_COUNT);
    // The result depends on the machine, so a missing package skips the test instead of failing
    // it.
    if (path == nullptr) GTEST_SKIP() << "the unifont package is not installed";
    pix::Unifont font;
    std::string error;
    ASSERT_TRUE(pix::load_unifont(path, font, &error)) << error;
    struct Case {
        char32_t cp;
        int width;
    };
    const Case cases[] = {{U'A', 8}, {U'ｱ', 8}, {U'格', 16}, {U'納', 16}, {U'ー', 16}, {U'〓', 16}};
    for (const Case& c : cases) {
        const pix::UniGlyph* g = pix::unifont_glyph(font, c.cp);
        ASSERT_NE(g, nullptr) << std::hex << uint32_t(c.cp);
        EXPECT_EQ(g->width, c.width) << std::hex << uint32_t(c.cp);
    }
}

// Both cases fail at the font, before a window is opened, so zv_main is passed but does not run
// and no display is needed.
TEST(WindowStart, WithoutAUsableFontItSaysSoInOneLineAndFails) {
    zvtest::ScratchDir dir;
    std::string empty = dir.file("unifont_jp.hex");
    zvtest::write_file(empty, {'x', '\n'});
    std::string missing = dir.file("none.hex");
    struct Case {
        std::string path;
        const char* says;
    };
    // The first text comes from run_in_window's own message, the second from the error
    // load_unifont fills in.
    const Case cases[] = {{missing, "unifont_jp.hex"}, {empty, "no glyph"}};
    for (const Case& c : cases) {
        const char* const paths[] = {c.path.c_str()};
        testing::internal::CaptureStdout();
        int status = win::run_in_window(zv_main, paths, 1, win::AUTO_SCALE, "zvedit");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, EXIT_STARTUP_FAILURE) << c.path;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // One line end in all, and the next check puts it last: together they mean exactly one
        // complete line.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(out.back(), '\n') << out;
    }
}
