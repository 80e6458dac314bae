// The editor binary on a pseudo-terminal: the terminal is taken and given back on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "harness.h"
#include "term_model.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif

constexpr int WAIT_MS = 3000; // the most any step may take before the test gives up
constexpr int QUIET_MS = 100; // no more output for this long: the editor's last bytes are in
constexpr char ALT_ON[] = "\x1b[?1049h";
constexpr char ALT_OFF[] = "\x1b[?1049l";
constexpr char CURSOR_SHOWN[] = "\x1b[?25h";
constexpr char CURSOR_HIDDEN[] = "\x1b[?25l";
constexpr char AUTOWRAP_ON[] = "\x1b[?7h";
constexpr char AUTOWRAP_OFF[] = "\x1b[?7l";
constexpr char SLOT_QUESTION[] = "変更するセーブデータの番号は？";
constexpr char KIND_MENU[] = "都市情報の変更";
constexpr char STORE_PROMPT[] = "格納しますか？";
constexpr char CITY_SCREEN[] = "商人　　："; // a label of the city edit screen
constexpr char ESC[] = "\x1b";
constexpr char NOTICE_END[] = "storing."; // the notice's last word
constexpr char SLOT_0_NAME[] = "TEST";    // on the slot menu, drawn again when it comes back

// A save file of ten slots, slot 0 saved; every other byte invented noise.
std::vector<uint8_t> make_save() {
    std::vector<uint8_t> b(359972);
    uint32_t x = 2024;
    for (uint8_t& v : b) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
    }
    for (int s = 0; s < 10; ++s)
        b[12 + s * 35996] = b[13 + s * 35996] = 0;
    const uint8_t summary[] = {0xBE, 0x00, 4, 0, 2, 'T', 'E', 'S', 'T', 0, 0, 0, 0, 0};
    std::memcpy(&b[12], summary, sizeof summary);
    return b;
}

