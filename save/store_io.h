// The system calls a store makes, through one table, so tests can fail what a call returns
// (an error, a short write) or end the process after it, while the code checks the result as
// it would the real call's.
#pragma once
#include <cstddef>
#include <sys/types.h>

struct StoreCalls {
    ssize_t (*pwrite)(int fd, const void* bytes, size_t size, off_t at);
    ssize_t (*write)(int fd, const void* bytes, size_t size);
    int (*fsync)(int fd);
    int (*unlink)(const char* path);
    int (*rename)(const char* from, const char* to);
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
// Sync the folder that holds `path`, so a file created, renamed or removed there stays so.
bool sync_folder_of(const char* path);
