// The screen's text as the terminal shows it, for the page to mirror for screen readers.
#pragma once
#include <string>

#include "console/screen.h"

namespace web {

// The 25 lines as UTF-8, each as wide as the terminal shows it (80 columns), joined by "\n";
// a cell the screen does not show is blank, as on the terminal.
std::string screen_text(const con::Screen& s);

} // namespace web
