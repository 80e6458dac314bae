#include "terminal/tty.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

namespace con {
namespace {

constexpr int IN = STDIN_FILENO, OUT = STDOUT_FILENO;

// Alternate screen on, autowrap off (no character in the last column can scroll the screen),
// mouse reports off in every mode and encoding (another program may have left them on).
constexpr char ENTER_SEQ[] = "\x1b[?1049h\x1b[?7l"
                             "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l"
                             "\x1b[?1005l\x1b[?1006l\x1b[?1015l";
// Attributes and cursor shape reset, autowrap on, main screen back, cursor shown.
constexpr char LEAVE_SEQ[] = "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?1049l\x1b[?25h";

// Bytes that go out with the next write, in the same system call: the alternate screen's
// set-up and the width probe travel with the first frame.
constexpr size_t HELD_BYTES = 128;
char held[HELD_BYTES];
volatile sig_atomic_t held_len = 0;

termios saved_modes;
termios raw_modes;
volatile sig_atomic_t active = 0;

volatile sig_atomic_t end_signal = 0;
volatile sig_atomic_t stop_noted = 0;
volatile sig_atomic_t cont_noted = 0;
volatile sig_atomic_t winch_noted = 0;
int wake_pipe[2] = {-1, -1}; // a handler writes a byte so a waiting poll returns

constexpr int end_signals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int noted_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                 SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
constexpr int FATAL_COUNT = sizeof fatal_signals / sizeof fatal_signals[0];
struct sigaction former_fatal[FATAL_COUNT];

void write_all_raw(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(OUT, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void send_held() {
    size_t n = static_cast<size_t>(held_len);
    held_len = 0;
    write_all_raw(held, n);
}

void wake() {
    if (wake_pipe[1] < 0) return;
    char b = 0;
    ssize_t ignored = ::write(wake_pipe[1], &b, 1);
    (void)ignored;
}

void on_deferred(int sig) {
    int saved_errno = errno;
    if (sig == SIGTSTP)
        stop_noted = 1;
    else if (sig == SIGCONT)
        cont_noted = 1;
    else if (sig == SIGWINCH)
        winch_noted = 1;
    else if (end_signal == 0)
        end_signal = sig;
    wake();
    errno = saved_errno;
}

// A fatal signal: the terminal comes back first, then the signal takes its former course.
void on_fatal(int sig) {
    tty_restore();
    for (int i = 0; i < FATAL_COUNT; ++i)
        if (fatal_signals[i] == sig) sigaction(sig, &former_fatal[i], nullptr);
    raise(sig); // delivered when this handler returns, with the former action
}

bool set_handler(int sig, void (*handler)(int), struct sigaction* former) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocked read or write returns so the signal is seen
    return sigaction(sig, &sa, former) == 0;
}

void restore_at_exit() {
    tty_restore();
}

termios raw_from(const termios& t) {
    termios r = t;
    r.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
    r.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN); // ISIG stays
    r.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    r.c_cflag |= CS8;
    r.c_cc[VMIN] = 1;
    r.c_cc[VTIME] = 0;
    return r;
}

} // namespace

bool tty_available() {
    return isatty(IN) == 1 && isatty(OUT) == 1;
}

bool tty_enter() {
    if (active) return true;
    if (tcgetattr(IN, &saved_modes) != 0) return false;
    raw_modes = raw_from(saved_modes);
    if (tcsetattr(IN, TCSANOW, &raw_modes) != 0) return false;
    active = 1;
    tty_hold(ENTER_SEQ, sizeof ENTER_SEQ - 1);
    return true;
}

void tty_restore() {
    if (!active) return;
    active = 0;
    send_held(); // what was set up goes out before it is undone
    write_all_raw(LEAVE_SEQ, sizeof LEAVE_SEQ - 1);
    tcsetattr(IN, TCSANOW, &saved_modes);
}

bool tty_active() {
    return active != 0;
}

void tty_reapply_raw() {
    if (active) tcsetattr(IN, TCSANOW, &raw_modes);
}

bool tty_size(int& cols, int& rows) {
    winsize ws{};
    if (ioctl(OUT, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

bool tty_install_signals() {
    if (pipe(wake_pipe) != 0) return false;
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    bool ok = true;
    for (int sig : end_signals)
        ok &= set_handler(sig, on_deferred, nullptr);
    for (int sig : noted_signals)
        ok &= set_handler(sig, on_deferred, nullptr);
    for (int i = 0; i < FATAL_COUNT; ++i)
        ok &= set_handler(fatal_signals[i], on_fatal, &former_fatal[i]);
    ok &= std::atexit(restore_at_exit) == 0;
    return ok;
}

int tty_end_signal() {
    return end_signal;
}

bool tty_take_stop() {
    bool noted = stop_noted != 0;
    stop_noted = 0;
    return noted;
}

bool tty_take_continued() {
    bool noted = cont_noted != 0;
    cont_noted = 0;
    return noted;
}

bool tty_take_resized() {
    bool noted = winch_noted != 0;
    winch_noted = 0;
    return noted;
}

void tty_stop_self() {
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    set_handler(SIGTSTP, on_deferred, nullptr);
}

TtyWait tty_wait(int timeout_ms) {
    pollfd fds[2] = {{IN, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int n = poll(fds, 2, timeout_ms);
    if (n < 0) return TtyWait::signal; // interrupted
    if (n == 0) return TtyWait::timeout;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
        return TtyWait::signal;
    }
    return TtyWait::input;
}

long tty_read(char* buf, size_t len) {
    ssize_t n = ::read(IN, buf, len);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
    return n < 0 ? 0 : n;
}

void tty_hold(const char* p, size_t n) {
    size_t at = static_cast<size_t>(held_len);
    if (at + n > HELD_BYTES) {
        tty_write(p, n); // the held bytes and these at once
        return;
    }
    std::memcpy(held + at, p, n);
    held_len = static_cast<sig_atomic_t>(at + n);
}

// The held bytes, then these: one system call while the terminal takes them whole.
bool tty_write(const char* p, size_t n) {
    iovec pieces[2] = {{held, static_cast<size_t>(held_len)}, {const_cast<char*>(p), n}};
    held_len = 0;
    iovec* next = pieces;
    int count = 2;
    auto drop_written = [&](size_t written) {
        for (; count > 0 && (written > 0 || next->iov_len == 0); ++next, --count) {
            size_t taken = std::min(written, next->iov_len);
            next->iov_base = static_cast<char*>(next->iov_base) + taken;
            next->iov_len -= taken;
            written -= taken;
            if (next->iov_len > 0) break;
        }
    };
    drop_written(0);
    while (count > 0) {
        ssize_t w = ::writev(OUT, next, count);
        if (w < 0 && errno == EINTR) {
            if (end_signal != 0) return false;
            continue;
        }
        if (w < 0 && errno == EAGAIN) {
            pollfd fd{OUT, POLLOUT, 0};
            poll(&fd, 1, -1);
            continue;
        }
        if (w <= 0) return false;
        drop_written(static_cast<size_t>(w));
    }
    return true;
}

} // namespace con
