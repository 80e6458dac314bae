/*
 * Reads a FAT12 or FAT16 volume out of a disk image: the boot sector becomes a layout of byte
 * offsets, the FAT gives chains of clusters, and the chains give a folder's entries or the runs of
 * a file's bytes. open comes first, since all other reading works from the source, view, start and
 * layout it sets. Offsets in the layout count from the volume's start, which is added before the
 * sector view is asked for bytes. The const methods fill caches as they are first needed and share
 * scratch buffers; open makes them start afresh for another volume.
 */
#include "disk/fat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "disk/le.h"

namespace disk {

namespace {

// Byte offsets of the BPB's fields within the boot sector. The fields are little-endian and some
// lie at odd offsets, so they are read with le16 and le32 rather than through a struct.
constexpr size_t BPB_SECTOR_SIZE = 0x0B, BPB_CLUSTER = 0x0D, BPB_RESERVED = 0x0E, BPB_FATS = 0x10,
                 BPB_ROOT = 0x11, BPB_TOTAL16 = 0x13, BPB_MEDIA = 0x15, BPB_FAT_SECTORS = 0x16,
                 BPB_TOTAL32 = 0x20, BPB_FAT32_SECTORS = 0x24;
constexpr uint32_t MIN_LOGICAL = 256, MAX_LOGICAL = 4096, MAX_CLUSTER_SECTORS = 128, MAX_FATS = 4;
// The number of clusters alone decides the type: 4084 is still FAT12, 4085 is FAT16, and 65525 is
// refused as FAT32.
constexpr uint32_t FAT12_CLUSTERS = 4085, FAT16_CLUSTERS = 65525; // first count of the next type
constexpr size_t ENTRY = ENTRY_BYTES;
constexpr size_t ENTRY_ATTR = 0x0B, ENTRY_FIRST = 0x1A, ENTRY_SIZE = 0x1C;
constexpr uint8_t END_OF_DIR = 0x00, DELETED = 0xE5, STANDS_FOR_E5 = 0x05, DOT = 0x2E;
constexpr uint8_t ATTR_LABEL = 0x08, ATTR_LONG_NAME = 0x0F, ATTR_LONG_MASK = 0x3F;
constexpr size_t NAME_PART = 8, EXT_PART = 3;

// Markers in a FAT entry, for FAT12; FAT16's have the top four bits set as well.
constexpr uint32_t FAT12_RESERVED = 0xFF0, FAT12_BAD = 0xFF7, FAT12_END = 0xFF8;
constexpr uint32_t FAT16_HIGH = 0xF000;

// The standard layouts of the floppy formats, for a floppy whose BPB is unusable.
struct StandardFloppy {
    uint32_t sector_size, sectors; // physical geometry that names the format
    uint16_t cluster_sectors, root_entries, total, fat_sectors;
    uint8_t media;
};
// The first row worked through parse_bpb: 1 reserved sector, 2 FATs of 2 sectors and 192 * 32 /
// 1024 = 6 root sectors put the data at sector 11, which leaves 1232 - 11 = 1221 clusters, so
// FAT12.
const StandardFloppy standard_floppies[] = {
    {1024, 8, 1, 192, 1232, 2, 0xFE}, // 2HD 1.23 MB
    {512, 15, 1, 224, 2400, 7, 0xF9}, // 2HC 1.21 MB
    {512, 18, 1, 224, 2880, 9, 0xF0}, // 1.44 MB
    {512, 8, 2, 112, 1280, 2, 0xFB},  // 2DD 640 KB
    {512, 9, 2, 112, 1440, 3, 0xF9},  // 2DD 720 KB
};

std::string fat32_line(uint64_t clusters) {
    return "the file system is FAT32 (" + std::to_string(clusters) +
           " clusters), which PC-98 MS-DOS does not use";
}

std::string bad_bpb(const std::string& what) {
    return "the boot sector's BPB cannot be right: " + what;
}

// A boot sector made of a standard floppy layout.
void standard_boot(const StandardFloppy& f, uint8_t* boot) {
    // Fields not set below stay zero, the 32-bit total among them; parse_bpb looks at that one
    // only when the 16-bit total is 0.
    std::memset(boot, 0, BPB_BYTES);
    put_le16(boot + BPB_SECTOR_SIZE, static_cast<uint16_t>(f.sector_size));
    boot[BPB_CLUSTER] = static_cast<uint8_t>(f.cluster_sectors);
    put_le16(boot + BPB_RESERVED, 1);
    boot[BPB_FATS] = 2;
    put_le16(boot + BPB_ROOT, f.root_entries);
    put_le16(boot + BPB_TOTAL16, f.total);
    boot[BPB_MEDIA] = f.media;
    put_le16(boot + BPB_FAT_SECTORS, f.fat_sectors);
}

// FAT16's marker is the FAT12 value with the high bits added: 0xFF7 becomes 0xFFF7.
bool is_marker(uint32_t v, uint32_t fat12_value, bool fat16) {
    return v == (fat16 ? (fat12_value | FAT16_HIGH) : fat12_value);
}

std::string chain_of(const Entry& e) {
    return "the FAT chain of " + std::string(e.folder() ? "the folder " : "") + shown_name(e.name);
}

} // namespace

// Turns the BPB's sector counts into byte offsets from the volume's start. The checks stand before
// the arithmetic they guard: the sector size is checked before it divides the root folder's bytes,
// and the data's start before it is subtracted from the total.
bool parse_bpb(const uint8_t* b, Layout* l, std::string* error) {
    const uint32_t bps = le16(b + BPB_SECTOR_SIZE);
    const uint32_t spc = b[BPB_CLUSTER];
    const uint32_t reserved = le16(b + BPB_RESERVED);
    const uint32_t fats = b[BPB_FATS];
    const uint32_t root = le16(b + BPB_ROOT);
    const uint32_t spf = le16(b + BPB_FAT_SECTORS);
    // A 16-bit total of 0 means that the count is in the 32-bit field.
    const uint64_t total =
        le16(b + BPB_TOTAL16) != 0 ? le16(b + BPB_TOTAL16) : le32(b + BPB_TOTAL32);
    if (!power_of_two(bps) || bps < MIN_LOGICAL || bps > MAX_LOGICAL) {
        *error = bad_bpb(std::to_string(bps) + " bytes per sector");
        return false;
    }
    if (!power_of_two(spc) || spc > MAX_CLUSTER_SECTORS) {
        *error = bad_bpb(std::to_string(spc) + " sectors per cluster");
        return false;
    }
    // FAT32 keeps its FAT's size further on and has no root folder area.
    const uint64_t spf32 = le32(b + BPB_FAT32_SECTORS);
    // Tested ahead of the general check below, which would also refuse these zero fields but with
    // a message that does not name FAT32. The comparison with the total keeps the subtraction in
    // the message from wrapping.
    if (spf == 0 && root == 0 && spf32 != 0 && total > reserved + fats * spf32) {
        *error = fat32_line((total - reserved - fats * spf32) / spc);
        return false;
    }
    if (reserved == 0 || fats == 0 || fats > MAX_FATS || spf == 0 || root == 0) {
        *error = bad_bpb(std::to_string(reserved) + " reserved sectors, " + std::to_string(fats) +
                         " FATs of " + std::to_string(spf) + " sectors, " + std::to_string(root) +
                         " root entries");
        return false;
    }
    // Rounded up, so a root folder that ends inside a sector still takes all of it and the data
    // begins on a sector boundary.
    const uint64_t root_sectors = (uint64_t{root} * ENTRY + bps - 1) / bps;
    const uint64_t data = reserved + uint64_t{fats} * spf + root_sectors;
    if (total <= data) {
        *error = bad_bpb(std::to_string(total) + " sectors leave no room for data after " +
                         std::to_string(data));
        return false;
    }
    // Sectors left over that do not fill a whole cluster are not counted. The check above keeps
    // this difference above zero.
    const uint64_t clusters = (total - data) / spc;
    if (clusters == 0 || clusters >= FAT16_CLUSTERS) {
        *error = clusters == 0 ? bad_bpb("no whole cluster fits") : fat32_line(clusters);
        return false;
    }
    l->sector_size = bps;
    l->cluster_sectors = spc;
    l->root_entries = root;
    l->fat16 = clusters >= FAT12_CLUSTERS;
    l->fat_count = fats;
    l->fat_stride = uint64_t{spf} * bps;
    l->clusters = static_cast<uint32_t>(clusters);
    l->fat_at = uint64_t{reserved} * bps;
    l->root_at = l->fat_at + uint64_t{fats} * spf * bps;
    l->data_at = data * bps;
    l->total_bytes = total * bps;
    // The FAT entries of every cluster, and the two before the first.
    const uint64_t entries = clusters + FIRST_CLUSTER;
    // FAT12 packs two entries into three bytes, rounded up to a whole byte: 1221 clusters need
    // 1223 entries, which is (3669 + 1) / 2 = 1835 bytes.
    l->fat_bytes = l->fat16 ? entries * 2 : (entries * 3 + 1) / 2;
    if (l->fat_bytes > uint64_t{spf} * bps) {
        *error = bad_bpb("a FAT of " + std::to_string(spf) + " sectors cannot hold " +
                         std::to_string(clusters) + " clusters");
        return false;
    }
    return true;
}

// Compares every value that parse_bpb sets. A value added there must be added here too, or two
// different layouts would pass as equal.
bool Layout::operator==(const Layout& o) const {
    return sector_size == o.sector_size && cluster_sectors == o.cluster_sectors &&
           root_entries == o.root_entries && fat_at == o.fat_at && fat_bytes == o.fat_bytes &&
           root_at == o.root_at && data_at == o.data_at && total_bytes == o.total_bytes &&
           clusters == o.clusters && fat16 == o.fat16 && fat_count == o.fat_count &&
           fat_stride == o.fat_stride;
}

// Makes the space-padded, upper-case form in which a folder stores a name: "readme.txt" becomes
// "README  TXT". The result is false for a name that does not fit 8.3, and by then out has already
// been overwritten. A leading 0xE5 stays as it is, which is also the form fill_entry gives, so the
// two can be compared.
bool dos_name(const std::string& name, uint8_t out[DOS_NAME]) {
    std::memset(out, ' ', DOS_NAME);
    size_t dot = name.rfind('.'); // no second byte of a Shift-JIS character is a dot
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > NAME_PART || ext.size() > EXT_PART) return false;
    // A dot left in the base means the name had two. Trailing spaces and a final dot are refused
    // because the padded form cannot hold them: "A " and "A." would both be stored as "A".
    if (base.find('.') != std::string::npos || base.back() == ' ' ||
        (!ext.empty() && ext.back() == ' ') || (dot != std::string::npos && ext.empty()))
        return false;
    auto copy = [](const std::string& part, uint8_t* to) {
        // True when the next byte is the second of a Shift-JIS pair. Such a byte can have the
        // value of a small letter, and raising it would turn the character into another: in 0x83
        // 0x61 the 0x61 must stay.
        bool trail = false;
        for (size_t i = 0; i < part.size(); ++i) {
            uint8_t b = static_cast<uint8_t>(part[i]);
            if (!trail && b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
            to[i] = b;
            trail = !trail && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
        }
    };
    copy(base, out);
    copy(ext, out + NAME_PART);
    return true;
}

std::string shown_name(const uint8_t name[DOS_NAME]) {
    auto part = [&](size_t from, size_t n) {
        std::string s(reinterpret_cast<const char*>(name + from), n);
        // For a part that is all spaces the search returns npos, and npos + 1 wraps to 0, so the
        // whole part is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        for (char& c : s) // a damaged entry's control bytes are not sent to the terminal
            if (static_cast<uint8_t>(c) < ' ' || c == '\x7F') c = '?';
        return s;
    };
    std::string ext = part(NAME_PART, EXT_PART);
    return part(0, NAME_PART) + (ext.empty() ? "" : "." + ext);
}

// The volume keeps the addresses of the source and of the disk's view, so both must outlive it or
// its next open.
bool FatVolume::open(const Source& source, const Disk& disk, uint64_t start, std::string* error) {
    source_ = &source;
    view_ = &disk.view;
    layout_ = Layout{};
    // A link count of 0 makes first_fat read again, and linked_made_ makes the sets of linked
    // clusters be rebuilt. Without this, a volume opened second would be read through the first
    // one's FAT.
    links_.reset();
    link_count_ = 0;
    linked_made_ = false;
    seen_.clear();
    start_ = start;
    uint8_t boot[BPB_BYTES];
    if (!view_->read(source, start, sizeof boot, boot)) {
        *error = "the boot sector is not in the image";
        return false;
    }
    if (!parse_bpb(boot, &layout_, error)) {
        // A floppy whose BPB is unusable: its format's standard layout, when the FAT's first
        // bytes (at its second logical sector) confirm the format.
        if (!disk.floppy) return false;
        // Cylinders are not compared, so a 2HD dump of 77 to 80 cylinders matches the same row.
        // The media byte followed by two 0xFF bytes is how the FAT itself confirms the format.
        for (const StandardFloppy& f : standard_floppies) {
            uint8_t fat_head[3];
            if (f.sector_size != disk.sector_size || f.sectors != disk.sectors ||
                !view_->read(source, start + f.sector_size, sizeof fat_head, fat_head) ||
                fat_head[0] != f.media || fat_head[1] != 0xFF || fat_head[2] != 0xFF)
                continue;
            standard_boot(f, boot);
            if (!parse_bpb(boot, &layout_, error)) return false;
            break;
        }
        if (layout_.sector_size == 0) return false;
    }
    // A start beyond the view's end counts as nothing held; the plain difference would wrap to a
    // huge number and pass the check below.
    const uint64_t held = view_->end() > start ? view_->end() - start : 0;
    if (layout_.total_bytes > held) {
        *error = "the file system claims " + std::to_string(layout_.total_bytes) +
                 " bytes, but the image " + "holds only " + std::to_string(held) +
                 " from its start";
        return false;
    }
    // Only the success of this lookup matters: it proves that every copy of the FAT lies in the
    // image before any of them is read.
    ByteRuns fat_runs;
    if (!view_->runs(start + layout_.fat_at, layout_.fat_stride * layout_.fat_count, &fat_runs)) {
        *error = "the FAT is not all in the image";
        return false;
    }
    const size_t sectors = (layout_.fat_bytes + layout_.sector_size - 1) / layout_.sector_size;
    fats_.clear();
    fats_.resize(layout_.fat_count);
    // Copy 0 gets no buffer here, because first_fat keeps that FAT unpacked in links_. The new
    // bytes are not cleared, so they may be used only where the sector is marked as read.
    for (size_t copy = 1; copy < fats_.size(); ++copy) // set as their sectors are read
        fats_[copy] = FatCopy{std::unique_ptr<uint8_t[]>(new uint8_t[layout_.fat_bytes]),
                              std::vector<bool>(sectors)};
    // Cluster numbers can reach into the markers' range: a FAT12 volume of 4084 clusters runs to
    // number 4085, past 0xFF0 (4080), so the bound there is 4080 and not 4086.
    const uint32_t marks_from = layout_.fat16 ? (FAT12_RESERVED | FAT16_HIGH) : FAT12_RESERVED;
    links_below_ = std::min(layout_.last_cluster() + 1, marks_from);
    return true;
}

// Makes one sector of a FAT copy present in its buffer, reading it at most once. A sector is
// marked only after a successful read, so a failed one is tried again at the next call.
bool FatVolume::fat_sector(size_t copy, size_t index) const {
    FatCopy& fat = fats_[copy];
    if (index >= fat.read.size()) return index == fat.read.size(); // the end of the last
    if (fat.read[index]) return true;
    const uint64_t from = uint64_t{index} * layout_.sector_size;
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(layout_.sector_size, layout_.fat_bytes - from));
    const uint64_t at = start_ + layout_.fat_at + copy * layout_.fat_stride + from;
    if (!view_->read(*source_, at, n, &fat.bytes[from])) return false;
    fat.read[index] = true;
    return true;
}

