// The terminal front end: the emulated screen on a modern terminal, keys from it.
#pragma once

namespace con {

// Run the program on the terminal of standard input and output; never returns.
[[noreturn]] void run_on_terminal(void (*program)());

} // namespace con
