// The terminal of tty.h on the Windows console (Windows 10 and later): virtual terminal
// sequences for output, UTF-8 as the output code page, and the keys read as the console's
// input records, turned into the bytes an xterm sends so that one key decoder serves both.
#include "terminal/tty.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "console/utf8.h"

namespace con {
namespace {

// Alternate screen on, autowrap off; and back: the same sequences as the POSIX terminal's.
constexpr char ENTER_SEQ[] = "\x1b[?1049h\x1b[?7l";
constexpr char LEAVE_SEQ[] = "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?1049l\x1b[?25h";

HANDLE in_handle = INVALID_HANDLE_VALUE;
HANDLE out_handle = INVALID_HANDLE_VALUE;
HANDLE wake_event = nullptr; // set by the console's control handler so a wait returns
DWORD saved_in_mode = 0, saved_out_mode = 0;
UINT saved_output_cp = 0, saved_input_cp = 0;
volatile LONG active = 0;
volatile LONG end_signal = 0;
volatile LONG resized = 0;

// Bytes made from input records and not yet read: a key makes at most a short sequence.
constexpr size_t PENDING_BYTES = 256;
char pending[PENDING_BYTES];
size_t pending_len = 0;
wchar_t high_surrogate = 0; // the first half of a character outside the BMP

constexpr DWORD RAW_IN_MODE = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr DWORD VT_OUT_MODE =
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;

void write_all_raw(const char* p, size_t n) {
    while (n > 0) {
        DWORD w = 0;
        if (!WriteFile(out_handle, p, static_cast<DWORD>(n), &w, nullptr) || w == 0) return;
        p += w;
        n -= w;
    }
}

BOOL WINAPI on_control(DWORD event) {
    // Ctrl-C, Ctrl-Break, the console closed, logoff or shutdown: the editor ends as on SIGINT
    // or SIGHUP, with the terminal given back by the program's own way out.
    LONG sig = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    InterlockedCompareExchange(&end_signal, sig, 0);
    if (wake_event != nullptr) SetEvent(wake_event);
    return TRUE;
}

LONG WINAPI on_fatal(EXCEPTION_POINTERS*) {
    tty_restore();
    return EXCEPTION_CONTINUE_SEARCH;
}

void restore_at_exit() {
    tty_restore();
}

void add_bytes(const char* bytes, size_t n) {
    if (pending_len + n > PENDING_BYTES) return; // a flood of keys: the rest is dropped
    std::memcpy(pending + pending_len, bytes, n);
    pending_len += n;
}

// The xterm modifier parameter (1 + shift + alt + ctrl), 1 when none is held.
int xterm_modifiers(DWORD state) {
    int m = 0;
    if (state & SHIFT_PRESSED) m |= 1;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) m |= 2;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) m |= 4;
    return 1 + m;
}

struct VirtualKeySequence {
    WORD key;
    char final; // CSI final byte, or '~' with `number`
    int number;
};

// The keys that send escape sequences, as an xterm sends them.
constexpr VirtualKeySequence KEY_SEQUENCES[] = {
    {VK_UP, 'A', 1},    {VK_DOWN, 'B', 1}, {VK_RIGHT, 'C', 1},  {VK_LEFT, 'D', 1},
    {VK_HOME, 'H', 1},  {VK_END, 'F', 1},  {VK_INSERT, '~', 2}, {VK_DELETE, '~', 3},
    {VK_PRIOR, '~', 5}, {VK_NEXT, '~', 6}, {VK_F1, 'P', 1},     {VK_F2, 'Q', 1},
    {VK_F3, 'R', 1},    {VK_F4, 'S', 1},   {VK_F5, '~', 15},    {VK_F6, '~', 17},
    {VK_F7, '~', 18},   {VK_F8, '~', 19},  {VK_F9, '~', 20},    {VK_F10, '~', 21},
    {VK_F11, '~', 23},  {VK_F12, '~', 24},
};

bool add_key_sequence(WORD vk, DWORD state) {
    for (const VirtualKeySequence& s : KEY_SEQUENCES) {
        if (s.key != vk) continue;
        char seq[32];
        int mods = xterm_modifiers(state);
        bool ss3 = s.final >= 'P' && s.final <= 'S';
        int n;
        if (s.final == '~')
            n = mods > 1 ? std::snprintf(seq, sizeof seq, "\x1b[%d;%d~", s.number, mods)
                         : std::snprintf(seq, sizeof seq, "\x1b[%d~", s.number);
        else if (mods > 1)
            n = std::snprintf(seq, sizeof seq, "\x1b[1;%d%c", mods, s.final);
        else
            n = std::snprintf(seq, sizeof seq, ss3 ? "\x1bO%c" : "\x1b[%c", s.final);
        add_bytes(seq, static_cast<size_t>(n));
        return true;
    }
    return false;
}

