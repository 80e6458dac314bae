// The README's command-line examples are what the programs print: each ```console block is
// run line by line in a scratch folder holding the demo save, with build/zvedit and
// build/zvgen first in PATH; what each "$ " line prints (standard output and error together)
// must be the lines below it, and an "echo $?" gives the status of the line before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "harness.h"

namespace {

constexpr const char* BLOCK_START = "```console";
constexpr const char* BLOCK_END = "```";
constexpr const char* PROMPT = "$ ";

struct Step {
    std::string command;
    std::string output; // lines, each ending in '\n'
};

// The steps of every console block, in order.
std::vector<Step> console_steps(const std::string& readme) {
    std::istringstream in(readme);
    std::vector<Step> steps;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!inside) {
            inside = line == BLOCK_START;
            continue;
        }
        if (line == BLOCK_END) {
            inside = false;
        } else if (line.rfind(PROMPT, 0) == 0) {
            steps.push_back({line.substr(std::string(PROMPT).size()), ""});
        } else if (!steps.empty()) {
            steps.back().output += line + "\n";
        }
    }
    return steps;
}

// The text with each CRLF as LF: a CSV line in the README cannot show its CR.
std::string without_crlf(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text += static_cast<char>(bytes[i]);
    return text;
}

std::string shq(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST(Readme, TheCommandLineExamplesAreWhatTheProgramsPrint) {
    std::ifstream file(std::string(ZV_SOURCE_DIR) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Step> steps = console_steps(readme);
    ASSERT_GE(steps.size(), 5u) << "the README has its examples";
    zvtest::ScratchDir dir;
    const std::string bin = std::filesystem::path(ZV_BINARY).parent_path().string();
    ASSERT_EQ(
        std::system(
            ("cd " + shq(dir.path()) + " && " + shq(bin + "/zvgen") + " demo >/dev/null").c_str()),
        0);
    const std::string out = dir.file("step.out");
    int status = 0; // of the last step run, for an "echo $?" after it
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        if (step.command == "echo $?") {
            EXPECT_EQ(std::to_string(status) + "\n", step.output);
            continue;
        }
        std::string cmd = "cd " + shq(dir.path()) + " && PATH=" + shq(bin) + ":\"$PATH\" sh -c " +
                          shq(step.command) + " >" + shq(out) + " 2>&1";
        int s = std::system(cmd.c_str());
        status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        EXPECT_EQ(without_crlf(zvtest::read_file(out)), step.output);
    }
}

} // namespace
