// A terminal model for the presenter tests, and the rig that presents frames to it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/sjis.h"
#include "terminal/present.h"

namespace zvtest {

// A terminal after xterm: cursor moves, SGR, erase, scroll region, cursor modes and UTF-8 text
// with one- and two-column characters, with the choices where terminals differ: what a line
// brought in by a scroll or an erase is filled with, whether setting the scroll region homes
// the cursor, how wide East Asian ambiguous characters are, and its size. Autowrap is off, as
// the terminal front end sets it. Anything it does not know is recorded as an error, so a byte
// of cell content that acts as a control shows up there.
class Terminal {
  public:
    // What an erased cell, or one on a line brought in by a scroll, takes from the pen.
    enum class Fill {
        defaults,   // nothing: default colours, no flags
        background, // the background colour only
        pen,        // the colours and flags set
    };
    struct Kind {
        const char* name;
        int cols, rows;
        int ambiguous;     // columns of an East Asian ambiguous character
        Fill erase;        // what erased cells take
        bool region_homes; // setting the scroll region moves the cursor to the top left
    };
    struct Cell {
        char32_t cp = ' ';
        bool cont = false; // right column of a two-column character
        int fg = -1, bg = -1;
        bool rev = false, ul = false, blink = false;
    };

    explicit Terminal(const Kind& k)
        : kind_(k), bottom_(k.rows - 1), cells_(static_cast<size_t>(k.cols * k.rows)) {}

    void feed(const std::string& bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (size_t i = 0; i < bytes.size();)
            i += step(p + i, bytes.size() - i);
    }

    const Cell& at(int l, int c) const { return cells_[static_cast<size_t>(l * kind_.cols + c)]; }
    const Kind& kind() const { return kind_; }
    int line = 0, col = 0;
    bool visible = true;
    int cursor_style = 0; // DECSCUSR style last set; 0 while none was
    std::vector<std::string> errors;

  private:
    Cell& cell(int l, int c) { return cells_[static_cast<size_t>(l * kind_.cols + c)]; }

    bool region_set() const { return top_ > 0 || bottom_ < kind_.rows - 1; }

    Cell erased() const {
        Cell c;
        if (kind_.erase == Fill::pen) {
            c = pen_;
            c.cp = ' ';
            c.cont = false;
        } else if (kind_.erase == Fill::background) {
            c.bg = pen_.bg;
        }
        return c;
    }

    void scroll(bool up) {
        auto row = [&](int l) { return cells_.begin() + l * kind_.cols; };
        if (up)
            std::copy(row(top_ + 1), row(bottom_ + 1), row(top_));
        else
            std::copy_backward(row(top_), row(bottom_), row(bottom_ + 1));
        int fresh = up ? bottom_ : top_;
        std::fill(row(fresh), row(fresh) + kind_.cols, erased());
    }

    size_t step(const unsigned char* p, size_t n) {
        if (p[0] == 0x1b) return escape(p, n);
        if (p[0] == '\r') {
            col = 0;
        } else if (p[0] == '\n') {
            if (line == bottom_ && region_set())
                scroll(true);
            else if (line == kind_.rows - 1)
                errors.push_back("line feed on the last line scrolls the terminal");
            else
                ++line;
        } else if (p[0] < 0x20 || p[0] == 0x7f) {
            errors.push_back("control byte " + std::to_string(p[0]));
        } else {
            return text(p, n);
        }
        return 1;
    }

    size_t escape(const unsigned char* p, size_t n) {
        if (n >= 2 && p[1] == 'M') { // reverse index
            if (line == top_ && region_set())
                scroll(false);
            else if (line == 0)
                errors.push_back("reverse index on the first line scrolls the terminal");
            else
                --line;
            return 2;
        }
        if (n < 2 || p[1] != '[') {
            errors.push_back("escape that is not CSI");
            return 1;
        }
        size_t i = 2;
        std::string params;
        while (i < n && p[i] >= 0x20 && p[i] <= 0x3f)
            params += static_cast<char>(p[i++]);
        if (i == n) {
            errors.push_back("unfinished CSI");
            return n;
        }
        csi(params, static_cast<char>(p[i]));
        return i + 1;
    }

    static std::vector<int> numbers(const std::string& s) {
        std::vector<int> v;
        for (size_t at = 0; at <= s.size();) {
            size_t semi = std::min(s.find(';', at), s.size());
            v.push_back(semi > at ? std::stoi(s.substr(at, semi - at)) : 0);
            at = semi + 1;
        }
        return v;
    }

    void csi(const std::string& params, char final) {
        if (params == "?25" && (final == 'h' || final == 'l')) {
            visible = final == 'h';
            return;
        }
        if (params == "2 " && final == 'q') {
            cursor_style = 2;
            return;
        }
        if (params.find_first_not_of("0123456789;") != std::string::npos) {
            errors.push_back("CSI " + params + final);
            return;
        }
        std::vector<int> v = numbers(params);
        int n1 = std::max(v[0], 1);
        int n2 = v.size() > 1 && v[1] > 0 ? v[1] : 0;
        switch (final) {
        case 'H':
            line = n1 - 1;
            col = std::max(n2, 1) - 1;
            break;
        case 'G':
            col = n1 - 1;
            break;
        case 'A':
            line -= n1;
            break;
        case 'B':
            line += n1;
            break;
        case 'C':
            col += n1;
            break;
        case 'D':
            col -= n1;
            break;
        case 'm':
            sgr(v);
            break;
        case 'J':
            if (v[0] != 2) errors.push_back("partial erase");
            std::fill(cells_.begin(), cells_.end(), erased());
            break;
        case 'r':
            top_ = n1 - 1;
            bottom_ = (n2 > 0 ? n2 : kind_.rows) - 1;
            if (top_ >= bottom_ || bottom_ >= kind_.rows) errors.push_back("bad scroll region");
            if (kind_.region_homes) line = col = 0;
            break;
        default:
            errors.push_back(std::string("CSI final ") + final);
        }
        if (line < 0 || line >= kind_.rows || col < 0 || col >= kind_.cols)
            errors.push_back("cursor off the terminal");
        line = std::clamp(line, 0, kind_.rows - 1);
        col = std::clamp(col, 0, kind_.cols - 1);
    }

