// Disk images holding the game's two files, for the fuzz targets' seeds and for fuzz_roundtrip:
// a FAT12 volume, one sector a cluster, with a folder GAMES holding SAVEDATA.ZV in two pieces
// around FONT.ZV, a label, a long-name and a deleted entry, bare and in each container and
// partition table the reader knows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace fuzzin {

using Bytes = std::vector<uint8_t>;

// The sizes a volume is laid out in: its sectors and a floppy track of them (a hard disk's track
// holds twice as many).
struct VolumeShape {
    uint32_t sector, sectors_per_track;
};
constexpr VolumeShape SMALL_VOLUME{256, 4}; // the small seeds fuzz_image grows
constexpr VolumeShape FULL_VOLUME{512, 16}; // room for a whole save

// The containers, by the names the seeds take: "bare", "fdi", "d88", "nfd", "dim", "hdi", "nhd",
// "raw-disk".
constexpr size_t IMAGE_KIND_COUNT = 8;
const char* image_kind_name(size_t kind);

// The image of that kind holding these files; the volume alone; a volume in that kind.
Bytes game_image(size_t kind, const Bytes& save, const Bytes& font, VolumeShape shape);
Bytes volume(const Bytes& save, const Bytes& font, VolumeShape shape);
Bytes wrap_volume(size_t kind, const Bytes& vol, VolumeShape shape);
// `size` bytes of a pattern that starts at byte `from` of it.
Bytes pattern(size_t size, size_t from);

} // namespace fuzzin

// fuzz_image's seeds: small images of every kind, and damaged ones (clusters shared with the
// font or a folder, FATs that disagree, a chain through a free or bad cluster or in a loop, a
// size past the chain, FAT32, no boot sector, a cut root, write-protected D88 and NFD, a D88
// track named twice, a partition past the disk).
void write_image_seeds(const std::filesystem::path& folder);
// fuzz_image_store's: the same, and each kind holding the demo save whole, so that its stores
// are journaled.
void write_image_store_seeds(const std::filesystem::path& folder);

// One seed file written whole; false when it could not be.
bool write_seed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
