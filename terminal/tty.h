// The terminal of standard input and output: its modes, its size, signals and raw I/O.
//
// Set-up is tty_enter (raw mode, then the alternate screen); undoing it is tty_restore, which
// puts everything back in reverse order, at most once per tty_enter, and is safe to call from
// a signal handler.
#pragma once
#include <cstddef>

namespace con {

// Standard input and standard output are both terminals.
bool tty_available();

// Take the terminal: remember its modes, set raw mode (signal keys kept, flow control off),
// enter the alternate screen. False when the modes cannot be read or set.
bool tty_enter();
// Give the terminal back as tty_enter found it. Idempotent; async-signal-safe.
void tty_restore();
bool tty_active();
// Set raw mode again (after the process was stopped and continued by someone else).
void tty_reapply_raw();

// The terminal's size in columns and lines; false when it is not known.
bool tty_size(int& cols, int& rows);

// Install the signal handlers and the exit hook; once, before tty_enter.
//  - SIGTERM, SIGHUP, SIGINT: noted for tty_end_signal.
//  - SIGTSTP, SIGCONT, SIGWINCH: noted for the tty_take_ calls below.
//  - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS: the terminal is
//    restored at once and the signal raised again with its former action.
bool tty_install_signals();
int tty_end_signal(); // the first ending signal that came, or 0
bool tty_take_stop();
bool tty_take_continued();
bool tty_take_resized();

// Stop the process as SIGTSTP would; returns when it is continued.
void tty_stop_self();

enum class TtyWait { input, signal, timeout };
// Wait until standard input has bytes (or has ended), a signal is noted, or timeout_ms pass
// (-1: no limit).
TtyWait tty_wait(int timeout_ms);

// Read what standard input has: bytes read, 0 when input has ended for good (end of file,
// the terminal gone), -1 when nothing was read this time (interrupted).
long tty_read(char* buf, size_t len);

// Write all of it to standard output, after the bytes held; false when the terminal is gone or
// an ending signal came while the output was blocked.
bool tty_write(const char* bytes, size_t len);
// Bytes to go out with the next tty_write, in the same system call, or before the terminal is
// given back: so the alternate screen's set-up goes out with the first frame.
void tty_hold(const char* bytes, size_t len);

} // namespace con
