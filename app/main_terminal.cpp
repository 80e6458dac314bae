// zvedit: the save-data editor on the terminal; `zvedit export|import|diff ...` its command
// line.
#include "app/app.h"
#include "app/cli.h"
#include "app/start.h"
#include "terminal/terminal.h"

int main(int argc, char** argv) {
    if (argc > 1 && cli::is_command(argv[1])) return cli::main(argc, argv);
    int status = prepare_start("zvedit", argc, argv, cli::commands_usage);
    if (status != START_GO_ON) return status;
    con::run_on_terminal(zv_main);
}
