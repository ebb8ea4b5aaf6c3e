// Identifiers of the items of a detached copy of a selection.
#include "selection/detached.h"

namespace doc::selection {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

uint32_t hex(uint64_t value, char* out) {
  char reversed[16];
  uint32_t n = 0;
  do {
    reversed[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value);
  for (uint32_t k = 0; k < n; ++k) out[k] = reversed[n - 1 - k];
  return n;
}

}  // namespace

void detachedStringId(const unsigned char position[10], char out[kDetachedStringIdLength]) {
  out[0] = 'd';
  out[1] = 's';
  out[2] = 'g';
  for (int word = 0; word < 5; ++word) {
    const unsigned value = position[2 * word] | (static_cast<unsigned>(position[2 * word + 1]) << 8);
    for (int digit = 0; digit < 4; ++digit) out[3 + 4 * word + digit] = kDigits[(value >> (12 - 4 * digit)) & 0xF];
  }
}

uint32_t decorationId(uint32_t segment, uint64_t stamp, char out[kDecorationIdCapacity]) {
  out[0] = 'd';
  out[1] = 'd';
  uint32_t n = 2 + hex(segment, out + 2);
  return n + hex(stamp, out + n);
}

}  // namespace doc::selection
