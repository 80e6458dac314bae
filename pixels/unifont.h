// GNU Unifont's .hex files (plain or gzip): read at run time by the window, and at build time
// for the page's glyph pack.
#pragma once
#include <string>

#include "pixels/glyphs.h"

namespace pix {

// Where Debian's unifont package puts the Japanese build.
extern const char* const UNIFONT_PATHS[];
extern const size_t UNIFONT_PATH_COUNT;

// The first of the paths that names a readable file, or nullptr.
const char* find_unifont(const char* const* paths, size_t count);

// Read a .hex file (gzip or plain). Malformed lines are skipped; false with a reason when the
// file cannot be read or holds no glyph.
bool load_unifont(const char* path, Unifont& font, std::string* error);

} // namespace pix
