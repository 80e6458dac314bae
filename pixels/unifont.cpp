#include "pixels/unifont.h"

#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace pix {

const char* const UNIFONT_PATHS[] = {
    "/usr/share/unifont/unifont_jp.hex",       "/usr/share/unifont/unifont_jp.hex.gz",
    "/usr/share/fonts/unifont/unifont_jp.hex", "/usr/share/fonts/unifont/unifont_jp.hex.gz",
    "/usr/share/fonts/misc/unifont_jp.hex",    "/usr/share/fonts/misc/unifont_jp.hex.gz",
};
const size_t UNIFONT_PATH_COUNT = sizeof UNIFONT_PATHS / sizeof UNIFONT_PATHS[0];

namespace {

// Longest line of a glyph: code point, colon, wide data, CR LF, with room to spare.
constexpr size_t LINE_BUFFER = 128;

} // namespace

const char* find_unifont(const char* const* paths, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (access(paths[i], R_OK) == 0) return paths[i];
    return nullptr;
}

bool load_unifont(const char* path, Unifont& font, std::string* error) {
    gzFile in = gzopen(path, "rb"); // reads plain files as they are
    if (in == nullptr) {
        if (error) *error = std::string("cannot open ") + path;
        return false;
    }
    char buf[LINE_BUFFER];
    bool overlong = false; // the rest of a line too long for any glyph
    while (gzgets(in, buf, sizeof buf) != nullptr) {
        size_t len = std::strlen(buf);
        bool whole = len > 0 && buf[len - 1] == '\n';
        if (overlong || !whole) {
            if (!overlong && gzeof(in)) { // a last line without a line end
                parse_unifont_line(buf, len, font);
                break;
            }
            if (!overlong) ++font.skipped;
            overlong = !whole;
            continue;
        }
        parse_unifont_line(buf, len, font);
    }
    int status = 0;
    gzerror(in, &status);
    bool read_error = status != Z_OK && status != Z_STREAM_END;
    gzclose(in);
    if (read_error) {
        if (error) *error = std::string("cannot read ") + path;
        return false;
    }
    if (font.count == 0) {
        if (error) *error = std::string("no glyph in ") + path;
        return false;
    }
    return true;
}

} // namespace pix
