// glibc's fopencookie, for the builds whose C library lacks it (Windows, macOS): a stream read
// through functions of the program's. Each build makes it of its own calls (win/, mac/).
#pragma once
#include <stddef.h>
#include <stdio.h>
#include <sys/types.h>

using off64_t = long long;
struct cookie_io_functions_t {
    ssize_t (*read)(void* cookie, char* buf, size_t size);
    ssize_t (*write)(void* cookie, const char* buf, size_t size);
    int (*seek)(void* cookie, off64_t* offset, int whence);
    int (*close)(void* cookie);
};
FILE* fopencookie(void* cookie, const char* mode, cookie_io_functions_t io);
