// The save file: where a slot is loaded from and stored to, which bytes a store touches, the
// presence lists, refused and failing files, and whole runs that store.
#include <gtest/gtest.h>

#include <functional>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjtext.h"
#include "harness.h"
#include "save/medium.h"
#include "save/slots.h"
#include "store_seam.h"
#include "tools/demo_data.h"

namespace {

using zvtest::ScratchDir;

using zvtest::tables_image;

// Indexes of the bytes where two files differ.
std::vector<long> differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<long> at;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) at.push_back(static_cast<long>(i));
    return at;
}

// The demo file in a scratch folder, opened as the editor opens it, tables taken.
class SaveFile : public ::testing::Test {
  protected:
    void SetUp() override {
        original = demo::make_save();
        zvtest::write_file(path(), original);
        ASSERT_TRUE(alloc_tables());
        open();
    }
    void TearDown() override {
        close();
        free_tables();
        zvtest::remove_seam();
    }
    std::string path() const { return dir.file("SAVEDATA.ZV"); }
    // Opened as the program opens it: found in the file folder, made the store's medium.
    void open(const char* mode = "rb+") {
        set_file_folder(dir.path().c_str());
        save = std::fopen(path().c_str(), mode);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(use_plain_save(nullptr));
    }
    void close() { close_save(); }
    // The file as it is on disk now, read through a stream of its own.
    std::vector<uint8_t> on_disk() const { return zvtest::read_file(path()); }

    ScratchDir dir;
    std::vector<uint8_t> original;
};

// Loading slot s takes exactly the 34,995 bytes at the slot's table offset, read forward.
TEST_F(SaveFile, LoadTakesTheSlotsTableBytes) {
    struct Case {
        int8_t slot;
        long offset;
    };
    const Case cases[] = {{0, 1013}, {1, 37009}, {4, 144997}, {9, 324977}};
    for (const Case& c : cases) {
        read_data(c.slot);
        std::vector<uint8_t> want(original.begin() + c.offset,
                                  original.begin() + c.offset + SLOT_TABLES_SIZE);
        EXPECT_EQ(tables_image(), want) << "slot " << int{c.slot};
        EXPECT_EQ(std::ftell(save), c.offset + SLOT_TABLES_SIZE) << "slot " << int{c.slot};
    }
}

// A slot is loaded afresh: the tables of the slot loaded before do not survive a load.
TEST_F(SaveFile, LoadReplacesEveryRecord) {
    read_data(demo::SLOT_ALL);
    std::vector<uint8_t> all = tables_image();
    read_data(demo::SLOT_NONE);
    std::vector<uint8_t> none = tables_image();
    read_data(demo::SLOT_ALL);
    EXPECT_EQ(tables_image(), all);
    EXPECT_EQ(bu_max, GENERAL_COUNT);
    EXPECT_EQ(bs_max, RULER_COUNT);
    read_data(demo::SLOT_NONE);
    EXPECT_EQ(tables_image(), none);
    EXPECT_EQ(bu_max, 0);
    EXPECT_EQ(bs_max, 0);
}

TEST_F(SaveFile, StoreWithoutEditsLeavesTheFileIdentical) {
    for (int8_t s : {int8_t{0}, int8_t{demo::SLOT_FEW}, int8_t{9}}) {
        read_data(s);
        EXPECT_TRUE(write_save(s));
    }
    EXPECT_EQ(on_disk(), original); // seen by another reader: the store was flushed
}

