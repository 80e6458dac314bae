// Containers and volumes at their edges: D88 tracks of mixed sector sizes or with a sector
// missing, the old 160-entry track table, write-protect marks, FAT32 refused as FAT32, the
// save in the last cluster of a volume, and the FAT12/FAT16 boundary of 4085 clusters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/search.h"
#include "disk_cases.h"
#include "disk_search.h"

namespace {

using wrap::Bytes;
using zvtest::Floppy;
using zvtest::GameFiles;
using zvtest::SAVE_IN;
using zvtest::ScratchDir;
using zvtest::sh;
using zvtest::shq;

constexpr size_t D88_HEADER = 0x2B0, D88_RECORD = 16, D88_TABLE = 0x20;
constexpr uint32_t SECTOR_2HD = 1024, DATA_2HD = 0x2C00; // where cluster 2 begins

std::string n(uint64_t v) {
    return std::to_string(v);
}

// The D88 record of sector `r` of track `t` given `length` data bytes (0: removed), the
// track's sector counts, the later track offsets and the disk size moved to match.
void resize_record(Bytes& d88, uint32_t t, uint32_t r, uint32_t length) {
    const uint32_t track_at = wrap::get32(d88, D88_TABLE + 4 * t);
    size_t at = track_at;
    const uint32_t count = wrap::get16(d88, at + 4);
    size_t found = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (d88[at + 2] == r) found = at;
        at += D88_RECORD + wrap::get16(d88, at + 0xE);
    }
    ASSERT_NE(found, 0u);
    const uint32_t old = wrap::get16(d88, found + 0xE);
    const long shift = static_cast<long>(length) - static_cast<long>(old) -
                       (length == 0 ? static_cast<long>(D88_RECORD) : 0);
    if (length == 0) {
        d88.erase(d88.begin() + static_cast<long>(found),
                  d88.begin() + static_cast<long>(found + D88_RECORD + old));
    } else {
        d88[found + 3] = static_cast<uint8_t>(length == 512 ? 2 : length == 256 ? 1 : 3);
        wrap::put16(d88, found + 0xE, length);
        d88.erase(d88.begin() + static_cast<long>(found + D88_RECORD + length),
                  d88.begin() + static_cast<long>(found + D88_RECORD + old));
    }
    at = track_at;
    const uint32_t now = length == 0 ? count - 1 : count;
    for (uint32_t i = 0; i < now; ++i) {
        wrap::put16(d88, at + 4, now);
        at += D88_RECORD + wrap::get16(d88, at + 0xE);
    }
    for (size_t e = t + 1; e < 164; ++e) {
        const uint32_t o = wrap::get32(d88, D88_TABLE + 4 * e);
        if (o != 0) wrap::put32(d88, D88_TABLE + 4 * e, static_cast<uint32_t>(o + shift));
    }
    wrap::put32(d88, 0x1C, static_cast<uint32_t>(d88.size()));
}

// Track and sector number of the 2HD sector that holds a cluster's first byte.
std::pair<uint32_t, uint32_t> sector_of(uint32_t cluster) {
    const uint32_t lba = (DATA_2HD + (cluster - 2) * SECTOR_2HD) / SECTOR_2HD;
    return {lba / 8, lba % 8 + 1};
}

// A D88 track changed under the save's cluster, or under free clusters at the end.
struct TrackCase {
    const char* name;
    bool under_save;
    uint32_t length; // the sector's new data size; 0 removes it
};
const TrackCase track_cases[] = {
    {"a_512_byte_sector_among_1024s_under_the_save", true, 512},
    {"a_sector_missing_under_the_save", true, 0},
    {"a_512_byte_sector_in_the_free_clusters", false, 512},
    {"a_sector_missing_in_the_free_clusters", false, 0},
};

class D88Tracks : public ::testing::TestWithParam<TrackCase> {};

// A cluster without all its sectors cannot be written: the save is refused when it is its, and
// found whole, bytes and all, when the cluster is free.
TEST_P(D88Tracks, AClusterWithoutItsSectorsIsNeverTheSaves) {
    const TrackCase& c = GetParam();
    Floppy f;
    ASSERT_TRUE(f.make());
    const uint32_t cluster = c.under_save ? f.save[20] : 1200;
    Bytes d88 = wrap::d88(zvtest::read_file(f.raw), wrap::FLOPPY_2HD, wrap::D88_2HD, true);
    const auto [track, record] = sector_of(cluster);
    resize_record(d88, track, record, c.length);
    const std::string path = f.dir.file("image.d88");
    zvtest::write_file(path, d88);
    zvtest::Searched s = zvtest::search_file(path);
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.result.folders.size(), 1u);
    const disk::FolderFound& found = s.result.folders[0];
    if (c.under_save) {
        EXPECT_EQ(found.error, "cluster " + n(cluster) +
                                   " of SAVEDATA.ZV is not all in the image (a sector missing "
                                   "or stored short)");
        return;
    }
    EXPECT_EQ(found.error, "");
    EXPECT_EQ(zvtest::gather(d88, found.files[0].runs), f.files.save);
    EXPECT_EQ(zvtest::gather(d88, found.files[1].runs), f.files.font);
}