std::vector<uint8_t> make_font() {
    std::vector<uint8_t> f(2944);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<uint8_t>(i * 7 + 3);
    return f;
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Pty {
    int master = -1, slave = -1;
    bool open(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        return openpty(&master, &slave, nullptr, nullptr, &ws) == 0;
    }
    void close_master() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    ~Pty() {
        close_master();
        if (slave >= 0) ::close(slave);
    }
};

// The editor under a small stand-in for a shell: a session on the terminal, the editor its
// foreground job in a group of its own (so Ctrl-Z stops it, as under a real shell).
class Editor {
  public:
    struct Options {
        bool font = true;
        bool save = true;
        bool separate_input = false; // standard input on a terminal of its own
        int cols = 80, rows = 25;
    };

    explicit Editor(const Options& o) : opt_(o) {
        if (o.save) zvtest::write_file(dir_.file("SAVEDATA.ZV"), make_save());
        if (o.font) zvtest::write_file(dir_.file("FONT.ZV"), make_font());
        before_save_ = zvtest::read_file(dir_.file("SAVEDATA.ZV"));
        ok_ = out_.open(o.cols, o.rows) && (!o.separate_input || in_.open(o.cols, o.rows));
        if (!ok_) return;
        tcgetattr(out_.slave, &out_before_);
        tcgetattr(input_slave(), &in_before_);
        ok_ = pipe(report_) == 0 && spawn();
    }
    ~Editor() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        if (shell_ > 0) waitpid(shell_, nullptr, 0);
        for (int fd : report_)
            if (fd >= 0) ::close(fd);
    }

    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return seen_; }
    Pty& input_pty() { return opt_.separate_input ? in_ : out_; }

    void send(const std::string& keys) {
        ssize_t n = ::write(input_pty().master, keys.data(), keys.size());
        EXPECT_EQ(n, static_cast<ssize_t>(keys.size()));
    }

    // Read the terminal until `text` has come after output position `from`.
    bool wait_for(const std::string& text, size_t from = 0) {
        return pump([&] { return seen_.find(text, from) != std::string::npos; });
    }

    // Wait for the editor to end; its wait status.
    std::optional<int> wait_end() {
        std::optional<int> status;
        pump([&] {
            int st = 0;
            if (!status && read_report(&st)) status = st;
            return status.has_value();
        });
        if (status) pid_ = -1;
        drain();
        return status;
    }

    // Read what the editor wrote before it ended: a pseudo-terminal hands the bytes over to its
    // master side after the writer may have gone, so they are read until the line is quiet.
    void drain() {
        char buf[4096];
        for (;;) {
            pollfd fd{out_.master, POLLIN, 0};
            if (poll(&fd, 1, QUIET_MS) <= 0 || !(fd.revents & POLLIN)) return;
            ssize_t n = ::read(out_.master, buf, sizeof buf);
            if (n <= 0) return;
            seen_.append(buf, static_cast<size_t>(n));
        }
    }

    // Wait until the editor's terminal holds `count` bytes it has not read.
    bool wait_unread(int count) {
        return pump([&] {
            int n = -1;
            return ioctl(input_slave(), FIONREAD, &n) == 0 && n == count;
        });
    }

    // Wait until the editor is stopped.
    bool wait_stopped() {
        return pump([&] {
            char path[64], stat[256] = {};
            std::snprintf(path, sizeof path, "/proc/%d/stat", pid_);
            int fd = ::open(path, O_RDONLY);
            if (fd < 0) return false;
            ssize_t n = ::read(fd, stat, sizeof stat - 1);
            ::close(fd);
            const char* close_paren = n > 0 ? std::strrchr(stat, ')') : nullptr;
            return close_paren != nullptr && close_paren[1] == ' ' && close_paren[2] == 'T';
        });
    }

    // The terminal as the editor left it: modes as before, main screen, cursor shown, autowrap
    // on again.
    void expect_given_back() {
        termios now{};
        ASSERT_EQ(tcgetattr(out_.slave, &now), 0);
        EXPECT_TRUE(same_modes(now, out_before_)) << "output terminal modes changed";
        if (opt_.separate_input && in_.master >= 0) {
            ASSERT_EQ(tcgetattr(in_.slave, &now), 0);
            EXPECT_TRUE(same_modes(now, in_before_)) << "input terminal modes changed";
        }
        size_t on = seen_.rfind(ALT_ON), off = seen_.rfind(ALT_OFF);
        ASSERT_NE(on, std::string::npos) << "alternate screen never entered";
        ASSERT_NE(off, std::string::npos) << "alternate screen never left";
        EXPECT_GT(off, on);
        size_t shown = seen_.rfind(CURSOR_SHOWN), hidden = seen_.rfind(CURSOR_HIDDEN);
        EXPECT_NE(shown, std::string::npos);
        if (hidden != std::string::npos) {
            EXPECT_GT(shown, hidden) << "cursor left hidden";
        }
        size_t wrap_off = seen_.rfind(AUTOWRAP_OFF), wrap_on = seen_.rfind(AUTOWRAP_ON);
        ASSERT_NE(wrap_off, std::string::npos) << "autowrap never turned off";
        ASSERT_NE(wrap_on, std::string::npos) << "autowrap never given back";
        EXPECT_GT(wrap_on, wrap_off) << "autowrap left off";
    }

    // What came after the terminal was given back for the last time.
    std::string after_restore() const {
        size_t off = seen_.rfind(ALT_OFF);
        return off == std::string::npos ? "" : seen_.substr(off);
    }

    // The terminal becomes cols x rows, as a window dragged larger or smaller.
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(input_pty().master, TIOCSWINSZ, &ws);
    }

    bool save_unchanged() const {
        return zvtest::read_file(dir_.file("SAVEDATA.ZV")) == before_save_;
    }

  private:
    int input_slave() const { return opt_.separate_input ? in_.slave : out_.slave; }

    bool spawn() {
        shell_ = fork();
        if (shell_ < 0) return false;
        if (shell_ == 0) run_shell();
        ::close(report_[1]);
        report_[1] = -1;
        return read_exact(&pid_, sizeof pid_);
    }

    [[noreturn]] void run_shell() {
        ::close(report_[0]);
        for (int fd : {out_.master, in_.master})
            if (fd >= 0) ::close(fd);
        setsid();
        ioctl(out_.slave, TIOCSCTTY, 0);
        pid_t child = fork();
        if (child == 0) run_editor();
        setpgid(child, child);
        ssize_t w = ::write(report_[1], &child, sizeof child);
        int st = 0;
        while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
        }
        w += ::write(report_[1], &st, sizeof st);
        _exit(w > 0 ? 0 : 1);
    }

    [[noreturn]] void run_editor() {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(out_.slave, getpid());
        signal(SIGTTOU, SIG_DFL);
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        dup2(input_slave(), 0);
        dup2(out_.slave, 1);
        dup2(out_.slave, 2);
        for (int fd = 3; fd < 256; ++fd)
            ::close(fd);
        if (chdir(dir_.path().c_str()) != 0) _exit(126);
        execl(ZV_BINARY, ZV_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }

    bool read_exact(void* p, size_t n) {
        bool done = false;
        pump([&] {
            if (!done) done = read_report_raw(p, n);
            return done;
        });
        return done;
    }
    bool read_report(int* status) { return read_report_raw(status, sizeof *status); }
    bool read_report_raw(void* p, size_t n) {
        pollfd fd{report_[0], POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0) return false;
        return ::read(report_[0], p, n) == static_cast<ssize_t>(n);
    }

    // Keep reading the terminal (so the editor never blocks on output) until done() or the
    // time is up.
    template <typename Done> bool pump(Done done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            pollfd fds[2] = {{out_.master, POLLIN, 0}, {report_[0], POLLIN, 0}};
            poll(fds, 2, 5);
            char buf[4096];
            if (fds[0].revents & POLLIN) {
                ssize_t n = ::read(out_.master, buf, sizeof buf);
                if (n > 0) seen_.append(buf, static_cast<size_t>(n));
            }
        }
        return true;
    }

    Options opt_;
    zvtest::ScratchDir dir_;
    std::vector<uint8_t> before_save_;
    Pty out_, in_;
    termios out_before_{}, in_before_{};
    int report_[2] = {-1, -1};
    pid_t shell_ = -1, pid_ = -1;
    bool ok_ = false;
    std::string seen_;
};

