// What lies around a gesture point, for the context part of a feature row: nearest items per direction or
// by distance, nearest points per direction, their encodings, and the chords of an elliptic arc.
#pragma once

#include <cstdint>

#include "geometry.h"

namespace gesture::nearby {

using geometry::Point;

struct NearItem {
  int64_t id;        // -1: empty
  float box[4];      // minX, minY, maxX, maxY
  float distance;    // -1: empty
  float baseline[4]; // x1, y1, x2, y2 (text items), else 0
  float height;      // x-height of the item's line (text items), else 0
  int32_t value;     // the caller's value
  int32_t spare;
};

// Four entries (down, left, up, right) make a directional collection; any other count a ranked one.
struct NearItems {
  NearItem* entries;
  uint32_t count, capacity;
};
enum Direction : uint32_t { kDown = 0, kLeft = 1, kUp = 2, kRight = 3 };

struct NearPoint {
  float x, y, distance;
};
// Records right, down, left, up.
struct NearPoints {
  NearPoint records[4];
};
enum PointRecord : uint32_t { kRightPoint = 0, kBelowPoint = 1, kLeftPoint = 2, kAbovePoint = 3 };

void resetNearItems(NearItems& items);
// The distance from p to the box: 0 inside, to the nearest side or corner outside.
float boxDistance(Point p, const float* box);
void offerNearItem(float height, int32_t value, Point p, int64_t id, const float* box, const float* baseline,
                   NearItems& items);
// Offers a (or with clip the point of a-b nearest to p) to the record of its direction from p.
void offerNearPoint(Point p, Point a, Point b, NearPoints& points, bool clip);
void seedNearPoints(Point p, float s, NearPoints& points, int32_t& counter);

// Encodings; each writes at out[k] and answers the next write position.
uint32_t boxRelation(float s, float* out, uint32_t k, Point boxMin, Point boxMax, Point q);
uint32_t spanRelation(float v, float w, float h, float s, float* out, uint32_t k);

// Positions 1-8 of the context part from the nearest points: tanh of the offsets over ext, records right,
// down, left, up; with ext 0, the unit vectors of the four directions.
void nearestPointValues(Point p, float ext, const NearPoints& points, float* out8);
// Merges outline points of typeset content into positions 1-8 (the nearer value of each pair wins).
void mergeNearPoints(Point p, float s, const NearPoints& points, float* out8);

struct Chord {
  Point a, b;
};
// The chords of an elliptic arc over its twelve sample points; answers the count (at most 12).
uint32_t arcChords(float cx, float cy, float rx, float ry, float phi, float startAngle, float sweepAngle, Chord* out);

}  // namespace gesture::nearby

namespace gesture::geometry {
// The point of a-b nearest to p: a when the parameter is below 0 or the segment has no length, b above 1.
Point projectOnSegment(Point p, Point a, Point b);
// The four corners of the box of half-width r around the step a-b (its side offsets as the network was
// trained with: a true rectangle only for horizontal and vertical steps).
void orientedStepBox(float r, Point a, Point b, Point* corners);
}  // namespace gesture::geometry
