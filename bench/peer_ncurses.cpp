// Draws each frame in full into an in-process ncurses screen and counts the bytes ncurses sends to
// a pipe whose two ends this process holds. ncurses_environment() has to run before start(), which
// makes the screen and the colour pairs that put() relies on; frame() then redraws, refreshes and
// empties the pipe. The define stands before <curses.h> because it makes that header declare the
// wide-character calls.
#define NCURSES_WIDECHAR 1
#include "bench/peer_ncurses.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>
#include <wchar.h>

#include "terminal/present.h"

namespace bench {
namespace {

constexpr int PIPE_BYTES = 1 << 20; // more than any frame, so ncurses never blocks on it

void put(int line, int col, wchar_t wc, uint8_t style) {
    attr_t attrs = A_NORMAL;
    short pair = 1 + con::STYLE_COLOUR; // white on black for blanks
    if (style != con::STYLE_BLANK) {
        // Pair 0 is ncurses' own default, so colour n uses pair n + 1, as start() sets them up:
        // colour 2 is pair 3.
        pair = static_cast<short>(1 + (style & con::STYLE_COLOUR));
        if (style & con::STYLE_REVERSE) attrs |= A_REVERSE;
        if (style & con::STYLE_UNDERLINE) attrs |= A_UNDERLINE;
        if (style & con::STYLE_BLINK) attrs |= A_BLINK;
    }
    wchar_t text[2] = {wc, 0};
    cchar_t c;
    setcchar(&c, text, attrs, pair, nullptr);
    mvadd_wch(line, col, &c);
}

} // namespace

bool ncurses_environment() {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return false;
    setenv("TERM", "xterm-256color", 1);
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    return true;
}

bool NcursesPeer::start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fcntl(fds[1], F_SETPIPE_SZ, PIPE_BYTES);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    read_fd_ = fds[0];
    FILE* out = fdopen(fds[1], "w");
    FILE* in = std::fopen("/dev/null", "r");
    // Stored before the checks, so that the destructor closes whichever stream did open when
    // start() fails.
    out_ = out;
    in_ = in;
    if (out == nullptr || in == nullptr) return false;
    SCREEN* scr = newterm("xterm-256color", out, in);
    if (scr == nullptr) return false;
    screen_ = scr;
    set_term(scr);
    if (LINES != con::ROWS || COLS != con::COLS) return false;
    // Stops ncurses from polling for typed keys during an update, which could cut a refresh short.
    typeahead(-1);
    start_color();
    for (short c = 0; c < 8; ++c)
        init_pair(static_cast<short>(1 + c), c, COLOR_BLACK);
    idlok(stdscr, TRUE); // let it use the scroll region and line insertion
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Setup bytes already in the pipe are dropped here, so the first frame's count leaves them
    // out.
    drain();
    return true;
}

// endwin() still writes to the terminal, so the streams close after it, and the read end last: a
// write to a pipe without a reader raises SIGPIPE.
NcursesPeer::~NcursesPeer() {
    if (screen_ != nullptr) {
        set_term(static_cast<SCREEN*>(screen_));
        endwin();
        delscreen(static_cast<SCREEN*>(screen_));
    }
    if (out_ != nullptr) std::fclose(static_cast<FILE*>(out_));
    if (in_ != nullptr) std::fclose(static_cast<FILE*>(in_));
    if (read_fd_ >= 0) close(read_fd_);
}

size_t NcursesPeer::frame(const con::Screen& s) {
    set_term(static_cast<SCREEN*>(screen_));
    for (int line = 0; line < con::ROWS; ++line) {
        for (int col = 0; col < con::COLS;) {
            con::ShownCell cell = con::shown_cell(s, line, col);
            if (cell.text.cells == 0) {
                ++col;
                continue;
            }
            auto wc = static_cast<wchar_t>(con::cell_code_point(cell.text));
            if (cell.text.cells == 2 && wcwidth(wc) != 2) {
                // Drawn one column wide by this terminal: the second column stays blank.
                put(line, col, wc, cell.style);
                put(line, col + 1, L' ', cell.style);
            } else {
                put(line, col, wc, cell.style);
            }
            col += cell.text.cells;
        }
    }
    if (s.cursor_shape == con::CursorShape::hidden) {
        curs_set(0);
    } else {
        curs_set(1);
        move(s.cursor_y, s.cursor_x);
    }
    // ncurses compares the redrawn window with what it last sent, so unchanged cells cost nothing.
    wnoutrefresh(stdscr);
    doupdate();
    // Bytes left in the stream's buffer would otherwise be counted with a later frame.
    std::fflush(static_cast<FILE*>(out_));
    return drain();
}

size_t NcursesPeer::drain() {
    char buf[65536];
    size_t total = 0;
    for (;;) {
        ssize_t n = read(read_fd_, buf, sizeof buf);
        if (n > 0) {
            total += static_cast<size_t>(n);
            continue;
        }
        // The read end is non-blocking: an empty pipe gives EAGAIN, which ends the count.
        if (n < 0 && errno == EINTR) continue;
        return total;
    }
}

} // namespace bench