namespace {

// Entry n of a FAT's `size` bytes.
uint32_t fat_entry(const uint8_t* bytes, size_t size, uint32_t n, bool fat16) {
    // An entry of FAT12 starts at byte n * 1.5: entry 2 is the low 12 bits of the word at byte 3,
    // and entry 3 the high 12 bits of the word at byte 4, so the two share byte 4.
    const size_t at = fat16 ? size_t{n} * 2 : size_t{n} + n / 2;
    const uint8_t* p = bytes + at;
    // The last FAT12 entry of an odd count may end the table: its second byte is then absent.
    const uint16_t word = at + 1 < size ? le16(p) : p[0];
    return fat16 ? word : (n & 1) != 0 ? word >> 4 : word & 0x0FFF;
}

} // namespace

// Unpacks the whole first FAT into one 16-bit value per entry, once per open. links_ and its count
// are set only after the read succeeds, so a failure leaves nothing half filled.
bool FatVolume::first_fat() const {
    if (link_count_ != 0) return true;
    const size_t entries = size_t{layout_.last_cluster()} + 1;
    const uint64_t at = start_ + layout_.fat_at;
    std::unique_ptr<uint16_t[]> links(new uint16_t[entries]); // each set below, so not cleared
    if (layout_.fat16 && std::endian::native == std::endian::little) {
        // FAT16's bytes are the entries themselves.
        if (!view_->read(*source_, at, entries * 2, reinterpret_cast<uint8_t*>(links.get())))
            return false;
    } else {
        // FAT12 entries are packed, and FAT16 ones have the wrong byte order on a big-endian host,
        // so both are taken out one by one.
        std::vector<uint8_t> bytes(layout_.fat_bytes);
        if (!view_->read(*source_, at, bytes.size(), bytes.data())) return false;
        for (uint32_t n = 0; n < entries; ++n)
            links[n] =
                static_cast<uint16_t>(fat_entry(bytes.data(), bytes.size(), n, layout_.fat16));
    }
    links_ = std::move(links);
    link_count_ = entries;
    return true;
}

