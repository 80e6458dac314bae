// The place of the two files: a folder or a disk image, found from the command line's PLACE
// and path; and whole sessions on a save inside an image, read back by independent tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

#include "app/save_open.h"
#include "console/frontend.h"
#include "console/script.h"
#include "disk/search.h"
#include "disk_cases.h"
#include "harness.h"
#include "save/place.h"
#include "save/slots.h"
#include "store_seam.h"

namespace {

using wrap::Bytes;
using zvtest::GameFiles;
using zvtest::ScratchDir;
using zvtest::sh;
using zvtest::shq;

struct Found {
    bool ok;
    Place place;
    std::string error;
};

Found find(const std::string& place, const char* path = nullptr) {
    Found f{};
    f.ok = find_place(place.c_str(), path, &f.place, &f.error);
    return f;
}

// A 2HD floppy image with the fixture's files, in `dir` as "game.hdm".
class PlaceOnFloppy : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(zvtest::format_2hd(image) && zvtest::populate(dir, shq(image), files));
    }
    bool copy_to(const std::string& folder, const std::vector<std::string>& names) {
        bool ok = sh("mmd -i " + shq(image) + " ::" + folder) == 0;
        for (const std::string& n : names)
            ok = ok && sh("mcopy -i " + shq(image) + " " + shq(dir.file(n)) + " ::" + folder) == 0;
        return ok;
    }
    // SHORT/ holds the font and a save of 1000 bytes.
    void write_file_short() {
        zvtest::write_file(dir.file("short.zv"), Bytes(1000, 1));
        ASSERT_TRUE(copy_to("SHORT", {"FONT.ZV"}));
        ASSERT_EQ(
            sh("mcopy -i " + shq(image) + " " + shq(dir.file("short.zv")) + " ::SHORT/SAVEDATA.ZV"),
            0);
    }
    ScratchDir dir;
    GameFiles files;
    std::string image = dir.file("game.hdm");
};

TEST_F(PlaceOnFloppy, TheFolderHoldingBothIsThePlace) {
    Found f = find(image);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_TRUE(f.place.in_image);
    EXPECT_EQ(f.place.image, image);
    EXPECT_EQ(f.place.where, image + ": /GAMES/ZORVAN");
    EXPECT_EQ(f.place.save_size, files.save.size());
    EXPECT_TRUE(f.place.font_found);
    EXPECT_EQ(f.place.font_size, files.font.size());
}

// Each way the place cannot be had gives its lines, and nothing is opened.
TEST_F(PlaceOnFloppy, WhatIsMissingOrAmbiguousIsSaid) {
    ASSERT_TRUE(copy_to("BACKUP", {"SAVEDATA.ZV", "FONT.ZV"}));
    ASSERT_TRUE(copy_to("ONLYSAVE", {"SAVEDATA.ZV"}));
    write_file_short();
    struct Case {
        const char* path;
        std::string lines;
    };
    const Case cases[] = {
        {nullptr, image + ": 3 folders hold SAVEDATA.ZV and FONT.ZV; name one after the image:\n" +
                      image + ": /GAMES/ZORVAN\n" + image + ": /BACKUP\n" + image + ": /SHORT\n"},
        {"/NONE", image + ": no folder /NONE in the image\n"},
        {"onlysave", image + ": /ONLYSAVE holds SAVEDATA.ZV but no FONT.ZV\n"},
        {"/GAMES", image + ": /GAMES: neither SAVEDATA.ZV nor FONT.ZV is there\n"},
        {"SHORT", image + ": /SHORT: SAVEDATA.ZV is 1000 bytes long, but a save file needs " +
                      "359972 bytes\n"},
    };
    for (const Case& c : cases) {
        Found f = find(image, c.path);
        EXPECT_FALSE(f.ok) << (c.path ? c.path : "no path");
        EXPECT_EQ(f.error, c.lines);
    }
}

