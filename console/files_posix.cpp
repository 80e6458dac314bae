#include "console/files.h"

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace con {

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir))
        names.emplace_back(e->d_name);
    closedir(dir);
    return names;
}

FILE* open_plain_file(const std::string& path, bool for_writing) {
    // O_NONBLOCK keeps a pipe from holding the open until a writer comes.
    int fd = open(path.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, for_writing ? "rb+" : "rb");
    if (f == nullptr) close(fd);
    return f;
}

bool stat_path(const std::string& path, struct stat* st) {
    return stat(path.c_str(), st) == 0;
}

std::string path_in_current_folder(const std::string& name, uint64_t device, uint64_t inode) {
    std::string entry = name.rfind("./", 0) == 0 ? name.substr(2) : name;
    if (entry.empty() || entry.find('/') != std::string::npos) return "";
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_dev) != device || static_cast<uint64_t>(st.st_ino) != inode)
        return "";
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr || here[0] != '/') return "";
    std::string folder = here;
    return (folder == "/" ? "" : folder) + "/" + entry;
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace con
