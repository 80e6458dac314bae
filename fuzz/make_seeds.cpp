// Seed inputs for the fuzz targets, made from the demo generator, the key table, the image
// wrappers and the command line's own exports:
//   fuzz_seeds FOLDER   writes FOLDER/program/*, FOLDER/keydecode/*, FOLDER/image/*,
//                       FOLDER/image_store/*, FOLDER/import/*, FOLDER/journal/*,
//                       FOLDER/roundtrip/* and FOLDER/start/*
// The same build writes the same seeds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli.h"
#include "fuzz/image_seeds.h"
#include "fuzz/journal_input.h"
#include "fuzz/program_input.h"
#include "fuzz/roundtrip_input.h"
#include "save/journal.h"
#include "save/records.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace {

namespace fs = std::filesystem;
using fuzzin::Patch;

// Words are cut at spaces. Several spaces in a row, or one at either end, give no empty word,
// because a word is kept only when `end` is past `at`: "Esc  y" gives "Esc" and "y".
std::vector<std::string> split(const std::string& script) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < script.size()) {
        size_t end = script.find(' ', at);
        if (end == std::string::npos) end = script.size();
        if (end > at) out.push_back(script.substr(at, end - at));
        // After the last word `end` is the script's length, so `at` lands one past it and the loop
        // ends.
        at = end + 1;
    }
    return out;
}

// Slots lie SLOT_SIZE apart behind the file head, and a slot's summary is at the slot's very
// start, so slot 0's is at FILE_HEAD_SIZE itself.
long summary_at(int slot) {
    return FILE_HEAD_SIZE + SLOT_SIZE * slot;
}
long tables_at(int slot) {
    return slot_tables_offset(static_cast<int8_t>(slot));
}
// The B1 records of a slot come after all of its C1, C2 and BS records, so a change to one of
// those counts or sizes moves them. `general` counts from 0: 1 is the second record.
long b1_at(int slot, int general) {
    return tables_at(slot) + CITY_COUNT * (C1_SIZE + C2_SIZE) + RULER_COUNT * BS_SIZE +
           general * B1_SIZE;
}

// Patches that turn the default demo file into the one of another seed, inside the slot
// summaries and the first records of one slot's tables: other names, numbers and links.
std::vector<Patch> from_other_seed(uint32_t seed, int slot) {
    // A patch holds only the other file's byte, and only where the two files differ, so the result
    // is right only when it is put over this same default demo save.
    const std::vector<uint8_t> base = demo::make_save();
    const std::vector<uint8_t> other = demo::make_save(seed);
    std::vector<Patch> out;
    // Takes the differing bytes of a half-open range and stops for good at MAX_PATCHES, since the
    // input's patch count is a single byte. Both saves are read at the same index, so the range
    // must lie inside both.
    auto take = [&](long from, long to) {
        for (long i = from; i < to && out.size() < fuzzin::MAX_PATCHES; ++i)
            if (base[i] != other[i]) out.push_back({static_cast<uint32_t>(i), other[i]});
    };
    // The summaries of all slots go first and so get their patches before the tables do. The
    // tables then share what is left of the 255, which is why only their first records change.
    for (int s = 0; s < SLOT_COUNT; ++s)
        take(summary_at(s), summary_at(s) + SUMMARY_SIZE);
    take(tables_at(slot), tables_at(slot) + SLOT_TABLES_SIZE);
    return out;
}

