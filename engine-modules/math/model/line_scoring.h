// The cost formulas of line processing that read no recognizer context or lattice: costs are integers in
// units of 1/8192 of a negative natural logarithm, 0x4000000 standing for impossible.
#pragma once

#include <cstdint>

#include "qe/2d.h"

namespace math {

constexpr int32_t kImpossibleCost = 0x4000000;

// -ln sigmoid(t) x 8192 through the 256-entry table over [-4, 4]: 0 above 4, -t x 8192 below -4; saturates
// at kImpossibleCost.
int32_t sigmoidCost(double t);

// The gap cost of a segment of `count` pieces (their boxes, in order) over a height d: for every split the
// horizontal gap g between the pieces before and after it adds sigmoidCost(-slope x (g / d - centre)) when
// that argument is not above 4. Fewer than 2 pieces cost 0; a sum reaching 2^26 is kImpossibleCost.
int32_t segmentGapCost(const QeBoundingBox* pieces, uint32_t count, float d, float slope, float centre);

// The gap term of an arc between a candidate box c and the other candidate's o on a line of height h.
int32_t arcGapTerm(const float* c, const float* o, float h, float boundaryGapCentre, float slope);

// The layout-mismatch cost of two symbols (vertical measures e, f each) of layout classes P and Q.
int32_t layoutCost(const float* P, const float* Q, float e1, float f1, float e2, float f2, float h, float scale,
                   float bias, float cap);

}  // namespace math
