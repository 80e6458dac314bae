// The few Linux calls the rooms use that macOS lacks or has otherwise, included first in every
// file of that build (cmake/macos.cmake), so the rooms keep one spelling.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/types.h>

// A stream read through functions of the program's, as glibc's fopencookie makes one (made of
// funopen). Read-only: the write function is not used.
using off64_t = off_t;
struct cookie_io_functions_t {
    ssize_t (*read)(void* cookie, char* buf, size_t size);
    ssize_t (*write)(void* cookie, const char* buf, size_t size);
    int (*seek)(void* cookie, off64_t* offset, int whence);
    int (*close)(void* cookie);
};
FILE* fopencookie(void* cookie, const char* mode, cookie_io_functions_t io);

// macOS has no open-file-description locks; the process's own record locks stand in. They keep
// other programs out as those do, but closing any descriptor of the file drops them.
constexpr int F_OFD_SETLK = F_SETLK, F_OFD_SETLKW = F_SETLKW;

// macOS's poll does not take terminal devices; this one is made of select.
int zv_poll(struct pollfd* fds, nfds_t count, int timeout_ms);
#define poll zv_poll
