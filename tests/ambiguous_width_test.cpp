// The terminal's answer to the width probe: decoded as a report, not a key, and used by the
// presenter so a full-width line piece joins on terminals that draw it one column wide.
#include <gtest/gtest.h>

#include <string>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjtext.h"
#include "term_model.h"
#include "terminal/keydecode.h"
#include "terminal/present.h"

namespace {

using zvtest::Terminal;

con::DecodeResult decode(const std::string& bytes) {
    con::KeyDecoder d;
    return con::decode_key(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
}

TEST(AmbiguousWidth, PositionReportsAreNotKeys) {
    struct Case {
        const char* bytes;
        bool report;
        int col;
        size_t used;
    } cases[] = {
        {"\x1b[25;2R", true, 2, 7},
        {"\x1b[25;3Ry", true, 3, 7}, // the key after it is left for the next call
        {"\x1b[2;3R", true, 3, 6},
        {"\x1b[1;2R", false, 0, 6},      // Shift+F3, not a report
        {"\x1b[R", false, 0, 3},         // F3 with no parameters
        {"\x1b\x1b[25;2R", false, 0, 8}, // with Alt before it: no report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        con::DecodeResult r = decode(c.bytes);
        EXPECT_EQ(r.status == con::DecodeStatus::report, c.report);
        EXPECT_EQ(r.used, c.used);
        if (c.report) {
            EXPECT_EQ(r.report_col, c.col);
            EXPECT_EQ(r.event.key, 0);
        } else {
            EXPECT_EQ(r.event.key, KEY_UNKNOWN);
        }
    }
}

size_t count_of(const std::string& out, const std::string& piece) {
    size_t n = 0;
    for (size_t at = out.find(piece); at != std::string::npos; at = out.find(piece, at + 1))
        ++n;
    return n;
}

TEST(AmbiguousWidth, LinePiecesJoinWhereTheTerminalDrawsThemNarrow) {
    const std::string LINE = "\xe2\x94\x80"; // U+2500
    struct Case {
        int known;    // what the probe told the presenter (0: no answer)
        int terminal; // how the terminal draws ambiguous characters
        size_t pieces_sent;
        bool joined;
    } cases[] = {
        {0, 1, 3, false},
        {0, 2, 3, false},
        {1, 1, 6, true},
        {2, 2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("known " + std::to_string(c.known) + ", terminal " +
                     std::to_string(c.terminal));
        con::reset_screen();
        textmode(0);
        gotoxy(30, 5);
        cputs(SJ("\x86\xA2\x86\xA2\x86\xA2→|"));
        const Terminal::Kind kind = {
            "t", con::COLS, con::ROWS, c.terminal, Terminal::Fill::background, true};
        Terminal term(kind);
        con::Presenter p;
        if (c.known != 0) p.set_ambiguous_width(c.known);
        zvtest::StringSink sink;
        p.present(con::screen(), sink);
        term.feed(sink.out);
        EXPECT_TRUE(term.errors.empty()) << term.errors.front();
        EXPECT_EQ(count_of(sink.out, LINE), c.pieces_sent);
        for (int col = 29; col < 35; ++col) {
            const Terminal::Cell& cell = term.at(4, col);
            bool left = (col - 29) % 2 == 0;
            if (left || c.joined)
                EXPECT_EQ(static_cast<uint32_t>(cell.cp), 0x2500u) << col;
            else if (c.terminal == 1)
                EXPECT_EQ(static_cast<uint32_t>(cell.cp), static_cast<uint32_t>(' ')) << col;
            else
                EXPECT_TRUE(cell.cont) << col;
        }
        EXPECT_EQ(static_cast<uint32_t>(term.at(4, 37).cp), static_cast<uint32_t>('|'));
    }
}

} // namespace