// Hand-made file faults that stay inside a full-size file.
std::vector<std::vector<Patch>> odd_files() {
    // Two one-byte patches make a little-endian 16-bit value: 0x0191 puts 0x91 at `at` and 0x01 at
    // the byte after it.
    auto u16 = [](long at, uint16_t v) {
        return std::vector<Patch>{{static_cast<uint32_t>(at), static_cast<uint8_t>(v)},
                                  {static_cast<uint32_t>(at + 1), static_cast<uint8_t>(v >> 8)}};
    };
    std::vector<std::vector<Patch>> out;
    out.push_back(u16(summary_at(demo::SLOT_EMPTY) + SUMMARY_YEAR, 0xFFFF)); // year -1
    std::vector<Patch> name; // a name that fills its field with lead bytes, no NUL
    for (int i = 0; i < SUMMARY_NAME_SIZE; ++i)
        name.push_back({static_cast<uint32_t>(summary_at(0) + SUMMARY_NAME + i), 0x82});
    out.push_back(name);
    // Two faults share one seed: the status of the first general's record and the location of the
    // second's. Their patch lists are joined because one seed carries one list.
    std::vector<Patch> absent = u16(b1_at(0, 0) + B1_STATUS, 0x0007);
    std::vector<Patch> link = u16(b1_at(0, 1) + B1_LOCATION, 0x00FF);
    absent.insert(absent.end(), link.begin(), link.end());
    out.push_back(absent);
    // The offset is the one b1_at starts from, without the BS records added, so it is the first BS
    // record and the patch covers its first two bytes.
    out.push_back(u16(tables_at(0) + CITY_COUNT * (C1_SIZE + C2_SIZE), LINK_NONE)); // ruler 0
    out.push_back(u16(tables_at(0) + C1_GOVERNOR, 0x0191)); // governor 401: no such general
    return out;
}

// Key scripts that walk every menu and list, open edit screens, step fields and store.
const char* const walks[] = {
    "0 1 Down Return Right S-Right C-Right G-Right Down Space Esc Esc Esc y Esc",
    "1 2 Return Down Right Space Down Left CS-Left Esc RollUp RollDown Esc Esc y Esc",
    "3 3 Down*3 Return Right GS-Right Down Space Space Down Right Esc Esc Esc Y Esc",
    "9 4 Return Down Return Right Right Esc Esc Esc n Esc",
    "4 1 Return Esc 2 Return Esc 3 Return Esc 4 Return Esc Esc y Esc",
    "2 5 8 6 3 Return Down*20 RollUp Return Up Up Left Esc Esc Esc x N Esc",
    "7 1 RollUp RollUp RollUp Return Esc RollDown Esc Esc y 7 Esc y Esc",
    "0 2 Down Down Return Down Down Down Right C-Right Esc Esc Esc y Esc",
};

// Each walk is first typed over the unpatched demo file, then the first four over files of other
// demo seeds, and the first walk over each odd file. One counter names them all, so adding a walk
// shifts the names of the seeds after it.
void write_program_seeds(const fs::path& folder) {
    fs::create_directories(folder);
    int n = 0;
    // Turns a script into single keys and writes the seed. Repeats have to be spelled out here,
    // because encode() compares whole words with `keys` and leaves out, without a word, one it
    // does not find.
    auto put = [&](const std::vector<Patch>& patches, const char* script) {
        std::vector<std::string> keys;
        for (const std::string& k : split(script)) {
            size_t star = k.find('*');
            if (star == std::string::npos) {
                keys.push_back(k);
                continue;
            }
            // "Down*3" has its star at 4, so the count is read from "3" and "Down" is added three
            // times. A star needs a number after it, or std::stoi throws.
            int count = std::stoi(k.substr(star + 1));
            keys.insert(keys.end(), static_cast<size_t>(count), k.substr(0, star));
        }
        write_seed(folder / ("seed-" + std::to_string(n++)), fuzzin::encode(patches, keys));
    };
    for (const char* walk : walks)
        put({}, walk);
    const uint32_t other_seeds[] = {1, 7, 1998, 40000};
    const int slots[] = {0, demo::SLOT_ALL, demo::SLOT_FEW, 9};
    // Seeds, slots and walks are paired by index: i = 2 takes demo seed 1998, patches the tables
    // of SLOT_FEW and types walks[2]. The bound must stay within all three arrays.
    for (int i = 0; i < 4; ++i)
        put(from_other_seed(other_seeds[i], slots[i]), walks[i]);
    for (const std::vector<Patch>& p : odd_files())
        put(p, walks[0]);
}

