// The store's view of the save: a save kept in runs of a holding file (as inside a disk image)
// is read and stored through its runs, record pieces split across run ends included, and no
// byte of the holder outside the runs is ever written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "harness.h"
#include "save/medium.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace {

using zvtest::ScratchDir;

constexpr uint8_t HOLDER_FILL = 0xA5; // the holder's bytes that are not the save's
constexpr uint64_t SECTOR = 512;

// Runs cutting the save into pieces of `piece` bytes, laid out from `first` in the holder in
// the order `order` gives (piece i goes to place order(i, count)), with `gap` free bytes after
// each place.
ByteRuns cut_runs(uint64_t size, uint64_t first, uint64_t piece, uint64_t gap,
                  uint64_t (*order)(uint64_t i, uint64_t count)) {
    uint64_t count = (size + piece - 1) / piece;
    ByteRuns runs;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t length = std::min(piece, size - i * piece);
        runs.push_back({first + order(i, count) * (piece + gap), length});
    }
    return runs;
}

uint64_t in_order(uint64_t i, uint64_t) {
    return i;
}
uint64_t reversed(uint64_t i, uint64_t count) {
    return count - 1 - i;
}
// Even pieces first, then odd ones, as an interleaved disk lays out its sectors.
uint64_t interleaved(uint64_t i, uint64_t count) {
    return i % 2 == 0 ? i / 2 : (count + 1) / 2 + i / 2;
}

// Uneven runs: lengths cycle through a few odd values, each followed by a few free bytes.
ByteRuns uneven_runs(uint64_t size) {
    const uint64_t lengths[] = {1, 999, 3, 4093, 77, 31, 35996, 2};
    ByteRuns runs;
    uint64_t at = 17, done = 0;
    for (size_t k = 0; done < size; ++k) {
        uint64_t length = std::min(lengths[k % std::size(lengths)], size - done);
        runs.push_back({at, length});
        at += length + 1 + k % 5;
        done += length;
    }
    return runs;
}

uint64_t holder_size_for(const ByteRuns& runs) {
    uint64_t end = 0;
    for (const ByteRun& r : runs)
        end = std::max(end, r.offset + r.length);
    return end + SECTOR; // a tail that is no part of the save
}

// The holder: fill bytes with the save's bytes placed through the runs.
std::vector<uint8_t> make_holder(const std::vector<uint8_t>& file, const ByteRuns& runs) {
    std::vector<uint8_t> holder(holder_size_for(runs), HOLDER_FILL);
    size_t done = 0;
    for (const ByteRun& r : runs) {
        std::copy_n(file.begin() + static_cast<long>(done), r.length,
                    holder.begin() + static_cast<long>(r.offset));
        done += r.length;
    }
    return holder;
}

// The save's bytes read back out of a holder through the runs.
std::vector<uint8_t> through_runs(const std::vector<uint8_t>& holder, const ByteRuns& runs) {
    std::vector<uint8_t> out;
    for (const ByteRun& r : runs)
        out.insert(out.end(), holder.begin() + static_cast<long>(r.offset),
                   holder.begin() + static_cast<long>(r.offset + r.length));
    return out;
}

// Every holder byte that is no part of the save still holds the fill.
bool outside_untouched(const std::vector<uint8_t>& holder, const ByteRuns& runs) {
    std::vector<bool> inside(holder.size(), false);
    for (const ByteRun& r : runs)
        std::fill_n(inside.begin() + static_cast<long>(r.offset), r.length, true);
    for (size_t i = 0; i < holder.size(); ++i)
        if (!inside[i] && holder[i] != HOLDER_FILL) return false;
    return true;
}

struct Layout {
    const char* what;
    ByteRuns runs;
};

std::vector<Layout> layouts() {
    const uint64_t size = SAVE_FILE_SIZE;
    return {
        {"one run from the first byte", {{0, size}}},
        {"one run after a header", {{4096, size}}},
        {"sectors in order", cut_runs(size, 4096, SECTOR, 0, in_order)},
        {"sectors in reverse order", cut_runs(size, 1024, SECTOR, 0, reversed)},
        {"sectors interleaved, with gaps", cut_runs(size, 256, SECTOR, 128, interleaved)},
        {"1024-byte sectors, 16 bytes of tags between", cut_runs(size, 0, 1024, 16, in_order)},
        {"runs of uneven lengths", uneven_runs(size)},
    };
}

class Medium : public ::testing::Test {
  protected:
    void SetUp() override {
        file = demo::make_save();
        ASSERT_TRUE(alloc_tables());
    }
    void TearDown() override {
        close_save();
        free_tables();
    }
    std::string holder() const { return dir.file("game.hdi"); }
    ScratchDir dir;
    std::vector<uint8_t> file;
};

