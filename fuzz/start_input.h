// How a fuzz input becomes the editor's arguments for fuzz_start, and the places its words
// "@N" name.
//
// Input: the arguments, one after another, each ended by a NUL (the last one by the input's
// end); at most MAX_ARGS. A word of two characters "@N" is the path of place N - '0' modulo
// their count ("@0" to "@9", then "@:").
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli.h"
#include "fuzz/image_seeds.h"
#include "tests/harness.h"
#include "tools/demo_data.h"

namespace fuzzin {

enum StartPlace : size_t {
    PLACE_FOLDER,     // the two files (start-up runs here, so "." names it too)
    PLACE_IMAGE,      // a bare volume holding them
    PLACE_DISK_IMAGE, // an HDI holding them
    PLACE_IMAGE_PATH, // the folder inside the images that holds them
    PLACE_MISSING,    // nothing there
    PLACE_NO_FONT,    // a folder with the save alone
    PLACE_NOT_IMAGE,  // a file that is no disk image (the font)
    PLACE_EMPTY,      // an empty folder
    PLACE_CSV,        // an export of slot 3's generals
    PLACE_JSON,       // an export of slot 3's tables
    PLACE_COPY,       // another game's save, as a file (for restore --from)
    START_PLACE_COUNT,
};
constexpr size_t MAX_ARGS = 8;
constexpr char PLACE_MARK = '@';
constexpr size_t BARE_KIND = 0, HDI_KIND = 5; // of image_seeds' kinds
constexpr uint32_t OTHER_GAME = 7;            // the demo seed of the copy
constexpr int EXPORTED_SLOT = 3;

// What `zvedit export` writes for the slot of the folder's save.
inline void write_export(const std::string& folder, const std::string& to,
                         std::vector<std::string> options) {
    std::vector<std::string> args = {"export", folder, "--slot", std::to_string(EXPORTED_SLOT),
                                     "-o",     to};
    args.insert(args.end(), options.begin(), options.end());
    cli::Output io;
    cli::run(args, io);
}

// Makes the places under `root`; their paths (or words) by StartPlace.
inline std::vector<std::string> make_start_places(const std::string& root) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> save = demo::make_save(), font = demo::make_font();
    std::vector<std::string> p(START_PLACE_COUNT);
    p[PLACE_FOLDER] = root + "/game";
    demo::write_files(p[PLACE_FOLDER]);
    p[PLACE_IMAGE] = root + "/game.img";
    zvtest::write_file(p[PLACE_IMAGE], game_image(BARE_KIND, save, font, FULL_VOLUME));
    p[PLACE_DISK_IMAGE] = root + "/game.hdi";
    zvtest::write_file(p[PLACE_DISK_IMAGE], game_image(HDI_KIND, save, font, FULL_VOLUME));
    p[PLACE_IMAGE_PATH] = "/GAMES";
    p[PLACE_MISSING] = root + "/missing";
    p[PLACE_NO_FONT] = root + "/save-alone";
    fs::create_directories(p[PLACE_NO_FONT]);
    zvtest::write_file(p[PLACE_NO_FONT] + "/SAVEDATA.ZV", save);
    p[PLACE_NOT_IMAGE] = p[PLACE_FOLDER] + "/FONT.ZV";
    p[PLACE_EMPTY] = root + "/empty";
    fs::create_directories(p[PLACE_EMPTY]);
    p[PLACE_CSV] = root + "/generals.csv";
    write_export(p[PLACE_FOLDER], p[PLACE_CSV], {"--table", "generals"});
    p[PLACE_JSON] = root + "/slot.json";
    write_export(p[PLACE_FOLDER], p[PLACE_JSON], {});
    p[PLACE_COPY] = root + "/copy.zv";
    zvtest::write_file(p[PLACE_COPY], demo::make_save(OTHER_GAME));
    return p;
}

inline std::vector<std::string> start_args(const uint8_t* data, size_t size,
                                           const std::vector<std::string>& places) {
    std::vector<std::string> args;
    std::string word;
    for (size_t i = 0; i <= size && args.size() < MAX_ARGS; ++i) {
        if (i < size && data[i] != '\0') {
            word += static_cast<char>(data[i]);
            continue;
        }
        if (word.size() == 2 && word[0] == PLACE_MARK)
            word = places[static_cast<uint8_t>(word[1] - '0') % places.size()];
        args.push_back(word);
        word.clear();
    }
    return args;
}

} // namespace fuzzin
