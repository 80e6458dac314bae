// A library to preload into zvedit: counts its heap allocations and tells the count, as a line
// "read N" or "exit N", on the file descriptor named by ZV_ALLOC_FD each time the program
// reads its standard input and when it ends. The count at the first read is what start-up
// took; whatever comes after it was taken while keys were being handled.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/syscall.h>
#include <unistd.h>

#include "bench/libc_alloc.h"

namespace {

uint64_t count = 0;
int report_fd = -2; // -2: not looked up yet, -1: none

// The environment is read by hand: <cstdlib> would declare the functions defined below with a
// noexcept that their definitions here lack.
int report_to() {
    if (report_fd != -2) return report_fd;
    report_fd = -1;
    constexpr char NAME[] = "ZV_ALLOC_FD=";
    for (char** e = environ; *e != nullptr; ++e) {
        size_t i = 0;
        while (NAME[i] != 0 && (*e)[i] == NAME[i])
            ++i;
        if (NAME[i] != 0) continue;
        int fd = 0;
        for (const char* p = *e + i; *p >= '0' && *p <= '9'; ++p)
            fd = fd * 10 + (*p - '0');
        report_fd = fd;
    }
    return report_fd;
}

void report(const char* what) {
    int fd = report_to();
    if (fd < 0) return;
    char line[48];
    size_t n = 0;
    for (const char* p = what; *p != 0; ++p)
        line[n++] = *p;
    line[n++] = ' ';
    char digits[24];
    size_t k = 0;
    uint64_t v = count;
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (k > 0)
        line[n++] = digits[--k];
    line[n++] = '\n';
    int saved = errno;
    syscall(SYS_write, fd, line, n);
    errno = saved;
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    ++count;
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    ++count;
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
    ++count;
    return __libc_realloc(p, size);
}

void free(void* p) {
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    ++count;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    ++count;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    ++count;
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

ssize_t read(int fd, void* buf, size_t len) {
    if (fd == STDIN_FILENO) report("read");
    return syscall(SYS_read, fd, buf, len);
}

void _exit(int status) {
    report("exit");
    syscall(SYS_exit_group, status);
    __builtin_unreachable();
}

} // extern "C"
