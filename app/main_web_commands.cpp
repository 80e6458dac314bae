// The page's second program, run beside the editor: the command line's commands (export, import,
// diff) on copies of the player's files, with the command line's own code.
#include <cstring>
#include <emscripten.h>
#include <string>
#include <vector>

#include "app/cli.h"

namespace {

cli::Output& last_output() {
    static cli::Output output;
    return output;
}

// NUL-terminated words, one after another, `bytes` in all.
std::vector<std::string> split_words(const char* words, int bytes) {
    std::vector<std::string> out;
    const char* end = words + bytes;
    for (const char* w = words; w < end;) {
        std::string word(w, strnlen(w, static_cast<size_t>(end - w)));
        w += word.size() + 1;
        out.push_back(std::move(word));
    }
    return out;
}

} // namespace

// Runs `zvedit WORDS...` as the command line does, in the working folder; returns its exit
// status, its standard output and error kept for zv_command_out and zv_command_err.
extern "C" EMSCRIPTEN_KEEPALIVE int zv_command(const char* words, int bytes) {
    last_output() = cli::Output{};
    return cli::run(split_words(words, bytes), last_output());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* zv_command_out() {
    return last_output().out.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int zv_command_out_size() {
    return static_cast<int>(last_output().out.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* zv_command_err() {
    return last_output().err.c_str();
}
