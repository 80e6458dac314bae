// Fuzz the program's command line: the input is its arguments, split at NUL bytes, where a word
// "@N" names one of the harness's places (a folder with the two files, images holding them, a
// path inside an image, a missing path, a folder without the font, a file that is no image,
// an empty folder, exports, another game's save). When the first names a command, it runs as
// `zvedit COMMAND ...` runs it; else start-up reads them as every front end does and, when it
// goes on, the editor runs on that place and leaves with Esc. After every run: start-up ended
// with a status it documents or went on, the editor left normally, and no file of any place
// changed; a command ended with a status of its help, never stopped by a fault of its own (an
// exception caught), and the places are made again after it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/cli.h"
#include "app/start.h"
#include "console/platform.h"
#include "fuzz/start_input.h"
#include "save/journal.h"
#include "save/place.h"
#include "tests/harness.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The harness's places, and every folder and file in them as made (kept, to make them again
// quickly after a command).
struct Places {
    zvtest::ScratchDir root;
    std::vector<std::string> named; // by the number of their placeholder
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;

    Places() {
        named = fuzzin::make_start_places(root.path());
        for (const auto& e : std::filesystem::recursive_directory_iterator(root.path())) {
            if (e.is_directory()) folders.push_back(e.path().string());
            if (e.is_regular_file())
                files.emplace_back(e.path().string(), zvtest::read_file(e.path().string()));
        }
    }
    void make_again() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(root.path(), ec))
            std::filesystem::remove_all(e.path(), ec);
        for (const std::string& f : folders)
            std::filesystem::create_directories(f, ec);
        for (const auto& [path, bytes] : files)
            zvtest::write_file(path, bytes);
    }
    bool unchanged() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
            n += e.is_regular_file() ? 1 : 0;
        if (n != files.size()) return false;
        for (const auto& [path, bytes] : files)
            if (zvtest::read_file(path) != bytes) return false;
        return true;
    }
};

// Standard output and error into /dev/null while `run` runs: the usage and the lines of a
// refused place are many, and libFuzzer's own lines go to standard error.
template <typename F> void quietly(F run) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = dup(STDOUT_FILENO), err = dup(STDERR_FILENO);
    FILE* null = std::fopen("/dev/null", "w");
    check(null != nullptr && out >= 0 && err >= 0, "no /dev/null");
    dup2(fileno(null), STDOUT_FILENO);
    dup2(fileno(null), STDERR_FILENO);
    run();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
    std::fclose(null);
}

// A command, as `zvedit COMMAND ...` runs it; what it prints is kept, not written.
void run_command(const std::vector<std::string>& args) {
    cli::Output io;
    const int status = cli::run(args, io);
    check(status != cli::CLI_STOPPED, "a command stopped by a fault of its own");
    check(status == cli::CLI_DONE || status == cli::CLI_DIFFERENT ||
              (status >= cli::CLI_USAGE && status <= cli::CLI_OUTPUT_FAILED),
          "a command ended with a status its help does not give");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Places places;
    const std::vector<std::string> args = fuzzin::start_args(data, size, places.named);
    if (!args.empty() && cli::is_command(args[0])) {
        run_command(args);
        store_backup = true;
        places.make_again(); // what the command stored or wrote goes
        return 0;
    }
    std::vector<const char*> argv = {"zvedit"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(places.named[fuzzin::PLACE_FOLDER]);
    int status = -1;
    zvtest::RunResult run;
    quietly([&] {
        status = prepare_start("zvedit", static_cast<int>(argv.size()), argv.data());
        if (status == START_GO_ON) run = zvtest::run_zvedit(file_folder(), "Esc");
    });
    std::filesystem::current_path(before);
    use_place(Place{});
    set_file_folder(".");
    store_backup = true;
    check(status == START_GO_ON || status == EXIT_NORMAL || status == EXIT_STARTUP_FAILURE,
          "start-up ended with a status it does not document");
    if (status == START_GO_ON)
        check(run.status == EXIT_NORMAL || run.status == EXIT_STARTUP_FAILURE ||
                  run.status == EXIT_SCRIPT_ENDED,
              "the editor did not leave normally");
    check(places.unchanged(), "a file of a place changed");
    return 0;
}
