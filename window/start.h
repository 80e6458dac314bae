// Start-up of the window program: the font, the window, then the program.
#pragma once
#include <cstddef>
#include <string>

#include "window/window_frontend.h" // AUTO_SCALE

namespace win {

// Load the first Unifont of the paths, open the window with the title and run the program in
// it; the process ends when the program does. Returns only when it cannot start: one line on
// standard output, and the status.
int run_in_window(void (*program)(), const char* const* font_paths, size_t path_count, int scale,
                  const std::string& title);

} // namespace win
