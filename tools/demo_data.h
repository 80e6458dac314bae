// Synthetic, deterministic demo data: a SAVEDATA.ZV and a FONT.ZV made from a seed.
//
// The same seed gives the same bytes on every host. Every byte the editor does not interpret
// (file head, the bytes after each summary, unused record bytes, status bits 3-15, the bits of
// formations and weapons outside the named ones, the bytes after a text's NUL, the whole of
// an empty slot but its year) is seeded noise, so a round trip that loses a byte shows.
//
// The slot plan is the same for every seed; the names and values change with the seed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr uint32_t DEFAULT_SEED = 98;

// What each of the ten slots holds.
struct SlotPlan {
    bool saved;   // false: year 0, the slot menu shows it as never saved
    int generals; // present generals
    int rulers;   // present rulers
};
constexpr SlotPlan SLOT_PLAN[10] = {
    {true, 260, 14}, // 0: a typical game
    {true, 400, 21}, // 1: every general and every ruler present
    {false, 0, 0},   // 2: empty
    {true, 12, 3},   // 3: few generals (less than a list page)
    {true, 0, 0},    // 4: saved, but no general and no ruler present
    {false, 0, 0},   // 5: empty
    {true, 21, 4},   // 6: exactly 21 generals
    {true, 180, 9},  // 7: a typical game
    {false, 0, 0},   // 8: empty
    {true, 320, 17}, // 9: a typical game
};
constexpr int SLOT_TYPICAL = 0;
constexpr int SLOT_ALL = 1;
constexpr int SLOT_EMPTY = 2;
constexpr int SLOT_FEW = 3;
constexpr int SLOT_NONE = 4;
constexpr int SLOT_21 = 6;

// In every slot with generals, items 13 and 25 (the names with user-defined characters) have
// owners, at least one present general stands in no city (location above 47), and some
// governors, advisors and item owners are 0xFFFF. Every link names a present record.

// The seeded generator (splitmix64), for tests that want noise of their own.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next();
    // Uniform in lo..hi, both included.
    uint32_t range(uint32_t lo, uint32_t hi);
};

std::vector<uint8_t> make_save(uint32_t seed = DEFAULT_SEED);
std::vector<uint8_t> make_font(uint32_t seed = DEFAULT_SEED);

// Write SAVEDATA.ZV and FONT.ZV into a folder (made if missing); false when a file cannot be
// written.
bool write_files(const std::string& folder, uint32_t seed = DEFAULT_SEED);

} // namespace demo
