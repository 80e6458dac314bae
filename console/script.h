// The script front end: keys from a list, screens kept for tests to read.
//
// Key notation, tokens separated by blanks:
//   Esc Return Space Up Down Left Right RollUp RollDown (PgDn and PgUp are the same keys)
//   any single printable character: that character's key ("3", "y", "Y")
//   0x3C00: a raw key value
//   S- C- G- prefixes, in any combination (CS-Right, GS-Left): SHIFT, CTRL, GRPH held
//   Down*3 or 3*Down: the key three times
#pragma once
#include <csetjmp>
#include <string>
#include <vector>

#include "console/frontend.h"

namespace con {

// Parse a key script; on a bad token, error names it and the result is empty.
std::vector<KeyEvent> parse_keys(const std::string& script, std::string* error = nullptr);

class ScriptFrontend final : public Frontend {
  public:
    ScriptFrontend(std::vector<KeyEvent> keys, bool keep_frames, std::jmp_buf* on_end)
        : keys_(std::move(keys)), keep_frames_(keep_frames), on_end_(on_end) {}

    void present(const Screen& s) override;
    std::optional<KeyEvent> read_key() override;
    void restore() override { restored_ = true; }
    void write_stdout(const char* text) override { stdout_ += text; }
    [[noreturn]] void end(int status) override;

    int status() const { return status_; }
    const std::string& stdout_text() const { return stdout_; }
    const std::vector<Screen>& frames() const { return frames_; }
    size_t keys_read() const { return next_; }

  private:
    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    bool keep_frames_;
    std::jmp_buf* on_end_;
    bool restored_ = false;
    int status_ = -1;
    std::string stdout_;
    std::vector<Screen> frames_;
};

// Screen helpers for tests.
uint8_t hw_attr(const Screen& s, int line, int col); // 0-based absolute

} // namespace con
