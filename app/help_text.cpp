#include "app/help_text.h"

namespace help {

std::string editor_help(const char* program) {
    std::string text = std::string(USAGE_WORD) + program + USAGE_OPERANDS + ABOUT;
    for (const char* part : {PLACES, OPTIONS, SCREEN, KEYS, IMAGE_STORES, EXIT_STATUSES, ELSEWHERE})
        text += std::string("\n") + part;
    return text;
}

} // namespace help
