// The item ownership editor run on its own: candidates, cursor, pages, marker, result.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjis.h"
#include "editors/edit.h"
#include "save/slots.h"
#include "tests/attributes.h"
#include "tests/harness.h"
#include "tools/demo_data.h"

namespace {

using namespace zvtest::attributes;

constexpr int CAND_COL = 39;   // 0-based screen column of the candidate window
constexpr int ROW0_LINE = 3;   // 0-based screen line of page row 0
constexpr int ROW_CELLS = 10;  // "  " and eight name cells
constexpr int MARKER_COL = 29; // 0-based screen column of the marker

// Cells [from, from + n) of a 0-based screen line, as UTF-8.
std::string cells(const con::Screen& s, int line, int from, int n) {
    // A double-width character fills two cells but comes out once, so the twelve header cells give
    // a string of six characters. Counts passed in are therefore cells, never characters.
    std::string out;
    for (int col = from; col < from + n; ++col) {
        con::CellText t = con::cell_text(s, line, col);
        out.append(t.utf8, t.len);
    }
    return out;
}

std::string cand_row(const con::Screen& s, int row) {
    return cells(s, ROW0_LINE + row, CAND_COL, ROW_CELLS);
}

std::string general_row(int g) {
    // Two blanks, the four characters of the name and four blanks make the ten cells of ROW_CELLS,
    // so the string can be compared with cand_row directly.
    char buf[32];
    std::snprintf(buf, sizeof buf, "  G%03d    ", g);
    return buf;
}

const std::string NOBODY_ROW = "  な　　し";
// The parentheses matter: with braces this would be a string of two characters, code 10 and a
// blank, instead of ten blanks.
const std::string BLANK_ROW(ROW_CELLS, ' ');

bool reversed(const con::Screen& s, int line, int col) {
    return (con::hw_attr(s, line, col) & con::HW_REVERSE) != 0;
}

// The 0-based cells that carry the reverse flag, as line * 80 + column.
std::vector<int> reversed_cells(const con::Screen& s) {
    // Cells are gathered line by line and left to right, the same rising order highlight_cells
    // uses, so the two vectors can be compared as they are.
    std::vector<int> out;
    for (int line = 0; line < con::ROWS; ++line)
        for (int col = 0; col < con::COLS; ++col)
            if (reversed(s, line, col)) out.push_back(con::cell_index(line, col));
    return out;
}

std::vector<int> highlight_cells(int row) {
    std::vector<int> out;
    for (int col = 41; col <= 48; ++col)
        out.push_back(con::cell_index(ROW0_LINE + row, col));
    return out;
}

// The cursor row, read from the highlight; -1 when there is none.
int cursor_row(const con::Screen& s) {
    // Looking at the first name cell is enough to find the row; the full extent of the highlight
    // is compared through reversed_cells.
    for (int row = 0; row < 20; ++row)
        if (reversed(s, ROW0_LINE + row, 41)) return row;
    return -1;
}

// What the stand-in item list shows on a 0-based screen line (window line = that number).
std::string item_text(int line) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "item line %02d", line);
    return buf;
}

