#include "console/terminal.h"

#include <cstdio>
#include <cstdlib>

#include "console/frontend.h"

namespace con {

// Placeholder until the terminal front end lands: refuses to run.
void run_on_terminal(void (*)()) {
    std::fputs("zvedit: no terminal front end in this build\n", stderr);
    std::exit(1);
}

} // namespace con
