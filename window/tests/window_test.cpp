// The window as the program meets it: keys with their modifiers, redraws, screenshots, closing.
#include <filesystem>

#include "../../tests/harness.h"
#include "app/app.h"
#include "console/frontend.h"
#include "console/platform.h"
#include "input/entry.h"
#include "png_decode.h"
#include "save/slots.h"
#include "window_fixture.h"

using namespace wintest;

namespace {

// Makes the window the console's front end for one test.
struct UseWindow {
    // Declare this after the TestWindow: locals are destroyed in reverse order, so the console
    // lets go of the window before the window itself is destroyed.
    explicit UseWindow(TestWindow& w) { con::set_frontend(&w); }
    ~UseWindow() { con::set_frontend(nullptr); }
};

// A scratch folder as the file folder (where F12 writes) for one test.
struct ScratchFolder {
    zvtest::ScratchDir dir;
    ScratchFolder() { set_file_folder(dir.path().c_str()); }
    // The destructor body runs before dir is destroyed, so the file folder no longer names the
    // scratch path by then.
    ~ScratchFolder() { set_file_folder("."); }
};

} // namespace

// Each row queues one Right press, reads it back and then asks for the shift state. The expected
// byte is the sum of SHIFT 0x01, GRPH 0x08 and CTRL 0x10, so CTRL with GRPH gives 0x18. The rows
// mix left and right modifier keys, which have to count alike.
TEST(WindowKeys, ModifiersHeldWithRightReachThePc98ShiftStateRead) {
    struct Case {
        Uint16 mod;
        uint8_t pc98;
        const char* what;
    };
    const Case cases[] = {
        {KMOD_NONE, 0x00, "none"},
        {KMOD_LSHIFT, 0x01, "SHIFT"},
        {KMOD_LCTRL, 0x10, "CTRL"},
        {KMOD_LCTRL | KMOD_RSHIFT, 0x11, "CTRL and SHIFT"},
        {KMOD_LALT, 0x08, "GRPH"},
        {KMOD_RALT | KMOD_LSHIFT, 0x09, "GRPH and SHIFT"},
        {KMOD_LCTRL | KMOD_LALT, 0x18, "CTRL and GRPH: any other"},
    };
    TestWindow w;
    ASSERT_TRUE(w.opened);
    UseWindow use(w);
    fresh_screen();
    for (const Case& c : cases) {
        push_key(SDLK_RIGHT, c.mod);
        EXPECT_EQ(pc98key(PC98KEY_READ), KEY_RIGHT) << c.what;
        // The state belongs to the key just read, so this call has to follow the read.
        EXPECT_EQ(pc98key(PC98KEY_SHIFT_STATE), c.pc98) << c.what;
    }
}

// Right adds the step of its row to the number. GRPH with SHIFT and CTRL with GRPH have no step of
// their own and fall back to 1, and Caps Lock and Num Lock must not change the choice.
TEST(WindowKeys, EachModifierCombinationWithRightStepsInputIntByItsRow) {
    struct Case {
        Uint16 mod;
        uint16_t step;
        const char* what;
    };
    const Case cases[] = {
        {KMOD_NONE, 1, "none"},
        {KMOD_LSHIFT, 10, "SHIFT"},
        {KMOD_RCTRL, 100, "CTRL"},
        {KMOD_LCTRL | KMOD_LSHIFT, 1000, "CTRL and SHIFT"},
        {KMOD_LALT, 10000, "GRPH"},
        {KMOD_LALT | KMOD_RSHIFT, 1, "GRPH and SHIFT"},
        {KMOD_LCTRL | KMOD_RALT, 1, "CTRL and GRPH: any other"},
        {KMOD_LSHIFT | KMOD_CAPS | KMOD_NUM, 10, "SHIFT with the locks on"},
    };
    // 20000 plus the largest step, 10000, is 30000, well below MAX, so the upper limit decides no
    // row.
    constexpr uint16_t START = 20000, MAX = 60000;
    TestWindow w;
    ASSERT_TRUE(w.opened);
    UseWindow use(w);
    for (const Case& c : cases) {
        fresh_screen();
        uint8_t field[2];
        put_u16(field, START);
        push_key(SDLK_RIGHT, c.mod);
        // Esc is queued behind Right to end input_int, which would otherwise wait for more keys.
        // The field is expected to keep the stepped value even though the input was left with Esc.
        push_key(SDLK_ESCAPE);
        EXPECT_EQ(input_int(field, 0, MAX, 16, 12), KEY_ESC) << c.what;
        EXPECT_EQ(get_u16(field), START + c.step) << c.what;
    }
}

