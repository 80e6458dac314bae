// The list browser: movement, page top and cursor row, highlight, line moves, Return, headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/script.h"
#include "editors/browse.h"
#include "editors/edit.h"
#include "save/slots.h"
#include "tests/attributes.h"
#include "tests/harness.h"
#include "tools/demo_data.h"

namespace {

using namespace zvtest::attributes;
using zvtest::call_with_keys;
using zvtest::CallResult;
using zvtest::line;

enum class List { city, ruler, general, item };

const char* list_name(List l) {
    switch (l) {
    case List::city:
        return "city";
    case List::ruler:
        return "ruler";
    case List::general:
        return "general";
    case List::item:
        return "item";
    }
    return "?";
}

void browse(List l) {
    switch (l) {
    case List::city:
        browse_city();
        break;
    case List::ruler:
        browse_boss();
        break;
    case List::general:
        browse_unit();
        break;
    case List::item:
        browse_item();
        break;
    }
}

int highlight_run(List l) {
    switch (l) {
    case List::city:
        return 58;
    case List::ruler:
        return 51;
    case List::general:
        return 75;
    case List::item:
        return 25;
    }
    return 0;
}

constexpr int FIRST_ROW_LINE = 3; // 0-based screen line of page row 0
constexpr int PAGE_ROWS = 20;

// Fixture records: every row carries a tag that tells which entry it shows.
//  - general g is named "G%03d" (general index);
//  - city n is named "C%02d";
//  - present ruler at list position p names general 100 + its ruler index;
//  - item k is owned by general 200 + k.
// The presence lists map position p to index p + (capacity - N), so a row printed by
// position instead of by the list's record shows the wrong tag unless N is the capacity.
class BrowseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        free_tables();
        ASSERT_TRUE(alloc_tables());
        for (int g = 0; g < GENERAL_COUNT; ++g) {
            uint8_t* rec = b2_rec(g);
            std::snprintf(reinterpret_cast<char*>(rec + B2_NAME), B2_NAME_SIZE, "G%03d", g);
            put_u8(b1_rec(g) + B1_LOCATION, 0);
        }
        for (int n = 0; n < CITY_COUNT; ++n) {
            std::snprintf(reinterpret_cast<char*>(c2_rec(n) + C2_NAME), C2_NAME_SIZE, "C%02d", n);
            put_u16(c1_rec(n) + C1_GOVERNOR, LINK_NONE);
        }
        for (int r = 0; r < RULER_COUNT; ++r) {
            put_u16(bs_rec(r) + BS_RULER_GENERAL, static_cast<uint16_t>(101 + r));
            put_u16(bs_rec(r) + BS_ADVISOR, LINK_NONE);
        }
        for (int k = 0; k < ITEM_COUNT; ++k)
            item_bn[k] = static_cast<uint16_t>(201 + k);
        set_present(0, 0);
        con::reset_screen();
        window(1, 2, 80, 25);
    }
    void TearDown() override { free_tables(); }

    static void set_present(int generals, int rulers) {
        bu_max = static_cast<int16_t>(generals);
        for (int p = 0; p < generals; ++p)
            bu_no[p] = static_cast<uint16_t>(p + GENERAL_COUNT - generals);
        bs_max = static_cast<int16_t>(rulers);
        for (int p = 0; p < rulers; ++p)
            bs_no[p] = static_cast<uint16_t>(p + RULER_COUNT - rulers);
    }

    // Sets the list's size (the city and item lists have theirs fixed) and runs it on keys.
    static CallResult run(List l, int n, const std::string& keys) {
        if (l == List::general) set_present(n, 0);
        if (l == List::ruler) set_present(0, n);
        return call_with_keys(keys, [l] { browse(l); });
    }
};

// The tag of the entry at list position pos of a list of n entries.
std::string tag(List l, int n, int pos) {
    char buf[16];
    switch (l) {
    case List::city:
        std::snprintf(buf, sizeof buf, "C%02d", pos);
        break;
    case List::ruler:
        std::snprintf(buf, sizeof buf, "G%03d", 100 + pos + RULER_COUNT - n);
        break;
    case List::general:
        std::snprintf(buf, sizeof buf, "G%03d", pos + GENERAL_COUNT - n);
        break;
    case List::item:
        std::snprintf(buf, sizeof buf, "G%03d", 200 + pos);
        break;
    }
    return buf;
}

bool blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