INSTANTIATE_TEST_SUITE_P(Disk, D88Tracks, ::testing::ValuesIn(track_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Old tools wrote 160 track entries and began the first track at 0x2A0.
TEST(D88OldTable, A160EntryTableIsRead) {
    Floppy f;
    ASSERT_TRUE(f.make());
    Bytes d88 = wrap::d88(zvtest::read_file(f.raw), wrap::FLOPPY_2HD, wrap::D88_2HD, true);
    const size_t old_header = D88_TABLE + 4 * 160;
    d88.erase(d88.begin() + static_cast<long>(old_header), d88.begin() + D88_HEADER);
    for (size_t e = 0; e < 160; ++e) {
        const uint32_t o = wrap::get32(d88, D88_TABLE + 4 * e);
        if (o != 0) wrap::put32(d88, D88_TABLE + 4 * e, o - (D88_HEADER - old_header));
    }
    wrap::put32(d88, 0x1C, static_cast<uint32_t>(d88.size()));
    const std::string path = f.dir.file("old.d88");
    zvtest::write_file(path, d88);
    zvtest::Searched s = zvtest::search_file(path);
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.result.folders.size(), 1u);
    EXPECT_EQ(s.result.folders[0].error, "");
    EXPECT_EQ(zvtest::gather(d88, s.result.folders[0].files[0].runs), f.files.save);
    // floptool reads the same disk from it.
    ASSERT_EQ(sh("floptool flopconvert d88 pc98 " + shq(path) + " " + shq(f.dir.file("back"))), 0);
    EXPECT_EQ(zvtest::read_file(f.dir.file("back")), zvtest::read_file(f.raw));
}

// A folder is read in pieces from its first sector: a sector missing after the end mark is
// never needed (the piece that holds it is read again a sector at a time), while one before
// the mark leaves the folder unread. The 2HD root is sectors 5 to 10, its end in 5, its first
// piece 5 and 6.
struct RootSectorCase {
    const char* name;
    uint32_t sector; // the one removed, counted from the disk's first
    bool found;
};
const RootSectorCase root_sector_cases[] = {
    {"a_root_sector_after_the_end_mark_missing", 6, true},
    {"the_last_root_sector_missing", 10, true},
    {"the_roots_first_sector_missing", 5, false},
};

class D88RootSectors : public ::testing::TestWithParam<RootSectorCase> {};

TEST_P(D88RootSectors, OnlyTheSectorsBeforeTheEndMarkAreNeeded) {
    const RootSectorCase& c = GetParam();
    Floppy f;
    ASSERT_TRUE(f.make());
    Bytes d88 = wrap::d88(zvtest::read_file(f.raw), wrap::FLOPPY_2HD, wrap::D88_2HD, true);
    resize_record(d88, c.sector / 8, c.sector % 8 + 1, 0);
    const std::string path = f.dir.file("image.d88");
    zvtest::write_file(path, d88);
    zvtest::Searched s = zvtest::search_file(path);
    ASSERT_TRUE(s.ok) << s.error;
    if (!c.found) {
        EXPECT_EQ(zvtest::lines_of(s), std::vector<std::string>{"the root folder is not all in "
                                                                "the image"});
        return;
    }
    ASSERT_EQ(s.result.folders.size(), 1u);
    EXPECT_EQ(s.result.folders[0].error, "");
    EXPECT_EQ(zvtest::gather(d88, s.result.folders[0].files[0].runs), f.files.save);
}

INSTANTIATE_TEST_SUITE_P(Disk, D88RootSectors, ::testing::ValuesIn(root_sector_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder of 16 KiB clusters with 480 entries before the game's files: its cluster is read in
// growing pieces (2, 4, 8, then the last 2 KiB), and the entries of the last piece are the
// search's and the owner map's as well as those of the first.
TEST(LargeFolder, EntriesPastTheFirstPieceAreRead) {
    ScratchDir dir;
    GameFiles files;
    const std::string path = dir.file("volume.img");
    ASSERT_EQ(sh("mkfs.fat -C -s 32 -S 512 " + shq(path) + " 8192"), 0);
    ASSERT_EQ(sh("mmd -i " + shq(path) + " ::GAMES ::GAMES/ZORVAN"), 0);
    constexpr int FILLERS = 480;
    std::string fillers;
    for (int k = 0; k < FILLERS; ++k) {
        const std::string name = dir.file("F" + std::to_string(1000 + k) + ".DAT");
        zvtest::write_file(name, {});
        fillers += " " + shq(name);
    }
    zvtest::write_file(dir.file("SAVEDATA.ZV"), files.save);
    zvtest::write_file(dir.file("FONT.ZV"), files.font);
    ASSERT_EQ(sh("mcopy -i " + shq(path) + fillers + " " + shq(dir.file("SAVEDATA.ZV")) + " " +
                 shq(dir.file("FONT.ZV")) + " ::GAMES/ZORVAN/"),
              0);
    Bytes image = zvtest::read_file(path);
    const size_t save_entry = zvtest::entry_at(image, "SAVEDATAZV ");
    const size_t folder_at = zvtest::entry_at(image, "F1000   DAT") - 2 * 32; // after . and ..
    ASSERT_GT(save_entry, folder_at + 14 * 1024) << "the save's entry should be in the last piece";
    zvtest::Searched s = zvtest::search_file(path);
    ASSERT_EQ(s.result.folders.size(), 1u) << s.error;
    const disk::FolderFound& found = s.result.folders[0];
    ASSERT_EQ(found.error, "");
    EXPECT_EQ(found.files[0].proof.entry_offset, save_entry);
    EXPECT_EQ(zvtest::gather(image, found.files[0].runs), files.save);
    EXPECT_EQ(zvtest::gather(image, found.files[1].runs), files.font);
    // The last filler, in the last piece too, made to start inside the save.
    const std::vector<uint32_t> save = zvtest::clusters_of(shq(path), SAVE_IN);
    ASSERT_GT(save.size(), 3u);
    wrap::put16(image, zvtest::entry_at(image, "F1479   DAT") + 0x1A, save[3]);
    zvtest::write_file(path, image);
    EXPECT_EQ(zvtest::lines_of(zvtest::search_file(path)),
              std::vector<std::string>{"SAVEDATA.ZV shares cluster " + n(save[3]) +
                                       " with /GAMES/ZORVAN/F1479.DAT"});
}

// A folder that names SAVEDATA.ZV twice (a damaged entry, or one made by hand): the first
// entry is the save, as DOS takes it, and the second is left alone.
TEST(DuplicateName, TheFirstEntryOfANameIsTaken) {
    Floppy f;
    ASSERT_TRUE(f.make());
    // A file copied in after the save, then named like it.
    zvtest::write_file(f.dir.file("LATER.BIN"), Bytes(3000, 0x5A));
    ASSERT_EQ(f.mtools("mcopy", shq(f.dir.file("LATER.BIN")) + " ::GAMES/ZORVAN/"), 0);
    Bytes image = zvtest::read_file(f.raw);
    const size_t save_entry = zvtest::entry_at(image, "SAVEDATAZV ");
    const size_t later_entry = zvtest::entry_at(image, "LATER   BIN");
    ASSERT_LT(save_entry, later_entry) << "the save's entry should come first";
    std::copy_n(image.begin() + static_cast<long>(save_entry), disk::DOS_NAME,
                image.begin() + static_cast<long>(later_entry));
    zvtest::write_file(f.raw, image);
    zvtest::Searched s = zvtest::search_file(f.raw);
    ASSERT_EQ(s.result.folders.size(), 1u) << s.error;
    const disk::FolderFound& found = s.result.folders[0];
    ASSERT_EQ(found.error, "");
    EXPECT_EQ(found.files[0].proof.entry_offset, save_entry);
    EXPECT_EQ(zvtest::gather(image, found.files[0].runs), f.files.save);
}

std::string reprove(const std::string& path, const disk::FileProof& proof) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return "cannot open";
    std::string why;
    bool same =
        disk::reprove_file(disk::file_source(fd, static_cast<uint64_t>(st.st_size)), proof, &why);
    close(fd);
    return same ? "" : why;
}

struct ProtectCase {
    const char* name;
    Bytes (*wrap_raw)(const Bytes& raw);
    size_t mark_at;
    const char* line;
};
const ProtectCase protect_cases[] = {
    {"d88", [](const Bytes& r) { return wrap::d88(r, wrap::FLOPPY_2HD, wrap::D88_2HD, true); },
     0x1A,
     "the D88 floppy image is marked write-protected (byte 26 of its header); clear the mark to "
     "store into it"},
    {"nfd", [](const Bytes& r) { return wrap::nfd(r, wrap::FLOPPY_2HD); }, 0x114,
     "the NFD floppy image is marked write-protected (byte 276 of its header); clear the mark to "
     "store into it"},
};

class WriteProtect : public ::testing::TestWithParam<ProtectCase> {};

// A marked image is read, says why it takes no store, and a mark set during the session makes
// the proof before a store fail with that line.
TEST_P(WriteProtect, AMarkedImageIsReadButTakesNoStore) {
    const ProtectCase& c = GetParam();
    Floppy f;
    ASSERT_TRUE(f.make());
    Bytes image = c.wrap_raw(zvtest::read_file(f.raw));
    const std::string path = f.dir.file("image");
    zvtest::write_file(path, image);
    zvtest::Searched clear = zvtest::search_file(path);
    ASSERT_EQ(clear.result.folders.size(), 1u);
    EXPECT_EQ(clear.result.write_protected, "");
    const disk::FileProof proof = clear.result.folders[0].files[0].proof;
    EXPECT_EQ(reprove(path, proof), "");
    image[c.mark_at] = 0x10;
    zvtest::write_file(path, image);
    EXPECT_EQ(reprove(path, proof), c.line);
    zvtest::Searched marked = zvtest::search_file(path);
    ASSERT_EQ(marked.result.folders.size(), 1u);
    EXPECT_EQ(marked.result.folders[0].error, "");
    EXPECT_EQ(marked.result.write_protected, c.line);
}

INSTANTIATE_TEST_SUITE_P(Disk, WriteProtect, ::testing::ValuesIn(protect_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// FAT32, made by mkfs.fat, bare and as a hard disk's partition: refused as FAT32.
TEST(Fat32, RefusedAsFat32BareAndInAPartition) {
    ScratchDir dir;
    const std::string bare = dir.file("fat32.img");
    ASSERT_EQ(sh("mkfs.fat -F 32 -S 512 -s 1 -i 12345678 -C " + shq(bare) + " 20000"), 0);
    const std::string line =
        "the file system is FAT32 (39352 clusters), which PC-98 MS-DOS does not use";
    EXPECT_EQ(zvtest::lines_of(zvtest::search_file(bare)), std::vector<std::string>{line});
    // The same volume as partition 1 of an HDI, whose entry says FAT32.
    const wrap::Geometry g = zvtest::HD_IDE;
    wrap::Partition p{1, static_cast<uint16_t>(g.cylinders - 1)};
    p.sid = 0xE1;
    Bytes disk = wrap::partitioned_disk(g, {p});
    const Bytes volume = zvtest::read_file(bare);
    const size_t start = size_t{g.heads} * g.sectors * g.sector_size;
    ASSERT_LE(start + volume.size(), disk.size());
    std::copy(volume.begin(), volume.end(), disk.begin() + static_cast<long>(start));
    zvtest::write_file(dir.file("disk.hdi"), wrap::hdi(disk, g));
    EXPECT_EQ(zvtest::lines_of(zvtest::search_file(dir.file("disk.hdi"))),
              std::vector<std::string>{"partition 1: " + line});
}

// The save's chain ends in the last cluster of the volume, whose bytes end the image.
TEST(VolumeEdges, TheSaveInTheLastClusterIsReadWhole) {
    ScratchDir dir;
    GameFiles files;
    const std::string raw = dir.file("full.hdm");
    ASSERT_TRUE(zvtest::format_2hd(raw));
    ASSERT_TRUE(zvtest::populate(dir, shq(raw), files));
    ASSERT_EQ(sh("mdel -i " + shq(raw) + " ::" + SAVE_IN), 0);
    // Fill every free cluster but the save's, then copy the save: it takes the last ones.
    const uint64_t save_clusters = (files.save.size() + SECTOR_2HD - 1) / SECTOR_2HD;
    const Bytes before = zvtest::read_file(raw);
    uint64_t free_bytes = 0;
    for (uint32_t c = 2; c <= 1222; ++c) {
        const uint32_t word = wrap::get16(before, 0x400 + c + c / 2);
        free_bytes += ((c & 1) != 0 ? word >> 4 : word & 0xFFF) == 0 ? SECTOR_2HD : 0;
    }
    ASSERT_GT(free_bytes, save_clusters * SECTOR_2HD);
    zvtest::write_file(dir.file("FILL.BIN"), Bytes(free_bytes - save_clusters * SECTOR_2HD, 7));
    ASSERT_EQ(sh("mcopy -i " + shq(raw) + " " + shq(dir.file("FILL.BIN")) + " ::FILL.BIN"), 0);
    ASSERT_EQ(sh("mcopy -i " + shq(raw) + " " + shq(dir.file("SAVEDATA.ZV")) + " ::" + SAVE_IN), 0);
    std::vector<uint32_t> save = zvtest::clusters_of(shq(raw), SAVE_IN);
    ASSERT_FALSE(save.empty());
    ASSERT_EQ(save.back(), 1222u) << "the save should end in the volume's last cluster";
    zvtest::Searched s = zvtest::search_file(raw);
    ASSERT_EQ(s.result.folders.size(), 1u);
    const disk::FolderFound& f = s.result.folders[0];
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.files[0].proof.chain, save);
    const Bytes image = zvtest::read_file(raw);
    EXPECT_EQ(zvtest::gather(image, f.files[0].runs), files.save);
    const ByteRun& last = f.files[0].runs.back();
    EXPECT_EQ(last.offset + last.length,
              DATA_2HD + (1222 - 2) * SECTOR_2HD + files.save.size() % SECTOR_2HD);
}

// A volume of 512-byte sectors, one a cluster, 512 root entries and `clusters` clusters, its
// FATs sized for the type that count makes; FAT16 from 4085 clusters as DOS and fsck.fat count.
Bytes boundary_volume(uint32_t clusters) {
    const bool fat16 = clusters >= 4085;
    const uint32_t fat_bytes = fat16 ? (clusters + 2) * 2 : ((clusters + 2) * 3 + 1) / 2;
    const uint32_t spf = (fat_bytes + 511) / 512;
    const uint32_t total = 1 + 2 * spf + 32 + clusters;
    Bytes v(size_t{total} * 512, 0);
    v[0] = 0xEB;
    v[1] = 0x3C;
    v[2] = 0x90;
    std::copy_n("ZVTEST  ", 8, v.begin() + 3);
    wrap::put16(v, 0x0B, 512);
    v[0x0D] = 1;
    wrap::put16(v, 0x0E, 1);
    v[0x10] = 2;
    wrap::put16(v, 0x11, 512);
    wrap::put16(v, 0x13, total);
    v[0x15] = 0xF8;
    wrap::put16(v, 0x16, spf);
    v[0x26] = 0x29; // the extended BPB: serial, label and type
    wrap::put32(v, 0x27, 0x12345678);
    std::copy_n("NO NAME    ", 11, v.begin() + 0x2B);
    std::copy_n(fat16 ? "FAT16   " : "FAT12   ", 8, v.begin() + 0x36);
    v[0x1FE] = 0x55;
    v[0x1FF] = 0xAA;
    for (uint32_t fat = 0; fat < 2; ++fat) {
        const size_t at = 512 + size_t{fat} * spf * 512;
        v[at] = 0xF8;
        v[at + 1] = 0xFF;
        v[at + 2] = 0xFF;
        if (fat16) v[at + 3] = 0xFF;
    }
    return v;
}

class FatBoundary : public ::testing::TestWithParam<uint32_t> {};

// 4084 clusters are FAT12 and 4085 FAT16, for this reader as for mtools and fsck.fat: the
// files are found with their bytes, and fsck.fat finds the volume clean.
TEST_P(FatBoundary, TheTypeIsTakenFromTheClusterCount) {
    const uint32_t clusters = GetParam();
    ScratchDir dir;
    GameFiles files;
    const std::string path = dir.file("volume.img");
    zvtest::write_file(path, boundary_volume(clusters));
    ASSERT_TRUE(zvtest::populate(dir, shq(path), files));
    FILE* p = popen(("fsck.fat -n -v " + shq(path) + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr)
        out += buf;
    EXPECT_EQ(pclose(p), 0) << out;
    const bool fat16 = clusters >= 4085;
    EXPECT_NE(out.find(fat16 ? "16 bit entries" : "12 bit entries"), std::string::npos) << out;
    EXPECT_NE(out.find(n(clusters) + " data clusters"), std::string::npos) << out;
    zvtest::Searched s = zvtest::search_file(path);
    ASSERT_EQ(s.result.folders.size(), 1u) << s.error;
    const disk::FolderFound& f = s.result.folders[0];
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.files[0].proof.layout.fat16, fat16);
    EXPECT_EQ(f.files[0].proof.layout.clusters, clusters);
    const Bytes image = zvtest::read_file(path);
    EXPECT_EQ(zvtest::gather(image, f.files[0].runs), files.save);
    EXPECT_EQ(zvtest::gather(image, f.files[1].runs), files.font);
}

INSTANTIATE_TEST_SUITE_P(Disk, FatBoundary, ::testing::Values(4084u, 4085u));

} // namespace
