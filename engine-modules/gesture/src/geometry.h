// Plane geometry shared by the analyzers and the feature extraction: float points, page units, y down.
#pragma once

#include <cstdint>

namespace gesture::geometry {

struct Point {
  float x, y;
};
struct Box {
  float minX, minY, maxX, maxY;
};

constexpr float kPi = 3.1415927f, kTwoPi = 6.2831855f, kHalfPi = 1.5707964f;

float angleOf(Point a, Point b);
float wrapToPi(float x);      // [-pi, pi)
float wrapToHalfPi(float x);  // [-pi/2, pi/2): the orientation of an undirected line
float wrapTo2Pi(float x);     // [0, 2pi)
float meanAngle(float a, float b);
// The signed angle at b between the incoming step and the way back to c: pi straight on, 0 reversing.
float turnAngle(Point a, Point b, Point c);

int32_t isOnSegmentForward(Point p, Point a, Point c);
// Half-open on each segment: a crossing exactly at p2 (or p4) does not count.
int32_t segmentIntersection(Point p1, Point p2, Point p3, Point p4, Point* out);
int32_t segmentsCross(Point a, Point b, Point c, Point d);
int32_t segmentsCrossWithin(float lo, float hi, float ratio, Point a, Point b, Point c, Point d);
int32_t orientation(Point p, Point a, Point b);
void pointsBox(const Point* first, const Point* last, Box* out);
void inflateDegenerateBox(float rx, float ry, Box* box);
int32_t isEnclosed(const Point* polygon, uint32_t n, Point p);
// The mean point; NaN coordinates for no point.
Point centroid(const Point* points, uint32_t n);
float linearRamp(float x, float c, float w);
float roundTo1e7(float x);
void sortFloats(float* values, uint32_t n);
// Keeps, in order, each point no kept point lies within eps of in both x and y; answers the new count.
uint32_t dedupePoints(float eps, Point* points, uint32_t n);
uint32_t indexAtLength(const Point* points, uint32_t n, float total, float target);

struct FlaggedPoint {
  float x, y;
  uint8_t flag;
};
// Flagged points over all points; 0 for no point.
float flaggedRatio(const FlaggedPoint* points, uint32_t n);

}  // namespace gesture::geometry
