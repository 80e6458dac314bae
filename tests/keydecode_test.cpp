/*
 * Decodes terminal byte strings through decode_key and checks which key, unknown sequence or
 * request for more bytes comes back, with the modifiers and the number of bytes used. Single
 * inputs run from a table, each on a fresh decoder. The stream and long-sequence tests keep one
 * decoder across calls and move on by the used count, because the decoder remembers that it is
 * skipping the rest of a cut-off sequence. The idle flag tells it that the wait for further bytes
 * is over, which turns an unfinished sequence into a final answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/keydecode.h"

using con::DecodeResult;
using con::DecodeStatus;
using con::KeyDecoder;

namespace {

// G is what Alt gives in these tests: an ESC in front of a key's bytes adds it to the modifiers
// which the key's own encoding carries.
constexpr uint8_t NONE = 0, S = MOD_SHIFT, G = MOD_GRPH, C = MOD_CTRL;

// The caller owns the decoder, so skipping begun in one call goes on in the next. The length is
// taken from the string and not from a terminator, so a zero byte, which is Ctrl+@, arrives as
// input.
DecodeResult decode(KeyDecoder& d, const std::string& bytes, bool idle) {
    return con::decode_key(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), idle);
}

// Starts from a fresh decoder, so no result depends on what an earlier input left behind.
DecodeResult decode(const std::string& bytes, bool idle = false) {
    KeyDecoder d;
    return decode(d, bytes, idle);
}

// One input and the answer it must give. The key, mods and used columns count only as far as the
// status gives them a meaning; where it does not, the rows hold zeros.
struct Case {
    const char* what;
    std::string bytes;
    bool idle;
    DecodeStatus status;
    uint16_t key;
    uint8_t mods;
    // Bytes taken from the front, which can be fewer than were given: "ab" uses 1 and leaves the b
    // for the next call.
    size_t used;
};

constexpr DecodeStatus KEY = DecodeStatus::key;
constexpr DecodeStatus UNKNOWN = DecodeStatus::unknown;
constexpr DecodeStatus MORE = DecodeStatus::need_more;

void check(const Case& c) {
    SCOPED_TRACE(c.what);
    DecodeResult r = decode(c.bytes, c.idle);
    EXPECT_EQ(r.status, c.status);
    // When more bytes are needed nothing has been consumed yet, so the row makes no claim about
    // the count or the event.
    if (c.status == MORE) return;
    EXPECT_EQ(r.used, c.used);
    // An unknown sequence must still fill the event with KEY_UNKNOWN, so that a caller can queue
    // the event without looking at the status, as decode_stream does.
    EXPECT_EQ(r.event.key, c.status == UNKNOWN ? KEY_UNKNOWN : c.key);
    // The modifiers of an unknown sequence are not compared here; the stream test does that and
    // expects none.
    if (c.status == KEY) {
        EXPECT_EQ(r.event.mods, c.mods);
    }
}

// The inputs also serve as seeds for the any-bytes test, so they live outside a test. The zero
// byte is built with a count because a plain literal would end at it and give an empty string. The
// C1 row is written as two literals because a hex escape would take the A in as another digit.
// Where a string is broken off, the used count tells who keeps the breaking byte: CAN is consumed
// with the string (6 bytes), while an ESC is left to start the next key (5 bytes).
const std::vector<Case> cases = {
    // Esc told from a sequence by the wait.
    {"lone Esc after the wait", "\x1b", true, KEY, KEY_ESC, NONE, 1},
    {"lone Esc before the wait", "\x1b", false, MORE, 0, 0, 0},
    // Two Escapes are two Escapes, however close, unless a Meta-prefixed sequence follows.
    {"Esc Esc after the wait: the first Esc", "\x1b\x1b", true, KEY, KEY_ESC, NONE, 1},
    {"Esc Esc before the wait", "\x1b\x1b", false, MORE, 0, 0, 0},
    {"Esc Esc then a letter: the first Esc", "\x1b\x1by", false, KEY, KEY_ESC, NONE, 1},
    {"three Escapes: the first Esc", "\x1b\x1b\x1b", false, KEY, KEY_ESC, NONE, 1},
    {"Esc Esc [ after the wait: the first Esc", "\x1b\x1b[", true, KEY, KEY_ESC, NONE, 1},
    {"Esc then an OSC", "\x1b\x1b]0;x\x07", false, KEY, KEY_ESC, NONE, 1},
    // Plain keys.
    {"CR", "\r", false, KEY, KEY_RETURN, NONE, 1},
    {"LF", "\n", false, KEY, KEY_RETURN, NONE, 1},
    {"Space", " ", false, KEY, KEY_SPACE, NONE, 1},
    {"y", "y", false, KEY, 0x1579, NONE, 1},
    {"Y", "Y", false, KEY, 0x1559, NONE, 1},
    {"3", "3", false, KEY, 0x0333, NONE, 1},
    {"only the first key is taken", "ab", false, KEY, 0x1D61, NONE, 1},
    {"Ctrl+A", "\x01", false, KEY, 0x1D01, C, 1},
    {"Ctrl+S reaches the program", "\x13", false, KEY, 0x1E13, C, 1},
    {"Ctrl+@", std::string(1, '\0'), false, KEY, 0x1A00, C, 1},
    {"Backspace DEL", "\x7f", false, UNKNOWN, 0, 0, 1},
    {"Backspace BS", "\x08", false, UNKNOWN, 0, 0, 1},
    {"Tab", "\t", false, UNKNOWN, 0, 0, 1},
    // ESC prefix: Alt (GRPH) for any key.
    {"Alt+y", "\x1by", false, KEY, 0x1579, G, 2},
    {"Alt+Return", "\x1b\r", false, KEY, KEY_RETURN, G, 2},
    {"Alt+Space", "\x1b ", false, KEY, KEY_SPACE, G, 2},
    {"Alt+Ctrl+A", "\x1b\x01", false, KEY, 0x1D01, G | C, 2},
    {"Alt+Up, rxvt", "\x1b\x1b[A", false, KEY, KEY_UP, G, 4},
    {"Alt+Down in SS3 form, rxvt", "\x1b\x1bOB", false, KEY, KEY_DOWN, G, 4},
    {"Alt with a modified arrow", "\x1b\x1b[1;5C", false, KEY, KEY_RIGHT, G | C, 7},
    {"Alt+Page Down", "\x1b\x1b[6~", false, KEY, KEY_ROLL_UP, G, 5},
    // Other forms of the arrows and Page keys.
    {"rxvt Shift+Up", "\x1b[a", false, KEY, KEY_UP, S, 3},
    {"rxvt Ctrl+Left", "\x1bOd", false, KEY, KEY_LEFT, C, 3},
    {"rxvt Ctrl+Page Up", "\x1b[5^", false, KEY, KEY_ROLL_DOWN, C, 4},
    {"rxvt Ctrl+Shift+Page Down", "\x1b[6@", false, KEY, KEY_ROLL_UP, C | S, 4},
    {"old xterm Shift+Up", "\x1bO2A", false, KEY, KEY_UP, S, 4},
    {"keypad Enter", "\x1bOM", false, KEY, KEY_RETURN, NONE, 3},
    {"keypad 1", "\x1bOq", false, KEY, 0x0131, NONE, 3},
    {"keypad 9", "\x1bOy", false, KEY, 0x0939, NONE, 3},
    // Keys no screen uses and unknown sequences, consumed whole.
    {"Home", "\x1b[H", false, UNKNOWN, 0, 0, 3},
    {"End, SS3", "\x1bOF", false, UNKNOWN, 0, 0, 3},
    {"Ctrl+Home", "\x1b[1;5H", false, UNKNOWN, 0, 0, 6},
    {"Insert", "\x1b[2~", false, UNKNOWN, 0, 0, 4},
    {"Delete", "\x1b[3~", false, UNKNOWN, 0, 0, 4},
    {"F1", "\x1bOP", false, UNKNOWN, 0, 0, 3},
    {"Shift+F1", "\x1b[1;2P", false, UNKNOWN, 0, 0, 6},
    {"F5", "\x1b[15~", false, UNKNOWN, 0, 0, 5},
    {"Ctrl+Alt+Shift+F12", "\x1b[24;8~", false, UNKNOWN, 0, 0, 7},
    {"Back Tab", "\x1b[Z", false, UNKNOWN, 0, 0, 3},
    {"Linux console F1", "\x1b[[A", false, UNKNOWN, 0, 0, 4},
    {"paste start", "\x1b[200~", false, UNKNOWN, 0, 0, 6},
    {"device attributes reply", "\x1b[?1;2c", false, UNKNOWN, 0, 0, 7},
    {"sub-parameters", "\x1b[1:5A", false, UNKNOWN, 0, 0, 6},
    {"three parameters", "\x1b[1;5;1A", false, UNKNOWN, 0, 0, 8},
    {"arrow with a first parameter other than 1", "\x1b[2;5A", false, UNKNOWN, 0, 0, 6},
    {"intermediate byte", "\x1b[0 q", false, UNKNOWN, 0, 0, 5},
    {"huge parameter", "\x1b[99999999999999999999;5~", false, UNKNOWN, 0, 0, 25},
    // Mouse reports, left on by another program, are no keys: taken whole.
    {"X10 mouse report", "\x1b[M !!", false, UNKNOWN, 0, 0, 6},
    {"X10 mouse report whose bytes spell y", "\x1b[Myyy", false, UNKNOWN, 0, 0, 6},
    {"X10 mouse report with bytes above 0x7F", "\x1b[M\xe3\xff\x80", false, UNKNOWN, 0, 0, 6},
    {"X10 mouse report cut short", "\x1b[M y", false, MORE, 0, 0, 0},
    {"X10 mouse report cut short, after the wait", "\x1b[M y", true, UNKNOWN, 0, 0, 5},
    {"SGR mouse press", "\x1b[<0;89;12M", false, UNKNOWN, 0, 0, 11},
    {"SGR mouse release", "\x1b[<0;89;12m", false, UNKNOWN, 0, 0, 11},
    {"urxvt mouse report", "\x1b[32;121;12M", false, UNKNOWN, 0, 0, 12},
    {"OSC 52 up to BEL", "\x1b]52;c;eXkK\x07", false, UNKNOWN, 0, 0, 12},
    {"OSC up to ST", "\x1b]0;title\x1b\\", false, UNKNOWN, 0, 0, 11},
    {"DCS up to ST", "\x1bP1$r0m\x1b\\", false, UNKNOWN, 0, 0, 9},
    {"APC up to ST", "\x1b_Gi=1\x1b\\", false, UNKNOWN, 0, 0, 8},
    {"OSC ended by CAN", "\x1b]0;x\x18y", false, UNKNOWN, 0, 0, 6},
    {"OSC ended by an ESC that starts a key", "\x1b]0;x\x1b[A", false, UNKNOWN, 0, 0, 5},
    {"sequence broken by a control byte", "\x1b[1\x03", false, UNKNOWN, 0, 0, 3},
    {"UTF-8, two bytes", "\xc3\xa9", false, UNKNOWN, 0, 0, 2},
    {"UTF-8, three bytes", "\xe6\xbc\xa2", false, UNKNOWN, 0, 0, 3},
    {"UTF-8, four bytes", "\xf0\x9f\x98\x80", false, UNKNOWN, 0, 0, 4},
    {"Alt with UTF-8", "\x1b\xc3\xa9", false, UNKNOWN, 0, 0, 3},
    {"stray continuation byte", "\x80", false, UNKNOWN, 0, 0, 1},
    {"invalid lead byte", "\xff", false, UNKNOWN, 0, 0, 1},
    {"broken UTF-8 keeps the next key", "\xc3y", false, UNKNOWN, 0, 0, 1},
    {"C1 CSI byte",
     "\x9b"
     "A",
     false, UNKNOWN, 0, 0, 1},
    // Partial sequences wait for more.
    {"CSI", "\x1b[", false, MORE, 0, 0, 0},
    {"CSI and a parameter", "\x1b[1", false, MORE, 0, 0, 0},
    {"CSI up to the separator", "\x1b[1;", false, MORE, 0, 0, 0},
    {"CSI up to the modifier", "\x1b[1;5", false, MORE, 0, 0, 0},
    {"Page key without its final", "\x1b[5", false, MORE, 0, 0, 0},
    {"SS3", "\x1bO", false, MORE, 0, 0, 0},
    {"Esc Esc CSI", "\x1b\x1b[", false, MORE, 0, 0, 0},
    {"OSC body", "\x1b]52;c;eXk", false, MORE, 0, 0, 0},
    {"OSC up to a lone ESC", "\x1b]0;x\x1b", false, MORE, 0, 0, 0},
    {"Linux F-key", "\x1b[[", false, MORE, 0, 0, 0},
    {"UTF-8", "\xe6\xbc", false, MORE, 0, 0, 0},
    // After the wait, partial sequences are taken as they are.
    {"Alt+[ after the wait", "\x1b[", true, KEY, 0x1B5B, G, 2},
    {"Alt+O after the wait", "\x1bO", true, KEY, 0x184F, G, 2},
    {"Alt+] after the wait", "\x1b]", true, KEY, 0x285D, G, 2},
    {"partial CSI after the wait", "\x1b[1;", true, UNKNOWN, 0, 0, 4},
    {"partial OSC after the wait", "\x1b]0;x", true, UNKNOWN, 0, 0, 5},
    {"partial OSC and ESC after the wait", "\x1b]0;x\x1b", true, UNKNOWN, 0, 0, 5},
    {"partial UTF-8 after the wait", "\xe6\xbc", true, UNKNOWN, 0, 0, 2},
};

TEST(KeyDecode, Cases) {
    for (const Case& c : cases)
        check(c);
}

// Bytes that came in one read, decoded key after key as the terminal front end does (the last
// bytes after the wait): the keys and the unknown sequences in order.
std::vector<KeyEvent> decode_stream(const std::string& bytes) {
    std::vector<KeyEvent> keys;
    // One decoder serves the whole stream, so what it remembers of one sequence carries over to
    // the bytes after it.
    KeyDecoder d;
    for (size_t at = 0; at < bytes.size();) {
        DecodeResult r = decode(d, bytes.substr(at), false);
        // No more bytes will come, so the same bytes are offered again as after the wait. With two
        // Escapes left, the first call asks for more and this one gives the first Esc, using 1
        // byte.
        if (r.status == MORE) r = decode(d, bytes.substr(at), true);
        keys.push_back(r.event);
        // The loop ends only because a key or an unknown sequence uses at least one byte; the
        // any-bytes test below holds the decoder to that.
        at += r.used;
    }
    return keys;
}

TEST(KeyDecode, StreamsComeApartIntoTheirKeys) {
    const KeyEvent esc{KEY_ESC, NONE}, y{0x1579, NONE}, unknown{KEY_UNKNOWN, NONE};
    struct Stream {
        const char* what;
        std::string bytes;
        std::vector<KeyEvent> keys;
    };
    // In the second row the first ESC is a key of its own, and the other four bytes, ESC ESC [ A,
    // are Alt+Up. In the third, ESC [ M takes the next three bytes as its report whatever they
    // are, so of four y's only the last is typed. The SGR report ends at its M, so the y after it
    // is a key.
    const Stream streams[] = {
        {"ten Escapes", std::string(10, '\x1b'), std::vector<KeyEvent>(10, esc)},
        {"Esc, then Alt+Up with a Meta prefix", "\x1b\x1b\x1b[A", {esc, {KEY_UP, G}}},
        {"a mouse report, then y", "\x1b[Myyyy", {unknown, y}},
        {"an SGR report, then y", "\x1b[<0;121;121My", {unknown, y}},
    };
    for (const Stream& st : streams) {
        SCOPED_TRACE(st.what);
        std::vector<KeyEvent> keys = decode_stream(st.bytes);
        // A differing count has to end the test here, since the loop below indexes both lists by
        // the same number.
        ASSERT_EQ(keys.size(), st.keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].key, st.keys[i].key) << i;
            EXPECT_EQ(keys[i].mods, st.keys[i].mods) << i;
        }
    }
}

// Every modifier parameter of the xterm encoding, on the arrow keys in CSI and SS3 form and on
// the Page keys; the ESC prefix adds GRPH to each.
TEST(KeyDecode, EveryModifierCombination) {
    struct Mod {
        int param;
        uint8_t mods;
    };
    // The parameter less one is a set of bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta. Alt and Meta both
    // become GRPH, so 11 (10 = 2 + 8) is GRPH alone, and 14 (13 = 1 + 4 + 8) is Shift, Ctrl and
    // GRPH.
    const Mod mods[] = {
        {1, NONE},   {2, S},          {3, G},      {4, S | G},      {5, C},  {6, S | C},
        {7, G | C},  {8, S | G | C},  {9, G},      {10, S | G},     {11, G}, {12, S | G},
        {13, G | C}, {14, S | G | C}, {15, G | C}, {16, S | G | C},
    };
    struct Key {
        std::string head, tail; // the sequence is head + param + tail
        uint16_t key;
    };
    // An arrow is told by its final letter, with a 1 standing before the separator. A Page key is
    // told by its first number, 5 or 6, and ends in a tilde.
    const Key keys[] = {
        {"\x1b[1;", "A", KEY_UP},      {"\x1b[1;", "B", KEY_DOWN}, {"\x1b[1;", "C", KEY_RIGHT},
        {"\x1b[1;", "D", KEY_LEFT},    {"\x1bO1;", "A", KEY_UP},   {"\x1bO1;", "B", KEY_DOWN},
        {"\x1bO1;", "C", KEY_RIGHT},   {"\x1bO1;", "D", KEY_LEFT}, {"\x1b[5;", "~", KEY_ROLL_DOWN},
        {"\x1b[6;", "~", KEY_ROLL_UP},
    };
    for (const Key& k : keys)
        for (const Mod& m : mods)
            for (bool alt : {false, true}) {
                // With the prefix, Up and parameter 5 give ESC ESC [ 1 ; 5 A: 7 bytes, to be read
                // as Up with GRPH and Ctrl.
                std::string seq = (alt ? "\x1b" : "") + k.head + std::to_string(m.param) + k.tail;
                SCOPED_TRACE(seq.substr(1));
                DecodeResult r = decode(seq);
                ASSERT_EQ(r.status, KEY);
                EXPECT_EQ(r.used, seq.size());
                EXPECT_EQ(r.event.key, k.key);
                // The prefix is joined by OR and not added: parameter 3 already means GRPH, and
                // with an ESC in front it stays GRPH.
                EXPECT_EQ(r.event.mods, m.mods | (alt ? G : NONE));
            }
    // The unmodified forms.
    const Case plain[] = {
        {"Up", "\x1b[A", false, KEY, KEY_UP, NONE, 3},
        {"Down", "\x1b[B", false, KEY, KEY_DOWN, NONE, 3},
        {"Right", "\x1b[C", false, KEY, KEY_RIGHT, NONE, 3},
        {"Left", "\x1b[D", false, KEY, KEY_LEFT, NONE, 3},
        {"Up SS3", "\x1bOA", false, KEY, KEY_UP, NONE, 3},
        {"Down SS3", "\x1bOB", false, KEY, KEY_DOWN, NONE, 3},
        {"Right SS3", "\x1bOC", false, KEY, KEY_RIGHT, NONE, 3},
        {"Left SS3", "\x1bOD", false, KEY, KEY_LEFT, NONE, 3},
        {"Page Up", "\x1b[5~", false, KEY, KEY_ROLL_DOWN, NONE, 4},
        {"Page Down", "\x1b[6~", false, KEY, KEY_ROLL_UP, NONE, 4},
    };
    for (const Case& c : plain)
        check(c);
}

// A sequence longer than the decoder holds is cut, and its rest is skipped, not typed.
TEST(KeyDecode, OverlongSequencesAreSkippedWhole) {
    struct Long {
        const char* what;
        std::string bytes;
    };
    // The bodies are made of characters that would be keys if the rest of a cut sequence were
    // typed. In the last row the two opening bytes and KEY_SEQUENCE_MAX - 3 y's fill all but one
    // place of the first piece, so the ESC of the terminator is its last byte and the backslash
    // arrives with the next call. The decoder has to know the terminator across that split.
    const Long longs[] = {
        {"CSI", "\x1b[" + std::string(600, '1') + "A"},
        {"OSC to BEL", "\x1b]52;c;" + std::string(900, 'y') + "\x07"},
        {"OSC to ST", "\x1b]0;" + std::string(700, '3') + "\x1b\\"},
        {"OSC with its ST at the cut",
         "\x1b]" + std::string(con::KEY_SEQUENCE_MAX - 3, 'y') + "\x1b\\"},
    };
    for (const Long& l : longs) {
        SCOPED_TRACE(l.what);
        // This y stands after the end of the sequence and is the one key that may come out.
        std::string input = l.bytes + "y";
        KeyDecoder d;
        size_t at = 0;
        int keys = 0;
        while (at < input.size()) {
            // A piece is never longer than the decoder's maximum, so a long sequence reaches it in
            // several calls.
            std::string rest = input.substr(at, con::KEY_SEQUENCE_MAX);
            DecodeResult r = decode(d, rest, false);
            // The wait is never declared over in this loop, so a request for more would leave the
            // input standing still.
            ASSERT_NE(r.status, MORE);
            ASSERT_GE(r.used, 1u);
            at += r.used;
            if (r.status == KEY) {
                ++keys;
                // The only key allowed is the final y, and once it is taken nothing of the input
                // is left.
                EXPECT_EQ(at, input.size()) << "a key came out of the long sequence";
                EXPECT_EQ(r.event.key, 0x1579);
            }
        }
        // Zero would mean that the skipping ran past the end of the sequence and swallowed the y.
        EXPECT_EQ(keys, 1);
    }
}

// The user gets out of a cut-off string that never ends by pressing Esc.
TEST(KeyDecode, EscEndsTheSkippedRest) {
    KeyDecoder d;
    // Two bytes longer than the maximum and without a terminator, so the decoder must cut it and
    // go on skipping.
    std::string start = "\x1b]" + std::string(con::KEY_SEQUENCE_MAX, 'x');
    DecodeResult r = decode(d, start, false);
    ASSERT_EQ(r.status, UNKNOWN);
    // A fresh decoder would take these as keys. They are unknown here because the decoder still
    // counts them as part of the string.
    EXPECT_EQ(decode(d, "yyy", false).status, UNKNOWN);
    // The wait is over for this ESC; before that it could be the first half of the terminator that
    // ends the string.
    r = decode(d, "\x1b", true);
    EXPECT_EQ(r.status, KEY);
    EXPECT_EQ(r.event.key, KEY_ESC);
    // A key again, which shows that the Esc ended the skipping and did not merely pass through it.
    r = decode(d, "y", false);
    EXPECT_EQ(r.event.key, 0x1579);
}

// On any bytes: something is consumed unless more is needed, never more than given, and
// never a wait once the decoder holds its maximum or the wait is over.
TEST(KeyDecode, AnyBytesAreConsumedInBoundedSteps) {
    std::vector<std::string> seeds;
    for (const Case& c : cases)
        seeds.push_back(c.bytes);
    // The fixed start gives the same inputs on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        std::string s;
        int len = static_cast<int>(state % 40) + 1;
        for (int j = 0; j < len; ++j) {
            // Unsigned arithmetic wraps at 32 bits, which this generator relies on.
            state = state * 1103515245u + 12345u;
            // The middle bits are used because the low bits of such a generator repeat after a few
            // steps.
            uint8_t pick = static_cast<uint8_t>(state >> 16);
            // A pick below 64, about one byte in four, is drawn from eight characters that open,
            // divide or end sequences. Evenly spread bytes would seldom form one.
            s += pick < 64 ? "\x1b[;O]\x07\\1"[pick % 8] : static_cast<char>(pick);
        }
        seeds.push_back(s);
    }
    for (const std::string& s : seeds)
        for (bool idle : {false, true}) {
            KeyDecoder d;
            size_t at = 0;
            while (at < s.size()) {
                std::string rest = s.substr(at);
                DecodeResult r = decode(d, rest, idle);
                if (r.status == MORE) {
                    ASSERT_FALSE(idle);
                    // A decoder that asked for more while already full would wait for ever, as it
                    // could not hold what came.
                    ASSERT_LT(rest.size(), con::KEY_SEQUENCE_MAX);
                    // The seed has no more bytes to give, so its tail is left; the run with idle
                    // set takes the same tail to the end.
                    break;
                }
                ASSERT_GE(r.used, 1u);
                // A count beyond the bytes given would make the caller pass over input that has
                // not arrived yet.
                ASSERT_LE(r.used, rest.size());
                at += r.used;
            }
        }
}

} // namespace
