// The store's view of the save: a save kept in runs of a holding file (as inside a disk image)
// is read and stored through its runs, record pieces split across run ends included, and no
// byte of the holder outside the runs is ever written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "harness.h"
#include "holder_layout.h"
#include "save/medium.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace {

using namespace zvtest::holder;
using zvtest::ScratchDir;

// A way of laying the save out in a holder. Each run is an offset in the holder and a length,
// listed in the order of the save's own bytes: {4096, size} puts byte 0 of the save at byte 4096
// of the holder.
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

// Gives each test a demo save, the tables that slots are loaded into and a folder for the holder.
// The tests build the holder themselves, because its layout is what they vary.
class Medium : public ::testing::Test {
  protected:
    void SetUp() override {
        file = demo::make_save();
        ASSERT_TRUE(alloc_tables());
    }
    void TearDown() override {
        // Runs after a test that stopped early with the save open, and also after tests that have
        // closed it already, so close_save has to bear a second call.
        close_save();
        free_tables();
    }
    std::string holder() const { return dir.file("game.hdi"); }
    ScratchDir dir;
    // The save as a plain file would hold it, the measure for what comes through the runs.
    std::vector<uint8_t> file;
};

TEST_F(Medium, SlotsAreReadAndStoredThroughTheRuns) {
    const int8_t slots[] = {0, 4, 9};
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.what);
        zvtest::write_file(holder(), make_holder(file, l.runs));
        std::string error;
        ASSERT_TRUE(open_save_in_image(holder(), l.runs, file.size(), &error)) << error;
        // Gathers the changes of the three slots, so the comparison at the end also finds a store
        // that damaged a slot handled earlier.
        std::vector<uint8_t> want = file;
        for (int8_t s : slots) {
            read_data(s);
            long at = slot_tables_offset(s);
            std::vector<uint8_t> tables(file.begin() + at, file.begin() + at + SLOT_TABLES_SIZE);
            ASSERT_EQ(zvtest::tables_image(), tables) << "slot " << int{s};
            // Every byte changed, so each piece of each record lands in its own run.
            for (int i = 0; i < CITY_COUNT * C1_SIZE; ++i)
                c1[i] = static_cast<uint8_t>(~c1[i]);
            // Turns the entry's 16 bits over, so it is sure to differ from what was loaded.
            item_bn[ITEM_COUNT - 1] ^= 0xFFFF;
            std::vector<uint8_t> now = zvtest::tables_image();
            std::copy(now.begin(), now.end(), want.begin() + at);
            ASSERT_TRUE(write_save(s)) << "slot " << int{s};
            // Loads the slot again over the tables in memory, so the comparison that follows is
            // with bytes that went out to the holder and came back.
            read_data(s);
            ASSERT_EQ(zvtest::tables_image(), now) << "slot " << int{s};
        }
        std::vector<uint8_t> after = zvtest::read_file(holder());
        // Collects the save from the holder's raw bytes without going through the open save. A
        // wrong place used alike for reading and storing would pass the checks above but not this
        // one.
        EXPECT_EQ(through_runs(after, l.runs), want);
        // The stream reads what was stored, not bytes it read before the store.
        std::vector<uint8_t> streamed(file.size());
        std::fseek(save, 0, SEEK_SET);
        EXPECT_EQ(std::fread(streamed.data(), 1, streamed.size(), save), file.size());
        EXPECT_EQ(streamed, want);
        EXPECT_TRUE(outside_untouched(after, l.runs));
        // The next layout builds a new holder under the same path, so the save is closed here and
        // not left to TearDown.
        close_save();
    }
}

// The slot menu's summaries and its seeks read through the stream as from the plain file.
TEST_F(Medium, StreamReadsSeeksAndEndsAsThePlainFile) {
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.what);
        zvtest::write_file(holder(), make_holder(file, l.runs));
        ASSERT_TRUE(open_save_in_image(holder(), l.runs, file.size(), nullptr));
        // One byte more than the save is asked for, so a stream that ran on into the holder's
        // other bytes would return too large a count.
        std::vector<uint8_t> all(file.size() + 1);
        EXPECT_EQ(std::fread(all.data(), 1, all.size(), save), file.size());
        // Takes off the spare byte, which the read must not have filled.
        all.pop_back();
        EXPECT_EQ(all, file);
        EXPECT_EQ(std::fseek(save, FILE_HEAD_SIZE, SEEK_SET), 0);
        uint8_t summary[SUMMARY_SIZE];
        for (int s = 0; s < SLOT_COUNT; ++s) {
            ASSERT_EQ(std::fread(summary, sizeof summary, 1, save), 1u);
            long at = FILE_HEAD_SIZE + s * SLOT_SIZE;
            EXPECT_TRUE(std::equal(summary, summary + SUMMARY_SIZE, file.begin() + at));
            // The summary has moved the position on by SUMMARY_SIZE, so this skips just the rest
            // of the slot and lands on the next summary.
            std::fseek(save, SLOT_SIZE - SUMMARY_SIZE, SEEK_CUR);
        }
        // The end meant here is the end of the save and not of the holder, which can lie elsewhere
        // when the runs are out of order.
        EXPECT_EQ(std::fseek(save, -1, SEEK_END), 0);
        EXPECT_EQ(std::fgetc(save), file.back());
        EXPECT_EQ(std::fgetc(save), EOF);
        close_save();
    }
}

