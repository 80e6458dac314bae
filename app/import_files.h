// Import's input files: read under a size bound, decoded to UTF-8, told apart as CSV or JSON
// by content, and each record handed to the importer with where it was found.
#pragma once
#include <string>

#include "app/import_check.h"

namespace cli {

// Why a file stops the import before any of its records is checked.
struct InputFailure {
    int status = 0; // one of the CLI_ statuses of app/cli.h
    std::string line;
};

// Reads one input file into the importer (its records' problems go there); false when the file
// itself cannot be read as an export. A CSV without a byte-order mark is Shift-JIS when
// `shift_jis`; JSON is always UTF-8.
bool import_file(const std::string& path, bool shift_jis, tio::Importer& importer,
                 InputFailure* failure);

} // namespace cli
