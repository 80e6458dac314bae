// The window front end: the emulated screen drawn dot for dot with SDL2, keys from SDL.
#pragma once
#include <SDL.h>
#include <array>
#include <memory>
#include <string>

#include "console/frontend.h"
#include "pixels/render.h"
#include "pixels/unifont.h"

namespace win {

constexpr int AUTO_SCALE = 0;

class WindowFrontend : public con::Frontend {
  public:
    explicit WindowFrontend(const pix::Unifont& font);
    ~WindowFrontend() override;
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    // Open the window at an integer scale (AUTO_SCALE: the largest that fits the display).
    bool open(int scale, std::string* error);
    // The window's title ("zvedit" until set), shown again after a screenshot's own.
    void set_title(const std::string& title);
    const std::string& title() const { return title_; }
    // What the window's title bar shows now (a screenshot's line for a while).
    std::string shown_title() const;

    void present(const con::Screen& s) override;
    std::optional<KeyEvent> read_key() override;
    void restore() override {}
    void write_stdout(const char* text) override;
    [[noreturn]] void end(int status) override;

    // Draw the last presented screen again in a blink phase (visible phase: true).
    void redraw(bool blink_on);
    // The window surface as a PNG file; replace false makes only a new file.
    bool save_png(const char* path, bool replace) const;

    // What the window shows: its surface, and where and how large the dots are on it.
    SDL_Surface* surface() const;
    int scale() const { return scale_; }
    int origin_x() const { return origin_x_; }
    int origin_y() const { return origin_y_; }

  protected:
    // Close the window and leave SDL; idempotent.
    void close();

  private:
    std::optional<KeyEvent> handle(const SDL_Event& e);
    [[noreturn]] void window_closed();
    void save_numbered_png();
    void blit();

    const pix::Unifont& font_;
    std::unique_ptr<pix::Frame> frame_;
    std::unique_ptr<con::Screen> shown_; // the screen of the last present, kept for redraws
    bool have_screen_ = false;
    bool blinks_ = false;
    SDL_Window* window_ = nullptr;
    bool sdl_started_ = false;
    std::string title_;
    bool title_changed_ = false;
    int scale_ = 1;
    int origin_x_ = 0;
    int origin_y_ = 0;
    uint8_t text_mods_ = 0; // modifiers of the key press a text input follows
    std::array<KeyEvent, SDL_TEXTINPUTEVENT_TEXT_SIZE> pending_{}; // keys of one text input
    size_t pending_head_ = 0;
    size_t pending_count_ = 0;
};

} // namespace win
