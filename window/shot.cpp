/*
 * Runs the program in a real window fed from a key script and saves a picture of the result.
 * Arguments, font and window are checked in turn, each failure giving a message and a status. The
 * picture is taken inside read_key, when the program asks for one key more than the script holds,
 * and the process ends there.
 */
#include "window/shot.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/script.h"
#include "pixels/unifont.h"
#include "window/window_frontend.h"

namespace {

constexpr int SHOT_SCALE = 2;
constexpr int EXIT_USAGE = 2;

// The window front end with keys from a script; when they run out, the window is saved.
class ShotFrontend final : public win::WindowFrontend {
  public:
    ShotFrontend(const pix::Unifont& font, std::vector<KeyEvent> keys, const char* out)
        : WindowFrontend(font), keys_(std::move(keys)), out_(out) {}

    std::optional<KeyEvent> read_key() override {
        if (next_ < keys_.size()) return keys_[next_++];
        redraw(true); // blinking cells and the cursor in their visible phase, whatever the clock
        if (!save_png(out_, true)) {
            std::fprintf(stderr, "zvshot: cannot write %s\n", out_);
            end(EXIT_STARTUP_FAILURE);
        }
        // Must not return: with the script used up there is no KeyEvent to give back.
        end(EXIT_NORMAL);
    }

  private:
    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    const char* out_;
};

} // namespace

namespace win {

int run_shot(void (*program)(), int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zvshot FOLDER OUT.png KEYS\n");
        return EXIT_USAGE;
    }
    std::string error;
    std::vector<KeyEvent> keys = con::parse_keys(argv[3], &error);
    if (!error.empty()) {
        std::fprintf(stderr, "zvshot: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    const char* path = pix::find_unifont(pix::UNIFONT_PATHS, pix::UNIFONT_PATH_COUNT);
    static pix::Unifont font;
    // With no path the load is not tried, so error is still empty in the message.
    if (path == nullptr || !pix::load_unifont(path, font, &error)) {
        std::fprintf(stderr, "zvshot: no usable GNU Unifont (unifont_jp.hex) %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    // Static, like the font it is built on, so both outlive this call's locals.
    static ShotFrontend window(font, std::move(keys), argv[2]);
    if (!window.open(SHOT_SCALE, &error)) {
        std::fprintf(stderr, "zvshot: cannot open a window: %s\n", error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    set_file_folder(argv[1]);
    con::set_frontend(&window);
    program();
    window.end(EXIT_NORMAL);
}

} // namespace win