// Terminal input: the keys of the key table as terminals send them, with every modifier
// code, and what a key decoder must survive.
const char* const terminal_inputs[] = {
    "\x1b",
    "\x1b[A",
    "\x1b[B",
    "\x1b[C",
    "\x1b[D",
    "\x1bOA",
    "\x1bOD",
    "\x1b[1;2C",
    "\x1b[1;3D",
    "\x1b[1;5A",
    "\x1b[1;6B",
    "\x1b[1;7C",
    "\x1b[1;8D",
    "\x1b[5~",
    "\x1b[6~",
    "\x1b[5;5~",
    "\x1b[6;2~",
    "\r",
    "\n",
    " ",
    "y",
    "3",
    "\x1by",
    "\x1b\x1b[C",
    "\x1b[200~x\x1b[201~",
    "\x1b]52;c;eA==\a",
    "\x1bP1$r\x1b\\",
    "\x1b[?1;2c",
    "\x1b[12;40R",
    "\xe3\x81\x82",
    "\xc3",
    "\x1b[99999999999999999999Z",
    "\x1b[1;2;3;4;5;6;7;8;9;10;11;12m",
    "\x7f",
    "\x1b[",
    "\x1bO",
    "\x9b\x41",
};

// A seed here is the raw terminal bytes, with no header before them, so what is in the table is
// exactly what the file holds.
void write_keydecode_seeds(const fs::path& folder) {
    fs::create_directories(folder);
    int n = 0;
    for (const char* input : terminal_inputs) {
        // The length is found by looking for the closing NUL, so an entry of the table cannot
        // itself contain a zero byte.
        std::string s = input;
        write_seed(folder / ("seed-" + std::to_string(n++)),
                   std::vector<uint8_t>(s.begin(), s.end()));
    }
    // One last seed holds all the inputs end to end, so that sequences also meet what follows
    // them: the lone escape at the start runs into the escape of "\x1b[A", and the unfinished
    // "\x1b[" near the end into "\x1bO".
    std::string all;
    for (const char* input : terminal_inputs)
        all += input;
    write_seed(folder / ("seed-" + std::to_string(n++)),
               std::vector<uint8_t>(all.begin(), all.end()));
}

// What `zvedit export` writes for the slot that fuzz_import imports into.
std::string exported(const std::string& folder, std::vector<std::string> options) {
    // The command runs inside this process and its text is taken from `io.out`, so no file is
    // written for it. The caller's options follow the slot and choose the table, the format and
    // the encoding.
    std::vector<std::string> args = {"export", folder, "--slot", std::to_string(demo::SLOT_FEW)};
    args.insert(args.end(), options.begin(), options.end());
    cli::Output io;
    cli::run(args, io);
    return io.out;
}