TEST(HolderPieces, RangesMapToThePiecesOfTheRuns) {
    // A range of the save, given by at and length, and the stretches of the holder it must map to,
    // in the save's order. A range that leaves the runs is refused as a whole.
    struct Case {
        const char* what;
        ByteRuns runs;
        uint64_t at, length;
        bool inside;
        ByteRuns pieces;
    };
    // Across a run end: byte 40 of the save is byte 140 of the holder, where the first run has 10
    // bytes left, and the other 10 come from the second run at 0. Over three runs, 7 bytes from
    // byte 1 are 1 + 3 + 3. A range starting at byte 2 of {10, 2}, {20, 3} begins with the second
    // run and gets no empty piece from the first. Two bytes from byte 4 would need 6 where the
    // runs hold 5.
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
        // What the list holds after a refusal is left open, so it is not compared.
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
    // In the row with the run past the holder's end, the save's size grows along with the run. The
    // two lengths agree, and only the end of the holder can be the ground for refusing. The next
    // two rows keep a run that fits and change the size by one byte either way.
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
        // The holder is always built for the runs that fit, even when the row then opens it with
        // others.
        std::vector<uint8_t> bytes = make_holder(file, fits);
        if (c.create) zvtest::write_file(holder(), bytes);
        std::optional<int> other;
        if (c.locked) {
            // A separate opening of the file has a lock of its own, so it stands for another
            // editor although it is in this process.
            other = open(holder().c_str(), O_RDONLY);
            ASSERT_EQ(flock(*other, LOCK_EX), 0);
        }
        std::string error;
        EXPECT_FALSE(open_save_in_image(holder(), c.runs, c.size, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.front(), '\n');
        EXPECT_EQ(error.back(), '\n');
        // The line break in front and the one at the end make two, so a third would mean a second
        // line of text.
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << "one line";
        EXPECT_EQ(save, nullptr);
        // A refusal can come after the holder was opened, so both the stream and the descriptor
        // must be back in their closed state.
        EXPECT_EQ(save_medium().fd, -1);
        if (other) close(*other);
        if (c.create) {
            EXPECT_EQ(zvtest::read_file(holder()), bytes);
        }
        // Each row starts with no holder in the folder, so a row that creates none cannot find an
        // earlier one.
        std::remove(holder().c_str());
    }
}

