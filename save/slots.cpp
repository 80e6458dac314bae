#include "save/slots.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "save/medium.h"
#include "save/place.h"

uint8_t* c1 = nullptr;
uint8_t* c2 = nullptr;
uint8_t* bs = nullptr;
uint8_t* b1 = nullptr;
uint8_t* b2 = nullptr;
uint8_t* b3 = nullptr;
uint16_t item_bn[ITEM_COUNT];

uint16_t bs_no[RULER_COUNT];
int16_t bs_max = 0;
uint16_t bu_no[GENERAL_COUNT];
int16_t bu_max = 0;

char save_file[13] = "SAVEDATA.ZV";
FILE* save = nullptr;

StoreFailure store_failure = StoreFailure::none;
void (*save_store_observer)(int8_t slot) = nullptr;

namespace {

struct Table {
    uint8_t** block;
    int records;
    int size;
};

// The six tables in file order, which is also the order they are taken in.
const Table tables[] = {
    {&c1, CITY_COUNT, C1_SIZE},    {&c2, CITY_COUNT, C2_SIZE},    {&bs, RULER_COUNT, BS_SIZE},
    {&b1, GENERAL_COUNT, B1_SIZE}, {&b2, GENERAL_COUNT, B2_SIZE}, {&b3, GENERAL_COUNT, B3_SIZE},
};

// The slot's tables laid out as the file holds them.
void tables_to_bytes(uint8_t* out) {
    for (const Table& t : tables) {
        size_t n = static_cast<size_t>(t.records) * t.size;
        std::memcpy(out, *t.block, n);
        out += n;
    }
    for (int k = 0; k < ITEM_COUNT; ++k)
        put_u16(out + ITEM_OWNER_SIZE * k, item_bn[k]);
}

void tables_from_bytes(const uint8_t* in) {
    for (const Table& t : tables) {
        size_t n = static_cast<size_t>(t.records) * t.size;
        std::memcpy(*t.block, in, n);
        in += n;
    }
    for (int k = 0; k < ITEM_COUNT; ++k)
        item_bn[k] = get_u16(in + ITEM_OWNER_SIZE * k);
}

void list_present() {
    bs_max = 0;
    for (int i = 0; i < RULER_COUNT; ++i)
        if (ruler_present(i)) bs_no[bs_max++] = static_cast<uint16_t>(i);
    bu_max = 0;
    for (int i = 0; i < GENERAL_COUNT; ++i)
        if (general_present(i)) bu_no[bu_max++] = static_cast<uint16_t>(i);
}

} // namespace

bool alloc_tables() {
    for (const Table& t : tables) {
        *t.block = static_cast<uint8_t*>(std::calloc(t.records, t.size));
        if (*t.block == nullptr) return false;
    }
    return true;
}

void free_tables() {
    for (int i = static_cast<int>(std::size(tables)) - 1; i >= 0; --i) {
        std::free(*tables[i].block);
        *tables[i].block = nullptr;
    }
}

bool lock_save() {
    return lock_holder(fileno(save));
}

void close_save() {
    if (save != nullptr) std::fclose(save);
    save = nullptr;
    forget_medium();
}

bool general_present(int g) {
    return (get_u16(b1_rec(g) + B1_STATUS) & STATUS_ABSENT_MASK) != STATUS_ABSENT_MASK;
}

bool ruler_present(int r) {
    return get_u16(bs_rec(r) + BS_RULER_GENERAL) != LINK_NONE;
}

long slot_tables_offset(int8_t slot) {
    return static_cast<int32_t>(slot) * SLOT_SIZE + FILE_HEAD_SIZE + SLOT_TABLES_OFFSET;
}

bool read_data(int8_t slot) {
    static uint8_t bytes[SLOT_TABLES_SIZE];
    SaveMedium& m = save_medium();
    if (!settle_store(m)) return false; // a torn slot is not to be shown
    {
        // A reader beside an editor waits for a store in progress to be whole or undone.
        HolderRangeLock reading(m.fd, false);
        // The bytes a store of these tables is to be made over, noted before they are read.
        if (!note_image_read()) return false;
        if (std::fseek(save, slot_tables_offset(slot), SEEK_SET) != 0 ||
            std::fread(bytes, sizeof bytes, 1, save) != 1)
            return false;
    }
    tables_from_bytes(bytes);
    list_present();
    return true;
}

void slot_tables_bytes(uint8_t* out) {
    tables_to_bytes(out);
}

void load_slot_tables(const uint8_t* bytes) {
    tables_from_bytes(bytes);
    list_present();
}

bool write_save(int8_t slot) {
    static uint8_t bytes[SLOT_TABLES_SIZE];
    store_failure = StoreFailure::not_stored;
    SaveMedium& m = save_medium();
    m.store_status = SaveStatus::fine();
    if (!medium_unchanged()) {
        const std::string holder = m.in_image ? m.holder_path : std::string(save_file);
        m.store_status =
            SaveStatus::failed(holder + " was replaced or resized since it was opened", "check");
        return false;
    }
    // A failed store's old bytes go back first; then a save inside an image is stored only
    // over the bytes this editor read or stored there.
    if (!settle_store(m)) {
        m.store_status = SaveStatus::failed("", "put-back", errno);
        store_failure = StoreFailure::rollback_failed;
        return false;
    }
    if (!image_save_as_known()) {
        m.store_status =
            SaveStatus::failed(std::string(save_file) + " was changed since it was read", "check");
        return false;
    }
    std::string why; // the save found again through the image's descriptor is the one opened
    if (!reprove_image_save(&why)) {
        m.store_status = SaveStatus::failed(why, "proof");
        return false;
    }
    tables_to_bytes(bytes);
    const uint64_t at = static_cast<uint64_t>(slot_tables_offset(slot));
    if (!journaled_store(m, at, bytes, sizeof bytes, &store_failure)) return false;
    note_image_store();
    if (save_store_observer != nullptr) save_store_observer(slot);
    return true;
}
