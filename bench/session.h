// Fixed key sessions of the typical actions, replayed through the whole program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "terminal/present.h"

namespace bench {

// One typical action: the keys that lead to it, then the keys that repeat it.
struct Action {
    const char* name;
    const char* setup;    // key script up to the action; its frames are not counted
    const char* measured; // key script of the action; every frame after one of its keys counts
};
extern const Action ACTIONS[];
extern const size_t ACTION_COUNT;

// Receives every frame the program presents, in order.
class FrameSink {
  public:
    // measured: the frame shows the effect of a key of the action.
    virtual void frame(const con::Screen& screen, bool measured) = 0;

  protected:
    ~FrameSink() = default;
};

// Keeps a copy of every frame (for the peers that are fed the same frames afterwards).
class FrameRecorder final : public FrameSink {
  public:
    void frame(const con::Screen& screen, bool measured) override;
    std::vector<con::Screen> frames;
    std::vector<bool> measured;
};

// Counts bytes and never keeps them.
class CountingSink final : public con::ByteSink {
  public:
    void write(const char*, size_t len) override { bytes += len; }
    size_t bytes = 0;
};

// Presents every frame through the terminal presenter into a counting sink.
class PresentingSink final : public FrameSink {
  public:
    void frame(const con::Screen& screen, bool measured) override;
    void reset();
    con::Presenter presenter;
    CountingSink all;
    size_t measured_bytes = 0;
    size_t measured_frames = 0;
};

// What a session measured over the keys of its action.
struct SessionResult {
    bool ran = false;         // the program read every key of the script
    size_t keys = 0;          // keys of the action
    double cpu_seconds = 0;   // thread CPU time from the first key of the action to the end
    uint64_t allocations = 0; // heap allocations over the same span
};

// Runs the program on the files in `folder` with the keys of `action`, showing every frame
// to `sink`.
SessionResult run_session(const std::string& folder, const Action& action, FrameSink& sink);

// The bytes of the program's first frame on the files in `folder`, as the real terminal gets
// them; empty when it showed none.
std::string first_frame_bytes(const std::string& folder);

} // namespace bench
