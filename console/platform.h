// DOS services the editor relies on, stood in for: files, standard output, exit.
#pragma once
#include <cstdio>
#include <string>

struct stat;

// Exit statuses.
constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_STARTUP_FAILURE = 1; // a start-up failure: nothing was edited
constexpr int EXIT_INPUT_ENDED = 2;     // input ended or the terminal went away: nothing stored
constexpr int EXIT_SCRIPT_ENDED = 3;    // test scripts only: the key list ran out
constexpr int EXIT_WINDOW_CLOSED = 4;   // the window was closed: nothing stored
constexpr int EXIT_SIGNAL = 128;        // plus the signal number

// Open one of the program's fixed file names in the file folder, matching the name without
// regard to letter case as DOS does, with mode "rb" or "rb+". Returns nullptr when no such
// file can be opened, or when the name is not a plain file (a folder, a device, a pipe).
FILE* dos_fopen(const char* name, const char* mode);

// The path dos_fopen opens for the name, or empty when no entry of the folder matches it.
std::string dos_path(const char* name);
// Look the name up as dos_fopen does and stat what it names now; false when nothing does.
bool dos_stat(const char* name, struct stat* st);

// The folder dos_fopen looks in ("." unless a test harness sets another).
void set_file_folder(const char* folder);
const char* file_folder();

// Print on standard output; the front end gives the terminal back first. With no front end
// set (the command line), the text goes to standard error.
void dos_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// End the program with a status.
[[noreturn]] void dos_exit(int status);
