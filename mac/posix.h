// The few Linux calls the rooms use that macOS lacks or has otherwise, included first in every
// file of that build (cmake/macos.cmake), so the rooms keep one spelling.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/types.h>

#include "../port/cookie_io.h" // made of funopen, read-only: the write function is not used

// macOS has no open-file-description locks; the process's own record locks stand in. They keep
// other programs out as those do, but closing any descriptor of the file drops them.
constexpr int F_OFD_SETLK = F_SETLK, F_OFD_SETLKW = F_SETLKW;

// macOS's poll does not take terminal devices; this one is made of select.
int zv_poll(struct pollfd* fds, nfds_t count, int timeout_ms);
#define poll zv_poll