// Gives the raw value of entry n, markers included; follow sorts out what it means.
bool FatVolume::link(uint32_t n, uint32_t* value, size_t copy) const {
    if (copy >= fats_.size() || n > layout_.last_cluster()) return false;
    // The first FAT is read whole in one go (the folders' chains are followed and every link
    // is looked at once); the others a sector at a time, along the chains checked against it.
    if (copy == 0) {
        if (!first_fat()) return false;
        *value = links_[n];
        return true;
    }
    // A FAT12 entry can straddle two sectors, hence the two sector checks below: with 1024-byte
    // sectors, entry 682 takes bytes 1023 and 1024.
    const size_t at = layout_.fat16 ? size_t{n} * 2 : size_t{n} + n / 2;
    if (!fat_sector(copy, at / layout_.sector_size) ||
        !fat_sector(copy, (at + 1) / layout_.sector_size))
        return false;
    *value = fat_entry(fats_[copy].bytes.get(), layout_.fat_bytes, n, layout_.fat16);
    return true;
}

// Tells whether no FAT entry outside the chain leads into it. The first cluster must not be linked
// to at all; each later one is linked by its predecessor, so a second link to it comes from
// elsewhere. This holds for a chain that was followed in the first FAT. An empty chain gives
// false.
bool FatVolume::linked_only_along(const std::vector<uint32_t>& chain, bool* only) const {
    if (!first_fat()) return false;
    if (!linked_made_) {
        // Clusters 0 and 1 stand for none: a free entry (0) noted as 0 tells nothing.
        linked_.reset(layout_.last_cluster() + 1);
        linked_twice_.reset(layout_.last_cluster() + 1);
        // The first two entries belong to no cluster, so their values are not links and are left
        // out.
        linked_.note_all(links_.get() + FIRST_CLUSTER, link_count_ - FIRST_CLUSTER, &linked_twice_);
        linked_made_ = true;
    }
    *only = !chain.empty() && !linked_.has(chain.front()) &&
            std::none_of(chain.begin() + 1, chain.end(),
                         [&](uint32_t c) { return linked_twice_.has(c); });
    return true;
}

