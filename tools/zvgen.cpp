// zvgen FOLDER [SEED]: write a demo SAVEDATA.ZV and FONT.ZV into FOLDER.
#include <cstdio>
#include <cstdlib>

#include "tools/demo_data.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zvgen FOLDER [SEED]\n");
        return 2;
    }
    uint32_t seed = argc == 3 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : demo::DEFAULT_SEED;
    if (!demo::write_files(argv[1], seed)) {
        std::fprintf(stderr, "zvgen: cannot write the demo files into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
