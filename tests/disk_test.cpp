// Disk images: the save and the font found in every container and file system layout, their
// bytes where mtools and floptool find them, damaged images refused with one line each, and
// names matched as DOS matches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/fat.h"
#include "disk/search.h"
#include "disk_cases.h"
#include "disk_search.h"

namespace {

using wrap::Bytes;
using zvtest::clusters_of;
using zvtest::ContainerCase;
using zvtest::entry_at;
using zvtest::GameFiles;
using zvtest::gather;
using zvtest::HD_IDE;
using zvtest::HD_SASI;
using zvtest::lines_of;
using zvtest::ScratchDir;
using zvtest::search_file;
using zvtest::Searched;
using zvtest::sh;
using zvtest::shq;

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

INSTANTIATE_TEST_SUITE_P(Disk, Containers, ::testing::ValuesIn(zvtest::container_cases),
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

namespace {

using wrap::put16;
using wrap::put32;
using wrap::put_fat12;

// The 2HD floppy of the fixture and an HDI made the same way, each with the save's clusters.
struct BadBase {
    Bytes image;
    std::vector<uint32_t> save_clusters, folder_clusters;
};

constexpr size_t FLOPPY_FAT = 0x400;          // 2HD: the FAT after the boot sector
constexpr size_t HDI_PART = 4096 + 136 * 512; // the partition in the file
constexpr size_t HDI_FAT = HDI_PART + 1024;   // its FAT after the boot sector
constexpr uint32_t FLOPPY_LAST = 1222, HDI_HEADER_DATA = 300 * 8 * 17 * 512;

BadBase floppy_base(const ScratchDir& dir) {
    GameFiles files;
    BadBase b;
    const std::string raw = dir.file("base.hdm");
    if (!zvtest::format_2hd(raw) || !zvtest::populate(dir, shq(raw), files)) return b;
    b.save_clusters = clusters_of(shq(raw), "GAMES/ZORVAN/SAVEDATA.ZV");
    b.folder_clusters = clusters_of(shq(raw), "GAMES/ZORVAN");
    b.image = zvtest::read_file(raw);
    return b;
}

BadBase hdi_base(const ScratchDir& dir) {
    GameFiles files;
    BadBase b;
    Bytes disk = zvtest::hard_disk(dir, HD_IDE, 1024, files);
    if (disk.empty()) return b;
    b.save_clusters =
        clusters_of(zvtest::at_offset(dir.file("disk.raw"), 136 * 512), "GAMES/ZORVAN/SAVEDATA.ZV");
    b.image = wrap::hdi(disk, HD_IDE);
    return b;
}

struct BadCase {
    const char* name;
    bool hard; // on the HDI, else on the 2HD floppy
    // Damages the image; returns the one line the search must give.
    std::string (*damage)(BadBase& b);
};

std::string n(uint64_t v) {
    return std::to_string(v);
}

const BadCase bad_cases[] = {
    {"unknown_container", false,
     [](BadBase& b) {
         b.image.assign(1000, 0x11);
         return std::string(
             "not a disk image zvedit reads: no container header it knows, no PC-98 "
             "partition table, no FAT boot sector, and 1000 bytes is no floppy size");
     }},
    {"save_chain_loops", false,
     [](BadBase& b) {
         const auto& c = b.save_clusters;
         put_fat12(b.image, FLOPPY_FAT, c[5], c[2]);
         return "the FAT chain of SAVEDATA.ZV loops at cluster " + n(c[5]) +
                ", which links back to " + n(c[2]);
     }},
    {"save_chain_links_to_free", false,
     [](BadBase& b) {
         put_fat12(b.image, FLOPPY_FAT, b.save_clusters[3], 0);
         return "the FAT chain of SAVEDATA.ZV ends early at cluster " + n(b.save_clusters[3]) +
                ", which links to a free cluster";
     }},
    {"save_chain_links_to_bad", false,
     [](BadBase& b) {
         put_fat12(b.image, FLOPPY_FAT, b.save_clusters[3], 0xFF7);
         return "the FAT chain of SAVEDATA.ZV ends early at cluster " + n(b.save_clusters[3]) +
                ", which links to a cluster marked bad";
     }},
    {"save_chain_out_of_range", false,
     [](BadBase& b) {
         put_fat12(b.image, FLOPPY_FAT, b.save_clusters[3], 1300);
         return "the FAT chain of SAVEDATA.ZV runs out of range at cluster " +
                n(b.save_clusters[3]) + ": it links to 1300, beyond the last cluster " +
                n(FLOPPY_LAST);
     }},
    {"save_chain_shorter_than_size", false,
     [](BadBase& b) {
         put_fat12(b.image, FLOPPY_FAT, b.save_clusters[10], 0xFFF);
         return std::string(
             "the FAT chain of SAVEDATA.ZV ends after 11 clusters, too short for its "
             "359972 bytes");
     }},
    {"save_starts_at_cluster_0", false,
     [](BadBase& b) {
         put16(b.image, entry_at(b.image, "SAVEDATAZV ") + 0x1A, 0);
         return std::string("the FAT chain of SAVEDATA.ZV starts out of range, at cluster 0 "
                            "(clusters are 2 to 1222)");
     }},
    {"folder_chain_loops", false,
     [](BadBase& b) {
         uint32_t c = b.folder_clusters[0];
         put_fat12(b.image, FLOPPY_FAT, c, c);
         return "/GAMES/ZORVAN: the FAT chain of the folder ZORVAN loops at cluster " + n(c) +
                ", which links back to " + n(c);
     }},
    {"floppy_cut_short", false,
     [](BadBase& b) {
         b.image.resize(1000000);
         return std::string("the file system claims 1261568 bytes, but the image holds only "
                            "1000000 from its start");
     }},
    {"floppy_bpb_and_fat_wrong", false,
     [](BadBase& b) {
         std::fill(b.image.begin() + 0x0B, b.image.begin() + 0x20, 0);
         b.image[FLOPPY_FAT] = 0xF0; // not the 2HD media byte: the standard layout is not taken
         return std::string("the boot sector's BPB cannot be right: 0 bytes per sector");
     }},
    {"hdi_chain_loops", true,
     [](BadBase& b) {
         const auto& c = b.save_clusters;
         put16(b.image, HDI_FAT + 2 * c[40], c[7]);
         return "partition 1: the FAT chain of SAVEDATA.ZV loops at cluster " + n(c[40]) +
                ", which links back to " + n(c[7]);
     }},
    {"hdi_bpb_sector_size", true,
     [](BadBase& b) {
         put16(b.image, HDI_PART + 0x0B, 300);
         return std::string(
             "partition 1: the boot sector's BPB cannot be right: 300 bytes per sector");
     }},
    {"hdi_bpb_fat_too_small", true,
     [](BadBase& b) {
         put16(b.image, HDI_PART + 0x16, 2);
         // 20332 sectors less 1 reserved, 2 FATs of 2 and 32 of root folder
         return std::string("partition 1: the boot sector's BPB cannot be right: a FAT of 2 "
                            "sectors cannot hold 20295 clusters");
     }},
    {"hdi_partition_outside_disk", true,
     [](BadBase& b) {
         put16(b.image, 4096 + 512 + 0x0A, 900);
         return std::string("partition 1 starts at cylinder 900, head 0, sector 0, outside the "
                            "disk's 300 cylinders, 8 heads and 17 sectors");
     }},
    {"hdi_cut_short", true,
     [](BadBase& b) {
         b.image.resize(b.image.size() / 2);
         return "the HDI hard-disk image's header says " + n(HDI_HEADER_DATA) +
                " bytes of sectors from offset 4096, but the file is only " + n(b.image.size()) +
                " bytes long";
     }},
    {"d88_disk_size_beyond_file", false,
     [](BadBase& b) {
         b.image = wrap::d88(b.image, wrap::FLOPPY_2HD, wrap::D88_2HD, false);
         put32(b.image, 0x1C, static_cast<uint32_t>(b.image.size() + 1000));
         return "the D88 header says the disk is " + n(b.image.size() + 1000) +
                " bytes, but the file is only " + n(b.image.size()) + " bytes long";
     }},
    {"d88_track_beyond_disk", false,
     [](BadBase& b) {
         b.image = wrap::d88(b.image, wrap::FLOPPY_2HD, wrap::D88_2HD, false);
         put32(b.image, 0x20 + 4 * 5, static_cast<uint32_t>(b.image.size() + 16));
         return "D88 track 5 starts at " + n(b.image.size() + 16) + ", beyond the disk's " +
                n(b.image.size()) + " bytes";
     }},
    {"d88_record_past_track", false,
     [](BadBase& b) {
         b.image = wrap::d88(b.image, wrap::FLOPPY_2HD, wrap::D88_2HD, false);
         put16(b.image, 0x2B0 + 0xE, 0xF000);
         return std::string("D88 track 0: the sector record at 688 runs past the end of its track");
     }},
    {"d88_track_named_twice", false,
     [](BadBase& b) {
         // Track 1 at track 0's bytes: a store into track 1 would write the boot sector's.
         b.image = wrap::d88(b.image, wrap::FLOPPY_2HD, wrap::D88_2HD, false);
         put32(b.image, 0x20 + 4 * 1, 0x2B0);
         return std::string("D88 tracks 0 and 1 hold the same bytes at offset 688");
     }},
    {"d88_track_inside_header", false,
     [](BadBase& b) {
         b.image = wrap::d88(b.image, wrap::FLOPPY_2HD, wrap::D88_2HD, false);
         put32(b.image, 0x20 + 4 * 5, 0x100);
         return std::string("D88 track 5 starts at 256, inside the header's 688 bytes");
     }},
    {"d88_sector_twice", false,
     [](BadBase& b) {
         b.image = wrap::d88(b.image, wrap::FLOPPY_2HD, wrap::D88_2HD, false);
         b.image[0x2B0 + 1040 + 2] = 1; // the second record of track 0 numbered 1 too
         return std::string("the D88 floppy image holds sector 1 of track 0 twice");
     }},
    {"nfd_sector_twice", false,
     [](BadBase& b) {
         b.image = wrap::nfd(b.image, wrap::FLOPPY_2HD);
         b.image[0x120 + 16 * 3 + 2] = 3; // the fourth slot of track 0 numbered 3 too
         return std::string("the NFD floppy image holds sector 3 of track 0 twice");
     }},
    {"hdi_fat32_partition", true,
     [](BadBase& b) {
         b.image[4096 + 512 + 1] = 0xE1; // the entry says FAT32; its boot sector does not
         b.image[HDI_PART + 0x16] = 0;   // now it does: no FAT16 size, a FAT32 one
         b.image[HDI_PART + 0x17] = 0;
         put32(b.image, HDI_PART + 0x24, 40);
         put16(b.image, HDI_PART + 0x11, 0);
         return std::string("partition 1: the file system is FAT32 (20251 clusters), which "
                            "PC-98 MS-DOS does not use");
     }},
    {"nfd_revision_1", false,
     [](BadBase& b) {
         b.image = wrap::nfd(b.image, wrap::FLOPPY_2HD);
         b.image[13] = '1';
         return std::string(
             "NFD revision 1 images are not supported; convert it to revision 0 or D88");
     }},
    {"nfd_header_size", false,
     [](BadBase& b) {
         b.image = wrap::nfd(b.image, wrap::FLOPPY_2HD);
         put32(b.image, 0x110, 0xFFFFFFFF);
         return "the NFD header size 4294967295 cannot be right for a file of " +
                n(b.image.size()) + " bytes";
     }},
    {"nfd_data_beyond_file", false,
     [](BadBase& b) {
         b.image = wrap::nfd(b.image, wrap::FLOPPY_2HD);
         b.image.resize(b.image.size() - 1);
         return "the NFD sector map places data up to byte " + n(b.image.size() + 1) +
                ", but the file is only " + n(b.image.size()) + " bytes long";
     }},
};

class BadImages : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadImages, GiveOneLineSayingWhatAndWhere) {
    ScratchDir dir;
    BadBase base = GetParam().hard ? hdi_base(dir) : floppy_base(dir);
    ASSERT_FALSE(base.image.empty());
    ASSERT_GT(base.save_clusters.size(), 40u);
    const std::string want = GetParam().damage(base);
    zvtest::write_file(dir.file("bad.img"), base.image);
    Searched s = search_file(dir.file("bad.img"));
    EXPECT_EQ(lines_of(s), std::vector<std::string>{want});
}

INSTANTIATE_TEST_SUITE_P(Disk, BadImages, ::testing::ValuesIn(bad_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Names as DOS stores them: ASCII letters upper-cased, Shift-JIS second bytes kept.
TEST(DosName, ElevenBytesAsADirectoryHoldsThem) {
    struct Case {
        const char* name;
        const char* stored; // nullptr: no 8.3 name
    };
    const Case cases[] = {
        {"savedata.zv", "SAVEDATAZV "},
        {"SaveData.Zv", "SAVEDATAZV "},
        {"GAMES", "GAMES      "},
        {"\x83\x61\x83\x5c", "\x83\x61\x83\x5c       "}, // ヂソ: 0x61 and 0x5C are second bytes
        {"a\x83\x61.z\x83\x61", "A\x83\x61     Z\x83\x61"}, // mixed, in name and extension
        {"\xb6\xde", "\xb6\xde         "},                  // half-width katakana: single bytes
        {"TOOLONGNAME", nullptr},
        {"NAME.LONG", nullptr},
        {"A.B.C", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"NAME.", nullptr},
    };
    for (const Case& c : cases) {
        uint8_t out[disk::DOS_NAME];
        bool ok = disk::dos_name(c.name, out);
        EXPECT_EQ(ok, c.stored != nullptr) << c.name;
        if (!ok || c.stored == nullptr) continue;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), disk::DOS_NAME), c.stored) << c.name;
    }
}

// A damaged entry's control bytes are shown as '?', so that every message stays one line.
TEST(DosName, ShownWithoutControlBytes) {
    const uint8_t name[disk::DOS_NAME] = {'A', '\n', 'B', ' ', ' ', ' ', ' ', ' ', 'Z', 0x7F, ' '};
    EXPECT_EQ(disk::shown_name(name), "A?B.Z?");
}

// A 2HD floppy populated by the fixture, then changed by mtools commands and byte patches.
class FloppySearch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(zvtest::format_2hd(raw) && zvtest::populate(dir, shq(raw), files));
    }
    bool copy_both_to(const std::string& folder) {
        return sh("mmd -i " + shq(raw) + " ::" + folder) == 0 &&
               sh("mcopy -i " + shq(raw) + " " + shq(dir.file("SAVEDATA.ZV")) + " ::" + folder) ==
                   0 &&
               sh("mcopy -i " + shq(raw) + " " + shq(dir.file("FONT.ZV")) + " ::" + folder) == 0;
    }
    // Folders that hold both files, as "volume: path".
    std::vector<std::string> both(const Searched& s) {
        std::vector<std::string> out;
        for (const disk::FolderFound& f : s.result.folders)
            if (f.present() == 2) out.push_back(disk::place_name(f.volume, f.path));
        return out;
    }
    void rename_entry(const char* from11, const char* to11) {
        Bytes b = zvtest::read_file(raw);
        size_t at = entry_at(b, from11);
        ASSERT_NE(at, 0u);
        std::copy(to11, to11 + disk::DOS_NAME, b.begin() + static_cast<long>(at));
        zvtest::write_file(raw, b);
    }
    ScratchDir dir;
    GameFiles files;
    std::string raw = dir.file("floppy.hdm");
};