// Follows a chain until it has `need` clusters or, with a need of 0, until it ends. A first
// cluster out of range gives a walk without clusters whose `next` is the bad number, which
// why_ended relies on for its message.
ChainWalk FatVolume::walk_chain(uint32_t first, uint64_t need, size_t copy) const {
    ChainWalk w;
    const uint32_t last = layout_.last_cluster();
    w.next = first;
    if (first < FIRST_CLUSTER || first > last) {
        w.end = ChainEnd::OUT_OF_RANGE;
        return w;
    }
    // The clusters met so far, in a map kept for every walk and cleared after each.
    seen_.resize(size_t{last} + 1);
    follow(w, need, copy);
    // Only the marks this walk made are undone, so a short chain costs little on a large volume.
    // The map must be all false between walks, or the next one would report a loop that is not
    // there.
    for (uint32_t c : w.clusters)
        seen_[c] = false;
    return w;
}

void FatVolume::follow(ChainWalk& w, uint64_t need, size_t copy) const {
    const uint32_t last = layout_.last_cluster();
    const bool f16 = layout_.fat16;
    const uint32_t end_from = f16 ? (FAT12_END | FAT16_HIGH) : FAT12_END;
    const uint32_t reserved_from = f16 ? (FAT12_RESERVED | FAT16_HIGH) : FAT12_RESERVED;
    std::vector<bool>& seen = seen_;
    for (uint32_t at = w.next;;) {
        seen[at] = true;
        w.clusters.push_back(at);
        // Checked before the link is read, so the entry of the last cluster needed is not looked
        // at and a chain longer than the file passes. A need of 0 never matches, as the list holds
        // at least one cluster here.
        if (w.clusters.size() == need) {
            w.end = ChainEnd::AT_NEED;
            return;
        }
        if (!link(at, &w.next, copy)) {
            w.end = ChainEnd::UNREADABLE;
            return;
        }
        const uint32_t next = w.next;
        if (next >= end_from) return; // END_MARK
        // The order matters. The bad mark lies within the reserved range and must be tested before
        // it; both come before the range test, since a nearly full-sized volume has cluster
        // numbers that equal markers. The loop test is last because it indexes `seen`, which ends
        // at the last cluster.
        w.end = next == 0                             ? ChainEnd::FREE
                : is_marker(next, FAT12_BAD, f16)     ? ChainEnd::BAD
                : next >= reserved_from               ? ChainEnd::RESERVED
                : next < FIRST_CLUSTER || next > last ? ChainEnd::OUT_OF_RANGE
                : seen[next]                          ? ChainEnd::LOOP
                                                      : ChainEnd::END_MARK;
        if (w.end != ChainEnd::END_MARK) return;
        at = next;
    }
}