// A change to one byte of one record reaches the file at exactly that byte and nowhere else.
TEST_F(SaveFile, StoreWritesEachChangedByteAtItsPlace) {
    struct Case {
        const char* what;
        int8_t slot;
        std::function<void()> change;
        long at; // file offset of the changed byte
    };
    const long s0 = 1013, s9 = 324977;
    const Case cases[] = {
        {"c1 first byte", 0, [] { c1[0] ^= 0xFF; }, s0},
        {"c1 last byte", 9, [] { c1[CITY_COUNT * C1_SIZE - 1] ^= 0xFF; }, s9 + 1409},
        {"c2 first byte", 9, [] { c2[0] ^= 0xFF; }, s9 + 1410},
        {"bs last byte", 0, [] { bs[RULER_COUNT * BS_SIZE - 1] ^= 0xFF; }, s0 + 4530},
        {"b1 war of general 399", 9, [] { b1_rec(399)[B1_WAR] ^= 0xFF; },
         s9 + 4531 + 399 * 31 + 12},
        {"b2 first byte", 0, [] { b2[0] ^= 0xFF; }, s0 + 16931},
        {"b3 vigor of general 0", 0, [] { b3_rec(0)[B3_VIGOR] ^= 0xFF; }, s0 + 32131 + 2},
        {"item 0 owner, low byte", 9, [] { item_bn[0] ^= 0x00FF; }, s9 + 34931},
        {"item 31 owner, high byte", 0, [] { item_bn[31] ^= 0xFF00; }, s0 + 34994},
    };
    for (const Case& c : cases) {
        zvtest::write_file(path(), original);
        close();
        open();
        read_data(c.slot);
        c.change();
        ASSERT_TRUE(write_save(c.slot)) << c.what;
        std::vector<uint8_t> now = on_disk();
        ASSERT_EQ(now.size(), original.size()) << c.what;
        EXPECT_EQ(differing(now, original), std::vector<long>{c.at}) << c.what;
    }
}

// Every byte of the slot's tables changed: the store touches those 34,995 bytes and no other.
TEST_F(SaveFile, StoreTouchesOnlyTheSlotsTables) {
    for (int8_t s : {int8_t{0}, int8_t{demo::SLOT_21}, int8_t{9}}) {
        zvtest::write_file(path(), original);
        close();
        open();
        read_data(s);
        for (auto [table, bytes] : {std::pair{c1, CITY_COUNT * C1_SIZE},
                                    {c2, CITY_COUNT * C2_SIZE},
                                    {bs, RULER_COUNT * BS_SIZE},
                                    {b1, GENERAL_COUNT * B1_SIZE},
                                    {b2, GENERAL_COUNT * B2_SIZE},
                                    {b3, GENERAL_COUNT * B3_SIZE}})
            for (int i = 0; i < bytes; ++i)
                table[i] = static_cast<uint8_t>(~table[i]);
        for (uint16_t& owner : item_bn)
            owner = static_cast<uint16_t>(~owner);
        ASSERT_TRUE(write_save(s));
        std::vector<uint8_t> now = on_disk();
        long from = FILE_HEAD_SIZE + SLOT_SIZE * s + SLOT_TABLES_OFFSET;
        std::vector<long> changed = differing(now, original);
        ASSERT_EQ(changed.size(), static_cast<size_t>(SLOT_TABLES_SIZE)) << "slot " << int{s};
        EXPECT_EQ(changed.front(), from);
        EXPECT_EQ(changed.back(), from + SLOT_TABLES_SIZE - 1);
    }
}

// What the write or the sync returns is what the store goes by.
TEST_F(SaveFile, StoreReportsAFailedWriteOrSync) {
    for (int call : {zvtest::FIRST_STORE_WRITE_IN_PLACE, zvtest::FIRST_STORE_SYNC_IN_PLACE}) {
        close();
        open();
        read_data(0);
        c1[0] ^= 0xFF;
        zvtest::install_seam(zvtest::strike_at(call));
        EXPECT_FALSE(write_save(0)) << "call " << call;
        EXPECT_EQ(on_disk(), original) << "call " << call;
        EXPECT_TRUE(write_save(0)) << "the next store goes through";
        zvtest::remove_seam();
        c1[0] ^= 0xFF;
        EXPECT_TRUE(write_save(0));
    }
    EXPECT_EQ(on_disk(), original);
}

// A stream that cannot write (the file opened for reading only) is a store that failed.
TEST_F(SaveFile, StoreReportsAStreamThatCannotWrite) {
    close();
    open("rb");
    read_data(0);
    EXPECT_FALSE(write_save(0));
}

