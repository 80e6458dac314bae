// zvedit in the browser: main [ARGUMENTS] runs the save-data editor on the page's canvas, in the
// folder of the memory file system that holds the files the player gave the page, with the
// command line of the other front ends (a disk image as PLACE). Each store is written back by
// the page.
#include "app/app.h"
#include "app/place_advice.h"
#include "app/start.h"
#include "console/platform.h"
#include "save/slots.h"
#include "web/start.h"

int main(int argc, char** argv) {
    web::open_page();
    show_place_advice(false); // the page tells what is missing in its own words
    int status = prepare_start("zvedit", argc, argv);
    if (status != START_GO_ON) web::end_page(status);
    save_store_observer = [](int8_t) { web::tell_page_of_store(); };
    web::run_in_page(zv_main);
}
