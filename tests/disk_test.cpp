// Disk images: the save and the font found in every container and file system layout, their
// bytes where mtools and floptool find them, damaged images refused with one line each, and
// names matched as DOS matches them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/search.h"
#include "disk_fixture.h"

namespace {

using wrap::Bytes;
using zvtest::GameFiles;
using zvtest::ScratchDir;
using zvtest::sh;
using zvtest::shq;

const std::vector<std::string> GAME_NAMES = {"SAVEDATA.ZV", "FONT.ZV"};

// The bytes the runs point at.
Bytes gather(const Bytes& image, const ByteRuns& runs) {
    Bytes out;
    for (const ByteRun& r : runs) {
        if (r.offset > image.size() || r.length > image.size() - r.offset) return {};
        out.insert(out.end(), image.begin() + static_cast<long>(r.offset),
                   image.begin() + static_cast<long>(r.offset + r.length));
    }
    return out;
}

struct Searched {
    bool ok = false;
    std::string error;
    disk::SearchResult result;
    uint64_t bytes_read = 0;
};

Searched search_file(const std::string& path, const std::vector<std::string>* in = nullptr) {
    Searched s;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return s;
    disk::Source src = disk::file_source(fd, static_cast<uint64_t>(st.st_size), &s.bytes_read);
    s.ok = disk::search_image(src, GAME_NAMES, in, &s.result, &s.error);
    close(fd);
    return s;
}

// A container with its file system, and how an independent reader gets the raw disk back.
struct ContainerCase {
    const char* name;
    const char* kind;
    // Writes the image to `path` in `dir`; false when a tool failed.
    std::function<bool(const ScratchDir& dir, const std::string& path, const GameFiles& files)>
        make;
    const char* volume; // where the folder is: "" or "partition 1"
    // Where the FAT begins in the image file, for mtools; -1 when its sectors are not
    // contiguous there (D88, NFD).
    int64_t fat_offset;
};

// A raw floppy made by `format`, populated, then wrapped.
template <typename Format, typename Wrap>
bool floppy(const ScratchDir& dir, const std::string& path, const GameFiles& files, Format format,
            Wrap wrap_raw) {
    const std::string raw = dir.file("floppy.raw");
    if (!format(raw) || !zvtest::populate(dir, shq(raw), files)) return false;
    zvtest::write_file(path, wrap_raw(zvtest::read_file(raw)));
    return true;
}

Bytes same(const Bytes& b) {
    return b;
}

bool fmt_2hd(const std::string& p) {
    return zvtest::format_2hd(p);
}
auto fmt(const char* params) {
    return [params](const std::string& p) { return zvtest::format_floppy(p, params); };
}

constexpr wrap::Geometry HD_IDE{300, 8, 17, 512};
constexpr wrap::Geometry HD_IDE_SMALL{60, 8, 17, 512};
constexpr wrap::Geometry HD_SASI{100, 8, 33, 256};

template <typename Wrap>
bool hard(const ScratchDir& dir, const std::string& path, const GameFiles& files,
          const wrap::Geometry& g, uint32_t logical, Wrap wrap_disk) {
    Bytes disk = zvtest::hard_disk(dir, g, logical, files);
    if (disk.empty()) return false;
    zvtest::write_file(path, wrap_disk(disk));
    return true;
}

const ContainerCase container_cases[] = {
    {"raw_2hd", "raw floppy image",
     [](auto& d, auto& p, auto& f) { return floppy(d, p, f, fmt_2hd, same); }, "", 0},
    {"fdi_2hd", "FDI floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt_2hd, [](const Bytes& r) {
             return wrap::fdi(r, wrap::FLOPPY_2HD, wrap::FDI_2HD);
         });
     },
     "", 4096},
    {"d88_2hd_scrambled", "D88 floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt_2hd, [](const Bytes& r) {
             return wrap::d88(r, wrap::FLOPPY_2HD, wrap::D88_2HD, true);
         });
     },
     "", -1},
    {"nfd_2hd", "NFD floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt_2hd,
                       [](const Bytes& r) { return wrap::nfd(r, wrap::FLOPPY_2HD); });
     },
     "", -1},
    {"dim_2hd", "DIM floppy image",
     [](auto& d, auto& p, auto& f) {
         return floppy(d, p, f, fmt_2hd, [](const Bytes& r) { return wrap::dim(r, 0); });
     },
     "", 256},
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
    {"nhd_fat16_1024", "NHD hard-disk image",
     [](auto& d, auto& p, auto& f) {
         return hard(d, p, f, HD_IDE, 1024, [](const Bytes& b) { return wrap::nhd(b, HD_IDE); });
     },
     "partition 1", 512 + 136 * 512},
    {"thd_sasi_256", "THD hard-disk image",
     [](auto& d, auto& p, auto& f) {
         return hard(d, p, f, HD_SASI, 1024,
                     [](const Bytes& b) { return wrap::thd(b, HD_SASI.cylinders); });
     },
     "partition 1", 256 + 264 * 256},
    {"hdi_sasi_256", "HDI hard-disk image",
     [](auto& d, auto& p, auto& f) {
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
         return sh("mkfs.fat -C -S 2048 -i 12345678 " + shq(p) + " 8192") == 0 &&
                zvtest::populate(d, shq(p), f);
     },
     "", 0},
};

