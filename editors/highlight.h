// The row highlight of the lists: reverse set in the attribute plane through tvram while a key
// is awaited, cleared right after; no text is printed for it.
#pragma once
#include <cstdint>

// Wait for a key with `cells` cells from 0-based column `col` of 0-based screen line `line`
// shown reversed.
uint16_t read_key_highlighted(int line, int col, int cells);
