#include "save/slots.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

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

StoreFault store_fault = StoreFault::none;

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

// True once when the test seam asks this step of the store to fail.
bool fault_strikes(StoreFault step) {
    if (store_fault != step) return false;
    store_fault = StoreFault::none;
    return true;
}

bool write_record(const uint8_t* record, int size) {
    if (fault_strikes(StoreFault::write)) return false;
    return std::fwrite(record, size, 1, save) == 1;
}

// Push the stored bytes out of the stream's buffer and down to the disk.
bool flush_save() {
    if (fault_strikes(StoreFault::flush)) return false;
    if (std::fflush(save) != 0) return false;
    // A file that cannot be synced at all (EINVAL, ENOTSUP) has had its bytes written.
    return fsync(fileno(save)) == 0 || errno == EINVAL || errno == ENOTSUP;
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

bool general_present(int g) {
    return (get_u16(b1_rec(g) + B1_STATUS) & STATUS_ABSENT_MASK) != STATUS_ABSENT_MASK;
}

bool ruler_present(int r) {
    return get_u16(bs_rec(r) + BS_RULER_GENERAL) != LINK_NONE;
}

long slot_tables_offset(int8_t slot) {
    return static_cast<int32_t>(slot) * SLOT_SIZE + FILE_HEAD_SIZE + SLOT_TABLES_OFFSET;
}

void read_data(int8_t slot) {
    std::fseek(save, slot_tables_offset(slot), SEEK_SET);
    for (int i = 0; i < CITY_COUNT; ++i)
        std::fread(c1_rec(i), C1_SIZE, 1, save);
    for (int i = 0; i < CITY_COUNT; ++i)
        std::fread(c2_rec(i), C2_SIZE, 1, save);
    bs_max = 0;
    for (int i = 0; i < RULER_COUNT; ++i) {
        std::fread(bs_rec(i), BS_SIZE, 1, save);
        if (ruler_present(i)) bs_no[bs_max++] = static_cast<uint16_t>(i);
    }
    bu_max = 0;
    for (int i = 0; i < GENERAL_COUNT; ++i) {
        std::fread(b1_rec(i), B1_SIZE, 1, save);
        if (general_present(i)) bu_no[bu_max++] = static_cast<uint16_t>(i);
    }
    for (int i = 0; i < GENERAL_COUNT; ++i)
        std::fread(b2_rec(i), B2_SIZE, 1, save);
    for (int i = 0; i < GENERAL_COUNT; ++i)
        std::fread(b3_rec(i), B3_SIZE, 1, save);
    uint8_t owners[ITEM_COUNT * ITEM_OWNER_SIZE] = {};
    std::fread(owners, sizeof owners, 1, save);
    for (int k = 0; k < ITEM_COUNT; ++k)
        item_bn[k] = get_u16(owners + ITEM_OWNER_SIZE * k);
}

// Stops at the first record that fails: a later record would land at an unknown place.
bool write_save(int8_t slot) {
    if (std::fseek(save, slot_tables_offset(slot), SEEK_SET) != 0) return false;
    for (const Table& t : tables)
        for (int i = 0; i < t.records; ++i)
            if (!write_record(*t.block + i * t.size, t.size)) return false;
    uint8_t owners[ITEM_COUNT * ITEM_OWNER_SIZE];
    for (int k = 0; k < ITEM_COUNT; ++k)
        put_u16(owners + ITEM_OWNER_SIZE * k, item_bn[k]);
    return write_record(owners, sizeof owners) && flush_save();
}
