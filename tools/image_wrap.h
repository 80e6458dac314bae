// Wraps raw disk bytes into the PC-98 emulators' containers and writes PC-98 partition tables,
// from the published layouts alone: the fixtures of the image tests, fuzz seeds and the bench.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/le.h"

namespace wrap {

using Bytes = std::vector<uint8_t>;

// Little-endian fields and FAT12 entries written into a byte buffer at an offset.
inline void put16(Bytes& b, size_t at, uint32_t v) {
    disk::put_le16(&b[at], v);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
    disk::put_le32(&b[at], v);
}
inline uint32_t get16(const Bytes& b, size_t at) {
    return disk::le16(&b[at]);
}
inline uint32_t get32(const Bytes& b, size_t at) {
    return disk::le32(&b[at]);
}
inline void put_fat12(Bytes& b, size_t fat_at, uint32_t n, uint32_t v) {
    disk::put_fat12(&b[fat_at], n, v);
}

struct Geometry {
    uint32_t cylinders, heads, sectors, sector_size;
    uint64_t bytes() const { return uint64_t{cylinders} * heads * sectors * sector_size; }
};

constexpr Geometry FLOPPY_2HD{77, 2, 8, 1024};
constexpr Geometry FLOPPY_1440{80, 2, 18, 512};
constexpr Geometry FLOPPY_720{80, 2, 9, 512};

constexpr uint32_t FDI_2HD = 0x90, FDI_1440 = 0x30, FDI_2DD = 0x10;
constexpr uint8_t D88_2DD = 0x10, D88_2HD = 0x20;

// The 4096-byte Anex86 header: FDI with a floppy type, HDI with type 0.
Bytes anex_header(const Geometry& g, uint32_t type);
Bytes fdi(const Bytes& raw, const Geometry& g, uint32_t type);
Bytes hdi(const Bytes& disk, const Geometry& g);
Bytes nhd(const Bytes& disk, const Geometry& g);
Bytes thd(const Bytes& disk, uint32_t cylinders); // 8 heads, 33 sectors of 256 bytes
Bytes dim(const Bytes& raw, uint8_t media_type);
// Every track's sectors stored in the order 2, 4, 6, ..., 1, 3, 5, ... when `scrambled`.
Bytes d88(const Bytes& raw, const Geometry& g, uint8_t media, bool scrambled);
// Revision 0 with the 163 x 26 slot map of T98-Next, or with one slot for each sector of the
// disk when `compact` (a small image for fuzz seeds).
Bytes nfd(const Bytes& raw, const Geometry& g, bool compact = false);

struct Partition {
    uint16_t start_cylinder, end_cylinder;
    uint8_t mid = 0xA0, sid = 0xA1; // bootable MS-DOS, active FAT12
    std::string name = "MS-DOS";
};
// Physical sectors 0 and 1 of a PC-98 hard disk: an IPL marked "IPL1" and the partition table.
Bytes partition_sectors(const Geometry& g, const std::vector<Partition>& parts);
// A zero-filled disk with that table.
Bytes partitioned_disk(const Geometry& g, const std::vector<Partition>& parts);

} // namespace wrap