std::string FatVolume::why_ended(const Entry& of, const ChainWalk& w) const {
    const std::string at = w.clusters.empty() ? "" : std::to_string(w.clusters.back());
    switch (w.end) {
    case ChainEnd::END_MARK:
        return chain_of(of) + " ends after " + std::to_string(w.clusters.size()) +
               " clusters, too short for its " + std::to_string(of.size) + " bytes";
    case ChainEnd::AT_NEED:
        return chain_of(of) + " holds " + std::to_string(w.clusters.size()) + " clusters";
    case ChainEnd::FREE:
    case ChainEnd::BAD:
    case ChainEnd::RESERVED:
        return chain_of(of) + " ends early at cluster " + at + ", which links to " +
               (w.end == ChainEnd::FREE  ? "a free cluster"
                : w.end == ChainEnd::BAD ? "a cluster marked bad"
                                         : "a reserved value");
    case ChainEnd::OUT_OF_RANGE:
        // No cluster was taken, so the bad number came from the directory entry itself and not
        // from a link.
        if (w.clusters.empty())
            return chain_of(of) + " starts out of range, at cluster " + std::to_string(w.next) +
                   " (clusters are 2 to " + std::to_string(layout_.last_cluster()) + ")";
        return chain_of(of) + " runs out of range at cluster " + at + ": it links to " +
               std::to_string(w.next) + ", beyond the last cluster " +
               std::to_string(layout_.last_cluster());
    case ChainEnd::LOOP:
        return chain_of(of) + " loops at cluster " + at + ", which links back to " +
               std::to_string(w.next);
    case ChainEnd::UNREADABLE:
        break;
    }
    return "the FAT entry of cluster " + at + " cannot be read";
}

