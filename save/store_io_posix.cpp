// The store's system calls on a POSIX system: the calls themselves.
#include "save/store_io.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int real_open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int real_fcntl_lock(int fd, int command, struct flock* lock) {
    return ::fcntl(fd, command, lock);
}
int real_fcntl_int(int fd, int command, int arg) {
    return ::fcntl(fd, command, arg);
}
int real_stat(const char* path, struct stat* st) {
    return ::stat(path, st);
}
char* real_realpath(const char* path, char* resolved) {
    return ::realpath(path, resolved);
}
int real_lstat(const char* path, struct stat* st) {
    return ::lstat(path, st);
}
// A sync that reaches the medium. macOS's fsync leaves the bytes in the drive's cache; its
// F_FULLFSYNC flushes that too, and a file system without it falls back to fsync.
int real_fsync(int fd) {
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    return ::fsync(fd);
}

} // namespace

const StoreCalls REAL_STORE_CALLS = {
    .pwrite = ::pwrite,
    .write = ::write,
    .fsync = real_fsync,
    .unlink = ::unlink,
    .rename = ::rename,
    .open = real_open,
    .pread = ::pread,
    .fstat = ::fstat,
    .flock = ::flock,
    .fcntl_lock = real_fcntl_lock,
    .fchmod = ::fchmod,
    .close = ::close,
    .stat_path = real_stat,
    .fcntl_int = real_fcntl_int,
    .readlink = ::readlink,
    .realpath = real_realpath,
    .lstat_path = real_lstat,
    .current_folder = ::getcwd,
};
StoreCalls store_calls = REAL_STORE_CALLS;
