// zvedit export|import|diff: the slot's records as CSV or JSON, changed anywhere and stored
// with the same checks and the same store as the edit screens.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit statuses of the commands (the screens' own are in console/platform.h).
constexpr int CLI_DONE = 0;              // done; diff: the slots are the same
constexpr int CLI_DIFFERENT = 1;         // diff: the slots differ
constexpr int CLI_FOUND = 1;             // check: values the screens could not give
constexpr int CLI_USAGE = 10;            // the arguments are wrong
constexpr int CLI_SAVE_UNUSABLE = 11;    // the save file is missing, too short or in use
constexpr int CLI_SLOT_EMPTY = 12;       // the slot was never saved
constexpr int CLI_INPUT_UNREADABLE = 13; // an input file is missing, unreadable or too large
constexpr int CLI_INPUT_MALFORMED = 14;  // an input file is not UTF-8, CSV or JSON as written
constexpr int CLI_REFUSED = 15;          // import: values the screens could not give
constexpr int CLI_STORE_FAILED = 16;     // import: the store failed
constexpr int CLI_OUTPUT_FAILED = 17;    // export: the output file cannot be written
constexpr int CLI_STOPPED = 18;          // stopped by a fault of its own (out of memory)

// Files larger than this are refused unread: an export of a whole slot is well under it.
constexpr long long INPUT_SIZE_MAX = 4LL * 1024 * 1024;

// True when the word names one of the commands.
bool is_command(std::string_view word);

// What follows the editor's own usage: the commands and what each does.
std::string commands_usage();

struct Output {
    std::string out; // standard output
    std::string err; // standard error, one problem a line
};

// Runs a command: args[0] is its name. Never throws.
int run(const std::vector<std::string>& args, Output& output);

// The program's entry for a command line: runs it and writes what it printed.
int main(int argc, char** argv);

} // namespace cli
