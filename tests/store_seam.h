// The store's system calls, counted and struck: the k-th call (each write, sync, rename and
// removal a store makes) fails with an error or writes short, or the process ends right after
// it as SIGKILL would end it, with no clean-up. The code under test sees only what the call
// returns, as it would from the real call.
#pragma once
#include <cerrno>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "save/medium.h"
#include "save/slots.h"
#include "save/store_io.h"

namespace zvtest {

enum class Strike : uint8_t {
    none,
    error,       // the call fails with `error`, doing nothing
    short_write, // a write stores half its bytes and says so; the next call fails with ENOSPC
    end_process, // the call is made, then the process ends at once
};

struct SeamPlan {
    int at = 0; // the call that is struck, counted from 1; 0 for none
    Strike strike = Strike::none;
    int error = EIO;
    int also_at = 0; // a second call that fails with `also_error`, or 0
    int also_error = EIO;
    int calls = 0;          // calls made so far
    uint64_t bytes = 0;     // bytes the writes stored
    bool disk_full = false; // after a short write
    std::string kinds;      // one letter per call: p write in place, w write, s sync,
                            // u removal, r rename
};

constexpr int ENDED_BY_SEAM = 99; // the exit status of a process the seam ended

inline SeamPlan& seam() {
    static SeamPlan plan;
    return plan;
}

// Counts the call; true (with errno set) when it is to fail without being made.
inline bool seam_fails(char kind) {
    SeamPlan& p = seam();
    ++p.calls;
    p.kinds += kind;
    if (p.disk_full) {
        p.disk_full = false;
        errno = ENOSPC;
        return true;
    }
    if (p.calls == p.also_at) {
        errno = p.also_error;
        return true;
    }
    if (p.calls != p.at || p.strike != Strike::error) return false;
    errno = p.error;
    return true;
}

inline bool seam_writes_short(size_t* size) {
    SeamPlan& p = seam();
    if (p.calls != p.at || p.strike != Strike::short_write || *size < 2) return false;
    *size /= 2;
    p.disk_full = true;
    return true;
}

template <typename R> R seam_after(R result) {
    if (seam().calls == seam().at && seam().strike == Strike::end_process) _exit(ENDED_BY_SEAM);
    return result;
}

inline ssize_t seam_pwrite(int fd, const void* b, size_t n, off_t at) {
    if (seam_fails('p')) return -1;
    seam_writes_short(&n);
    ssize_t done = REAL_STORE_CALLS.pwrite(fd, b, n, at);
    if (done > 0) seam().bytes += static_cast<uint64_t>(done);
    return seam_after(done);
}
inline ssize_t seam_write(int fd, const void* b, size_t n) {
    if (seam_fails('w')) return -1;
    seam_writes_short(&n);
    ssize_t done = REAL_STORE_CALLS.write(fd, b, n);
    if (done > 0) seam().bytes += static_cast<uint64_t>(done);
    return seam_after(done);
}
inline int seam_fsync(int fd) {
    if (seam_fails('s')) return -1;
    return seam_after(REAL_STORE_CALLS.fsync(fd));
}
inline int seam_unlink(const char* path) {
    if (seam_fails('u')) return -1;
    return seam_after(REAL_STORE_CALLS.unlink(path));
}
inline int seam_rename(const char* from, const char* to) {
    if (seam_fails('r')) return -1;
    return seam_after(REAL_STORE_CALLS.rename(from, to));
}

// The calls an open makes besides: o open, f fstat, t stat by name, c fcntl on flags or a
// descriptor, l readlink, R realpath, i lstat, g getcwd, k flock, L byte-range lock, d read.
inline int seam_open(const char* path, int flags, mode_t mode) {
    if (seam_fails('o')) return -1;
    return REAL_STORE_CALLS.open(path, flags, mode);
}
inline int seam_fstat(int fd, struct stat* st) {
    if (seam_fails('f')) return -1;
    return REAL_STORE_CALLS.fstat(fd, st);
}
inline int seam_stat_path(const char* path, struct stat* st) {
    if (seam_fails('t')) return -1;
    return REAL_STORE_CALLS.stat_path(path, st);
}
inline int seam_fcntl_int(int fd, int command, int arg) {
    if (seam_fails('c')) return -1;
    return REAL_STORE_CALLS.fcntl_int(fd, command, arg);
}
inline ssize_t seam_readlink(const char* path, char* target, size_t size) {
    if (seam_fails('l')) return -1;
    return REAL_STORE_CALLS.readlink(path, target, size);
}
inline char* seam_realpath(const char* path, char* resolved) {
    if (seam_fails('R')) return nullptr;
    return REAL_STORE_CALLS.realpath(path, resolved);
}
inline int seam_lstat_path(const char* path, struct stat* st) {
    if (seam_fails('i')) return -1;
    return REAL_STORE_CALLS.lstat_path(path, st);
}
inline char* seam_current_folder(char* buffer, size_t size) {
    if (seam_fails('g')) return nullptr;
    return REAL_STORE_CALLS.current_folder(buffer, size);
}
inline int seam_flock(int fd, int operation) {
    if (seam_fails('k')) return -1;
    return REAL_STORE_CALLS.flock(fd, operation);
}
inline int seam_fcntl_lock(int fd, int command, struct flock* lock) {
    if (seam_fails('L')) return -1;
    return REAL_STORE_CALLS.fcntl_lock(fd, command, lock);
}
inline ssize_t seam_pread(int fd, void* bytes, size_t size, off_t at) {
    if (seam_fails('d')) return -1;
    return REAL_STORE_CALLS.pread(fd, bytes, size, at);
}

// A plan that strikes call `at` so.
inline SeamPlan strike_at(int at, Strike strike = Strike::error, int error = EIO) {
    SeamPlan p;
    p.at = at;
    p.strike = strike;
    p.error = error;
    return p;
}

// The calls of a store, in order. The first of a session: the backup's temporary name
// removed, the save's bytes written into it in chunks and synced, its folder synced, renamed
// into place, its folder synced; the journal's name removed, the journal written and synced,
// its folder synced; the tables written in place and synced; the journal removed and its
// folder synced. A later store takes no backup. The tables are written in one call per piece
// of the holder they lie in: one for a plain save.
constexpr size_t BACKUP_WRITES = (SAVE_FILE_SIZE + CHUNK_SIZE - 1) / CHUNK_SIZE;
inline std::string store_calls_for(size_t pieces, bool first) {
    return std::string(first ? "u" + std::string(BACKUP_WRITES, 'w') + "ssrs" : "") + "uwss" +
           std::string(pieces, 'p') + "s" + "us";
}
// For a plain save, counted from 1.
constexpr int FIRST_STORE_JOURNAL_WRITE = static_cast<int>(BACKUP_WRITES) + 7;
constexpr int FIRST_STORE_JOURNAL_SYNC = FIRST_STORE_JOURNAL_WRITE + 1;
constexpr int FIRST_STORE_WRITE_IN_PLACE = FIRST_STORE_JOURNAL_WRITE + 3;
constexpr int FIRST_STORE_SYNC_IN_PLACE = FIRST_STORE_WRITE_IN_PLACE + 1;

// The store's calls go through the seam with this plan, until remove_seam.
inline void install_seam(SeamPlan plan = {}) {
    seam() = plan;
    store_calls = REAL_STORE_CALLS;
    store_calls.pwrite = seam_pwrite;
    store_calls.write = seam_write;
    store_calls.fsync = seam_fsync;
    store_calls.unlink = seam_unlink;
    store_calls.rename = seam_rename;
}
// The calls of an open as well, counted and struck with the store's.
inline void install_open_seam(SeamPlan plan = {}) {
    install_seam(plan);
    store_calls.open = seam_open;
    store_calls.fstat = seam_fstat;
    store_calls.stat_path = seam_stat_path;
    store_calls.fcntl_int = seam_fcntl_int;
    store_calls.readlink = seam_readlink;
    store_calls.realpath = seam_realpath;
    store_calls.lstat_path = seam_lstat_path;
    store_calls.current_folder = seam_current_folder;
    store_calls.flock = seam_flock;
    store_calls.fcntl_lock = seam_fcntl_lock;
    store_calls.pread = seam_pread;
}
inline void remove_seam() {
    store_calls = REAL_STORE_CALLS;
    seam() = {};
}

// While it lives, the store's calls go through the seam with this plan.
class SeamInstalled {
  public:
    explicit SeamInstalled(SeamPlan plan = {}) { install_seam(plan); }
    ~SeamInstalled() { remove_seam(); }
    SeamInstalled(const SeamInstalled&) = delete;
    SeamInstalled& operator=(const SeamInstalled&) = delete;
};

} // namespace zvtest
