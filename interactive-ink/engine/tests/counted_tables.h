// Counts of engine table calls for the generic and JSON binding tests. The test program defines
// qeGetInterface and qeCreateObjectEx itself: tables of the charset and JSON interfaces come back with
// counting entries, and the last block size given to qeCreateObjectEx is kept.
#pragma once

#include <atomic>
#include <cstdint>

namespace counted_tables {

struct Counts {
  std::atomic<int> convert{0};                 // 151, word 2
  std::atomic<int> toLowercase{0};             // 151, word 5
  std::atomic<int> getStringValue{0};          // 3002, word 8
  std::atomic<int> getStringValueForPath2{0};  // 3002, word 35
  std::atomic<int32_t> lastCreateExTypeId{0};
  std::atomic<int32_t> lastCreateExSize{-1};
};
Counts& counts();

}  // namespace counted_tables
