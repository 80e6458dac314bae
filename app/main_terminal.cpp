// zvedit: the save-data editor on the terminal.
#include "app/app.h"
#include "terminal/terminal.h"

int main() { con::run_on_terminal(zv_main); }
