// The command line that every front end shares: options, and the operands left after them.
#pragma once
#include <string>
#include <vector>

struct Options {
    bool backup = true;                // --no-backup turns the first store's backup off
    bool help = false;                 // --help, -h: the usage is shown, nothing is opened
    bool version = false;              // --version: the version is shown, nothing is opened
    std::vector<std::string> operands; // the arguments that are not options, in order
};

// Read argv[1..]; false, with one line in *error, for an option it does not know. "--" ends
// the options: what follows is operands.
bool parse_options(int argc, const char* const* argv, Options* out, std::string* error);

// Apply the options that the editor's start-up goes by.
void apply_options(const Options& options);
