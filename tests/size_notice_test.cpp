// The notice of a terminal too small, on terminals of every shape: nothing of it runs past the
// terminal's edges or off its lines, and what there is room for says what it must.
#include <gtest/gtest.h>

#include "term_model.h"
#include "terminal/size_notice.h"

namespace {

// The model's lines' words, joined by single spaces.
std::string words_of(const zvtest::Terminal& t) {
    std::string words;
    for (int l = 0; l < t.kind().rows; ++l) {
        std::string line;
        for (int c = 0; c < t.kind().cols; ++c)
            line += static_cast<char>(t.at(l, c).cp);
        for (size_t at = 0; at < line.size();) {
            size_t end = std::min(line.find(' ', at), line.size());
            if (end > at) words += (words.empty() ? "" : " ") + line.substr(at, end - at);
            at = end + 1;
        }
    }
    return words;
}

TEST(SizeNotice, FitsEveryShapeAndSaysWhatItMust) {
    const std::string needs = "zvedit shows the PC-98's 80 x 25 screen, so this window must be at "
                              "least 80 columns by 25 lines.";
    const std::string leave = "Esc or Ctrl-C leaves without storing.";
    struct Shape {
        int cols, rows;
        bool sizes; // room for the line on its size and what to do
        bool whole; // room for the two others
    };
    // At 40 columns the three paragraphs take 3, 3 and 1 lines, with a blank line between two.
    const Shape shapes[] = {
        {1, 1, false, false}, {12, 3, false, false}, {40, 4, false, false}, {40, 5, false, true},
        {40, 8, false, true}, {40, 9, true, true},   {30, 8, false, true},  {79, 25, true, true},
        {80, 24, true, true}, {200, 10, true, true}, {300, 24, true, true}, {20, 40, true, true},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
        zvtest::Terminal t({"small", s.cols, s.rows, 1, zvtest::Terminal::Fill::defaults, false});
        t.feed(con::size_notice(s.cols, s.rows));
        EXPECT_TRUE(t.errors.empty()) << t.errors.front();
        const std::string words = words_of(t);
        const std::string size_words =
            "It is " + std::to_string(s.cols) + " columns by " + std::to_string(s.rows) + " lines";
        if (s.cols < 12) continue; // a word cut into pieces reads as several
        EXPECT_EQ(words.find(size_words) != std::string::npos, s.sizes) << words;
        if (s.whole) {
            EXPECT_NE(words.find(needs), std::string::npos) << words;
            EXPECT_NE(words.find(leave), std::string::npos) << words;
        }
    }
}

TEST(SizeNotice, TheRequestKeepsADimensionThatIsLarger) {
    EXPECT_EQ(con::grow_request(80, 24), "\x1b[8;25;80t");
    EXPECT_EQ(con::grow_request(79, 25), "\x1b[8;25;80t");
    EXPECT_EQ(con::grow_request(120, 20), "\x1b[8;25;120t");
    EXPECT_EQ(con::grow_request(60, 50), "\x1b[8;50;80t");
}

} // namespace
