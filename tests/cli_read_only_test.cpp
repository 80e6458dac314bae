// The commands that only read (export, diff, check) open the save without writing: beside an
// editor that holds it, and on a read-only mount, in a folder and inside a disk image; the
// commands that store are refused there, and nothing changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_support.h"
#include "disk_fixture.h"

namespace {

using zvtest::CliResult;
using zvtest::zv;

// What a reader prints of a place, to compare with the same commands run elsewhere.
struct Read {
    CliResult export_json, diff, check;
};

Read read_all(const std::string& place, const std::string& other) {
    return {zv({"export", place, "--slot", "1", "--format", "json"}), zv({"diff", place, other}),
            zv({"check", place})};
}

void expect_done(const Read& r) {
    EXPECT_EQ(r.export_json.status, cli::CLI_DONE) << r.export_json.err;
    EXPECT_EQ(r.diff.status, cli::CLI_DONE) << r.diff.err;
    EXPECT_EQ(r.check.status, cli::CLI_DONE) << r.check.err;
    EXPECT_NE(r.export_json.out.find("\"generals\""), std::string::npos);
}

TEST(CliReadOnly, ReadersOpenBesideAnEditorAndStoresAreRefused) {
    zvtest::ScratchDir dir, other;
    ASSERT_TRUE(demo::write_files(dir.path()) && demo::write_files(other.path()));
    const std::string save = dir.file("SAVEDATA.ZV");
    const wrap::Bytes before = zvtest::read_file(save);
    Read alone = read_all(dir.path(), other.path());
    int editor = open(save.c_str(), O_RDWR);
    ASSERT_EQ(flock(editor, LOCK_EX | LOCK_NB), 0); // as an editor holds it
    Read beside = read_all(dir.path(), other.path());
    CliResult set = zv({"set", dir.path(), "--slot", "0", "generals", "war=1"});
    CliResult restore = zv({"restore", dir.path(), "--from", other.file("SAVEDATA.ZV")});
    close(editor);
    expect_done(beside);
    EXPECT_EQ(beside.export_json.out, alone.export_json.out);
    EXPECT_EQ(set.status, cli::CLI_SAVE_UNUSABLE);
    EXPECT_EQ(restore.status, cli::CLI_SAVE_UNUSABLE);
    EXPECT_EQ(set.err, save + " is in use by another editor; nothing was written to it\n");
    EXPECT_EQ(zvtest::read_file(save), before);
    EXPECT_FALSE(std::filesystem::exists(save + ".bak"));
}

// The child's results: each expectation that failed adds its bit.
enum ChildFault : int {
    CANNOT_UNSHARE = 100, // no private mount namespace here: the test is skipped
    FOLDER_READ = 1,
    IMAGE_READ = 2,
    STORE_NOT_REFUSED = 4,
    WRITABLE = 8,
};

bool reads_done(const std::string& place, const std::string& other) {
    Read r = read_all(place, other);
    return r.export_json.status == cli::CLI_DONE && r.diff.status == cli::CLI_DONE &&
           r.check.status == cli::CLI_DONE && !r.export_json.out.empty();
}

// In a private mount namespace, `dir` bound over itself read-only; then the commands.
int child_on_read_only_mount(const std::string& dir, const std::string& other,
                             const std::string& image) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return CANNOT_UNSHARE;
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return CANNOT_UNSHARE;
    int faults = 0;
    int probe = open((dir + "/probe").c_str(), O_WRONLY | O_CREAT, 0600);
    if (probe >= 0) faults |= WRITABLE;
    if (!reads_done(dir, other)) faults |= FOLDER_READ;
    if (!reads_done(image, other)) faults |= IMAGE_READ;
    CliResult set = zv({"set", dir, "--slot", "0", "generals", "war=1"});
    CliResult restore = zv({"restore", image, "--from", other + "/SAVEDATA.ZV"});
    if (set.status != cli::CLI_SAVE_UNUSABLE || restore.status != cli::CLI_SAVE_UNUSABLE)
        faults |= STORE_NOT_REFUSED;
    return faults;
}

TEST(CliReadOnly, ReadersWorkOnAReadOnlyMount) {
    zvtest::ScratchDir dir, other;
    ASSERT_TRUE(demo::write_files(dir.path()) && demo::write_files(other.path()));
    zvtest::GameFiles files;
    const std::string image = dir.file("game.hdm");
    ASSERT_TRUE(zvtest::format_2hd(image) && zvtest::populate(dir, zvtest::shq(image), files));
    std::filesystem::remove(dir.file("SAVEDATA.ZV.bak"));
    const wrap::Bytes save = zvtest::read_file(dir.file("SAVEDATA.ZV"));
    const wrap::Bytes disk = zvtest::read_file(image);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) _exit(child_on_read_only_mount(dir.path(), other.path(), image));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CANNOT_UNSHARE)
        GTEST_SKIP() << "a private read-only bind mount is not permitted here";
    EXPECT_EQ(WEXITSTATUS(status) & WRITABLE, 0) << "the mount is not read-only";
    EXPECT_EQ(WEXITSTATUS(status) & FOLDER_READ, 0) << "export, diff or check failed on a folder";
    EXPECT_EQ(WEXITSTATUS(status) & IMAGE_READ, 0) << "export, diff or check failed on an image";
    EXPECT_EQ(WEXITSTATUS(status) & STORE_NOT_REFUSED, 0) << "a store was not refused";
    EXPECT_EQ(zvtest::read_file(dir.file("SAVEDATA.ZV")), save);
    EXPECT_EQ(zvtest::read_file(image), disk);
}

} // namespace