// Exports of each table, one changed value in each (so that a seed gets through to the store),
// one refused value, and hand-made faults of both formats.
void write_import_seeds(const fs::path& folder) {
    fs::create_directories(folder);
    // mkdtemp writes the folder's real name over the six X's in place, so the pattern has to be a
    // string that can be changed and must end in them.
    std::string tmpl = (fs::temp_directory_path() / "zvseeds-XXXXXX").string();
    std::string save_folder = mkdtemp(tmpl.data());
    demo::write_files(save_folder);
    std::vector<std::string> seeds;
    // The first export of each pair names no format and the second asks for JSON, which makes
    // eight seeds of the four tables.
    for (const char* table : {"cities", "rulers", "generals", "items"}) {
        seeds.push_back(exported(save_folder, {"--table", table}));
        seeds.push_back(exported(save_folder, {"--table", table, "--format", "json"}));
    }
    seeds.push_back(exported(save_folder, {"--table", "items", "--encoding", "shift_jis"}));
    std::string generals = exported(save_folder, {"--table", "generals"});
    // The first CRLF ends the header line, so two past it is where the first general's row begins.
    size_t row = generals.find("\r\n") + 2;
    size_t war = row;
    // Each turn steps past one comma; after six, `war` is the start of the seventh cell. This
    // rests on the column order of the generals' export, so a column added before war needs a
    // larger count here.
    for (int comma = 0; comma < 6; ++comma)
        war = generals.find(',', war) + 1;
    std::string changed = generals, refused = generals;
    // Both offsets are measured in `generals`, which stays as it was, so a replacement of another
    // length in one copy cannot upset the other. 100 is the value meant to be taken and 101 the
    // one meant to be refused.
    changed.replace(war, generals.find(',', war) - war, "100");
    refused.replace(war, generals.find(',', war) - war, "101");
    seeds.push_back(changed);
    seeds.push_back(refused);
    // The first item's owner is an empty cell here and a null in the JSON seed below, so that a
    // missing value is tried in both formats.
    seeds.push_back("number,owner\r\n1,\r\n2,1\r\n");
    seeds.push_back("number,weapons\r\n\"1\",\"戦車 連弩\"\r\n");
    seeds.push_back("{\"items\": [{\"number\": 1, \"owner\": null}]}");
    seeds.push_back("{\"generals\": [{\"number\": 22, \"specials\": [\"火計\"]}]}");
    seeds.push_back("{\"cities\": [{\"number\": 1, \"develop\": 0, \"develop_max\": 999}]}");
    // What import refuses or passes by: each check of a value, the spreadsheets' ways, records
    // out of range or given twice, and files that are no CSV or JSON as export writes them.
    const char* const refusals[] = {
        "number,develop,develop_max\r\n1,700,600\r\n",
        "number,population\r\n1,495150\r\n",
        "number,war\r\n22,-5\r\n",
        "number,merchant\r\n1,2\r\n",
        "number,name\r\n1,???\r\n",
        "number,bogus,war\r\n22,1,80\r\n",
        "NUMBER,War\r\n22,80.0\r\n",
        "number,war,,\r\n\r\n22,80,,\r\n",
        "number,war\r\n401,1\r\n0,1\r\nx,1\r\n22,1\r\n22,2\r\n",
        "number,name\r\n1,'abc\r\n",
        "number,formations\r\n22,bogus\r\n",
        "number,owner\r\n1,400\r\n2,0\r\n",
        "\"unterminated,war\r\n",
        "\xff\xfe\x00n",
        "{\"generals\": [",
        "{\"generals\": [{\"number\": \"22\", \"war\": true}]}",
        "{\"bogus\": []}",
        ("{\"generals\": [{\"number\": 22, \"specials\": [\"a\", \"b\", \"c\", \"d\", \"e\", "
         "\"f\", "
         "\"g\"]}]}"),
        "[1, 2]",
    };
    seeds.insert(seeds.end(), std::begin(refusals), std::end(refusals));
    int n = 0;
    for (const std::string& seed : seeds)
        write_seed(folder / ("seed-" + std::to_string(n++)),
                   std::vector<uint8_t>(seed.begin(), seed.end()));
    // By now the exports are held as strings in `seeds`; the demo save on disk is needed only up
    // to the last call of exported().
    fs::remove_all(save_folder);
}

// A set word of fuzz_roundtrip's header: the column named, the operator at `op`, and the value
// (one of VALUES, or a number below 256).
void put_word(uint8_t* w, tio::Kind kind, const char* column, uint8_t op,
              const std::string& value) {
    // Writes the four bytes that set_word() reads back. A column the table does not have ends the
    // program with status 2, since there is no index that could stand for it.
    const tio::Column* c = tio::find_column(kind, column);
    if (c == nullptr) {
        std::fprintf(stderr, "fuzz_seeds: %s has no column %s\n", tio::table_name(kind), column);
        std::exit(2);
    }
    // The column is stored as its place in the table's column list, so `c` has to point into that
    // same list. set_word() takes the byte modulo the column count, which leaves a real index
    // unchanged.
    w[0] = static_cast<uint8_t>(c - tio::columns(kind).data());
    w[1] = op;
    const auto* v = std::find(std::begin(fuzzin::VALUES), std::end(fuzzin::VALUES), value);
    // When the value is not in VALUES, `v` is the end and the byte becomes VALUE_COUNT, which
    // tells set_word() to use w[3] as a number. "80" is not in the list, so it gives 28 and 80,
    // and is read back as "80".
    w[2] = static_cast<uint8_t>(v - std::begin(fuzzin::VALUES));
    w[3] = 0;
    // Only a decimal number may reach this: std::stoi throws on a word that is not in VALUES, and
    // the cast keeps just the low byte.
    if (v == std::end(fuzzin::VALUES)) w[3] = static_cast<uint8_t>(std::stoi(value));
}

