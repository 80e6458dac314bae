// The place of the two files: a folder or a disk image, found from the command line's PLACE
// and path; and whole sessions on a save inside an image, read back by independent tools.
#include <gtest/gtest.h>

#include <csetjmp>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

#include "console/frontend.h"
#include "console/script.h"
#include "disk/search.h"
#include "disk_cases.h"
#include "save/place.h"
#include "save/slots.h"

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
