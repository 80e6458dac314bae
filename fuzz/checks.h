// What the fuzz targets' checks share: a file's bytes, read whole in one read into a buffer kept
// from run to run (the checks run after every input, so they must be cheap), and a text's lines.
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

// Each line, without its newline.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

} // namespace fuzzin