int exit_code(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Terminal, EveryWayOutGivesTheTerminalBack) {
    struct Way {
        const char* what;
        Editor::Options options;
        std::function<void(Editor&)> act; // after the first frame, if the program gets that far
        int status;                       // exit status, or
        int signal;                       // the signal that ended it
        const char* message;              // on the terminal after it was given back
    };
    Editor::Options normal;
    Editor::Options no_font = normal, no_save = normal, separate = normal;
    no_font.font = false;
    no_save.save = false;
    separate.separate_input = true;
    const Way ways[] = {
        {"Esc in the slot menu", normal, [](Editor& e) { e.send("\x1b"); }, 0, 0, nullptr},
        {"font file missing", no_font, nullptr, EXIT_STARTUP_FAILURE, 0, "FONT.ZV open error"},
        {"save file missing", no_save, nullptr, EXIT_STARTUP_FAILURE, 0, "SAVEDATA.ZV fopen失敗"},
        {"SIGTERM", normal, [](Editor& e) { kill(e.pid(), SIGTERM); }, 128 + SIGTERM, 0, nullptr},
        {"SIGHUP", normal, [](Editor& e) { kill(e.pid(), SIGHUP); }, 128 + SIGHUP, 0, nullptr},
        {"Ctrl+C", normal, [](Editor& e) { e.send("\x03"); }, 128 + SIGINT, 0, nullptr},
        {"SIGINT in a menu", normal,
         [](Editor& e) {
             e.send("0");
             e.wait_for(KIND_MENU);
             kill(e.pid(), SIGINT);
         },
         128 + SIGINT, 0, nullptr},
        {"Ctrl+\\", normal, [](Editor& e) { e.send("\x1c"); }, -1, SIGQUIT, nullptr},
        {"SIGSEGV", normal, [](Editor& e) { kill(e.pid(), SIGSEGV); }, -1, SIGSEGV, nullptr},
        {"SIGABRT", normal, [](Editor& e) { kill(e.pid(), SIGABRT); }, -1, SIGABRT, nullptr},
        {"input closed", separate, [](Editor& e) { e.input_pty().close_master(); },
         EXIT_INPUT_ENDED, 0, "keyboard input ended"},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        Editor e(w.options);
        ASSERT_TRUE(e.ok());
        if (w.act) {
            ASSERT_TRUE(e.wait_for(SLOT_QUESTION)) << e.output();
            w.act(e);
        }
        std::optional<int> st = e.wait_end();
        ASSERT_TRUE(st.has_value()) << "the editor did not end";
        if (w.signal != 0) {
            // The sanitizer's own handler, which a fatal signal is passed on to, ends with a
            // report and a status of its own.
            bool by_signal = WIFSIGNALED(*st) && WTERMSIG(*st) == w.signal;
            bool by_sanitizer = SANITIZED && exit_code(*st) > 0;
            EXPECT_TRUE(by_signal || by_sanitizer) << *st;
        } else {
            EXPECT_EQ(exit_code(*st), w.status);
        }
        e.expect_given_back();
        if (w.message) {
            EXPECT_NE(e.after_restore().find(w.message), std::string::npos) << e.output();
        }
        EXPECT_TRUE(e.save_unchanged());
    }
}

