// The save file, the in-memory slot tables and the presence lists.
#pragma once
#include <cstdint>
#include <cstdio>

#include "save/journal.h"
#include "save/records.h"

// File layout.
constexpr long FILE_HEAD_SIZE = 12;
constexpr long SLOT_SIZE = 35996;
constexpr int SLOT_COUNT = 10;
constexpr long SAVE_FILE_SIZE = FILE_HEAD_SIZE + SLOT_COUNT * SLOT_SIZE; // 359,972
constexpr long SUMMARY_SIZE = 14;
constexpr long SLOT_TABLES_OFFSET = 1001;
constexpr long SLOT_TABLES_SIZE = 34995;

// Slot summary fields.
constexpr int SUMMARY_YEAR = 0;     // u16, 0 = empty slot; shown signed
constexpr int SUMMARY_MONTH = 2;    // u8
constexpr int SUMMARY_SCENARIO = 4; // u8
constexpr int SUMMARY_NAME = 5;     // text
constexpr int SUMMARY_NAME_SIZE = 9;

// The open slot's tables, read by read_data and written back by write_save; each table block is
// its records one after another (layouts in records.h).
extern uint8_t* c1;                  // cities: reserve, governor, population, development ...
extern uint8_t* c2;                  // cities: name, reading, the maxima, merchant
extern uint8_t* bs;                  // rulers: the ruler's general, weapons, fame, treasury
extern uint8_t* b1;                  // generals: valor to loyalty, status, location, specials
extern uint8_t* b2;                  // generals: name, reading, formations
extern uint8_t* b3;                  // generals: vigor
extern uint16_t item_bn[ITEM_COUNT]; // each item's owner: a general number, or LINK_NONE

// The presence lists, made by read_data: the record numbers of the rulers and generals that
// are there, in table order, which are what the lists show.
extern uint16_t bs_no[RULER_COUNT];   // bs record numbers of the present rulers
extern int16_t bs_max;                // how many of bs_no are filled
extern uint16_t bu_no[GENERAL_COUNT]; // b1 record numbers of the present generals
extern int16_t bu_max;                // how many of bu_no are filled

extern char save_file[13]; // the save file's name; dos_fopen finds it in any case of letters
extern FILE* save;         // the open save file, from start-up to shut-down

// Record i of a table.
inline uint8_t* c1_rec(int i) {
    return c1 + i * C1_SIZE;
}
inline uint8_t* c2_rec(int i) {
    return c2 + i * C2_SIZE;
}
inline uint8_t* bs_rec(int i) {
    return bs + i * BS_SIZE;
}
inline uint8_t* b1_rec(int i) {
    return b1 + i * B1_SIZE;
}
inline uint8_t* b2_rec(int i) {
    return b2 + i * B2_SIZE;
}
inline uint8_t* b3_rec(int i) {
    return b3 + i * B3_SIZE;
}

// Take the six zero-filled table blocks in order; false when one cannot be had.
bool alloc_tables();
// Give the blocks back in the reverse order (any that are held).
void free_tables();

// Presence tests on the records of the open slot: a general is there unless the low three bits
// of his status are all set; a ruler is there when he names his general.
bool general_present(int g);
bool ruler_present(int r);

// Offset of slot s's tables from the start of the file.
long slot_tables_offset(int8_t slot);

// Take this editor's advisory lock on the open plain save file; false when another editor
// holds it. A file system that has no such locks leaves the file editable, unlocked.
bool lock_save();
// Close `save`, which gives its lock back, and forget its medium.
void close_save();

// Load slot s's tables; false when they cannot be read whole (an I/O error, a file cut short,
// a failed store's old bytes that still cannot be put back): the tables in memory are then
// left as they were.
bool read_data(int8_t slot);
// The loaded tables as a slot holds them in the file (SLOT_TABLES_SIZE bytes), and the tables
// (with their presence lists) loaded from such bytes, as from a copy of the save.
void slot_tables_bytes(uint8_t* out);
void load_slot_tables(const uint8_t* bytes);

// Write the slot's tables back through the save's medium, journaled (see save/journal.h), and
// sync them to the disk; false, with the reason in store_failure, when there is no medium, when
// the holder is no longer the file opened (replaced, removed, shortened or grown: nothing is
// written then), or when the backup, a write or a sync failed (the file is then put back).
bool write_save(int8_t slot);

// Why the last store that failed did not go through.
extern StoreFailure store_failure;

// Called after each store that went through, with its slot; set by tests, fuzzing and the web
// page (which writes the store back to the player's file).
extern void (*save_store_observer)(int8_t slot);
