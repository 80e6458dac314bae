// zvedit-window: the save-data editor in a window, drawn dot for dot as the PC-98 showed it.
#include "app/app.h"
#include "window/start.h"
#include "window/unifont.h"
#include "window/window_frontend.h"

int main() {
    return win::run_in_window(zv_main, win::UNIFONT_PATHS, win::UNIFONT_PATH_COUNT,
                              win::AUTO_SCALE);
}