// One assignment or condition before it is encoded. What `op` means depends on the list the word
// is in: 1 is "+=" among the assignments and "!=" in a condition.
struct SetWord {
    const char* column;
    uint8_t op; // of ASSIGN_OPS or COMPARE_OPS
    const char* value;
};
// These are positions in ASSIGN_OPS, and those below positions in COMPARE_OPS, so they have to
// change together with the order of those arrays.
constexpr uint8_t SET = 0, ADD = 1, TAKE = 2; // of ASSIGN_OPS
constexpr uint8_t EQUAL = 0, NOT_EQUAL = 1, LESS = 2, AT_MOST = 3, MORE = 4, AT_LEAST = 5,
                  HAS = 6; // of COMPARE_OPS

// A round trip in readable form, which roundtrip_seed() packs into the header. The seeds are
// written as plain lists, so the order of the fields matters, and `strike` comes last so that it
// can be left out.
struct RoundTripSeed {
    int place; // 0: a folder, else the image kind less one
    int slot;
    uint8_t flags;
    tio::Kind table;
    std::vector<SetWord> words; // the assignments
    std::vector<SetWord> condition;
    // The store call that is to fail, counted from 1; 0 means that none does.
    int strike = 0;
};

// The reverse of decode_roundtrip(). It needs one to three assignments, because the header has
// room for three and the count is stored less one. It has room for a single condition, so of
// several only the last would remain.
std::vector<uint8_t> roundtrip_seed(const RoundTripSeed& r, const std::vector<Patch>& save,
                                    const std::vector<Patch>& image = {}) {
    uint8_t h[fuzzin::HEADER_SIZE] = {};
    h[fuzzin::AT_PLACE] = static_cast<uint8_t>(r.place);
    h[fuzzin::AT_SLOT] = static_cast<uint8_t>(r.slot);
    h[fuzzin::AT_TABLE] = static_cast<uint8_t>(r.table);
    // Stored less one because the decoder adds one back: 10 is written as 9 and read as 9 % 24 + 1
    // = 10. Calls past STRUCK_CALLS would wrap round to the first ones.
    h[fuzzin::AT_STRIKE] = static_cast<uint8_t>(r.strike > 0 ? r.strike - 1 : 0);
    // Two assignments give 1 << 5 = 32, which the decoder shifts down to 1 and reads as two. The
    // condition and strike flags are set below from the seed's own fields, so a seed need not name
    // them.
    uint8_t flags =
        r.flags | static_cast<uint8_t>((r.words.size() - 1) << fuzzin::ASSIGNMENTS_SHIFT);
    if (!r.condition.empty()) flags |= fuzzin::FLAG_CONDITION;
    if (r.strike > 0) flags |= fuzzin::FLAG_STRIKE;
    h[fuzzin::AT_FLAGS] = flags;
    for (size_t i = 0; i < r.words.size(); ++i)
        put_word(h + fuzzin::AT_WORDS + i * fuzzin::WORD_SIZE, r.table, r.words[i].column,
                 r.words[i].op, r.words[i].value);
    // The condition's place is fixed behind room for three assignments, however many are given:
    // byte 5 + 3 * 4 = 17 of the header. Words not used stay zero.
    for (const SetWord& c : r.condition)
        put_word(h + fuzzin::AT_WORDS + fuzzin::ASSIGNMENTS_MAX * fuzzin::WORD_SIZE, r.table,
                 c.column, c.op, c.value);
    return fuzzin::encode_roundtrip(h, save, image);
}

