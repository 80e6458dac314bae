#include "terminal/keydecode.h"

#include "console/utf8.h"

namespace con {
namespace {

constexpr uint8_t BEL = 0x07, BS = 0x08, TAB = 0x09, LF = 0x0A, CR = 0x0D;
constexpr uint8_t CAN = 0x18, SUB = 0x1A, ESC = 0x1B, DEL = 0x7F;
constexpr uint8_t CSI_INTRO = '[', SS3_INTRO = 'O', ST_FINAL = '\\';
constexpr uint8_t CTRL_TO_CHAR = 0x40; // control code + 0x40 = the key's character
constexpr uint8_t FINAL_FIRST = 0x40, FINAL_LAST = 0x7E;
constexpr uint8_t INNER_FIRST = 0x20, INNER_LAST = 0x3F; // parameter and intermediate bytes
constexpr int PARAM_LIMIT = 9999;                        // parameters saturate here
constexpr int PAGE_UP_NUMBER = 5, PAGE_DOWN_NUMBER = 6;  // CSI 5 ~ and CSI 6 ~
constexpr int REPORT_ROW_MIN = 2;        // CSI 1 ; m R is a modified F3, never a position report
constexpr size_t META_INTRO_END = 3;     // ESC ESC [ : a Meta-prefixed sequence's introducer
constexpr size_t MOUSE_REPORT_BYTES = 3; // ESC [ M, then the button, column and line bytes

// Bits of an xterm modifier parameter, less one.
constexpr int XTERM_SHIFT = 1, XTERM_ALT = 2, XTERM_CTRL = 4, XTERM_META = 8;

DecodeResult key_of(size_t used, uint16_t key, uint8_t mods) {
    return {DecodeStatus::key, used, {key, mods}};
}
DecodeResult unknown_of(size_t used, uint8_t mods = 0) {
    return {DecodeStatus::unknown, used, {KEY_UNKNOWN, mods}};
}
DecodeResult need_more() {
    return {DecodeStatus::need_more, 0, {}};
}

bool is_final(uint8_t b) {
    return b >= FINAL_FIRST && b <= FINAL_LAST;
}
bool is_inner(uint8_t b) {
    return b >= INNER_FIRST && b <= INNER_LAST;
}
bool is_string_intro(uint8_t b) {
    return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; // OSC DCS APC PM SOS
}

DecodeResult char_key(uint8_t ch, uint8_t mods, size_t used) {
    uint16_t key = pc98_key_for_char(ch);
    return key != 0 ? key_of(used, key, mods) : unknown_of(used, mods);
}

// Ctrl+letter and the like: the key of the character, with the control code as its code.
DecodeResult control_key(uint8_t code, uint8_t mods) {
    uint8_t ch = static_cast<uint8_t>(code + CTRL_TO_CHAR);
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
    uint16_t key = pc98_key_for_char(ch);
    if (key == 0) return unknown_of(1, mods);
    return key_of(1, static_cast<uint16_t>((key & 0xFF00) | code), mods | MOD_CTRL);
}

// One UTF-8 character, consumed whole, or the bytes of a broken one; no key stands for either.
DecodeResult utf8_char(const uint8_t* p, size_t n, bool idle, uint8_t mods) {
    Utf8Char c = utf8_decode(p, n);
    if (c.status == Utf8Status::truncated && !idle) return need_more();
    return unknown_of(c.len, mods);
}

// A key that is not an escape sequence, with the modifiers of an ESC prefix.
DecodeResult plain_key(const uint8_t* p, size_t n, bool idle, uint8_t mods) {
    uint8_t b = p[0];
    if (b == CR || b == LF) return key_of(1, KEY_RETURN, mods);
    if (b == BS || b == TAB || b == DEL) return unknown_of(1, mods);
    if (b < INNER_FIRST) return control_key(b, mods);
    if (b < DEL) return char_key(b, mods, 1);
    return utf8_char(p, n, idle, mods);
}

uint8_t xterm_mods(int param) {
    if (param <= 1) return 0;
    int bits = param - 1;
    uint8_t mods = 0;
    if (bits & XTERM_SHIFT) mods |= MOD_SHIFT;
    if (bits & (XTERM_ALT | XTERM_META)) mods |= MOD_GRPH;
    if (bits & XTERM_CTRL) mods |= MOD_CTRL;
    return mods;
}

// Up to two numeric parameters; `plain` is false for anything else (private markers,
// sub-parameters, intermediates, a third parameter).
struct Params {
    int count = 0;
    int value[2] = {0, 0};
    bool plain = true;
};

Params parse_params(const uint8_t* p, size_t from, size_t to) {
    Params ps;
    for (size_t i = from; i < to; ++i) {
        uint8_t b = p[i];
        if (ps.count == 0) ps.count = 1;
        if (b >= '0' && b <= '9') {
            int& v = ps.value[ps.count - 1];
            v = v * 10 + (b - '0');
            if (v > PARAM_LIMIT) v = PARAM_LIMIT;
        } else if (b == ';' && ps.count == 1) {
            ps.count = 2;
        } else {
            ps.plain = false;
        }
    }
    return ps;
}

uint16_t arrow_key(uint8_t final) {
    switch (final) {
    case 'A':
        return KEY_UP;
    case 'B':
        return KEY_DOWN;
    case 'C':
        return KEY_RIGHT;
    case 'D':
        return KEY_LEFT;
    default:
        return 0;
    }
}

// The character of an application-keypad key (SS3 j .. y, SS3 X), or 0.
uint8_t keypad_char(uint8_t final) {
    constexpr char keypad[] = "*+,-./0123456789"; // SS3 j to SS3 y
    if (final >= 'j' && final <= 'y') return static_cast<uint8_t>(keypad[final - 'j']);
    return final == 'X' ? '=' : 0;
}

// A letter-final key: CSI A, CSI 1;5A, SS3 A, SS3 5A, rxvt's CSI a (Shift) and SS3 a (Ctrl).
DecodeResult letter_key(uint8_t final, const Params& ps, uint8_t mods, bool ss3, size_t used) {
    if (ps.count == 2 && ps.value[0] > 1) return unknown_of(used, mods);
    mods |= xterm_mods(ps.value[ps.count == 2 ? 1 : 0]);
    if (uint16_t key = arrow_key(final)) return key_of(used, key, mods);
    if (uint16_t key = arrow_key(static_cast<uint8_t>(final - 'a' + 'A')); key && final >= 'a')
        return key_of(used, key, mods | (ss3 ? MOD_CTRL : MOD_SHIFT));
    if (!ss3) return unknown_of(used, mods);
    if (final == 'M') return key_of(used, KEY_RETURN, mods);
    if (uint8_t ch = keypad_char(final)) return char_key(ch, mods, used);
    return unknown_of(used, mods);
}

// CSI 5 ~ and CSI 6 ~ (the Page keys) with an optional modifier, or rxvt's CSI 5 ^ (Ctrl) and
// CSI 5 @ (Ctrl+Shift); other numbers are keys no screen uses (Home, Insert, function keys).
DecodeResult page_key(uint8_t final, const Params& ps, uint8_t mods, size_t used) {
    mods |= xterm_mods(ps.count == 2 ? ps.value[1] : 1);
    if (final == '^') mods |= MOD_CTRL;
    if (final == '@') mods |= MOD_CTRL | MOD_SHIFT;
    if (ps.value[0] == PAGE_UP_NUMBER) return key_of(used, KEY_ROLL_DOWN, mods);
    if (ps.value[0] == PAGE_DOWN_NUMBER) return key_of(used, KEY_ROLL_UP, mods);
    return unknown_of(used, mods);
}

// A mouse report in the oldest encoding, ESC [ M and three bytes of any value, taken whole (a
// mode left on by another program): its bytes are no keys. SGR and urxvt reports have
// parameters that no key has and are unknown sequences of their own.
DecodeResult mouse_report(size_t n, bool idle, size_t used, uint8_t mods) {
    if (n >= used + MOUSE_REPORT_BYTES) return unknown_of(used + MOUSE_REPORT_BYTES, mods);
    return idle ? unknown_of(n, mods) : need_more();
}

DecodeResult finish_sequence(const uint8_t* p, size_t n, bool idle, size_t from, size_t final_at,
                             uint8_t mods, bool ss3) {
    uint8_t final = p[final_at];
    size_t used = final_at + 1;
    if (!ss3 && final == '[' && final_at == from) { // the Linux console's F1-F5: ESC [ [ A
        if (used < n) return unknown_of(used + 1, mods);
        return idle ? unknown_of(used, mods) : need_more();
    }
    if (!ss3 && final == 'M' && final_at == from) return mouse_report(n, idle, used, mods);
    Params ps = parse_params(p, from, final_at);
    if (!ps.plain) return unknown_of(used, mods);
    if ((final == '~' || final == '^' || final == '@') && !ss3)
        return page_key(final, ps, mods, used);
    if (final == 'R' && !ss3 && mods == 0 && ps.count == 2 && ps.value[0] >= REPORT_ROW_MIN)
        return {DecodeStatus::report, used, {}, ps.value[1]};
    return letter_key(final, ps, mods, ss3, used);
}

// ESC [ or ESC O with nothing of a sequence after it: Alt with '[' or 'O'.
DecodeResult alt_intro(const uint8_t* p, size_t intro_at) {
    return char_key(p[intro_at], MOD_GRPH, intro_at + 1);
}

// A CSI or SS3 sequence whose parameters start at `from`.
DecodeResult control_sequence(KeyDecoder& d, const uint8_t* p, size_t n, bool idle, size_t from,
                              uint8_t mods, bool ss3) {
    for (size_t i = from; i < n; ++i) {
        uint8_t b = p[i];
        if (is_final(b)) return finish_sequence(p, n, idle, from, i, mods, ss3);
        if (!is_inner(b)) return i == from ? alt_intro(p, from - 1) : unknown_of(i, mods);
        if (i + 1 >= KEY_SEQUENCE_MAX) {
            d.skip = KeySkip::control_sequence;
            return unknown_of(i + 1, mods);
        }
    }
    if (!idle) return need_more();
    return n == from ? alt_intro(p, from - 1) : unknown_of(n, mods);
}

// OSC, DCS and the other control strings: up to BEL or ST (ESC \), ended early by CAN, SUB or
// an ESC that starts something else.
DecodeResult control_string(KeyDecoder& d, const uint8_t* p, size_t n, bool idle) {
    constexpr size_t body = 2;
    for (size_t i = body; i < n; ++i) {
        uint8_t b = p[i];
        if (b == BEL || b == CAN || b == SUB) return unknown_of(i + 1);
        if (b == ESC && i + 1 < n) return unknown_of(p[i + 1] == ST_FINAL ? i + 2 : i);
        if (b == ESC && idle) return unknown_of(i);
        if (i + 1 >= KEY_SEQUENCE_MAX) {
            d.skip = KeySkip::control_string;
            return unknown_of(b == ESC ? i : i + 1);
        }
    }
    if (!idle) return need_more();
    return n == body ? alt_intro(p, 1) : unknown_of(n);
}

DecodeResult escape(KeyDecoder& d, const uint8_t* p, size_t n, bool idle) {
    if (n == 1) return idle ? key_of(1, KEY_ESC, 0) : need_more();
    size_t intro = 1;
    uint8_t mods = 0;
    if (p[1] == ESC) { // ESC ESC: two Escapes, unless a sequence follows with a Meta prefix
        if (n == 2) return idle ? key_of(1, KEY_ESC, 0) : need_more();
        bool sequence = p[2] == CSI_INTRO || p[2] == SS3_INTRO;
        if (!sequence || (n == META_INTRO_END && idle)) return key_of(1, KEY_ESC, 0);
        intro = 2;
        mods = MOD_GRPH;
    }
    if (p[intro] == CSI_INTRO) return control_sequence(d, p, n, idle, intro + 1, mods, false);
    if (p[intro] == SS3_INTRO) return control_sequence(d, p, n, idle, intro + 1, mods, true);
    if (is_string_intro(p[intro])) return control_string(d, p, n, idle);
    DecodeResult r = plain_key(p + 1, n - 1, idle, MOD_GRPH); // ESC prefix: Alt
    if (r.status != DecodeStatus::need_more) r.used += 1;
    return r;
}

// The rest of a cut-off sequence: skipped up to its end. Returns nothing consumed when the
// skip ends right at the first byte, so that byte is decoded afresh.
DecodeResult skip_rest(KeyDecoder& d, const uint8_t* p, size_t n, bool idle) {
    bool string = d.skip == KeySkip::control_string;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = p[i];
        bool ends = string ? (b == BEL || b == CAN || b == SUB) : is_final(b);
        if (ends) {
            d.skip = KeySkip::none;
            return unknown_of(i + 1);
        }
        bool breaks = string ? b == ESC : !is_inner(b);
        if (!breaks) continue;
        if (string && i + 1 >= n && !idle) return i > 0 ? unknown_of(i) : need_more();
        d.skip = KeySkip::none;
        if (string && i + 1 < n && p[i + 1] == ST_FINAL) return unknown_of(i + 2);
        return unknown_of(i);
    }
    return unknown_of(n);
}

} // namespace

DecodeResult decode_key(KeyDecoder& d, const uint8_t* p, size_t n, bool idle) {
    if (n == 0) return need_more();
    if (d.skip != KeySkip::none) {
        DecodeResult r = skip_rest(d, p, n, idle);
        if (r.status == DecodeStatus::need_more || r.used > 0) return r;
    }
    if (p[0] == ESC) return escape(d, p, n, idle);
    return plain_key(p, n, idle, 0);
}

} // namespace con