TEST(WindowKeys, TypedKeysComeOnceWithTheirModifiersAndF12IsKeptForScreenshots) {
    ScratchFolder folder;
    TestWindow w;
    ASSERT_TRUE(w.opened);
    UseWindow use(w);
    fresh_screen();
    push_typed(SDLK_SPACE, " "); // key press and text: one Space
    push_key(SDLK_F12);          // not a key of the program
    push_typed(SDLK_y, "Y", KMOD_LSHIFT);
    push_typed(SDLK_3, "3", KMOD_LALT);
    push_key(SDLK_ESCAPE);
    struct Read {
        uint16_t key;
        uint8_t mods;
    };
    // The low byte is the typed character: 0x59 is Y and 0x33 is 3. F12 has no row here, so a key
    // made from it would turn up in place of Y and fail the second read.
    const Read reads[] = {{KEY_SPACE, 0}, {0x1559, MOD_SHIFT}, {0x0333, MOD_GRPH}, {KEY_ESC, 0}};
    for (const Read& r : reads) {
        EXPECT_EQ(pc98key(PC98KEY_READ), r.key);
        EXPECT_EQ(pc98key(PC98KEY_SHIFT_STATE), r.mods) << std::hex << r.key;
    }
    // The file exists by now because the second read met F12 on its way to Y and saved the
    // screenshot there.
    EXPECT_TRUE(std::filesystem::exists(folder.dir.file("zvedit-1.png")));
}

// The title the program gives (the place it has open) is the window's, and comes back after a
// screenshot's line at the next frame.
TEST(WindowTitle, NamesThePlaceAndComesBackAfterAScreenshot) {
    ScratchFolder folder;
    TestWindow w;
    ASSERT_TRUE(w.opened);
    UseWindow use(w);
    fresh_screen();
    EXPECT_EQ(w.shown_title(), "zvedit");
    const std::string title = "zvedit - game.hdi: 1:/GAMES/ZORVAN";
    w.set_title(title);
    EXPECT_EQ(w.shown_title(), title);
    push_key(SDLK_F12);
    push_key(SDLK_ESCAPE);
    // One read takes both events: F12 saves the picture and yields no key, so the read goes on to
    // Esc. The screen is presented before the wait and not after it, so the screenshot's line is
    // still in the title bar.
    EXPECT_EQ(pc98key(PC98KEY_READ), KEY_ESC);
    EXPECT_EQ(w.shown_title(), "zvedit - saved " + folder.dir.file("zvedit-1.png"));
    // The next present is what puts the program's own title back; no timer is involved.
    w.present(con::screen());
    EXPECT_EQ(w.shown_title(), title);
}

// zvedit-window --help: what zvedit's help tells, in the window's words, and nothing of the
// terminal's.
TEST(WindowHelp, TellsTheKeysF12ClosingAndTheStatuses) {
    zvtest::ScratchDir dir;
    const std::string out = dir.file("out");
    ASSERT_EQ(std::system((std::string(ZV_WINDOW_BINARY) + " --help >" + out + " 2>&1").c_str()),
              0);
    std::vector<uint8_t> bytes = zvtest::read_file(out);
    const std::string text(bytes.begin(), bytes.end());
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with the usage line.
    EXPECT_EQ(text.rfind("Usage: zvedit-window [--no-backup] [PLACE [PATH-IN-IMAGE]]\n", 0), 0u)
        << text;
    for (const char* told :
         {"PATH-IN-IMAGE", "--version", "Keys: Up and Down move the cursor", "Esc leaves the",
          "F12 saves it as zvedit-1.png",
          "closing the window ends the editor at once without\nstoring the open slot.",
          "4 when the window was closed", "0 after leaving the slot menu with Esc",
          "its title names the editor and the place it has open", "unifont",
          "on a terminal as `zvedit`"})
        EXPECT_NE(text.find(told), std::string::npos) << told;
    // These phrases belong to the terminal program's help and must not leak into the window's.
    for (const char* not_told : {"80 x 25", "keyboard input ended", "`zvedit-window` beside"})
        EXPECT_EQ(text.find(not_told), std::string::npos) << not_told;
}

TEST(WindowDrawing, ExposeRedrawsTheLastScreen) {
    TestWindow w;
    ASSERT_TRUE(w.opened);
    UseWindow use(w);
    fresh_screen();
    gotoxy(1, 1);
    cputs("A");
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(pc98key(PC98KEY_READ), KEY_ESC); // presents the screen
    // Wiping the surface behind the front end's back means that white dots found below can only
    // come from the redraw that the expose event causes.
    SDL_FillRect(w.surface(), nullptr, 0);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    push_key(SDLK_ESCAPE);
    std::optional<KeyEvent> key = w.read_key(); // a read without a present of its own
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->key, KEY_ESC);
    // Bit 7 of a glyph row is its leftmost dot: x 0 tests 0x80 and x 7 tests 0x01. The letter was
    // written at column 1, row 1, so it starts at dot 0,0.
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 8; ++x)
            ASSERT_TRUE(same(dot(w, x, r), (GLYPH_A[r] & (0x80 >> x)) ? WHITE : BLACK))
                << "row " << r << " dot " << x;
}

