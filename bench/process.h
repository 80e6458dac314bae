// The real program on a pseudo-terminal: start-up time against starting `true`, peak resident
// memory over a whole session, and its heap allocations after start-up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Starts of zvedit, each followed by one of `true`: the ratio holds while the machine drifts.
constexpr int STARTUP_PAIRS = 31;

struct ProcessFigures {
    std::string problem;      // empty when everything was measured
    double startup_ms = 0;    // launch to the first frame on the terminal (median)
    double true_ms = 0;       // launch of `true` to its end (median)
    double ratio = 0;         // the median of each start's time over the `true` after it
    long peak_rss_kib = 0;    // VmHWM at the end of the session
    int64_t allocations = -1; // after the first key read, over the session without a store
    int64_t startup_allocations = -1;
    int64_t store_allocations = -1; // what answering "y" adds: the store, its journal, its backup
    int keys = 0;                   // keys of the session
};

// `first_frame`: the bytes of the first frame, as the presenter sends them. The allocations
// are counted in `traced`, the same program with the C library shared, into which
// `trace_library` is preloaded.
ProcessFigures measure_process(const std::string& zvedit, const std::string& traced,
                               const std::string& trace_library, const std::string& folder,
                               const std::string& first_frame);

// Where zvedit is started: in `folder`, with `args`.
struct StartAt {
    std::string folder;
    std::vector<std::string> args;
};

struct StartupFigures {
    double startup_ms = 0;   // launch to the first frame on the terminal (median)
    uint64_t read_bytes = 0; // read by then, from files and the terminal alike
};

struct PairedStartups {
    std::string problem; // empty when it was measured
    StartupFigures a, b;
    double ratio = 0; // the median of each pair's b over a
};

// `pairs` pairs of starts of zvedit, one at `a` and one at `b`, in turn (every other pair `b`
// first): launch to the first frame, whose bytes are given. The ratio of each pair holds while
// a shared machine's speed drifts.
PairedStartups measure_startup_pairs(const std::string& zvedit, const StartAt& a, const StartAt& b,
                                     const std::string& first_frame, int pairs);

} // namespace bench
