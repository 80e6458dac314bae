// Set-up and screen reading shared by the edit screen tests.
#pragma once
#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

#include "attributes.h"
#include "console/conio.h"
#include "console/sjtext.h"
#include "harness.h"
#include "save/slots.h"

namespace zvtest {

// Writes UTF-8 text as Shift-JIS into a field, with its NUL when it fits.
inline void put_text(uint8_t* field, size_t size, const char* utf8) {
    char sjis[64];
    size_t n = con::utf8_to_sjis(utf8, sjis, sizeof sjis);
    std::memcpy(field, sjis, n < size ? n + 1 : size);
}

// A line of the text window (1-based, as the screens number them), trailing blanks cut.
inline std::string wline(const con::Screen& s, int y) {
    std::string t = line(s, y);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// Attribute byte of a text window cell (1-based column and line).
inline uint8_t wattr(const con::Screen& s, int x, int y) {
    return con::hw_attr(s, y, x - 1);
}

// The first reverse cell of the window as (column, line), or (0, 0).
struct Pos {
    int x = 0, y = 0;
    bool operator==(const Pos&) const = default;
};
inline Pos first_reverse(const con::Screen& s) {
    for (int y = 1; y < con::ROWS; ++y)
        for (int x = 1; x <= con::COLS; ++x)
            if (wattr(s, x, y) & con::HW_REVERSE) return {x, y};
    return {};
}
inline std::ostream& operator<<(std::ostream& o, const Pos& p) {
    return o << "(" << p.x << ", " << p.y << ")";
}

// How many cells of the window are drawn in reverse.
inline int reverse_count(const con::Screen& s) {
    int n = 0;
    for (int y = 1; y < con::ROWS; ++y)
        for (int x = 1; x <= con::COLS; ++x)
            n += (wattr(s, x, y) & con::HW_REVERSE) != 0;
    return n;
}

// The highlight seen at each key read: where it starts and how many cells it covers.
struct Highlight {
    Pos at;
    int width = 0;
};
inline void expect_walk(const CallResult& r, const std::vector<Highlight>& want) {
    ASSERT_EQ(r.frames.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(first_reverse(r.frames[i]), want[i].at) << "key " << i;
        EXPECT_EQ(reverse_count(r.frames[i]), want[i].width) << "key " << i;
    }
}

// Every byte of the tables, to see exactly what a run changed.
inline std::vector<uint8_t> snapshot() {
    return zvtest::tables_image();
}

// Where a field of a record lies in a snapshot.
inline size_t snap_c1(int i, int off) {
    return i * C1_SIZE + off;
}
inline size_t snap_c2(int i, int off) {
    return CITY_COUNT * C1_SIZE + i * C2_SIZE + off;
}
inline size_t snap_bs(int i, int off) {
    return CITY_COUNT * (C1_SIZE + C2_SIZE) + i * BS_SIZE + off;
}
inline size_t snap_b1(int i, int off) {
    return CITY_COUNT * (C1_SIZE + C2_SIZE) + RULER_COUNT * BS_SIZE + i * B1_SIZE + off;
}
inline size_t snap_b2(int i, int off) {
    return snap_b1(GENERAL_COUNT, 0) + i * B2_SIZE + off;
}
inline size_t snap_b3(int i, int off) {
    return snap_b2(GENERAL_COUNT, 0) + i * B3_SIZE + off;
}

// The snapshot positions whose bytes differ.
inline std::vector<size_t> changed(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after) {
    std::vector<size_t> at;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i]) at.push_back(i);
    return at;
}

// Cells of a screen line (0-based line and columns) as UTF-8, blanks kept.
inline std::string cells(const con::Screen& s, int line0, int col0, int count) {
    std::string out;
    for (int c = col0; c < col0 + count; ++c) {
        con::CellText t = con::cell_text(s, line0, c);
        out.append(t.utf8, t.len);
    }
    return out;
}

// A slot's tables lie in the save file in the order of a snapshot.
inline size_t in_file(int slot, size_t snap_at) {
    return static_cast<size_t>(slot_tables_offset(static_cast<int8_t>(slot))) + snap_at;
}
inline uint16_t file_u16(const std::vector<uint8_t>& f, size_t at) {
    return get_u16(&f[at]);
}
inline uint32_t file_u32(const std::vector<uint8_t>& f, size_t at) {
    return get_u32(&f[at]);
}

