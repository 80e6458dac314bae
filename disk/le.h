// Little-endian fields of on-disk structures (disk images and the save's records alike), and
// arithmetic that cannot overflow unnoticed.
#pragma once
#include <cstdint>

namespace disk {

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void put_le16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
    put_le16(p, v & 0xFFFF);
    put_le16(p + 2, v >> 16);
}
// Entry n of a FAT12 table: twelve bits, two entries to three bytes.
inline void put_fat12(uint8_t* table, uint32_t n, uint32_t v) {
    uint8_t* p = table + n + n / 2;
    if (n & 1) {
        p[0] = static_cast<uint8_t>((p[0] & 0x0F) | (v << 4));
        p[1] = static_cast<uint8_t>(v >> 4);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>((p[1] & 0xF0) | ((v >> 8) & 0x0F));
    }
}

// a * b into *out; false when it does not fit in 64 bits.
inline bool mul_fits(uint64_t a, uint64_t b, uint64_t* out) {
    return !__builtin_mul_overflow(a, b, out);
}

inline bool power_of_two(uint64_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace disk
