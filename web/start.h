// Start-up of the page's program: the glyphs, the front end, then the program.
#pragma once

namespace web {

// Load the glyph pack (a file of the memory file system the page made) and make the page the
// front end; a pack that cannot be read ends the run, its reason shown on the page.
void open_page(const char* glyph_pack);

// End the run before the program starts, with the lines already printed shown on the page.
[[noreturn]] void end_page(int status);

// Run the program on the page; never returns.
[[noreturn]] void run_in_page(void (*program)());

// Tell the page that the program has stored into one of its files, for it to write back.
void tell_page_of_store();

} // namespace web
