// Heap allocations of the whole bench process, counted by the allocator replaced in it.
#pragma once
#include <cstdint>

namespace bench {

// Allocations (malloc, calloc, realloc, aligned forms, so also every operator new) made while
// counting was on.
void alloc_counting(bool on);
uint64_t alloc_count();

} // namespace bench
