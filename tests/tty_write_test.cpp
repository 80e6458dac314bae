// What reaches standard output through tty_hold and tty_write: the held bytes first, then the
// written ones, each once and whole, also when the output takes them a piece at a time.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "terminal/tty.h"

namespace {

constexpr int SMALL_PIPE = 4096; // the least a pipe holds: large writes go out in pieces

struct Case {
    const char* what;
    std::vector<size_t> held; // lengths of the tty_hold calls, in order
    size_t written;           // length of the tty_write after them
    bool blocking;            // else the output refuses what it cannot take (EAGAIN)
};

// A pattern that shows a byte lost, doubled or moved: each piece has its own letter.
std::string piece(size_t len, int number) {
    std::string s;
    for (size_t i = 0; i < len; ++i)
        s += static_cast<char>((i % 7 == 0) ? 'A' + number % 26 : '0' + i % 10);
    return s;
}

// The bytes a child sent through the calls, with standard output on a small pipe.
std::string sent_through(const Case& c, std::string* expected) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    fcntl(fds[1], F_SETPIPE_SZ, SMALL_PIPE);
    std::vector<std::string> pieces;
    for (size_t i = 0; i < c.held.size(); ++i)
        pieces.push_back(piece(c.held[i], static_cast<int>(i)));
    pieces.push_back(piece(c.written, static_cast<int>(c.held.size())));
    for (const std::string& p : pieces)
        *expected += p;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        if (!c.blocking) fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
        for (size_t i = 0; i < c.held.size(); ++i)
            con::tty_hold(pieces[i].data(), pieces[i].size());
        bool ok = con::tty_write(pieces.back().data(), pieces.back().size());
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    std::string got;
    char buf[1000]; // less than a piece of the pipe: the child waits on a full pipe
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " (tty_write failed)";
    return got;
}

TEST(TtyWrite, HeldBytesGoFirstAndEveryByteOnce) {
    const Case cases[] = {
        {"a frame alone", {}, 100000, true},
        {"a frame after the screen's set-up", {88}, 100000, true},
        {"the same, the output refusing what it cannot take", {74, 14}, 100000, false},
        {"held bytes and nothing written", {74}, 0, true},
        {"held beyond the room kept for them", {100, 60}, 10, false},
        {"a short frame", {74, 14}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected;
        std::string got = sent_through(c, &expected);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

} // namespace
