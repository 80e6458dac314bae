// zvedit: the save-data editor on the terminal.
#include "app/app.h"
#include "app/start.h"
#include "terminal/terminal.h"

int main(int argc, char** argv) {
    int status = prepare_start("zvedit", argc, argv);
    if (status != START_GO_ON) return status;
    con::run_on_terminal(zv_main);
}