void add_character(wchar_t ch, DWORD state) {
    char32_t cp = ch;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
        high_surrogate = ch;
        return;
    }
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
        if (high_surrogate == 0) return;
        cp = 0x10000 + ((static_cast<char32_t>(high_surrogate) - 0xD800) << 10) + (ch - 0xDC00);
    }
    high_surrogate = 0;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED) &&
        !(state & RIGHT_ALT_PRESSED && state & LEFT_CTRL_PRESSED))
        add_bytes(
            "\x1b",
            1); // Alt sends the character with an Escape before it, as xterm's metaSendsEscape
    if (cp == 0x08) cp = 0x7F; // Backspace as a terminal's DEL
    char utf8[4];
    size_t n = utf8_encode(cp, utf8);
    add_bytes(utf8, n);
}

void take_record(const INPUT_RECORD& r) {
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        InterlockedExchange(&resized, 1);
        return;
    }
    if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) return;
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    for (WORD i = 0; i < (k.wRepeatCount == 0 ? 1 : k.wRepeatCount); ++i) {
        if (add_key_sequence(k.wVirtualKeyCode, k.dwControlKeyState)) continue;
        if (k.uChar.UnicodeChar != 0) add_character(k.uChar.UnicodeChar, k.dwControlKeyState);
    }
}

// Turn the records the console has now into bytes; never blocks.
void drain_records() {
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(in_handle, &count) && count > 0) {
        INPUT_RECORD records[32];
        DWORD got = 0;
        if (!ReadConsoleInputW(in_handle, records, 32, &got) || got == 0) return;
        for (DWORD i = 0; i < got; ++i)
            take_record(records[i]);
    }
}

} // namespace

bool tty_available() {
    DWORD mode = 0;
    in_handle = GetStdHandle(STD_INPUT_HANDLE);
    out_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    return GetConsoleMode(in_handle, &mode) && GetConsoleMode(out_handle, &mode);
}

bool tty_enter() {
    if (active) return true;
    if (!tty_available()) return false;
    if (!GetConsoleMode(in_handle, &saved_in_mode) || !GetConsoleMode(out_handle, &saved_out_mode))
        return false;
    saved_output_cp = GetConsoleOutputCP();
    saved_input_cp = GetConsoleCP();
    if (!SetConsoleMode(out_handle, VT_OUT_MODE) || !SetConsoleMode(in_handle, RAW_IN_MODE))
        return false;
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    active = 1;
    write_all_raw(ENTER_SEQ, sizeof ENTER_SEQ - 1);
    return true;
}

void tty_restore() {
    if (InterlockedExchange(&active, 0) == 0) return;
    write_all_raw(LEAVE_SEQ, sizeof LEAVE_SEQ - 1);
    SetConsoleMode(in_handle, saved_in_mode);
    SetConsoleMode(out_handle, saved_out_mode);
    SetConsoleOutputCP(saved_output_cp);
    SetConsoleCP(saved_input_cp);
}

bool tty_active() {
    return active != 0;
}

void tty_reapply_raw() {
    if (active) SetConsoleMode(in_handle, RAW_IN_MODE);
}

bool tty_size(int& cols, int& rows) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_handle, &info)) return false;
    cols = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return cols > 0 && rows > 0;
}

bool tty_install_signals() {
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake_event == nullptr || !SetConsoleCtrlHandler(on_control, TRUE)) return false;
    SetUnhandledExceptionFilter(on_fatal);
    return std::atexit(restore_at_exit) == 0;
}

int tty_end_signal() {
    return static_cast<int>(end_signal);
}

// A console process is never stopped and continued by job control.
bool tty_take_stop() {
    return false;
}

bool tty_take_continued() {
    return false;
}

bool tty_take_resized() {
    return InterlockedExchange(&resized, 0) != 0;
}

void tty_stop_self() {}

TtyWait tty_wait(int timeout_ms) {
    HANDLE handles[2] = {in_handle, wake_event};
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms < 0 ? 0 : timeout_ms);
    // Records that make no bytes (focus, mouse, key releases) are read and waited past.
    while (pending_len == 0) {
        DWORD wait = INFINITE;
        if (timeout_ms >= 0) {
            ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        DWORD r = WaitForMultipleObjects(2, handles, FALSE, wait);
        if (r == WAIT_TIMEOUT) return TtyWait::timeout;
        if (r != WAIT_OBJECT_0 || end_signal != 0) return TtyWait::signal;
        drain_records();
        if (resized) return TtyWait::signal;
    }
    return TtyWait::input;
}

long tty_read(char* buf, size_t len) {
    if (pending_len == 0) drain_records();
    if (pending_len == 0) return -1;
    size_t n = pending_len < len ? pending_len : len;
    std::memcpy(buf, pending, n);
    std::memmove(pending, pending + n, pending_len - n);
    pending_len -= n;
    return static_cast<long>(n);
}

bool tty_write(const char* p, size_t n) {
    while (n > 0) {
        DWORD w = 0;
        if (!WriteFile(out_handle, p, static_cast<DWORD>(n), &w, nullptr) || w == 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

void tty_hold(const char* bytes, size_t len) {
    write_all_raw(bytes, len); // the console gains nothing by waiting
}

} // namespace con
