// Seed images for fuzz_image: a small FAT12 volume of 256-byte sectors holding a folder with
// the two game files (one of them in two pieces), a label, a long-name and a deleted entry,
// bare and in each container and partition table the reader knows.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

void write_image_seeds(const std::filesystem::path& folder);

// One seed file written whole; false when it could not be.
bool write_seed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