TEST_F(PlaceOnFloppy, APathPicksOneInAnyCaseWithEitherSlash) {
    ASSERT_TRUE(copy_to("BACKUP", {"SAVEDATA.ZV", "FONT.ZV"}));
    for (const char* path :
         {"/GAMES/ZORVAN", "games\\zorvan", "\\Games\\Zorvan\\", "GAMES//ZORVAN"}) {
        Found f = find(image, path);
        ASSERT_TRUE(f.ok) << path << ": " << f.error;
        EXPECT_EQ(f.place.where, image + ": /GAMES/ZORVAN") << path;
    }
    Found backup = find(image, "backup");
    ASSERT_TRUE(backup.ok) << backup.error;
    EXPECT_EQ(backup.place.where, image + ": /BACKUP");
}

// A path typed in UTF-8 is matched in Shift-JIS, and the place is told in UTF-8 again.
TEST_F(PlaceOnFloppy, AJapanesePathIsMatchedInShiftJis) {
    Bytes b = zvtest::read_file(image);
    const std::string zorvan = "ZORVAN     ", sjis = "\x83\x61\x83\x5c       "; // ヂソ
    auto at = std::search(b.begin(), b.end(), zorvan.begin(), zorvan.end());
    ASSERT_NE(at, b.end());
    std::copy(sjis.begin(), sjis.end(), at);
    zvtest::write_file(image, b);
    Found f = find(image, "/games/ヂソ");
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.place.where, image + ": /GAMES/ヂソ");
    EXPECT_FALSE(find(image, "/games/ダソ").ok); // ダ is 0x83 0x5F: one byte apart
}

TEST(Place, FoldersAndWhatIsNeither) {
    ScratchDir dir;
    Found none{};
    none.ok = find_place(nullptr, nullptr, &none.place, &none.error);
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.place.in_image);
    EXPECT_EQ(none.place.folder, ".");
    Found folder = find(dir.path());
    EXPECT_TRUE(folder.ok);
    EXPECT_FALSE(folder.place.in_image);
    EXPECT_EQ(folder.place.folder, dir.path());
    struct Case {
        std::string place;
        const char* path;
        std::string lines;
    };
    zvtest::write_file(dir.file("notes.txt"), Bytes(300, 'x'));
    const Case cases[] = {
        {dir.file("gone"), nullptr, dir.file("gone") + ": no such folder or disk image\n"},
        {dir.path(), "/GAMES",
         dir.path() + ": a folder; a path inside is given only after a disk image\n"},
        {"/dev/null", nullptr, "/dev/null: neither a folder nor a disk image file\n"},
        {dir.file("notes.txt"), nullptr,
         dir.file("notes.txt") +
             ": not a disk image zvedit reads: no container header it knows, no "
             "PC-98 partition table, no FAT boot sector, and 300 bytes is no "
             "floppy size\n"},
    };
    for (const Case& c : cases) {
        Found f = find(c.place, c.path);
        EXPECT_FALSE(f.ok) << c.place;
        EXPECT_EQ(f.error, c.lines);
    }
}

} // namespace

