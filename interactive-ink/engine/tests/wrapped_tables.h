// The test program answers qeGetInterface itself: for a few interfaces it hands out a copy of the
// engine's table whose words count their calls, or answer what a test asks for.
#pragma once

#include <atomic>

namespace wrapped_tables {

struct Calls {
  std::atomic<int> undoInfo{0};
  std::atomic<int> redoInfo{0};
  std::atomic<int> getEnv{0};
  std::atomic<int> getName{0};
  std::atomic<bool> commitIdZero{false};  // getCommitIdAt writes 0
  std::atomic<bool> typeZero{false};      // getType answers 0 without an error
};
Calls& calls();

}  // namespace wrapped_tables
