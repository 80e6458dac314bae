// The system calls a store and a journal's recovery make, through one table, so tests can
// fail what a call returns (an error, a short write) or end the process after it, or act
// between two calls, while the code checks the result as it would the real call's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

struct StoreCalls {
    ssize_t (*pwrite)(int fd, const void* bytes, size_t size, off_t at);
    ssize_t (*write)(int fd, const void* bytes, size_t size);
    int (*fsync)(int fd);
    int (*unlink)(const char* path);
    int (*rename)(const char* from, const char* to);
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*pread)(int fd, void* bytes, size_t size, off_t at);
    int (*fstat)(int fd, struct stat* st);
    int (*flock)(int fd, int operation);
    int (*fcntl_lock)(int fd, int command, struct flock* lock); // F_OFD_SETLK(W) and the like
    int (*fchmod)(int fd, mode_t mode);
    int (*close)(int fd);
    int (*stat_path)(const char* path, struct stat* st);
    int (*fcntl_int)(int fd, int command, int arg); // F_GETFL, F_SETFL, F_DUPFD_CLOEXEC
    ssize_t (*readlink)(const char* path, char* target, size_t size);
    char* (*realpath)(const char* path, char* resolved);
    int (*lstat_path)(const char* path, struct stat* st);
    char* (*current_folder)(char* buffer, size_t size); // getcwd
};

// The real calls; tests replace entries and put them back.
extern StoreCalls store_calls;
extern const StoreCalls REAL_STORE_CALLS;

// fsync, with the allowance for a file or folder that cannot be synced at all (EINVAL,
// ENOTSUP): its bytes have been written, which is all such a file system offers.
bool sync_fd(int fd);
// Write all of `bytes` at `at`, going on after a short write; false on an error or no progress.
bool pwrite_all(int fd, const void* bytes, size_t size, off_t at);
// Write all of `bytes` at the file's offset, the same way.
bool write_all(int fd, const void* bytes, size_t size);
// Read all of [at, at + size), going on after a short read (no read asks for more than
// READ_STEP bytes); false on an error or the file's end before it.
bool pread_all(int fd, void* bytes, size_t size, off_t at);
constexpr size_t READ_STEP = size_t{1} << 20;
// Sync the folder that holds `path`, so a file created, renamed or removed there stays so.
bool sync_folder_of(const char* path);
// Open through the table, retried on EINTR.
int open_file(const char* path, int flags, mode_t mode = 0);
// Make reads and writes of `fd` wait again, after an open with O_NONBLOCK (taken so that a
// FIFO of the name cannot hold the open).
bool clear_nonblock(int fd);
// A second descriptor of the same open file, closed on exec; -1 when none can be made.
int duplicate_fd(int fd);
// The real path of `path` (links and `..` resolved), or empty when it cannot be told.
std::string resolved_path(const std::string& path);
// The real path of the open file (`device`, `inode`) named `name` in the current folder: the
// current folder's path and the name, when that entry is the file itself and not a link;
// empty otherwise. It spares asking /proc, whose entries for a process are made at the first
// look.
std::string path_in_current_folder(const std::string& name, uint64_t device, uint64_t inode);
