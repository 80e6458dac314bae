// zvedit-window: the save-data editor in a window, drawn dot for dot as the PC-98 showed it.
#include <cstdio>

#include "app/options.h"
#include "console/platform.h"
#include "window/start.h"
#include "window/unifont.h"
#include "window/window_frontend.h"

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zvedit-window: %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    apply_options(options);
    return win::run_in_window(win::UNIFONT_PATHS, win::UNIFONT_PATH_COUNT, win::AUTO_SCALE);
}
