/*
 * Sorts the arguments into flags and operands. parse_options only fills its results; apply_options
 * sets the shared store_backup, so it must run before the first store.
 */
#include "app/options.h"

#include <cstring>

#include "save/journal.h"

namespace {

constexpr const char* NO_BACKUP = "--no-backup";
constexpr const char* END_OF_OPTIONS = "--";
constexpr const char* HELP = "--help";
constexpr const char* HELP_SHORT = "-h";
constexpr const char* VERSION = "--version";

bool is_option(const char* arg) {
    // A lone "-" is an operand, while "--" counts as an option and so reaches its own test in
    // parse_options.
    return arg[0] == '-' && arg[1] != '\0';
}

} // namespace

bool parse_options(int argc, const char* const* argv, Options* out, std::string* error) {
    *out = Options{};
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_end || !is_option(arg)) {
            out->operands.emplace_back(arg);
        } else if (std::strcmp(arg, END_OF_OPTIONS) == 0) {
            options_end = true;
        } else if (std::strcmp(arg, HELP) == 0 || std::strcmp(arg, HELP_SHORT) == 0) {
            out->help = true;
        } else if (std::strcmp(arg, VERSION) == 0) {
            out->version = true;
        } else if (std::strcmp(arg, NO_BACKUP) == 0) {
            out->backup = false;
        } else {
            *error = std::string("unknown option ") + arg;
            // Stops at the first unknown option, leaving out half filled, so it must not be used
            // after false.
            return false;
        }
    }
    return true;
}

void apply_options(const Options& options) {
    store_backup = options.backup;
}
