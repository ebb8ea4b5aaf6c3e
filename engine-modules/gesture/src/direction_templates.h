// Scores of the eleven direction geometries (LEFT ... V_TO_RIGHT) from the one-, two- and three-segment
// polyline fits, by matching each fit's pieces against direction templates.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "polyline_fit.h"

namespace gesture::directions {

// True when one of the geometry's templates matches the polyline's pieces by their directions.
bool matchGeometry(const geometry::Point* vertices, uint32_t vertexCount, uint32_t geometry);

// The same templates against a segment list in reverse drawing order whose vertices index `points`:
// mode 2 by the direction between a segment's vertices, any other mode by its code. A leading start code
// and a trailing end code are left out of the match.
bool matchSegments(int32_t mode, const geometry::Point* points, uint32_t pointCount, const int32_t* codes,
                   const int32_t* firstVertices, const int32_t* lastVertices, uint32_t segmentCount,
                   int32_t geometry);

// Scores indexed by geometry id (0 ... 21); only the eleven direction geometries are written.
void scoreFits(const polyline::Fits& fits, float* scores);

}  // namespace gesture::directions
