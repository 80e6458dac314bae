#include "disk/container.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "disk/le.h"

namespace disk {

namespace {

// Raw sector dumps of the PC-98's floppy formats, told apart by their size alone.
const FloppyFormat floppy_formats[] = {
    {1261568, 77, 2, 8, 1024}, // 2HD 1.23 MB
    {1277952, 78, 2, 8, 1024}, // 2HD with cylinder 77 written
    {1294336, 79, 2, 8, 1024}, // ... up to 78
    {1310720, 80, 2, 8, 1024}, // ... up to 79
    {1228800, 80, 2, 15, 512}, // 2HC 1.21 MB
    {1474560, 80, 2, 18, 512}, // 1.44 MB
    {655360, 80, 2, 8, 512},   // 2DD 640 KB
    {737280, 80, 2, 9, 512},   // 2DD 720 KB
    {1419264, 77, 2, 9, 1024}, // 2HD 9-sector
    {1025024, 77, 2, 26, 256}, // 2HD 26-sector (N88-BASIC)
};

constexpr uint32_t MIN_SECTOR = 128, MAX_SECTOR = 4096;

// Anex86 FDI and HDI share one header.
constexpr size_t ANEX_HEADER = 0x20;
constexpr size_t ANEX_TYPE = 0x04, ANEX_HEADER_SIZE = 0x08, ANEX_SECTOR_SIZE = 0x10,
                 ANEX_SECTORS = 0x14, ANEX_HEADS = 0x18, ANEX_CYLINDERS = 0x1C;
constexpr uint32_t ANEX_MAX_HEADER = 1 << 20;

// T98-Next hard disk.
constexpr char NHD_SIGNATURE[] = "T98HDDIMAGE.R0";
constexpr size_t NHD_HEADER = 0x200, NHD_HEADER_SIZE = 0x110, NHD_CYLINDERS = 0x114,
                 NHD_HEADS = 0x118, NHD_SECTORS = 0x11A, NHD_SECTOR_SIZE = 0x11C;

// T98-Next floppy.
constexpr char NFD_SIGNATURE_R0[] = "T98FDDIMAGE.R0";
constexpr char NFD_SIGNATURE_R1[] = "T98FDDIMAGE.R1";
constexpr size_t NFD_HEADER_SIZE = 0x110, NFD_PROTECT = 0x114, NFD_HEADS = 0x115, NFD_MAP = 0x120,
                 NFD_ENTRY = 16;
constexpr uint32_t NFD_MAX_MAP = 1 << 20;
constexpr uint8_t NFD_UNUSED = 0xFF;
constexpr uint8_t MAX_SIZE_CODE = 5; // 128 << 5 = 4096

// Virtual98.
constexpr char VFD_SIGNATURE[] = "VFD1.";
constexpr char VHD_SIGNATURE[] = "VHD1.";

// T98 hard disk: a cylinder count, then zeros; fixed SASI geometry.
constexpr size_t THD_HEADER = 0x100;
constexpr uint32_t THD_HEADS = 8, THD_SECTORS = 33, THD_SECTOR_SIZE = 256;

// DIFC.
constexpr size_t DIM_HEADER = 0x100, DIM_ID_AT = 0xAB;
constexpr char DIM_ID[] = "DIFC HEADER";
struct DimType {
    uint8_t type;
    uint32_t sectors, sector_size;
};
const DimType dim_types[] = {{0x00, 8, 1024}, {0x01, 9, 1024}, {0x02, 15, 512},
                             {0x03, 9, 1024}, {0x09, 18, 512}, {0x11, 26, 256}};

// D88.
constexpr size_t D88_HEADER = 0x2B0, D88_OLD_HEADER = 0x2A0, D88_PROTECT = 0x1A, D88_MEDIA = 0x1B,
                 D88_SIZE = 0x1C, D88_TRACKS_AT = 0x20, D88_TRACKS = 164, D88_RECORD = 16;
constexpr uint8_t D88_MEDIA_TYPES[] = {0x00, 0x10, 0x20, 0x30, 0x40};
constexpr uint8_t D88_SINGLE_SIDED_FROM = 0x30;
constexpr uint64_t D88_WINDOW = 64 * 1024; // read at once: a whole track of any real disk

// The first bytes of a raw hard disk: the IPL's name, and the boot signature.
constexpr size_t IPL_NAME_AT = 4;
constexpr char IPL_NAME[] = "IPL1";
constexpr size_t PROBE = 1024;

bool starts_with(const std::vector<uint8_t>& head, size_t at, const char* text, size_t n) {
    return head.size() >= at + n && std::memcmp(head.data() + at, text, n) == 0;
}

// The flat layout: `data` bytes from `offset` are the disk, sector after sector.
bool flat(const Source& s, Disk* d, uint64_t offset, uint64_t data, std::string* error) {
    if (offset > s.size || data > s.size - offset) {
        *error = "the " + d->kind + "'s header says " + std::to_string(data) +
                 " bytes of sectors from offset " + std::to_string(offset) +
                 ", but the file is only " + std::to_string(s.size) + " bytes long";
        return false;
    }
    d->view.add(0, offset, data);
    return d->view.finish();
}

// Sector size, sectors, heads and cylinders that a header gives: all within bounds, and a
// product that fits.
bool geometry_sane(uint64_t ss, uint64_t spt, uint64_t heads, uint64_t cyl, uint64_t* bytes) {
    if (!power_of_two(ss) || ss < MIN_SECTOR || ss > MAX_SECTOR) return false;
    if (spt == 0 || spt > 255 || heads == 0 || heads > 255 || cyl == 0 || cyl > 65535) return false;
    *bytes = ss * spt * heads * cyl;
    return true;
}

void set_geometry(Disk* d, uint32_t ss, uint32_t spt, uint32_t heads, uint32_t cyl) {
    d->sector_size = ss;
    d->sectors = spt;
    d->heads = heads;
    d->cylinders = cyl;
}

// A sector that a D88 or NFD image holds at a place of its own.
struct Held {
    uint32_t track;  // cylinder * heads + head
    uint32_t record; // R, 1-based
    uint64_t offset, length;
};

std::string protected_line(const Disk& d, size_t at) {
    return "the " + d.kind + " is marked write-protected (byte " + std::to_string(at) +
           " of its header); clear the mark to store into it";
}

// Lays the held sectors out as a raw dump would: the sector size and sectors per track of the
// disk are the most common size and the highest sector number of that size; sectors of other
// sizes or numbers (a boot track of small sectors) take no place in the disk's bytes.
bool lay_out(std::vector<Held>& held, uint32_t heads, Disk* d, std::string* error) {
    std::map<uint64_t, size_t> sizes;
    for (const Held& h : held)
        ++sizes[h.length];
    if (sizes.empty()) {
        *error = "the " + d->kind + " holds no sectors";
        return false;
    }
    uint64_t ss = std::max_element(sizes.begin(), sizes.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first;
    uint32_t spt = 0, tracks = 0;
    for (const Held& h : held)
        if (h.length == ss) spt = std::max(spt, h.record);
    for (const Held& h : held)
        tracks = std::max(tracks, h.track + 1);
    std::set<uint64_t> placed;
    for (const Held& h : held) {
        if (h.length != ss || h.record == 0) continue;
        uint64_t lba = uint64_t{h.track} * spt + (h.record - 1);
        // Two sectors of one number: a store would write one while a reader may read the other.
        if (!placed.insert(lba).second) {
            *error = "the " + d->kind + " holds sector " + std::to_string(h.record) + " of track " +
                     std::to_string(h.track) + " twice";
            return false;
        }
        d->view.add(lba * ss, h.offset, ss);
    }
    set_geometry(d, static_cast<uint32_t>(ss), spt, heads, (tracks + heads - 1) / heads);
    d->floppy = true;
    return d->view.finish();
}

// No two sector records of a D88 share a byte: a track named twice or records that overlap
// would have a store write one sector's data into another's.
bool records_apart(std::vector<Held> records, std::string* error) {
    std::sort(records.begin(), records.end(),
              [](const Held& a, const Held& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < records.size(); ++i) {
        const Held& a = records[i - 1];
        const Held& b = records[i];
        if (a.offset + a.length <= b.offset) continue;
        *error = "D88 tracks " + std::to_string(a.track) + " and " + std::to_string(b.track) +
                 " hold the same bytes at offset " + std::to_string(b.offset);
        return false;
    }
    return true;
}

bool is_d88(const std::vector<uint8_t>& head) {
    if (head.size() < D88_HEADER) return false;
    if (std::find(std::begin(D88_MEDIA_TYPES), std::end(D88_MEDIA_TYPES), head[D88_MEDIA]) ==
        std::end(D88_MEDIA_TYPES))
        return false;
    uint32_t size = le32(&head[D88_SIZE]);
    if (size < D88_OLD_HEADER) return false;
    // The first track begins right after the track table, of 164 entries or of 160.
    for (size_t t = 0; t < D88_TRACKS; ++t) {
        uint32_t at = le32(&head[D88_TRACKS_AT + 4 * t]);
        if (at != 0) return (at == D88_HEADER || at == D88_OLD_HEADER) && at <= size;
    }
    return false;
}

// The bytes of a track, read a whole track at a time (up to a bound, for a hostile extent).
class TrackWindow {
  public:
    TrackWindow(const Source& s, uint64_t end) : source_(s), end_(end) {}
    // The `length` bytes at `at` (at + length <= end), or nullptr when they cannot be read.
    const uint8_t* at(uint64_t at, size_t length) {
        if (at < from_ || at + length > from_ + bytes_.size()) {
            from_ = at;
            bytes_.resize(static_cast<size_t>(std::min<uint64_t>(end_ - at, D88_WINDOW)));
            if (!read_exact(source_, at, bytes_.size(), bytes_.data())) return nullptr;
        }
        return &bytes_[at - from_];
    }

  private:
    const Source& source_;
    uint64_t end_, from_ = 0;
    std::vector<uint8_t> bytes_;
};

// The sector records of track `t`, from `at` up to `end` or the count its first record gives.
bool read_track(const Source& s, uint32_t t, uint64_t at, uint64_t end, std::vector<Held>* held,
                std::vector<Held>* records, std::string* error) {
    TrackWindow track(s, end);
    size_t count = SIZE_MAX;
    for (size_t i = 0; i < count && at + D88_RECORD <= end; ++i) {
        const uint8_t* rec = track.at(at, D88_RECORD);
        if (rec == nullptr) {
            *error = "D88 track " + std::to_string(t) + " cannot be read at " + std::to_string(at);
            return false;
        }
        if (i == 0) count = le16(&rec[4]) == 0 ? SIZE_MAX : le16(&rec[4]);
        const uint64_t length = le16(&rec[0xE]);
        if (at + D88_RECORD + length > end) {
            *error = "D88 track " + std::to_string(t) + ": the sector record at " +
                     std::to_string(at) + " runs past the end of its track";
            return false;
        }
        held->push_back({t, rec[2], at + D88_RECORD, length});
        records->push_back({t, rec[2], at, D88_RECORD + length});
        at += D88_RECORD + length;
    }
    return true;
}

bool read_d88(const Source& s, const std::vector<uint8_t>& head, Disk* d, std::string* error) {
    d->kind = "D88 floppy image";
    const uint64_t size = le32(&head[D88_SIZE]);
    if (size > s.size) {
        *error = "the D88 header says the disk is " + std::to_string(size) +
                 " bytes, but the file is only " + std::to_string(s.size) + " bytes long";
        return false;
    }
    const uint32_t heads = head[D88_MEDIA] >= D88_SINGLE_SIDED_FROM ? 1 : 2;
    if (head[D88_PROTECT] != 0) d->write_protected = protected_line(*d, D88_PROTECT);
    // The table ends where the first track begins (old tools wrote 160 entries).
    std::vector<uint64_t> starts;
    size_t entries = D88_TRACKS;
    for (size_t t = 0; t < D88_TRACKS; ++t) {
        uint32_t at = le32(&head[D88_TRACKS_AT + 4 * t]);
        if (at == 0) continue;
        entries = std::min(entries, (at - D88_TRACKS_AT) / 4); // is_d88: at >= D88_OLD_HEADER
        break;
    }
    for (size_t t = 0; t < entries; ++t)
        starts.push_back(le32(&head[D88_TRACKS_AT + 4 * t]));
    std::vector<uint64_t> sorted = starts;
    sorted.push_back(size);
    std::sort(sorted.begin(), sorted.end());
    const uint64_t table_end = D88_TRACKS_AT + 4 * entries;
    std::vector<Held> held, records;
    for (size_t t = 0; t < starts.size(); ++t) {
        uint64_t at = starts[t];
        if (at == 0 || at == size) continue; // absent; some tools fill with the disk's end
        if (at < table_end) {
            *error = "D88 track " + std::to_string(t) + " starts at " + std::to_string(at) +
                     ", inside the header's " + std::to_string(table_end) + " bytes";
            return false;
        }
        if (at > size) {
            *error = "D88 track " + std::to_string(t) + " starts at " + std::to_string(at) +
                     ", beyond the disk's " + std::to_string(size) + " bytes";
            return false;
        }
        uint64_t end = *std::upper_bound(sorted.begin(), sorted.end(), at);
        if (end <= at) end = size;
        if (!read_track(s, static_cast<uint32_t>(t), at, end, &held, &records, error)) return false;
    }
    return records_apart(std::move(records), error) && lay_out(held, heads, d, error);
}

bool read_nfd(const Source& s, const std::vector<uint8_t>& head, Disk* d, std::string* error) {
    d->kind = "NFD floppy image";
    if (starts_with(head, 0, NFD_SIGNATURE_R1, sizeof NFD_SIGNATURE_R1 - 1)) {
        *error = "NFD revision 1 images are not supported; convert it to revision 0 or D88";
        return false;
    }
    if (head.size() < NFD_MAP) {
        *error = "the NFD header is cut short";
        return false;
    }
    const uint32_t header = le32(&head[NFD_HEADER_SIZE]);
    if (header < NFD_MAP + NFD_ENTRY || header - NFD_MAP > NFD_MAX_MAP || header > s.size) {
        *error = "the NFD header size " + std::to_string(header) +
                 " cannot be right for a file of " + std::to_string(s.size) + " bytes";
        return false;
    }
    const uint32_t heads = head[NFD_HEADS] == 1 ? 1 : 2;
    if (head[NFD_PROTECT] != 0) d->write_protected = protected_line(*d, NFD_PROTECT);
    std::vector<uint8_t> map(header - NFD_MAP);
    if (!read_exact(s, NFD_MAP, map.size(), map.data())) {
        *error = "the NFD sector map cannot be read";
        return false;
    }
    std::vector<Held> held;
    uint64_t data = header;
    for (size_t k = 0; (k + 2) * NFD_ENTRY <= map.size(); ++k) { // the last entry ends the map
        const uint8_t* e = &map[k * NFD_ENTRY];
        if (e[0] == NFD_UNUSED) continue;
        if (e[3] > MAX_SIZE_CODE) {
            *error = "NFD sector map entry " + std::to_string(k) + " has size code " +
                     std::to_string(e[3]);
            return false;
        }
        const uint64_t length = uint64_t{MIN_SECTOR} << e[3];
        const uint32_t track = heads == 1 ? e[0] : uint32_t{e[0]} * 2 + (e[1] & 1);
        held.push_back({track, e[2], data, length});
        data += length;
    }
    if (data > s.size) {
        *error = "the NFD sector map places data up to byte " + std::to_string(data) +
                 ", but the file is only " + std::to_string(s.size) + " bytes long";
        return false;
    }
    return lay_out(held, heads, d, error);
}

bool read_nhd(const Source& s, const std::vector<uint8_t>& head, Disk* d, std::string* error) {
    d->kind = "NHD hard-disk image";
    uint64_t bytes = 0;
    if (head.size() < NHD_HEADER ||
        !geometry_sane(le16(&head[NHD_SECTOR_SIZE]), le16(&head[NHD_SECTORS]),
                       le16(&head[NHD_HEADS]), le32(&head[NHD_CYLINDERS]), &bytes)) {
        *error = "the NHD header's geometry cannot be right";
        return false;
    }
    set_geometry(d, le16(&head[NHD_SECTOR_SIZE]), le16(&head[NHD_SECTORS]), le16(&head[NHD_HEADS]),
                 le32(&head[NHD_CYLINDERS]));
    return flat(s, d, le32(&head[NHD_HEADER_SIZE]), bytes, error);
}

bool read_dim(const Source& s, const std::vector<uint8_t>& head, Disk* d, std::string* error) {
    d->kind = "DIM floppy image";
    if (s.size < DIM_HEADER) {
        *error = "the DIM file is shorter than its header";
        return false;
    }
    for (const DimType& t : dim_types) {
        if (t.type != head[0]) continue;
        uint64_t data = s.size - DIM_HEADER;
        set_geometry(d, t.sector_size, t.sectors, 2,
                     static_cast<uint32_t>(data / (2 * t.sectors * t.sector_size)));
        d->floppy = true;
        return flat(s, d, DIM_HEADER, data, error);
    }
    *error = "the DIM media type " + std::to_string(head[0]) + " is not one this reader knows";
    return false;
}

// FDI and HDI: a zero word, a type, then the header size and geometry of the sectors after it.
bool is_anex(const std::vector<uint8_t>& head, uint64_t* bytes) {
    if (head.size() < ANEX_HEADER || le32(&head[0]) != 0) return false;
    uint32_t header = le32(&head[ANEX_HEADER_SIZE]);
    if (header < ANEX_HEADER || header > ANEX_MAX_HEADER) return false;
    return geometry_sane(le32(&head[ANEX_SECTOR_SIZE]), le32(&head[ANEX_SECTORS]),
                         le32(&head[ANEX_HEADS]), le32(&head[ANEX_CYLINDERS]), bytes);
}

bool read_anex(const Source& s, const std::vector<uint8_t>& head, uint64_t bytes, Disk* d,
               std::string* error) {
    // FDI has a floppy type; HDI's is 0 as its writers leave it. A floppy's size also tells.
    d->floppy = le32(&head[ANEX_TYPE]) != 0 || floppy_by_size(bytes) != nullptr;
    d->kind = d->floppy ? "FDI floppy image" : "HDI hard-disk image";
    set_geometry(d, le32(&head[ANEX_SECTOR_SIZE]), le32(&head[ANEX_SECTORS]),
                 le32(&head[ANEX_HEADS]), le32(&head[ANEX_CYLINDERS]));
    return flat(s, d, le32(&head[ANEX_HEADER_SIZE]), bytes, error);
}

bool is_thd(const std::vector<uint8_t>& head) {
    if (head.size() < THD_HEADER || le16(&head[0]) == 0) return false;
    return std::all_of(head.begin() + 2, head.begin() + THD_HEADER,
                       [](uint8_t b) { return b == 0; });
}

bool read_thd(const Source& s, const std::vector<uint8_t>& head, Disk* d, std::string* error) {
    d->kind = "THD hard-disk image";
    set_geometry(d, THD_SECTOR_SIZE, THD_SECTORS, THD_HEADS, le16(&head[0]));
    return flat(s, d, THD_HEADER,
                uint64_t{d->cylinders} * THD_HEADS * THD_SECTORS * THD_SECTOR_SIZE, error);
}

} // namespace

const FloppyFormat* floppy_by_size(uint64_t raw_size) {
    for (const FloppyFormat& f : floppy_formats)
        if (f.raw_size == raw_size) return &f;
    return nullptr;
}

bool recognise(const Source& s, Disk* d, std::string* error) {
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(s.size, PROBE)));
    if (!read_exact(s, 0, head.size(), head.data())) {
        *error = "the file cannot be read";
        return false;
    }
    if (starts_with(head, 0, NFD_SIGNATURE_R0, sizeof NFD_SIGNATURE_R0 - 1) ||
        starts_with(head, 0, NFD_SIGNATURE_R1, sizeof NFD_SIGNATURE_R1 - 1))
        return read_nfd(s, head, d, error);
    if (starts_with(head, 0, NHD_SIGNATURE, sizeof NHD_SIGNATURE - 1))
        return read_nhd(s, head, d, error);
    if (starts_with(head, 0, VHD_SIGNATURE, sizeof VHD_SIGNATURE - 1) ||
        starts_with(head, 0, VFD_SIGNATURE, sizeof VFD_SIGNATURE - 1)) {
        *error = "Virtual98 images (VHD, VFD) are not supported";
        return false;
    }
    if (starts_with(head, DIM_ID_AT, DIM_ID, sizeof DIM_ID - 1)) return read_dim(s, head, d, error);
    if (is_d88(head)) return read_d88(s, head, d, error);
    uint64_t bytes = 0;
    if (is_anex(head, &bytes)) return read_anex(s, head, bytes, d, error);
    if (is_thd(head)) return read_thd(s, head, d, error);
    if (const FloppyFormat* f = floppy_by_size(s.size)) {
        d->kind = "raw floppy image";
        d->floppy = true;
        set_geometry(d, f->sector_size, f->sectors, f->heads, f->cylinders);
        return flat(s, d, 0, s.size, error);
    }
    // A raw hard disk or a bare FAT volume: the next layer tells them apart by their first
    // sectors.
    d->kind = starts_with(head, IPL_NAME_AT, IPL_NAME, sizeof IPL_NAME - 1) ? "raw hard-disk image"
                                                                            : "disk image";
    return flat(s, d, 0, s.size, error);
}

} // namespace disk
