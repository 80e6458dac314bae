// zvedit in the browser: main GLYPHS [ARGUMENTS] runs the save-data editor on the page's
// canvas, in the folder of the memory file system that holds the files the player gave the
// page, with the glyph pack GLYPHS and the command line of the other front ends (a disk image
// as PLACE). Each store is written back by the page.
#include "app/app.h"
#include "app/place_advice.h"
#include "app/start.h"
#include "console/platform.h"
#include "save/slots.h"
#include "web/start.h"

namespace {

constexpr int ARG_GLYPHS = 1;

} // namespace

int main(int argc, char** argv) {
    if (argc <= ARG_GLYPHS) return EXIT_STARTUP_FAILURE;
    web::open_page(argv[ARG_GLYPHS]);
    show_place_advice(false); // the page tells what is missing in its own words
    // The arguments after GLYPHS, as a command line whose program name GLYPHS stands in for.
    int status = prepare_start("zvedit", argc - ARG_GLYPHS, argv + ARG_GLYPHS);
    if (status != START_GO_ON) web::end_page(status);
    save_store_observer = [](int8_t) { web::tell_page_of_store(); };
    web::run_in_page(zv_main);
}
