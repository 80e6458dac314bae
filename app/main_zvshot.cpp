// zvshot: the save-data editor in a window on a key script, saved as a PNG.
#include "app/app.h"
#include "window/shot.h"

int main(int argc, char** argv) {
    return win::run_shot(zv_main, argc, argv);
}
