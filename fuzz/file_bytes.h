// A file's bytes for the fuzz targets' checks, read whole in one read into a buffer kept from
// run to run: the checks run after every input, so they must be cheap.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fuzzin {

// Empty when the file is missing.
inline void file_bytes(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    struct stat st {};
    if (fstat(fileno(f), &st) == 0) {
        out.resize(static_cast<size_t>(st.st_size));
        out.resize(std::fread(out.data(), 1, out.size(), f));
    }
    std::fclose(f);
}

} // namespace fuzzin