// The index of the n-th present general or ruler of a slot in the file.
inline int present_general(const std::vector<uint8_t>& f, int slot, int n) {
    for (int g = 0; g < GENERAL_COUNT; ++g)
        if ((file_u16(f, in_file(slot, snap_b1(g, B1_STATUS))) & STATUS_ABSENT_MASK) !=
                STATUS_ABSENT_MASK &&
            n-- == 0)
            return g;
    return -1;
}
inline int present_ruler(const std::vector<uint8_t>& f, int slot, int n) {
    for (int r = 0; r < RULER_COUNT; ++r)
        if (file_u16(f, in_file(slot, snap_bs(r, BS_RULER_GENERAL))) != LINK_NONE && n-- == 0)
            return r;
    return -1;
}

// Keys in a script.
inline size_t key_count(const std::string& script) {
    return con::parse_keys(script).size();
}

// Lines of the text window: the screen below its title line.
constexpr int WINDOW_LINES = con::ROWS - 1;

// A screen routine under test, opening one record's edit screen.
using Routine = void (*)();

// One run's keys and the one byte of the tables they change, with its value after.
struct ByteChange {
    const char* keys;
    size_t at; // snapshot position
    uint8_t value;
};

// Zero-filled tables and a fresh screen with the editor's text window, and the screen
// routine run on keys.
class EditScreenTest : public ::testing::Test {
  protected:
    explicit EditScreenTest(Routine routine) : routine_(routine) {}
    void SetUp() override {
        ASSERT_TRUE(alloc_tables());
        con::reset_screen();
        window(1, 2, 80, 25);
        textattr(ATTR_WHITE);
    }
    void TearDown() override { free_tables(); }
    // Start a case of a table afresh.
    void reset() {
        TearDown();
        SetUp();
    }
    CallResult run(const std::string& keys) const { return call_with_keys(keys, routine_); }
    // The screen as shown when the first key is read.
    con::Screen open() const {
        CallResult r = run("Esc");
        EXPECT_TRUE(r.done);
        return r.frames.empty() ? con::Screen{} : r.frames[0];
    }
    // Each case, run on fresh tables, changes its one byte and no other.
    void expect_each_changes_one_byte(std::span<const ByteChange> cases) {
        for (const ByteChange& c : cases) {
            reset();
            std::vector<uint8_t> before = snapshot();
            ASSERT_TRUE(run(c.keys).done) << c.keys;
            std::vector<uint8_t> after = snapshot();
            EXPECT_EQ(changed(before, after), std::vector<size_t>{c.at}) << c.keys;
            EXPECT_EQ(after[c.at], c.value) << c.keys;
        }
    }

  private:
    Routine routine_;
};

// The window's lines read as `want`, the lines past its end blank.
inline void expect_lines(const con::Screen& s, const std::vector<std::string>& want) {
    for (int y = 1; y <= WINDOW_LINES; ++y)
        EXPECT_EQ(wline(s, y), y <= int(want.size()) ? want[y - 1] : "") << "line " << y;
}

// Columns from.x to to.x of every `step`-th line from from.y to to.y are white, but for the
// field highlighted in cyan reverse.
inline void expect_white_but(const con::Screen& s, Pos from, Pos to, int step, Highlight field) {
    for (int y = from.y; y <= to.y; y += step)
        for (int x = from.x; x <= to.x; ++x) {
            bool in_field = y == field.at.y && x >= field.at.x && x < field.at.x + field.width;
            EXPECT_EQ(wattr(s, x, y), in_field ? HW_CYAN_REVERSE : HW_WHITE) << x << ", " << y;
        }
}

// The field, and only it, is highlighted in cyan reverse.
inline void expect_only_highlight(const con::Screen& s, Highlight field) {
    for (int x = field.at.x; x < field.at.x + field.width; ++x)
        EXPECT_EQ(wattr(s, x, field.at.y), HW_CYAN_REVERSE) << x;
    EXPECT_EQ(reverse_count(s), field.width);
}

// Runs the whole program on `folder` through `edit`, then out of the lists storing the change:
// the screen shown at the key after `edit`.
inline void edit_and_store(const std::string& folder, const std::string& edit, con::Screen& after) {
    RunResult r = run_zvedit(folder, edit + " Esc Esc y Esc");
    EXPECT_EQ(r.status, EXIT_NORMAL);
    ASSERT_GT(r.frames.size(), key_count(edit));
    after = r.frames[key_count(edit)];
}

} // namespace zvtest
