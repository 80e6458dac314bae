#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <windows.h>

namespace {

constexpr UINT CP932 = 932;
constexpr size_t FAILED = static_cast<size_t>(-1);

// The two directions, as the handles iconv_open gives.
int to_utf8_tag, to_cp932_tag;
iconv_t const TO_UTF8 = &to_utf8_tag;
iconv_t const TO_CP932 = &to_cp932_tag;

bool names(const char* charset, const char* a, const char* b) {
    return _stricmp(charset, a) == 0 || _stricmp(charset, b) == 0;
}

bool is_cp932(const char* charset) {
    return names(charset, "CP932", "SHIFT_JIS") || _stricmp(charset, "SJIS") == 0;
}

// The length of the UTF-8 character that starts with `lead`, 0 when no character starts so.
size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// One character of `in` converted from one code page to the other through UTF-16; 0 when it
// has no counterpart, else the bytes written to `out`.
size_t convert_one(UINT from, UINT to, const char* in, size_t in_length, char* out, size_t room) {
    wchar_t wide[2];
    int n =
        MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in, static_cast<int>(in_length), wide, 2);
    if (n <= 0) return 0;
    BOOL defaulted = FALSE;
    BOOL* defaulted_flag = to == CP_UTF8 ? nullptr : &defaulted;
    DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int m = WideCharToMultiByte(to, flags, wide, n, out, static_cast<int>(room), nullptr,
                                defaulted_flag);
    return m <= 0 || defaulted ? 0 : static_cast<size_t>(m);
}

} // namespace

iconv_t iconv_open(const char* to, const char* from) {
    if (is_cp932(from) && names(to, "UTF-8", "UTF8")) return TO_UTF8;
    if (is_cp932(to) && names(from, "UTF-8", "UTF8")) return TO_CP932;
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}

int iconv_close(iconv_t) {
    return 0;
}

size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left) {
    if (in == nullptr || *in == nullptr) return 0; // no shift state to reset
    bool to_utf8 = cd == TO_UTF8;
    while (*in_left > 0) {
        unsigned char lead = static_cast<unsigned char>(**in);
        size_t length = to_utf8 ? (IsDBCSLeadByteEx(CP932, lead) ? 2 : 1) : utf8_length(lead);
        if (length == 0) {
            errno = EILSEQ;
            return FAILED;
        }
        if (length > *in_left) {
            errno = EINVAL; // the input ends inside a character
            return FAILED;
        }
        char bytes[8];
        size_t n = convert_one(to_utf8 ? CP932 : CP_UTF8, to_utf8 ? CP_UTF8 : CP932, *in, length,
                               bytes, sizeof bytes);
        if (n == 0) {
            errno = EILSEQ;
            return FAILED;
        }
        if (n > *out_left) {
            errno = E2BIG;
            return FAILED;
        }
        std::memcpy(*out, bytes, n);
        *out += n;
        *out_left -= n;
        *in += length;
        *in_left -= length;
    }
    return 0;
}