TEST_F(Medium, SlotsAreReadAndStoredThroughTheRuns) {
    const int8_t slots[] = {0, 4, 9};
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.what);
        zvtest::write_file(holder(), make_holder(file, l.runs));
        std::string error;
        ASSERT_TRUE(open_save_in_image(holder(), l.runs, file.size(), &error)) << error;
        std::vector<uint8_t> want = file;
        for (int8_t s : slots) {
            read_data(s);
            long at = slot_tables_offset(s);
            std::vector<uint8_t> tables(file.begin() + at, file.begin() + at + SLOT_TABLES_SIZE);
            ASSERT_EQ(zvtest::tables_image(), tables) << "slot " << int{s};
            // Every byte changed, so each piece of each record lands in its own run.
            for (int i = 0; i < CITY_COUNT * C1_SIZE; ++i)
                c1[i] = static_cast<uint8_t>(~c1[i]);
            item_bn[ITEM_COUNT - 1] ^= 0xFFFF;
            std::vector<uint8_t> now = zvtest::tables_image();
            std::copy(now.begin(), now.end(), want.begin() + at);
            ASSERT_TRUE(write_save(s)) << "slot " << int{s};
            read_data(s);
            ASSERT_EQ(zvtest::tables_image(), now) << "slot " << int{s};
        }
        std::vector<uint8_t> after = zvtest::read_file(holder());
        EXPECT_EQ(through_runs(after, l.runs), want);
        // The stream reads what was stored, not bytes it read before the store.
        std::vector<uint8_t> streamed(file.size());
        std::fseek(save, 0, SEEK_SET);
        EXPECT_EQ(std::fread(streamed.data(), 1, streamed.size(), save), file.size());
        EXPECT_EQ(streamed, want);
        EXPECT_TRUE(outside_untouched(after, l.runs));
        close_save();
    }
}

// The slot menu's summaries and its seeks read through the stream as from the plain file.
TEST_F(Medium, StreamReadsSeeksAndEndsAsThePlainFile) {
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.what);
        zvtest::write_file(holder(), make_holder(file, l.runs));
        ASSERT_TRUE(open_save_in_image(holder(), l.runs, file.size(), nullptr));
        std::vector<uint8_t> all(file.size() + 1);
        EXPECT_EQ(std::fread(all.data(), 1, all.size(), save), file.size());
        all.pop_back();
        EXPECT_EQ(all, file);
        EXPECT_EQ(std::fseek(save, FILE_HEAD_SIZE, SEEK_SET), 0);
        uint8_t summary[SUMMARY_SIZE];
        for (int s = 0; s < SLOT_COUNT; ++s) {
            ASSERT_EQ(std::fread(summary, sizeof summary, 1, save), 1u);
            long at = FILE_HEAD_SIZE + s * SLOT_SIZE;
            EXPECT_TRUE(std::equal(summary, summary + SUMMARY_SIZE, file.begin() + at));
            std::fseek(save, SLOT_SIZE - SUMMARY_SIZE, SEEK_CUR);
        }
        EXPECT_EQ(std::fseek(save, -1, SEEK_END), 0);
        EXPECT_EQ(std::fgetc(save), file.back());
        EXPECT_EQ(std::fgetc(save), EOF);
        close_save();
    }
}

TEST(HolderPieces, RangesMapToThePiecesOfTheRuns) {
    struct Case {
        const char* what;
        ByteRuns runs;
        uint64_t at, length;
        bool inside;
        ByteRuns pieces;
    };
    const Case cases[] = {
        {"inside one run", {{100, 50}}, 10, 20, true, {{110, 20}}},
        {"across a run end", {{100, 50}, {0, 50}}, 40, 20, true, {{140, 10}, {0, 10}}},
        {"over three runs", {{10, 2}, {20, 3}, {30, 4}}, 1, 7, true, {{11, 1}, {20, 3}, {30, 3}}},
        {"the whole save", {{10, 2}, {20, 3}}, 0, 5, true, {{10, 2}, {20, 3}}},
        {"from a run's first byte", {{10, 2}, {20, 3}}, 2, 1, true, {{20, 1}}},
        {"one past the end", {{10, 2}, {20, 3}}, 4, 2, false, {}},
        {"past the end", {{10, 2}}, 5, 1, false, {}},
    };
    for (const Case& c : cases) {
        ByteRuns got;
        EXPECT_EQ(holder_pieces(c.runs, c.at, c.length, &got), c.inside) << c.what;
        if (!c.inside) continue;
        ASSERT_EQ(got.size(), c.pieces.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, c.pieces[i].offset) << c.what;
            EXPECT_EQ(got[i].length, c.pieces[i].length) << c.what;
        }
    }
}

// A holder that cannot be the save's is refused with one line, and nothing is written to it.
TEST_F(Medium, HolderThatCannotHoldTheSaveIsRefused) {
    const uint64_t size = SAVE_FILE_SIZE;
    const ByteRuns fits = {{4096, size}};
    struct Case {
        const char* what;
        ByteRuns runs;
        uint64_t size;
        bool create, locked;
        const char* says;
    };
    const Case cases[] = {
        {"no such file", fits, size, false, false, "cannot be opened for writing"},
        {"a run past the holder's end",
         {{4096, size + SECTOR + 1}},
         size + SECTOR + 1,
         true,
         false,
         "lies outside the image"},
        {"runs shorter than the save", fits, size + 1, true, false, "lies outside the image"},
        {"runs longer than the save", fits, size - 1, true, false, "lies outside the image"},
        {"held by another editor", fits, size, true, true, "is in use by another editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = make_holder(file, fits);
        if (c.create) zvtest::write_file(holder(), bytes);
        std::optional<int> other;
        if (c.locked) {
            other = open(holder().c_str(), O_RDONLY);
            ASSERT_EQ(flock(*other, LOCK_EX), 0);
        }
        std::string error;
        EXPECT_FALSE(open_save_in_image(holder(), c.runs, c.size, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.front(), '\n');
        EXPECT_EQ(error.back(), '\n');
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << "one line";
        EXPECT_EQ(save, nullptr);
        EXPECT_EQ(save_medium().fd, -1);
        if (other) close(*other);
        if (c.create) {
            EXPECT_EQ(zvtest::read_file(holder()), bytes);
        }
        std::remove(holder().c_str());
    }
}

} // namespace
