/*
 * Builds FAT12 volumes in memory, wraps them as disk images and writes them as seed files. A
 * layout is worked out once from the two files' sizes and the volume shape, and the boot sector,
 * FATs, folder entries and file bytes are all placed by it. The finished volume then goes through
 * a table of wrappers indexed by kind, which put a floppy or partitioned hard disk container
 * around it where the kind has one. Damaged seeds change either the volume before wrapping or the
 * image after it, at fixed offsets that hold only for the small shape and the seed file sizes.
 */
#include "fuzz/image_seeds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/demo_data.h"
#include "tools/image_wrap.h"

namespace fuzzin {

namespace {

// Sixteen entries of 32 bytes make 512 bytes, so the root folder fills two sectors of 256 or one
// of 512 exactly.
constexpr uint32_t ROOT_ENTRIES = 16, ENTRY = 32, HEADS = 2, FATS = 2;
constexpr uint8_t MEDIA = 0xF8, ATTR_LABEL = 0x08, ATTR_LONG = 0x0F, ATTR_FOLDER = 0x10,
                  ATTR_ARCHIVE = 0x20, DELETED = 0xE5;
// END is the 12-bit end-of-chain mark. Clusters are numbered from 2 because the first two FAT
// entries are reserved.
constexpr uint16_t END = 0xFFF, FIRST_CLUSTER = 2;
// In the small volume the live chains take clusters 2 to 6, so 7 is free there.
constexpr uint32_t DELETED_FIRST = 7;     // the deleted root entry's cluster: another file's once
constexpr uint32_t DISK_TRACK_FACTOR = 2; // a hard disk's track holds two floppy tracks
// With 256-byte sectors these sizes give the save three clusters and the font one. The save must
// be longer than a sector to have a second piece.
constexpr uint32_t SEED_SAVE_SIZE = 700, SEED_FONT_SIZE = 100, PATTERN_STEP = 7;

using wrap::put16;
using wrap::put32;

// Rounds up: 700 bytes in sectors of 256 give 955 / 256 = 3. A zero `a` gives 0; `b` must not be
// zero.
uint32_t ceil_div(uint64_t a, uint64_t b) {
    return static_cast<uint32_t>((a + b - 1) / b);
}

void entry(Bytes& b, size_t at, const char* name11, uint8_t attr, uint32_t first, uint32_t size) {
    // Copies exactly 11 bytes with no terminator, so a name must be padded to the full 8+3
    // characters and may hold NUL bytes.
    std::memcpy(&b[at], name11, 11);
    b[at + 0x0B] = attr;
    put16(b, at + 0x1A, first);
    put32(b, at + 0x1C, size);
}

// Where each part of the volume lies, in sectors and clusters.
struct Layout {
    uint32_t sector, fat_sectors, root_sectors, total;
    uint32_t save_clusters, font_clusters;
    uint32_t games() const { return FIRST_CLUSTER; }
    uint32_t save_first() const { return games() + 1; }
    uint32_t font_first() const { return save_first() + 1; }
    // Lies behind the font, which is what splits the save: for the small seeds the save takes 3, 5
    // and 6 and the font 4.
    uint32_t save_rest() const { return font_first() + font_clusters; } // the save's second piece
    uint32_t clusters() const { return 1 + save_clusters + font_clusters; }
    size_t fat_at() const { return sector; }
    size_t root_at() const { return fat_at() + size_t{FATS} * fat_sectors * sector; }
    size_t data_at() const { return root_at() + size_t{root_sectors} * sector; }
    // Cluster 2 is the first in the data area; in the small volume cluster 5 lies at 1280 + 3 *
    // 256 = 2048. A `c` below 2 would wrap round.
    size_t cluster_at(uint32_t c) const { return data_at() + size_t{c - FIRST_CLUSTER} * sector; }
};

// The whole disk cylinder (both heads of a hard disk's track) that volumes are rounded up to.
uint32_t cylinder_sectors(VolumeShape shape) {
    // One such cylinder is also two whole floppy cylinders, so a rounded volume fills either
    // geometry without a partly used track.
    return HEADS * DISK_TRACK_FACTOR * shape.sectors_per_track;
}

Layout layout(size_t save, size_t font, VolumeShape shape) {
    Layout l{shape.sector,
             0,
             ceil_div(ROOT_ENTRIES * ENTRY, shape.sector),
             0,
             ceil_div(save, shape.sector),
             ceil_div(font, shape.sector)};
    // An entry takes 12 bits, and the added byte makes up for the halving that rounds down: 7
    // entries need 10.5 bytes, and 7 * 3 / 2 + 1 gives 11.
    l.fat_sectors = ceil_div((l.clusters() + FIRST_CLUSTER) * 3 / 2 + 1, shape.sector);
    const uint32_t used = 1 + FATS * l.fat_sectors + l.root_sectors + l.clusters();
    // The small seeds use 1 + 2 + 2 + 5 = 10 sectors, rounded up to one cylinder of 16, or 4096
    // bytes.
    l.total = ceil_div(used, cylinder_sectors(shape)) * cylinder_sectors(shape);
    return l;
}

void boot_sector(Bytes& b, const Layout& l) {
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(&b[3], "ZVSEED  ", 8);
    put16(b, 0x0B, l.sector);
    b[0x0D] = 1;       // sectors per cluster
    put16(b, 0x0E, 1); // reserved
    b[0x10] = FATS;
    put16(b, 0x11, ROOT_ENTRIES);
    put16(b, 0x13, l.total);
    b[0x15] = MEDIA;
    put16(b, 0x16, l.fat_sectors);
}

// A chain of `count` clusters from `first`, ending with `last` (END or where it goes on).
void chain(Bytes& b, const Layout& l, uint32_t first, uint32_t count, uint32_t last) {
    // The last cluster gets `last` in place of its successor; a count of 0 writes nothing.
    for (uint32_t c = first; c < first + count; ++c)
        wrap::put_fat12(b, l.fat_at(), c, c + 1 == first + count ? last : c + 1);
}

void fats(Bytes& b, const Layout& l) {
    wrap::put_fat12(b, l.fat_at(), 0, 0xF00 | MEDIA);
    wrap::put_fat12(b, l.fat_at(), 1, END);
    wrap::put_fat12(b, l.fat_at(), l.games(), END);
    // The save's first cluster is a chain of its own that jumps over the font. In the small volume
    // the entries become 3 to 5, 5 to 6 and 6 to END, with 4 to END for the font.
    chain(b, l, l.save_first(), 1, l.save_clusters > 1 ? l.save_rest() : END);
    chain(b, l, l.font_first(), l.font_clusters, END);
    if (l.save_clusters > 1) chain(b, l, l.save_rest(), l.save_clusters - 1, END);
    const size_t fat_bytes = size_t{l.fat_sectors} * l.sector;
    // Has to come after every entry is set, since the copy is taken from the finished first FAT.
    std::memcpy(&b[l.fat_at() + fat_bytes], &b[l.fat_at()], fat_bytes); // the second, as DOS
}

void folders(Bytes& b, const Layout& l, uint32_t save_size, uint32_t font_size) {
    const size_t root = l.root_at();
    entry(b, root, "ZVSEED     ", ATTR_LABEL, 0, 0);
    // A long-name entry keeps its sequence byte and five UTF-16 letters where a short entry has
    // its name, hence the NULs between the letters.
    entry(b, root + ENTRY, "\x41g\0a\0m\0e\0s\0", ATTR_LONG, 0, 0);
    entry(b, root + 2 * ENTRY, "GAMES      ", ATTR_FOLDER, l.games(), 0);
    // The name is split into two literals because the A after \xe5 is a hex digit and would be
    // read as part of the escape.
    entry(b, root + 3 * ENTRY,
          "\xe5"
          "AVEDATAZV ",
          ATTR_ARCHIVE, DELETED_FIRST, save_size);
    const size_t games = l.cluster_at(l.games());
    entry(b, games, ".          ", ATTR_FOLDER, l.games(), 0);
    // A first cluster of 0 in the parent entry stands for the root folder, which has no cluster
    // number.
    entry(b, games + ENTRY, "..         ", ATTR_FOLDER, 0, 0);
    entry(b, games + 2 * ENTRY, "SAVEDATAZV ", ATTR_ARCHIVE, l.save_first(), save_size);
    entry(b, games + 3 * ENTRY, "FONT    ZV ", ATTR_ARCHIVE, l.font_first(), font_size);
    // Only the mark is set. The entry after it stays zero, which ends the folder.
    b[games + 4 * ENTRY] = DELETED;
}

} // namespace

Bytes volume(const Bytes& save, const Bytes& font, VolumeShape shape) {
    const Layout l = layout(save.size(), font.size(), shape);
    Bytes b(size_t{l.total} * l.sector, 0);
    boot_sector(b, l);
    fats(b, l);
    folders(b, l, static_cast<uint32_t>(save.size()), static_cast<uint32_t>(font.size()));
    // For 700 bytes, 256 go to cluster 3 and the other 444 to clusters 5 and 6. A save of one
    // sector or less leaves the second copy empty.
    const size_t first_piece = std::min<size_t>(save.size(), l.sector);
    std::copy(save.begin(), save.begin() + static_cast<long>(first_piece),
              b.begin() + static_cast<long>(l.cluster_at(l.save_first())));
    std::copy(save.begin() + static_cast<long>(first_piece), save.end(),
              b.begin() + static_cast<long>(l.cluster_at(l.save_rest())));
    std::copy(font.begin(), font.end(),
              b.begin() + static_cast<long>(l.cluster_at(l.font_first())));
    return b;
}

namespace {

wrap::Geometry floppy(const Bytes& vol, VolumeShape shape) {
    const uint32_t track = shape.sectors_per_track;
    return {ceil_div(vol.size(), size_t{HEADS} * track * shape.sector), HEADS, track, shape.sector};
}

// A hard disk whose first cylinder holds the partition table and the rest the volume.
wrap::Geometry hard_disk(const Bytes& vol, VolumeShape shape) {
    const uint32_t track = DISK_TRACK_FACTOR * shape.sectors_per_track;
    // The small volume's 4096 bytes fill one cylinder of 2 * 8 * 256, so its disk has two
    // cylinders.
    return {1 + ceil_div(vol.size(), size_t{HEADS} * track * shape.sector), HEADS, track,
            shape.sector};
}

Bytes partitioned(const Bytes& vol, const wrap::Geometry& g) {
    const uint16_t last = static_cast<uint16_t>(g.cylinders - 1);
    Bytes disk = wrap::partitioned_disk(g, {{1, last}});
    // Skips one whole cylinder, so the volume starts at cylinder 1, where the partition entry says
    // it does.
    std::copy(vol.begin(), vol.end(), disk.begin() + g.heads * g.sectors * g.sector_size);
    return disk;
}

constexpr uint8_t DIM_256 = 0x11; // 26 sectors of 256 bytes a track

struct Kind {
    const char* name;
    Bytes (*wrap)(const Bytes& vol, VolumeShape shape);
};
// The order is a contract: seeds are made by index, and BARE, D88, NFD and RAW_DISK below repeat
// positions from it. The count must match too, as a missing row would leave a null name and
// wrapper.
const Kind KINDS[IMAGE_KIND_COUNT] = {
    {"bare", [](const Bytes& v, VolumeShape) { return v; }},
    {"fdi",
     [](const Bytes& v, VolumeShape s) { return wrap::fdi(v, floppy(v, s), wrap::FDI_2HD); }},
    {"d88",
     [](const Bytes& v, VolumeShape s) { return wrap::d88(v, floppy(v, s), wrap::D88_2HD, true); }},
    {"nfd", [](const Bytes& v, VolumeShape s) { return wrap::nfd(v, floppy(v, s), true); }},
    {"dim", [](const Bytes& v, VolumeShape) { return wrap::dim(v, DIM_256); }},
    {"hdi",
     [](const Bytes& v, VolumeShape s) {
         const wrap::Geometry g = hard_disk(v, s);
         return wrap::hdi(partitioned(v, g), g);
     }},
    {"nhd",
     [](const Bytes& v, VolumeShape s) {
         const wrap::Geometry g = hard_disk(v, s);
         return wrap::nhd(partitioned(v, g), g);
     }},
    {"raw-disk", [](const Bytes& v, VolumeShape s) { return partitioned(v, hard_disk(v, s)); }},
};

} // namespace

// Byte i is (from + i) * 7 modulo 256. Starting the font at 700 continues the save's sequence, so
// its first byte is 4900 modulo 256 = 36.
Bytes pattern(size_t size, size_t from) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>((from + i) * PATTERN_STEP);
    return b;
}

