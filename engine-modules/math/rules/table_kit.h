// Pieces of the table build that read no chart: the box of a member set, and the rule-name prefixes by which
// the build tells cells and rows apart in a derivation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qe/2d.h"

namespace math {

// The box of the elements whose bits are set in the member set (words x 32 bits from bit 0); their number.
// Bits past the element count are not elements. An empty set gives the empty box and 0.
uint32_t membersBox(QeBoundingBox* box, const uint32_t* members, uint32_t words, const QeRecognitionElement* elements,
                    uint32_t elementCount);

// The name's first bytes are the prefix; a shorter name never matches.
bool namePrefixed(const char* name, size_t length, const char* prefix);

}  // namespace math
