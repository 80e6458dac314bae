// How a fuzz input becomes fuzz_roundtrip's place, slot, set words and patches, and back (for
// seed inputs).
//
// Input: a header of HEADER_SIZE bytes (the place, the slot, the flags, set's table, the store
// call struck, three assignments and a condition of four bytes each: a column, how, a value
// and a byte for numbers), then the save's patches and an image's patches, each a count and
// that many patches of four bytes as fuzz_program's (a short patch ends them). A short header
// is read as if zeros followed.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "app/table_io.h"
#include "fuzz/image_seeds.h"
#include "fuzz/program_input.h"
#include "save/slots.h"

namespace fuzzin {

constexpr uint8_t FLAG_SHIFT_JIS = 1;      // the CSVs in Shift-JIS
constexpr uint8_t FLAG_DRY_RUN = 2;        // set --dry-run first
constexpr uint8_t FLAG_STRIKE = 4;         // a call of a store fails
constexpr uint8_t FLAG_STRIKE_RESTORE = 8; // the store struck is restore's, not set's
constexpr uint8_t FLAG_CONDITION = 16;     // set --where the condition
constexpr int ASSIGNMENTS_SHIFT = 5;       // bits 5-6: assignments given, less one (at most 3)
constexpr uint8_t FLAG_EVERY_SLOT = 128;   // diff and check every slot, not the one
constexpr size_t ASSIGNMENTS_MAX = 3;
constexpr size_t WORD_SIZE = 4;
constexpr size_t HEADER_SIZE = 5 + (ASSIGNMENTS_MAX + 1) * WORD_SIZE;
constexpr int STRUCK_CALLS = 24;    // the first calls of a store, one of which is struck
constexpr size_t IMAGE_HEAD = 8192; // an image's patches fall in its first bytes

enum Header : size_t { AT_PLACE, AT_SLOT, AT_FLAGS, AT_TABLE, AT_STRIKE, AT_WORDS };

// Values that set's assignments and conditions take: bounds, numbers around them, words.
inline constexpr const char* VALUES[] = {
    "0",      "1",    "2",         "5",   "12",  "48",   "60",
    "99",     "100",  "101",       "255", "256", "999",  "65535",
    "65536",  "-1",   "max",       "min", "",    "x",    "80.0",
    "nobody", "火計", "戦車 連弩", "1e3", " 7",  "0x10", "99999999999999999999",
};
constexpr size_t VALUE_COUNT = std::size(VALUES);
inline constexpr const char* ASSIGN_OPS[] = {"=", "+=", "-="};
inline constexpr const char* COMPARE_OPS[] = {"=", "!=", "<", "<=", ">", ">=", "~"};

struct RoundTrip {
    int image_kind = -1; // -1: a folder
    int slot = 0;
    tio::Kind table = tio::Kind::cities;
    bool shift_jis = false, dry_run = false, strike_restore = false, every_slot = false;
    int strike_at = 0; // the store call struck, from 1; 0 for none
    std::vector<std::string> assignments, conditions;
    std::vector<uint8_t> save;
    std::vector<Patch> image_patches;
};

// "war=80": a column of the table, how and a value, from four bytes.
inline std::string set_word(tio::Kind kind, const uint8_t* w, const char* const* ops,
                            size_t op_count) {
    std::span<const tio::Column> cols = tio::columns(kind);
    std::string value;
    const size_t v = w[2] % (VALUE_COUNT + 2);
    if (v < VALUE_COUNT)
        value = VALUES[v];
    else
        value = std::to_string(v == VALUE_COUNT ? w[3] : w[3] * 257u);
    return std::string(cols[w[0] % cols.size()].name) + ops[w[1] % op_count] + value;
}

inline void decode_roundtrip(const uint8_t* data, size_t size, const std::vector<uint8_t>& base,
                             RoundTrip* in) {
    uint8_t h[HEADER_SIZE] = {};
    std::copy(data, data + std::min(size, HEADER_SIZE), h);
    const int places = static_cast<int>(IMAGE_KIND_COUNT) + 1;
    in->image_kind = h[AT_PLACE] % places - 1;
    in->slot = h[AT_SLOT] % SLOT_COUNT;
    in->table = tio::KINDS[h[AT_TABLE] % std::size(tio::KINDS)];
    const uint8_t flags = h[AT_FLAGS];
    in->shift_jis = (flags & FLAG_SHIFT_JIS) != 0;
    in->dry_run = (flags & FLAG_DRY_RUN) != 0;
    in->strike_restore = (flags & FLAG_STRIKE_RESTORE) != 0;
    in->every_slot = (flags & FLAG_EVERY_SLOT) != 0;
    in->strike_at = (flags & FLAG_STRIKE) != 0 ? h[AT_STRIKE] % STRUCK_CALLS + 1 : 0;
    in->assignments.clear();
    in->conditions.clear();
    const size_t assignments =
        std::min<size_t>((flags >> ASSIGNMENTS_SHIFT) % 4 + 1, ASSIGNMENTS_MAX);
    for (size_t i = 0; i < assignments; ++i)
        in->assignments.push_back(
            set_word(in->table, h + AT_WORDS + i * WORD_SIZE, ASSIGN_OPS, std::size(ASSIGN_OPS)));
    if ((flags & FLAG_CONDITION) != 0)
        in->conditions.push_back(set_word(in->table, h + AT_WORDS + ASSIGNMENTS_MAX * WORD_SIZE,
                                          COMPARE_OPS, std::size(COMPARE_OPS)));
    size_t pos = HEADER_SIZE;
    in->save.assign(base.begin(), base.end());
    for (const Patch& p : read_patches(data, size, &pos))
        in->save[p.offset % in->save.size()] = p.value;
    in->image_patches = in->image_kind < 0 ? std::vector<Patch>{} : read_patches(data, size, &pos);
}

// The input of that header, save patches and image patches.
inline std::vector<uint8_t> encode_roundtrip(const uint8_t (&header)[HEADER_SIZE],
                                             const std::vector<Patch>& save,
                                             const std::vector<Patch>& image = {}) {
    std::vector<uint8_t> out(std::begin(header), std::end(header));
    append_patches(out, save);
    append_patches(out, image);
    return out;
}

} // namespace fuzzin
