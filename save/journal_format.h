// A journal's content and its bytes on disk (see save/journal.h for what it is for).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk/byte_run.h"

// The holder's bytes at one place as they were, and as the store writes them: a store cut
// short leaves each byte one or the other.
struct JournalPiece {
    uint64_t offset = 0; // in the holder
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> new_bytes; // as long as bytes
};

struct Journal {
    uint64_t holder_device = 0, holder_inode = 0; // the holder's identity
    uint64_t save_size = 0;
    ByteRuns runs;         // the save's runs in the holder when the journal was written
    uint64_t store_at = 0; // the store's bytes in the save: [store_at, store_at + store_length)
    uint64_t store_length = 0;
    std::vector<JournalPiece> pieces;
};

// CRC-32, as zip and PNG use it.
uint32_t crc32_of(const uint8_t* bytes, size_t size);

// The journal's bytes, checksum last.
std::vector<uint8_t> encode_journal(const Journal& j);
// False when the bytes are not a whole journal: cut short, too long, or the checksum fails.
bool decode_journal(const uint8_t* bytes, size_t size, Journal* out);
