// The holding file as the image reader sees it: a length and reads at an offset, so that only
// the bytes a search needs are read, and a file in memory can stand in for it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace disk {

struct Source {
    uint64_t size = 0;
    // Fill `out` with `length` bytes from `offset`; false when the read fails.
    std::function<bool(uint64_t offset, uint8_t* out, size_t length)> read_at;
};

// Read exactly `length` bytes at `offset`; false when any of them lies outside the source or
// the read fails. Nothing outside the source is ever asked for.
bool read_exact(const Source& source, uint64_t offset, size_t length, uint8_t* out);

// An open file, read with pread; each byte read is added to *bytes_read when it is given.
Source file_source(int fd, uint64_t size, uint64_t* bytes_read = nullptr);

// Bytes in memory, which must outlive the source.
Source memory_source(const uint8_t* data, size_t size);

} // namespace disk
