/*
 * Bounds every read by the source's size before its callback runs, and wraps plain memory as such
 * a source.
 */
#include "disk/source.h"

#include <cstring>

namespace disk {

bool read_exact(const Source& source, uint64_t offset, size_t length, uint8_t* out) {
    // Subtracting avoids the overflow that offset + length could have.
    if (offset > source.size || length > source.size - offset) return false;
    if (length == 0) return true;
    return source.read_at && source.read_at(offset, out, length);
}

Source memory_source(const uint8_t* data, size_t size) {
    Source s;
    s.size = size;
    s.read_at = [data](uint64_t offset, uint8_t* out, size_t length) {
        std::memcpy(out, data + offset, length);
        return true;
    };
    return s;
}

} // namespace disk
