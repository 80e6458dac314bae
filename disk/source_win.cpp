#include "disk/source.h"

#include <io.h>
#include <windows.h>

namespace disk {

// Reads at an offset through the file's handle, as pread does: the file position is left alone.
Source file_source(int fd, uint64_t size, uint64_t* bytes_read) {
    Source s;
    s.size = size;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    s.read_at = [h, bytes_read](uint64_t offset, uint8_t* out, size_t length) {
        constexpr size_t CHUNK = 1u << 30; // ReadFile takes a 32-bit length
        while (length > 0) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD n = 0;
            DWORD want = static_cast<DWORD>(length < CHUNK ? length : CHUNK);
            if (!ReadFile(h, out, want, &n, &at) || n == 0) return false;
            if (bytes_read != nullptr) *bytes_read += n;
            out += n;
            offset += n;
            length -= n;
        }
        return true;
    };
    return s;
}

} // namespace disk