// Keys typed on the terminal reach the menus; "n" at the store prompt leaves the file alone.
// The answer to the width probe sent with the first frame is no key and brings a whole frame.
TEST(Terminal, MenusAnswerTerminalKeys) {
    Editor e({});
    ASSERT_TRUE(e.ok());
    ASSERT_TRUE(e.wait_for(SLOT_QUESTION));
    EXPECT_NE(e.output().find("\x1b[6n"), std::string::npos) << "no width probe sent";
    size_t mark = e.output().size();
    e.send("\x1b[25;2R");
    ASSERT_TRUE(e.wait_for(SLOT_QUESTION, mark)) << "the answer did not redraw the screen";
    mark = e.output().size();
    e.send("\x1b[B\x1b[1;5C\x1b[6~"); // keys the slot menu ignores
    e.send("0");
    ASSERT_TRUE(e.wait_for(KIND_MENU, mark));
    mark = e.output().size();
    e.send("\x1b");
    ASSERT_TRUE(e.wait_for(STORE_PROMPT, mark));
    mark = e.output().size();
    e.send("n");
    ASSERT_TRUE(e.wait_for("TEST", mark)) << "the slot menu did not come back"; // slot 0's name
    e.send("\x1b");
    std::optional<int> st = e.wait_end();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(exit_code(*st), 0);
    e.expect_given_back();
    EXPECT_TRUE(e.save_unchanged());
}

// Ctrl+Z gives the terminal back while the editor is stopped; on continuing, raw mode and the
// whole screen come back.
TEST(Terminal, SuspendAndContinue) {
    Editor e({});
    ASSERT_TRUE(e.ok());
    ASSERT_TRUE(e.wait_for(SLOT_QUESTION));
    e.send("\x1a");
    ASSERT_TRUE(e.wait_stopped());
    ASSERT_TRUE(e.wait_for(ALT_OFF));
    e.expect_given_back();
    size_t mark = e.output().size();
    kill(e.pid(), SIGCONT);
    ASSERT_TRUE(e.wait_for(SLOT_QUESTION, mark)) << "not redrawn after continuing";
    EXPECT_NE(e.output().find(ALT_ON, mark), std::string::npos);
    EXPECT_NE(e.output().find(AUTOWRAP_OFF, mark), std::string::npos) << "autowrap left on";
    e.send("0"); // raw mode is back: one key, no Return needed
    ASSERT_TRUE(e.wait_for(KIND_MENU, mark));
    e.send("\x1b");
    ASSERT_TRUE(e.wait_for(STORE_PROMPT, mark));
    e.send("n\x1b");
    std::optional<int> st = e.wait_end();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(exit_code(*st), 0);
    e.expect_given_back();
    EXPECT_TRUE(e.save_unchanged());
}

