// Start-up of the page's program: the glyphs, the front end, then the program.
#pragma once

namespace web {

// Run the program as the page asks (arguments FOLDER GLYPHS: the folder of the memory file
// system the page put the player's files into, and the glyph pack there); never returns.
[[noreturn]] void run_in_page(void (*program)(), int argc, char** argv);

// Tell the page that the program has stored into one of its files, for it to write back.
void tell_page_of_store();

} // namespace web
