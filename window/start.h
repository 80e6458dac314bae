// Start-up of the window program: the font, the window, then the editor.
#pragma once
#include <cstddef>

#include "window/window_frontend.h" // AUTO_SCALE

namespace win {

// Load the first Unifont of the paths, open the window and run the editor, which ends the
// process. Returns only when it cannot start: one line on standard output, and the status.
int run_in_window(const char* const* font_paths, size_t path_count, int scale);

} // namespace win