namespace {

// An edit of city 2 of slot 0 (population one down, a merchant flag turned), stored.
constexpr const char* EDIT_AND_STORE = "0 1 Down*2 Return Left Down*9 Space Esc Esc Esc y Esc";
constexpr int8_t EDITED_SLOT = 0;

bool same_screen(const con::Screen& a, const con::Screen& b) {
    return a.text == b.text && a.attr == b.attr &&
           std::memcmp(a.glyphs.data(), b.glyphs.data(), sizeof a.glyphs) == 0 &&
           a.cursor_x == b.cursor_x && a.cursor_y == b.cursor_y &&
           a.cursor_shape == b.cursor_shape && a.fkey_line == b.fkey_line;
}

// The program run on the script at the place: a folder, or the place found in an image.
zvtest::RunResult run_at(const Place& place, const std::string& folder, const std::string& script) {
    use_place(place);
    zvtest::RunResult r = zvtest::run_zvedit(folder, script);
    use_place(Place{});
    return r;
}

// The image's bytes [offset, end) written to a file of their own, for fsck.fat.
std::string part_file(const ScratchDir& dir, const Bytes& image, uint64_t offset) {
    const std::string path = dir.file("part.img");
    zvtest::write_file(path, Bytes(image.begin() + static_cast<long>(offset), image.end()));
    return path;
}

// The image byte ranges a store of the slot may change: the slot's tables, through the runs.
ByteRuns slot_pieces(const Place& place, int8_t slot) {
    ByteRuns out;
    uint64_t at = static_cast<uint64_t>(slot_tables_offset(slot)), left = SLOT_TABLES_SIZE;
    uint64_t run_start = 0;
    for (const ByteRun& r : place.save_runs) {
        if (left > 0 && at < run_start + r.length) {
            uint64_t skip = at - run_start, take = std::min(left, r.length - skip);
            out.push_back({r.offset + skip, take});
            at += take;
            left -= take;
        }
        run_start += r.length;
    }
    return out;
}

bool inside(const ByteRuns& pieces, uint64_t offset) {
    for (const ByteRun& p : pieces)
        if (offset >= p.offset && offset < p.offset + p.length) return true;
    return false;
}

class ImageSession : public ::testing::TestWithParam<zvtest::ContainerCase> {};

// The same keys on a plain folder and on the image give the same screens and the same stored
// save, as mcopy and floptool read it back; fsck.fat finds the file system clean; and nothing
// of the image changed but bytes of the slot's tables.
TEST_P(ImageSession, SameScreensAndStoredBytesAsAPlainFolder) {
    const zvtest::ContainerCase& c = GetParam();
    ScratchDir plain, dir;
    GameFiles files;
    zvtest::write_file(plain.file("SAVEDATA.ZV"), files.save);
    zvtest::write_file(plain.file("FONT.ZV"), files.font);
    zvtest::RunResult on_folder = run_at(Place{}, plain.path(), EDIT_AND_STORE);
    ASSERT_EQ(on_folder.status, EXIT_NORMAL) << on_folder.stdout_text;
    const Bytes stored = zvtest::read_file(plain.file("SAVEDATA.ZV"));
    ASSERT_NE(stored, files.save) << "the session should store an edit";

    const std::string image = dir.file("image");
    ASSERT_TRUE(c.make(dir, image, files));
    const Bytes before = zvtest::read_file(image);
    Place place;
    std::string error;
    ASSERT_TRUE(find_place(image.c_str(), nullptr, &place, &error)) << error;
    zvtest::RunResult on_image = run_at(place, dir.path(), EDIT_AND_STORE);
    EXPECT_EQ(on_image.status, on_folder.status);
    EXPECT_EQ(on_image.stdout_text, on_folder.stdout_text);
    ASSERT_EQ(on_image.frames.size(), on_folder.frames.size());
    for (size_t i = 0; i < on_folder.frames.size(); ++i)
        EXPECT_TRUE(same_screen(on_image.frames[i], on_folder.frames[i])) << "frame " << i;

    const Bytes after = zvtest::read_file(image);
    ASSERT_EQ(after.size(), before.size());
    const ByteRuns allowed = slot_pieces(place, EDITED_SLOT);
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        ++changed;
        EXPECT_TRUE(inside(allowed, i)) << "byte " << i << " changed outside the slot's tables";
    }
    EXPECT_GT(changed, 0u);

    // Read back by tools that are not this program's.
    std::string fat = image;
    if (c.floptool != nullptr) {
        fat = dir.file("back.hdm");
        ASSERT_EQ(sh(std::string("floptool flopconvert ") + c.floptool + " pc98 " + shq(image) +
                     " " + shq(fat)),
                  0);
    } else if (c.fat_offset > 0) {
        fat = part_file(dir, after, static_cast<uint64_t>(c.fat_offset));
        ASSERT_EQ(sh("mcopy -n -i " +
                     zvtest::at_offset(image, static_cast<uint64_t>(c.fat_offset)) +
                     " ::GAMES/ZORVAN/SAVEDATA.ZV " + shq(dir.file("direct.zv"))),
                  0);
        EXPECT_EQ(zvtest::read_file(dir.file("direct.zv")), stored);
    }
    ASSERT_EQ(
        sh("mcopy -n -i " + shq(fat) + " ::GAMES/ZORVAN/SAVEDATA.ZV " + shq(dir.file("out.zv"))),
        0);
    EXPECT_EQ(zvtest::read_file(dir.file("out.zv")), stored);
    EXPECT_EQ(sh("fsck.fat -n " + shq(fat)), 0);
}

