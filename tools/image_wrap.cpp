/*
 * Builds disk images in memory from raw sector bytes and a Geometry. Most container functions
 * write a header and append the caller's bytes unchanged; the D88 one puts a record before each
 * sector and may reorder a track. The partition functions make a disk that can then go through a
 * hard disk wrapper. Nothing compares the length of the raw bytes with the geometry, so the caller
 * keeps the two in step.
 */
#include "tools/image_wrap.h"

#include <algorithm>
#include <cstring>

namespace wrap {

namespace {

constexpr size_t ANEX_HEADER = 4096;
constexpr size_t NHD_HEADER = 0x200, THD_HEADER = 0x100, DIM_HEADER = 0x100, DIM_ID_AT = 0xAB;
constexpr size_t D88_HEADER = 0x2B0, D88_RECORD = 16;
constexpr size_t NFD_MAP = 0x120, NFD_TRACKS = 163, NFD_SLOTS = 26, NFD_ENTRY = 16;
constexpr uint8_t NFD_PDA_2HD = 0x90, NFD_UNUSED = 0xFF;
constexpr size_t IPL_SIGNATURE_AT = 0x1FE, ENTRY = 32, NAME_AT = 0x10, NAME_SIZE = 16;

void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
void append(Bytes& to, const Bytes& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// The smallest n for which 128 << n reaches the sector size: 256 gives 1, 512 gives 2, 1024 gives
// 3. A size between two powers is rounded up.
uint8_t size_code(uint32_t sector_size) {
    uint8_t n = 0;
    while ((128u << n) < sector_size)
        ++n;
    return n;
}

// Sector numbers of a track in the order they are stored.
std::vector<uint32_t> track_order(uint32_t sectors, bool scrambled) {
    std::vector<uint32_t> order;
    for (uint32_t r = 1; r <= sectors; ++r)
        order.push_back(r);
    // A stable partition keeps each half ascending, so 8 sectors come out as 2, 4, 6, 8, 1, 3, 5,
    // 7.
    if (scrambled)
        std::stable_partition(order.begin(), order.end(), [](uint32_t r) { return r % 2 == 0; });
    return order;
}

} // namespace

Bytes anex_header(const Geometry& g, uint32_t type) {
    Bytes h(ANEX_HEADER, 0);
    put32(h, 0x04, type);
    put32(h, 0x08, ANEX_HEADER);
    put32(h, 0x0C, static_cast<uint32_t>(g.bytes()));
    put32(h, 0x10, g.sector_size);
    put32(h, 0x14, g.sectors);
    put32(h, 0x18, g.heads);
    put32(h, 0x1C, g.cylinders);
    return h;
}

Bytes fdi(const Bytes& raw, const Geometry& g, uint32_t type) {
    Bytes out = anex_header(g, type);
    append(out, raw);
    return out;
}

Bytes hdi(const Bytes& disk, const Geometry& g) {
    return fdi(disk, g, 0);
}

Bytes nhd(const Bytes& disk, const Geometry& g) {
    Bytes out(NHD_HEADER, 0);
    std::memcpy(out.data(), "T98HDDIMAGE.R0", 14);
    put32(out, 0x110, NHD_HEADER);
    put32(out, 0x114, g.cylinders);
    put16(out, 0x118, g.heads);
    put16(out, 0x11A, g.sectors);
    put16(out, 0x11C, g.sector_size);
    append(out, disk);
    return out;
}

Bytes thd(const Bytes& disk, uint32_t cylinders) {
    Bytes out(THD_HEADER, 0);
    put16(out, 0, cylinders);
    append(out, disk);
    return out;
}

Bytes dim(const Bytes& raw, uint8_t media_type) {
    Bytes out(DIM_HEADER, 0);
    out[0] = media_type;
    std::fill(out.begin() + 1, out.begin() + DIM_ID_AT, 1);
    std::memcpy(out.data() + DIM_ID_AT, "DIFC HEADER", 11);
    append(out, raw);
    return out;
}

Bytes d88(const Bytes& raw, const Geometry& g, uint8_t media, bool scrambled) {
    Bytes out(D88_HEADER, 0);
    std::memcpy(out.data(), "ZVTEST", 6);
    out[0x1B] = media;
    const uint32_t tracks = g.cylinders * g.heads;
    for (uint32_t t = 0; t < tracks; ++t) {
        // The track's offset is the size so far, so it is taken before its records are appended:
        // track 0 starts at 0x2B0. The table ends with the header, which leaves room for (0x2B0 -
        // 0x20) / 4 = 164 tracks; more would write over sector data.
        put32(out, 0x20 + 4 * t, static_cast<uint32_t>(out.size()));
        for (uint32_t r : track_order(g.sectors, scrambled)) {
            Bytes rec(D88_RECORD, 0);
            rec[0] = static_cast<uint8_t>(t / g.heads);
            rec[1] = static_cast<uint8_t>(t % g.heads);
            rec[2] = static_cast<uint8_t>(r);
            rec[3] = size_code(g.sector_size);
            put16(rec, 4, g.sectors);
            put16(rec, 0xE, g.sector_size);
            append(out, rec);
            // Sector numbers start at 1 and the raw bytes are in ascending order, whatever order
            // the records take. With 8 sectors of 1024 bytes, sector 2 of track 1 is read from (8
            // + 2 - 1) * 1024 = 9216.
            const size_t at = (size_t{t} * g.sectors + r - 1) * g.sector_size;
            out.insert(out.end(), raw.begin() + static_cast<long>(at),
                       raw.begin() + static_cast<long>(at + g.sector_size));
        }
    }
    put32(out, 0x1C, static_cast<uint32_t>(out.size()));
    return out;
}

Bytes nfd(const Bytes& raw, const Geometry& g, bool compact) {
    const size_t tracks = compact ? size_t{g.cylinders} * g.heads : NFD_TRACKS;
    const size_t slots = compact ? g.sectors : NFD_SLOTS;
    const size_t header = NFD_MAP + tracks * slots * NFD_ENTRY + NFD_ENTRY;
    Bytes out(header, 0);
    std::memcpy(out.data(), "T98FDDIMAGE.R0", 14);
    put32(out, 0x110, static_cast<uint32_t>(header));
    out[0x115] = static_cast<uint8_t>(g.heads);
    for (size_t t = 0; t < tracks; ++t)
        for (size_t s = 0; s < slots; ++s) {
            const size_t at = NFD_MAP + (t * slots + s) * NFD_ENTRY;
            // Slots beyond the disk's tracks or sectors are marked unused: in the full map a 77 x
            // 2 x 8 floppy fills 8 of 26 slots in 154 of 163 tracks.
            if (t >= size_t{g.cylinders} * g.heads || s >= g.sectors) {
                out[at] = NFD_UNUSED;
                continue;
            }
            out[at] = static_cast<uint8_t>(t / g.heads);
            out[at + 1] = static_cast<uint8_t>(t % g.heads);
            out[at + 2] = static_cast<uint8_t>(s + 1);
            out[at + 3] = size_code(g.sector_size);
            out[at + 4] = 1; // MFM
            out[at + 0xA] = NFD_PDA_2HD;
        }
    append(out, raw);
    return out;
}

Bytes partition_sectors(const Geometry& g, const std::vector<Partition>& parts) {
    Bytes out(2 * size_t{g.sector_size}, 0);
    // The signature ends the boot sector, but no later than offset 511: 256-byte sectors have it
    // at 254 and 255, larger ones of 512 or 1024 at 510 and 511.
    const size_t boot_end = std::min<size_t>(g.sector_size, IPL_SIGNATURE_AT + 2);
    out[0] = 0xEB; // a jump over the name, as IPLs begin
    out[1] = 0x0A;
    out[2] = 0x90;
    std::memcpy(out.data() + 4, "IPL1", 4);
    out[boot_end - 2] = 0x55;
    out[boot_end - 1] = 0xAA;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The entries fill the second sector from its start, so 256-byte sectors have room for 8
        // partitions and 512-byte ones for 16.
        const size_t at = g.sector_size + i * ENTRY;
        const Partition& p = parts[i];
        out[at] = p.mid;
        out[at + 1] = p.sid;
        put16(out, at + 0x06, p.start_cylinder); // IPL at the partition's start
        put16(out, at + 0x0A, p.start_cylinder);
        put16(out, at + 0x0E, p.end_cylinder);
        std::memset(out.data() + at + NAME_AT, ' ', NAME_SIZE);
        std::memcpy(out.data() + at + NAME_AT, p.name.data(), std::min(p.name.size(), NAME_SIZE));
    }
    return out;
}

Bytes partitioned_disk(const Geometry& g, const std::vector<Partition>& parts) {
    Bytes disk(g.bytes(), 0);
    // The table takes two sectors, so the geometry must hold at least that many.
    Bytes head = partition_sectors(g, parts);
    std::copy(head.begin(), head.end(), disk.begin());
    return disk;
}

} // namespace wrap
