// The host's files, as the DOS stand-ins need them: the names in a folder and a plain file
// opened as a stream. One implementation a platform (files_posix.cpp, files_win.cpp); names
// are UTF-8 everywhere.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct stat;

namespace con {

// The names of the entries of a folder; empty when it cannot be read.
std::vector<std::string> folder_names(const std::string& folder);

// Open a plain file (not a folder, a device or a pipe, which are refused without waiting for a
// writer) as a stream with mode "rb" or "rb+"; nullptr when it cannot be.
FILE* open_plain_file(const std::string& path, bool for_writing);

// stat the path as it is now; false when nothing is there.
bool stat_path(const std::string& path, struct stat* st);

// Whether the folder has an entry at the path (of any kind, a link not followed).
bool entry_exists(const std::string& path);

} // namespace con
