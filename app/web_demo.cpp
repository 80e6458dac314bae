// The demo save for the page: zvgen's generator, compiled into the editor's program.
#include <emscripten.h>
#include <vector>

#include "tools/demo_data.h"

namespace {

constexpr int DEMO_SAVE = 0; // SAVEDATA.ZV
constexpr int DEMO_FONT = 1; // FONT.ZV

std::vector<uint8_t>& demo_bytes() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

} // namespace

// Makes one of the demo's files as zvgen does with its default seed (0: SAVEDATA.ZV, 1:
// FONT.ZV, else none); returns where its bytes are, kept until the next call, zv_demo_size
// their count.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* zv_demo_file(int which) {
    demo_bytes().clear();
    if (which == DEMO_SAVE) demo_bytes() = demo::make_save();
    if (which == DEMO_FONT) demo_bytes() = demo::make_font();
    return demo_bytes().data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int zv_demo_size() {
    return static_cast<int>(demo_bytes().size());
}