    void sgr(const std::vector<int>& v) {
        for (int k : v) {
            if (k == 0)
                pen_ = Cell{};
            else if (k >= 30 && k <= 37)
                pen_.fg = k - 30;
            else if (k >= 40 && k <= 47)
                pen_.bg = k - 40;
            else if (k == 49)
                pen_.bg = -1;
            else if (k == 7 || k == 27)
                pen_.rev = k == 7;
            else if (k == 4 || k == 24)
                pen_.ul = k == 4;
            else if (k == 5 || k == 25)
                pen_.blink = k == 5;
            else
                errors.push_back("SGR " + std::to_string(k));
        }
    }

    int width(char32_t cp) const {
        if (cp < 0x7f || (cp >= 0xff61 && cp <= 0xff9f)) return 1;
        if ((cp >= 0x3000 && cp <= 0x303e) || (cp >= 0x3041 && cp <= 0x33ff) ||
            (cp >= 0x4e00 && cp <= 0x9fff) || (cp >= 0xff01 && cp <= 0xff60) ||
            (cp >= 0xffe0 && cp <= 0xffe6))
            return 2;
        return kind_.ambiguous;
    }

    // One UTF-8 character: a malformed or cut one, or a C1 control, is an error.
    size_t text(const unsigned char* p, size_t n) {
        size_t len = p[0] < 0x80 ? 1 : (p[0] & 0xe0) == 0xc0 ? 2 : (p[0] & 0xf0) == 0xe0 ? 3 : 4;
        if (p[0] >= 0x80 && p[0] < 0xc2) len = 0;
        char32_t cp = len == 1 ? p[0] : p[0] & (0x7f >> len);
        for (size_t i = 1; i < len; ++i) {
            if (i >= n || (p[i] & 0xc0) != 0x80) len = 0;
            if (len != 0) cp = cp << 6 | (p[i] & 0x3f);
        }
        if (len == 0) {
            errors.push_back("bad UTF-8");
            return 1;
        }
        if (cp >= 0x80 && cp <= 0x9f) errors.push_back("C1 control");
        put(cp, width(cp));
        return len;
    }

    void put(char32_t cp, int w) {
        if (col + w > kind_.cols) {
            errors.push_back("text past the right edge");
            return;
        }
        for (int c = col; c < col + w; ++c) { // overwriting half a wide character blanks it
            if (cell(line, c).cont && c > 0) cell(line, c - 1).cp = ' ';
            if (c + 1 < kind_.cols && cell(line, c + 1).cont) cell(line, c + 1) = Cell{};
        }
        Cell cell_put = pen_;
        cell_put.cp = cp;
        cell(line, col) = cell_put;
        if (w == 2) {
            cell_put.cont = true;
            cell(line, col + 1) = cell_put;
        }
        col = std::min(col + w, kind_.cols - 1); // autowrap off: the cursor stays in the last
    }

    Kind kind_;
    int top_ = 0, bottom_; // scroll region
    std::vector<Cell> cells_;
    Cell pen_;
};

// Collects what the presenter sends, and in how many writes.
class StringSink : public con::ByteSink {
  public:
    void write(const char* bytes, size_t len) override {
        out.append(bytes, len);
        ++writes;
    }
    std::string out;
    int writes = 0;
};

// The first character of a cell's text.
inline char32_t first_char(const con::CellText& t) {
    const auto* p = reinterpret_cast<const unsigned char*>(t.utf8);
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xe0) == 0xc0) return (p[0] & 0x1f) << 6 | (p[1] & 0x3f);
    return (p[0] & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f);
}

// The ANSI colour number of a hardware attribute byte's colour bits (G R B in bits 7 6 5).
inline int ansi_colour(uint8_t hw) {
    return ((hw >> 5) & 1) * 4 + ((hw >> 6) & 1) * 1 + ((hw >> 7) & 1) * 2;
}

// Presents the emulated screen frame after frame to one terminal of each kind given, and
// checks each shows the screen with the test's own check.
struct PresentRig {
    using Check = void (*)(const Terminal&, const con::Screen&);
    std::unique_ptr<con::Presenter> presenter = std::make_unique<con::Presenter>();
    std::vector<Terminal> terms;
    std::string last; // what the last frame sent
    Check shows;

    template <size_t N> PresentRig(const Terminal::Kind (&kinds)[N], Check check) : shows(check) {
        for (const Terminal::Kind& k : kinds)
            terms.emplace_back(k);
    }

    size_t present() {
        StringSink sink;
        size_t n = presenter->present(con::screen(), sink);
        EXPECT_EQ(n, sink.out.size());
        EXPECT_LE(sink.writes, 1) << "a frame goes out in one write";
        feed(sink.out);
        last = sink.out;
        return n;
    }

    // Bytes from elsewhere, as a shell would leave them, to every terminal.
    void feed(const std::string& bytes) {
        for (Terminal& t : terms)
            t.feed(bytes);
    }

    void check() const {
        for (const Terminal& t : terms)
            shows(t, con::screen());
    }
};

} // namespace zvtest
