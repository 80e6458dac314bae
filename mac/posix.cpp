// macOS stand-ins: fopencookie made of funopen, poll made of select.
#include <cerrno>
#include <climits>
#include <sys/select.h>

namespace {

// The heap box behind each stream: funopen hands its callbacks one pointer, so the caller's cookie
// and its functions travel together. cookie_close frees it.
struct Cookie {
    void* cookie;
    cookie_io_functions_t io;
};

int cookie_read(void* c, char* buf, int size) {
    Cookie* k = static_cast<Cookie*>(c);
    return static_cast<int>(k->io.read(k->cookie, buf, static_cast<size_t>(size)));
}

fpos_t cookie_seek(void* c, fpos_t offset, int whence) {
    Cookie* k = static_cast<Cookie*>(c);
    off64_t at = offset;
    // The seek function gets the offset by pointer and leaves the new position there, while
    // funopen wants it returned.
    if (k->io.seek == nullptr || k->io.seek(k->cookie, &at, whence) != 0) return -1;
    return at;
}

int cookie_close(void* c) {
    Cookie* k = static_cast<Cookie*>(c);
    int status = k->io.close != nullptr ? k->io.close(k->cookie) : 0;
    delete k;
    return status;
}

} // namespace

FILE* fopencookie(void* cookie, const char* /*mode: read only*/, cookie_io_functions_t io) {
    Cookie* k = new Cookie{cookie, io};
    FILE* f = funopen(k, cookie_read, nullptr, cookie_seek, cookie_close);
    // No stream exists to run cookie_close, so the box is freed here.
    if (f == nullptr) delete k;
    return f;
}

#undef poll
int zv_poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
    fd_set in, out;
    FD_ZERO(&in);
    FD_ZERO(&out);
    int highest = -1;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        if (fds[i].fd < 0) continue;
        // FD_SET on such a descriptor would write outside the set.
        if (fds[i].fd >= FD_SETSIZE) {
            errno = EINVAL;
            return -1;
        }
        if (fds[i].events & POLLIN) FD_SET(fds[i].fd, &in);
        if (fds[i].events & POLLOUT) FD_SET(fds[i].fd, &out);
        if (fds[i].fd > highest) highest = fds[i].fd;
    }
    // 1500 ms becomes 1 s and 500000 µs; a negative timeout passes a null pointer instead and
    // waits without limit.
    timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int n = select(highest + 1, &in, &out, nullptr, timeout_ms < 0 ? nullptr : &wait);
    if (n <= 0) return n;
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].fd < 0) continue;
        if (FD_ISSET(fds[i].fd, &in)) fds[i].revents |= POLLIN;
        if (FD_ISSET(fds[i].fd, &out)) fds[i].revents |= POLLOUT;
        // Counts descriptors, as poll does: one both readable and writable adds 1 here but 2 to
        // select's result.
        ready += fds[i].revents != 0;
    }
    return ready;
}
