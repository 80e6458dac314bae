// What shows the emulated screen and delivers keys: the terminal, the test script, a window.
#pragma once
#include <cstdarg>
#include <optional>

#include "console/keys.h"
#include "console/screen.h"

namespace con {

class Frontend {
  public:
    virtual ~Frontend() = default;
    // Show the screen as it is now.
    virtual void present(const Screen& screen) = 0;
    // Block for the next key; nothing when input has ended for good.
    virtual std::optional<KeyEvent> read_key() = 0;
    // Give the user's terminal back before anything goes to standard output; idempotent.
    virtual void restore() = 0;
    // Standard output text of the program (start-up messages), after restore().
    virtual void write_stdout(const char* text) = 0;
    // The program ends with this status; never returns.
    [[noreturn]] virtual void end(int status) = 0;
};

// The screen every console call works on.
Screen& screen();
// Reset the screen to its power-on state (tests start each run with it).
void reset_screen();

// The front end in use; set once before the editor runs.
void set_frontend(Frontend* frontend);
Frontend& frontend();
// Whether a front end is set (the command line runs with none).
bool has_frontend();

} // namespace con
