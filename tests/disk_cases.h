// The containers of the image tests, each made from a file system that mtools or mkfs.fat
// made and wrapped by tools/image_wrap, with where independent readers find its FAT.
#pragma once
#include <functional>
#include <string>

#include "disk_fixture.h"

namespace zvtest {

// A container with its file system, and how an independent reader gets the raw disk back.
struct ContainerCase {
    // Differs for every entry of container_cases, while kind is shared by several of them.
    const char* name;
    const char* kind;
    // Writes the image to `path` in `dir`; false when a tool failed.
    std::function<bool(const ScratchDir& dir, const std::string& path, const GameFiles& files)>
        make;
    const char* volume; // where the folder is: "" or "partition 1"
    // Where the FAT begins in the image file, for mtools; -1 when its sectors are not
    // contiguous there (D88, NFD).
    int64_t fat_offset;
    // floptool's name for the container, when it converts it back to a raw 2HD dump.
    const char* floptool = nullptr;
};

// A raw floppy made by `format`, populated, then wrapped.
template <typename Format, typename Wrap>
bool floppy(const ScratchDir& dir, const std::string& path, const GameFiles& files, Format format,
            Wrap wrap_raw) {
    // The bare file system stays in the scratch folder under this fixed name, beside the container
    // written to path.
    const std::string raw = dir.file("floppy.raw");
    // The files go in while the image is still a plain volume, before any header or sector record
    // surrounds it. A failed format skips populate, and either failure leaves path unwritten.
    // format takes the bare path, populate the shell-quoted one.
    if (!format(raw) || !populate(dir, shq(raw), files)) return false;
    write_file(path, wrap_raw(read_file(raw)));
    return true;
}

// The wrapper for images without a header, so that raw cases take the same route through floppy()
// and hard().
inline Bytes same(const Bytes& b) {
    return b;
}

inline bool fmt_2hd(const std::string& p) {
    return format_2hd(p);
}
// The lambda keeps the pointer and not a copy of the text, so params must outlive it; the table
// passes string literals.
inline auto fmt(const char* params) {
    return [params](const std::string& p) { return format_floppy(p, params); };
}

// A cylinder is 8 * 17 = 136 sectors, 69632 bytes. Past the first cylinder, 299 * 136 * 512 bytes
// still hold 5083 sectors of 4096, above the 4085 clusters where FAT16 begins.
constexpr wrap::Geometry HD_IDE{300, 8, 17, 512};
// Small enough for FAT12 with 1024-byte logical sectors: 59 * 136 * 512 / 1024 = 4012, under 4085
// whatever the cluster size.
constexpr wrap::Geometry HD_IDE_SMALL{60, 8, 17, 512};
// A cylinder is 8 * 33 = 264 sectors of 256 bytes, 67584 bytes.
constexpr wrap::Geometry HD_SASI{100, 8, 33, 256};
// More than 672 cylinders: the header's cylinder count reads like a D88 disk size.
constexpr wrap::Geometry HD_MANY_CYLINDERS{700, 2, 2, 512};

// wrap_disk is handed only the disk's bytes, so a wrapper that needs the geometry must name it
// itself, and it must be the same constant that is passed as g.
template <typename Wrap>
bool hard(const ScratchDir& dir, const std::string& path, const GameFiles& files,
          const wrap::Geometry& g, uint32_t logical, Wrap wrap_disk) {
    Bytes disk = hard_disk(dir, g, logical, files);
    // An empty disk is how a failure is told, and nothing is written to path then.
    if (disk.empty()) return false;
    write_file(path, wrap_disk(disk));
    return true;
}

// fat_offset is the container's header size, plus one cylinder on partitioned disks because
// partition 1 starts at cylinder 1. It points at the volume's first sector, hence 0 for a raw
// floppy.
inline const ContainerCase container_cases[] = {
    {"raw_2hd", "raw floppy image",
     [](auto& d, auto& p, auto& f) { return floppy(d, p, f, fmt_2hd, same); }, "", 0},
    {"fdi_2hd", "FDI floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt_2hd, [](const Bytes& r) {
             return wrap::fdi(r, wrap::FLOPPY_2HD, wrap::FDI_2HD);
         });
     },
     "", 4096, "pc98_fdi"},
    {"d88_2hd_scrambled", "D88 floppy image",
     [](auto& d, auto& p, auto& f) {
         // Each sector in a D88 has its own 16-byte record header before it, so no single offset
         // reaches the whole volume and fat_offset is -1.
         return floppy(d, p, f, fmt_2hd, [](const Bytes& r) {
             return wrap::d88(r, wrap::FLOPPY_2HD, wrap::D88_2HD, true);
         });
     },
     "", -1, "d88"},
    {"nfd_2hd", "NFD floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt_2hd,
                       [](const Bytes& r) { return wrap::nfd(r, wrap::FLOPPY_2HD); });
     },
     "", -1, "nfd"},
    {"dim_2hd", "DIM floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt_2hd, [](const Bytes& r) { return wrap::dim(r, 0); });
     },
     "", 256, "dim"},
    {"raw_1440", "raw floppy image",
     [](auto& d, auto& p, auto& f) { return floppy(d, p, f, fmt("-f 1440"), same); }, "", 0},
    {"fdi_1440", "FDI floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt("-f 1440"), [](const Bytes& r) {
             return wrap::fdi(r, wrap::FLOPPY_1440, wrap::FDI_1440);
         });
     },
     "", 4096},
    {"d88_1440", "D88 floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt("-f 1440"), [](const Bytes& r) {
             // The media type is the one the 2HD case passes; only the geometry differs.
             return wrap::d88(r, wrap::FLOPPY_1440, wrap::D88_2HD, false);
         });
     },
     "", -1},
    {"raw_2hc", "raw floppy image",
     [](auto& d, auto& p, auto& f) { return floppy(d, p, f, fmt("-f 1200"), same); }, "", 0},
    {"d88_720", "D88 floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt("-f 720"), [](const Bytes& r) {
             return wrap::d88(r, wrap::FLOPPY_720, wrap::D88_2DD, true);
         });
     },
     "", -1},
    {"raw_640", "raw floppy image",
     [](auto& d, auto& p, auto& f) { return floppy(d, p, f, fmt("-t 80 -h 2 -s 8"), same); }, "",
     0},
    {"hdi_fat16_1024", "HDI hard-disk image",
     [](auto& d, auto& p, auto& f) {
         return hard(d, p, f, HD_IDE, 1024, [](const Bytes& b) { return wrap::hdi(b, HD_IDE); });
     },
     "partition 1", 4096 + 136 * 512},
    {"hdi_fat16_2048", "HDI hard-disk image",
     [](auto& d, auto& p, auto& f) {
         return hard(d, p, f, HD_IDE, 2048, [](const Bytes& b) { return wrap::hdi(b, HD_IDE); });
     },
     "partition 1", 4096 + 136 * 512},
    {"hdi_fat16_4096", "HDI hard-disk image",
     [](auto& d, auto& p, auto& f) {
         return hard(d, p, f, HD_IDE, 4096, [](const Bytes& b) { return wrap::hdi(b, HD_IDE); });
     },
     "partition 1", 4096 + 136 * 512},
    {"hdi_fat12_1024", "HDI hard-disk image",
     [](auto& d, auto& p, auto& f) {
         return hard(d, p, f, HD_IDE_SMALL, 1024,
                     [](const Bytes& b) { return wrap::hdi(b, HD_IDE_SMALL); });
     },
     "partition 1", 4096 + 136 * 512},
    {"hdi_700_cylinders", "HDI hard-disk image",
     [](auto& d, auto& p, auto& f) {
         // A cylinder here is just 2 * 2 * 512 = 2048 bytes, so the volume begins at 4096 + 2048 =
         // 6144.
         return hard(d, p, f, HD_MANY_CYLINDERS, 1024,
                     [](const Bytes& b) { return wrap::hdi(b, HD_MANY_CYLINDERS); });
     },
     "partition 1", 4096 + 2 * 2 * 512},
    {"nhd_fat16_1024", "NHD hard-disk image",
     [](auto& d, auto& p, auto& f) {
         return hard(d, p, f, HD_IDE, 1024, [](const Bytes& b) { return wrap::nhd(b, HD_IDE); });
     },
     "partition 1", 512 + 136 * 512},
    {"thd_sasi_256", "THD hard-disk image",
     [](auto& d, auto& p, auto& f) {
         // Only the cylinder count is passed on. The volume begins after a 256-byte header and one
         // cylinder, at 256 + 67584 = 67840.
         return hard(d, p, f, HD_SASI, 1024,
                     [](const Bytes& b) { return wrap::thd(b, HD_SASI.cylinders); });
     },
     "partition 1", 256 + 264 * 256},
    {"hdi_sasi_256", "HDI hard-disk image",
     [](auto& d, auto& p, auto& f) {
         // Logical sectors of 512 bytes on 256-byte disk sectors: each one spans two.
         return hard(d, p, f, HD_SASI, 512, [](const Bytes& b) { return wrap::hdi(b, HD_SASI); });
     },
     "partition 1", 4096 + 264 * 256},
    {"raw_hard_disk_512", "raw hard-disk image",
     [](auto& d, auto& p, auto& f) { return hard(d, p, f, HD_IDE, 1024, same); }, "partition 1",
     136 * 512},
    {"raw_hard_disk_256", "raw hard-disk image",
     [](auto& d, auto& p, auto& f) { return hard(d, p, f, HD_SASI, 1024, same); }, "partition 1",
     264 * 256},
    {"bare_volume_mkfs", "disk image",
     [](auto& d, auto& p, auto& f) {
         // mkfs.fat creates the file at path itself and counts its size in 1024-byte blocks, so
         // 8192 makes 8 MiB. With -C it refuses a file that already exists, so path must be new.
         // The fixed serial keeps it from varying between runs.
         return sh("mkfs.fat -C -S 2048 -i 12345678 " + shq(p) + " 8192") == 0 &&
                populate(d, shq(p), f);
     },
     "", 0},
};

} // namespace zvtest
