// Start-up of the page's program: the glyphs, the front end, then the program.
#pragma once
#include <cstddef>
#include <cstdint>

namespace web {

// The glyph pack the program is built with (written by zvwebgen from GNU Unifont).
struct GlyphPackBytes {
    const uint8_t* data;
    size_t size;
};
GlyphPackBytes built_glyph_pack();

// Load the glyphs and make the page the front end; a pack that cannot be read ends the run,
// its reason shown on the page.
void open_page();

// End the run before the program starts, with the lines already printed shown on the page.
[[noreturn]] void end_page(int status);

// Run the program on the page; never returns.
[[noreturn]] void run_in_page(void (*program)());

// The screen last shown, as text (WebFrontend::screen_text).
const char* page_screen_text();

// Tell the page that the program has stored into one of its files, for it to write back.
void tell_page_of_store();

} // namespace web
