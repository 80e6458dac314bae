// A save inside an image proved its own before it is accepted (its chain whole, as long as its
// size, the same in both FATs, held by nothing else), and proved again before a store: hostile
// images made by mtools and patched, each refused with one line that fsck.fat agrees with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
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

constexpr uint32_t FLOPPY_FREE = 1200; // a cluster the fixture's files leave free
constexpr uint32_t FAT12_END = 0xFFF;

std::string n(uint64_t v) {
    return std::to_string(v);
}

size_t entry_of(const Bytes& b, const char* name11) {
    return zvtest::entry_at(b, name11);
}

// The line for a stray chain's cluster `from` that links into `file` at cluster `into`.
std::string stray_line(uint32_t from, const char* file, uint32_t into) {
    return "cluster " + n(from) + ", which no file or folder holds, links into " + file +
           " at cluster " + n(into);
}

// Hostile images: each damages the fixture's floppy and gives the one line the search must
// give for the save's folder.
struct HostileCase {
    const char* name;
    std::string (*damage)(Floppy& f);
};

const HostileCase hostile_cases[] = {
    {"another_file_starts_inside_the_save",
     [](Floppy& f) {
         f.patch([&](Bytes& b) { wrap::put16(b, entry_of(b, "README  TXT") + 0x1A, f.save[5]); });
         return "SAVEDATA.ZV shares cluster " + n(f.save[5]) + " with /GAMES/ZORVAN/README.TXT";
     }},
    {"two_entries_for_one_chain",
     [](Floppy& f) {
         f.patch([&](Bytes& b) { wrap::put16(b, entry_of(b, "README  TXT") + 0x1A, f.save[0]); });
         return "SAVEDATA.ZV shares cluster " + n(f.save[0]) + " with /GAMES/ZORVAN/README.TXT";
     }},
    {"font_chain_runs_into_the_save",
     [](Floppy& f) {
         f.link(f.font.back(), f.save[30]);
         // The save's entry comes first in the folder; the font claimed the clusters first.
         return "SAVEDATA.ZV shares cluster " + n(f.save[30]) + " with /GAMES/ZORVAN/FONT.ZV";
     }},
    {"the_save_ends_in_a_folders_cluster",
     [](Floppy& f) {
         if (f.mtools("mmd", "::EMPTY") != 0) return std::string("mmd failed");
         const uint32_t folder = f.folder_cluster("EMPTY");
         f.link(f.save[f.save.size() - 2], folder); // the folder's one cluster, its end mark
         f.link(f.save.back(), 0);
         return "SAVEDATA.ZV shares cluster " + n(folder) + " with the folder /EMPTY";
     }},
    {"a_stray_chain_links_into_the_save",
     [](Floppy& f) {
         f.link(FLOPPY_FREE, f.save[7]);
         return stray_line(FLOPPY_FREE, "SAVEDATA.ZV", f.save[7]);
     }},
    // The links into a chain are counted once for the volume: the first cluster has none of
    // its own, every other one only its predecessor's.
    {"a_stray_chain_links_into_the_saves_first_cluster",
     [](Floppy& f) {
         f.link(FLOPPY_FREE, f.save[0]);
         return stray_line(FLOPPY_FREE, "SAVEDATA.ZV", f.save[0]);
     }},
    {"a_stray_chain_links_into_the_saves_last_cluster",
     [](Floppy& f) {
         f.link(FLOPPY_FREE, f.save.back());
         return stray_line(FLOPPY_FREE, "SAVEDATA.ZV", f.save.back());
     }},
    {"a_deleted_files_chain_left_linked_into_the_save",
     [](Floppy& f) {
         // README.TXT deleted, its cluster (below the save's) still linked on, into the save.
         if (f.mtools("mdel", "::GAMES/ZORVAN/README.TXT") != 0) return std::string("mdel failed");
         f.link(f.readme[0], f.save[20]);
         return stray_line(f.readme[0], "SAVEDATA.ZV", f.save[20]);
     }},
    {"a_stray_chain_links_into_the_font",
     [](Floppy& f) {
         f.link(FLOPPY_FREE, f.font.back());
         return stray_line(FLOPPY_FREE, "FONT.ZV", f.font.back());
     }},
    {"the_fats_disagree",
     [](Floppy& f) {
         f.patch([&](Bytes& b) { wrap::put_fat12(b, Floppy::FAT2, f.save[4], FLOPPY_FREE); });
         return "the copies of the FAT disagree on the chain of SAVEDATA.ZV: copy 2 links "
                "cluster " +
                n(f.save[4]) + " elsewhere than copy 1";
     }},
    {"the_chain_runs_on_past_the_size",
     [](Floppy& f) {
         f.link(f.save.back(), FLOPPY_FREE);
         f.link(FLOPPY_FREE, FAT12_END);
         return "the FAT chain of SAVEDATA.ZV runs on past its " + n(f.files.save.size()) +
                " bytes: " + n(f.save.size() + 1) + " clusters where " + n(f.save.size()) +
                " hold them";
     }},
    {"the_chain_loops_past_the_size",
     [](Floppy& f) {
         f.link(f.save.back(), f.save[0]);
         return "the FAT chain of SAVEDATA.ZV runs on past its " + n(f.files.save.size()) +
                " bytes and loops at cluster " + n(f.save.back());
     }},
    {"the_last_cluster_links_to_a_free_one",
     [](Floppy& f) {
         f.link(f.save.back(), 0);
         return "the FAT chain of SAVEDATA.ZV ends early at cluster " + n(f.save.back()) +
                ", which links to a free cluster";
     }},
    {"the_last_cluster_is_marked_bad",
     [](Floppy& f) {
         f.link(f.save.back(), 0xFF7);
         return "the FAT chain of SAVEDATA.ZV ends early at cluster " + n(f.save.back()) +
                ", which links to a cluster marked bad";
     }},
    {"another_folder_cannot_be_read",
     [](Floppy& f) {
         if (f.mtools("mmd", "::OTHER") != 0) return std::string("mmd failed");
         const uint32_t c = f.folder_cluster("OTHER");
         f.link(c, c);
         return "/OTHER: the FAT chain of the folder OTHER loops at cluster " + n(c) +
                ", which links back to " + n(c) + ", so whose each cluster is cannot be told";
     }},
    {"a_folder_listed_before_the_games_cannot_be_read",
     [](Floppy& f) {
         // The search walks on into GAMES after the owner map has failed at OTHER.
         if (f.mtools("mmd", "::OTHER") != 0) return std::string("mmd failed");
         const uint32_t c = f.folder_cluster("OTHER");
         f.link(c, c);
         f.patch([](Bytes& b) {
             std::swap_ranges(b.begin() + static_cast<long>(entry_of(b, "GAMES      ")),
                              b.begin() + static_cast<long>(entry_of(b, "GAMES      ") + 32),
                              b.begin() + static_cast<long>(entry_of(b, "OTHER      ")));
         });
         return "/OTHER: the FAT chain of the folder OTHER loops at cluster " + n(c) +
                ", which links back to " + n(c) + ", so whose each cluster is cannot be told";
     }},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

// Refused with the line, the font's folder otherwise found; fsck.fat calls the volume damaged.
TEST_P(Hostile, RefusedWithOneLineAndFsckAgrees) {
    Floppy f;
    ASSERT_TRUE(f.make());
    ASSERT_EQ(sh("fsck.fat -n " + shq(f.raw)), 0) << "the fixture should be clean";
    const std::string want = GetParam().damage(f);
    zvtest::Searched s = zvtest::search_file(f.raw);
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<std::string> lines;
    for (const disk::FolderFound& found : s.result.folders)
        if (found.path == "/GAMES/ZORVAN") lines.push_back(found.error);
    EXPECT_EQ(lines, std::vector<std::string>{want});
    EXPECT_NE(sh("fsck.fat -n " + shq(f.raw)), 0) << "fsck.fat finds no fault";
}

INSTANTIATE_TEST_SUITE_P(Disk, Hostile, ::testing::ValuesIn(hostile_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the folder named, the search reads only the folders on its path; the owner map then
// walks the whole volume on its own, and a folder elsewhere that cannot be read stands
// against the files found, as without the path.
TEST(HostileWithAPath, TheOwnerMapStillWalksEveryFolder) {
    Floppy f;
    ASSERT_TRUE(f.make());
    ASSERT_EQ(f.mtools("mmd", "::OTHER"), 0);
    const uint32_t c = f.folder_cluster("OTHER");
    const std::vector<std::string> path = {"GAMES", "ZORVAN"};
    zvtest::Searched clean = zvtest::search_file(f.raw, &path);
    ASSERT_EQ(clean.result.folders.size(), 1u);
    EXPECT_EQ(clean.result.folders[0].error, "");
    f.link(f.readme[0], f.save[0]);
    zvtest::Searched shared = zvtest::search_file(f.raw, &path);
    ASSERT_EQ(shared.result.folders.size(), 1u);
    EXPECT_EQ(shared.result.folders[0].error,
              "SAVEDATA.ZV shares cluster " + n(f.save[0]) + " with /GAMES/ZORVAN/README.TXT");
    f.link(f.readme[0], FAT12_END);
    f.link(c, c);
    zvtest::Searched s = zvtest::search_file(f.raw, &path);
    ASSERT_EQ(s.result.folders.size(), 1u);
    EXPECT_EQ(s.result.folders[0].error, "/OTHER: the FAT chain of the folder OTHER loops at "
                                         "cluster " +
                                             n(c) + ", which links back to " + n(c) +
                                             ", so whose each cluster is cannot be told");
    EXPECT_TRUE(s.result.problems.empty()) << "the search itself never went there";
}

// Folders nested 64 deep are walked; one more, and whose each cluster is cannot be told (the
// search itself looks no deeper, and says nothing of it).
TEST(HostileNesting, FoldersDeeperThanSixtyFourLevelsLeaveTheOwnersUntold) {
    Floppy f;
    ASSERT_TRUE(f.make());
    std::string deep;
    for (int level = 1; level <= 64; ++level) {
        deep += "/D";
        ASSERT_EQ(f.mtools("mmd", "::" + deep), 0) << level;
    }
    zvtest::Searched fine = zvtest::search_file(f.raw);
    ASSERT_EQ(fine.result.folders.size(), 1u);
    EXPECT_EQ(fine.result.folders[0].error, "");
    ASSERT_EQ(f.mtools("mmd", "::" + deep + "/D"), 0);
    zvtest::Searched s = zvtest::search_file(f.raw);
    ASSERT_EQ(s.result.folders.size(), 1u);
    EXPECT_EQ(s.result.folders[0].error, "folders nest deeper than 64 levels at " + deep + "/D" +
                                             ", so whose each cluster is cannot be told");
    EXPECT_TRUE(s.result.problems.empty());
}

// The same sharing on a FAT16 hard disk: a file whose first cluster lies inside the save.
TEST(HostileHardDisk, AFileSharingTheSavesClustersIsNamed) {
    ScratchDir dir;
    GameFiles files;
    Bytes disk = zvtest::hard_disk(dir, zvtest::HD_IDE, 1024, files);
    ASSERT_FALSE(disk.empty());
    const std::string part = zvtest::at_offset(dir.file("disk.raw"), 136 * 512);
    std::vector<uint32_t> save = zvtest::clusters_of(part, SAVE_IN);
    ASSERT_GT(save.size(), 20u);
    Bytes image = wrap::hdi(disk, zvtest::HD_IDE);
    wrap::put16(image, entry_of(image, "README  TXT") + 0x1A, save[20]);
    zvtest::write_file(dir.file("disk.hdi"), image);
    zvtest::Searched s = zvtest::search_file(dir.file("disk.hdi"));
    ASSERT_EQ(s.result.folders.size(), 1u);
    EXPECT_EQ(s.result.folders[0].error, "partition 1: SAVEDATA.ZV shares cluster " + n(save[20]) +
                                             " with /GAMES/ZORVAN/README.TXT");
}

// The proof of the save in the folder found, on the image as it is in the file now.
struct Proved {
    bool ok = false;
    disk::FileProof proof;
};

Proved prove(const std::string& path) {
    Proved p;
    zvtest::Searched s = zvtest::search_file(path);
    if (!s.ok || s.result.folders.size() != 1 || !s.result.folders[0].error.empty()) return p;
    p.proof = s.result.folders[0].files[0].proof;
    p.ok = true;
    return p;
}

// reprove_file on the image file as it is now: "" when it proves the same file, else why not.
std::string reprove(const std::string& path, const disk::FileProof& loaded) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return "cannot open";
    disk::Source src = disk::file_source(fd, static_cast<uint64_t>(st.st_size));
    std::string why;
    bool same = disk::reprove_file(src, loaded, &why);
    close(fd);
    if (same) return why.empty() ? "" : "true with a line";
    return why.empty() ? "false without a line" : why;
}

// Changes made to the image during a session, each with the line reprove_file must give ("" for
// a change that leaves the save where it was).
struct ChangeCase {
    const char* name;
    std::string (*change)(Floppy& f);
};

const ChangeCase change_cases[] = {
    {"nothing", [](Floppy&) { return std::string(); }},
    {"another_file_written",
     [](Floppy& f) {
         f.mtools("mcopy", shq(f.dir.file("SMALL.BIN")) + " ::NEW.BIN");
         return std::string();
     }},
    {"the_save_rewritten_in_place",
     [](Floppy& f) {
         f.mtools("mcopy -o", shq(f.dir.file("SAVEDATA.ZV")) + " ::" + SAVE_IN);
         return std::string(); // mtools reuses the entry and frees and takes the same clusters
     }},
    {"renamed_and_a_new_save_copied_in",
     [](Floppy& f) {
         f.mtools("mren", std::string("::") + SAVE_IN + " OLD.ZV");
         f.mtools("mcopy", shq(f.dir.file("SAVEDATA.ZV")) + " ::" + SAVE_IN);
         return std::string("the folder entry of SAVEDATA.ZV now names OLD.ZV: the file was "
                            "renamed, deleted or moved since it was opened");
     }},
    {"deleted_and_copied_again_after_another_file",
     [](Floppy& f) {
         f.mtools("mdel", std::string("::") + SAVE_IN);
         f.mtools("mcopy", shq(f.dir.file("README.TXT")) + " ::GAMES/ZORVAN/X.TXT");
         f.mtools("mcopy", shq(f.dir.file("SAVEDATA.ZV")) + " ::" + SAVE_IN);
         return std::string("the folder entry of SAVEDATA.ZV now names X.TXT: the file was "
                            "renamed, deleted or moved since it was opened");
     }},
    {"its_data_moved_to_other_clusters",
     [](Floppy& f) {
         // The third cluster's data moved to a free cluster, the chain relinked in both FATs.
         const uint32_t from = f.save[2];
         f.patch([&](Bytes& b) {
             std::copy_n(b.begin() + static_cast<long>(0x2C00 + (from - 2) * 1024), 1024,
                         b.begin() + static_cast<long>(0x2C00 + (FLOPPY_FREE - 2) * 1024));
         });
         f.link(f.save[1], FLOPPY_FREE);
         f.link(FLOPPY_FREE, f.save[3]);
         f.link(from, 0);
         return std::string("the data of SAVEDATA.ZV now lies in other clusters than when it "
                            "was opened");
     }},
    {"its_first_cluster_changed",
     [](Floppy& f) {
         f.patch([&](Bytes& b) {
             wrap::put16(b, entry_of(b, "SAVEDATAZV ") + 0x1A, static_cast<uint16_t>(f.save[1]));
         });
         return "SAVEDATA.ZV now starts at cluster " + n(f.save[1]) + ", not " + n(f.save[0]) +
                ": it was written anew since it was opened";
     }},
    {"its_size_changed",
     [](Floppy& f) {
         f.patch([&](Bytes& b) { wrap::put32(b, entry_of(b, "SAVEDATAZV ") + 0x1C, 1000); });
         return "SAVEDATA.ZV is now 1000 bytes, not " + n(f.files.save.size()) +
                ": it was written anew since it was opened";
     }},
    {"the_second_fat_changed",
     [](Floppy& f) {
         f.patch([&](Bytes& b) { wrap::put_fat12(b, Floppy::FAT2, f.save[9], FLOPPY_FREE); });
         return "the copies of the FAT disagree on the chain of SAVEDATA.ZV: copy 2 links "
                "cluster " +
                n(f.save[9]) + " elsewhere than copy 1";
     }},
    {"a_stray_chain_linked_in",
     [](Floppy& f) {
         f.link(FLOPPY_FREE, f.save[7]);
         return stray_line(FLOPPY_FREE, "SAVEDATA.ZV", f.save[7]);
     }},
    {"the_boot_sector_changed",
     [](Floppy& f) {
         f.patch([](Bytes& b) { b[0x0D] = 2; }); // two sectors a cluster
         return std::string("the file system's layout has changed since it was opened");
     }},
};

class Reprove : public ::testing::TestWithParam<std::tuple<ChangeCase, bool>> {};

// On the raw floppy, and on a D88 of it wrapped again after the change.
TEST_P(Reprove, TellsTheSaveStillWhereItWasLoaded) {
    const auto& [c, d88] = GetParam();
    Floppy f;
    ASSERT_TRUE(f.make());
    const std::string image = f.dir.file("image");
    auto wrap_image = [&, d88 = d88] {
        Bytes raw = zvtest::read_file(f.raw);
        zvtest::write_file(image,
                           d88 ? wrap::d88(raw, wrap::FLOPPY_2HD, wrap::D88_2HD, true) : raw);
    };
    wrap_image();
    Proved p = prove(image);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.proof.chain, f.save);
    const std::string want = c.change(f);
    wrap_image();
    EXPECT_EQ(reprove(image, p.proof), want);
}

INSTANTIATE_TEST_SUITE_P(Disk, Reprove,
                         ::testing::Combine(::testing::ValuesIn(change_cases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_d88" : "_raw");
                         });

// A D88 whose sectors were laid out again (the same disk, another order in the file): the
// proof's sector map no longer holds.
TEST(Reprove, AD88LaidOutAgainIsNoLongerTheSame) {
    Floppy f;
    ASSERT_TRUE(f.make());
    const std::string image = f.dir.file("image.d88");
    const Bytes raw = zvtest::read_file(f.raw);
    zvtest::write_file(image, wrap::d88(raw, wrap::FLOPPY_2HD, wrap::D88_2HD, true));
    Proved p = prove(image);
    ASSERT_TRUE(p.ok);
    zvtest::write_file(image, wrap::d88(raw, wrap::FLOPPY_2HD, wrap::D88_2HD, false));
    EXPECT_EQ(reprove(image, p.proof), "the image's sectors lie elsewhere than when it was opened");
}

// The proof names the entry where it lies in the image file.
TEST(Reprove, TheProofHoldsTheEntryAsLoaded) {
    Floppy f;
    ASSERT_TRUE(f.make());
    Proved p = prove(f.raw);
    ASSERT_TRUE(p.ok);
    const Bytes b = zvtest::read_file(f.raw);
    EXPECT_EQ(p.proof.entry_offset, entry_of(b, "SAVEDATAZV "));
    EXPECT_EQ(p.proof.first_cluster, f.save[0]);
    EXPECT_EQ(p.proof.size, f.files.save.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.proof.entry), disk::DOS_NAME),
              "SAVEDATAZV ");
}

} // namespace
