// Run the whole program on a key script in a folder, and read what it showed.
#pragma once
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "console/platform.h"
#include "console/script.h"
#include "console/sjis.h"
#include "save/slots.h"

namespace zvtest {

struct RunResult {
    int status = -1;
    std::string stdout_text;
    std::vector<con::Screen> frames; // the screen as shown at each key read
    con::Screen final_screen;
    size_t keys_read = 0;
    std::string script_error;
};

// Runs zv_main on the script with the files of `folder`; ends when the program ends or the
// script runs out (status EXIT_SCRIPT_ENDED).
inline RunResult run_zvedit(const std::string& folder, const std::string& script,
                            bool keep_frames = true) {
    RunResult r;
    std::vector<KeyEvent> keys = con::parse_keys(script, &r.script_error);
    static std::jmp_buf on_end;
    con::reset_screen();
    set_file_folder(folder.c_str());
    static con::ScriptFrontend* fe = nullptr;
    fe = new con::ScriptFrontend(std::move(keys), keep_frames, &on_end);
    con::set_frontend(fe);
    if (setjmp(on_end) == 0) zv_main();
    zv_abandon();
    r.status = fe->status();
    r.stdout_text = fe->stdout_text();
    r.frames = fe->frames();
    r.final_screen = con::screen();
    r.keys_read = fe->keys_read();
    con::set_frontend(nullptr);
    delete fe;
    fe = nullptr;
    return r;
}

// Runs one routine of the editor on a key script, on the screen as it is (tests set it up
// first). Returns the frames; `done` tells whether the routine returned before the keys ran out.
struct CallResult {
    bool done = false;
    std::vector<con::Screen> frames;
    size_t keys_read = 0;
};
template <typename Fn> CallResult call_with_keys(const std::string& script, Fn&& routine) {
    CallResult r;
    std::string error;
    std::vector<KeyEvent> keys = con::parse_keys(script, &error);
    static std::jmp_buf on_end;
    static con::ScriptFrontend* fe = nullptr;
    fe = new con::ScriptFrontend(std::move(keys), true, &on_end);
    con::set_frontend(fe);
    volatile bool done = false; // set between setjmp and a longjmp
    if (setjmp(on_end) == 0) {
        routine();
        done = true;
    }
    r.done = done;
    r.frames = fe->frames();
    r.keys_read = fe->keys_read();
    con::set_frontend(nullptr);
    delete fe;
    fe = nullptr;
    return r;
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

} // namespace zvtest
