#include "terminal/terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "console/frontend.h"
#include "console/platform.h"
#include "console/sjis.h"
#include "terminal/keydecode.h"
#include "terminal/present.h"
#include "terminal/size_notice.h"
#include "terminal/tty.h"

namespace con {
namespace {

// A bare Esc is told from the start of a sequence by this wait for the sequence's next byte.
// A terminal writes a key's whole sequence at once, so its bytes come together but over a
// link that splits them; the wait covers such a split and stays below what a player notices.
// ESCDELAY, in milliseconds as ncurses reads it, sets another.
constexpr int ESC_WAIT_MS = 25;
constexpr int ESC_WAIT_MIN_MS = 1, ESC_WAIT_MAX_MS = 1000;
constexpr size_t INPUT_BYTES = 1024; // room for more than the longest sequence decoded whole
static_assert(INPUT_BYTES > KEY_SEQUENCE_MAX);
constexpr size_t STDOUT_BYTES = 2048; // a start-up message of up to 512 bytes as UTF-8

// Asks how wide the terminal draws an East Asian ambiguous character: a line piece written at
// the start of the bottom line, then a cursor position query. It goes out just before the
// first frame, which clears the piece away, so that the answer comes in with the keys (a
// program that ends at start-up sends none, and no answer is left for the shell).
constexpr char AMBIGUOUS_WIDTH_PROBE[] = "\x1b[25;1H\xe2\x94\x80\x1b[6n";
constexpr int PROBE_COLUMN = 1;

int esc_wait_ms() {
    const char* asked = std::getenv("ESCDELAY");
    if (asked == nullptr || *asked == '\0') return ESC_WAIT_MS;
    char* end = nullptr;
    long ms = std::strtol(asked, &end, 10);
    if (*end != '\0') return ESC_WAIT_MS;
    return static_cast<int>(std::clamp<long>(ms, ESC_WAIT_MIN_MS, ESC_WAIT_MAX_MS));
}

class TerminalFrontend final : public Frontend, public ByteSink {
  public:
    bool start();
    void present(const Screen& s) override;
    std::optional<KeyEvent> read_key() override;
    void restore() override { tty_restore(); }
    void write_stdout(const char* text) override;
    [[noreturn]] void end(int status) override;
    void write(const char* bytes, size_t len) override;

  private:
    void service_signals();
    void suspend();
    void take_back();
    void refresh();
    void show_size_notice(int cols, int rows);
    std::optional<KeyEvent> wait_key();
    std::optional<KeyEvent> take_key(bool idle);
    void note_ambiguous_width(int columns);

