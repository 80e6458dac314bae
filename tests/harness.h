// Run the whole program, or one routine of it, on a key script, and read what it showed. The
// one way tests, fuzz targets and benchmarks run the program.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/app.h"
#include "console/platform.h"
#include "console/script.h"
#include "console/sjis.h"
#include "save/slots.h"

namespace zvtest {

// Runs zv_main on `frontend`, from a fresh screen, on the files the program is set to find,
// until the front end ends the run by throwing con::ScriptEnd (the program's exit, or its keys
// running out). Releases what a run cut short still holds; returns the exit status.
inline int run_program(con::Frontend& frontend) {
    con::reset_screen();
    con::set_frontend(&frontend);
    int status = -1;
    try {
        zv_main();
    } catch (const con::ScriptEnd& end) {
        status = end.status;
    }
    zv_abandon();
    con::set_frontend(nullptr);
    return status;
}

// The same on the files of `folder`.
inline int run_program(const std::string& folder, con::Frontend& frontend) {
    set_file_folder(folder.c_str());
    return run_program(frontend);
}

struct RunResult {
    int status = -1;
    std::string stdout_text;
    std::vector<con::Screen> frames; // the screen as shown at each key read
    con::Screen final_screen;
    size_t keys_read = 0;
    std::string script_error;
};

// Runs the program on the keys with the files of `folder`; ends when the program ends or the
// keys run out (status EXIT_SCRIPT_ENDED). The options' before_key may change the loaded
// tables or the files between keys, as an edit screen or another program would.
inline RunResult run_zvedit(const std::string& folder, std::vector<KeyEvent> keys,
                            con::ScriptOptions options = {}) {
    RunResult r;
    con::ScriptFrontend fe(std::move(keys), std::move(options));
    r.status = run_program(folder, fe);
    r.stdout_text = fe.stdout_text();
    r.frames = fe.frames();
    r.final_screen = con::screen();
    r.keys_read = fe.keys_read();
    return r;
}

inline RunResult run_zvedit(const std::string& folder, const std::string& script,
                            con::ScriptOptions options = {}) {
    std::string error;
    std::vector<KeyEvent> keys = con::parse_keys(script, &error);
    RunResult r = run_zvedit(folder, std::move(keys), std::move(options));
    r.script_error = error;
    return r;
}

// Options that call `hook` with the number of keys read so far just before each key read.
inline con::ScriptOptions with_before_key(std::function<void(size_t keys_read)> hook) {
    con::ScriptOptions options;
    options.before_key = std::move(hook);
    return options;
}

// An edit in slot 0's loaded tables, made while the data-kind menu waits (key EDIT_AT_KEY of a
// script that starts "0"), which only a store carries to the file: city 0's support at
// EDITED_BYTE, flipped by EDIT_MASK.
constexpr size_t EDIT_AT_KEY = 1;
constexpr long EDITED_BYTE = FILE_HEAD_SIZE + SLOT_TABLES_OFFSET + C1_SUPPORT;
constexpr uint8_t EDIT_MASK = 0x21;
inline void edit_slot_0() {
    c1_rec(0)[C1_SUPPORT] ^= EDIT_MASK;
}

// Options that make that edit at its key.
inline con::ScriptOptions edit_at_data_menu() {
    return with_before_key([](size_t k) {
        if (k == EDIT_AT_KEY) edit_slot_0();
    });
}

// Runs one routine of the editor on keys, on the screen as it is (tests set it up first).
// Returns the frames; `done` tells whether the routine returned, else `status` tells how the
// run ended (EXIT_SCRIPT_ENDED when the keys ran out).
struct CallResult {
    bool done = false;
    int status = -1;
    std::vector<con::Screen> frames;
    size_t keys_read = 0;
};
template <typename Fn> CallResult call_with_keys(std::vector<KeyEvent> keys, Fn&& routine) {
    CallResult r;
    con::ScriptFrontend fe(std::move(keys));
    con::set_frontend(&fe);
    try {
        routine();
        r.done = true;
    } catch (const con::ScriptEnd& end) {
        r.status = end.status;
    }
    r.frames = fe.frames();
    r.keys_read = fe.keys_read();
    con::set_frontend(nullptr);
    return r;
}

template <typename Fn> CallResult call_with_keys(const std::string& script, Fn&& routine) {
    return call_with_keys(con::parse_keys(script), std::forward<Fn>(routine));
}

// The seven slot tables in memory, laid out as a slot holds them in the file.
inline std::vector<uint8_t> tables_image() {
    std::vector<uint8_t> out;
    auto add = [&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); };
    add(c1, CITY_COUNT * C1_SIZE);
    add(c2, CITY_COUNT * C2_SIZE);
    add(bs, RULER_COUNT * BS_SIZE);
    add(b1, GENERAL_COUNT * B1_SIZE);
    add(b2, GENERAL_COUNT * B2_SIZE);
    add(b3, GENERAL_COUNT * B3_SIZE);
    for (uint16_t owner : item_bn) {
        out.push_back(static_cast<uint8_t>(owner));
        out.push_back(static_cast<uint8_t>(owner >> 8));
    }
    return out;
}

// Start-up's output without the line in plain words that follows an original line for a file
// that cannot be opened (tests/place_advice_test.cpp checks those lines).
inline std::string original_lines(const std::string& out) {
    const std::string advice = "zvedit looked in ";
    size_t at = out.rfind(advice);
    if (at == std::string::npos || (at > 0 && out[at - 1] != '\n')) return out;
    size_t end = out.find('\n', at);
    return end == out.size() - 1 ? out.substr(0, at) : out;
}

// Screen line (0-based) as UTF-8.
inline std::string line(const con::Screen& s, int l) {
    return con::line_utf8(s, l);
}

// A scratch folder, removed with everything in it at the end of the test.
class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Every byte of the loaded slot tables changed, so a store touches every byte of them.
inline void invert_tables() {
    for (auto [table, bytes] : {std::pair{c1, CITY_COUNT * C1_SIZE},
                                {c2, CITY_COUNT * C2_SIZE},
                                {bs, RULER_COUNT * BS_SIZE},
                                {b1, GENERAL_COUNT * B1_SIZE},
                                {b2, GENERAL_COUNT * B2_SIZE},
                                {b3, GENERAL_COUNT * B3_SIZE}})
        for (int i = 0; i < bytes; ++i)
            table[i] = static_cast<uint8_t>(~table[i]);
    for (uint16_t& owner : item_bn)
        owner = static_cast<uint16_t>(~owner);
}

} // namespace zvtest
