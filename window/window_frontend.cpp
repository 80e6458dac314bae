/*
 * Shows the emulated screen in an SDL window and turns SDL events into the program's keys.
 * present() keeps a copy of the screen, redraw() renders that copy into a frame of colour numbers,
 * and blit() scales the frame onto the window surface. Thanks to the copy, read_key() can redraw
 * by itself while it waits, for a blink or an uncovered window. open() has to succeed before there
 * is anything to draw on or read from. Closing the window does not come back to the caller as a
 * key: it ends the process through end().
 */
#include "window/window_frontend.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/platform.h"
#include "window/keymap.h"
#include "window/png.h"

namespace win {
namespace {

constexpr const char* TITLE = "zvedit";
constexpr Uint32 BLINK_HALF_PERIOD_MS = 500; // blinking cells and the cursor: about 1 Hz
constexpr int RGB_BYTES = 3;
constexpr int MAX_SCREENSHOTS = 9999;
constexpr SDL_Keycode SCREENSHOT_KEY = SDLK_F12;

// The phase comes from the clock alone: on from 0 to 499 ms, off from 500 to 999 ms, and so on.
// Redraws for different reasons therefore agree without shared state.
bool blink_phase() {
    return (SDL_GetTicks64() / BLINK_HALF_PERIOD_MS) % 2 == 0;
}

Uint32 ms_to_phase_change() {
    // At 1200 ms this gives 500 - 200 = 300. The result runs from 1 to 500 and is never 0, so the
    // wait in read_key() does not turn into a busy loop.
    return BLINK_HALF_PERIOD_MS - static_cast<Uint32>(SDL_GetTicks64() % BLINK_HALF_PERIOD_MS);
}

int fitting_scale() {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
    // Division rounds down, so the smaller factor fits both ways. On a display smaller than the
    // screen the scale is still 1.
    return std::max(1, std::min(r.w / pix::DOTS_W, r.h / pix::DOTS_H));
}

// SDL falls back to drivers that show nothing when there is no display; only take one of them
// when SDL_VIDEODRIVER asks for it (tests, screenshots).
bool driver_shows_nothing() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return true;
    bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return invisible && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0);
}

bool redraw_event(Uint8 event) {
    return event == SDL_WINDOWEVENT_EXPOSED || event == SDL_WINDOWEVENT_SIZE_CHANGED ||
           event == SDL_WINDOWEVENT_RESTORED || event == SDL_WINDOWEVENT_SHOWN;
}

void put_pixel(Uint8* p, int bytes, Uint32 value) {
    // A byte copy needs no alignment, which matters for pixels of 3 bytes.
    std::memcpy(p, &value, bytes);
}

} // namespace

// The font is held by reference and must outlive the front end.
WindowFrontend::WindowFrontend(const pix::Unifont& font)
    : font_(font), frame_(std::make_unique<pix::Frame>()), shown_(std::make_unique<con::Screen>()),
      title_(TITLE) {}

// May be called before open(), which creates the window with the title kept here. The flag is
// cleared because the bar now shows the right title.
void WindowFrontend::set_title(const std::string& title) {
    title_ = title;
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
    title_changed_ = false;
}

std::string WindowFrontend::shown_title() const {
    return window_ != nullptr ? SDL_GetWindowTitle(window_) : "";
}

WindowFrontend::~WindowFrontend() {
    close();
}

bool WindowFrontend::open(int scale, std::string* error) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // Set before the later checks, so that close() shuts SDL down when one of them fails.
    sdl_started_ = true;
    if (driver_shows_nothing()) {
        if (error) *error = "no display to show it on";
        close();
        return false;
    }
    if (scale == AUTO_SCALE) scale = fitting_scale();
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               pix::DOTS_W * scale, pix::DOTS_H * scale, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
        // The message is copied before close(), whose SDL calls could replace it.
        if (error) *error = SDL_GetError();
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, pix::DOTS_W, pix::DOTS_H);
    SDL_StartTextInput();
    frame_->fill(pix::COLOUR_BLACK);
    blit();
    return true;
}

// The window goes before SDL does. Clearing the pointer and the flag makes a second call harmless,
// as when the destructor follows a failed open().
void WindowFrontend::close() {
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdl_started_) {
        SDL_Quit();
        sdl_started_ = false;
    }
}

SDL_Surface* WindowFrontend::surface() const {
    // Asked for anew on each use, because SDL replaces the surface when the window is resized and
    // an old pointer would dangle.
    return window_ != nullptr ? SDL_GetWindowSurface(window_) : nullptr;
}

void WindowFrontend::present(const con::Screen& s) {
    *shown_ = s;
    have_screen_ = true;
    // Remembered for read_key(), which wakes up for phase changes only if something on this screen
    // blinks.
    blinks_ = pix::screen_blinks(s);
    if (title_changed_) {
        SDL_SetWindowTitle(window_, title_.c_str());
        title_changed_ = false;
    }
    redraw(blink_phase());
}

void WindowFrontend::redraw(bool blink_on) {
    if (have_screen_)
        pix::render_screen(*shown_, font_, blink_on, *frame_);
    else
        frame_->fill(pix::COLOUR_BLACK);
    blit();
}