const char* image_kind_name(size_t kind) {
    return KINDS[kind].name;
}

// `kind` is not checked and must be below IMAGE_KIND_COUNT. The shape must be the one the volume
// was laid out with, as geometries are worked out from it.
Bytes wrap_volume(size_t kind, const Bytes& vol, VolumeShape shape) {
    return KINDS[kind].wrap(vol, shape);
}

Bytes game_image(size_t kind, const Bytes& save, const Bytes& font, VolumeShape shape) {
    return wrap_volume(kind, volume(save, font, shape), shape);
}

} // namespace fuzzin

bool write_seed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write, and so that an
    // error while flushing also gives false.
    return std::fclose(f) == 0 && ok;
}

namespace {

using fuzzin::Bytes;

// The small seed volume's places (one 256-byte sector a cluster): its first FAT, the second,
// the root folder, and the clusters of GAMES, the save (3, then 5 and 6) and the font (4).
constexpr size_t FAT1 = 256, FAT2 = 512, ROOT = 768, GAMES_AT = 1280;
// These repeat by hand what the layout gives for SMALL_VOLUME and the seed sizes; changing either
// means working them out again.
constexpr uint32_t GAMES = 2, SAVE_FIRST = 3, FONT = 4, SAVE_NEXT = 5, SAVE_LAST = 6;
constexpr uint32_t FREE = 0, BAD = 0xFF7, LAST = 0xFFF;
// ENTRY_SIZE is the offset of the size field inside an entry, not an entry's length. The save's
// entry is the third in GAMES, after the two dot entries.
constexpr size_t ENTRY_SIZE = 0x1C, SAVE_ENTRY = GAMES_AT + 2 * 32; // in GAMES
constexpr size_t BPB_ROOT_ENTRIES = 0x11, BPB_SECTORS_PER_FAT = 0x16, BPB_FAT32_SECTORS = 0x24,
                 BOOT_JUMP = 0;
constexpr size_t D88_PROTECT = 0x1A, D88_TRACKS = 0x20, NFD_PROTECT = 0x114;
constexpr size_t PARTITION_END = 256 + 0x0E; // the first entry's end cylinder
constexpr uint8_t PROTECTED = 0x10;

// Writes both copies alike, so that a damaged chain is not also a disagreement between the FATs.
void both_fats(Bytes& v, uint32_t cluster, uint32_t value) {
    wrap::put_fat12(v, FAT1, cluster, value);
    wrap::put_fat12(v, FAT2, cluster, value);
}

// A damage a store must refuse or pass by: in the volume, or in the container around it.
struct Damage {
    const char* name;
    size_t kind;
    // Runs before wrapping and `image` after it; a row damages through one of them and passes
    // no_change for the other.
    void (*volume)(Bytes& v);
    void (*image)(Bytes& b);
};
constexpr size_t BARE = 0, D88 = 2, NFD = 3, RAW_DISK = 7;
void no_change(Bytes&) {}
// Examples on the small volume: sharing with the font turns its chain into 4, 5, 6, running into
// the save's; the loop sends 6 back to 5; the cut root keeps only the label entry; the partition
// ends at cylinder 40 of a disk with two.
const Damage DAMAGES[] = {
    {"shared-with-font", BARE, [](Bytes& v) { both_fats(v, FONT, SAVE_NEXT); }, no_change},
    {"shared-with-folder", BARE, [](Bytes& v) { both_fats(v, GAMES, SAVE_FIRST); }, no_change},
    {"fats-disagree", BARE, [](Bytes& v) { wrap::put_fat12(v, FAT2, SAVE_NEXT, LAST); }, no_change},
    {"chain-free", BARE, [](Bytes& v) { both_fats(v, SAVE_NEXT, FREE); }, no_change},
    {"chain-bad", BARE, [](Bytes& v) { both_fats(v, SAVE_LAST, BAD); }, no_change},
    {"chain-loop", BARE, [](Bytes& v) { both_fats(v, SAVE_LAST, SAVE_NEXT); }, no_change},
    {"size-past-chain", BARE, [](Bytes& v) { wrap::put32(v, SAVE_ENTRY + ENTRY_SIZE, 0xFFFFFFFF); },
     no_change},
    {"fat32", BARE,
     [](Bytes& v) {
         // A zero 16-bit FAT size with no fixed root entries is how a boot sector shows FAT32,
         // whose FAT size is in the 32-bit field.
         wrap::put16(v, BPB_SECTORS_PER_FAT, 0);
         wrap::put16(v, BPB_ROOT_ENTRIES, 0);
         wrap::put32(v, BPB_FAT32_SECTORS, 1);
     },
     no_change},
    {"no-boot-jump", BARE, [](Bytes& v) { v[BOOT_JUMP] = 0; }, no_change},
    {"root-cut", BARE, [](Bytes& v) { v.resize(ROOT + 32); }, no_change},
    {"d88-protected", D88, no_change, [](Bytes& b) { b[D88_PROTECT] = PROTECTED; }},
    {"d88-track-twice", D88, no_change,
     [](Bytes& b) { wrap::put32(b, D88_TRACKS + 4, wrap::get32(b, D88_TRACKS)); }},
    {"nfd-protected", NFD, no_change, [](Bytes& b) { b[NFD_PROTECT] = PROTECTED; }},
    {"partition-past-disk", RAW_DISK, no_change,
     [](Bytes& b) { wrap::put16(b, PARTITION_END, 40); }},
};

} // namespace

