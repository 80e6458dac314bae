// Fuzz the terminal key decoder with raw input bytes. Checks: every answer that is not
// "need more" consumes at least one byte and no more than it was given; "need more" comes only
// while a sequence is shorter than the longest held whole and more bytes may come; the keys read
// do not depend on how the bytes were split into reads; and a well-formed control sequence or
// control string or mouse report built from the input is consumed whole, so the key after it
// reads as itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "terminal/keydecode.h"

namespace {

using con::decode_key;
using con::DecodeResult;
using con::DecodeStatus;
using con::KEY_SEQUENCE_MAX;
using con::KeyDecoder;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

struct Event {
    DecodeStatus status;
    KeyEvent key;
};

// Decodes `data` as the terminal front end does: the bytes come in reads of the sizes that
// `chunk` gives; each read is decoded until more is needed; once all have come, what is left
// is decoded as after the Esc wait ran out.
template <typename Chunk> std::vector<Event> feed(const uint8_t* data, size_t size, Chunk chunk) {
    std::vector<Event> out;
    std::vector<uint8_t> held;
    KeyDecoder d;
    size_t next = 0, reads = 0;
    for (;;) {
        bool idle = next == size;
        DecodeResult r = held.empty() ? DecodeResult{DecodeStatus::need_more, 0, {}}
                                      : decode_key(d, held.data(), held.size(), idle);
        if (r.status == DecodeStatus::need_more) {
            check(r.used == 0, "need_more consumed bytes");
            check(held.empty() || !idle, "need_more after the wait ran out");
            check(held.size() < KEY_SEQUENCE_MAX, "need_more with a full sequence held");
            if (idle) break;
            size_t n = chunk(reads++);
            if (n > size - next) n = size - next;
            held.insert(held.end(), data + next, data + next + n);
            next += n;
            continue;
        }
        check(r.used >= 1, "a key consumed no byte");
        check(r.used <= held.size(), "a key consumed more bytes than it was given");
        check((r.status == DecodeStatus::unknown) == (r.event.key == KEY_UNKNOWN),
              "an unknown sequence read as a key, or a key as unknown");
        held.erase(held.begin(), held.begin() + static_cast<long>(r.used));
        out.push_back({r.status, r.event});
    }
    return out;
}

// The keys of the events, less the unknown ones: how many unknown events the rest of a
// cut-off sequence makes depends on the reads, and every screen ignores them.
std::vector<KeyEvent> keys_of(const std::vector<Event>& events) {
    std::vector<KeyEvent> out;
    for (const Event& e : events)
        if (e.status == DecodeStatus::key) out.push_back(e.key);
    return out;
}

bool same_keys(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].mods != b[i].mods) return false;
    return true;
}

constexpr uint8_t ESC = 0x1B, BEL = 0x07;
constexpr uint8_t INNER_FIRST = 0x20, INNER_COUNT = 0x20; // parameter and intermediate bytes
constexpr uint8_t FINAL_FIRST = 0x40, FINAL_COUNT = 0x3F;
constexpr uint8_t MARK = 'a'; // a plain key after the sequence

// ESC [ or ESC O, parameter bytes made from the input, one final byte, then MARK: one event
// for the sequence and MARK after it.
void check_sequence_whole(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const size_t inner = (size - 2) % (KEY_SEQUENCE_MAX - 4);
    std::vector<uint8_t> seq = {ESC, data[0] & 1 ? uint8_t{'O'} : uint8_t{'['}};
    for (size_t i = 0; i < inner; ++i)
        seq.push_back(static_cast<uint8_t>(INNER_FIRST + data[2 + i] % INNER_COUNT));
    uint8_t final = static_cast<uint8_t>(FINAL_FIRST + data[1] % FINAL_COUNT);
    if (final == '[' && inner == 0) final = 'A'; // ESC [ [ x is one key of the Linux console
    if (final == 'M' && inner == 0 && seq[1] == '[') final = 'A'; // a mouse report: see below
    seq.push_back(final);
    seq.push_back(MARK);
    std::vector<Event> ev = feed(seq.data(), seq.size(), [](size_t) { return size_t{1}; });
    check(ev.size() == 2, "a control sequence was not consumed whole");
    check(ev[1].key.key == pc98_key_for_char(MARK) && ev[1].key.mods == 0,
          "the key after a control sequence was not read as itself");
}

// ESC [ M and three bytes of any value from the input (a mouse report), then MARK: one unknown
// event for the report, then MARK.
void check_mouse_report_whole(const uint8_t* data, size_t size) {
    constexpr size_t REPORT_BYTES = 3;
    if (size < REPORT_BYTES) return;
    std::vector<uint8_t> report = {ESC, '[', 'M', data[0], data[1], data[2], MARK};
    std::vector<Event> ev = feed(report.data(), report.size(), [](size_t) { return size_t{1}; });
    check(ev.size() == 2 && ev[0].status == DecodeStatus::unknown,
          "a mouse report was not consumed whole");
    check(ev[1].key.key == pc98_key_for_char(MARK) && ev[1].key.mods == 0,
          "the key after a mouse report was not read as itself");
}

// ESC ] with a body made from the input (no byte that ends a string), BEL, then MARK: only
// unknown events for the string, then MARK.
void check_string_whole(const uint8_t* data, size_t size) {
    std::vector<uint8_t> str = {ESC, ']'};
    for (size_t i = 0; i < size; ++i)
        str.push_back(static_cast<uint8_t>(INNER_FIRST + data[i] % (0x7F - INNER_FIRST)));
    str.push_back(BEL);
    str.push_back(MARK);
    std::vector<KeyEvent> keys =
        keys_of(feed(str.data(), str.size(), [](size_t) { return size_t{64}; }));
    check(keys.size() == 1 && keys[0].key == pc98_key_for_char(MARK),
          "a control string was not consumed whole");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<KeyEvent> whole = keys_of(feed(data, size, [size](size_t) { return size; }));
    std::vector<KeyEvent> bytewise = keys_of(feed(data, size, [](size_t) { return size_t{1}; }));
    constexpr size_t sizes[] = {3, 1, 7, 2, 64, 5};
    std::vector<KeyEvent> uneven =
        keys_of(feed(data, size, [&](size_t k) { return sizes[k % std::size(sizes)]; }));
    check(same_keys(whole, bytewise), "keys differ when the bytes come one by one");
    check(same_keys(whole, uneven), "keys differ when the bytes come in uneven reads");
    check_sequence_whole(data, size);
    check_string_whole(data, size);
    check_mouse_report_whole(data, size);
    return 0;
}