// The text lines of a terminal model (ASCII; anything else as '?').
std::vector<std::string> model_lines(const zvtest::Terminal& t) {
    std::vector<std::string> lines;
    for (int l = 0; l < t.kind().rows; ++l) {
        std::string line;
        for (int c = 0; c < t.kind().cols; ++c) {
            char32_t cp = t.at(l, c).cp;
            line += cp < 0x80 ? static_cast<char>(cp) : '?';
        }
        lines.push_back(line);
    }
    return lines;
}

// What a terminal of the editor's size shows after the bytes it was sent from the last time
// the editor took it, its lines' words joined by single spaces; `centred` tells whether the
// lines with text are in the middle, across and down, to a cell.
std::string shown_words(const std::string& output, int cols, int rows, bool* centred) {
    zvtest::Terminal t({"pty", cols, rows, 1, zvtest::Terminal::Fill::defaults, false});
    size_t from = output.rfind(ALT_ON);
    t.feed(output.substr(from == std::string::npos ? 0 : from));
    std::string words;
    int first = -1, last = -1;
    *centred = true;
    std::vector<std::string> lines = model_lines(t);
    for (int l = 0; l < rows; ++l) {
        const std::string& line = lines[static_cast<size_t>(l)];
        size_t left = line.find_first_not_of(' ');
        if (left == std::string::npos) continue;
        size_t right = line.size() - 1 - line.find_last_not_of(' ');
        *centred &= left == right || left + 1 == right || right + 1 == left;
        if (first < 0) first = l;
        last = l;
        for (size_t at = left; at < line.size();) {
            size_t end = std::min(line.find(' ', at), line.size());
            if (end > at) words += (words.empty() ? "" : " ") + line.substr(at, end - at);
            at = end + 1;
        }
    }
    int top = first, bottom = rows - 1 - last;
    *centred &= first >= 0 && (top - bottom) * (top - bottom) <= 1;
    return words;
}

constexpr char GROW_REQUEST[] = "\x1b[8;25;80t"; // the xterm window operation: 80 x 25, please

