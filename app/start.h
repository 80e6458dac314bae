// What every front end does before the editor runs: the command line read, --help answered,
// the place of the two files found.
#pragma once

constexpr int START_GO_ON = -1;

// Returns START_GO_ON when the editor is to run, else the exit status to end with, the text
// already printed (the usage on standard output, a failure on standard error). `more_usage`,
// when given, follows the usage (a program's further commands).
int prepare_start(const char* program, int argc, const char* const* argv,
                  const char* more_usage = nullptr);