bool FatVolume::chain(const Entry& of, uint64_t need, std::vector<uint32_t>* out,
                      std::string* error) const {
    ChainWalk w = walk_chain(of.first_cluster, need);
    // A file must reach its count of clusters; a folder, asked for with 0, must reach a proper end
    // mark. Anything else is an error, and *out is then left as it was.
    const bool whole = w.end == ChainEnd::AT_NEED || (need == 0 && w.end == ChainEnd::END_MARK);
    if (!whole) {
        *error = why_ended(of, w);
        return false;
    }
    *out = std::move(w.clusters);
    return true;
}

bool FatVolume::cluster_runs(uint32_t cluster, uint64_t length, ByteRuns* out) const {
    const uint64_t at =
        start_ + layout_.data_at + uint64_t{cluster - FIRST_CLUSTER} * layout_.cluster_bytes();
    // Collected apart, so that a lookup that fails adds nothing to *out.
    ByteRuns pieces;
    if (!view_->runs(at, length, &pieces)) return false;
    for (const ByteRun& r : pieces)
        append_run(*out, r);
    return true;
}

bool FatVolume::file_runs(const Entry& file, ByteRuns* out, std::string* error) const {
    out->clear();
    // An empty file owns no cluster; its first cluster is not looked at, as walking from a 0 there
    // would be reported as out of range.
    if (file.size == 0) return true;
    const uint64_t cb = layout_.cluster_bytes();
    std::vector<uint32_t> clusters;
    // The count is rounded up: 2500 bytes in clusters of 1024 need 3, of which the loop takes
    // 1024, 1024 and 452 bytes, so the runs add up to exactly the file's size.
    if (!chain(file, (file.size + cb - 1) / cb, &clusters, error)) return false;
    uint64_t left = file.size;
    for (uint32_t c : clusters) {
        const uint64_t take = std::min(left, cb);
        if (!cluster_runs(c, take, out)) {
            *error = "cluster " + std::to_string(c) + " of " + shown_name(file.name) +
                     " is not all in the image (a sector missing or stored short)";
            return false;
        }
        left -= take;
    }
    return true;
}

