/*
 * Settles what a command line asks for before the editor starts. Version and help are answered
 * first, so they work whatever place is named. After that the options are applied and the place is
 * looked for, and it is put to use only once it has been found; a failure before that ends with a
 * status and a message on standard error.
 */
#include "app/start.h"

#include <cstdio>
#include <string>

#include "app/help_text.h"
#include "app/options.h"
#include "app/place_advice.h"
#include "app/version.h"
#include "console/platform.h"
#include "save/place.h"

namespace {

constexpr size_t MAX_OPERANDS = 2; // PLACE and the path inside an image

} // namespace

int prepare_start(const char* program, int argc, const char* const* argv,
                  std::string (*more_usage)()) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    if (options.version) {
        std::printf("%s %s\n", program, ZV_VERSION);
        return EXIT_NORMAL;
    }
    if (options.help) {
        std::fputs(help::editor_help(program).c_str(), stdout);
        if (more_usage != nullptr) std::printf("\n%s", more_usage().c_str());
        return EXIT_NORMAL;
    }
    const std::vector<std::string>& operands = options.operands;
    // More operands than PLACE and the path inside an image are refused before any option takes
    // effect.
    if (operands.size() > MAX_OPERANDS) {
        std::fprintf(stderr, "%s: too many arguments; see %s --help\n", program, program);
        return EXIT_STARTUP_FAILURE;
    }
    apply_options(options);
    if (operands.empty()) return START_GO_ON; // the current folder, as ever
    Place place;
    // A missing second operand is passed as null, not as an empty path.
    if (!find_named_place(operands[0].c_str(), operands.size() > 1 ? operands[1].c_str() : nullptr,
                          &place, &error)) {
        std::fputs(error.c_str(), stderr);
        return EXIT_STARTUP_FAILURE;
    }
    use_place(place);
    return START_GO_ON;
}
