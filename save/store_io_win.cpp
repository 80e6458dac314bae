// The store's system calls on Windows: the POSIX calls of win/posix.h, and a rename that
// replaces the name it is given and is written through before it returns, as a POSIX rename
// followed by a sync of the folder would be.
#include "save/store_io.h"

#include <cstdio>
#include <fcntl.h>
#include <windows.h>

namespace {

ssize_t win_write(int fd, const void* bytes, size_t size) {
    return ::_write(fd, bytes, static_cast<unsigned>(size));
}
int win_unlink(const char* path) {
    return ::_wunlink(utf16_name(path).c_str());
}
int win_rename(const char* from, const char* to) {
    if (MoveFileExW(utf16_name(from).c_str(), utf16_name(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
    return -1;
}
int win_open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t win_pread(int fd, void* bytes, size_t size, off_t at) {
    return ::pread(fd, bytes, size, at);
}
ssize_t win_pwrite(int fd, const void* bytes, size_t size, off_t at) {
    return ::pwrite(fd, bytes, size, at);
}
int win_fsync(int fd) {
    return ::fsync(fd);
}
int win_fstat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}
int win_flock(int fd, int operation) {
    return ::flock(fd, operation);
}
int win_fcntl_lock(int fd, int command, struct flock* lock) {
    return ::fcntl(fd, command, lock);
}
int win_fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int win_close(int fd) {
    return ::_close(fd);
}
int win_stat(const char* path, struct stat* st) {
    return ::stat(path, st);
}
int win_fcntl_int(int fd, int command, int arg) {
    return ::fcntl(fd, command, arg);
}
ssize_t win_readlink(const char* path, char* target, size_t size) {
    return ::readlink(path, target, size);
}
char* win_realpath(const char* path, char* resolved) {
    return ::realpath(path, resolved);
}
// A name in the current folder is not told apart from a link here: the real path is asked of
// realpath instead.
int win_lstat(const char*, struct stat*) {
    errno = ENOSYS;
    return -1;
}
char* win_current_folder(char*, size_t) {
    errno = ENOSYS;
    return nullptr;
}

} // namespace

const StoreCalls REAL_STORE_CALLS = {
    .pwrite = win_pwrite,
    .write = win_write,
    .fsync = win_fsync,
    .unlink = win_unlink,
    .rename = win_rename,
    .open = win_open,
    .pread = win_pread,
    .fstat = win_fstat,
    .flock = win_flock,
    .fcntl_lock = win_fcntl_lock,
    .fchmod = win_fchmod,
    .close = win_close,
    .stat_path = win_stat,
    .fcntl_int = win_fcntl_int,
    .readlink = win_readlink,
    .realpath = win_realpath,
    .lstat_path = win_lstat,
    .current_folder = win_current_folder,
};
StoreCalls store_calls = REAL_STORE_CALLS;