// The containers that an independent reader can open: floptool's, and those whose FAT mtools
// reaches at an offset.
std::vector<zvtest::ContainerCase> readable_cases() {
    std::vector<zvtest::ContainerCase> out;
    for (const zvtest::ContainerCase& c : zvtest::container_cases)
        if (c.floptool != nullptr || c.fat_offset >= 0) out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Disk, ImageSession, ::testing::ValuesIn(readable_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The program run at the place, with a call made just before key `at` is read.
std::vector<con::Screen> run_hooked(const Place& place, const std::string& script, size_t at,
                                    std::function<void()> call) {
    use_place(place);
    zvtest::RunResult r = zvtest::run_zvedit(".", script, zvtest::with_before_key([&](size_t k) {
                                                 if (k == at) call();
                                             }));
    use_place(Place{});
    return r.frames;
}

class StoreIntoImage : public PlaceOnFloppy {
  protected:
    void SetUp() override {
        PlaceOnFloppy::SetUp();
        std::string error;
        ASSERT_TRUE(find_place(image.c_str(), nullptr, &place, &error)) << error;
    }
    // Write one byte of the image in place, as an emulator holding the disk would.
    void poke(uint64_t offset, uint8_t value) {
        int fd = open(image.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, &value, 1, static_cast<off_t>(offset)), 1);
        close(fd);
    }
    // The place's save opened as the editor opens it, no slot read yet.
    void open_unread() {
        use_place(place);
        ASSERT_TRUE(alloc_tables());
        SaveOpening opened = open_save_file();
        ASSERT_EQ(opened.fault, SaveOpenFault::none) << opened.error;
    }
    // The same, the slot read and its tables inverted.
    void open_edited(int8_t slot) {
        open_unread();
        ASSERT_TRUE(read_data(slot));
        zvtest::invert_tables();
    }
    void close_place() {
        close_save();
        free_tables();
        use_place(Place{});
    }
    Place place;
};

// Bytes of the save changed in the image after they were read: the store is refused like a
// failed store (the prompt asked again) and nothing of the session reaches the image; a byte
// of another slot counts, since the image no longer holds the save this editor read.
TEST_F(StoreIntoImage, AnImageWrittenMeanwhileIsNotStoredOver) {
    const std::string script = "0 1 Down*2 Return Left Down*9 Space Esc Esc Esc y n Esc";
    const size_t prompt = 19; // keys read before the store prompt's "y"
    const uint64_t other_slot = place.save_runs.back().offset + place.save_runs.back().length - 1;
    std::vector<uint8_t> changed;
    std::vector<con::Screen> frames = run_hooked(place, script, prompt, [&] {
        poke(other_slot, 0xA5);
        changed = zvtest::read_file(image);
    });
    ASSERT_GE(frames.size(), prompt + 2);
    EXPECT_EQ(zvtest::line(frames[prompt + 1], 24).rfind("格納できませんでした", 0), 0u)
        << zvtest::line(frames[prompt + 1], 24);
    EXPECT_EQ(zvtest::read_file(image), changed);
}

// A store whose writes fail and whose put-back fails too leaves the image torn; the next "y"
// puts the old bytes back and stores, and is not refused as an image written meanwhile.
TEST_F(StoreIntoImage, AStoreThatCouldNotBePutBackIsStoredOnTheNextYes) {
    const std::string script = "0 1 Down*2 Return Left Down*9 Space Esc Esc Esc y y Esc";
    const size_t prompt = 19;
    const Bytes before = zvtest::read_file(image);
    std::vector<con::Screen> frames = run_hooked(place, script, prompt, [] {
        zvtest::SeamPlan plan = zvtest::strike_at(zvtest::FIRST_STORE_WRITE_IN_PLACE + 1);
        plan.also_at = plan.at + 1; // the put-back's first write
        zvtest::install_seam(plan);
    });
    zvtest::remove_seam();
    ASSERT_GE(frames.size(), prompt + 3);
    EXPECT_EQ(zvtest::line(frames[prompt + 1], 24).rfind("格納に失敗し元に戻せませんでした", 0), 0u)
        << zvtest::line(frames[prompt + 1], 24);
    EXPECT_EQ(zvtest::line(frames[prompt + 2], 24).find_first_not_of(' '), std::string::npos)
        << "the second store should go through";
    const Bytes after = zvtest::read_file(image);
    const ByteRuns allowed = slot_pieces(place, EDITED_SLOT);
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) changed += inside(allowed, i) ? 1 : after.size();
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, after.size()) << "a byte changed outside the slot's tables";
}

