/*
 * Moves bytes and looks up paths through the replaceable store_calls table. The transfer loops
 * repeat a call until the whole size has gone through, so callers see either a complete transfer
 * or false. Path helpers answer with an empty string when a check fails, and sync_folder_of builds
 * on open_file and sync_fd.
 */
#include "save/store_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

bool sync_fd(int fd) {
    return store_calls.fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool pwrite_all(int fd, const void* bytes, size_t size, off_t at) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = store_calls.pwrite(fd, p, size, at);
        if (n < 0 && errno == EINTR) continue;
        // Zero progress counts as failure, or the loop could spin forever; bytes already written
        // stay written.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        // After 300 of 1000 bytes at 5000, the next call asks for 700 at 5300.
        at += n;
    }
    return true;
}

bool write_all(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = store_calls.write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool pread_all(int fd, void* bytes, size_t size, off_t at) {
    char* p = static_cast<char*>(bytes);
    while (size > 0) {
        ssize_t n = store_calls.pread(fd, p, std::min(size, READ_STEP), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A pread that returns 0 sets no errno, so one is supplied for the caller.
            if (n == 0) errno = EIO; // the file ends before the bytes asked for
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

int open_file(const char* path, int flags, mode_t mode) {
    int fd = -1;
    do
        fd = store_calls.open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool clear_nonblock(int fd) {
    int flags = store_calls.fcntl_int(fd, F_GETFL, 0);
    // F_SETFL replaces the status flags as a set, so the others are read first and passed back.
    return flags >= 0 && store_calls.fcntl_int(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int duplicate_fd(int fd) {
    return store_calls.fcntl_int(fd, F_DUPFD_CLOEXEC, 0);
}

std::string resolved_path(const std::string& path) {
    char* r = store_calls.realpath(path.c_str(), nullptr);
    if (r == nullptr) return {};
    std::string s = r;
    // Given a null buffer, realpath allocates its result, which must be freed here.
    std::free(r);
    return s;
}

std::string path_in_current_folder(const std::string& name, uint64_t device, uint64_t inode) {
    std::string entry = name.rfind("./", 0) == 0 ? name.substr(2) : name;
    if (entry.empty() || entry.find('/') != std::string::npos) return "";
    struct stat st {};
    if (store_calls.lstat_path(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_dev) != device || static_cast<uint64_t>(st.st_ino) != inode)
        return "";
    char here[PATH_MAX];
    // Linux can return a path without a leading slash when the folder is unreachable from the
    // root.
    if (store_calls.current_folder(here, sizeof here) == nullptr || here[0] != '/') return "";
    std::string folder = here;
    return (folder == "/" ? "" : folder) + "/" + entry;
}

bool sync_folder_of(const char* path) {
    std::string folder = path;
    size_t slash = folder.find_last_of('/');
    // "a/b" gives "a", "b" gives "." and "/b" gives "/".
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    int fd = open_file(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = sync_fd(fd);
    store_calls.close(fd);
    return synced;
}
