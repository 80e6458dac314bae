#include "app/help_text.h"

#include <cstring>
#include <initializer_list>

namespace help {
namespace {

// The parts of each program's help after its usage line and ABOUT; the first is the default.
struct ProgramHelp {
    const char* program;
    std::initializer_list<const char*> parts;
};

const ProgramHelp PROGRAM_HELPS[] = {
    {"zvedit", {PLACES, OPTIONS, SCREEN, KEYS, IMAGE_STORES, EXIT_STATUSES, ELSEWHERE}},
    {"zvedit-window",
     {PLACES, OPTIONS, WINDOW, KEYS, WINDOW_KEYS, IMAGE_STORES, WINDOW_EXIT_STATUSES,
      WINDOW_ELSEWHERE}},
};

} // namespace

std::string editor_help(const char* program) {
    const ProgramHelp* help = &PROGRAM_HELPS[0];
    for (const ProgramHelp& h : PROGRAM_HELPS)
        if (std::strcmp(h.program, program) == 0) help = &h;
    std::string text = std::string(USAGE_WORD) + program + USAGE_OPERANDS + ABOUT;
    for (const char* part : help->parts)
        text += std::string("\n") + part;
    return text;
}

} // namespace help
