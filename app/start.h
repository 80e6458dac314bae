// What every front end does before the editor runs: the command line read, --help answered,
// the place of the two files found.
#pragma once
#include <string>

constexpr int START_GO_ON = -1;

// Returns START_GO_ON when the editor is to run, else the exit status to end with, the text
// already printed (the usage on standard output, a failure on standard error). `more_usage`,
// when given, writes what follows the usage (a program's further commands): only --help asks.
int prepare_start(const char* program, int argc, const char* const* argv,
                  std::string (*more_usage)() = nullptr);
