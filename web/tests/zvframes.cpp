// zvframes FOLDER OUT KEYS: run the editor on the files of FOLDER with the key script KEYS (as
// the tests write them), drawing every frame it shows with the window's renderer and GNU
// Unifont from the unifont package. OUT gets each frame as 640 x 400 colour numbers, the
// visible blink phase and then the hidden one. The program's standard output goes to ours;
// the exit status is the program's (3 when the keys ran out).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/platform.h"
#include "console/script.h"
#include "console/sjis.h"
#include "pixels/render.h"
#include "pixels/unifont.h"

namespace {

constexpr int EXIT_USAGE = 2;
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: zvframes FOLDER OUT KEYS\n");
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
    set_file_folder(argv[1]);
    con::set_frontend(&frames);
    zv_main();
}
