// The table build's chart-free pieces (see table_kit.h).
#include "table_kit.h"

#include <cfloat>
#include <cstring>

namespace math {

uint32_t membersBox(QeBoundingBox* box, const uint32_t* members, uint32_t words, const QeRecognitionElement* elements,
                    uint32_t elementCount) {
  *box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  uint32_t count = 0;
  for (uint32_t w = 0; w < words; ++w) {
    for (uint32_t bit = 0; bit < 32 && members[w] >> bit; ++bit) {
      if (!((members[w] >> bit) & 1u)) continue;
      const uint64_t id = uint64_t{w} * 32 + bit;
      if (id >= elementCount) return count;
      const QeBoundingBox& b = elements[id].box;
      if (b.minX < box->minX) box->minX = b.minX;
      if (b.minY < box->minY) box->minY = b.minY;
      if (b.maxX > box->maxX) box->maxX = b.maxX;
      if (b.maxY > box->maxY) box->maxY = b.maxY;
      ++count;
    }
  }
  return count;
}

bool namePrefixed(const char* name, size_t length, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return name && length >= n && std::memcmp(name, prefix, n) == 0;
}

}  // namespace math