// The save's hash, which a store into an image checks its bytes against, tells apart bytes
// changed anywhere: in each of its lanes, at a chunk's edges, in the last bytes past the whole
// words, and changes that cancel out in a sum or an exchange of words.
TEST_F(Medium, TheSavesHashTellsEveryChangeApart) {
    const ByteRuns runs = {{4096, file.size()}};
    zvtest::write_file(holder(), make_holder(file, runs));
    ASSERT_TRUE(open_save_in_image(holder(), runs, file.size(), nullptr));
    // With a whole number of 8-byte words there would be no bytes left over, and the row on the
    // last byte would test nothing new.
    ASSERT_NE(file.size() % 8, 0u) << "the save should end in a part of a word";
    // A failed read is reported by EXPECT because ASSERT returns without a value, which a lambda
    // that gives back the hash cannot do.
    auto sum = [] {
        uint64_t h = 0;
        EXPECT_TRUE(medium_sum(save_medium(), &h));
        return h;
    };
    // Writes go past the open save through a descriptor of their own, so the hash can change only
    // if it reads the holder's bytes anew.
    const int fd = open(holder().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Takes an offset in the save; the single run starts at 4096, so that is added to reach the
    // holder's byte.
    auto put = [&](uint64_t at, const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(4096 + at)),
                  static_cast<ssize_t>(bytes.size()));
    };
    const std::vector<uint8_t> a = {1, 2, 3, 4, 5, 6, 7, 8}, b = {9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<uint8_t> up = {1, 0, 0, 0, 0, 0, 0, 0},
                               down = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint64_t last = file.size() - 1;
    // Bytes put at offsets of the save before the first hash and before the second. Both states
    // are written out, so a row does not depend on what the demo save holds there.
    struct Change {
        const char* what;
        std::vector<std::pair<uint64_t, std::vector<uint8_t>>> before, after;
    };
    // Words of 8 bytes are dealt to four lanes in turn, so offsets 8, 16 and 31 fall in the
    // second, third and fourth lane. Offsets 64 and 96 are 32 bytes apart and share a lane, while
    // 64 and 72 are in neighbouring ones. The rows that go up and down by one keep the plain sum
    // of the two words: 1 + 1 becomes 2 + 0.
    const Change changes[] = {
        {"the first byte", {{0, {0}}}, {{0, {0x5A}}}},
        {"a byte of the second lane", {{8, {0}}}, {{8, {0x5A}}}},
        {"a byte of the third lane", {{16, {0}}}, {{16, {0x5A}}}},
        {"a byte of the fourth lane", {{31, {0}}}, {{31, {0x5A}}}},
        {"the top bit of a word", {{40, {0}}}, {{40, {0x80}}}},
        {"the last byte of a chunk", {{CHUNK_SIZE - 1, {0}}}, {{CHUNK_SIZE - 1, {0x5A}}}},
        {"the first byte of the next chunk", {{CHUNK_SIZE, {0}}}, {{CHUNK_SIZE, {0x5A}}}},
        {"the last byte, past the whole words", {{last, {0}}}, {{last, {1}}}},
        {"two words of one lane exchanged", {{64, a}, {96, b}}, {{64, b}, {96, a}}},
        {"two neighbouring words exchanged", {{64, a}, {72, b}}, {{64, b}, {72, a}}},
        {"one word up by one, the next down by one",
         {{64, a}, {72, b}},
         {{64, {2, 2, 3, 4, 5, 6, 7, 8}}, {72, {8, 10, 11, 12, 13, 14, 15, 16}}}},
        {"a word up by one, the same lane's next down by one",
         {{64, up}, {96, up}},
         {{64, {2, 0, 0, 0, 0, 0, 0, 0}}, {96, {0, 0, 0, 0, 0, 0, 0, 0}}}},
        {"a word from all ones to zero", {{128, down}}, {{128, {0, 0, 0, 0, 0, 0, 0, 0}}}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Starts again from the whole demo save, so a row's two hashes differ by that row's bytes
        // alone.
        zvtest::write_file(holder(), make_holder(file, runs));
        for (const auto& [at, bytes] : c.before)
            put(at, bytes);
        const uint64_t was = sum();
        // Guards against a hash that carries something over from the call before; without this,
        // the difference expected below would prove nothing.
        EXPECT_EQ(sum(), was) << "the same bytes hash alike";
        for (const auto& [at, bytes] : c.after)
            put(at, bytes);
        EXPECT_NE(sum(), was);
        for (const auto& [at, bytes] : c.before)
            put(at, bytes);
    }
    close(fd);
}

// A slot whose sectors can no longer be read (the image cut short since it was opened) is not
// loaded: the read says so, and the tables in memory stay as they were.
TEST_F(Medium, SlotThatCannotBeReadWholeIsNotLoaded) {
    const ByteRuns runs = cut_runs(SAVE_FILE_SIZE, 0, SECTOR, 0, reversed);
    zvtest::write_file(holder(), make_holder(file, runs));
    ASSERT_TRUE(open_save_in_image(holder(), runs, file.size(), nullptr));
    // Loaded while the image is still whole, so the tables hold known contents that a failed read
    // could spoil.
    ASSERT_TRUE(read_data(0));
    std::vector<uint8_t> loaded = zvtest::tables_image();
    // Slot 9's tables lie in the image's first sectors, slot 0's in its last.
    ASSERT_EQ(truncate(holder().c_str(), static_cast<off_t>(SECTOR)), 0);
    // Only one sector is left of the image. Slot 9 lies nearest to it and slot 4 well past it, so
    // the cut is met at two distances.
    for (int8_t s : {int8_t{9}, int8_t{4}}) {
        EXPECT_FALSE(read_data(s)) << "slot " << int{s};
        // A read that copied pieces into the tables as they arrived, and only then failed, would
        // leave a mixture of two slots here.
        EXPECT_EQ(zvtest::tables_image(), loaded) << "slot " << int{s};
    }
}

} // namespace
