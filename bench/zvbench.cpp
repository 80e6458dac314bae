// zvbench: bytes sent to the terminal, CPU time and heap allocations per key of the typical
// actions, against ncurses on the same frames and against the minimum; then the real program
// on a pseudo-terminal: start-up time, peak memory, allocations after start-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/minimum.h"
#include "bench/peer_ncurses.h"
#include "bench/process.h"
#include "bench/session.h"
#include "tools/demo_data.h"

namespace {

constexpr double MINIMUM_RATIO_LIMIT = 1.25;
// Peak memory must stay below this, not reach it. The report prints the limit as fixed text,
// "under 8 MiB", which has to change along with it.
constexpr long PEAK_RSS_LIMIT_KIB = 8 * 1024;
constexpr int TIMED_SESSIONS = 20; // sessions of each action timed by the benchmark

// What is known of one action. measure_bytes fills the byte and allocation figures from one
// session each, time_action adds the CPU time and its own key count later, and report_actions
// reads both. The two key counts stay apart because the timed sessions repeat the action.
struct Figures {
    bool ran = false;
    size_t keys = 0;
    size_t ours = 0, peer = 0, minimum = 0; // bytes over the keys of the action
    uint64_t allocations = 0;
    double cpu_seconds = 0; // over every timed session
    size_t timed_keys = 0;
};

std::string folder;
// Indexed like bench::ACTIONS. ACTION_COUNT is a constant expression where it is defined, so it
// already has its value when this vector is built at start-up.
std::vector<Figures> figures(bench::ACTION_COUNT);
bench::PresentingSink* timed_sink = nullptr; // large: made once, before anything is counted

// The frames of the action presented three ways: by the presenter, through ncurses, and
// counted at the minimum.
bool measure_bytes(size_t a, std::string& problem) {
    Figures& f = figures[a];
    // The session runs twice. The allocation count comes from this run, whose sink only adds up
    // bytes; the recorder of the second run copies screens into growing vectors, and those
    // allocations would be counted as the program's.
    timed_sink->reset();
    bench::SessionResult counted = bench::run_session(folder, bench::ACTIONS[a], *timed_sink);
    f.allocations = counted.allocations;
    bench::FrameRecorder rec;
    bench::SessionResult r = bench::run_session(folder, bench::ACTIONS[a], rec);
    f.ran = r.ran && counted.ran;
    f.keys = r.keys;
    bench::NcursesPeer peer;
    if (!peer.start()) {
        problem = "ncurses cannot be started on xterm-256color";
        return false;
    }
    auto ours = std::make_unique<con::Presenter>();
    auto minimum = std::make_unique<bench::MinimumCounter>();
    bench::CountingSink sink;
    // Each of the three is given every frame, setup included, so that all have the same history
    // when the action begins; the skip comes only after all three have run.
    for (size_t i = 0; i < rec.frames.size(); ++i) {
        size_t o = ours->present(rec.frames[i], sink);
        size_t p = peer.frame(rec.frames[i]);
        size_t m = minimum->frame(rec.frames[i]);
        if (!rec.measured[i]) continue;
        f.ours += o;
        f.peer += p;
        f.minimum += m;
    }
    // The live run and the replay of the recorded frames must agree on the bytes. The caller
    // passes an empty problem, so its being empty at the end means success.
    if (f.ours != timed_sink->measured_bytes) problem = "the presenter sent different bytes twice";
    return problem.empty();
}

void time_action(benchmark::State& state, size_t a) {
    double seconds = 0;
    size_t keys = 0;
    for (auto _ : state) {
        timed_sink->reset();
        bench::SessionResult r = bench::run_session(folder, bench::ACTIONS[a], *timed_sink);
        // Only the CPU time of the action's keys is reported as the iteration's time; going
        // through the setup keys and resetting the sink are left out. This needs UseManualTime at
        // the registration.
        state.SetIterationTime(r.cpu_seconds);
        seconds += r.cpu_seconds;
        keys += r.keys;
    }
    // Added rather than assigned, because the library may call this function more than once for an
    // action, as when repetitions are asked for.
    figures[a].cpu_seconds += seconds;
    figures[a].timed_keys += keys;
    state.counters["keys"] = static_cast<double>(keys) / static_cast<double>(state.iterations());
    // Seconds to nanoseconds, then per key: 0.00304 s over 1,520 keys gives 2,000 ns.
    state.counters["ns_per_key"] = keys == 0 ? 0 : seconds * 1e9 / static_cast<double>(keys);
}

double per_key(size_t total, size_t keys) {
    return keys == 0 ? 0 : static_cast<double>(total) / static_cast<double>(keys);
}

// Prints one row per action and returns whether all of them passed. To pass, an action must have
// read its whole script, sent no more bytes than ncurses, stayed within the limit over the minimum
// and allocated nothing. The limit is tested on the totals by multiplying: a minimum of 1,000
// bytes allows up to 1,250. CPU time is shown but not judged.
bool report_actions() {
    bool ok = true;
    std::printf("\n| action | keys | our bytes/key | ncurses bytes/key | minimum bytes/key | "
                "ours/ncurses | ours/minimum | CPU time/key | allocations/key | |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (size_t a = 0; a < bench::ACTION_COUNT; ++a) {
        const Figures& f = figures[a];
        double ours = per_key(f.ours, f.keys), peer = per_key(f.peer, f.keys);
        double minimum = per_key(f.minimum, f.keys);
        bool good =
            f.ran && f.ours <= f.peer &&
            static_cast<double>(f.ours) <= MINIMUM_RATIO_LIMIT * static_cast<double>(f.minimum) &&
            f.allocations == 0;
        ok = ok && good;
        // Stays as it is for an action that the benchmark filter on the command line left out; its
        // bytes and allocations are measured all the same.
        char time[32] = "not timed";
        if (f.timed_keys > 0)
            std::snprintf(time, sizeof time, "%.1f µs",
                          f.cpu_seconds * 1e6 / static_cast<double>(f.timed_keys));
        std::printf("| %s | %zu | %.1f | %.1f | %.1f | %.2f | %.2f | %s | %.2f | %s |\n",
                    bench::ACTIONS[a].name, f.keys, ours, peer, minimum, ours / peer,
                    ours / minimum, time, per_key(f.allocations, f.keys), good ? "ok" : "FAIL");
    }
    return ok;
}

// Only peak memory and the allocations after start-up decide the result. Start-up times, start-up
// allocations and those of the store are printed for information. A measurement that could not be
// made counts as failed.
bool report_process(const bench::ProcessFigures& p) {
    std::printf("\n| the program on a terminal | |\n|---|---|\n");
    if (!p.problem.empty()) {
        std::printf("| not measured | %s |\n", p.problem.c_str());
        return false;
    }
    // Zero is the value the field starts with, so it means no figure was obtained and must not
    // pass as a small one.
    bool rss_ok = p.peak_rss_kib > 0 && p.peak_rss_kib < PEAK_RSS_LIMIT_KIB;
    std::printf("| start-up to the first frame | %.2f ms (`true`: %.2f ms; ratio %.2f, the median "
                "of %d starts each against the `true` after it) |\n",
                p.startup_ms, p.true_ms, p.ratio, bench::STARTUP_PAIRS);
    std::printf("| peak resident memory, whole session | %.2f MiB %s |\n",
                static_cast<double>(p.peak_rss_kib) / 1024, rss_ok ? "(under 8 MiB)" : "FAIL");
    std::printf("| heap allocations at start-up | %lld |\n",
                static_cast<long long>(p.startup_allocations));
    std::printf(
        "| heap allocations after start-up, %d keys, the prompt answered \"n\" | %lld %s |\n",
        p.keys, static_cast<long long>(p.allocations), p.allocations == 0 ? "" : "FAIL");
    std::printf(
        "| heap allocations of the store (answered \"y\"): file names, journal, backup | %lld |\n",
        static_cast<long long>(p.store_allocations));
    return rss_ok && p.allocations == 0;
}

// The demo files, in a folder of their own for the run.
struct DemoFolder {
    DemoFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zvbench-XXXXXX").string();
        // mkdtemp replaces the X's inside tmpl itself, so the name is copied only after it
        // succeeds. On failure path stays empty, which main checks.
        if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    ~DemoFolder() {
        std::error_code ec;
        // The error_code form reports failure without throwing, as a destructor must. An empty
        // path means no folder was made.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

} // namespace

// Returns 0 when every limit held, 1 when one was missed or the process could not be measured, and
// 2 when the run could not be set up.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the library's own options out of argv, so whatever is left is unknown
    // and refused.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    DemoFolder demo_folder;
    if (demo_folder.path.empty() || !demo::write_files(demo_folder.path)) {
        std::fprintf(stderr, "zvbench: cannot write the demo files\n");
        return 2;
    }
    folder = demo_folder.path;
    if (!bench::ncurses_environment()) {
        std::fprintf(stderr, "zvbench: no C.UTF-8 locale\n");
        return 2;
    }
    timed_sink = new bench::PresentingSink;
    for (size_t a = 0; a < bench::ACTION_COUNT; ++a) {
        std::string problem;
        // Bytes are measured here for every action, before any timing and whatever the benchmark
        // filter says.
        if (!measure_bytes(a, problem)) {
            std::fprintf(stderr, "zvbench: %s: %s\n", bench::ACTIONS[a].name, problem.c_str());
            return 2;
        }
        benchmark::RegisterBenchmark(bench::ACTIONS[a].name, time_action, a)
            ->UseManualTime()
            ->Iterations(TIMED_SESSIONS)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    bench::ProcessFigures process = bench::measure_process(
        ZV_BINARY, ZV_TRACED_BINARY, ZV_ALLOC_TRACE, folder, bench::first_frame_bytes(folder));
    bool ok = report_actions();
    // The call stands first so that the process table is printed even when an action has already
    // failed.
    ok = report_process(process) && ok;
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