// Sets of every table in a folder and in each image kind, with dry runs, conditions, struck
// stores, Shift-JIS exports, another seed's names and values, the hand-made file faults, and
// an image whose FAT is damaged.
void write_roundtrip_seeds(const fs::path& folder) {
    using fuzzin::FLAG_DRY_RUN, fuzzin::FLAG_EVERY_SLOT, fuzzin::FLAG_SHIFT_JIS,
        fuzzin::FLAG_STRIKE_RESTORE;
    using tio::Kind;
    fs::create_directories(folder);
    // Each entry is place, slot, flags, table, assignments, condition and, where a store call is
    // to fail, its number. Entries 0 and 2 are used again below by index together with patches for
    // their slots, so new entries belong at the end.
    const RoundTripSeed seeds[] = {
        {0,
         demo::SLOT_TYPICAL,
         FLAG_DRY_RUN,
         Kind::generals,
         {{"war", ADD, "5"}},
         {{"war", LESS, "60"}}},
        {0,
         demo::SLOT_ALL,
         FLAG_DRY_RUN | FLAG_EVERY_SLOT,
         Kind::cities,
         {{"develop", SET, "max"}, {"commerce", TAKE, "12"}},
         {}},
        {0, demo::SLOT_FEW, FLAG_SHIFT_JIS | FLAG_DRY_RUN, Kind::items, {{"owner", SET, ""}}, {}},
        {0,
         demo::SLOT_21,
         FLAG_DRY_RUN,
         Kind::rulers,
         {{"gold", SET, "999"}, {"food", ADD, "100"}},
         {}},
        {0, demo::SLOT_EMPTY, FLAG_EVERY_SLOT, Kind::generals, {{"war", SET, "1"}}, {}},
        {0, demo::SLOT_NONE, FLAG_DRY_RUN, Kind::generals, {{"loyalty", SET, "max"}}, {}},
        {0,
         9,
         0,
         Kind::generals,
         {{"specials", ADD, "火計"}, {"war", SET, "101"}},
         {{"specials", HAS, "火計"}}},
        {0, 7, 0, Kind::cities, {{"merchant", SET, "1"}}, {}, 10},
        {0, 0, FLAG_STRIKE_RESTORE, Kind::generals, {{"vigor", TAKE, "5"}}, {}, 12},
        {0,
         demo::SLOT_TYPICAL,
         FLAG_DRY_RUN,
         Kind::generals,
         {{"specials", TAKE, "火計"}, {"loyalty", SET, "min"}},
         {{"loyalty", AT_LEAST, "60"}}},
        {0,
         demo::SLOT_ALL,
         FLAG_DRY_RUN,
         Kind::rulers,
         {{"gold", SET, "max"}},
         {{"gold", NOT_EQUAL, "0"}}},
        {0,
         demo::SLOT_21,
         FLAG_DRY_RUN,
         Kind::cities,
         {{"governor", SET, "1"}, {"develop_max", TAKE, "999"}},
         {{"develop", AT_MOST, "100"}}},
        {0,
         demo::SLOT_FEW,
         FLAG_DRY_RUN,
         Kind::items,
         {{"owner", SET, "12"}},
         {{"owner", EQUAL, ""}}},
        {0, demo::SLOT_TYPICAL, FLAG_DRY_RUN, Kind::generals, {{"formations", SET, "x"}}, {}},
        {0, demo::SLOT_TYPICAL, FLAG_DRY_RUN, Kind::generals, {{"name", SET, "x"}}, {}},
        {0,
         9,
         FLAG_DRY_RUN,
         Kind::generals,
         {{"war", ADD, "65535"}, {"intel", TAKE, "65536"}, {"charm", SET, "-1"}},
         {{"name", HAS, "x"}}},
        {0,
         demo::SLOT_ALL,
         FLAG_DRY_RUN,
         Kind::cities,
         {{"population", SET, "99999999999999999999"}},
         {{"population", MORE, "1e3"}}},
        {0, demo::SLOT_ALL, FLAG_DRY_RUN, Kind::rulers, {{"weapons", SET, "戦車 連弩"}}, {}},
    };
    int n = 0;
    auto put = [&](const std::vector<uint8_t>& seed) {
        write_seed(folder / ("seed-" + std::to_string(n++)), seed);
    };
    for (const RoundTripSeed& r : seeds)
        put(roundtrip_seed(r, {}));
    // Place 0 is a folder, so the image kinds start at 1, and the decoder takes the one off again.
    // Odd kinds work on slot 9 and even ones on slot 0, so both slots are met across the kinds.
    for (int kind = 1; kind <= static_cast<int>(fuzzin::IMAGE_KIND_COUNT); ++kind)
        put(roundtrip_seed({kind,
                            kind % 2 == 0 ? 0 : 9,
                            FLAG_DRY_RUN,
                            Kind::generals,
                            {{"loyalty", SET, "max"}},
                            {}},
                           {}));
    // The patches are made for the same slot that the reused entry works on, so that its set meets
    // the changed records and not only the changed summaries.
    put(roundtrip_seed(seeds[0], from_other_seed(1998, demo::SLOT_TYPICAL)));
    put(roundtrip_seed(seeds[2], from_other_seed(40000, demo::SLOT_FEW)));
    for (const std::vector<Patch>& p : odd_files())
        put(roundtrip_seed(seeds[0], p));
    constexpr uint32_t FAT_OF_BARE = 512; // the first FAT of a whole save's bare volume
    // Place 1 is the first image kind. The save's patch list is empty and the two patches go in
    // the image's list; at 515 and 516 they lie well inside IMAGE_HEAD, the part that image
    // patches fall in.
    put(roundtrip_seed({1, 0, 0, Kind::generals, {{"war", SET, "1"}}, {}}, {},
                       {{FAT_OF_BARE + 3, 0xFF}, {FAT_OF_BARE + 4, 0x0F}}));
}

