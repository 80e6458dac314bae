#include "terminal/size_notice.h"

#include <algorithm>
#include <vector>

#include "console/screen.h"

namespace con {
namespace {

constexpr char CLEAR[] = "\x1b[0m\x1b[H\x1b[2J";
constexpr int HALF = 2;               // centring: half of what is left over on each side
constexpr size_t SIZES_PARAGRAPH = 1; // left out first where the lines do not all fit
constexpr int MEASURE = 56;           // the widest line, so that the notice reads as a block

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What to change: "1 line taller", "2 columns wider", or both.
std::string growth(int cols, int rows) {
    std::string wider = plural(COLS - cols, "column", "columns") + " wider";
    std::string taller = plural(ROWS - rows, "line", "lines") + " taller";
    if (cols >= COLS) return taller;
    if (rows >= ROWS) return wider;
    return wider + " and " + taller;
}

std::vector<std::string> paragraphs(int cols, int rows) {
    return {
        "zvedit shows the PC-98's " + std::to_string(COLS) + " x " + std::to_string(ROWS) +
            " screen, so this window must be at least " + std::to_string(COLS) + " columns by " +
            std::to_string(ROWS) + " lines.",
        "It is " + plural(cols, "column", "columns") + " by " + plural(rows, "line", "lines") +
            ": make it " + growth(cols, rows) + ", and the editor goes on where it was.",
        "Esc or Ctrl-C leaves without storing.",
    };
}

// Greedy wrapping at spaces; a word longer than the width is cut into pieces of the width.
void wrap(const std::string& text, size_t width, std::vector<std::string>& lines) {
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        while (word.size() > width) {
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
}

// The paragraphs wrapped to the width, a blank line between two.
std::vector<std::string> laid_out(const std::vector<std::string>& texts, int cols) {
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        if (!lines.empty()) lines.emplace_back();
        wrap(text, static_cast<size_t>(std::clamp(cols, 1, MEASURE)), lines);
    }
    return lines;
}

std::string move_to(int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

} // namespace

std::string grow_request(int cols, int rows) {
    return "\x1b[8;" + std::to_string(std::max(rows, ROWS)) + ";" +
           std::to_string(std::max(cols, COLS)) + "t";
}

std::string size_notice(int cols, int rows) {
    std::vector<std::string> texts = paragraphs(cols, rows);
    std::vector<std::string> lines = laid_out(texts, cols);
    if (lines.size() > static_cast<size_t>(rows)) { // the sizes go first, then what is cut
        texts.erase(texts.begin() + SIZES_PARAGRAPH);
        lines = laid_out(texts, cols);
    }
    if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
    std::string out = CLEAR;
    const int top = (rows - static_cast<int>(lines.size())) / HALF;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        int left = (cols - static_cast<int>(lines[i].size())) / HALF;
        out += move_to(top + static_cast<int>(i), left) + lines[i];
    }
    return out;
}

} // namespace con