// Once a store that could not be put back has been put back (on opening the slot again), the
// image is checked again before the next store: bytes an emulator wrote meanwhile are not
// stored over.
TEST_F(StoreIntoImage, AfterAPutBackAnImageWrittenMeanwhileIsNotStoredOver) {
    const std::string script = "0 1 Down*2 Return Left Down*9 Space Esc Esc Esc y n 0 Esc y n Esc";
    const size_t first_yes = 19, second_yes = 23; // keys read before each "y"
    const uint64_t other_slot = place.save_runs.back().offset + place.save_runs.back().length - 1;
    std::vector<uint8_t> changed;
    use_place(place);
    zvtest::RunResult r =
        zvtest::run_zvedit(".", script, zvtest::with_before_key([&](size_t k) {
                               if (k == first_yes) {
                                   zvtest::SeamPlan plan =
                                       zvtest::strike_at(zvtest::FIRST_STORE_WRITE_IN_PLACE + 1);
                                   plan.also_at = plan.at + 1; // the put-back's first write
                                   zvtest::install_seam(plan);
                               }
                               if (k == second_yes) {
                                   zvtest::remove_seam();
                                   poke(other_slot, 0xA5);
                                   changed = zvtest::read_file(image);
                               }
                           }));
    use_place(Place{});
    zvtest::remove_seam();
    ASSERT_GE(r.frames.size(), second_yes + 2);
    EXPECT_EQ(
        zvtest::line(r.frames[first_yes + 1], 24).rfind("格納に失敗し元に戻せませんでした", 0), 0u)
        << zvtest::line(r.frames[first_yes + 1], 24);
    EXPECT_EQ(zvtest::line(r.frames[second_yes + 1], 24).rfind("格納できませんでした", 0), 0u)
        << zvtest::line(r.frames[second_yes + 1], 24);
    EXPECT_EQ(zvtest::read_file(image), changed);
}

// An empty FONT.ZV in the image (no cluster at all) shows the same screens as an empty one in
// a folder: every glyph blank.
TEST_F(StoreIntoImage, AnEmptyFontInTheImageShowsBlankGlyphs) {
    zvtest::write_file(dir.file("empty"), {});
    ASSERT_EQ(
        sh("mcopy -o -i " + shq(image) + " " + shq(dir.file("empty")) + " ::GAMES/ZORVAN/FONT.ZV"),
        0);
    std::string error;
    ASSERT_TRUE(find_place(image.c_str(), nullptr, &place, &error)) << error;
    ASSERT_EQ(place.font_size, 0u);
    ScratchDir plain;
    zvtest::write_file(plain.file("SAVEDATA.ZV"), files.save);
    zvtest::write_file(plain.file("FONT.ZV"), {});
    zvtest::RunResult on_folder = run_at(Place{}, plain.path(), "0 4 Esc Esc n Esc");
    zvtest::RunResult on_image = run_at(place, dir.path(), "0 4 Esc Esc n Esc");
    EXPECT_EQ(on_folder.status, EXIT_NORMAL);
    EXPECT_EQ(on_image.status, EXIT_NORMAL);
    ASSERT_EQ(on_image.frames.size(), on_folder.frames.size());
    for (size_t i = 0; i < on_folder.frames.size(); ++i)
        EXPECT_TRUE(same_screen(on_image.frames[i], on_folder.frames[i])) << "frame " << i;
}

