#include "disk/partition.h"

#include <algorithm>
#include <iterator>

#include "disk/fat.h"
#include "disk/le.h"

namespace disk {

namespace {

constexpr size_t ENTRY = 32, MAX_ENTRIES = MAX_PARTITIONS;
constexpr size_t MID = 0x00, SID = 0x01, START_SECTOR = 0x08, START_HEAD = 0x09,
                 START_CYLINDER = 0x0A, USED_FIELDS_END = 0x10;
constexpr uint8_t SYSTEM_MASK = 0x7F;
constexpr uint8_t DOS_MID_FIRST = 0x20, DOS_MID_LAST = 0x2F;
constexpr uint8_t DOS_SIDS[] = {0x01, 0x11, 0x21}; // FAT12, FAT16 < 32 MB, FAT16
constexpr uint8_t FAT32_SID = 0x61;

// A raw hard disk does not store its geometry: the sector sizes and the heads and sectors per
// track of the PC-98's SASI, IDE and SCSI disks are tried in turn.
constexpr uint32_t RAW_SECTOR_SIZES[] = {512, 256};
constexpr uint32_t RAW_HEADS[] = {8, 16, 4, 6, 15, 2};
constexpr uint32_t RAW_SECTORS[] = {17, 33, 25, 32, 63, 26, 8, 16};

struct Start {
    size_t index; // 0-based entry
    uint32_t cylinder, head, sector;
};

std::string partition_name(size_t index) {
    return "partition " + std::to_string(index + 1);
}

bool is_dos(const uint8_t* e) {
    uint8_t mid = e[MID] & SYSTEM_MASK, sid = e[SID] & SYSTEM_MASK;
    return (mid >= DOS_MID_FIRST && mid <= DOS_MID_LAST) ||
           std::find(std::begin(DOS_SIDS), std::end(DOS_SIDS), sid) != std::end(DOS_SIDS) ||
           sid == FAT32_SID; // searched, to be refused by its boot sector with the FAT32 line
}

// The MS-DOS entries of the table in physical sector 1; other systems' entries are passed by.
std::vector<Start> dos_entries(const Source& s, const Disk& d, uint32_t sector_size) {
    std::vector<Start> out;
    const size_t count = std::min<size_t>(MAX_ENTRIES, sector_size / ENTRY);
    std::vector<uint8_t> table(count * ENTRY);
    if (!d.view.read(s, sector_size, table.size(), table.data())) return out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = &table[i * ENTRY];
        bool used = std::any_of(e, e + USED_FIELDS_END, [](uint8_t b) { return b != 0; });
        if (used && is_dos(e))
            out.push_back({i, le16(e + START_CYLINDER), e[START_HEAD], e[START_SECTOR]});
    }
    return out;
}

// A FAT boot sector at disk byte `at`; *why tells why not, when it is asked for.
bool holds_fat(const Source& s, const Disk& d, uint64_t at, std::string* why = nullptr) {
    uint8_t boot[BPB_BYTES];
    Layout layout;
    std::string ignored;
    if (!d.view.read(s, at, sizeof boot, boot)) return false;
    return parse_bpb(boot, &layout, why != nullptr ? why : &ignored);
}

bool is_fat32_line(const std::string& why) {
    return why.rfind("the file system is FAT32", 0) == 0;
}

uint64_t start_byte(const Start& p, uint64_t heads, uint64_t sectors, uint64_t sector_size) {
    return ((p.cylinder * heads + p.head) * sectors + p.sector) * sector_size;
}

// Partitions of a disk whose geometry the container gives; false with one line when one of
// them starts outside the disk (a table that cannot be right: the disk is refused).
bool known_geometry(const Disk& d, const std::vector<Start>& starts, std::vector<VolumeAt>* out,
                    std::string* error) {
    for (const Start& p : starts) {
        if (p.head >= d.heads || p.sector >= d.sectors || p.cylinder >= d.cylinders) {
            *error = partition_name(p.index) + " starts at cylinder " + std::to_string(p.cylinder) +
                     ", head " + std::to_string(p.head) + ", sector " + std::to_string(p.sector) +
                     ", outside the disk's " + std::to_string(d.cylinders) + " cylinders, " +
                     std::to_string(d.heads) + " heads and " + std::to_string(d.sectors) +
                     " sectors";
            return false;
        }
        out->push_back({partition_name(p.index), start_byte(p, d.heads, d.sectors, d.sector_size),
                        static_cast<unsigned>(p.index + 1)});
    }
    return true;
}

// Partitions of a raw hard disk: the first geometry under which every MS-DOS partition begins
// with a FAT boot sector.
bool guessed_geometry(const Source& s, const Disk& d, std::vector<VolumeAt>* out) {
    for (uint32_t ss : RAW_SECTOR_SIZES) {
        std::vector<Start> starts = dos_entries(s, d, ss);
        if (starts.empty()) continue;
        for (uint32_t heads : RAW_HEADS)
            for (uint32_t spt : RAW_SECTORS) {
                bool all = std::all_of(starts.begin(), starts.end(), [&](const Start& p) {
                    std::string why;
                    return p.head < heads && p.sector < spt &&
                           (holds_fat(s, d, start_byte(p, heads, spt, ss), &why) ||
                            is_fat32_line(why));
                });
                if (!all) continue;
                for (const Start& p : starts)
                    out->push_back({partition_name(p.index), start_byte(p, heads, spt, ss),
                                    static_cast<unsigned>(p.index + 1)});
                return true;
            }
    }
    return false;
}

} // namespace

bool find_volumes(const Source& s, const Disk& d, std::vector<VolumeAt>* out,
                  std::vector<std::string>* problems, std::string* error) {
    out->clear();
    if (d.floppy) {
        out->push_back({"", 0});
        return true;
    }
    if (d.sector_size != 0) {
        if (!known_geometry(d, dos_entries(s, d, d.sector_size), out, error)) return false;
    } else if (holds_fat(s, d, 0)) {
        out->push_back({"", 0}); // a bare FAT volume
        return true;
    } else {
        guessed_geometry(s, d, out);
    }
    if (!out->empty() || !problems->empty()) return true;
    std::string why;
    if (holds_fat(s, d, 0, &why)) { // a hard disk formatted without partitions
        out->push_back({"", 0});
        return true;
    }
    if (is_fat32_line(why))
        *error = why;
    else if (d.sector_size != 0)
        *error = "the " + d.kind + " holds no MS-DOS partition and no FAT boot sector at its start";
    else if (d.kind == "raw hard-disk image")
        *error = "no geometry of the usual hard disks puts a FAT boot sector at the start of the "
                 "partitions of this raw hard-disk image";
    else
        *error = "not a disk image zvedit reads: no container header it knows, no PC-98 "
                 "partition table, no FAT boot sector, and " +
                 std::to_string(s.size) + " bytes is no floppy size";
    return false;
}

} // namespace disk
