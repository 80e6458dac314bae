// Where a file's bytes lie in the file that holds them: a plain file is one run from its first
// byte; a file inside a disk image is the runs of its sectors' data in the image file, in the
// order of the file's own bytes.
#pragma once
#include <cstdint>
#include <vector>

struct ByteRun {
    uint64_t offset; // from the start of the holding file
    uint64_t length;
};

using ByteRuns = std::vector<ByteRun>;