namespace {

// The first piece of a folder read at once: 64 entries, more than most folders hold (or a
// sector, when that is larger). Later pieces are twice the one before, so that a large folder
// takes few reads.
constexpr uint64_t FIRST_PIECE = 2048;

// A 32-byte directory entry that names no file or folder: free, deleted, a label, a long
// name's part, "." or "..".
bool names_nothing(const uint8_t* e) {
    const uint8_t attr = e[ENTRY_ATTR];
    return e[0] == END_OF_DIR || e[0] == DELETED || e[0] == DOT ||
           (attr & ATTR_LONG_MASK) == ATTR_LONG_NAME || (attr & ATTR_LABEL) != 0;
}

// The file or folder an entry that names one names, its 32 bytes at disk byte `at`.
void fill_entry(const uint8_t* e, uint64_t at, Entry* out) {
    std::memcpy(out->name, e, DOS_NAME);
    // A name that really begins with 0xE5 is stored with 0x05, since 0xE5 there marks a deleted
    // entry. names_nothing must therefore see the raw bytes, before this change.
    if (out->name[0] == STANDS_FOR_E5) out->name[0] = DELETED;
    out->attributes = e[ENTRY_ATTR];
    out->first_cluster = le16(e + ENTRY_FIRST);
    out->size = le32(e + ENTRY_SIZE);
    out->at = at;
}

// Adds the entries of a directory's bytes, which are disk bytes from `at`; false once the
// end-of-directory mark is met.
bool add_entries(const uint8_t* bytes, size_t length, uint64_t disk_at, std::vector<Entry>* out) {
    // Room made for every entry the bytes hold, then cut to those made.
    size_t made = out->size();
    // Entries already in *out are kept and the new ones follow them. The data pointer is taken
    // after this resize, and nothing grows the vector until the loop is done.
    out->resize(made + length / ENTRY);
    Entry* to = out->data();
    bool more = true;
    for (size_t at = 0; at + ENTRY <= length; at += ENTRY) {
        const uint8_t* e = bytes + at;
        if (e[0] == END_OF_DIR) {
            more = false;
            break;
        }
        if (!names_nothing(e)) fill_entry(e, disk_at + at, &to[made++]);
    }
    out->resize(made);
    return more;
}

} // namespace

