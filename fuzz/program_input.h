// How a fuzz input becomes a save file image and a key script, and back (for seed inputs).
//
// Input: a patch count, that many patches of four bytes (a file offset in three bytes, little
// endian, taken modulo the file size, then the byte to put there), then one byte a key: the
// key of `keys` at that byte modulo their count. A short patch ends the patches.
#pragma once
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/script.h"

namespace fuzzin {

// Keys the fuzzer types: every key some screen uses, with and without modifiers, the menus'
// digits and answers, keys that only share a character code with them, and keys no screen
// uses. The ones that open and leave screens are there more than once.
inline constexpr const char* keys[] = {
    "Up",       "Down",    "Left",     "Right",   "RollUp",   "RollDown", "Return",    "Esc",
    "Space",    "S-Left",  "S-Right",  "C-Left",  "C-Right",  "G-Left",   "G-Right",   "CS-Left",
    "CS-Right", "GS-Left", "GS-Right", "CG-Left", "CG-Right", "CGS-Left", "CGS-Right", "S-Up",
    "C-Down",   "S-Space", "G-Return", "0",       "1",        "2",        "3",         "4",
    "5",        "6",       "7",        "8",       "9",        "y",        "n",         "Y",
    "N",        "x",       "a",        "0x7F00",  "0x0031",   "0x2F1B",   "0x0079",    "Esc",
    "Esc",      "Esc",     "Return",   "Return",  "Down",     "Down",     "Down",      "Right",
    "Right",    "Left",    "Up",       "Space",   "1",        "3",        "4",         "0",
};
constexpr size_t KEY_COUNT = std::size(keys);
constexpr size_t PATCH_SIZE = 4;
constexpr size_t MAX_KEYS = 1500; // enough to visit every screen; keeps one run short

struct Patch {
    uint32_t offset;
    uint8_t value;
};

constexpr size_t MAX_PATCHES = 255;

// The patches after their count, from `pos`, which is moved past them.
inline std::vector<Patch> read_patches(const uint8_t* data, size_t size, size_t* pos) {
    std::vector<Patch> out;
    size_t count = *pos < size ? data[(*pos)++] : 0;
    for (size_t i = 0; i < count && *pos + PATCH_SIZE <= size; ++i, *pos += PATCH_SIZE)
        out.push_back(
            {static_cast<uint32_t>(data[*pos] | data[*pos + 1] << 8 | data[*pos + 2] << 16),
             data[*pos + 3]});
    return out;
}

// Their count (the first MAX_PATCHES) and each patch, as read_patches reads them.
inline void append_patches(std::vector<uint8_t>& out, const std::vector<Patch>& patches) {
    size_t count = patches.size() < MAX_PATCHES ? patches.size() : MAX_PATCHES;
    out.push_back(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const Patch& p = patches[i];
        out.insert(out.end(), {static_cast<uint8_t>(p.offset), static_cast<uint8_t>(p.offset >> 8),
                               static_cast<uint8_t>(p.offset >> 16), p.value});
    }
}

struct ProgramInput {
    std::vector<uint8_t> image;
    std::string script;
    bool says_yes = false; // some key's character code answers the store prompt with yes
};

// Whether each of `keys` answers yes, worked out once.
inline const std::vector<bool>& yes_keys() {
    static const std::vector<bool> yes = [] {
        std::vector<bool> v;
        for (const char* key : keys) {
            std::vector<KeyEvent> ev = con::parse_keys(key);
            uint8_t c = ev.empty() ? 0 : key_char(ev[0].key);
            v.push_back(c == 'y' || c == 'Y');
        }
        return v;
    }();
    return yes;
}

// Decode into `in`, whose buffers are reused from one input to the next.
inline void decode(const uint8_t* data, size_t size, const std::vector<uint8_t>& base,
                   ProgramInput& in) {
    in.image.assign(base.begin(), base.end());
    in.script.clear();
    in.says_yes = false;
    size_t pos = 0;
    for (const Patch& p : read_patches(data, size, &pos))
        in.image[p.offset % in.image.size()] = p.value;
    for (size_t n = 0; pos < size && n < MAX_KEYS; ++pos, ++n) {
        size_t k = data[pos] % KEY_COUNT;
        in.says_yes = in.says_yes || yes_keys()[k];
        in.script += keys[k];
        in.script += ' ';
    }
}

// The input that decodes to these patches (the first MAX_PATCHES) and keys; a key not in
// `keys` is left out.
inline std::vector<uint8_t> encode(const std::vector<Patch>& patches,
                                   const std::vector<std::string>& script) {
    std::vector<uint8_t> out;
    append_patches(out, patches);
    for (const std::string& key : script)
        for (size_t k = 0; k < KEY_COUNT; ++k)
            if (key == keys[k]) {
                out.push_back(static_cast<uint8_t>(k));
                break;
            }
    return out;
}

} // namespace fuzzin
