// The page's frames drawn by changed cells: each frame, put only inside its rectangles over the
// frame before, gives the window renderer's dots in both blink phases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pixels/unifont.h"
#include "tests/harness.h"
#include "tools/demo_data.h"
#include "web/frame_painter.h"

namespace {

using web::CellSet;

// The font is loaded on the first call, by the initialiser of `loaded`, and then shared. If that
// fails, the expectation fails again in each later call.
const pix::Unifont& font() {
    static pix::Unifont f;
    static bool loaded = [] {
        const char* path = pix::find_unifont(pix::UNIFONT_PATHS, pix::UNIFONT_PATH_COUNT);
        std::string error;
        return path != nullptr && pix::load_unifont(path, f, &error);
    }();
    EXPECT_TRUE(loaded) << "GNU Unifont's Japanese build (unifont package) is needed";
    return f;
}

// A known start for the painter. The shift binds tighter than the `|`, so the colour number lands
// in its own bits beside HW_SHOWN.
con::Screen blank_screen() {
    con::Screen s;
    s.attr.fill(con::HW_SHOWN | pix::COLOUR_WHITE << con::HW_COLOUR_SHIFT);
    s.text.fill(' ');
    s.cursor_shape = con::CursorShape::hidden;
    return s;
}

// The cells come out in ascending index order, so an expected list must be written line by line,
// left to right.
std::vector<int> cells_of(const CellSet& set) {
    std::vector<int> out;
    for (int i = 0; i < con::CELLS; ++i)
        if (set.test(static_cast<size_t>(i))) out.push_back(i);
    return out;
}

struct ChangeCase {
    const char* what;
    void (*change)(con::Screen&);
    std::vector<int> cells; // empty with all: every cell
    bool all = false;
};

// Expected lists are exact: a cell marked without need fails as much as a missed one. A text
// change marks its neighbours within the line, so (3, 10) gives columns 9 to 11.
const ChangeCase CHANGE_CASES[] = {
    {"a character in the middle of a line: it and both neighbours",
     [](con::Screen& s) { s.text[con::cell_index(3, 10)] = 'A'; },
     {con::cell_index(3, 9), con::cell_index(3, 10), con::cell_index(3, 11)}},
    {"a character at a line's start: no neighbour on the line before",
     [](con::Screen& s) { s.text[con::cell_index(3, 0)] = 'A'; },
     {con::cell_index(3, 0), con::cell_index(3, 1)}},
    {"a character at a line's end: no neighbour on the next line",
     [](con::Screen& s) { s.text[con::cell_index(3, 79)] = 'A'; },
     {con::cell_index(3, 78), con::cell_index(3, 79)}},
    {"an attribute: that cell alone",
     [](con::Screen& s) { s.attr[con::cell_index(7, 40)] |= con::HW_REVERSE; },
     {con::cell_index(7, 40)}},
    {"the cursor shown: its cell",
     [](con::Screen& s) {
         s.cursor_shape = con::CursorShape::block;
         s.cursor_x = 5;
         s.cursor_y = 2;
     },
     {con::cell_index(2, 5)}},
    {"a user-defined glyph: every cell",
     [](con::Screen& s) { s.glyphs[4].registered = true; },
     {},
     true},
    {"nothing", [](con::Screen&) {}, {}},
};

TEST(FramePainter, ChangedCellsAreTheCellsThatCanLookDifferent) {
    for (const ChangeCase& c : CHANGE_CASES) {
        con::Screen before = blank_screen();
        con::Screen now = before;
        c.change(now);
        CellSet got = web::changed_cells(before, now);
        if (c.all)
            EXPECT_TRUE(got.all()) << c.what;
        else
            EXPECT_EQ(cells_of(got), c.cells) << c.what;
    }
}

// Only the cursor's line changes, from 1 to 20. The old cell must be marked too, or the cursor's
// dots would stay behind there.
TEST(FramePainter, TheCursorMovedMarksWhereItWasAndWhereItIs) {
    con::Screen before = blank_screen();
    before.cursor_shape = con::CursorShape::block;
    before.cursor_x = 1;
    before.cursor_y = 1;
    con::Screen now = before;
    now.cursor_y = 20;
    EXPECT_EQ(cells_of(web::changed_cells(before, now)),
              (std::vector<int>{con::cell_index(1, 1), con::cell_index(20, 1)}));
}

TEST(FramePainter, RectanglesCoverEachRunOfLines) {
    CellSet cells;
    for (int i : {con::cell_index(2, 4), con::cell_index(3, 10), con::cell_index(9, 0)})
        cells.set(static_cast<size_t>(i));
    web::Rects r = web::cell_rects(cells);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(
        (std::vector<int>{r.at[0].x, r.at[0].y, r.at[0].w, r.at[0].h}),
        (std::vector<int>{4 * pix::CELL_W, 2 * pix::CELL_H, 7 * pix::CELL_W, 2 * pix::CELL_H}));
    EXPECT_EQ((std::vector<int>{r.at[1].x, r.at[1].y, r.at[1].w, r.at[1].h}),
              (std::vector<int>{0, 9 * pix::CELL_H, pix::CELL_W, pix::CELL_H}));
}

// The window renderer's dots as the painter's RGBA words.
web::RgbaFrame full_render(const con::Screen& s, bool blink_on) {
    static pix::Frame dots;
    pix::render_screen(s, font(), blink_on, dots);
    web::RgbaFrame out;
    for (size_t i = 0; i < dots.size(); ++i) {
        pix::Rgb c = pix::colour_rgb(dots[i]);
        // Copying bytes fixes the order in memory as red, green, blue, alpha, whatever the
        // machine's byte order.
        uint8_t bytes[4] = {c.r, c.g, c.b, 0xFF};
        std::memcpy(&out[i], bytes, sizeof bytes);
    }
    return out;
}

// `canvas` with the rectangles of `from` put over it, as the page's putImageData does.
void put_rects(web::RgbaFrame& canvas, const web::RgbaFrame& from, const web::Rects& rects) {
    // Both frames share one layout, so a dot keeps its index, y * DOTS_W + x. The right and bottom
    // edges are exclusive.
    for (int i = 0; i < rects.count; ++i) {
        const web::Rect& r = rects.at[i];
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                canvas[y * pix::DOTS_W + x] = from[y * pix::DOTS_W + x];
    }
}

size_t dots_differing(const web::RgbaFrame& a, const web::RgbaFrame& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Through the menus, the lists, the edit screens and their pickers, the item editor.
constexpr const char* TOUR =
    "0 3 Down*3 Up RollUp RollDown Return Right*3 S-Right Left Down*4 Return Down*2 Return Esc "
    "Esc Esc 1 3 Down*19 Down*3 RollUp*2 Up*25 Esc 0 4 Return Down*19 Down*4 Right Esc Esc "
    "0 1 Return Down Right*2 Esc Esc 0 2 Return Esc Esc Esc";

TEST(FramePainter, EveryFramePutByItsRectanglesIsTheRenderersInBothPhases) {
    zvtest::ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    zvtest::RunResult run = zvtest::run_zvedit(dir.path(), TOUR);
    ASSERT_EQ(run.script_error, "");
    ASSERT_GT(run.frames.size(), 60u);
    web::FramePainter painter(font());
    // A canvas kept in each phase, and one in the phase of the frame's parity, as the page
    // puts them (engine.js): the changed rectangles of the visible dots, then, in the hidden
    // phase, the blinking ones of the hidden dots; a blink shown again where it was hidden.
    auto visible = std::make_unique<web::RgbaFrame>();
    auto hidden = std::make_unique<web::RgbaFrame>();
    auto turns = std::make_unique<web::RgbaFrame>();
    size_t put = 0;
    for (size_t f = 0; f < run.frames.size(); ++f) {
        // update() comes first: the dots and blinking rectangles read below belong to the screen
        // last given to it. The canvases start as zeros, so the first frame's rectangles have to
        // paint the whole screen.
        const web::Rects& rects = painter.update(run.frames[f]);
        put_rects(*visible, painter.visible(), rects);
        put_rects(*hidden, painter.visible(), rects);
        // This follows the visible dots because the two sets of rectangles may overlap, and the
        // hidden dots must win.
        put_rects(*hidden, painter.hidden(), painter.blinking());
        bool turn_hidden = f % 2 == 1;
        put_rects(*turns, painter.visible(), rects);
        // The blinking rectangles are put in either phase: after frame 1 this canvas holds hidden
        // dots, and frame 2 must bring back the visible ones even in cells that did not change.
        put_rects(*turns, turn_hidden ? painter.hidden() : painter.visible(), painter.blinking());
        ASSERT_EQ(dots_differing(*visible, full_render(run.frames[f], true)), 0u) << "frame " << f;
        ASSERT_EQ(dots_differing(*hidden, full_render(run.frames[f], false)), 0u) << "frame " << f;
        ASSERT_EQ(dots_differing(*turns, full_render(run.frames[f], !turn_hidden)), 0u)
            << "frame " << f;
        // Only the changed rectangles are counted, not the blinking ones. With 61 frames of 640 x
        // 400 dots the limit below would be 7,808,000.
        for (int i = 0; i < rects.count; ++i)
            put += static_cast<size_t>(rects.at[i].w * rects.at[i].h);
    }
    // Most frames change a few lines: far less than the whole screen each time is put.
    EXPECT_LT(put, run.frames.size() * pix::DOTS_W * pix::DOTS_H / 2);
}

TEST(FramePainter, TheBlinkingRectanglesHoldEveryDotThatDiffersBetweenThePhases) {
    zvtest::ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    zvtest::RunResult run = zvtest::run_zvedit(dir.path(), TOUR);
    web::FramePainter painter(font());
    for (size_t f = 0; f < run.frames.size(); ++f) {
        painter.update(run.frames[f]);
        // Starts afresh from this frame's visible dots, so a blinking dot left out of the
        // rectangles cannot be masked by what an earlier frame put.
        auto shown = std::make_unique<web::RgbaFrame>(painter.visible());
        put_rects(*shown, painter.hidden(), painter.blinking());
        ASSERT_EQ(dots_differing(*shown, full_render(run.frames[f], false)), 0u) << "frame " << f;
    }
}

// Screens one after another, where blinking text and the cursor come, go and reach cells
// drawn while nothing blinked there.
const std::vector<void (*)(con::Screen&)> BLINK_STEPS = {
    [](con::Screen& s) {
        s.cursor_shape = con::CursorShape::block;
        s.cursor_x = 3;
        s.cursor_y = 9;
    },
    [](con::Screen& s) { s.text[con::cell_index(5, 10)] = 'A'; },
    [](con::Screen& s) {
        s.attr[con::cell_index(5, 2)] |= con::HW_BLINK;
        s.cursor_x = 30;
        s.cursor_y = 5;
    },
    [](con::Screen& s) { s.text[con::cell_index(5, 2)] = 'B'; },
    [](con::Screen& s) { s.cursor_shape = con::CursorShape::hidden; },
    [](con::Screen& s) { s.text[con::cell_index(5, 10)] = 'C'; },
    [](con::Screen& s) {
        s.attr[con::cell_index(6, 40)] |= con::HW_BLINK;
        s.text[con::cell_index(6, 40)] = 'D';
    },
    [](con::Screen& s) { s.attr[con::cell_index(5, 2)] &= ~con::HW_BLINK; },
    [](con::Screen& s) {
        s.cursor_shape = con::CursorShape::block;
        s.cursor_x = 9;
        s.cursor_y = 6;
    },
};

TEST(FramePainter, TheHiddenPhaseFollowsBlinkingCellsThatComeAndGo) {
    con::Screen s = blank_screen();
    web::FramePainter painter(font());
    auto hidden = std::make_unique<web::RgbaFrame>();
    // The arguments may be evaluated in either order; that works because visible() refers to the
    // painter's own dots, which are read only after update() has drawn them.
    put_rects(*hidden, painter.visible(), painter.update(s));
    for (size_t step = 0; step < BLINK_STEPS.size(); ++step) {
        // Each step edits the screen the one before left, so reordering the list changes what is
        // tested.
        BLINK_STEPS[step](s);
        put_rects(*hidden, painter.visible(), painter.update(s));
        put_rects(*hidden, painter.hidden(), painter.blinking());
        ASSERT_EQ(dots_differing(*hidden, full_render(s, false)), 0u) << "step " << step;
        // The same check without history: this canvas takes the visible dots whole, while `hidden`
        // has been built up since the blank screen.
        auto turned = std::make_unique<web::RgbaFrame>(painter.visible());
        put_rects(*turned, painter.hidden(), painter.blinking());
        ASSERT_EQ(dots_differing(*turned, full_render(s, false)), 0u) << "step " << step;
    }
}

} // namespace
