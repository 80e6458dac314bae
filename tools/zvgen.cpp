// zvgen FOLDER [SEED]: write a demo SAVEDATA.ZV and FONT.ZV into FOLDER (made if missing).
// A first argument starting with '-' (such as --help) is not taken for a folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/demo_data.h"

namespace {

bool parse_seed(const char* text, uint32_t& seed) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != 0 || text[0] == '-' || v > UINT32_MAX) return false;
    seed = static_cast<uint32_t>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    uint32_t seed = demo::DEFAULT_SEED;
    if (argc < 2 || argc > 3 || argv[1][0] == '-' || (argc == 3 && !parse_seed(argv[2], seed))) {
        std::fprintf(stderr, "Usage: zvgen FOLDER [SEED]\n");
        return 2;
    }
    if (!demo::write_files(argv[1], seed)) {
        std::fprintf(stderr, "zvgen: cannot write the demo files into %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s/SAVEDATA.ZV and %s/FONT.ZV (seed %u)\n", argv[1], argv[1], seed);
    return 0;
}
