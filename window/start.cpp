/*
 * Brings the window program up in a fixed order: find the font, load it, open the window, install
 * it as the console's front end, run the program. A failure at any step before the install returns
 * a status without running the program.
 */
#include "window/start.h"

#include <cstdio>
#include <string>

#include "console/platform.h"
#include "pixels/unifont.h"
#include "window/window_frontend.h"

namespace win {

int run_in_window(void (*program)(), const char* const* font_paths, size_t path_count, int scale,
                  const std::string& title) {
    const char* path = pix::find_unifont(font_paths, path_count);
    if (path == nullptr) {
        std::printf("zvedit-window: GNU Unifont's Japanese build (unifont_jp.hex) is missing: "
                    "install the unifont package\n");
        return EXIT_STARTUP_FAILURE;
    }
    static pix::Unifont font;
    std::string error;
    if (!pix::load_unifont(path, font, &error)) {
        std::printf("zvedit-window: %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    // Static, as is the font it draws with, so neither goes away with this function's frame.
    static WindowFrontend window(font);
    window.set_title(title);
    if (!window.open(scale, &error)) {
        std::printf("zvedit-window: cannot open a window: %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    con::set_frontend(&window);
    program();
    window.end(EXIT_NORMAL);
}

} // namespace win