class EditItem : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(alloc_tables());
        // The name carries the record's own index, so a test can tell from the screen which
        // general a row stands for.
        for (int g = 0; g < GENERAL_COUNT; ++g)
            std::snprintf(reinterpret_cast<char*>(b2_rec(g) + B2_NAME), B2_NAME_SIZE, "G%03d", g);
        con::reset_screen();
        window(1, 1, 80, 25);
        cputs("TITLE");
        // With the window starting on the second screen line, window line y is 0-based screen line
        // y, which is why item_text takes a screen line.
        window(1, 2, 80, 25);
        // An item list on the left and leftovers on the right that opening must clear.
        for (int y = 1; y <= 24; ++y) {
            gotoxy(1, y);
            cprintf("item line %02d", y);
            gotoxy(40, y);
            // Forty characters from column 40 end in column 79. The last column stays unwritten,
            // so the cursor does not run over the line end and scroll the bottom line.
            cputs(std::string(40, 'Z').c_str());
        }
        textattr(ATTR_WHITE);
    }
    void TearDown() override {
        free_tables();
        // The count is global and outlives the fixture; zeroing it keeps one test's generals out
        // of the next.
        bu_max = 0;
    }

    // Fills the list of present generals that edit_item offers, as 0-based indexes in the order
    // given. Call this or one of the two below before run(), since SetUp leaves the list alone.
    static void present(const std::vector<int>& generals) {
        bu_max = 0;
        for (int g : generals)
            bu_no[bu_max++] = static_cast<uint16_t>(g);
    }
    static void present_first(int count) {
        bu_max = 0;
        for (int g = 0; g < count; ++g)
            bu_no[bu_max++] = static_cast<uint16_t>(g);
    }
    static void present_all() { present_first(GENERAL_COUNT); }

    struct Run {
        zvtest::CallResult call;
        // General numbers end at 400, so this starting value cannot pass for a chosen general if
        // edit_item never returns.
        uint16_t result = 0xBEEF;
    };
    static Run run(const std::string& keys, int item_row = 0) {
        Run r;
        // The result is written from inside the scripted call, so check call.done before relying
        // on it.
        r.call = zvtest::call_with_keys(keys, [&] { r.result = edit_item(item_row); });
        return r;
    }
};

TEST_F(EditItem, NoPresentGeneralListsOnlyNobody) {
    present({});
    Run r = run("Down Down Up RollUp RollDown Return");
    ASSERT_TRUE(r.call.done);
    EXPECT_EQ(r.result, LINK_NONE);
    // With one entry there is nowhere to move, so every key must leave the same page, the cursor
    // on row 0 and the other nineteen rows blank.
    for (const con::Screen& f : r.call.frames) {
        EXPECT_EQ(cand_row(f, 0), NOBODY_ROW);
        EXPECT_EQ(cursor_row(f), 0);
        for (int row = 1; row < 20; ++row)
            EXPECT_EQ(cand_row(f, row), BLANK_ROW);
    }
}

struct ChoiceCase {
    const char* name;
    std::vector<int> present;
    const char* keys;
    // Holds the general's index plus one, LINK_NONE for the no-owner entry, or ITEM_NO_CHANGE
    // after Esc. The last two have to differ, because taking an item from its owner is a real
    // choice.
    uint16_t result;
};