// The program's command lines: each place alone and with a path inside it, the options alone,
// together and after "--", words that are no option, and each command right and wrong.
void write_start_seeds(const fs::path& folder) {
    fs::create_directories(folder);
    // Words such as "@0" go into the seed just as they stand here. In ASCII ':' comes right after
    // '9', so "@:" carries that numbering on by one character.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"@0"},
        {"@1"},
        {"@2", "@3"},
        {"@1", "/GAMES/"},
        {"@1", "/NOPE"},
        {"@1", "/"},
        {"--no-backup", "@0"},
        {"--help"},
        {"-h"},
        {"--version"},
        {"--bogus"},
        {"-x", "@0"},
        {"--", "--help"},
        {"@0", "@1", "@2"},
        {"@4"},
        {"@5"},
        {"@6"},
        {"@7"},
        {"."},
        {"--no-backup", "--", "@2", "/GAMES"},
        {"@0", "/GAMES"},
        // The commands: "@8" and "@9" are exports of slot 3, "@:" another game's save.
        {"export", "@0", "--slot", "3", "--table", "generals"},
        {"export", "@1", "--slot", "0", "--format", "json"},
        {"export", "@2", "@3", "--slot", "9", "--table", "items", "--encoding", "shift_jis", "-o",
         "@4"},
        {"export", "@0", "--slot=3", "--table=rulers", "--format=csv"},
        {"export", "@0", "--slot", "2", "--table", "cities"},
        {"export", "@0", "--slot", "3", "--table"},
        {"export", "@0", "--slot", "x"},
        {"export", "--help"},
        {"import", "@0", "--slot", "3", "--no-backup", "@8"},
        {"import", "@1", "--slot", "3", "--", "@9"},
        {"import", "@0", "--slot", "3", "@6"},
        {"import", "@5", "--slot", "3", "@8"},
        {"import", "@0", "--slot", "3", "--table", "cities", "@8"},
        {"diff", "@0", "@1"},
        {"diff", "@0", "@2", "@3", "--slot", "3", "--slot", "4"},
        {"diff", "@4", "@0"},
        {"check", "@0"},
        {"check", "@1", "--slot", "3"},
        {"check", "@0", "--slot", "1", "--slot", "2"},
        {"set", "@0", "--slot", "3", "generals", "war=80", "--where", "war<60"},
        {"set", "@1", "--slot", "0", "cities", "develop=max", "--dry-run"},
        {"set", "@0", "--slot", "3", "nope", "x=1"},
        {"set", "@0", "--slot", "3", "generals", "bogus=1"},
        {"restore", "@0", "--from", "@:"},
        {"restore", "@0", "--from", "@:", "--force"},
        {"restore", "@0", "--from", "@:", "--dry-run", "--force"},
        {"restore", "@0"},
        {"restore", "@1", "--from", "@8"},
        {"help"},
        {"help", "export"},
        {"help", "nope"},
    };
    int n = 0;
    for (const std::vector<std::string>& line : lines) {
        std::vector<uint8_t> seed;
        for (size_t i = 0; i < line.size(); ++i) {
            // A NUL goes between words and none after the last, as no command-line argument can
            // contain one. {"@1", "/NOPE"} becomes "@1", a zero byte and "/NOPE", and the line
            // with no words an empty seed.
            if (i > 0) seed.push_back('\0');
            seed.insert(seed.end(), line[i].begin(), line[i].end());
        }
        write_seed(folder / ("seed-" + std::to_string(n++)), seed);
    }
}

} // namespace

