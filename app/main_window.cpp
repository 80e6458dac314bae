// zvedit-window: the save-data editor in a window, drawn dot for dot as the PC-98 showed it.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "console/frontend.h"
#include "console/platform.h"
#include "window/unifont.h"
#include "window/window_frontend.h"

int main() {
    const char *path = win::find_unifont(win::UNIFONT_PATHS, win::UNIFONT_PATH_COUNT);
    if (path == nullptr) {
        std::printf("zvedit-window: GNU Unifont (unifont_jp.hex) not found in /usr/share/unifont "
                    "or /usr/share/fonts; install the unifont package\n");
        return EXIT_STARTUP_FAILURE;
    }
    static win::Unifont font;
    std::string error;
    if (!win::load_unifont(path, font, &error)) {
        std::printf("zvedit-window: %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    static win::WindowFrontend window(font);
    if (!window.open(win::AUTO_SCALE, &error)) {
        std::printf("zvedit-window: cannot open a window: %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    con::set_frontend(&window);
    zv_main();
}