TEST_F(FloppySearch, EveryFolderHoldingBothIsListed) {
    ASSERT_TRUE(copy_both_to("BACKUP"));
    Searched s = search_file(raw);
    EXPECT_EQ(both(s), (std::vector<std::string>{"/GAMES/ZORVAN", "/BACKUP"}));
}

// Names that differ from the two only in their first byte or only in their last are no match:
// a folder of such names is not listed.
TEST_F(FloppySearch, NamesThatDifferInOneEndAreNotTheFiles) {
    ASSERT_EQ(sh("mmd -i " + shq(raw) + " ::DECOY"), 0);
    ASSERT_EQ(
        sh("mcopy -i " + shq(raw) + " " + shq(dir.file("SAVEDATA.ZV")) + " ::DECOY/SAVEDATA.ZVX"),
        0);
    ASSERT_EQ(sh("mcopy -i " + shq(raw) + " " + shq(dir.file("FONT.ZV")) + " ::DECOY/XONT.ZV"), 0);
    EXPECT_EQ(both(search_file(raw)), std::vector<std::string>{"/GAMES/ZORVAN"});
    for (const disk::FolderFound& f : search_file(raw).result.folders)
        EXPECT_NE(f.path, "/DECOY");
}

TEST_F(FloppySearch, APathPicksItsFolderOnly) {
    ASSERT_TRUE(copy_both_to("BACKUP"));
    const std::vector<std::string> path = {"games", "Zorvan"};
    EXPECT_EQ(both(search_file(raw, &path)), std::vector<std::string>{"/GAMES/ZORVAN"});
    const std::vector<std::string> missing = {"GAMES", "NONE"};
    EXPECT_TRUE(search_file(raw, &missing).result.folders.empty());
}

