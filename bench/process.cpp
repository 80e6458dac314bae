#include "bench/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

constexpr int ESC_GAP_MS = 150;     // longer than the program's wait for the rest of a sequence
constexpr int FRAME_WAIT_MS = 3000; // a first frame later than this is a failure
constexpr unsigned short TERM_COLS = 80, TERM_ROWS = 25;

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Child {
    pid_t pid = -1;
    int master = -1;
};

// The program on a new 80 x 25 pseudo-terminal in `folder`, with its arguments; with a trace
// library, preloaded and reporting on `trace_fd`.
Child spawn(const char* path, const std::string& folder, const char* trace, int trace_fd,
            const std::vector<std::string>& args = {}) {
    std::vector<char*> argv = {const_cast<char*>(path)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    winsize ws{};
    ws.ws_col = TERM_COLS;
    ws.ws_row = TERM_ROWS;
    Child c;
    c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
    if (c.pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        if (trace != nullptr) {
            setenv("LD_PRELOAD", trace, 1);
            setenv("ZV_ALLOC_FD", std::to_string(trace_fd).c_str(), 1);
        }
        execvp(path, argv.data());
        _exit(127);
    }
    return c;
}

// Reads what the terminal shows until `until` is true of it, the program closes it, or the
// time runs out; false unless `until` became true.
template <typename Until>
bool pump(const Child& c, std::string& seen, int timeout_ms, Until until) {
    double end = now_ms() + timeout_ms;
    char buf[65536];
    for (;;) {
        if (until(seen)) return true;
        int left = static_cast<int>(end - now_ms());
        if (left <= 0) return false;
        pollfd fd{c.master, POLLIN, 0};
        int n = poll(&fd, 1, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return until(seen);
        ssize_t got = read(c.master, buf, sizeof buf);
        if (got <= 0) return until(seen); // EIO: the program is gone
        seen.append(buf, static_cast<size_t>(got));
    }
}

void drain_for(const Child& c, std::string& seen, int ms) {
    pump(c, seen, ms, [](const std::string&) { return false; });
}

int finish(Child& c) {
    std::string rest;
    drain_for(c, rest, 200);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.master);
    return status;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The bytes the process has read so far, from files and the terminal alike, as the kernel
// counts them.
uint64_t bytes_read(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
    unsigned long long value = 0;
    if (FILE* f = std::fopen(path, "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "rchar: %llu", &value) == 1) break;
        std::fclose(f);
    }
    return value;
}

// Launch to the first frame, then the program is told to end; *read: the bytes it had read.
double zvedit_startup(const std::string& zvedit, const std::string& folder,
                      const std::string& first_frame, bool& ok,
                      const std::vector<std::string>& args = {}, uint64_t* read = nullptr) {
    double t0 = now_ms();
    Child c = spawn(zvedit.c_str(), folder, nullptr, -1, args);
    std::string seen;
    ok = pump(c, seen, FRAME_WAIT_MS,
              [&](const std::string& s) { return s.find(first_frame) != std::string::npos; });
    double t = now_ms() - t0;
    if (read != nullptr) *read = bytes_read(c.pid);
    kill(c.pid, SIGTERM);
    finish(c);
    return t;
}

double true_startup(const std::string& folder) {
    double t0 = now_ms();
    Child c = spawn("true", folder, nullptr, -1);
    int status = 0;
    waitpid(c.pid, &status, 0);
    double t = now_ms() - t0;
    close(c.master);
    return t;
}

// The keys of a whole session, as a terminal sends them: the general list of the slot with
// every general, line and page moves, an edit, the item editor, the store prompt answered
// "y" (a store) or "n", the end.
struct Chunk {
    const char* bytes;
    int keys;
    bool esc_gap; // a bare Esc: nothing may follow it at once
};
std::vector<Chunk> session_keys(bool store) {
    std::vector<Chunk> k;
    k.push_back({"13", 2, false});
    for (int i = 0; i < 60; ++i)
        k.push_back({"\x1b[B", 1, false});
    for (int i = 0; i < 5; ++i)
        k.push_back({"\x1b[6~", 1, false});
    for (int i = 0; i < 3; ++i)
        k.push_back({"\x1b[5~", 1, false});
    k.push_back({"\r\x1b[C\x1b[C\x1b[1;2C\x1b[B\x1b[D", 6, false});
    k.push_back({"\x1b", 1, true}); // the edit screen closes
    k.push_back({"\x1b", 1, true}); // the list closes
    k.push_back({"4\r", 2, false});
    for (int i = 0; i < 30; ++i)
        k.push_back({"\x1b[B", 1, false});
    k.push_back({"\r", 1, false});  // a new owner
    k.push_back({"\x1b", 1, true}); // the item list closes
    k.push_back({"\x1b", 1, true}); // the store prompt
    k.push_back({store ? "y" : "n", 1, false});
    return k;
}

// Runs the session; the last key, Esc in the slot menu, ends the program.
bool run_session(Child& c, bool store, int& keys, long& hwm_kib) {
    std::string seen;
    if (!pump(c, seen, FRAME_WAIT_MS, [](const std::string& s) { return !s.empty(); }))
        return false;
    keys = 0;
    for (const Chunk& ch : session_keys(store)) {
        std::string b = ch.bytes;
        if (write(c.master, b.data(), b.size()) != static_cast<ssize_t>(b.size())) return false;
        keys += ch.keys;
        drain_for(c, seen, ch.esc_gap ? ESC_GAP_MS : 1);
    }
    drain_for(c, seen, ESC_GAP_MS);
    hwm_kib = 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(c.pid));
    if (FILE* f = std::fopen(path, "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &hwm_kib) == 1) break;
        std::fclose(f);
    }
    if (write(c.master, "\x1b", 1) != 1) return false;
    ++keys;
    return true;
}

// The allocations counted at the first read of a key and at the end.
struct TraceCounts {
    long long startup = -1; // at the first read of a key
    long long after = -1;   // from then to the end
};
TraceCounts read_trace(const std::string& report) {
    long long first_read = -1, at_exit = -1, n = 0;
    char what[8];
    for (size_t at = 0, eol; (eol = report.find('\n', at)) != std::string::npos; at = eol + 1) {
        if (std::sscanf(report.c_str() + at, "%7s %lld", what, &n) != 2) continue;
        if (std::string(what) == "read" && first_read < 0) first_read = n;
        if (std::string(what) == "exit") at_exit = n;
    }
    if (first_read < 0 || at_exit < 0) return {};
    return {first_read, at_exit - first_read};
}

// The session run with the counting library preloaded; nothing counted when it did not end
// normally.
TraceCounts traced_session(const std::string& zvedit, const std::string& trace_library,
                           const std::string& folder, bool store) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    Child traced = spawn(zvedit.c_str(), folder, trace_library.c_str(), fds[1]);
    close(fds[1]);
    int keys = 0;
    long hwm = 0;
    bool ran = run_session(traced, store, keys, hwm);
    int status = finish(traced);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return read_trace(report);
}

} // namespace

PairedStartups measure_startup_pairs(const std::string& zvedit, const StartAt& a, const StartAt& b,
                                     const std::string& first_frame, int pairs) {
    PairedStartups f;
    std::vector<double> a_ms, b_ms, ratios;
    auto start = [&](const StartAt& at, StartupFigures& figures, bool& ok) {
        return zvedit_startup(zvedit, at.folder, first_frame, ok, at.args, &figures.read_bytes);
    };
    for (int i = 0; i < pairs; ++i) {
        bool a_ok = false, b_ok = false;
        // Every other pair the other way round: neither goes first, after the other, always.
        if (i % 2 == 0) {
            a_ms.push_back(start(a, f.a, a_ok));
            b_ms.push_back(start(b, f.b, b_ok));
        } else {
            b_ms.push_back(start(b, f.b, b_ok));
            a_ms.push_back(start(a, f.a, a_ok));
        }
        if (!a_ok || !b_ok) {
            f.problem = "no first frame from " + zvedit;
            return f;
        }
        ratios.push_back(b_ms.back() / a_ms.back());
    }
    f.a.startup_ms = median(a_ms);
    f.b.startup_ms = median(b_ms);
    f.ratio = median(ratios);
    return f;
}

ProcessFigures measure_process(const std::string& zvedit, const std::string& traced,
                               const std::string& trace_library, const std::string& folder,
                               const std::string& first_frame) {
    ProcessFigures f;
    std::vector<double> ours, trues, ratios;
    for (int i = 0; i < STARTUP_PAIRS; ++i) {
        bool ok = false;
        ours.push_back(zvedit_startup(zvedit, folder, first_frame, ok));
        trues.push_back(true_startup(folder));
        if (!ok) {
            f.problem = "no first frame from " + zvedit;
            return f;
        }
        ratios.push_back(trues.back() > 0 ? ours.back() / trues.back() : 0);
    }
    f.startup_ms = median(ours);
    f.true_ms = median(trues);
    f.ratio = median(ratios);

    Child plain = spawn(zvedit.c_str(), folder, nullptr, -1);
    bool ran = run_session(plain, true, f.keys, f.peak_rss_kib);
    int status = finish(plain);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        f.problem = "the session did not end normally";
        return f;
    }
    TraceCounts unstored = traced_session(traced, trace_library, folder, false);
    TraceCounts stored = traced_session(traced, trace_library, folder, true);
    if (unstored.after < 0 || stored.after < 0) {
        f.problem = "no allocation report from a traced session";
        return f;
    }
    f.startup_allocations = unstored.startup;
    f.allocations = unstored.after;
    f.store_allocations = stored.after - unstored.after;
    return f;
}

} // namespace bench
