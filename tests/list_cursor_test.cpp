// The list cursor on its own: page top, cursor row, the rows each move draws, and that the
// screen's rows always show the page the cursor says, at the counts where the ends meet.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/keys.h"
#include "console/script.h"
#include "editors/list_cursor.h"
#include "tests/harness.h"

namespace {

using zvtest::line;

constexpr int FIRST_ROW_LINE = 3; // 0-based screen line of page row 0

// The entries each draw_row call was given, in order.
std::vector<int32_t> drawn;

// Entry e as the text "E<e>", so a row shows which entry it holds.
void draw_tagged_row(int32_t entry) {
    drawn.push_back(entry);
    cprintf("E%03d\r\n", static_cast<int>(entry));
}

std::string tag(int32_t entry) {
    char s[16];
    std::snprintf(s, sizeof s, "E%03d", static_cast<int>(entry));
    return s;
}

ListView view(int32_t count) {
    return {count, "HEADER\r\n", draw_tagged_row, 1};
}

// Every page row shows entry page_top + row, or nothing past the last entry.
void expect_rows_show_the_page(const ListCursor& c, int32_t count) {
    for (int r = 0; r < LIST_PAGE_ROWS; ++r) {
        std::string shown = line(con::screen(), FIRST_ROW_LINE + r).substr(0, 4);
        int32_t entry = c.page_top + r;
        EXPECT_EQ(shown, entry < count ? tag(entry) : "    ") << "row " << r;
    }
}

// The entries the last key drew: `n` of them from `first`.
struct Drawn {
    int32_t first = 0;
    int n = 0;
};

struct MoveCase {
    int32_t count;
    const char* keys;
    int32_t page_top;
    int row;
    Drawn last; // what the last key drew
};

const MoveCase move_cases[] = {
    // No entry: nothing moves, nothing is drawn.
    {0, "Down", 0, 0, {}},
    {0, "Up", 0, 0, {}},
    {0, "RollUp", 0, 0, {}},
    {0, "RollDown", 0, 0, {}},
    // One entry.
    {1, "Down*3", 0, 0, {}},
    {1, "RollUp", 0, 0, {}},
    // Less than a page: Down stops on the last entry.
    {19, "Down*30", 0, 18, {}},
    {19, "Down*30 RollUp", 0, 18, {}},
    // Exactly one page: the last row is the last entry, no line move, no next page.
    {20, "Down*19", 0, 19, {}},
    {20, "Down*25", 0, 19, {}},
    {20, "RollUp", 0, 0, {}},
    // One past a page: one line move, then the end.
    {21, "Down*20", 1, 19, {20, 1}},
    {21, "Down*21", 1, 19, {}},
    {21, "Down*20 Up*19", 1, 0, {}},
    {21, "Down*20 Up*20", 0, 0, {0, 1}},
    {21, "Down*20 Up*21", 0, 0, {}},
    {21, "RollUp", 1, 0, {1, 20}}, // the last page ends on the last entry
    {21, "RollUp RollUp", 1, 0, {}},
    {21, "RollUp RollDown", 0, 0, {0, 20}},
    // Two pages exactly, and one past.
    {40, "RollUp", 20, 0, {20, 20}},
    {40, "RollUp RollUp", 20, 0, {}},
    {40, "RollUp Down*25", 20, 19, {}},
    {41, "RollUp RollUp", 21, 0, {21, 20}},
    {41, "RollUp RollUp RollUp", 21, 0, {}},
    {41, "RollUp RollUp RollDown", 1, 0, {1, 20}},
    {41, "RollUp RollUp RollDown RollDown", 0, 0, {0, 20}},
    // Up at the page's top row moves the page, and a page move puts the cursor on row 0.
    {41, "RollUp Up", 19, 0, {19, 1}},
    {41, "Down*5 RollUp", 20, 0, {20, 20}},
    {41, "RollUp Down*3 RollDown", 0, 0, {0, 20}},
    // Other keys are not moves.
    {41, "Down*3 Return Esc Left Right Space", 0, 3, {}},
};

class ListCursorMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(ListCursorMoves, PageTopRowAndDrawnRowsFollowTheKeys) {
    const MoveCase& c = GetParam();
    SCOPED_TRACE(testing::Message() << c.count << ": " << c.keys);
    con::reset_screen();
    window(1, 2, 80, 25);
    ListView v = view(c.count);
    ListCursor cursor;
    drawn.clear();
    draw_list_page(v, cursor.page_top);
    std::vector<KeyEvent> keys = con::parse_keys(c.keys);
    ASSERT_FALSE(keys.empty());
    for (size_t i = 0; i < keys.size(); ++i) {
        drawn.clear();
        bool moved = list_move_key(keys[i].key, cursor, v);
        bool is_move = keys[i].key == KEY_UP || keys[i].key == KEY_DOWN ||
                       keys[i].key == KEY_ROLL_UP || keys[i].key == KEY_ROLL_DOWN;
        EXPECT_EQ(moved, is_move) << "key " << i;
        expect_rows_show_the_page(cursor, c.count);
    }
    EXPECT_EQ(cursor.page_top, c.page_top);
    EXPECT_EQ(cursor.row, c.row);
    std::vector<int32_t> want;
    for (int i = 0; i < c.last.n; ++i)
        want.push_back(c.last.first + i);
    EXPECT_EQ(drawn, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListCursorMoves, testing::ValuesIn(move_cases));

// The header line, then as many entries as there are, up to a page; nothing below them.
TEST(ListCursorPage, DrawsTheHeaderAndTheEntriesThereAre) {
    struct Case {
        int32_t count, top;
        int rows; // rows drawn
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {20, 0, 20}, {21, 0, 20}, {21, 1, 20}, {25, 20, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.top);
        con::reset_screen();
        window(1, 2, 80, 25);
        drawn.clear();
        draw_list_page(view(c.count), c.top);
        EXPECT_EQ(line(con::screen(), FIRST_ROW_LINE - 1).substr(0, 6), "HEADER");
        EXPECT_EQ(static_cast<int>(drawn.size()), c.rows);
        for (int r = 0; r < LIST_PAGE_ROWS; ++r)
            EXPECT_EQ(line(con::screen(), FIRST_ROW_LINE + r).substr(0, 4),
                      r < c.rows ? tag(c.top + r) : "    ")
                << "row " << r;
    }
}

// A one-line move shifts only the columns from the list's first to 75, and only rows 0-19.
TEST(ListCursorShift, MovesOnlyItsColumnsAndRows) {
    struct Case {
        int left;
        bool up;
    } cases[] = {{1, true}, {1, false}, {41, true}, {41, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << (c.up ? " up" : " down"));
        con::reset_screen();
        // Screen lines 0 to 23 (0-based) each hold their own letter in every column.
        window(1, 1, 80, 25);
        for (int l = 0; l < 24; ++l) {
            gotoxy(1, l + 1);
            cputs(std::string(80, static_cast<char>('A' + l)).c_str());
        }
        std::vector<std::string> before;
        for (int l = 0; l < 25; ++l)
            before.push_back(line(con::screen(), l));
        window(c.left == 1 ? 1 : 40, 2, 80, 25);
        c.up ? list_shift_up(c.left) : list_shift_down(c.left);
        const int freed = FIRST_ROW_LINE + (c.up ? LIST_LAST_ROW : 0);
        for (int l = 0; l < 25; ++l) {
            std::string want = before[l];
            if (l >= FIRST_ROW_LINE && l <= FIRST_ROW_LINE + LIST_LAST_ROW) {
                int from = c.up ? l + 1 : l - 1;
                if (from >= FIRST_ROW_LINE && from <= FIRST_ROW_LINE + LIST_LAST_ROW)
                    want.replace(c.left - 1, 75 - c.left + 1, before[from], c.left - 1,
                                 75 - c.left + 1);
            }
            if (l == freed) {
                int window_left = c.left == 1 ? 0 : 39;
                want.replace(window_left, 80 - window_left, 80 - window_left, ' ');
            }
            EXPECT_EQ(line(con::screen(), l), want) << "line " << l;
        }
    }
}

} // namespace
