// The script front end: keys from a list, screens kept for tests to read.
//
// Key notation, tokens separated by blanks:
//   Esc Return Space Up Down Left Right RollUp RollDown (PgDn and PgUp are the same keys)
//   any single printable character: that character's key ("3", "y", "Y")
//   0x3C00: a raw key value
//   S- C- G- prefixes, in any combination (CS-Right, GS-Left): SHIFT, CTRL, GRPH held
//   Down*3 or 3*Down: the key three times
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/frontend.h"

namespace con {

// Parse a key script; on a bad token, error names it and the result is empty.
std::vector<KeyEvent> parse_keys(const std::string& script, std::string* error = nullptr);

// How a run on the script front end ends, at the program's own exit and when the keys run out
// alike: end() throws it, so the stack unwinds, destructors and all, up to the harness that
// started the run, which catches it. Nothing in the editor catches an exception.
struct ScriptEnd {
    int status;
};

struct ScriptOptions {
    bool keep_frames = true; // keep a copy of every screen presented
    // Just before each key read (also the one that finds the keys run out): the keys read so far.
    std::function<void(size_t keys_read)> before_key;
    // Every screen presented, with the keys read before it.
    std::function<void(const Screen& screen, size_t keys_read)> on_present;
};

class ScriptFrontend final : public Frontend {
  public:
    explicit ScriptFrontend(std::vector<KeyEvent> keys, ScriptOptions options = {})
        : keys_(std::move(keys)), options_(std::move(options)) {}

    void present(const Screen& s) override;
    std::optional<KeyEvent> read_key() override;
    void restore() override {}
    void write_stdout(const char* text) override { stdout_ += text; }
    // Throws ScriptEnd with the status.
    [[noreturn]] void end(int status) override;

    const std::string& stdout_text() const { return stdout_; }
    const std::vector<Screen>& frames() const { return frames_; }
    size_t keys_read() const { return next_; }

  private:
    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    ScriptOptions options_;
    std::string stdout_;
    std::vector<Screen> frames_;
};

// Screen helpers for tests.
uint8_t hw_attr(const Screen& s, int line, int col); // 0-based absolute

} // namespace con
