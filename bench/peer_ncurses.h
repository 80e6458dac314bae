// The peer: the same frames drawn through ncurses on an xterm-256color terminal, its bytes
// counted.
#pragma once
#include <cstddef>

#include "console/screen.h"

namespace bench {

class NcursesPeer {
  public:
    NcursesPeer() = default;
    NcursesPeer(const NcursesPeer&) = delete;
    NcursesPeer& operator=(const NcursesPeer&) = delete;
    ~NcursesPeer();

    // A fresh 80 x 25 ncurses screen writing into a pipe; false when it cannot be had.
    bool start();
    // Draws every cell of the frame into the ncurses screen and updates the terminal; returns
    // the bytes ncurses sent.
    size_t frame(const con::Screen& s);

  private:
    size_t drain();

    void* screen_ = nullptr; // SCREEN*
    void* out_ = nullptr;    // FILE* the terminal output goes to
    void* in_ = nullptr;     // FILE* of keys: none
    int read_fd_ = -1;
};

// Sets the process up for ncurses: a UTF-8 locale and the terminal's type and size.
bool ncurses_environment();

} // namespace bench