    const Screen* last_ = nullptr; // the screen of the last frame, drawn again on a redraw
    bool too_small_ = false;
    int esc_wait_ms_ = esc_wait_ms();
    bool grow_asked_ = false; // asked once a run: asking on every resize would fight the user
    bool probe_sent_ = false;
    bool gone_ = false; // the terminal went away: no more input, no more output
    KeyDecoder decoder_;
    size_t input_len_ = 0;
    uint8_t input_[INPUT_BYTES];
    Presenter presenter_; // last: the small state above shares its first page
};

bool TerminalFrontend::start() {
    if (!tty_install_signals() || !tty_enter()) return false;
    refresh();
    return true;
}

void TerminalFrontend::present(const Screen& s) {
    last_ = &s;
    if (!tty_active() && !gone_) take_back();
    if (!tty_active() || gone_ || too_small_) return;
    if (!probe_sent_) { // with the first frame, when keys are about to be read
        tty_hold(AMBIGUOUS_WIDTH_PROBE, sizeof AMBIGUOUS_WIDTH_PROBE - 1); // in the frame's write
        presenter_.invalidate();
        probe_sent_ = true;
    }
    presenter_.present(s, *this);
}

std::optional<KeyEvent> TerminalFrontend::read_key() {
    for (;;) {
        service_signals();
        if (gone_) return std::nullopt;
        std::optional<KeyEvent> ev = take_key(false);
        if (!ev) ev = wait_key();
        if (ev && !too_small_) return ev;
        // Under the notice Esc leaves as it does from the slot menu; other keys are dropped.
        if (ev && ev->key == KEY_ESC) end(EXIT_NORMAL);
    }
}

// One wait: for more bytes (at most the Esc wait when a sequence has begun) or a signal. Bytes
// read are decoded at once, before any signal is acted on.
std::optional<KeyEvent> TerminalFrontend::wait_key() {
    TtyWait w = tty_wait(input_len_ > 0 ? esc_wait_ms_ : -1);
    if (w == TtyWait::timeout) return take_key(true);
    if (w == TtyWait::signal) return std::nullopt;
    long n = tty_read(reinterpret_cast<char*>(input_ + input_len_), INPUT_BYTES - input_len_);
    if (n == 0) gone_ = true;
    if (n > 0) input_len_ += static_cast<size_t>(n);
    return take_key(false);
}

std::optional<KeyEvent> TerminalFrontend::take_key(bool idle) {
    for (;;) {
        if (input_len_ == 0) return std::nullopt;
        DecodeResult r = decode_key(decoder_, input_, input_len_, idle);
        if (r.status == DecodeStatus::need_more) return std::nullopt;
        std::memmove(input_, input_ + r.used, input_len_ - r.used);
        input_len_ -= r.used;
        if (r.status != DecodeStatus::report) return r.event;
        note_ambiguous_width(r.report_col - PROBE_COLUMN);
    }
}

// The probe's answer: the columns the line piece took. Anything else is no answer to it.
void TerminalFrontend::note_ambiguous_width(int columns) {
    if (columns != 1 && columns != 2) return;
    presenter_.set_ambiguous_width(columns);
    if (last_ != nullptr && tty_active() && !gone_ && !too_small_)
        presenter_.present(*last_, *this);
}

// Signals are acted on here, between key reads, so no signal ever cuts a store short.
void TerminalFrontend::service_signals() {
    if (int sig = tty_end_signal()) {
        tty_restore();
        _exit(EXIT_SIGNAL + sig);
    }
    bool redraw = false;
    if (tty_take_stop()) {
        suspend();
        redraw = true;
    }
    if (tty_take_continued()) {
        tty_reapply_raw();
        redraw = true;
    }
    if (tty_take_resized()) redraw = true;
    if (redraw && !gone_) refresh();
}

// A line went to standard output before this frame (a notice at start-up, which gives the
// terminal back for it): the terminal is taken again and the frame drawn whole.
void TerminalFrontend::take_back() {
    if (tty_enter())
        presenter_.invalidate();
    else
        gone_ = true;
}

void TerminalFrontend::suspend() {
    tty_restore();
    tty_stop_self();
    if (!tty_enter()) gone_ = true;
}

// Everything again: the notice while the terminal is too small, else the whole last frame.
void TerminalFrontend::refresh() {
    presenter_.invalidate();
    int cols = 0, rows = 0;
    too_small_ = tty_size(cols, rows) && (cols < COLS || rows < ROWS);
    if (too_small_ && !grow_asked_) {
        std::string request = grow_request(cols, rows);
        write(request.data(), request.size());
        grow_asked_ = true;
    }
    if (too_small_)
        show_size_notice(cols, rows);
    else if (last_ != nullptr)
        presenter_.present(*last_, *this);
}

void TerminalFrontend::show_size_notice(int cols, int rows) {
    std::string notice = size_notice(cols, rows);
    write(notice.data(), notice.size());
}

void TerminalFrontend::write_stdout(const char* text) {
    tty_restore();
    char utf8[STDOUT_BYTES];
    size_t n = stdout_text_utf8(text, utf8, sizeof utf8);
    tty_write(utf8, n);
}

// Files are closed by the program before it ends; nothing buffered is written on the way out.
void TerminalFrontend::end(int status) {
    tty_restore();
    _exit(status);
}

void TerminalFrontend::write(const char* bytes, size_t len) {
    if (gone_) return;
    if (!tty_write(bytes, len) && tty_end_signal() == 0) gone_ = true;
}

} // namespace

void run_on_terminal(void (*program)()) {
    if (!tty_available()) {
        std::fputs("zvedit: standard input and output must be a terminal\n", stderr);
        std::exit(EXIT_STARTUP_FAILURE);
    }
    static TerminalFrontend terminal;
    if (!terminal.start()) {
        tty_restore();
        std::fputs("zvedit: the terminal cannot be set up\n", stderr);
        std::exit(EXIT_STARTUP_FAILURE);
    }
    set_frontend(&terminal);
    program();
    terminal.end(EXIT_NORMAL);
}

} // namespace con
