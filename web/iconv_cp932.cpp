// iconv for the page's command line: CP932 to UTF-8 and back through the tables of the host's
// iconv (web/cp932.h), with iconv's errors: EILSEQ where a character cannot be converted,
// EINVAL where the input ends within one, E2BIG where the output is full. The browser's C
// library has no CP932; these stand in for its iconv in the program beside the editor, and for
// the C library's in zvedit linked whole on Linux, whose own would load its conversions at run
// time from the shared C library installed.
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <strings.h>

#include "console/utf8.h"
#include "web/cp932.h"

namespace {

enum Direction : uintptr_t { TO_UTF8 = 1, TO_CP932 = 2 };
constexpr size_t FAILED = static_cast<size_t>(-1);
constexpr int BITS = 8;

bool is_cp932(const char* name) {
    return strcasecmp(name, "CP932") == 0;
}
bool is_utf8(const char* name) {
    return strcasecmp(name, "UTF-8") == 0;
}

size_t fail(int error) {
    errno = error;
    return FAILED;
}

// One character of CP932 at in: its code point and length, 0 length when there is none, or
// the error.
struct Step {
    uint16_t cp = web::CP932_NONE;
    size_t len = 0;
    int error = 0;
};

Step cp932_char(const uint8_t* in, size_t left) {
    const web::Cp932Tables& t = web::built_cp932_tables();
    switch (t.kind[in[0]]) {
    case web::Cp932Byte::single:
        return Step{t.single[in[0]], 1, 0};
    case web::Cp932Byte::lead: {
        if (left < 2) return Step{web::CP932_NONE, 0, EINVAL};
        uint16_t cp = t.pair[in[0] << BITS | in[1]];
        return cp == web::CP932_NONE ? Step{cp, 0, EILSEQ} : Step{cp, 2, 0};
    }
    case web::Cp932Byte::invalid:
        break;
    }
    return Step{web::CP932_NONE, 0, EILSEQ};
}

size_t to_utf8(char** in, size_t* inleft, char** out, size_t* outleft) {
    while (*inleft > 0) {
        Step s = cp932_char(reinterpret_cast<const uint8_t*>(*in), *inleft);
        if (s.error != 0) return fail(s.error);
        char buf[con::UTF8_MAX];
        size_t n = con::utf8_encode(s.cp, buf);
        if (n > *outleft) return fail(E2BIG);
        std::memcpy(*out, buf, n);
        *out += n;
        *outleft -= n;
        *in += s.len;
        *inleft -= s.len;
    }
    return 0;
}

size_t to_cp932(char** in, size_t* inleft, char** out, size_t* outleft) {
    const web::Cp932Tables& t = web::built_cp932_tables();
    while (*inleft > 0) {
        con::Utf8Char c = con::utf8_decode(reinterpret_cast<const uint8_t*>(*in), *inleft);
        if (c.status == con::Utf8Status::truncated) return fail(EINVAL);
        uint16_t code = c.status == con::Utf8Status::ok && c.cp < web::CP932_NONE ? t.from_bmp[c.cp]
                                                                                  : web::CP932_NONE;
        if (code == web::CP932_NONE) return fail(EILSEQ);
        size_t n = code > UINT8_MAX ? 2 : 1;
        if (n > *outleft) return fail(E2BIG);
        if (n == 2) *(*out)++ = static_cast<char>(code >> BITS);
        *(*out)++ = static_cast<char>(code);
        *outleft -= n;
        *in += c.len;
        *inleft -= c.len;
    }
    return 0;
}

} // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from) {
    if (is_utf8(to) && is_cp932(from)) return reinterpret_cast<iconv_t>(TO_UTF8);
    if (is_cp932(to) && is_utf8(from)) return reinterpret_cast<iconv_t>(TO_CP932);
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}

// Neither direction keeps a state: a call without input resets nothing.
extern "C" size_t iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft) {
    if (in == nullptr || *in == nullptr) return 0;
    auto d = static_cast<Direction>(reinterpret_cast<uintptr_t>(cd));
    if (d == TO_UTF8) return to_utf8(in, inleft, out, outleft);
    if (d == TO_CP932) return to_cp932(in, inleft, out, outleft);
    return fail(EBADF);
}

extern "C" int iconv_close(iconv_t) {
    return 0;
}
