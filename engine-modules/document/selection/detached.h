// Identifiers of the items of a detached copy of a selection (string runs and fill-area decorations).
#pragma once

#include <cstdint>

namespace doc::selection {

// "dsg" and the run item's 10-byte position record read as five 16-bit little-endian words, each as four
// lowercase hexadecimal digits: 23 bytes, no terminator.
constexpr uint32_t kDetachedStringIdLength = 23;
void detachedStringId(const unsigned char position[10], char out[kDetachedStringIdLength]);

// "dd", the segment index and the decoration geometry's creation stamp, both in lowercase hexadecimal
// without leading zeros; answers the length (at most 2 + 8 + 16 bytes, no terminator).
constexpr uint32_t kDecorationIdCapacity = 26;
uint32_t decorationId(uint32_t segment, uint64_t stamp, char out[kDecorationIdCapacity]);

}  // namespace doc::selection
