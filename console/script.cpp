/*
 * Turns a key script into a list of key events and plays that list to the program as its keyboard.
 * Parsing splits on blanks, strips a repeat count, then resolves modifiers and the key name, and
 * one bad token discards the whole list. During a run, next_ is the position in the list and also
 * the count of keys read that both callbacks receive.
 */
#include "console/script.h"

#include <cstdlib>
#include <sstream>

#include "console/platform.h"

namespace con {
namespace {

struct Named {
    const char* name;
    uint16_t key;
};
constexpr Named named_keys[] = {
    {"Esc", KEY_ESC},
    {"Return", KEY_RETURN},
    {"Enter", KEY_RETURN},
    {"Space", KEY_SPACE},
    {"Up", KEY_UP},
    {"Down", KEY_DOWN},
    {"Left", KEY_LEFT},
    {"Right", KEY_RIGHT},
    {"RollUp", KEY_ROLL_UP},
    {"PgDn", KEY_ROLL_UP},
    {"RollDown", KEY_ROLL_DOWN},
    {"PgUp", KEY_ROLL_DOWN},
};

bool parse_key(const std::string& tok, KeyEvent& ev) {
    std::string name = tok;
    ev = KeyEvent{};
    size_t dash = tok.find('-');
    // A dash is a separator only with text on both sides, so "-" alone stays a character key and
    // "S--" is SHIFT with "-".
    if (dash != std::string::npos && dash > 0 && dash + 1 < tok.size()) {
        std::string mods = tok.substr(0, dash);
        if (mods.find_first_not_of("SCG") == std::string::npos) {
            for (char m : mods)
                ev.mods |= m == 'S' ? MOD_SHIFT : m == 'C' ? MOD_CTRL : MOD_GRPH;
            name = tok.substr(dash + 1);
        }
    }
    for (const Named& n : named_keys)
        if (name == n.name) {
            ev.key = n.key;
            return true;
        }
    // Needs a digit after "0x"; the end check rejects trailing junk, and values over 0xFFFF fail
    // rather than being cut to 16 bits.
    if (name.size() > 2 && name[0] == '0' && name[1] == 'x') {
        char* end = nullptr;
        unsigned long v = std::strtoul(name.c_str() + 2, &end, 16);
        if (*end != 0 || v > 0xFFFF) return false;
        ev.key = static_cast<uint16_t>(v);
        return true;
    }
    if (name.size() == 1) {
        ev.key = pc98_key_for_char(static_cast<uint8_t>(name[0]));
        return ev.key != 0;
    }
    return false;
}

} // namespace

std::vector<KeyEvent> parse_keys(const std::string& script, std::string* error) {
    std::vector<KeyEvent> keys;
    std::istringstream in(script);
    std::string tok;
    while (in >> tok) {
        int count = 1;
        size_t star = tok.find('*');
        // A lone "*" is the key itself, not a repeat.
        if (star != std::string::npos && tok.size() > 1) {
            std::string left = tok.substr(0, star), right = tok.substr(star + 1);
            bool left_num =
                !left.empty() && left.find_first_not_of("0123456789") == std::string::npos;
            bool right_num =
                !right.empty() && right.find_first_not_of("0123456789") == std::string::npos;
            // The count on the left wins, so "3*5" is the key "5" three times. If neither side
            // qualifies, as in "*3", the token stays whole and parse_key rejects it.
            if (left_num && !right.empty()) {
                count = std::atoi(left.c_str());
                tok = right;
            } else if (right_num && !left.empty()) {
                count = std::atoi(right.c_str());
                tok = left;
            }
        }
        KeyEvent ev;
        if (!parse_key(tok, ev)) {
            if (error) *error = "unknown key: " + tok;
            return {};
        }
        // A count of 0 adds nothing, though the key name must still be valid.
        keys.insert(keys.end(), static_cast<size_t>(count), ev);
    }
    return keys;
}

void ScriptFrontend::present(const Screen& s) {
    if (options_.keep_frames) frames_.push_back(s);
    if (options_.on_present) options_.on_present(s, next_);
}

std::optional<KeyEvent> ScriptFrontend::read_key() {
    if (options_.before_key) options_.before_key(next_);
    // end() throws, so the index below is never out of range and this front end never returns an
    // empty optional.
    if (next_ >= keys_.size()) end(EXIT_SCRIPT_ENDED);
    return keys_[next_++];
}

void ScriptFrontend::end(int status) {
    throw ScriptEnd{status};
}

uint8_t hw_attr(const Screen& s, int line, int col) {
    return static_cast<uint8_t>(s.attr[cell_index(line, col)]);
}

} // namespace con