// Reads a single entry again from the disk byte that Entry::at holds. False means either that the
// bytes are not in the image or that the entry there names nothing.
bool FatVolume::entry_at(uint64_t at, Entry* out) const {
    uint8_t raw[ENTRY];
    if (!view_->read(*source_, at, sizeof raw, raw) || names_nothing(raw)) return false;
    fill_entry(raw, at, out);
    return true;
}

// Reads the piece in one go and falls back to single sectors when that fails, so a sector missing
// after the end mark does no harm. A sector missing before it fails the call, with the entries
// found so far left in *out. *ended must be false on entry.
bool FatVolume::read_piece(uint64_t at, uint64_t length, std::vector<Entry>* out,
                           bool* ended) const {
    piece_.resize(static_cast<size_t>(length));
    if (view_->read(*source_, at, piece_.size(), piece_.data())) {
        *ended = !add_entries(piece_.data(), piece_.size(), at, out);
        return true;
    }
    // Part of the piece is not held: what lies before the end mark may still be.
    for (uint64_t done = 0; done < length && !*ended; done += layout_.sector_size) {
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(layout_.sector_size, length - done));
        if (!view_->read(*source_, at + done, n, piece_.data())) return false;
        *ended = !add_entries(piece_.data(), n, at + done, out);
    }
    return true;
}

bool FatVolume::read_entries(uint64_t at, uint64_t length, std::vector<Entry>* out,
                             bool* ended) const {
    uint64_t piece = std::max<uint64_t>(FIRST_PIECE, layout_.sector_size);
    // A root folder of 192 entries, 6144 bytes, takes two pieces at most, 2048 and 4096; the end
    // mark stops the reading earlier.
    for (uint64_t done = 0; done < length && !*ended; piece *= 2) {
        const uint64_t n = std::min(piece, length - done);
        if (!read_piece(at + done, n, out, ended)) return false;
        done += n;
    }
    return true;
}

// The root folder is a fixed area before the data with no chain of its own, so its length comes
// from the BPB's entry count.
bool FatVolume::root(std::vector<Entry>* out, std::string* error) const {
    out->clear();
    bool ended = false;
    if (!read_entries(start_ + layout_.root_at, uint64_t{layout_.root_entries} * ENTRY, out,
                      &ended)) {
        *error = "the root folder is not all in the image";
        return false;
    }
    return true;
}

bool FatVolume::folder(const Entry& dir, std::vector<Entry>* out, std::string* error) const {
    out->clear();
    return read_folder(dir, out, error);
}

// Appends to *out without clearing it, which folder does first.
bool FatVolume::read_folder(const Entry& dir, std::vector<Entry>* out, std::string* error) const {
    std::vector<uint32_t> clusters;
    // FAT folders carry no usable size, so the chain is followed to its end mark. That happens
    // before any entry is read: a chain broken after the folder's last entry still fails the
    // folder.
    if (!chain(dir, 0, &clusters, error)) return false;
    bool ended = false;
    for (uint32_t c : clusters) {
        const uint64_t at =
            start_ + layout_.data_at + uint64_t{c - FIRST_CLUSTER} * layout_.cluster_bytes();
        if (!read_entries(at, layout_.cluster_bytes(), out, &ended)) {
            *error = "cluster " + std::to_string(c) + " of the folder " + shown_name(dir.name) +
                     " is not all in the image";
            return false;
        }
        // What lies after the end mark, in this cluster or in later ones, is stale and must not be
        // read as entries.
        if (ended) break;
    }
    return true;
}

} // namespace disk