// A terminal smaller than 80x25, in both dimensions or in one only, is first asked to grow,
// then shows a notice in the middle of what there is and drops keys until it is large enough;
// then the screen comes back.
TEST(Terminal, TooSmallShowsANoticeUntilResized) {
    struct Size {
        int cols, rows;
        const char* sizes; // the notice's words on the terminal's size and what to do
    };
    const Size sizes[] = {
        {60, 20, "It is 60 columns by 20 lines: make it 20 columns wider and 5 lines taller"},
        {80, 24, "It is 80 columns by 24 lines: make it 1 line taller"},
        {79, 25, "It is 79 columns by 25 lines: make it 1 column wider"},
        {36, 16, "It is 36 columns by 16 lines: make it 44 columns wider and 9 lines taller"},
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.sizes);
        Editor::Options small;
        small.cols = size.cols;
        small.rows = size.rows;
        Editor e(small);
        ASSERT_TRUE(e.ok());
        ASSERT_TRUE(e.wait_for(NOTICE_END)) << e.output();
        EXPECT_NE(e.output().find(GROW_REQUEST), std::string::npos) << "the terminal was not asked";
        bool centred = false;
        std::string words = shown_words(e.output(), size.cols, size.rows, &centred);
        EXPECT_NE(words.find("zvedit shows the PC-98's 80 x 25 screen, so this window must be "
                             "at least 80 columns by 25 lines."),
                  std::string::npos)
            << words;
        EXPECT_NE(words.find(size.sizes), std::string::npos) << words;
        EXPECT_NE(words.find("Esc or Ctrl-C leaves without storing."), std::string::npos) << words;
        EXPECT_TRUE(centred) << words;
        EXPECT_EQ(e.output().find(SLOT_QUESTION), std::string::npos) << "drawn under the notice";
        // A key, read for certain while the notice shows: it is sent while the editor is
        // stopped, and it is gone from the terminal after the editor continues.
        kill(e.pid(), SIGSTOP);
        ASSERT_TRUE(e.wait_stopped());
        e.send("0");
        ASSERT_TRUE(e.wait_unread(1));
        kill(e.pid(), SIGCONT);
        ASSERT_TRUE(e.wait_unread(0));
        e.resize(80, 25);
        ASSERT_TRUE(e.wait_for(SLOT_QUESTION)) << "not redrawn when large enough";
        e.send(ESC);
        std::optional<int> st = e.wait_end();
        ASSERT_TRUE(st.has_value());
        EXPECT_EQ(exit_code(*st), 0);
        EXPECT_EQ(e.output().find(KIND_MENU), std::string::npos)
            << "a key read under the notice was used";
        e.expect_given_back();
        EXPECT_TRUE(e.save_unchanged());
    }
}

