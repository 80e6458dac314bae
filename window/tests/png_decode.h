// Reading back the PNG files the window writes (8-bit RGB, one image chunk).
#pragma once
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace wintest {

inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Split a PNG into its chunks, checking the signature and each chunk's length and CRC.
inline std::vector<Chunk> png_chunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> out;
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(png.size() >= 8 && std::equal(signature, signature + 8, png.begin()));
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t len = be32(&png[at]);
        if (at + 12 + len > png.size()) break;
        Chunk c{std::string(png.begin() + at + 4, png.begin() + at + 8),
                std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + len)};
        uLong crc = crc32(0L, &png[at + 4], 4 + len);
        EXPECT_EQ(crc, be32(&png[at + 8 + len])) << c.type;
        out.push_back(c);
        at += 12 + len;
    }
    EXPECT_EQ(at, png.size());
    return out;
}

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb; // h rows of w x 3 bytes
};

// Decode a PNG of the writer's form; an empty image when it is not one.
inline Image decode_png(const std::vector<uint8_t>& png) {
    std::vector<Chunk> cs = png_chunks(png);
    if (cs.size() != 3 || cs[0].type != "IHDR" || cs[0].data.size() != 13 || cs[1].type != "IDAT" ||
        cs[2].type != "IEND" || cs[0].data[8] != 8 || cs[0].data[9] != 2 || cs[0].data[12] != 0)
        return {};
    Image img;
    img.w = int(be32(&cs[0].data[0]));
    img.h = int(be32(&cs[0].data[4]));
    size_t row = size_t(img.w) * 3 + 1;
    std::vector<uint8_t> raw(row * img.h + 1);
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, cs[1].data.data(), cs[1].data.size()) != Z_OK ||
        raw_size != row * img.h)
        return {};
    for (int y = 0; y < img.h; ++y) {
        if (raw[row * y] != 0) return {}; // the writer uses no filter
        img.rgb.insert(img.rgb.end(), raw.begin() + row * y + 1, raw.begin() + row * (y + 1));
    }
    return img;
}

} // namespace wintest
