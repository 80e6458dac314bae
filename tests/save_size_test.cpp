// A save longer than any save is refused by every command, which then writes nothing (no backup,
// no journal); a save of exactly the bound is still taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "cli_support.h"
#include "save/medium.h"
#include "tools/demo_data.h"

namespace {

using zvtest::CliResult;
using zvtest::zv;

const std::string SLOT_ARG = std::to_string(demo::SLOT_FEW);

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The demo files with the save made SIZE bytes long (sparse past the demo's bytes).
void write_save_of_size(const zvtest::ScratchDir& dir, uint64_t size) {
    ASSERT_TRUE(demo::write_files(dir.path()));
    ASSERT_EQ(truncate(dir.file("SAVEDATA.ZV").c_str(), static_cast<off_t>(size)), 0);
}

TEST(SaveSize, LongerThanTheBoundIsRefusedByEveryCommand) {
    // Each command's arguments; "P" stands for the folder, "F" for an import file in it.
    const std::vector<std::vector<std::string>> commands = {
        {"export", "P", "--slot", SLOT_ARG, "--table", "generals"},
        {"check", "P"},
        {"diff", "P", "P"},
        {"import", "P", "--slot", SLOT_ARG, "F"},
        {"set", "P", "--slot", SLOT_ARG, "generals", "war=50"},
        {"restore", "P"},
    };
    const uint64_t size = SAVE_SIZE_LIMIT + 1;
    const std::string refusal =
        "SAVEDATA.ZV is " + std::to_string(size) + " bytes long, more than a save file can be (" +
        std::to_string(SAVE_SIZE_LIMIT) + " bytes at most); nothing was written to it";
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        zvtest::ScratchDir dir;
        write_save_of_size(dir, size);
        zvtest::write_text(dir.file("generals.csv"), "number,war\r\n1,50\r\n");
        const std::set<std::string> before = names_in(dir.path());
        const std::vector<uint8_t> bytes = zvtest::read_file(dir.file("SAVEDATA.ZV"));
        std::vector<std::string> args;
        for (const std::string& a : command)
            args.push_back(a == "P" ? dir.path() : a == "F" ? dir.file("generals.csv") : a);
        CliResult r = zv(args);
        EXPECT_EQ(r.status, cli::CLI_SAVE_UNUSABLE) << r.err;
        EXPECT_EQ(zvtest::first_line(r.err), refusal);
        EXPECT_EQ(names_in(dir.path()), before);
        EXPECT_EQ(zvtest::read_file(dir.file("SAVEDATA.ZV")), bytes);
    }
}

TEST(SaveSize, ASaveOfExactlyTheBoundIsTaken) {
    zvtest::ScratchDir dir;
    write_save_of_size(dir, SAVE_SIZE_LIMIT);
    CliResult r = zv({"export", dir.path(), "--slot", SLOT_ARG, "--table", "generals"});
    EXPECT_EQ(r.status, cli::CLI_DONE) << r.err;
}

} // namespace