// Rows of entries page_top to page_top + 19 on screen, blank lines past the last entry.
void expect_page(const con::Screen& s, List l, int n, int page_top) {
    for (int r = 0; r < PAGE_ROWS; ++r) {
        std::string text = line(s, FIRST_ROW_LINE + r);
        if (page_top + r < n)
            EXPECT_NE(text.find(tag(l, n, page_top + r)), std::string::npos)
                << "row " << r << ": " << text;
        else
            EXPECT_TRUE(blank(text)) << "row " << r << ": " << text;
    }
}

// Exactly the run's cells of the cursor row are reversed, nothing else on the screen;
// row -1 means no reversed cell at all.
void expect_highlight(const con::Screen& s, List l, int row, const std::string& where) {
    int wrong = 0;
    for (int y = 0; y < con::ROWS; ++y)
        for (int x = 0; x < con::COLS; ++x) {
            bool want = row >= 0 && y == FIRST_ROW_LINE + row && x < highlight_run(l);
            bool got = (con::hw_attr(s, y, x) & con::HW_REVERSE) != 0;
            if (want != got) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << where << ": cursor row " << row;
}

struct MoveCase {
    List list;
    int n;
    const char* keys;
    int page_top;
    int row;
};

// Every case leaves the browser waiting for the next key; the frame shown then tells the
// page (rows on screen) and the cursor row (the highlight).
const MoveCase move_cases[] = {
    // Empty list: only the header, highlight on row 0, nothing moves.
    {List::general, 0, "", 0, 0},
    {List::general, 0, "Down Up RollUp RollDown Return", 0, 0},
    {List::ruler, 0, "Down RollUp Up RollDown Return", 0, 0},
    // Shorter than a page.
    {List::general, 7, "Down*10", 0, 6},
    {List::general, 7, "Down*3 RollUp", 0, 3},
    {List::general, 7, "Down*3 RollDown", 0, 3},
    {List::general, 5, "Up", 0, 0},
    {List::ruler, 3, "Down*5", 0, 2},
    // Exactly one page: Down stops at row 19, page keys do nothing.
    {List::general, 20, "Down*25", 0, 19},
    {List::general, 20, "Down*5 RollUp RollDown", 0, 5},
    // One more than a page.
    {List::general, 21, "Down*19", 0, 19},
    {List::general, 21, "Down*20", 1, 19},
    {List::general, 21, "Down*30", 1, 19},
    {List::general, 21, "Down*20 Up", 1, 18},
    {List::general, 21, "Down*20 Up*19", 1, 0},
    {List::general, 21, "Down*20 Up*20", 0, 0},
    {List::general, 21, "Down*20 Up*25", 0, 0},
    {List::general, 21, "Down*4 RollUp", 1, 0},
    {List::general, 21, "RollUp RollDown", 0, 0},
    {List::general, 21, "RollUp Down*3 RollUp", 1, 3},
    {List::general, 21, "Down*20 RollDown", 0, 0},
    {List::ruler, 21, "Down*20", 1, 19},
    {List::ruler, 21, "Down*7 RollUp", 1, 0},
    // Longer lists: the last page ends on the last entry.
    {List::general, 32, "RollUp", 12, 0},
    {List::general, 32, "RollUp Down*19 Down", 12, 19},
    {List::general, 45, "RollUp*2 RollDown", 5, 0},
    {List::general, 47, "RollUp*3", 27, 0},
    {List::general, 400, "RollUp*19", 380, 0},
    {List::general, 400, "RollUp*25 Down*30", 380, 19},
    {List::general, 400, "RollUp*19 RollDown", 360, 0},
    {List::general, 400, "RollUp RollDown*2", 0, 0},
    // Keys the list does not use.
    {List::general, 21, "Down*3 Left Right Space 0x7F00 y 3", 0, 3},
    // City list: 20, 27 (40 clamped), then nothing; back 7, then 0.
    {List::city, 47, "RollUp", 20, 0},
    {List::city, 47, "RollUp*2", 27, 0},
    {List::city, 47, "RollUp*3", 27, 0},
    {List::city, 47, "RollUp*2 Down*4 RollUp", 27, 4},
    {List::city, 47, "RollUp*2 RollDown", 7, 0},
    {List::city, 47, "RollUp*2 RollDown*2", 0, 0},
    {List::city, 47, "Down*60", 27, 19},
    {List::city, 47, "Down*50 Up*25", 21, 0},
    // Item list: 12, then back to 0.
    {List::item, 32, "RollUp", 12, 0},
    {List::item, 32, "RollUp RollUp Down*2", 12, 2},
    {List::item, 32, "RollUp RollDown", 0, 0},
    {List::item, 32, "Down*40", 12, 19},
};

class BrowseMoveTest : public BrowseTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(BrowseMoveTest, PageTopAndCursorRow) {
    const MoveCase& c = GetParam();
    CallResult r = run(c.list, c.n, c.keys);
    ASSERT_FALSE(r.done) << "the list ended before the keys ran out";
    const con::Screen& s = r.frames.back();
    expect_page(s, c.list, c.n, c.page_top);
    expect_highlight(s, c.list, c.row, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowseMoveTest, ::testing::ValuesIn(move_cases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             return std::string(list_name(info.param.list)) + "_" +
                                    std::to_string(info.param.n) + "_case" +
                                    std::to_string(info.index);
                         });

} // namespace

namespace {

// List sizes that let every list move a line each way: the general list one past a page.
int scroll_size(List l) {
    switch (l) {
    case List::city:
        return CITY_COUNT;
    case List::ruler:
        return RULER_COUNT;
    case List::general:
        return 22;
    case List::item:
        return ITEM_COUNT;
    }
    return 0;
}

const List all_lists[] = {List::city, List::ruler, List::general, List::item};

class BrowseListTest : public BrowseTest, public ::testing::WithParamInterface<List> {};

std::string list_param_name(const ::testing::TestParamInfo<List>& info) {
    return list_name(info.param);
}

// Down to row 19, one line move up, Up to row 0, one line move down, ESC: at every key
// read only the cursor row's run is reversed, and nothing is left reversed afterwards.
TEST_P(BrowseListTest, HighlightAtEveryKeyRead) {
    List l = GetParam();
    CallResult r = run(l, scroll_size(l), "Down*19 Down Up*19 Up Esc");
    ASSERT_TRUE(r.done);
    std::vector<int> rows;
    for (int row = 0; row <= 19; ++row)
        rows.push_back(row); // before each Down
    rows.push_back(19);      // after the move up
    for (int row = 18; row >= 0; --row)
        rows.push_back(row); // after each Up
    rows.push_back(0);       // after the move down
    ASSERT_EQ(r.frames.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        expect_highlight(r.frames[i], l, rows[i], "frame " + std::to_string(i));
    expect_highlight(con::screen(), l, -1, "after ESC");
}

bool same_line(const con::Screen& a, int la, const con::Screen& b, int lb) {
    for (int x = 0; x < con::COLS; ++x) {
        int ia = con::cell_index(la, x), ib = con::cell_index(lb, x);
        if (a.text[ia] != b.text[ib]) return false;
        if ((a.attr[ia] & ~con::HW_REVERSE) != (b.attr[ib] & ~con::HW_REVERSE)) return false;
    }
    return true;
}

// A line move shifts the other nineteen rows by one line and prints one new row; every
// other line of the screen stays as it was (the highlight aside).
TEST_P(BrowseListTest, LineMoveChangesOnlyItsRows) {
    List l = GetParam();
    int n = scroll_size(l);
    CallResult r = run(l, n, "Down*19 Down Up*19 Up");
    ASSERT_EQ(r.frames.size(), 41u);
    const int first = FIRST_ROW_LINE, last = FIRST_ROW_LINE + PAGE_ROWS - 1;
    struct Move {
        const char* name;
        size_t before, after;
        int shift;    // lines the kept rows move by
        int new_line; // line of the newly printed row
        int new_pos;  // its list position
    };
    const Move moves[] = {
        {"move up", 19, 20, -1, last, 20},
        {"move down", 39, 40, +1, first, 0},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        const con::Screen& before = r.frames[m.before];
        const con::Screen& after = r.frames[m.after];
        for (int y = 0; y < con::ROWS; ++y) {
            if (y == m.new_line) {
                EXPECT_NE(line(after, y).find(tag(l, n, m.new_pos)), std::string::npos)
                    << line(after, y);
            } else if (y >= first && y <= last) {
                EXPECT_TRUE(same_line(after, y, before, y - m.shift)) << "line " << y;
            } else {
                EXPECT_TRUE(same_line(after, y, before, y)) << "line " << y;
            }
        }
    }
}

struct ReturnCase {
    List list;
    int n;
    const char* moves; // keys before Return
};

// Full lists away from their first page, and short lists whose page leaves most of the
// window blank, where anything the edit screen left behind would show.
const ReturnCase return_cases[] = {
    {List::general, 22, "RollUp Down*3"}, {List::general, 3, "Down*2"},
    {List::ruler, 21, "RollUp Down*3"},   {List::ruler, 2, "Down"},
    {List::city, 47, "RollUp Down*3"},    {List::item, 32, "RollUp Down*3"},
};

// Return opens the record and, once its screen is left with ESC, the same page comes back
// with the cursor on the same row. The second ESC leaves the list, whether the edit screen
// took the first one or returned at once.
TEST_F(BrowseTest, ReturnKeepsPageAndCursor) {
    for (const ReturnCase& c : return_cases) {
        SCOPED_TRACE(std::string(list_name(c.list)) + " " + std::to_string(c.n));
        con::reset_screen();
        window(1, 2, 80, 25);
        const size_t keys_before_return = con::parse_keys(c.moves).size();
        CallResult r = run(c.list, c.n, std::string(c.moves) + " Return Esc Esc");
        ASSERT_TRUE(r.done);
        ASSERT_GT(r.frames.size(), keys_before_return);
        const con::Screen& at_return = r.frames[keys_before_return];
        const con::Screen& after = r.frames.back();
        EXPECT_EQ(after.text, at_return.text);
        EXPECT_EQ(after.attr, at_return.attr);
    }
}

// Entering the list again starts on the first page with the cursor on row 0.
TEST_P(BrowseListTest, EachRunStartsAtTheTop) {
    List l = GetParam();
    int n = scroll_size(l);
    ASSERT_TRUE(run(l, n, "RollUp Down*2 Esc").done);
    CallResult r = run(l, n, "");
    expect_page(r.frames.back(), l, n, 0);
    expect_highlight(r.frames.back(), l, 0, "second run");
}

INSTANTIATE_TEST_SUITE_P(Lists, BrowseListTest, ::testing::ValuesIn(all_lists), list_param_name);

// Return on an empty list opens nothing: the next key (ESC) leaves the list.
TEST_F(BrowseTest, ReturnOnEmptyListOpensNothing) {
    for (List l : {List::general, List::ruler}) {
        SCOPED_TRACE(list_name(l));
        CallResult r = run(l, 0, "Return Esc Esc");
        EXPECT_TRUE(r.done);
        EXPECT_EQ(r.keys_read, 2u);
        EXPECT_EQ(r.frames.back().text, r.frames.front().text);
    }
}

// The item list stores the owner edit_item reports only when it is not "no change".
TEST_F(BrowseTest, ItemOwnerKeptWhenNoChange) {
    CallResult r = run(List::item, ITEM_COUNT, "RollUp Down*2 Return Esc Esc");
    ASSERT_TRUE(r.done);
    for (int k = 0; k < ITEM_COUNT; ++k)
        EXPECT_EQ(item_bn[k], 201 + k) << "item " << k;
}

// The owner chosen in the item ownership editor goes into the item under the cursor (page
// top + cursor row) and shows on its row at once. Needs the editor itself: with nothing that
// reads keys behind edit_item there is no choice to store.
TEST_F(BrowseTest, ItemListStoresChosenOwner) {
    if (call_with_keys("Esc", [] { edit_item(0); }).keys_read == 0)
        GTEST_SKIP() << "edit_item makes no choice yet";
    struct Case {
        int generals;
        const char* keys;
        size_t editor_frame; // the first key read of the owner editor
        int page_top;
        int item;
        uint16_t owner;
        const char* shown;
    };
    const Case cases[] = {
        {0, "Down*5 Return Return", 6, 0, 5, LINK_NONE, "－－－－"},
        {3, "Down*5 Return Down Return", 6, 0, 5, 399, "G398"},
        {3, "RollUp Down*2 Return Return", 4, 12, 14, 398, "G397"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        for (int k = 0; k < ITEM_COUNT; ++k)
            item_bn[k] = static_cast<uint16_t>(201 + k);
        set_present(c.generals, 0);
        con::reset_screen();
        window(1, 2, 80, 25);
        CallResult r = call_with_keys(c.keys, [] { browse_item(); });
        ASSERT_FALSE(r.done);
        for (int k = 0; k < ITEM_COUNT; ++k)
            EXPECT_EQ(item_bn[k], k == c.item ? c.owner : 201 + k) << "item " << k;
        int cursor_line = FIRST_ROW_LINE + c.item - c.page_top;
        ASSERT_GT(r.frames.size(), c.editor_frame);
        std::string marked = line(r.frames[c.editor_frame], cursor_line);
        EXPECT_NE(marked.find("→"), std::string::npos) << "the editor marks the cursor row";
        std::string row = line(r.frames.back(), cursor_line);
        EXPECT_NE(row.find(c.shown), std::string::npos) << row;
    }
}

struct HeaderCase {
    List list;
    const char* text;
    int width; // columns the header covers
};

const HeaderCase header_cases[] = {
    {List::city, "都市（カナ）  太  守    人  口  民忠 開発 治水 商業 防御", 56},
    {List::ruler, "名    前（カ  ナ）    参  謀      金    兵 　糧  ", 49},
    {List::general, "名    前（ カナ ）  所在地 武力 知力 政治 魅力 忠誠 兵士数 訓練 士気 経験値",
     75},
    {List::item, " ア イ テ ム     所 有 者", 25},
};

// The header on screen line 3 in cyan underline over its width, then plain cells; the
// rows under it in white; line 2 (window line 1) empty.
TEST_F(BrowseTest, Headers) {
    for (const HeaderCase& c : header_cases) {
        SCOPED_TRACE(list_name(c.list));
        con::reset_screen();
        window(1, 2, 80, 25);
        CallResult r = run(c.list, 21, "");
        const con::Screen& s = r.frames.back();
        std::string header = line(s, 2);
        EXPECT_EQ(header.substr(0, std::strlen(c.text)), c.text);
        EXPECT_TRUE(blank(header.substr(std::strlen(c.text))));
        EXPECT_TRUE(blank(line(s, 1)));
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(con::hw_attr(s, 2, x), HW_CYAN_UNDERLINE) << x;
        EXPECT_EQ(con::hw_attr(s, 2, c.width), HW_WHITE);
        EXPECT_EQ(con::hw_attr(s, FIRST_ROW_LINE + 1, 0), HW_WHITE);
    }
}

} // namespace

namespace {

struct ProgramCase {
    int slot;
    const char* menu_key;
    List list;
    const char* keys;
};

// Lists opened from the data-kind menu on generated slots: a typical slot, every record
// present, fewer generals than a page, and a slot with no general and no ruler.
const ProgramCase program_cases[] = {
    {demo::SLOT_TYPICAL, "3", List::general, "RollUp Down*2"},
    {demo::SLOT_ALL, "2", List::ruler, "Down*20"},
    {demo::SLOT_ALL, "3", List::general, "RollUp*25 Down*21"},
    {demo::SLOT_FEW, "3", List::general, "Down*15"},
    {demo::SLOT_NONE, "3", List::general, "Return Down"},
    {demo::SLOT_NONE, "2", List::ruler, "Return RollUp"},
    {demo::SLOT_FEW, "1", List::city, "RollUp*2 RollDown Down"},
    {demo::SLOT_TYPICAL, "4", List::item, "Down*5 RollUp"},
};

// The list the menu opens shows what the browser shows on the same loaded slot, under the
// title, with the text cursor hidden.
TEST(BrowseProgram, MenuOpensTheListOfTheLoadedSlot) {
    zvtest::ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    for (const ProgramCase& c : program_cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + c.menu_key + " " + c.keys);
        std::string script = std::to_string(c.slot) + " " + c.menu_key + " " + c.keys;
        zvtest::RunResult program = zvtest::run_zvedit(dir.path(), script);
        ASSERT_EQ(program.status, EXIT_SCRIPT_ENDED);
        const con::Screen& shown = program.frames.back();
        EXPECT_EQ(shown.cursor_shape, con::CursorShape::hidden);

        free_tables();
        ASSERT_TRUE(alloc_tables());
        save = std::fopen(dir.file("SAVEDATA.ZV").c_str(), "rb");
        ASSERT_NE(save, nullptr);
        read_data(static_cast<int8_t>(c.slot));
        con::reset_screen();
        window(1, 2, 80, 25);
        CallResult alone = call_with_keys(c.keys, [&c] { browse(c.list); });
        std::fclose(save);
        save = nullptr;
        free_tables();

        for (int y = 1; y < con::ROWS; ++y)
            EXPECT_TRUE(same_line(shown, y, alone.frames.back(), y) &&
                        same_line(alone.frames.back(), y, shown, y))
                << "line " << y << ": " << line(shown, y);
        EXPECT_EQ(line(shown, 0).find("ZORVAN"), 0u);
        EXPECT_FALSE(blank(line(shown, 2))); // the list's header
    }
}

// ESC leaves the list for the data-kind menu, which draws itself again.
TEST(BrowseProgram, EscReturnsToTheMenu) {
    zvtest::ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    for (const char* kind : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(kind);
        zvtest::RunResult r = zvtest::run_zvedit(dir.path(), std::string("0 ") + kind + " Esc");
        ASSERT_EQ(r.status, EXIT_SCRIPT_ENDED);
        const con::Screen& s = r.frames.back();
        EXPECT_EQ(line(s, 6).find("           1. 都市情報の変更"), 0u) << line(s, 6);
        EXPECT_TRUE(blank(line(s, 2)));
        EXPECT_EQ(s.cursor_shape, con::CursorShape::block);
    }
}

} // namespace
