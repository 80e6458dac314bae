/*
 * Lists, opens and examines the host's files through POSIX calls, reporting a failure only as an
 * empty list, nullptr or false.
 */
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
    // The check is made on the descriptor, so it judges the very file that was opened. O_NONBLOCK
    // has done its work by then and is cleared before the stream reads.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, for_writing ? "rb+" : "rb");
    // On success the stream owns the descriptor; on failure it is still ours to close.
    if (f == nullptr) close(fd);
    return f;
}

bool stat_path(const std::string& path, struct stat* st) {
    return stat(path.c_str(), st) == 0;
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace con
