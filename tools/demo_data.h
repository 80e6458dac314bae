// Synthetic, deterministic demo data: a SAVEDATA.ZV and a FONT.ZV made from a seed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr uint32_t DEFAULT_SEED = 98;

std::vector<uint8_t> make_save(uint32_t seed = DEFAULT_SEED);
std::vector<uint8_t> make_font(uint32_t seed = DEFAULT_SEED);

// Write SAVEDATA.ZV and FONT.ZV into a folder; false when a file cannot be written.
bool write_files(const std::string& folder, uint32_t seed = DEFAULT_SEED);

} // namespace demo
