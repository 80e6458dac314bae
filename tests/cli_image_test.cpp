// The commands on a save inside a disk image, as the screens take it: the same export as from
// a plain folder, the same stored bytes (read back out of the image by mcopy), nothing of the
// image touched by a refused import, and no output over the image.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "disk_fixture.h"

namespace {

using zvtest::CliResult;
using zvtest::sh;
using zvtest::Sheet;
using zvtest::shq;
using zvtest::zv;

const std::string SLOT = std::to_string(demo::SLOT_FEW);

class CliOnImage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(zvtest::format_2hd(image) && zvtest::populate(dir, shq(image), files));
        ASSERT_TRUE(demo::write_files(folder.path()));
        before = zvtest::read_file(image);
    }
    // The save as mcopy reads it out of the image.
    wrap::Bytes save_in_image() {
        std::string out = dir.file("out.zv");
        EXPECT_EQ(sh("mcopy -n -i " + shq(image) + " ::GAMES/ZORVAN/SAVEDATA.ZV " + shq(out)), 0);
        return zvtest::read_file(out);
    }
    zvtest::ScratchDir dir, folder;
    zvtest::GameFiles files;
    std::string image = dir.file("game.hdm");
    wrap::Bytes before;
};

TEST_F(CliOnImage, ExportImportAndDiffAsOnAFolder) {
    CliResult from_image = zv({"export", image, "--slot", SLOT, "--table", "generals"});
    CliResult from_folder = zv({"export", folder.path(), "--slot", SLOT, "--table", "generals"});
    ASSERT_EQ(from_image.status, cli::CLI_DONE) << from_image.err;
    EXPECT_EQ(from_image.out, from_folder.out);
    CliResult with_path =
        zv({"export", image, "/games/zorvan", "--slot", SLOT, "--table", "generals"});
    EXPECT_EQ(with_path.out, from_folder.out);

    Sheet sheet(from_image.out);
    sheet.cell(1, "loyalty") = sheet.get(1, "loyalty") == "100" ? "99" : "100";
    std::string path = dir.file("generals.csv");
    zvtest::write_text(path, sheet.text());
    CliResult in_image = zv({"import", image, "--slot", SLOT, "--no-backup", "--", path});
    CliResult in_folder = zv({"import", folder.path(), "--slot", SLOT, "--no-backup", path});
    EXPECT_EQ(in_image.status, cli::CLI_DONE) << in_image.err;
    EXPECT_EQ(in_image.out, "1 general changed\n");
    EXPECT_EQ(in_folder.out, "1 general changed\n");
    EXPECT_EQ(save_in_image(), zvtest::read_file(folder.file("SAVEDATA.ZV")));
    EXPECT_EQ(sh("fsck.fat -n " + shq(image)), 0);

    CliResult same = zv({"diff", image, folder.path(), "--slot", SLOT});
    EXPECT_EQ(same.status, cli::CLI_DONE) << same.err << same.out;
}

TEST_F(CliOnImage, ARefusedImportLeavesTheImageAlone) {
    Sheet sheet(zv({"export", image, "--slot", SLOT, "--table", "generals"}).out);
    sheet.cell(1, "war") = "130";
    std::string path = dir.file("generals.csv");
    zvtest::write_text(path, sheet.text());
    CliResult r = zv({"import", image, "--slot", SLOT, "--", path});
    EXPECT_EQ(r.status, cli::CLI_REFUSED);
    EXPECT_EQ(zvtest::first_line(r.err), path + ":2: war: 130 is above 100");
    EXPECT_EQ(zvtest::read_file(image), before);

    // Nor over the image, its save's backup (also as it is written) or its journal.
    for (const std::string& out :
         {image, image + ".SAVEDATA.ZV.bak", image + ".SAVEDATA.ZV.bak.new", image + ".journal"}) {
        CliResult over = zv({"export", image, "--slot", SLOT, "--table", "items", "-o", out});
        EXPECT_EQ(over.status, cli::CLI_OUTPUT_FAILED) << out;
        EXPECT_EQ(over.err, out + ": names a file of the game; nothing was written\n");
        EXPECT_FALSE(out != image && std::filesystem::exists(out)) << out;
    }
    EXPECT_EQ(zvtest::read_file(image), before);
}

// Each PLACE of diff may be followed by its PATH-IN-IMAGE, as in an image where two folders
// hold the files; an image given to import without "--" is told to go before it.
TEST_F(CliOnImage, DiffTakesAPathAfterEachPlace) {
    ASSERT_EQ(sh("mmd -i " + shq(image) + " ::OLD"), 0);
    ASSERT_EQ(sh("mcopy -i " + shq(image) + " " + shq(folder.file("SAVEDATA.ZV")) + " " +
                 shq(folder.file("FONT.ZV")) + " ::OLD"),
              0);
    const std::string& f = folder.path();
    struct Case {
        std::vector<std::string> places;
        int status;
    };
    const Case cases[] = {
        {{image, "/GAMES/ZORVAN", image, "/OLD"}, cli::CLI_DONE},
        {{image, "/GAMES/ZORVAN", f}, cli::CLI_DONE},
        {{f, image, "/old"}, cli::CLI_DONE},
        {{image, "/NONE", f}, cli::CLI_SAVE_UNUSABLE},
        {{image, f}, cli::CLI_SAVE_UNUSABLE}, // two folders in the image, none named
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), c.places.begin(), c.places.end());
        args.insert(args.end(), {"--slot", SLOT});
        CliResult r = zv(args);
        EXPECT_EQ(r.status, c.status) << args[1] << " " << args[2] << ": " << r.err;
    }
    CliResult none = zv({"diff", image, "/NONE", f, "--slot", SLOT});
    EXPECT_EQ(none.err, image + ": no folder /NONE in the image\n");

    std::string path = dir.file("generals.csv");
    zvtest::write_text(path, zv({"export", f, "--slot", SLOT, "--table", "generals"}).out);
    CliResult r = zv({"import", image, "--slot", SLOT, path});
    EXPECT_EQ(r.status, cli::CLI_USAGE);
    EXPECT_EQ(r.err, "zvedit import: " + image +
                         " is no CSV or JSON file; a disk image goes before --, the files after "
                         "it: zvedit import " +
                         image + " --slot N -- FILE... (see zvedit import --help)\n");
}

} // namespace
