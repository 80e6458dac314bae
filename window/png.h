// A minimal PNG writer: 8-bit RGB, one zlib-compressed image chunk.
#pragma once
#include <cstdint>
#include <cstdio>

namespace win {

// rgb holds height rows of width x 3 bytes. False when the image is empty or a write fails.
bool write_png(std::FILE* out, int width, int height, const uint8_t* rgb);

// The same into a file at path: replacing one that is there, or only as a new file.
bool write_png_file(const char* path, int width, int height, const uint8_t* rgb, bool replace);

} // namespace win
