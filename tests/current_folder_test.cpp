// The path of a file named in the current folder, told without /proc: whenever it is given it
// is the path /proc gives for the open file, and it is not given for a link, a name in another
// folder, a folder, or a file that is not the open one.
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "save/store_io.h"

namespace {

// The folder the test is run in, taken back when it ends.
struct InFolder {
    std::string before;
    explicit InFolder(const std::string& folder) {
        char here[PATH_MAX];
        before = getcwd(here, sizeof here) != nullptr ? here : "/";
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~InFolder() { EXPECT_EQ(chdir(before.c_str()), 0); }
};

std::string proc_path(int fd) {
    char link[64], real[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, real, sizeof real - 1);
    return n > 0 ? std::string(real, static_cast<size_t>(n)) : "";
}

TEST(CurrentFolder, APlainEntryIsTheOpenFilesRealPathAndNothingElseIs) {
    zvtest::ScratchDir dir;
    const std::string real = dir.path() + "/real";
    ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((real + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink(real.c_str(), (dir.path() + "/through").c_str()), 0);
    for (const char* f : {"/SAVEDATA.ZV", "/OTHER.ZV", "/sub/SAVEDATA.ZV"})
        zvtest::write_file(real + f, std::vector<uint8_t>{1});
    ASSERT_EQ(symlink("SAVEDATA.ZV", (real + "/LINK.ZV").c_str()), 0);
    struct Case {
        const char* what;
        const char* folder; // under the scratch folder
        const char* name;   // as the program names it
        bool given;
    };
    const Case cases[] = {
        {"a plain entry", "real", "SAVEDATA.ZV", true},
        {"the same with ./", "real", "./SAVEDATA.ZV", true},
        {"the folder reached through a link", "through", "SAVEDATA.ZV", true},
        {"a link to the file", "real", "LINK.ZV", false},
        {"a name in another folder", "real", "sub/../SAVEDATA.ZV", false},
        {"another file of the folder", "real", "OTHER.ZV", false},
        {"a folder", "real", "sub", false},
        {"nothing", "real", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InFolder in(dir.path() + "/" + c.folder);
        int fd = open("SAVEDATA.ZV", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        std::string got = path_in_current_folder(c.name, st.st_dev, st.st_ino);
        EXPECT_EQ(got, c.given ? proc_path(fd) : "");
        close(fd);
    }
}

} // namespace
