// The terminal front end: the emulated screen on a modern terminal, keys from it.
#pragma once

namespace con {

// Run the program on the terminal of standard input and output; never returns. When either
// is not a terminal, says so in one line on standard error and ends with a start-up failure.
[[noreturn]] void run_on_terminal(void (*program)());

} // namespace con
