// GNU Unifont's .hex files (plain or gzip), read at run time for the window.
#pragma once
#include <string>

#include "pixels/glyphs.h"

namespace win {

// Where Debian's unifont package puts the Japanese build.
extern const char* const UNIFONT_PATHS[];
extern const size_t UNIFONT_PATH_COUNT;

// The first of the paths that names a readable file, or nullptr.
const char* find_unifont(const char* const* paths, size_t count);

// Read a .hex file (gzip or plain). Malformed lines are skipped; false with a reason when the
// file cannot be read or holds no glyph.
bool load_unifont(const char* path, pix::Unifont& font, std::string* error);

} // namespace win
