// zvbench_cli: the command line on a full slot (400 generals), as the real program run in a
// process: export and import as CSV and JSON, diff and check of every slot, each timed against
// one `cp` of the save file in the same run, with the peak memory of the process; and the
// refusal of a 100 MB input.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/csv.h"
#include "tools/demo_data.h"

extern char** environ;

namespace {

constexpr int RUNS = 15; // of each command; the median is shown
constexpr long long HUGE_INPUT = 100LL * 1024 * 1024;
constexpr double REFUSAL_RATIO_LIMIT = 10; // the 100 MB refusal against one cp
constexpr long PEAK_RSS_LIMIT_KIB = 16 * 1024;
constexpr double DIFF_RATIO_GOAL = 3; // diff of every slot of two saves against one cp
constexpr const char* LOYALTY = "100";

struct Timing {
    double ms = 0;     // median wall time
    long peak_kib = 0; // largest resident set of any run
    bool ok = true;    // every run ended with the status wanted
};

// One run of a program with its output thrown away: wall time, peak memory, exit status.
bool run_once(const std::vector<std::string>& args, int want, double* ms, long* kib) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (!spawned || wait4(pid, &status, 0, &usage) != pid) return false;
    *ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *kib = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == want;
}

// `before` runs untimed ahead of each run (to put the save back as the command wants it).
Timing measure(const std::vector<std::string>& args, int want,
               const std::vector<std::string>& before = {}) {
    Timing t;
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        double ms = 0, unused_ms = 0;
        long kib = 0, unused_kib = 0;
        if (!before.empty()) t.ok = run_once(before, 0, &unused_ms, &unused_kib) && t.ok;
        t.ok = run_once(args, want, &ms, &kib) && t.ok;
        times.push_back(ms);
        t.peak_kib = std::max(t.peak_kib, kib);
    }
    std::sort(times.begin(), times.end());
    t.ms = times[times.size() / 2];
    return t;
}

std::string read_text(const std::string& path) {
    std::string text;
    FILE* in = std::fopen(path.c_str(), "rb");
    char buf[65536];
    for (size_t n; in != nullptr && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        text.append(buf, n);
    if (in != nullptr) std::fclose(in);
    return text;
}

bool write_text(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return out != nullptr && std::fclose(out) == 0 && ok;
}

// Every general's loyalty set to LOYALTY in an exported sheet, so that importing it changes
// every general and stores once.
bool write_changed_csv(const std::string& from, const std::string& to) {
    std::vector<csv::Row> rows;
    csv::ReadError error;
    if (!csv::read(read_text(from), &rows, &error) || rows.empty()) return false;
    auto column = std::find(rows[0].fields.begin(), rows[0].fields.end(), "loyalty");
    if (column == rows[0].fields.end()) return false;
    size_t c = static_cast<size_t>(column - rows[0].fields.begin());
    std::string out(csv::BOM);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) rows[r].fields[c] = LOYALTY;
        csv::append_record(out, rows[r].fields);
    }
    return write_text(to, out);
}

bool write_changed_json(const std::string& from, const std::string& to) {
    std::string text = read_text(from);
    const std::string key = "\"loyalty\": ";
    for (size_t at = 0; (at = text.find(key, at)) != std::string::npos;) {
        at += key.size();
        text.replace(at, text.find_first_of(",\n", at) - at, LOYALTY);
    }
    return write_text(to, text);
}

