#include "app/text_codec.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <optional>
#include <unordered_map>

#include "console/sjis.h"
#include "console/utf8.h"
#include "save/font.h"

namespace tio {

namespace {

constexpr const char* SJIS_CHARSET = "CP932";
constexpr const char* UTF8_CHARSET = "UTF-8";
constexpr uint8_t ASCII_FIRST = 0x20, ASCII_LAST = 0x7E;
constexpr char ESCAPE_OPEN = '{';
constexpr size_t ICONV_FAILED = static_cast<size_t>(-1);

// One conversion direction of iconv, opened on first use and kept for the run.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; false with the offset where it stopped.
    bool convert(std::string_view in, std::string* out, size_t* bad_offset) {
        out->clear();
        if (!ok()) {
            *bad_offset = 0;
            return false;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inp = const_cast<char*>(in.data());
        size_t inleft = in.size();
        char buf[4096];
        while (inleft > 0) {
            char* outp = buf;
            size_t outleft = sizeof buf;
            size_t r = iconv(cd_, &inp, &inleft, &outp, &outleft);
            out->append(buf, sizeof buf - outleft);
            if (r == ICONV_FAILED && errno != E2BIG) {
                *bad_offset = in.size() - inleft;
                return false;
            }
        }
        return true;
    }

  private:
    iconv_t cd_;
};

Converter& from_sjis() {
    static Converter c(UTF8_CHARSET, SJIS_CHARSET);
    return c;
}
Converter& to_sjis() {
    static Converter c(SJIS_CHARSET, UTF8_CHARSET);
    return c;
}

// The font record shown for a user-defined character, or -1.
int glyph_record(uint16_t code) {
    if (code < font_code(0) || code > font_code(FONT_RECORDS - 1)) return -1;
    for (int i = 0; i < FONT_RECORDS; ++i)
        if (font_code(i) == code) return i;
    return -1;
}

void append_hex(std::string& out, const uint8_t* bytes, size_t n) {
    out += "{x";
    for (size_t i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        out += hex;
    }
    out += '}';
}

bool is_control(std::string_view utf8) {
    // C1 controls (U+0080 to U+009F) are the only ones outside ASCII that CP932 could give.
    return utf8.size() == 2 && static_cast<uint8_t>(utf8[0]) == 0xC2 &&
           static_cast<uint8_t>(utf8[1]) < 0xA0;
}

// One character of one or two bytes as UTF-8, when it converts there and back unchanged.
bool convert_uncached(std::string_view in, std::string* utf8) {
    std::string back;
    size_t bad = 0;
    if (!from_sjis().convert(in, utf8, &bad) || utf8->empty() || is_control(*utf8)) return false;
    return to_sjis().convert(*utf8, &back, &bad) && back == in;
}

// The same, each code converted once a run: a save's names repeat few characters many times.
bool convert_char(const uint8_t* bytes, size_t n, std::string& out) {
    static std::unordered_map<std::string, std::optional<std::string>> converted;
    std::string in(reinterpret_cast<const char*>(bytes), n);
    auto at = converted.find(in);
    if (at == converted.end()) {
        std::string utf8;
        bool ok = convert_uncached(in, &utf8);
        at = converted.emplace(in, ok ? std::optional<std::string>(utf8) : std::nullopt).first;
    }
    if (at->second) out += *at->second;
    return at->second.has_value();
}

// Appends the character at bytes[0]; returns how many bytes it took.
size_t append_char(const uint8_t* bytes, size_t left, std::string& out) {
    uint8_t b = bytes[0];
    if (b >= ASCII_FIRST && b <= ASCII_LAST) {
        out += static_cast<char>(b);
        if (b == ESCAPE_OPEN) out += ESCAPE_OPEN;
        return 1;
    }
    // The font's last code, 0xEBFD, lies one past the trail bytes and is a glyph all the same.
    int record = left >= 2 ? glyph_record(static_cast<uint16_t>(b << 8 | bytes[1])) : -1;
    if (record >= 0) {
        out += "{glyph " + std::to_string(record) + "}";
        return 2;
    }
    if (con::sjis_lead(b) && left >= 2 && con::sjis_trail(bytes[1])) {
        if (!convert_char(bytes, 2, out)) append_hex(out, bytes, 2);
        return 2;
    }
    if (!con::ank_printable(b) || !convert_char(bytes, 1, out)) append_hex(out, bytes, 1);
    return 1;
}

} // namespace

std::string sjis_to_text(const uint8_t* bytes, size_t size) {
    std::string out;
    for (size_t at = 0; at < size;)
        at += append_char(bytes + at, size - at, out);
    return out;
}

size_t utf8_fault_at(std::string_view s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t i = 0; i < s.size();) {
        con::Utf8Char c = con::utf8_decode(bytes + i, s.size() - i);
        if (c.status != con::Utf8Status::ok) return i;
        i += c.len;
    }
    return std::string_view::npos;
}

bool utf8_to_shift_jis(std::string_view utf8, std::string* out, size_t* bad_offset) {
    return to_sjis().convert(utf8, out, bad_offset);
}

bool shift_jis_to_utf8(std::string_view sjis, std::string* out, size_t* bad_offset) {
    return from_sjis().convert(sjis, out, bad_offset);
}

std::string message_text(std::string_view utf8, size_t max_chars) {
    constexpr uint8_t DEL = 0x7F, SPACE = 0x20, CONTINUATION_MASK = 0xC0, CONTINUATION = 0x80;
    std::string out;
    size_t chars = 0;
    for (size_t at = 0; at < utf8.size();) {
        size_t n = 1;
        while (at + n < utf8.size() &&
               (static_cast<uint8_t>(utf8[at + n]) & CONTINUATION_MASK) == CONTINUATION)
            ++n;
        if (chars++ == max_chars) return out + "...";
        std::string_view ch = utf8.substr(at, n);
        auto first = static_cast<uint8_t>(ch[0]);
        if ((n == 1 && (first < SPACE || first == DEL)) || is_control(ch))
            append_hex(out, reinterpret_cast<const uint8_t*>(ch.data()), n);
        else
            out += ch;
        at += n;
    }
    return out;
}

} // namespace tio
