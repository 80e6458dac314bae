// zvframes FOLDER OUT KEYS [ARGUMENTS]: run the editor in FOLDER, with the command line
// ARGUMENTS (a PLACE such as a disk image there) and the key script KEYS (as the tests write
// them), drawing every frame it shows with the window's renderer and GNU Unifont from the
// unifont package. OUT gets each frame as 640 x 400 colour numbers, the visible blink phase and
// then the hidden one. The program's standard output and error go to ours; the exit status is
// the program's (3 when the keys ran out).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/start.h"
#include "console/platform.h"
#include "console/script.h"
#include "console/sjis.h"
#include "pixels/render.h"
#include "pixels/unifont.h"

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int FIRST_ARGUMENT = 4;
constexpr size_t STDOUT_BYTES = 2048;

class FramesFrontend final : public con::Frontend {
  public:
    FramesFrontend(const pix::Unifont& font, std::vector<KeyEvent> keys, FILE* out)
        : font_(font), keys_(std::move(keys)), out_(out), dots_(std::make_unique<pix::Frame>()) {}

    void present(const con::Screen& s) override {
        for (bool blink_on : {true, false}) {
            pix::render_screen(s, font_, blink_on, *dots_);
            if (std::fwrite(dots_->data(), dots_->size(), 1, out_) != 1) failed_ = true;
        }
    }
    std::optional<KeyEvent> read_key() override {
        if (next_ < keys_.size()) return keys_[next_++];
        end(EXIT_SCRIPT_ENDED);
    }
    void restore() override {}
    void write_stdout(const char* text) override {
        char utf8[STDOUT_BYTES];
        con::stdout_text_utf8(text, utf8, sizeof utf8);
        std::fputs(utf8, stdout);
    }
    [[noreturn]] void end(int status) override {
        if (std::fclose(out_) != 0 || failed_) {
            std::fprintf(stderr, "zvframes: cannot write the frames\n");
            std::exit(EXIT_FAILURE);
        }
        std::fflush(stdout);
        std::exit(status);
    }

  private:
    const pix::Unifont& font_;
    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    FILE* out_;
    bool failed_ = false;
    std::unique_ptr<pix::Frame> dots_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < FIRST_ARGUMENT) {
        std::fprintf(stderr, "usage: zvframes FOLDER OUT KEYS [ARGUMENTS]\n");
        return EXIT_USAGE;
    }
    std::string error;
    std::vector<KeyEvent> keys = con::parse_keys(argv[3], &error);
    if (!error.empty()) {
        std::fprintf(stderr, "zvframes: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    const char* path = pix::find_unifont(pix::UNIFONT_PATHS, pix::UNIFONT_PATH_COUNT);
    static pix::Unifont font;
    if (path == nullptr || !pix::load_unifont(path, font, &error)) {
        std::fprintf(stderr, "zvframes: no usable GNU Unifont (unifont_jp.hex) %s\n",
                     error.c_str());
        return EXIT_STARTUP_FAILURE;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "zvframes: cannot write %s\n", argv[2]);
        return EXIT_STARTUP_FAILURE;
    }
    static FramesFrontend frames(font, std::move(keys), out);
    con::set_frontend(&frames);
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "zvframes: no folder %s\n", argv[1]);
        frames.end(EXIT_USAGE);
    }
    // The arguments after KEYS, as a command line whose program name KEYS stands in for.
    int status = prepare_start("zvedit", argc - FIRST_ARGUMENT + 1, argv + FIRST_ARGUMENT - 1);
    if (status != START_GO_ON) frames.end(status);
    zv_main();
}