// The dots at the largest integer scale that fits the window, centred on black.
void WindowFrontend::blit() {
    SDL_Surface* ws = surface();
    if (ws == nullptr) return;
    // A window 2.5 times as wide and twice as high as the dots gets scale 2, with a quarter of the
    // dots' width left black on each side.
    scale_ = std::max(1, std::min(ws->w / pix::DOTS_W, ws->h / pix::DOTS_H));
    origin_x_ = std::max(0, (ws->w - pix::DOTS_W * scale_) / 2);
    origin_y_ = std::max(0, (ws->h - pix::DOTS_H * scale_) / 2);
    Uint32 mapped[pix::COLOURS];
    for (int c = 0; c < pix::COLOURS; ++c) {
        pix::Rgb rgb = pix::colour_rgb(static_cast<uint8_t>(c));
        mapped[c] = SDL_MapRGB(ws->format, rgb.r, rgb.g, rgb.b);
    }
    SDL_FillRect(ws, nullptr, mapped[pix::COLOUR_BLACK]);
    if (SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) != 0) return;
    int bytes = ws->format->BytesPerPixel;
    // In a window smaller than the dots at scale 1 these limits cut the picture off at the edge,
    // so no pixel is written outside the surface.
    int rows = std::min(pix::DOTS_H * scale_, ws->h - origin_y_);
    int cols = std::min(pix::DOTS_W * scale_, ws->w - origin_x_);
    for (int y = 0; y < rows; ++y) {
        // Rows are stepped by pitch and not by width, since a surface row may end in padding.
        Uint8* p =
            static_cast<Uint8*>(ws->pixels) + (origin_y_ + y) * ws->pitch + origin_x_ * bytes;
        // At scale 2 the pixel rows 0 and 1 both take dot row 0, and columns repeat in the same
        // way.
        const uint8_t* dots = &(*frame_)[(y / scale_) * pix::DOTS_W];
        for (int x = 0; x < cols; ++x, p += bytes)
            put_pixel(p, bytes, mapped[dots[x / scale_]]);
    }
    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    SDL_UpdateWindowSurface(window_);
}

std::optional<KeyEvent> WindowFrontend::read_key() {
    for (;;) {
        // One text input can carry several characters. They are handed out before the next event
        // is taken, which keeps the keys in order.
        if (pending_head_ < pending_count_) return pending_[pending_head_++];
        SDL_Event e;
        int got = blinks_ ? SDL_WaitEventTimeout(&e, static_cast<int>(ms_to_phase_change()))
                          : SDL_WaitEvent(&e);
        // While something blinks, 0 is the normal timeout at a phase change and calls for a
        // redraw.
        if (got == 0) {
            if (!blinks_) return std::nullopt; // the event queue failed: input has ended
            redraw(blink_phase());
            continue;
        }
        if (std::optional<KeyEvent> key = handle(e)) return key;
    }
}

std::optional<KeyEvent> WindowFrontend::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        // Does not return, so control never runs on into the next case.
        window_closed();
    case SDL_WINDOWEVENT:
        if (redraw_event(e.window.event)) redraw(blink_phase());
        break;
    case SDL_KEYDOWN:
        // A text event carries no modifiers, so those of the key press before it are kept for its
        // characters.
        text_mods_ = pc98_mods(e.key.keysym.mod);
        if (e.key.keysym.sym == SCREENSHOT_KEY) {
            save_numbered_png();
            break;
        }
        // One press of a character key can raise both a key event and a text event. key_from_sdl
        // and keys_from_text must divide the keys so that the program sees each press once.
        return key_from_sdl(e.key.keysym.sym, e.key.keysym.mod);
    case SDL_TEXTINPUT:
        // Overwriting from the start loses nothing: read_key() takes a new event only when the
        // pending keys are used up.
        pending_count_ = keys_from_text(e.text.text, text_mods_, pending_.data(), pending_.size());
        pending_head_ = 0;
        break;
    default:
        break;
    }
    return std::nullopt;
}

void WindowFrontend::window_closed() {
    write_stdout("zvedit: the window was closed; the open slot was not stored\n");
    end(EXIT_WINDOW_CLOSED);
    std::abort(); // a front end whose end() returned
}

void WindowFrontend::write_stdout(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void WindowFrontend::end(int status) {
    // std::exit does not destroy local objects, so the window is closed here and not left to the
    // destructor.
    close();
    std::fflush(stdout);
    std::exit(status);
}

bool WindowFrontend::save_png(const char* path, bool replace) const {
    SDL_Surface* ws = surface();
    if (ws == nullptr) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(ws->w) * ws->h * RGB_BYTES);
    if (SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) != 0) return false;
    int bytes = ws->format->BytesPerPixel;
    uint8_t* out = rgb.data();
    for (int y = 0; y < ws->h; ++y) {
        const Uint8* p = static_cast<const Uint8*>(ws->pixels) + y * ws->pitch;
        for (int x = 0; x < ws->w; ++x, p += bytes, out += RGB_BYTES) {
            // Pixels may have fewer than 4 bytes; the bytes that memcpy leaves alone must be zero.
            Uint32 value = 0;
            std::memcpy(&value, p, bytes);
            SDL_GetRGB(value, ws->format, &out[0], &out[1], &out[2]);
        }
    }
    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    return write_png_file(path, ws->w, ws->h, rgb.data(), replace);
}

// F12: the window into the next free zvedit-N.png of the file folder; the title tells.
void WindowFrontend::save_numbered_png() {
    char path[1024];
    char title[1100];
    for (int n = 1; n <= MAX_SCREENSHOTS; ++n) {
        std::snprintf(path, sizeof path, "%s/zvedit-%d.png", file_folder(), n);
        if (save_png(path, false)) {
            std::snprintf(title, sizeof title, "%s - saved %s", TITLE, path);
            SDL_SetWindowTitle(window_, title);
            title_changed_ = true;
            return;
        }
        // EEXIST means that the number is taken, so the next one is tried. Any other error would
        // most likely meet every number, so the search stops.
        if (errno != EEXIST) break;
    }
    SDL_SetWindowTitle(window_, "zvedit - the screenshot could not be saved");
    // As after a success, the flag makes the next present() put the program's title back.
    title_changed_ = true;
}

} // namespace win