void write_image_seeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const Bytes save = fuzzin::pattern(fuzzin::SEED_SAVE_SIZE, 0);
    const Bytes font = fuzzin::pattern(fuzzin::SEED_FONT_SIZE, fuzzin::SEED_SAVE_SIZE);
    for (size_t k = 0; k < fuzzin::IMAGE_KIND_COUNT; ++k)
        write_seed(folder / fuzzin::image_kind_name(k),
                   fuzzin::game_image(k, save, font, fuzzin::SMALL_VOLUME));
    for (const Damage& d : DAMAGES) {
        // Made anew for each row, because the damage is done in place.
        Bytes vol = fuzzin::volume(save, font, fuzzin::SMALL_VOLUME);
        d.volume(vol);
        Bytes image = fuzzin::wrap_volume(d.kind, vol, fuzzin::SMALL_VOLUME);
        d.image(image);
        write_seed(folder / d.name, image);
    }
}

namespace {

// fuzz_image_store's steering bytes at an image's end (free sectors of these images): the
// piece's length and place, and a control byte that stores into slot k of kind k for the even
// kinds and fails a write of the store for the odd ones.
void steer(fuzzin::Bytes& image, size_t kind) {
    constexpr uint32_t LENGTH = 300, LENGTH_STEP = 97, PLACE_STEP = 1000;
    constexpr uint32_t STORE = 1, FAILING_STEP = 30, SLOT_STEP = 3;
    // The five bytes are two 16-bit values and the control byte. Kind 2 gets length 494, place
    // 2000 and control 7; kind 3 gets 591, 3000 and 90. The largest control, 210 for kind 7, still
    // fits its byte.
    const size_t at = image.size() - 5;
    wrap::put16(image, at, static_cast<uint32_t>(LENGTH + LENGTH_STEP * kind));
    wrap::put16(image, at + 2, static_cast<uint32_t>(PLACE_STEP * kind));
    image[at + 4] =
        static_cast<uint8_t>(kind % 2 == 0 ? SLOT_STEP * kind + STORE : FAILING_STEP * kind);
}

} // namespace

void write_image_store_seeds(const std::filesystem::path& folder) {
    // Comes first because it also creates the folder that the writes below need.
    write_image_seeds(folder);
    const fuzzin::Bytes save = demo::make_save(), font = demo::make_font();
    for (size_t k = 0; k < fuzzin::IMAGE_KIND_COUNT; ++k) {
        fuzzin::Bytes image = fuzzin::game_image(k, save, font, fuzzin::FULL_VOLUME);
        steer(image, k);
        // The prefix keeps these from overwriting the small seeds, which bear the bare kind names
        // in the same folder.
        write_seed(folder / (std::string("whole-") + fuzzin::image_kind_name(k)), image);
    }
}