// Deleted entries, a volume label spelled like the save and long-name entries are no files.
TEST_F(FloppySearch, DeletedLabelAndLongNameEntriesAreSkipped) {
    ASSERT_TRUE(copy_both_to("OLD"));
    ASSERT_EQ(sh("mdel -i " + shq(raw) + " ::OLD/SAVEDATA.ZV"), 0);
    ASSERT_EQ(sh("mlabel -i " + shq(raw) + " ::SAVEDATAZV"), 0);
    ASSERT_EQ(sh("mcopy -i " + shq(raw) + " " + shq(dir.file("FONT.ZV")) + " ::FONT.ZV"), 0);
    ASSERT_EQ(
        sh("mcopy -i " + shq(raw) + " " + shq(dir.file("SAVEDATA.ZV")) + " '::Long Save Name.dat'"),
        0);
    Searched s = search_file(raw);
    EXPECT_EQ(both(s), std::vector<std::string>{"/GAMES/ZORVAN"});
    EXPECT_TRUE(s.result.problems.empty());
}

// Folder names in Shift-JIS match byte for byte: a second byte that looks like a lower-case
// letter is not upper-cased, and a first byte 0xE5 stored as 0x05 matches 0xE5.
TEST_F(FloppySearch, ShiftJisNamesMatchByteForByte) {
    rename_entry("ZORVAN     ", "\x83\x61\x83\x5c       ");
    const std::vector<std::string> right = {"GAMES", "\x83\x61\x83\x5c"};
    const std::vector<std::string> upper = {"GAMES", "\x83\x41\x83\x5c"};
    EXPECT_EQ(both(search_file(raw, &right)), std::vector<std::string>{"/GAMES/\x83\x61\x83\x5c"});
    EXPECT_TRUE(both(search_file(raw, &upper)).empty());
    rename_entry("\x83\x61\x83\x5c       ", "\x05\x9f         ");
    const std::vector<std::string> e5 = {"GAMES", "\xe5\x9f"};
    EXPECT_EQ(both(search_file(raw, &e5)), std::vector<std::string>{"/GAMES/\xe5\x9f"});
}

