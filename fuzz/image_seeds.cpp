#include "fuzz/image_seeds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/image_wrap.h"

namespace {

using wrap::Bytes;

constexpr uint32_t SECTOR = 256, VOLUME_SECTORS = 16, ROOT_ENTRIES = 16, ENTRY = 32;
constexpr uint32_t FAT_AT = 1 * SECTOR, ROOT_AT = 3 * SECTOR, DATA_AT = 5 * SECTOR;
constexpr uint8_t MEDIA = 0xF8, ATTR_LABEL = 0x08, ATTR_LONG = 0x0F, ATTR_FOLDER = 0x10,
                  ATTR_ARCHIVE = 0x20, DELETED = 0xE5;
constexpr uint16_t END = 0xFFF;
// Folder GAMES in cluster 2; SAVEDATA.ZV in clusters 3, 5, 6; FONT.ZV in cluster 4.
constexpr uint16_t GAMES = 2, SAVE_FIRST = 3, FONT_FIRST = 4;
constexpr uint32_t SAVE_SIZE = 700, FONT_SIZE = 100;
const wrap::Geometry DISK{2, 2, 8, SECTOR}; // the partitioned disks: cylinder 1 holds the volume

using wrap::put16;
using wrap::put32;

void fat12(Bytes& b, uint32_t n, uint32_t v) {
    wrap::put_fat12(b, FAT_AT, n, v);
}

void entry(Bytes& b, size_t at, const char* name11, uint8_t attr, uint16_t first, uint32_t size) {
    std::memcpy(&b[at], name11, 11);
    b[at + 0x0B] = attr;
    put16(b, at + 0x1A, first);
    put32(b, at + 0x1C, size);
}

Bytes volume() {
    Bytes b(size_t{VOLUME_SECTORS} * SECTOR, 0);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(&b[3], "ZVSEED  ", 8);
    put16(b, 0x0B, SECTOR);
    b[0x0D] = 1;       // sectors per cluster
    put16(b, 0x0E, 1); // reserved
    b[0x10] = 2;       // FATs of one sector each
    put16(b, 0x11, ROOT_ENTRIES);
    put16(b, 0x13, VOLUME_SECTORS);
    b[0x15] = MEDIA;
    put16(b, 0x16, 1);
    fat12(b, 0, 0xF00 | MEDIA);
    fat12(b, 1, END);
    fat12(b, GAMES, END);
    fat12(b, SAVE_FIRST, 5);
    fat12(b, 5, 6);
    fat12(b, 6, END);
    fat12(b, FONT_FIRST, END);
    std::memcpy(&b[FAT_AT + SECTOR], &b[FAT_AT], SECTOR); // the second FAT, as DOS keeps it
    entry(b, ROOT_AT, "ZVSEED     ", ATTR_LABEL, 0, 0);
    entry(b, ROOT_AT + ENTRY, "\x41g\0a\0m\0e\0s\0", ATTR_LONG, 0, 0);
    entry(b, ROOT_AT + 2 * ENTRY, "GAMES      ", ATTR_FOLDER, GAMES, 0);
    entry(b, ROOT_AT + 3 * ENTRY,
          "\xe5"
          "AVEDATAZV ",
          ATTR_ARCHIVE, 7, SAVE_SIZE);
    const size_t games = DATA_AT + (GAMES - 2) * SECTOR;
    entry(b, games, ".          ", ATTR_FOLDER, GAMES, 0);
    entry(b, games + ENTRY, "..         ", ATTR_FOLDER, 0, 0);
    entry(b, games + 2 * ENTRY, "SAVEDATAZV ", ATTR_ARCHIVE, SAVE_FIRST, SAVE_SIZE);
    entry(b, games + 3 * ENTRY, "FONT    ZV ", ATTR_ARCHIVE, FONT_FIRST, FONT_SIZE);
    b[games + 4 * ENTRY] = DELETED;
    for (uint32_t i = 0; i < SAVE_SIZE + FONT_SIZE; ++i)
        b[DATA_AT + SECTOR + i] = static_cast<uint8_t>(i * 7);
    return b;
}

// A disk of DISK's geometry: its partition table, the volume at cylinder 1.
Bytes partitioned(const Bytes& vol) {
    Bytes disk = wrap::partitioned_disk(DISK, {{1, 1}});
    std::copy(vol.begin(), vol.end(), disk.begin() + DISK.heads * DISK.sectors * DISK.sector_size);
    return disk;
}

} // namespace

bool write_seed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void write_image_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const Bytes vol = volume();
    const wrap::Geometry floppy{2, 2, 4, SECTOR};
    const Bytes disk = partitioned(vol);
    const std::pair<const char*, Bytes> seeds[] = {
        {"bare", vol},
        {"fdi", wrap::fdi(vol, floppy, wrap::FDI_2HD)},
        {"d88", wrap::d88(vol, floppy, wrap::D88_2HD, true)},
        {"nfd", wrap::nfd(vol, floppy, true)},
        {"dim", wrap::dim(vol, 0x11)},
        {"hdi", wrap::hdi(disk, DISK)},
        {"nhd", wrap::nhd(disk, DISK)},
        {"raw-disk", disk},
    };
    for (const auto& [name, bytes] : seeds)
        write_seed(folder / name, bytes);
}
