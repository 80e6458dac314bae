#include "bench/session.h"

#include <ctime>
#include <memory>

#include "app/app.h"
#include "bench/alloc_count.h"
#include "console/platform.h"
#include "console/script.h"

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

void FrameRecorder::frame(const con::Screen& screen, bool is_measured) {
    frames.push_back(screen);
    measured.push_back(is_measured);
}

void PresentingSink::frame(const con::Screen& screen, bool measured) {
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

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keys from a list; every presented screen to the sink; the clock and the allocation count
// run from the first key of the action to the end of the keys.
class SessionFrontend final : public con::Frontend {
  public:
    SessionFrontend(std::vector<KeyEvent> keys, size_t measure_from, FrameSink& sink,
                    std::jmp_buf& on_end)
        : keys_(std::move(keys)), from_(measure_from), sink_(sink), on_end_(on_end) {}

    void present(const con::Screen& s) override { sink_.frame(s, next_ > from_); }
    std::optional<KeyEvent> read_key() override {
        if (next_ == from_) {
            started_ = thread_cpu_seconds();
            allocs_ = alloc_count();
            alloc_counting(true);
        }
        if (next_ >= keys_.size()) end(EXIT_SCRIPT_ENDED);
        return keys_[next_++];
    }
    void restore() override {}
    void write_stdout(const char*) override {}
    [[noreturn]] void end(int status) override {
        alloc_counting(false);
        result.cpu_seconds = thread_cpu_seconds() - started_;
        result.allocations = alloc_count() - allocs_;
        result.ran = status == EXIT_SCRIPT_ENDED && next_ == keys_.size();
        std::longjmp(on_end_, 1);
    }

    SessionResult result;

  private:
    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    size_t from_;
    FrameSink& sink_;
    std::jmp_buf& on_end_;
    double started_ = 0;
    uint64_t allocs_ = 0;
};

} // namespace

SessionResult run_session(const std::string& folder, const Action& action, FrameSink& sink) {
    std::vector<KeyEvent> setup = con::parse_keys(action.setup);
    std::vector<KeyEvent> keys = setup;
    std::vector<KeyEvent> measured = con::parse_keys(action.measured);
    keys.insert(keys.end(), measured.begin(), measured.end());
    static std::jmp_buf on_end;
    static SessionFrontend* fe = nullptr;
    fe = new SessionFrontend(std::move(keys), setup.size(), sink, on_end);
    con::reset_screen();
    set_file_folder(folder.c_str());
    con::set_frontend(fe);
    if (setjmp(on_end) == 0) zv_main();
    zv_abandon();
    con::set_frontend(nullptr);
    SessionResult r = fe->result;
    r.keys = measured.size();
    delete fe;
    fe = nullptr;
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