// A floppy whose BPB is gone is read with the 2HD layout that its FAT's media byte confirms.
TEST_F(FloppySearch, A2hdFloppyWithoutBpbIsReadByItsStandardLayout) {
    Bytes b = zvtest::read_file(raw);
    std::fill(b.begin(), b.begin() + 64, 0);
    zvtest::write_file(raw, b);
    ASSERT_NE(sh("mdir -i " + shq(raw) + " ::"), 0) << "mtools should refuse it";
    Searched s = search_file(raw);
    ASSERT_EQ(both(s), std::vector<std::string>{"/GAMES/ZORVAN"});
    EXPECT_EQ(gather(b, s.result.folders[0].files[0].runs), files.save);
}

// A hard disk with two MS-DOS partitions and one of another system: each searched, named by
// its entry, the other system's passed by.
TEST(HardDiskSearch, EachPartitionIsSearchedAndNamed) {
    ScratchDir dir;
    GameFiles files;
    const wrap::Geometry g = HD_IDE;
    wrap::Partition first{1, 99}, other{100, 149}, second{150, 299};
    other.mid = 0x14; // another system
    other.sid = 0x44;
    other.name = "BSD";
    zvtest::write_file(dir.file("disk.raw"), wrap::partitioned_disk(g, {first, other, second}));
    const uint64_t cyl = uint64_t{g.heads} * g.sectors * g.sector_size;
    const std::string p1 = zvtest::at_offset(dir.file("disk.raw"), cyl);
    const std::string p3 = zvtest::at_offset(dir.file("disk.raw"), 150 * cyl);
    ASSERT_EQ(sh("mformat -i " + p1 + " -T 6732 -h 8 -s 17 -M 1024 -c 1 ::"), 0);  // 99 cylinders
    ASSERT_EQ(sh("mformat -i " + p3 + " -T 10200 -h 8 -s 17 -M 1024 -c 1 ::"), 0); // 150
    ASSERT_TRUE(zvtest::populate(dir, p1, files, "A"));
    ASSERT_TRUE(zvtest::populate(dir, p3, files, "GAMES/ZORVAN"));
    zvtest::write_file(dir.file("disk.hdi"), wrap::hdi(zvtest::read_file(dir.file("disk.raw")), g));
    Searched s = search_file(dir.file("disk.hdi"));
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<std::string> places;
    for (const disk::FolderFound& f : s.result.folders)
        places.push_back(disk::place_name(f.volume, f.path));
    EXPECT_EQ(places, (std::vector<std::string>{"1:/A", "3:/GAMES/ZORVAN"}));
    EXPECT_TRUE(s.result.problems.empty());
}

