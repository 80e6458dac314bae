// zvedit in the browser: the save-data editor on the page's canvas, on the files the player
// gave the page; each store is written back by the page.
#include "app/app.h"
#include "save/slots.h"
#include "web/start.h"

int main(int argc, char** argv) {
    save_store_observer = [](int8_t) { web::tell_page_of_store(); };
    web::run_in_page(zv_main, argc, argv);
}
