#include "app/start.h"

#include <cstdio>
#include <string>

#include "app/options.h"
#include "app/place_advice.h"
#include "console/platform.h"
#include "save/place.h"

namespace {

constexpr size_t MAX_OPERANDS = 2; // PLACE and the path inside an image

void print_usage(const char* program) {
    std::printf(
        "Usage: %s [--no-backup] [PLACE [PATH-IN-IMAGE]]\n"
        "Edit the ZORVAN save SAVEDATA.ZV, shown with the glyphs of FONT.ZV beside it.\n"
        "\n"
        "PLACE is where the two files are; without it, the current folder.\n"
        "  A folder: the files in it.\n"
        "  A PC-98 emulator's disk image: the folder inside that holds both files. Floppy\n"
        "  images: raw dumps (HDM, XDF, DUP, TFD, IMG...), FDI, D88/D98/88D, NFD (revision 0),\n"
        "  DIM; hard-disk images: HDI, NHD, THD and raw disks, with the PC-98 partition table;\n"
        "  and bare FAT12/FAT16 volume images. The container is told by its content.\n"
        "PATH-IN-IMAGE picks the folder when more than one holds the files, as /GAMES/ZORVAN\n"
        "  (any case, / or \\); without it such an image lists them and nothing is opened.\n"
        "\n"
        "  --no-backup  keep no copy of the save before the first store of a session\n"
        "  --help       show this text\n"
        "\n"
        "A store into an image writes only the bytes of the slot's tables, in place. Close the\n"
        "emulator, or eject the disk, before storing: an emulator that holds its own copy of\n"
        "the disk writes it back over the store when it closes.\n",
        program);
}

} // namespace

int prepare_start(const char* program, int argc, const char* const* argv, const char* more_usage) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    if (options.help) {
        print_usage(program);
        if (more_usage != nullptr) std::printf("\n%s", more_usage);
        return EXIT_NORMAL;
    }
    const std::vector<std::string>& operands = options.operands;
    if (operands.size() > MAX_OPERANDS) {
        std::fprintf(stderr, "%s: too many arguments; see %s --help\n", program, program);
        return EXIT_STARTUP_FAILURE;
    }
    apply_options(options);
    if (operands.empty()) return START_GO_ON; // the current folder, as ever
    Place place;
    if (!find_named_place(operands[0].c_str(), operands.size() > 1 ? operands[1].c_str() : nullptr,
                          &place, &error)) {
        std::fputs(error.c_str(), stderr);
        return EXIT_STARTUP_FAILURE;
    }
    use_place(place);
    return START_GO_ON;
}
