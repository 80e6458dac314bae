// zvedit-window: the save-data editor in a window, drawn dot for dot as the PC-98 showed it.
#include <string>

#include "app/app.h"
#include "app/place_advice.h"
#include "app/start.h"
#include "pixels/unifont.h"
#include "window/start.h"
#include "window/window_frontend.h"

int main(int argc, char** argv) {
    int status = prepare_start("zvedit-window", argc, argv);
    if (status != START_GO_ON) return status;
    return win::run_in_window(zv_main, pix::UNIFONT_PATHS, pix::UNIFONT_PATH_COUNT, win::AUTO_SCALE,
                              std::string("zvedit - ") + place_name());
}
