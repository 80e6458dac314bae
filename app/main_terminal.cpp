// zvedit: the save-data editor on the terminal.
#include <cstdio>

#include "app/app.h"
#include "app/options.h"
#include "console/platform.h"
#include "console/terminal.h"

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zvedit: %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    apply_options(options);
    con::run_on_terminal(zv_main);
}
