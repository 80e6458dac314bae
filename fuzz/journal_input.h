// The journal fuzzer's input: a byte of what the harness sets right (so that inputs get past
// the journal's identity and reach the put-back), then the journal's bytes.
#pragma once
#include <cstdint>

namespace fuzzin {

constexpr uint8_t JOURNAL_SET_IDENTITY = 1; // the save's device and inode put in
constexpr uint8_t JOURNAL_SET_RUNS = 2;     // the save's size and its one run put in
constexpr uint8_t JOURNAL_CUT_STORE = 4;    // the save given the journal's new bytes first

} // namespace fuzzin