// Presence is read from the loaded records: status low three bits all set means no general,
// a ruler word of 0xFFFF means no ruler; anything else is present.
TEST_F(SaveFile, PresenceListsFollowStatusAndRulerWord) {
    struct GeneralCase {
        int index;
        uint16_t status;
        bool present;
    };
    const GeneralCase generals[] = {
        {0, 0x0007, false}, {1, 0x000F, false},  {2, 0xFFFF, false},
        {3, 0x0006, true},  {4, 0x0008, true},   {5, 0x0000, true},
        {6, 0xFFF8, true},  {398, 0x0005, true}, {399, 0x0007, false},
    };
    struct RulerCase {
        int index;
        uint16_t word;
        bool present;
    };
    const RulerCase rulers[] = {
        {0, 0xFFFF, false}, {1, 0x0000, true},   {2, 0x0001, true},
        {3, 0xFFFE, true},  {20, 0xFFFF, false},
    };
    const int8_t slot = demo::SLOT_ALL;
    long at = FILE_HEAD_SIZE + SLOT_SIZE * slot + SLOT_TABLES_OFFSET;
    long bs_at = at + CITY_COUNT * (C1_SIZE + C2_SIZE), b1_at = bs_at + RULER_COUNT * BS_SIZE;
    std::vector<uint8_t> f = original;
    for (const GeneralCase& c : generals)
        put_u16(&f[b1_at + c.index * B1_SIZE + B1_STATUS], c.status);
    for (const RulerCase& c : rulers)
        put_u16(&f[bs_at + c.index * BS_SIZE], c.word);
    zvtest::write_file(path(), f);
    close();
    open();
    read_data(slot);

    std::vector<bool> in_bu(GENERAL_COUNT, false), in_bs(RULER_COUNT, false);
    for (int k = 0; k < bu_max; ++k)
        in_bu[bu_no[k]] = true;
    for (int k = 0; k < bs_max; ++k)
        in_bs[bs_no[k]] = true;
    for (const GeneralCase& c : generals)
        EXPECT_EQ(in_bu[c.index], c.present) << "status " << std::hex << c.status;
    for (const RulerCase& c : rulers)
        EXPECT_EQ(in_bs[c.index], c.present) << "ruler word " << std::hex << c.word;
    EXPECT_EQ(bu_max, GENERAL_COUNT - 4);
    EXPECT_EQ(bs_max, RULER_COUNT - 2);
    EXPECT_TRUE(std::is_sorted(bu_no, bu_no + bu_max, std::less_equal<>()));
    EXPECT_TRUE(std::is_sorted(bs_no, bs_no + bs_max, std::less_equal<>()));
}

TEST_F(SaveFile, PresenceListsAreAscendingAndCountedPerSlot) {
    struct Case {
        int8_t slot;
        int generals, rulers;
    };
    const Case cases[] = {
        {demo::SLOT_ALL, 400, 21},
        {demo::SLOT_NONE, 0, 0},
        {demo::SLOT_FEW, 12, 3},
        {demo::SLOT_21, 21, 4},
        {0, 260, 14},
    };
    for (const Case& c : cases) {
        read_data(c.slot);
        EXPECT_EQ(bu_max, c.generals) << "slot " << int{c.slot};
        EXPECT_EQ(bs_max, c.rulers) << "slot " << int{c.slot};
        for (int k = 1; k < bu_max; ++k)
            ASSERT_LT(bu_no[k - 1], bu_no[k]);
        for (int k = 1; k < bs_max; ++k)
            ASSERT_LT(bs_no[k - 1], bs_no[k]);
        for (int k = 0; k < bu_max; ++k)
            ASSERT_TRUE(general_present(bu_no[k]));
    }
}

// --- Whole runs of the program ---

// Runs the program, calling `edit` just before key number `at` is read, so a test can change
// the loaded tables the way an edit screen would.
int run_with_edit(const std::string& folder, const std::string& script, size_t at,
                  const std::function<void()>& edit, std::vector<con::Screen>* frames = nullptr) {
    zvtest::RunResult r = zvtest::run_zvedit(folder, script, zvtest::with_before_key([&](size_t k) {
                                                 if (k == at) edit();
                                             }));
    if (frames != nullptr) *frames = std::move(r.frames);
    return r.status;
}

class SaveRun : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(demo::write_files(dir.path())); }
    void TearDown() override { zvtest::remove_seam(); }
    std::vector<uint8_t> save_bytes() const { return zvtest::read_file(dir.file("SAVEDATA.ZV")); }
    ScratchDir dir;
};

TEST_F(SaveRun, VisitsAnsweredEitherWayLeaveTheFileIdentical) {
    const char* scripts[] = {
        "0 Esc y Esc",
        "9 Esc Y 3 Esc n 4 Esc N Esc",
        "1 Esc y 1 Esc y 6 Esc y Esc",
    };
    std::vector<uint8_t> before = save_bytes();
    for (const char* script : scripts) {
        zvtest::RunResult r = zvtest::run_zvedit(dir.path(), script);
        EXPECT_EQ(r.status, EXIT_NORMAL) << script;
        EXPECT_EQ(save_bytes(), before) << script;
    }
}