// Esc under the notice leaves as from the slot menu: status 0, the terminal given back, nothing
// stored, whether the notice came at start or in the middle of an edit; so does Ctrl-C, as ever.
TEST(Terminal, EscUnderTheNoticeLeaves) {
    struct Case {
        const char* what;
        int cols, rows;
        bool mid_edit; // shrunk after a value was changed on the city edit screen
        const char* key;
        int status;
    };
    const Case cases[] = {
        {"80x24 at start", 80, 24, false, ESC, EXIT_NORMAL},
        {"79x25 at start", 79, 25, false, ESC, EXIT_NORMAL},
        {"80x24 in the middle of an edit", 80, 24, true, ESC, EXIT_NORMAL},
        {"Ctrl-C, 80x24 in the middle of an edit", 80, 24, true, "\x03", EXIT_SIGNAL + SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor::Options o;
        if (!c.mid_edit) {
            o.cols = c.cols;
            o.rows = c.rows;
        }
        Editor e(o);
        ASSERT_TRUE(e.ok());
        if (c.mid_edit) {
            ASSERT_TRUE(e.wait_for(SLOT_QUESTION));
            e.send("01\r");
            ASSERT_TRUE(e.wait_for(CITY_SCREEN));
            e.send("\x1b[C"); // Right: the population one step up
            size_t mark = e.output().size();
            e.resize(c.cols, c.rows);
            ASSERT_TRUE(e.wait_for(NOTICE_END, mark)) << e.output();
        } else {
            ASSERT_TRUE(e.wait_for(NOTICE_END)) << e.output();
        }
        e.send(c.key);
        std::optional<int> st = e.wait_end();
        ASSERT_TRUE(st.has_value()) << "the key under the notice did not leave";
        EXPECT_EQ(exit_code(*st), c.status);
        e.expect_given_back();
        EXPECT_TRUE(e.save_unchanged());
        EXPECT_EQ(e.after_restore().find(NOTICE_END), std::string::npos) << "left on the screen";
    }
}

// A terminal made too small while a screen is open shows the notice; grown again, the same
// screen comes back and takes keys where it was.
TEST(Terminal, GrowingAgainResumesWhereItWas) {
    Editor e({});
    ASSERT_TRUE(e.ok());
    ASSERT_TRUE(e.wait_for(SLOT_QUESTION));
    e.send("0");
    ASSERT_TRUE(e.wait_for(KIND_MENU));
    size_t mark = e.output().size();
    e.resize(80, 24);
    ASSERT_TRUE(e.wait_for(NOTICE_END, mark));
    EXPECT_NE(e.output().find(GROW_REQUEST, mark), std::string::npos);
    mark = e.output().size();
    e.resize(80, 25);
    ASSERT_TRUE(e.wait_for(KIND_MENU, mark)) << "the kind menu did not come back";
    mark = e.output().size();
    e.send(ESC);
    ASSERT_TRUE(e.wait_for(STORE_PROMPT, mark));
    e.send("n");
    ASSERT_TRUE(e.wait_for(SLOT_0_NAME, mark));
    e.send(ESC);
    std::optional<int> st = e.wait_end();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(exit_code(*st), 0);
    e.expect_given_back();
    EXPECT_TRUE(e.save_unchanged());
}

// Escapes typed quickly, 5 ms apart, are as many Escapes as typed one by one: from the city
// edit screen, two reach the kind menu (the first leaves the edit, the second the list) and
// ten the store prompt, which ignores the rest; the slot menu ends the program on the next.
TEST(Terminal, QuickEscapesAreEachAnEscape) {
    struct Case {
        int escapes;
        const char* reached;
    };
    const Case cases[] = {{2, KIND_MENU}, {10, STORE_PROMPT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapes);
        Editor e({});
        ASSERT_TRUE(e.ok());
        ASSERT_TRUE(e.wait_for(SLOT_QUESTION));
        e.send("01\r");
        ASSERT_TRUE(e.wait_for(CITY_SCREEN));
        size_t mark = e.output().size();
        for (int i = 0; i < c.escapes; ++i) {
            e.send(ESC);
            usleep(5000);
        }
        ASSERT_TRUE(e.wait_for(c.reached, mark)) << e.output().substr(mark);
        if (c.reached == KIND_MENU) e.send(ESC);
        ASSERT_TRUE(e.wait_for(STORE_PROMPT, mark));
        e.send("n");
        ASSERT_TRUE(e.wait_for(SLOT_0_NAME, mark));
        e.send(ESC);
        std::optional<int> st = e.wait_end();
        ASSERT_TRUE(st.has_value());
        EXPECT_EQ(exit_code(*st), 0);
        e.expect_given_back();
        EXPECT_TRUE(e.save_unchanged());
    }
}

// A mouse report (left on by another program) cannot answer the store prompt, even when its
// bytes are "y"; mouse reporting is turned off when the editor takes the terminal.
TEST(Terminal, MouseReportIsNoAnswer) {
    Editor e({});
    ASSERT_TRUE(e.ok());
    ASSERT_TRUE(e.wait_for(SLOT_QUESTION));
    for (const char* off : {"\x1b[?1000l", "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1006l"})
        EXPECT_NE(e.output().find(off), std::string::npos) << off + 1;
    e.send("01\r");
    ASSERT_TRUE(e.wait_for(CITY_SCREEN));
    e.send("\x1b[C"); // Right: the population one step up, a change to store
    size_t mark = e.output().size();
    e.send("\x1b\x1b\x1b");
    ASSERT_TRUE(e.wait_for(STORE_PROMPT, mark));
    mark = e.output().size();
    // An old-style report, an SGR press and release at column 121, line 121 ('y').
    e.send("\x1b[Myyy\x1b[<0;121;121M\x1b[<0;121;121m");
    e.send("n");
    ASSERT_TRUE(e.wait_for(SLOT_0_NAME, mark));
    e.send(ESC);
    std::optional<int> st = e.wait_end();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(exit_code(*st), 0);
    e.expect_given_back();
    EXPECT_TRUE(e.save_unchanged()) << "a mouse report stored the slot";
}

TEST(Terminal, RefusesWhenNotATerminal) {
    zvtest::ScratchDir dir;
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execl(ZV_BINARY, ZV_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(err[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(err[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_NE(exit_code(st), 0);
    EXPECT_NE(text.find("terminal"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

} // namespace