class EditItemChoice : public EditItem, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(EditItemChoice, ReturnGivesTheGeneralNumberAndEscGivesNoChange) {
    present(GetParam().present);
    // The cursor picks a place in the list and not a general: with 4, 9 and 250 present, one Down
    // reaches the second entry, index 9, and Return gives 10. Three Downs reach the entry after
    // the generals, which is no owner.
    Run r = run(GetParam().keys);
    ASSERT_TRUE(r.call.done);
    EXPECT_EQ(r.result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditItemChoice,
    ::testing::Values(ChoiceCase{"FirstIsIndexZero", {0, 7, 30}, "Return", 1},
                      ChoiceCase{"FollowsPresenceOrder", {4, 9, 250}, "Down Return", 10},
                      ChoiceCase{"LastGeneral", {4, 9, 250}, "Down Down Return", 251},
                      ChoiceCase{"NobodyAfterTheGenerals", {4, 9, 250}, "Down*3 Return", LINK_NONE},
                      ChoiceCase{"DownStopsAtNobody", {4, 9, 250}, "Down*9 Return", LINK_NONE},
                      ChoiceCase{"ShortListHasNoSecondPage", {4, 9, 250}, "RollUp Down Return", 10},
                      ChoiceCase{
                          "UnknownKeysIgnored", {4, 9, 250}, "Left Right Space y Down Return", 10},
                      ChoiceCase{"GeneralIndex399", {3, 399}, "Down Return", 400},
                      ChoiceCase{"EscAtOnce", {4, 9, 250}, "Esc", ITEM_NO_CHANGE},
                      ChoiceCase{"EscAfterMoving", {4, 9, 250}, "Down Down Esc", ITEM_NO_CHANGE},
                      ChoiceCase{"EscOnNobody", {}, "Esc", ITEM_NO_CHANGE}),
    [](const auto& info) { return std::string(info.param.name); });

// Generals 0 to count - 1 present, so the page top is the entry on row 0.
struct MoveCase {
    const char* name;
    const char* keys;
    int top;
    int row;
    // Most cases use all 400 generals; smaller counts test lists that just fill one page or just
    // pass it.
    int count = GENERAL_COUNT;
};

class EditItemMove : public EditItem, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(EditItemMove, PageTopAndCursorFollowTheKeys) {
    const MoveCase& c = GetParam();
    present_first(c.count);
    Run r = run(std::string(c.keys) + " Return");
    ASSERT_TRUE(r.call.done);
    const con::Screen& last = r.call.frames.back();
    EXPECT_EQ(cand_row(last, 0), general_row(c.top));
    EXPECT_EQ(cursor_row(last), c.row);
    int entry = c.top + c.row;
    // The no-owner entry sits at index count. With 400 generals, top 381 and row 19 give entry
    // 400, so the result is LINK_NONE; one row higher, entry 399 would give 400.
    EXPECT_EQ(r.result, entry == c.count ? LINK_NONE : entry + 1);
    // The rows are the entries from the page top, the no-owner entry last, then blank lines.
    for (int row = 0; row < 20; ++row) {
        int e = c.top + row;
        std::string want = e < c.count ? general_row(e) : e == c.count ? NOBODY_ROW : BLANK_ROW;
        EXPECT_EQ(cand_row(last, row), want) << "row " << row;
    }
}

// The highest page top is count + 1 - 20, or 0 for short lists: 381 for 400 generals, 1 for 20 and
// 0 for 19. RollUp and RollDown move by 20 but stop at these ends, so the twentieth RollUp goes
// only from 380 to 381. A roll that moves the page puts the cursor on row 0; one that cannot
// leaves it on its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditItemMove,
    ::testing::Values(MoveCase{"Opening", "", 0, 0},
                      MoveCase{"UpOnFirstRowOfFirstPage", "Up", 0, 0},
                      MoveCase{"Down", "Down", 0, 1}, MoveCase{"DownToRow19", "Down*19", 0, 19},
                      MoveCase{"DownScrollsOneLine", "Down*20", 1, 19},
                      MoveCase{"UpToRow0", "Down*20 Up*19", 1, 0},
                      MoveCase{"UpScrollsOneLine", "Down*20 Up*20", 0, 0},
                      MoveCase{"RollUp", "RollUp", 20, 0},
                      MoveCase{"RollUpPutsCursorOnRow0", "Down*5 RollUp", 20, 0},
                      MoveCase{"RollUp19Times", "RollUp*19", 380, 0},
                      MoveCase{"RollUpStopsWithNobodyLast", "RollUp*20", 381, 0},
                      MoveCase{"RollUpPastTheEnd", "RollUp*21", 381, 0},
                      MoveCase{"LastPageLastRowIsNobody", "RollUp*20 Down*19", 381, 19},
                      MoveCase{"DownOnLastRowOfLastPage", "RollUp*20 Down*20", 381, 19},
                      MoveCase{"RollUpThatCannotMoveKeepsRow", "RollUp*20 Down*4 RollUp", 381, 4},
                      MoveCase{"RollDownFrom381", "RollUp*20 RollDown", 361, 0},
                      MoveCase{"RollDownFromTop5", "Down*24 RollDown", 0, 0},
                      MoveCase{"RollDownFromTop1", "Down*20 RollDown", 0, 0},
                      MoveCase{"RollDownOnFirstPageKeepsRow", "Down*2 RollDown", 0, 2},
                      MoveCase{"TwentyEntriesFillOnePage", "Down*25", 0, 19, 19},
                      MoveCase{"TwentyEntriesNoRollUp", "Down*3 RollUp", 0, 3, 19},
                      MoveCase{"TwentyOneEntriesScroll", "Down*25", 1, 19, 20},
                      MoveCase{"TwentyOneEntriesRollUpClamps", "RollUp", 1, 0, 20},
                      MoveCase{"TwentyOneEntriesRollDownBack", "RollUp RollDown", 0, 0, 20},
                      MoveCase{"ShortListStopsOnNobody", "Down*6", 0, 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditItem, RollUpWalksThePageTops) {
    present_all();
    Run r = run("RollUp*21 Esc");
    // There is one frame before any key and one after each RollUp, the last being the screen on
    // which Esc is read.
    ASSERT_EQ(r.call.frames.size(), 22u);
    for (int n = 0; n <= 21; ++n) {
        // The first nineteen rolls are full pages, up to 380. The twentieth is cut to one line,
        // and the twenty-first must change nothing.
        int top = n <= 19 ? n * 20 : 381;
        EXPECT_EQ(cand_row(r.call.frames[n], 0), general_row(top)) << "after " << n;
        EXPECT_EQ(cursor_row(r.call.frames[n]), 0);
    }
}

TEST_F(EditItem, PageShowsHeaderAndRowsInTheirAttributes) {
    present({2, 5});
    Run r = run("Esc");
    const con::Screen& f = r.call.frames.at(0);
    EXPECT_EQ(cells(f, 2, CAND_COL, 12), "新しい所有者");
    for (int col = CAND_COL; col < CAND_COL + 12; ++col)
        EXPECT_EQ(con::hw_attr(f, 2, col), HW_CYAN_UNDERLINE) << col;
    EXPECT_EQ(cand_row(f, 0), general_row(2));
    EXPECT_EQ(cand_row(f, 1), general_row(5));
    EXPECT_EQ(cand_row(f, 2), NOBODY_ROW);
    // Rows 2 and 1 are checked for plain white; row 0 is left out because the cursor highlights it
    // at opening.
    EXPECT_EQ(con::hw_attr(f, ROW0_LINE + 2, CAND_COL + 2), HW_WHITE);
    EXPECT_EQ(con::hw_attr(f, ROW0_LINE + 1, CAND_COL + 2), HW_WHITE);
}

TEST_F(EditItem, OpeningClearsTheCandidateWindowAndLeavesTheItemList) {
    present({2, 5});
    Run r = run("Esc");
    const con::Screen& f = r.call.frames.at(0);
    EXPECT_EQ(cells(f, 0, 0, 5), "TITLE");
    for (int line = 1; line < con::ROWS; ++line) {
        // The range runs to the last screen column, one past the leftovers written by SetUp, so
        // all 41 cells of the candidate window are covered.
        std::string right = cells(f, line, CAND_COL, con::COLS - CAND_COL);
        EXPECT_EQ(right.find('Z'), std::string::npos) << "line " << line;
        EXPECT_EQ(cells(f, line, 0, 12), item_text(line));
    }
    EXPECT_EQ(cells(f, 1, CAND_COL, con::COLS - CAND_COL), std::string(41, ' '));
}

TEST_F(EditItem, LeavingClearsTheCandidatesAndGivesBackTheFullWindow) {
    present({2, 5});
    // Item row 4 is given so that a marker has been drawn too, and closing has to remove it along
    // with the candidates.
    Run r = run("Down Return", 4);
    ASSERT_TRUE(r.call.done);
    const con::Screen& s = con::screen();
    for (int line = 1; line < con::ROWS; ++line) {
        EXPECT_EQ(cells(s, line, CAND_COL, con::COLS - CAND_COL), std::string(41, ' '))
            << "line " << line;
        EXPECT_EQ(cells(s, line, 0, 12), item_text(line));
    }
    // The highlight has to go as well: text comparison alone would miss cells left reversed but
    // blank.
    EXPECT_TRUE(reversed_cells(s).empty());
    // Window line 1 is screen line 2 again, across all eighty columns.
    gotoxy(80, 1);
    cputs("Q");
    EXPECT_EQ(cells(con::screen(), 1, 79, 1), "Q");
}

class EditItemMarker : public EditItem, public ::testing::WithParamInterface<int> {};

TEST_P(EditItemMarker, MarkerBesideTheItemRowWhileOpenThenGone) {
    present({2, 5});
    int item_row = GetParam();
    int line = ROW0_LINE + item_row;
    Run r = run("Down Up Esc", item_row);
    ASSERT_TRUE(r.call.done);
    // The screen holds JIS codes, so the Shift-JIS constants are converted before they are
    // compared.
    const uint16_t piece = con::sjis_to_jis(0x86A2);
    const uint16_t arrow = con::sjis_to_jis(0x81A8);
    for (const con::Screen& f : r.call.frames) {
        // Each piece takes two cells, the right one carrying the same code with the RIGHT_HALF
        // flag. Three pieces and the arrow fill the eight cells 29 to 36.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(f.text[con::cell_index(line, MARKER_COL + 2 * i)], piece);
            EXPECT_EQ(f.text[con::cell_index(line, MARKER_COL + 2 * i + 1)],
                      piece | con::RIGHT_HALF);
        }
        EXPECT_EQ(f.text[con::cell_index(line, MARKER_COL + 6)], arrow);
        for (int col = MARKER_COL; col < MARKER_COL + 8; ++col)
            EXPECT_EQ(con::hw_attr(f, line, col), HW_WHITE);
        // Only the chosen item's line carries it.
        for (int other = 1; other < con::ROWS; ++other)
            if (other != line) {
                EXPECT_EQ(cells(f, other, MARKER_COL, 8), std::string(8, ' ')) << other;
            }
    }
    for (int l = 1; l < con::ROWS; ++l)
        EXPECT_EQ(cells(con::screen(), l, MARKER_COL, 8), std::string(8, ' ')) << "line " << l;
    EXPECT_EQ(cells(con::screen(), line, 0, 12), item_text(line));
}

INSTANTIATE_TEST_SUITE_P(Rows, EditItemMarker, ::testing::Values(0, 7, 19));

TEST_F(EditItem, HighlightOnlyOnTheCursorNameCellsAtEachKeyRead) {
    present_all();
    const char* keys = "Down Down Up Down*18 Down Up*20 RollUp Down RollDown Esc";
    // The cursor row at each key read, the first before any key.
    std::vector<int> rows = {0, 1, 2, 1};
    for (int row = 2; row <= 19; ++row)
        rows.push_back(row);
    rows.push_back(19); // Down on row 19 scrolls
    for (int row = 18; row >= 0; --row)
        rows.push_back(row);
    rows.insert(rows.end(), {0, 0, 1, 0}); // Up on row 0 scrolls, RollUp, Down, RollDown
    Run r = run(keys);
    ASSERT_TRUE(r.call.done);
    // The sizes must match before the loop below indexes both vectors with the same k.
    ASSERT_EQ(r.call.frames.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(reversed_cells(r.call.frames[k]), highlight_cells(rows[k])) << "key " << k;
}

struct ScrollCase {
    const char* name;
    const char* keys; // the last key moves the rows by one line
    int shift;        // +1: rows move up, -1: rows move down
};

class EditItemScroll : public EditItem, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(EditItemScroll, LineScrollChangesOnlyTheCandidateRows) {
    present_all();
    Run r = run(std::string(GetParam().keys) + " Esc");
    ASSERT_TRUE(r.call.done);
    const auto& fr = r.call.frames;
    ASSERT_GE(fr.size(), 2u);
    // The last frame is the one on which Esc is read, after the scrolling key; the one before it
    // was taken just ahead of that key.
    const con::Screen& before = fr[fr.size() - 2];
    const con::Screen& after = fr.back();
    int shift = GetParam().shift;
    for (int line = 0; line < con::ROWS; ++line)
        for (int col = 0; col < con::COLS; ++col) {
            int i = con::cell_index(line, col);
            bool candidate_row = line >= ROW0_LINE && line < ROW0_LINE + 20 && col >= CAND_COL;
            // Outside the twenty candidate rows both text and attributes must be the same, so
            // header, item list and marker may not be disturbed by the scroll.
            if (candidate_row) continue;
            EXPECT_EQ(after.text[i], before.text[i]) << line << "," << col;
            EXPECT_EQ(after.attr[i], before.attr[i]) << line << "," << col;
        }
    for (int row = 0; row < 20; ++row) {
        int from = row + shift;
        // The line that scrolled into view has no source row in the earlier frame: row 19 when the
        // rows move up, row 0 when they move down.
        if (from < 0 || from > 19) continue;
        EXPECT_EQ(cand_row(after, row), cand_row(before, from)) << "row " << row;
        // The row text ends at column 48; the other 31 cells up to the screen edge must stay blank
        // after the shift.
        EXPECT_EQ(cells(after, ROW0_LINE + row, CAND_COL + ROW_CELLS, 31), std::string(31, ' '));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EditItemScroll,
                         ::testing::Values(ScrollCase{"DownOnRow19", "Down*20", 1},
                                           ScrollCase{"UpOnRow0", "Down*22 Up*19 Up", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The whole program on demo data: open the item list, give an item, store with "y".
namespace {

// The general records follow the two city tables and the ruler table within a slot.
constexpr long B1_TABLE = CITY_COUNT * C1_SIZE + CITY_COUNT * C2_SIZE + RULER_COUNT * BS_SIZE;
// The item owners are the last table of a slot, two bytes for each item, so its start is found by
// counting back from the end.
constexpr long ITEM_BN_TABLE = SLOT_TABLES_SIZE - ITEM_COUNT * 2;
constexpr int ITEM_OWNER_COL = 13; // 0-based screen column of the owner on an item row
constexpr int ITEM_ROW_CELLS = 25;

long item_offset(int8_t slot, int k) {
    return slot_tables_offset(slot) + ITEM_BN_TABLE + 2 * k;
}

// General indexes present in a slot of the file, ascending.
std::vector<int> present_in(const std::vector<uint8_t>& file, int8_t slot) {
    std::vector<int> out;
    for (int g = 0; g < GENERAL_COUNT; ++g) {
        const uint8_t* rec = file.data() + slot_tables_offset(slot) + B1_TABLE + g * B1_SIZE;
        // A general is absent only when all bits of the mask are set; one with just some of them
        // set still counts as present.
        if ((get_u16(rec + B1_STATUS) & STATUS_ABSENT_MASK) != STATUS_ABSENT_MASK) out.push_back(g);
    }
    return out;
}

bool editor_open(const con::Screen& s) {
    // The header text tells the two screens apart, as it stands only while the candidate window is
    // open.
    return cells(s, 2, CAND_COL, 12) == "新しい所有者";
}

struct GiveCase {
    const char* name;
    int8_t slot;
    int item;            // item number
    const char* to_item; // item list keys that put the cursor on it
    int item_row;        // its row on the item page
    int entry;           // candidate entry chosen; -1 leaves with ESC
    const char* to_entry;
};

class EditItemEndToEnd : public ::testing::TestWithParam<GiveCase> {};

TEST_P(EditItemEndToEnd, OnlyTheItemOwnerBytesOfTheSlotChange) {
    const GiveCase& c = GetParam();
    zvtest::ScratchDir dir;
    ASSERT_TRUE(demo::write_files(dir.path()));
    const std::vector<uint8_t> before = zvtest::read_file(dir.file("SAVEDATA.ZV"));
    std::vector<int> present = present_in(before, c.slot);
    // An entry equal to the number of present generals is allowed, because that is the no-owner
    // entry; one beyond it could not be reached.
    ASSERT_LE(c.entry, static_cast<int>(present.size()));

    std::string open = std::to_string(c.slot) + " 4 " + c.to_item + " Return " + c.to_entry;
    // Parsing expands repeats such as Down*5, so this counts single keys. Frame closing_key is
    // then the screen on which the closing Return or Esc is about to be read, and the next frame
    // shows the item list again.
    size_t closing_key = con::parse_keys(open).size();
    std::string script = open + (c.entry < 0 ? " Esc" : " Return") + " Esc Esc y Esc";
    zvtest::RunResult r = zvtest::run_zvedit(dir.path(), script);
    ASSERT_EQ(r.status, 0) << r.script_error;

    // While the editor is open, no reverse cell but its own highlight.
    const con::Screen& last_open = r.frames.at(closing_key);
    ASSERT_TRUE(editor_open(last_open));
    for (size_t i = 0; i < r.frames.size(); ++i) {
        if (!editor_open(r.frames[i])) continue;
        // The item list's own cursor highlight must be gone while the candidates are open, or two
        // rows would look selected.
        for (int cell : reversed_cells(r.frames[i]))
            EXPECT_TRUE(cell % con::COLS >= 41 && cell % con::COLS <= 48) << "frame " << i;
    }

    // The item list is back, the item's row showing the new owner.
    const con::Screen& back = r.frames.at(closing_key + 1);
    EXPECT_FALSE(editor_open(back));
    int line = ROW0_LINE + c.item_row;
    std::string owner = cells(back, line, ITEM_OWNER_COL, ITEM_ROW_CELLS - ITEM_OWNER_COL);
    // This starts as the owner already stored and stays so for the Esc case, where the file must
    // not change at all.
    uint16_t want = get_u16(before.data() + item_offset(c.slot, c.item));
    if (c.entry == static_cast<int>(present.size())) {
        want = LINK_NONE;
        EXPECT_EQ(owner, "    －－－－");
    } else if (c.entry >= 0) {
        want = static_cast<uint16_t>(present[c.entry] + 1);
        EXPECT_EQ(owner.substr(0, 4), "    ");
        // The name is compared with what the highlighted candidate row showed just before Return,
        // which ties the choice on screen to the owner drawn in the list.
        EXPECT_EQ(cells(back, line, ITEM_OWNER_COL + 4, 8),
                  cells(last_open, ROW0_LINE + cursor_row(last_open), 41, 8));
    }

    std::vector<uint8_t> expected = before;
    put_u16(expected.data() + item_offset(c.slot, c.item), want);
    const std::vector<uint8_t> after = zvtest::read_file(dir.file("SAVEDATA.ZV"));
    // The sizes are checked first, since the loop reads both vectors up to the length of one.
    ASSERT_EQ(after.size(), expected.size());
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], expected[i]) << "byte " << i;
}

// In SecondPages three RollUps and three Downs give entry 63, and row 13 for item 25 means the
// item page starts at item 12. ToNobody relies on the slot having exactly twelve present generals,
// so that entry 12 is no owner. EscKeepsTheOwner moves the cursor first, to show that moving alone
// stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditItemEndToEnd,
    ::testing::Values(
        GiveCase{"FewGenerals", demo::SLOT_FEW, 2, "Down*2", 2, 5, "Down*5"},
        GiveCase{"SecondPages", demo::SLOT_ALL, 25, "RollUp Down*13", 13, 63, "RollUp*3 Down*3"},
        GiveCase{"ToNobody", demo::SLOT_FEW, 13, "Down*13", 13, 12, "Down*12"},
        GiveCase{"FirstGeneral", demo::SLOT_TYPICAL, 19, "Down*19", 19, 0, ""},
        GiveCase{"EscKeepsTheOwner", demo::SLOT_FEW, 13, "Down*13", 13, -1, "Down*3"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