// An edit made while the data-kind menu waits reaches the file on "y" and only there; on "n"
// nothing reaches it.
TEST_F(SaveRun, StoreOfAnEditedSlotChangesOnlyThatSlotsBytes) {
    struct Case {
        const char* script;
        bool stored;
    };
    const Case cases[] = {
        {"3 Esc y Esc", true}, {"3 Esc n Esc", false}, {"3 Esc Space N Esc", false}};
    std::vector<uint8_t> before = save_bytes();
    const int general = 7;
    const long at = FILE_HEAD_SIZE + SLOT_SIZE * 3 + SLOT_TABLES_OFFSET +
                    CITY_COUNT * (C1_SIZE + C2_SIZE) + RULER_COUNT * BS_SIZE + general * B1_SIZE +
                    B1_WAR;
    for (const Case& c : cases) {
        zvtest::write_file(dir.file("SAVEDATA.ZV"), before);
        uint8_t war = static_cast<uint8_t>(before[at] ^ 0x55);
        int status = run_with_edit(dir.path(), c.script, 1, [&] { b1_rec(general)[B1_WAR] = war; });
        EXPECT_EQ(status, EXIT_NORMAL) << c.script;
        std::vector<uint8_t> now = save_bytes();
        std::vector<long> want;
        if (c.stored) want.push_back(at);
        EXPECT_EQ(differing(now, before), want) << c.script;
    }
}

// A store that fails says so on the prompt line in red reverse and asks again; the slot stays
// loaded, so a second "y" stores the edit. A failed store is put back at once, so "n" leaves
// the file as it was.
TEST_F(SaveRun, FailedStoreIsReportedAndAskedAgain) {
    struct Case {
        int fault_at; // the store's call that fails
        const char* script;
        bool stored;
    };
    const Case cases[] = {
        {zvtest::FIRST_STORE_WRITE_IN_PLACE, "0 Esc y y Esc", true},
        {zvtest::FIRST_STORE_SYNC_IN_PLACE, "0 Esc y y Esc", true},
        {zvtest::FIRST_STORE_WRITE_IN_PLACE, "0 Esc y n Esc", false},
    };
    std::vector<uint8_t> before = save_bytes();
    const long at = FILE_HEAD_SIZE + SLOT_TABLES_OFFSET + C1_SUPPORT; // city 0 of slot 0
    for (const Case& c : cases) {
        zvtest::write_file(dir.file("SAVEDATA.ZV"), before);
        uint8_t support = static_cast<uint8_t>(before[at] ^ 0x21);
        std::vector<con::Screen> frames;
        int status = run_with_edit(
            dir.path(), c.script, 1,
            [&] {
                c1_rec(0)[C1_SUPPORT] = support;
                zvtest::install_seam(zvtest::strike_at(c.fault_at));
            },
            &frames);
        EXPECT_EQ(status, EXIT_NORMAL) << c.script;
        ASSERT_EQ(frames.size(), 5u) << c.script;
        // frames[2]: the first prompt; frames[3]: after the failed store, asking again.
        EXPECT_EQ(zvtest::line(frames[2], 24).rfind("格納しますか？　（ｙ／ｎ）", 0), 0u);
        std::string again = zvtest::line(frames[3], 24);
        EXPECT_EQ(again.rfind("格納できませんでした 格納しますか？　（ｙ／ｎ）", 0), 0u) << again;
        EXPECT_EQ(con::hw_attr(frames[3], 24, 0) & con::HW_REVERSE, con::HW_REVERSE);
        EXPECT_EQ(con::hw_attr(frames[3], 24, 0) >> con::HW_COLOUR_SHIFT, 2) << "red";
        std::string cleared = zvtest::line(frames[4], 24);
        EXPECT_EQ(cleared.find_first_not_of(' '), std::string::npos) << "prompt line not cleared";
        std::vector<long> want;
        if (c.stored) want.push_back(at);
        EXPECT_EQ(differing(save_bytes(), before), want) << c.script;
    }
}