// A PATH-IN-IMAGE names a partition as the list prints it; the path is kept as typed.
TEST(ImagePath, APartitionAsTheListPrintsIt) {
    struct Case {
        const char* typed;
        unsigned partition;
        const char* path;
        const char* error; // nullptr when taken
    };
    const Case cases[] = {
        {"2:/GAMES/ZORVAN", 2, "/GAMES/ZORVAN", nullptr},
        {"/GAMES/ZORVAN", 0, "/GAMES/ZORVAN", nullptr},
        {"12:\\games\\zorvan", 12, "\\games\\zorvan", nullptr},
        {"partition 2: /GAMES", 2, "/GAMES", nullptr},
        {"02:/A", 2, "/A", nullptr},
        {"3:", 3, "/", nullptr},
        {"2", 0, "2", nullptr}, // a folder named 2
        {"GAMES:X", 0, "GAMES:X", nullptr},
        {"0:/GAMES", 0, "",
         "no partition 0: partitions are numbered 1 to 16 as the list of "
         "folders shows them"},
        {"17:/GAMES", 0, "",
         "no partition 17: partitions are numbered 1 to 16 as the list of "
         "folders shows them"},
        {"99999999999999999999:/A", 0, "",
         "no partition 99999999999999999999: partitions are numbered 1 to 16 as the list of "
         "folders shows them"},
    };
    for (const Case& c : cases) {
        disk::ImagePath p;
        std::string error;
        const bool ok = disk::parse_image_path(c.typed, &p, &error);
        EXPECT_EQ(ok, c.error == nullptr) << c.typed;
        if (!ok) {
            EXPECT_EQ(error, c.error) << c.typed;
            continue;
        }
        EXPECT_EQ(p.partition, c.partition) << c.typed;
        EXPECT_EQ(p.path, c.path) << c.typed;
    }
}

