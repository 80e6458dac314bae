// The PNG writer: the file must decode to the pixels given.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../../tests/harness.h"
#include "png_decode.h"
#include "window/png.h"

using namespace wintest;

TEST(Png, WrittenImageDecodesToThePixelsGiven) {
    struct Case {
        int w, h;
    };
    // The 3 x 2 case is not square, so exchanged sides would show.
    const Case cases[] = {{1, 1}, {3, 2}, {640, 400}};
    zvtest::ScratchDir dir;
    for (const Case& c : cases) {
        std::vector<uint8_t> rgb(size_t(c.w) * c.h * 3);
        // Bytes start 0, 7, 14, then 22, 29, 36: channels and neighbouring pixels differ, so a
        // swap or shift is caught.
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i * 7 + i / 3);
        std::string path = dir.file("out.png");
        // Replacing is needed because all cases share one path.
        ASSERT_TRUE(win::write_png_file(path.c_str(), c.w, c.h, rgb.data(), true));
        Image img = decode_png(zvtest::read_file(path));
        EXPECT_EQ(img.w, c.w);
        EXPECT_EQ(img.h, c.h);
        EXPECT_TRUE(img.rgb == rgb) << c.w << "x" << c.h;
    }
}

TEST(Png, RefusesEmptyImagesAndKeepsExistingFilesWhenAskedTo) {
    zvtest::ScratchDir dir;
    std::string path = dir.file("keep.png");
    zvtest::write_file(path, {1, 2, 3});
    uint8_t px[3] = {9, 9, 9};
    // Without replace, an existing path makes the open itself fail, before a byte is written.
    EXPECT_FALSE(win::write_png_file(path.c_str(), 1, 1, px, false));
    EXPECT_EQ(zvtest::read_file(path), (std::vector<uint8_t>{1, 2, 3}));
    std::string empty = dir.file("empty.png");
    // The width of 0 is refused before the open, hence no file afterwards.
    EXPECT_FALSE(win::write_png_file(empty.c_str(), 0, 5, px, true));
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_FALSE(win::write_png_file(dir.file("no/such/folder.png").c_str(), 1, 1, px, true));
}
