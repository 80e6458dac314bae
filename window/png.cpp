/*
 * Packs an RGB image into a PNG stream: signature, header chunk, one compressed data chunk and end
 * chunk, written in that order and stopping at the first failed write. The whole image is held in
 * memory, first with filter bytes and then compressed. The file variant opens the path, hands the
 * stream to the stream variant and closes it.
 */
#include "window/png.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace win {
namespace {

constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t BIT_DEPTH = 8;
constexpr uint8_t COLOUR_TYPE_RGB = 2;
constexpr int RGB_BYTES = 3;
constexpr uint8_t FILTER_NONE = 0;
constexpr size_t IHDR_SIZE = 13;
constexpr mode_t NEW_FILE_MODE = 0644;
constexpr int MAX_SIDE = 1 << 16; // far beyond any window, and keeps every size in range

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

bool write_chunk(std::FILE* out, const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[8];
    put_be32(head, static_cast<uint32_t>(size));
    for (int i = 0; i < 4; ++i)
        head[4 + i] = static_cast<uint8_t>(type[i]);
    uLong crc = crc32(0L, head + 4, 4);
    // The CRC covers the type and the data but not the length. zlib's crc32 returns its start
    // value for a null buffer, so calling it for the empty IEND would lose the type's CRC.
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    put_be32(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head, 1, sizeof head, out) == sizeof head &&
           (size == 0 || std::fwrite(data, 1, size, out) == size) &&
           std::fwrite(tail, 1, sizeof tail, out) == sizeof tail;
}

bool image_fits(int width, int height) {
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE;
}

} // namespace

bool write_png(std::FILE* out, int width, int height, const uint8_t* rgb) {
    if (out == nullptr || !image_fits(width, height)) return false;
    size_t row_bytes = static_cast<size_t>(width) * RGB_BYTES;
    // Each row gains a leading filter byte: a 3 x 2 image has rows of 10 bytes, 20 in all, and row
    // 1 starts at 10 here but at 9 in rgb.
    std::vector<uint8_t> raw((row_bytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &raw[(row_bytes + 1) * static_cast<size_t>(y)];
        row[0] = FILTER_NONE;
        const uint8_t* src = rgb + row_bytes * static_cast<size_t>(y);
        std::copy(src, src + row_bytes, row + 1);
    }
    // Worst-case room going in; compress2 then sets packed_size to the length really used.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    uint8_t ihdr[IHDR_SIZE] = {};
    put_be32(ihdr, static_cast<uint32_t>(width));
    put_be32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = BIT_DEPTH;
    ihdr[9] = COLOUR_TYPE_RGB; // compression, filter and interlace methods stay 0
    return std::fwrite(SIGNATURE, 1, sizeof SIGNATURE, out) == sizeof SIGNATURE &&
           write_chunk(out, "IHDR", ihdr, sizeof ihdr) &&
           write_chunk(out, "IDAT", packed.data(), packed_size) &&
           write_chunk(out, "IEND", nullptr, 0);
}

bool write_png_file(const char* path, int width, int height, const uint8_t* rgb, bool replace) {
    // Checked before open, so a refused size neither creates nor truncates a file.
    if (!image_fits(width, height)) return false;
    int flags = O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL);
    int fd = open(path, flags, NEW_FILE_MODE);
    if (fd < 0) return false;
    std::FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        // A failed fdopen leaves fd with the caller; after success fclose closes it.
        close(fd);
        return false;
    }
    bool ok = write_png(out, width, height, rgb);
    // fclose comes first so that it runs even after a failed write; it also reports errors in
    // flushing buffered data.
    return std::fclose(out) == 0 && ok;
}

} // namespace win
