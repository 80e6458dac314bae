/*
 * Builds a source over a descriptor with pread, which leaves the file position alone.
 */
#include "disk/source.h"

#include <cerrno>
#include <unistd.h>

namespace disk {

Source file_source(int fd, uint64_t size, uint64_t* bytes_read) {
    Source s;
    s.size = size;
    s.read_at = [fd, bytes_read](uint64_t offset, uint8_t* out, size_t length) {
        while (length > 0) {
            ssize_t n = pread(fd, out, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file ended before the requested bytes were filled, so a short read
            // counts as failure.
            if (n <= 0) return false;
            if (bytes_read != nullptr) *bytes_read += static_cast<uint64_t>(n);
            out += n;
            offset += static_cast<uint64_t>(n);
            length -= static_cast<size_t>(n);
        }
        return true;
    };
    return s;
}

} // namespace disk