// A file longer than ten slots is worked on; the bytes after the slots are never touched.
TEST_F(SaveRun, BytesAfterTheTenSlotsAreLeftAlone) {
    std::vector<uint8_t> f = save_bytes();
    for (int i = 0; i < 100; ++i)
        f.push_back(static_cast<uint8_t>(i * 37));
    zvtest::write_file(dir.file("SAVEDATA.ZV"), f);
    const long at = FILE_HEAD_SIZE + SLOT_SIZE * 9 + SLOT_SIZE - 1; // last owner byte of slot 9
    int status = run_with_edit(dir.path(), "9 Esc y Esc", 1, [] { item_bn[31] ^= 0xFF00; });
    EXPECT_EQ(status, EXIT_NORMAL);
    std::vector<uint8_t> now = save_bytes();
    ASSERT_EQ(now.size(), f.size());
    EXPECT_EQ(differing(now, f), std::vector<long>{at});
}

// A file too short for ten slots is refused before anything is shown or written.
TEST_F(SaveRun, ShortFileIsRefusedWithOneLine) {
    const size_t sizes[] = {0, 1013, static_cast<size_t>(SAVE_FILE_SIZE) - 1};
    std::vector<uint8_t> full = save_bytes();
    for (size_t size : sizes) {
        std::vector<uint8_t> f(full.begin(), full.begin() + static_cast<long>(size));
        zvtest::write_file(dir.file("SAVEDATA.ZV"), f);
        zvtest::RunResult r = zvtest::run_zvedit(dir.path(), "0 Esc y Esc");
        EXPECT_EQ(r.status, EXIT_STARTUP_FAILURE) << size;
        std::string want = "\nSAVEDATA.ZV is " + std::to_string(size) +
                           " bytes long, but a save file needs 359972 bytes; nothing was written "
                           "to it\n";
        EXPECT_EQ(r.stdout_text, want);
        EXPECT_EQ(r.keys_read, 0u) << "no key is read";
        EXPECT_EQ(save_bytes(), f) << size;
        EXPECT_TRUE(r.final_screen.fkey_line) << "the full shut-down ran";
    }
}

// A slot whose tables cannot be read whole (the file cut short after start-up) is not opened:
// the slot menu stays, with one line in red reverse where an unsaved slot is told, and a slot
// that can be read still opens.
TEST_F(SaveRun, SlotThatCannotBeReadWholeIsNotOpened) {
    const char* const CANNOT_READ = "読み込めませんでした．";
    const int MESSAGE_LINE = 20, MESSAGE_X = 9; // in the work window, which starts on line 1
    struct Case {
        const char* what;
        long cut_at;
        const char* script;
        bool opened; // the data-kind menu was shown
    };
    const long slot3 = slot_tables_offset(3);
    const Case cases[] = {
        {"cut inside the slot's tables", slot3 + SLOT_TABLES_SIZE - 1, "3 Esc", false},
        {"cut at the slot's tables", slot3, "3 Esc", false},
        {"then a slot before the cut", slot3 + 100, "3 0 Esc n Esc", true},
    };
    std::vector<uint8_t> full = save_bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> cut(full.begin(), full.begin() + c.cut_at);
        std::vector<con::Screen> frames;
        int status = run_with_edit(
            dir.path(), c.script, 0, [&] { zvtest::write_file(dir.file("SAVEDATA.ZV"), cut); },
            &frames);
        zvtest::write_file(dir.file("SAVEDATA.ZV"), full);
        EXPECT_EQ(status, EXIT_NORMAL);
        ASSERT_GE(frames.size(), 2u);
        std::string told = zvtest::line(frames[1], MESSAGE_LINE);
        EXPECT_EQ(told.substr(MESSAGE_X).rfind(CANNOT_READ, 0), 0u) << told;
        EXPECT_EQ(con::hw_attr(frames[1], MESSAGE_LINE, MESSAGE_X) & con::HW_REVERSE,
                  con::HW_REVERSE);
        for (int l = 0; l < MESSAGE_LINE; ++l)
            EXPECT_EQ(zvtest::line(frames[1], l), zvtest::line(frames[0], l)) << "line " << l;
        bool opened = false;
        for (const con::Screen& f : frames)
            opened =
                opened || zvtest::line(f, 18).find("変更するデータの番号は？") != std::string::npos;
        EXPECT_EQ(opened, c.opened);
    }
}

} // namespace
