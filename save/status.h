// How a step of save/ (or disk/) went: ok, or the one line to show, the step that failed and
// its errno. Lower rooms hand it up; only app/ prints it or ends the program.
#pragma once
#include <string>

struct SaveStatus {
    bool ok = true;
    std::string line;      // the line to show, with its newlines, when not ok (or a notice)
    const char* step = ""; // the step that failed: "open", "pread", "rename", ...
    int error = 0;         // errno of the failing call, or 0

    static SaveStatus fine() { return {}; }
    static SaveStatus failed(std::string line, const char* step = "", int error = 0) {
        return {false, std::move(line), step, error};
    }
    explicit operator bool() const { return ok; }
};