class Containers : public ::testing::TestWithParam<ContainerCase> {};

// The one folder holding both files is found, and the runs hold exactly the files' bytes.
TEST_P(Containers, FindsBothFilesWithTheirBytes) {
    const ContainerCase& c = GetParam();
    ScratchDir dir;
    GameFiles files;
    const std::string path = dir.file("image");
    ASSERT_TRUE(c.make(dir, path, files)) << "a tool failed making " << c.name;
    Searched s = search_file(path);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.result.kind, c.kind);
    EXPECT_TRUE(s.result.problems.empty()) << s.result.problems.front();
    ASSERT_EQ(s.result.folders.size(), 1u);
    const disk::FolderFound& f = s.result.folders[0];
    EXPECT_EQ(f.volume, c.volume);
    EXPECT_EQ(f.path, "/GAMES/ZORVAN");
    EXPECT_EQ(f.error, "");
    ASSERT_EQ(f.present(), 2u);
    const Bytes image = zvtest::read_file(path);
    EXPECT_EQ(f.files[0].size, files.save.size());
    EXPECT_EQ(gather(image, f.files[0].runs), files.save);
    EXPECT_EQ(gather(image, f.files[1].runs), files.font);
    EXPECT_GT(f.files[0].runs.size(), 1u) << "the fixture's save should be fragmented";
    // mtools finds the same save at the offset where the layouts put the FAT in the file (D88
    // and NFD, whose sectors lie apart, are checked through floptool below).
    if (c.fat_offset >= 0) {
        ASSERT_EQ(sh("mcopy -n -i " + zvtest::at_offset(path, static_cast<uint64_t>(c.fat_offset)) +
                     " ::GAMES/ZORVAN/SAVEDATA.ZV " + shq(dir.file("out.bin"))),
                  0);
        EXPECT_EQ(zvtest::read_file(dir.file("out.bin")), files.save);
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, Containers, ::testing::ValuesIn(container_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The containers floptool reads, each converted back to the raw 2HD dump that was wrapped:
// the wrappers follow the layouts, so what the reader finds in them is what a real one holds.
struct FloptoolCase {
    const char* name;
    const char* format;
    Bytes (*wrap_raw)(const Bytes& raw);
};
const FloptoolCase floptool_cases[] = {
    {"fdi", "pc98_fdi",
     [](const Bytes& r) { return wrap::fdi(r, wrap::FLOPPY_2HD, wrap::FDI_2HD); }},
    {"d88_scrambled", "d88",
     [](const Bytes& r) { return wrap::d88(r, wrap::FLOPPY_2HD, wrap::D88_2HD, true); }},
    {"nfd", "nfd", [](const Bytes& r) { return wrap::nfd(r, wrap::FLOPPY_2HD); }},
    {"dim", "dim", [](const Bytes& r) { return wrap::dim(r, 0); }},
};

class Floptool : public ::testing::TestWithParam<FloptoolCase> {};

TEST_P(Floptool, ConvertsTheWrappedDiskBackToTheRawDump) {
    ScratchDir dir;
    GameFiles files;
    const std::string raw = dir.file("floppy.raw"), path = dir.file("image");
    ASSERT_TRUE(zvtest::format_2hd(raw) && zvtest::populate(dir, shq(raw), files));
    zvtest::write_file(path, GetParam().wrap_raw(zvtest::read_file(raw)));
    const std::string back = dir.file("back.hdm");
    ASSERT_EQ(sh("floptool flopconvert " + std::string(GetParam().format) + " pc98 " + shq(path) +
                 " " + shq(back)),
              0);
    EXPECT_EQ(zvtest::read_file(back), zvtest::read_file(raw));
    ASSERT_EQ(
        sh("mcopy -n -i " + shq(back) + " ::GAMES/ZORVAN/SAVEDATA.ZV " + shq(dir.file("out"))), 0);
    EXPECT_EQ(zvtest::read_file(dir.file("out")), files.save);
}

INSTANTIATE_TEST_SUITE_P(Disk, Floptool, ::testing::ValuesIn(floptool_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
