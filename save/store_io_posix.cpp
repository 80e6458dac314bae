// The store's system calls on a POSIX system: the calls themselves.
#include "save/store_io.h"

#include <cstdio>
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

} // namespace

const StoreCalls REAL_STORE_CALLS = {::pwrite, ::write,         ::fsync,  ::unlink,
                                     ::rename, real_open,       ::pread,  ::fstat,
                                     ::flock,  real_fcntl_lock, ::fchmod, ::close};
StoreCalls store_calls = REAL_STORE_CALLS;