TEST(WindowDrawing, ScreenshotHoldsTheWindowSurface) {
    zvtest::ScratchDir dir;
    TestWindow w;
    ASSERT_TRUE(w.opened);
    fresh_screen();
    textattr(ATTR_CYAN | ATTR_REVERSE);
    gotoxy(3, 2);
    cputs("A\x88\xEA");
    w.present(con::screen());
    // present() takes the blink phase from the clock. Drawing again with true fixes the visible
    // phase, whatever the time.
    w.redraw(true);
    std::string path = dir.file("shot.png");
    ASSERT_TRUE(w.save_png(path.c_str(), true));
    Image img = decode_png(zvtest::read_file(path));
    SDL_Surface* s = w.surface();
    ASSERT_EQ(img.w, s->w);
    ASSERT_EQ(img.h, s->h);
    for (int y = 0; y < pix::DOTS_H; ++y)
        for (int x = 0; x < pix::DOTS_W; ++x) {
            pix::Rgb want = dot(w, x, y);
            // Byte offset of the top left pixel of a dot in rows of three-byte pixels. At scale 2
            // with both origins 0, dot 3,1 is pixel 6,2 and its offset is (2 * img.w + 6) * 3.
            size_t at =
                (size_t(w.origin_y() + y * w.scale()) * img.w + w.origin_x() + x * w.scale()) * 3;
            ASSERT_TRUE(same({img.rgb[at], img.rgb[at + 1], img.rgb[at + 2]}, want))
                << "dot " << x << "," << y;
        }
}

namespace {

std::vector<uint8_t> save_with_slot_0() {
    std::vector<uint8_t> save(SAVE_FILE_SIZE, 0);
    save[FILE_HEAD_SIZE + SUMMARY_YEAR] = 1; // slot 0 holds a game
    return save;
}

constexpr int STORE_PROMPT_READ = 3; // slot menu, data-kind menu, then the store prompt

} // namespace

// Both cases walk to the same store prompt with a changed table in memory. Closing there must
// leave the file byte for byte as it was, while answering y must write exactly that change, which
// proves that the change would have been seen.
TEST(WindowClose, ClosingTheWindowEndsAtOnceWithoutStoring) {
    struct Case {
        bool close_at_prompt; // else answer "y" and leave the slot menu with Esc
        int status;
        bool stored;
    };
    const Case cases[] = {
        {true, EXIT_WINDOW_CLOSED, false},
        {false, EXIT_NORMAL, true},
    };
    for (const Case& c : cases) {
        zvtest::ScratchDir dir;
        zvtest::write_file(dir.file("SAVEDATA.ZV"), save_with_slot_0());
        zvtest::write_file(dir.file("FONT.ZV"), std::vector<uint8_t>(92 * 32, 0));
        TestWindow w;
        ASSERT_TRUE(w.opened);
        // A change in the tables just before the prompt, which only a store can carry to the file.
        w.before_read = [](int n) {
            if (n == STORE_PROMPT_READ) c1_rec(0)[0] = 0x5A;
        };
        // These two keys answer the first two reads: 0 picks the slot and Esc leaves the data-kind
        // menu, which brings up the store prompt as read 3.
        push_typed(SDLK_0, "0");
        push_key(SDLK_ESCAPE);
        if (c.close_at_prompt) {
            push_quit();
            push_typed(SDLK_n, "n"); // reached only if the close was missed: ends the run
            push_key(SDLK_ESCAPE);
        } else {
            push_typed(SDLK_y, "y");
            push_key(SDLK_ESCAPE);
        }
        EXPECT_EQ(zvtest::run_program(dir.path(), w), c.status);
        set_file_folder(".");
        // Without this check, a run that stopped before the prompt would also leave the file
        // unchanged, and the closing case could not tell the difference.
        EXPECT_GE(w.reads, STORE_PROMPT_READ);
        std::vector<uint8_t> after = zvtest::read_file(dir.file("SAVEDATA.ZV"));
        std::vector<uint8_t> want = save_with_slot_0();
        // One byte is all that may differ: the first byte of the tables of slot 0, set to 0x5A by
        // before_read.
        if (c.stored) want[slot_tables_offset(0)] = 0x5A;
        EXPECT_TRUE(after == want) << (c.stored ? "the store was lost" : "closing stored");
        if (c.close_at_prompt) {
            EXPECT_NE(w.out.find("window was closed"), std::string::npos) << w.out;
        }
    }
}