// Journals of stores of the demo save: whole slots and a few bytes, each with the harness
// setting none, some or all of the save's identity, runs and cut store.
void write_journal_seeds(const fs::path& folder) {
    fs::create_directories(folder);
    const std::vector<uint8_t> save = demo::make_save();
    // A stretch of one slot's tables: `skip` bytes from their start, then `length` bytes, which
    // together must stay inside the save.
    struct Store {
        int slot;
        size_t skip, length;
    };
    const Store stores[] = {{0, 0, SLOT_TABLES_SIZE}, {9, 0, SLOT_TABLES_SIZE}, {3, 100, 50}};
    // The flags build on one another: nothing set, then the identity, then the runs as well, then
    // the cut store on top. Each step is there to get the same journal further than the one
    // before.
    const uint8_t flag_sets[] = {
        0, fuzzin::JOURNAL_SET_IDENTITY, fuzzin::JOURNAL_SET_IDENTITY | fuzzin::JOURNAL_SET_RUNS,
        fuzzin::JOURNAL_SET_IDENTITY | fuzzin::JOURNAL_SET_RUNS | fuzzin::JOURNAL_CUT_STORE};
    int n = 0;
    for (const Store& st : stores) {
        // The journal works with offsets in the whole file, so the skip is added to where the
        // slot's tables start.
        const size_t at =
            static_cast<size_t>(slot_tables_offset(static_cast<int8_t>(st.slot))) + st.skip;
        JournalPiece piece{at,
                           {save.begin() + static_cast<long>(at),
                            save.begin() + static_cast<long>(at + st.length)},
                           {}};
        // Turning over every bit makes each new byte differ from the old one, so a byte that was
        // not put back shows: 0x00 becomes 0xFF. The cast is needed because ~ works on an int.
        for (uint8_t b : piece.bytes)
            piece.new_bytes.push_back(static_cast<uint8_t>(~b));
        // The identity is left at zero, since the device and inode of the harness's save cannot be
        // known here; JOURNAL_SET_IDENTITY has them put in. The single run covers the whole save
        // from offset 0.
        Journal j{0, 0, save.size(), {{0, save.size()}}, at, st.length, {piece}};
        const std::vector<uint8_t> bytes = encode_journal(j);
        for (uint8_t flags : flag_sets) {
            // The flag byte goes before the journal, as the harness takes it off first. The
            // encoded journal is the same for all four flag sets, which makes twelve seeds from
            // the three stores.
            std::vector<uint8_t> seed{flags};
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            write_seed(folder / ("seed-" + std::to_string(n++)), seed);
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // The functions here that write seeds each count from seed-0, so each must have a folder of
    // its own; two sharing one would use the same names. None needs another to have run before it.
    write_program_seeds(fs::path(argv[1]) / "program");
    write_keydecode_seeds(fs::path(argv[1]) / "keydecode");
    write_image_seeds(fs::path(argv[1]) / "image");
    write_image_store_seeds(fs::path(argv[1]) / "image_store");
    write_import_seeds(fs::path(argv[1]) / "import");
    write_journal_seeds(fs::path(argv[1]) / "journal");
    write_roundtrip_seeds(fs::path(argv[1]) / "roundtrip");
    write_start_seeds(fs::path(argv[1]) / "start");
    return 0;
}
