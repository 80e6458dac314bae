/*
 * Plays a scripted key session through the whole program and measures only the part that belongs
 * to one action. run_session joins the setup keys and the action's keys into one script and hangs
 * two hooks on it: one marks each presented frame as measured or not, the other starts and stops
 * the clock and the allocation count where the action begins and ends. The frames go to a
 * FrameSink, which either keeps copies for a later replay or turns them into terminal bytes at
 * once. first_frame_bytes takes the same path with an empty script.
 */
#include "bench/session.h"

#include <ctime>
#include <memory>

#include "bench/alloc_count.h"
#include "console/platform.h"
#include "console/script.h"
#include "tests/harness.h"

namespace bench {

// Slot 0 holds 260 present generals, slot 1 all 400 (tools/demo_data.h). In the slot menu a
// digit picks the slot; in the data-kind menu "3" is the general list, "4" the item list.
const Action ACTIONS[] = {
    {"cursor move in a list", "0 3", "Down*19 Up*19 Down*19 Up*19"},
    {"line scroll at the page bottom", "1 3 Down*19", "Down*200"},
    {"line scroll at the page top", "1 3 RollUp*10", "Up*150"},
    {"page move", "1 3", "RollUp*19 RollDown*19 RollUp*19 RollDown*19"},
    {"edit screen open and close", "0 3 Down*5", "Return Esc Return Esc Return Esc Return Esc"},
    {"field step", "0 3 Return", "Right*20 Left*20 S-Right*5 S-Left*5"},
    {"picker cursor move", "0 3 Return Down*11", "Right*31 Left*31"},
    {"candidate scroll in the item editor", "0 4 Return Down*19", "Down*200"},
};
const size_t ACTION_COUNT = sizeof ACTIONS / sizeof ACTIONS[0];

// The two vectors grow together, so measured[i] always belongs to frames[i].
void FrameRecorder::frame(const con::Screen& screen, bool is_measured) {
    frames.push_back(screen);
    measured.push_back(is_measured);
}

void PresentingSink::frame(const con::Screen& screen, bool measured) {
    // Frames of the setup are presented too, so the presenter sees the same sequence as in a real
    // session; only the tally below leaves them out.
    size_t n = presenter.present(screen, all);
    if (!measured) return;
    measured_bytes += n;
    ++measured_frames;
}

void PresentingSink::reset() {
    presenter.invalidate();
    all.bytes = 0;
    measured_bytes = 0;
    measured_frames = 0;
}

namespace {

// CPU time of the calling thread alone: time spent waiting, or used by other threads, is not in
// it.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

// Every presented screen goes to the sink; the clock and the allocation count run from the
// first key of the action to the read that finds the keys run out.
SessionResult run_session(const std::string& folder, const Action& action, FrameSink& sink) {
    std::vector<KeyEvent> keys = con::parse_keys(action.setup);
    const size_t from = keys.size();
    std::vector<KeyEvent> measured = con::parse_keys(action.measured);
    keys.insert(keys.end(), measured.begin(), measured.end());
    const size_t total = keys.size();
    double started = 0;
    uint64_t allocs = 0;
    SessionResult r;
    con::ScriptOptions options;
    options.keep_frames = false;
    // With 2 setup keys, the frame shown after key 2 is still the starting point; the one after
    // key 3 is the first measured.
    options.on_present = [&](const con::Screen& s, size_t keys_read) {
        sink.frame(s, keys_read > from);
    };
    options.before_key = [&](size_t keys_read) {
        // An empty script has from and total both 0, so this one call starts and stops the
        // measurement.
        if (keys_read == from) {
            started = thread_cpu_seconds();
            allocs = alloc_count();
            alloc_counting(true);
        }
        if (keys_read < total) return;
        alloc_counting(false);
        r.cpu_seconds = thread_cpu_seconds() - started;
        r.allocations = alloc_count() - allocs;
    };
    zvtest::RunResult run = zvtest::run_zvedit(folder, std::move(keys), std::move(options));
    // The hook stops the count only once every key has been read; a run that ends earlier is
    // stopped here.
    alloc_counting(false);
    r.ran = run.status == EXIT_SCRIPT_ENDED && run.keys_read == total;
    r.keys = measured.size();
    return r;
}

std::string first_frame_bytes(const std::string& folder) {
    struct Keep final : con::ByteSink {
        std::string bytes;
        void write(const char* b, size_t n) override { bytes.append(b, n); }
    } keep;
    FrameRecorder rec;
    run_session(folder, Action{"first frame", "", ""}, rec);
    if (rec.frames.empty()) return {};
    auto p = std::make_unique<con::Presenter>();
    p->present(rec.frames.front(), keep);
    return keep.bytes;
}

} // namespace bench