// While zvedit has the image open, it holds the image's lock.
TEST_F(StoreIntoImage, TheImageIsLockedWhileOpen) {
    bool locked_out = false;
    run_hooked(place, "Esc", 0, [&] {
        int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
        locked_out = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) close(fd);
    });
    EXPECT_TRUE(locked_out);
}

} // namespace

// Two stores of one session into the image both land (the second is not taken for an image
// written meanwhile), as mcopy reads the save back, and the volume stays clean.
TEST_F(StoreIntoImage, ASecondStoreOfTheSessionLandsToo) {
    constexpr int8_t SLOT = 2;
    open_edited(SLOT);
    EXPECT_TRUE(write_save(SLOT));
    zvtest::invert_tables();
    b1_rec(0)[0] ^= 1; // one byte of the slot differs from the save as it was
    EXPECT_TRUE(write_save(SLOT));
    close_save();
    free_tables();
    use_place(Place{});
    ASSERT_EQ(
        sh("mcopy -n -i " + shq(image) + " ::GAMES/ZORVAN/SAVEDATA.ZV " + shq(dir.file("back.zv"))),
        0);
    Bytes back = zvtest::read_file(dir.file("back.zv"));
    size_t differing = 0;
    for (size_t i = 0; i < back.size() && i < files.save.size(); ++i)
        differing += back[i] != files.save[i];
    EXPECT_EQ(back.size(), files.save.size());
    EXPECT_EQ(differing, 1u);
    EXPECT_EQ(sh("fsck.fat -n " + shq(image) + " >/dev/null"), 0);
}

// The save renamed inside the image during a session and a new one copied in, or the same
// save copied to other clusters: the store is refused, and neither file is written.
TEST_F(StoreIntoImage, ASaveRenamedOrReplacedInsideTheImageIsNotStoredInto) {
    constexpr int8_t SLOT = 2;
    const std::string i = shq(image);
    const std::string changes[] = {
        "mren -i " + i + " ::GAMES/ZORVAN/SAVEDATA.ZV ::GAMES/ZORVAN/OLD.ZV && mcopy -i " + i +
            " " + shq(dir.file("SAVEDATA.ZV")) + " ::GAMES/ZORVAN/SAVEDATA.ZV",
        // moved: the clusters after the save taken first, the same save copied in after them
        "mcopy -i " + i + " " + shq(dir.file("FONT.ZV")) + " ::FILLER.BIN && mdel -i " + i +
            " ::GAMES/ZORVAN/SAVEDATA.ZV && mcopy -i " + i + " " + shq(dir.file("FONT.ZV")) +
            " ::FILLER2.BIN && mcopy -i " + i + " " + shq(dir.file("SAVEDATA.ZV")) +
            " ::GAMES/ZORVAN/SAVEDATA.ZV",
    };
    zvtest::write_file(dir.file("SAVEDATA.ZV"), files.save);
    for (const std::string& change : changes) {
        SCOPED_TRACE(change);
        ASSERT_TRUE(zvtest::format_2hd(image) && zvtest::populate(dir, shq(image), files));
        std::string error;
        ASSERT_TRUE(find_place(image.c_str(), nullptr, &place, &error)) << error;
        open_edited(SLOT);
        ASSERT_EQ(sh(change + " >/dev/null 2>&1"), 0);
        const Bytes changed = zvtest::read_file(image);
        EXPECT_FALSE(write_save(SLOT));
        EXPECT_EQ(store_failure, StoreFailure::not_stored);
        EXPECT_NE(save_medium().store_status.line, "") << "the line says why";
        EXPECT_EQ(zvtest::read_file(image), changed);
        close_save();
        free_tables();
        use_place(Place{});
    }
}

// A store is made only over bytes this editor has read: tables stored with no slot read since
// the save was opened are refused, and nothing reaches the image.
TEST_F(StoreIntoImage, NoStoreIsMadeBeforeASlotIsRead) {
    open_unread();
    const Bytes before = zvtest::read_file(image);
    zvtest::invert_tables();
    EXPECT_FALSE(write_save(EDITED_SLOT));
    EXPECT_EQ(zvtest::read_file(image), before);
    close_place();
}

