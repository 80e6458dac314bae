// The C allocator of this process, replaced by one that counts and hands the work to the C
// library's own: every operator new of the C++ library comes through here too.
#include "bench/alloc_count.h"

#include <cerrno>
#include <cstddef>

#include "bench/libc_alloc.h"

namespace {
bool counting = false;
uint64_t count = 0;

void note() {
    if (counting) ++count;
}
} // namespace

namespace bench {
void alloc_counting(bool on) {
    counting = on;
}
uint64_t alloc_count() {
    return count;
}
} // namespace bench

extern "C" {

void* malloc(size_t size) {
    note();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    note();
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
    note();
    return __libc_realloc(p, size);
}

void free(void* p) {
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    note();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
