// FAT12 and FAT16 as the PC-98 has them: the BPB, the first FAT, directories and the runs of a
// file's bytes, with every link of a chain checked.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/byte_run.h"
#include "disk/cluster_set.h"
#include "disk/container.h"
#include "disk/source.h"

namespace disk {

constexpr size_t DOS_NAME = 11; // 8 + 3 bytes, space-padded
constexpr uint8_t ATTR_FOLDER = 0x10;

// Where the parts of a file system lie, in bytes from its first byte.
struct Layout {
    uint32_t sector_size = 0, cluster_sectors = 0, root_entries = 0;
    uint64_t fat_at = 0, fat_bytes = 0, root_at = 0, data_at = 0, total_bytes = 0;
    uint32_t clusters = 0; // valid cluster numbers are 2 .. clusters + 1
    bool fat16 = false;
    uint32_t fat_count = 0;  // copies of the FAT, one after the other
    uint64_t fat_stride = 0; // bytes from one copy to the next
    uint64_t cluster_bytes() const { return uint64_t{sector_size} * cluster_sectors; }
    uint32_t last_cluster() const { return clusters + 1; }
    bool operator==(const Layout& other) const;
};

constexpr uint32_t FIRST_CLUSTER = 2;

constexpr size_t BPB_BYTES = 0x28; // the BPB fields this reader uses lie before this offset

// The layout a boot sector's BPB gives; false with what cannot be right.
bool parse_bpb(const uint8_t* boot, Layout* layout, std::string* error);

// A directory entry that names a file or a folder (deleted, label and long-name entries and
// "." and ".." are never listed).
struct Entry {
    uint8_t name[DOS_NAME];
    uint8_t attributes = 0;
    uint16_t first_cluster = 0;
    uint32_t size = 0;
    uint64_t at = 0; // disk byte of its 32-byte folder entry
    bool folder() const { return (attributes & ATTR_FOLDER) != 0; }
};

constexpr size_t ENTRY_BYTES = 32;

// How a walk along a chain ended.
enum class ChainEnd {
    END_MARK,     // the end-of-chain mark, where a chain should end
    AT_NEED,      // the clusters asked for were reached (not looked past)
    FREE,         // a link to a free cluster
    BAD,          // a link to a cluster marked bad
    RESERVED,     // a reserved value
    OUT_OF_RANGE, // a link past the last cluster (or before the first)
    LOOP,         // a link back to a cluster of the chain
    UNREADABLE,   // the FAT's bytes cannot be read
};

// The clusters of a chain in one copy of the FAT, and how it ended: at `clusters.back()`,
// whose FAT entry is `next`.
struct ChainWalk {
    std::vector<uint32_t> clusters;
    ChainEnd end = ChainEnd::END_MARK;
    uint32_t next = 0;
};

// The 11 directory bytes of a name given as Shift-JIS bytes ("savedata.zv"): ASCII letters
// upper-cased, other bytes (and every second byte of a double-byte character) kept exactly;
// false when it is no 8.3 name.
bool dos_name(const std::string& name, uint8_t out[DOS_NAME]);
// The name as DOS shows it: "SAVEDATA.ZV"; control bytes shown as '?'.
std::string shown_name(const uint8_t name[DOS_NAME]);

class FatVolume {
  public:
    // Open the file system whose first byte is disk byte `start`; a floppy whose BPB is
    // unusable is read with its format's standard layout when its FAT confirms the format.
    bool open(const Source& source, const Disk& disk, uint64_t start, std::string* error);
    const Layout& layout() const { return layout_; }

    const SectorView& view() const { return *view_; }
    uint64_t start() const { return start_; }
    const Source* source() const { return source_; }

    // The entries of the root and of a folder, read in growing pieces up to the end mark.
    bool root(std::vector<Entry>* out, std::string* error) const;
    bool folder(const Entry& dir, std::vector<Entry>* out, std::string* error) const;
    // The file or folder whose 32-byte entry is at disk byte `at`, read again; false when it
    // cannot be read or names none.
    bool entry_at(uint64_t at, Entry* out) const;
    // The image runs of the file's bytes, in order, trimmed to its size.
    bool file_runs(const Entry& file, ByteRuns* out, std::string* error) const;
    // The chain from `first` in FAT copy `copy`: up to `need` clusters (0: to its end).
    ChainWalk walk_chain(uint32_t first, uint64_t need, size_t copy = 0) const;
    // The FAT entry of a cluster in a copy; false when its bytes cannot be read.
    bool link(uint32_t cluster, uint32_t* value, size_t copy = 0) const;
    // The first FAT's entries of every cluster, read; nullptr when they cannot be read.
    const uint16_t* links() const { return first_fat() ? links_.get() : nullptr; }
    // A FAT entry that links to a cluster of the volume (not a mark, not out of range).
    bool links_on(uint32_t value) const { return value >= FIRST_CLUSTER && value < links_below_; }
    // Whether no cluster's entry in the first FAT links to the first cluster of `chain` and at
    // most one to each other (for a whole chain: only the one before it), from the clusters
    // each FAT value is found in, noted in one pass over the FAT at the first call. false when
    // the FAT cannot be read.
    bool linked_only_along(const std::vector<uint32_t>& chain, bool* only) const;
    // The chain's end as one line: "ends early at cluster 5, which links to a free cluster".
    std::string why_ended(const Entry& of, const ChainWalk& walk) const;

  private:
    bool fat_sector(size_t copy, size_t index) const;
    // The first FAT read whole and decoded into links_.
    bool first_fat() const;
    bool read_folder(const Entry& dir, std::vector<Entry>* out, std::string* error) const;
    // Walks on from w.next, the chain's first cluster, marking the clusters met in seen_.
    void follow(ChainWalk& w, uint64_t need, size_t copy) const;
    // Adds the directory entries of disk bytes [at, at + length) to *out, read in pieces that
    // grow from a page up to the end-of-directory mark (*ended once it is met); false when a
    // sector before the mark cannot be read.
    bool read_entries(uint64_t at, uint64_t length, std::vector<Entry>* out, bool* ended) const;
    // One piece, read whole, or a sector at a time when it cannot be.
    bool read_piece(uint64_t at, uint64_t length, std::vector<Entry>* out, bool* ended) const;
    // The chain from `first`: `need` clusters, or up to its end when need is 0.
    bool chain(const Entry& of, uint64_t need, std::vector<uint32_t>* out,
               std::string* error) const;
    bool cluster_runs(uint32_t cluster, uint64_t length, ByteRuns* out) const;

    const Source* source_ = nullptr;
    const SectorView* view_ = nullptr;
    uint64_t start_ = 0;
    Layout layout_;
    struct FatCopy {
        std::unique_ptr<uint8_t[]> bytes; // fat_bytes of them, each sector set once read
        std::vector<bool> read;           // for each sector of bytes
    };
    // The copies after the first, read a sector at a time along the chains checked.
    mutable std::vector<FatCopy> fats_;
    uint32_t links_below_ = 0; // the first value no link may have: past the last cluster or a mark
    // The first FAT's entry of each cluster, once read: link_count_ of them (none before).
    mutable std::unique_ptr<uint16_t[]> links_;
    mutable size_t link_count_ = 0;
    // The values found in the first FAT's entries of the clusters, and those found twice.
    mutable ClusterSet linked_, linked_twice_;
    mutable bool linked_made_ = false;
    mutable std::vector<uint8_t> piece_; // the bytes of a piece of a folder being read
    mutable std::vector<bool> seen_;     // for walk_chain, all false between
};

} // namespace disk