// Two partitions holding the same folder: the list gives each as what to type, and the
// partition typed picks its own save.
TEST(HardDiskSearch, TheSameFolderOnTwoPartitionsIsPickedByItsNumber) {
    ScratchDir dir;
    GameFiles first, second;
    second.save[100] ^= 0xFF; // the two saves told apart
    const wrap::Geometry g = HD_IDE;
    zvtest::write_file(dir.file("disk.raw"), wrap::partitioned_disk(g, {{1, 149}, {150, 299}}));
    const uint64_t cyl = uint64_t{g.heads} * g.sectors * g.sector_size;
    const std::string p1 = zvtest::at_offset(dir.file("disk.raw"), cyl);
    const std::string p2 = zvtest::at_offset(dir.file("disk.raw"), 150 * cyl);
    ASSERT_EQ(sh("mformat -i " + p1 + " -T 10132 -h 8 -s 17 -M 1024 -c 1 ::"), 0);
    ASSERT_EQ(sh("mformat -i " + p2 + " -T 10200 -h 8 -s 17 -M 1024 -c 1 ::"), 0);
    ASSERT_TRUE(zvtest::populate(dir, p1, first));
    ASSERT_TRUE(zvtest::populate(dir, p2, second));
    const Bytes image = wrap::hdi(zvtest::read_file(dir.file("disk.raw")), g);
    zvtest::write_file(dir.file("disk.hdi"), image);
    Searched all = search_file(dir.file("disk.hdi"));
    std::vector<std::string> places;
    for (const disk::FolderFound& f : all.result.folders)
        places.push_back(disk::place_name(f.volume, f.path));
    ASSERT_EQ(places, (std::vector<std::string>{"1:/GAMES/ZORVAN", "2:/GAMES/ZORVAN"}));
    for (unsigned k = 0; k < 2; ++k) {
        disk::ImagePath typed;
        std::string error;
        ASSERT_TRUE(disk::parse_image_path(places[k], &typed, &error));
        ASSERT_EQ(typed.partition, k + 1);
        const std::vector<std::string> path = {"GAMES", "ZORVAN"};
        int fd = open(dir.file("disk.hdi").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        disk::SearchResult r;
        const bool ok = disk::search_image(disk::file_source(fd, image.size()), zvtest::GAME_NAMES,
                                           &path, typed.partition, &r, &error);
        close(fd);
        ASSERT_TRUE(ok) << error;
        ASSERT_EQ(r.folders.size(), 1u);
        EXPECT_EQ(r.folders[0].volume, "partition " + std::to_string(k + 1));
        EXPECT_EQ(gather(image, r.folders[0].files[0].runs), k == 0 ? first.save : second.save);
    }
}

// A partition the image does not have is said so, with those it has.
TEST(HardDiskSearch, APartitionThatIsNotThereIsSaidSo) {
    ScratchDir dir;
    GameFiles files;
    Bytes disk = zvtest::hard_disk(dir, HD_IDE, 1024, files);
    ASSERT_FALSE(disk.empty());
    const Bytes hdi = wrap::hdi(disk, HD_IDE);
    const std::string raw = dir.file("floppy.hdm");
    ASSERT_TRUE(zvtest::format_2hd(raw));
    const Bytes floppy = zvtest::read_file(raw);
    struct Case {
        const Bytes* image;
        unsigned partition;
        const char* line;
    };
    const Case cases[] = {
        {&hdi, 2, "the HDI hard-disk image has no MS-DOS partition 2; its partitions are 1"},
        {&floppy, 1, "the raw floppy image has no partitions; give the path without 1:"},
    };
    for (const Case& c : cases) {
        disk::SearchResult r;
        std::string error;
        EXPECT_FALSE(disk::search_image(disk::memory_source(c.image->data(), c.image->size()),
                                        zvtest::GAME_NAMES, nullptr, c.partition, &r, &error));
        EXPECT_EQ(error, c.line);
    }
}

// A D88 is read a whole track at a time, not a sector header at a time: fewer reads than the
// disk has sectors.
TEST(FloppyReads, AD88IsReadATrackAtATime) {
    ScratchDir dir;
    GameFiles files;
    const std::string raw = dir.file("floppy.hdm");
    ASSERT_TRUE(zvtest::format_2hd(raw) && zvtest::populate(dir, shq(raw), files));
    const Bytes image = wrap::d88(zvtest::read_file(raw), wrap::FLOPPY_2HD, wrap::D88_2HD, true);
    const disk::Source whole = disk::memory_source(image.data(), image.size());
    disk::Source counted = whole;
    size_t reads = 0;
    counted.read_at = [&](uint64_t offset, uint8_t* out, size_t length) {
        ++reads;
        return whole.read_at(offset, out, length);
    };
    disk::SearchResult r;
    std::string error;
    ASSERT_TRUE(disk::search_image(counted, zvtest::GAME_NAMES, nullptr, &r, &error)) << error;
    ASSERT_EQ(r.folders.size(), 1u);
    EXPECT_EQ(gather(image, r.folders[0].files[0].runs), files.save);
    // 154 tracks, then the boot sector, the FAT, the folders: far fewer than 1,232 sectors.
    EXPECT_LT(reads, 154u + 64u);
}

// Opening a large hard disk reads its header, table, boot sector, FAT, the folders walked and
// nothing of the files: a few hundred kilobytes, whatever the disk's size.
TEST(HardDiskSearch, ReadsOnlyWhatTheSearchNeeds) {
    ScratchDir dir;
    GameFiles files;
    Bytes disk = zvtest::hard_disk(dir, HD_IDE, 1024, files);
    ASSERT_FALSE(disk.empty());
    zvtest::write_file(dir.file("disk.hdi"), wrap::hdi(disk, HD_IDE));
    Searched s = search_file(dir.file("disk.hdi"));
    ASSERT_EQ(s.result.folders.size(), 1u);
    // The FAT of 20,295 clusters (41 KB), the root folder (32 KB), two folders, headers.
    EXPECT_LT(s.bytes_read, 96u * 1024);
}

} // namespace