// The save's bytes are noted as a slot is read, not when the save is opened: a byte of another
// slot written into the image before the slot is read (by an emulator) is part of the save the
// tables come from, and the store is made over it, keeping it; one written after the read is
// not stored over.
TEST_F(StoreIntoImage, TheBytesAStoreIsMadeOverAreThoseTheSlotWasReadFrom) {
    const uint64_t other_slot = place.save_runs.back().offset + place.save_runs.back().length - 1;
    open_unread();
    poke(other_slot, 0xA5);
    ASSERT_TRUE(read_data(EDITED_SLOT));
    zvtest::invert_tables();
    EXPECT_TRUE(write_save(EDITED_SLOT));
    EXPECT_EQ(zvtest::read_file(image)[other_slot], 0xA5);
    poke(other_slot, 0x5A);
    const Bytes changed = zvtest::read_file(image);
    zvtest::invert_tables();
    EXPECT_FALSE(write_save(EDITED_SLOT));
    EXPECT_EQ(zvtest::read_file(image), changed);
    close_place();
}

// A D88 marked write-protected opens for reading, and the editor's open is refused at once
// with the mark's line: nothing is written, and no edit is made that no store could keep.
TEST_F(PlaceOnFloppy, AWriteProtectedDiskIsRefusedAtTheEditorsOpen) {
    constexpr size_t D88_PROTECT = 0x1A;
    constexpr uint8_t MARKED = 0x10;
    Bytes d88 = wrap::d88(zvtest::read_file(image), wrap::FLOPPY_2HD, wrap::D88_2HD, true);
    d88[D88_PROTECT] = MARKED;
    const std::string marked = dir.file("marked.d88");
    zvtest::write_file(marked, d88);
    Found found = find(marked);
    ASSERT_TRUE(found.ok) << found.error;
    use_place(found.place);
    ASSERT_TRUE(alloc_tables());
    SaveOpening read = open_save_file(OpenMode::read_only);
    EXPECT_EQ(read.fault, SaveOpenFault::none) << read.error;
    close_save();
    SaveOpening edit = open_save_file(OpenMode::edit);
    EXPECT_EQ(edit.fault, SaveOpenFault::medium);
    EXPECT_EQ(edit.error, "\n" + marked +
                              ": /GAMES/ZORVAN: the D88 floppy image is marked write-protected "
                              "(byte 26 of its header); clear the mark to store into it; nothing "
                              "was written to it\n");
    close_save();
    free_tables();
    use_place(Place{});
    EXPECT_EQ(zvtest::read_file(marked), d88);
}

// The image replaced under its name between the search and the store (a copy renamed over
// it): the save is read and stored through the descriptor the search used, so the copy is
// never written, and the store is refused since the name no longer names that file.
TEST_F(StoreIntoImage, AnImageReplacedAfterTheSearchIsNotWritten) {
    constexpr int8_t SLOT = 2;
    const std::string copy = image + ".copy";
    std::filesystem::copy_file(image, copy);
    std::filesystem::rename(copy, image);
    const Bytes replaced = zvtest::read_file(image);
    open_edited(SLOT);
    EXPECT_FALSE(write_save(SLOT));
    EXPECT_EQ(save_medium().store_status.line,
              image + " was replaced or resized since it was opened");
    EXPECT_EQ(zvtest::read_file(image), replaced);
    close_save();
    free_tables();
    use_place(Place{});
}

// PATH-IN-IMAGE may name its partition as the list prints it: a floppy's folder is found
// without one, and a partition the table cannot hold is refused with the disk's own line.
TEST_F(PlaceOnFloppy, PathInImageMayNameItsPartition) {
    Place p;
    std::string error;
    EXPECT_TRUE(find_place(image.c_str(), "/GAMES/ZORVAN", &p, &error)) << error;
    EXPECT_FALSE(find_place(image.c_str(), "0:/GAMES/ZORVAN", &p, &error));
    disk::ImagePath typed;
    std::string line;
    ASSERT_FALSE(disk::parse_image_path("0:/GAMES/ZORVAN", &typed, &line));
    EXPECT_EQ(error, image + ": " + line + "\n");
}