// A folder holding the save as it was first written, for the commands that only read it.
std::string kept_dir(const std::string& dir, const std::string& kept) {
    namespace fs = std::filesystem;
    const std::string folder = dir + "/kept";
    if (!fs::exists(folder)) {
        fs::create_directory(folder);
        fs::copy_file(kept, folder + "/SAVEDATA.ZV");
        fs::copy_file(dir + "/FONT.ZV", folder + "/FONT.ZV");
    }
    return folder;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "zvbench-cli-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return 1;
    const std::string dir = tmpl;
    const std::string zv = ZV_BINARY, save = dir + "/SAVEDATA.ZV", kept = dir + "/kept.zv";
    const std::string slot = std::to_string(demo::SLOT_ALL);
    if (!demo::write_files(dir)) {
        fs::remove_all(dir);
        return 1;
    }
    fs::copy_file(save, kept);
    const std::string csv = dir + "/generals.csv", json = dir + "/slot.json";
    const std::string csv2 = dir + "/generals-100.csv", json2 = dir + "/slot-100.json";

    Timing cp = measure({"cp", save, dir + "/copy.zv"}, 0);
    Timing export_csv =
        measure({zv, "export", dir, "--slot", slot, "--table", "generals", "-o", csv}, 0);
    Timing export_json = measure({zv, "export", dir, "--slot", slot, "-o", json}, 0);
    bool changed = write_changed_csv(csv, csv2) && write_changed_json(json, json2);
    const std::vector<std::string> restore = {"cp", kept, save};
    Timing import_csv = measure({zv, "import", dir, "--slot", slot, csv2}, 0, restore);
    Timing import_json = measure({zv, "import", dir, "--slot", slot, json2}, 0, restore);
    const std::string huge = dir + "/huge.csv";
    int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool sparse = fd >= 0 && ftruncate(fd, HUGE_INPUT) == 0;
    if (fd >= 0) close(fd);
    Timing refusal = measure({zv, "import", dir, "--slot", slot, huge}, 13);
    // A second save: the same but for every general's loyalty in the full slot.
    const std::string other = dir + "/other";
    fs::create_directory(other);
    fs::copy_file(kept, other + "/SAVEDATA.ZV");
    fs::copy_file(dir + "/FONT.ZV", other + "/FONT.ZV");
    double unused_ms = 0;
    long unused_kib = 0;
    bool made = run_once({zv, "set", other, "--slot", slot, "--no-backup", "generals",
                          "loyalty=" + std::string(LOYALTY)},
                         0, &unused_ms, &unused_kib);
    Timing diff_same = measure({zv, "diff", kept_dir(dir, kept), kept_dir(dir, kept)}, 0);
    Timing diff_changed = measure({zv, "diff", kept_dir(dir, kept), other}, 1);
    Timing check = measure({zv, "check", kept_dir(dir, kept)}, 0);

    struct Row {
        const char* what;
        const Timing& t;
    };
    const Row rows[] = {
        {"cp of the save (359,972 bytes)", cp},
        {"export generals as CSV (400 records)", export_csv},
        {"export the whole slot as JSON", export_json},
        {"import generals CSV, 400 changed, one store", import_csv},
        {"import whole-slot JSON, 400 changed, one store", import_json},
        {"import of a 100 MB file, refused", refusal},
        {"diff of every slot of two saves, the same", diff_same},
        {"diff of every slot, 400 generals differing", diff_changed},
        {"check of every slot", check},
    };
    bool ok = changed && sparse && made;
    std::printf("| command | median of %d | ratio to cp | peak memory |\n|---|---:|---:|---:|\n",
                RUNS);
    for (const Row& r : rows) {
        std::printf("| %s | %.2f ms | %.1f | %.1f MiB |%s\n", r.what, r.t.ms, r.t.ms / cp.ms,
                    r.t.peak_kib / 1024.0, r.t.ok ? "" : " FAILED");
        ok = ok && r.t.ok && r.t.peak_kib <= PEAK_RSS_LIMIT_KIB;
    }
    bool quick =
        refusal.ms / cp.ms <= REFUSAL_RATIO_LIMIT && diff_changed.ms / cp.ms <= DIFF_RATIO_GOAL;
    std::printf("100 MB refusal within %.0f times a cp, diff within %.0f, every peak within "
                "%ld MiB: %s\n",
                REFUSAL_RATIO_LIMIT, DIFF_RATIO_GOAL, PEAK_RSS_LIMIT_KIB / 1024,
                ok && quick ? "ok" : "NO");
    fs::remove_all(dir);
    return ok && quick ? 0 : 1;
}
