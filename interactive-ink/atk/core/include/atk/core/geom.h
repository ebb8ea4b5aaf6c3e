// Free geometry functions: distances, projections, segment, line and rectangle intersections with a
// tolerant float comparison, ellipses, and the transforms that carry points or boxes onto others. No answer
// is Point::Undefined, never an exception.
#pragma once

#include <utility>
#include <vector>

#include "atk/core/angle.h"
#include "atk/core/geometry.h"
#include "atk/core/path.h"
#include "atk/core/transform.h"

namespace atk::geom {

using core::Extent;
using core::Path;
using core::PeriodicAngle;
using core::Point;
using core::Rectangle;
using core::Transform;

float distanceSquared(const Point& p, const Point& q);
Point orthogonalProjection(const Point& a, const Point& b, const Point& p, bool clamp);
float distanceSquaredPointToSegment(const Point& a, const Point& b, const Point& p);
float distancePointToSegment(const Point& a, const Point& b, Point p);
// Whether p lies on the semi-open segment [a, b), read in its given direction.
bool intersectionOfPointAndSegment(const Point& p, const Point& a, const Point& b);
Point intersectionOfTwoSegments(const Point& a, const Point& b, const Point& c, const Point& d, bool overlap);
Point intersectionOfTwoSemiOpenSegments(const Point& a, const Point& b, const Point& c, const Point& d, bool overlap);
Point intersectionOfTwoLines(const Point& a, const Point& b, const Point& c, const Point& d);
Point intersectionOfTwoLines(float angle1, float offset1, float angle2, float offset2);
// Where [p, q) crosses the sides of r, in side order (top, right, bottom, left).
std::vector<Point> intersectionOfRectAndSegment(const Rectangle& r, const Point& p, const Point& q);

// Where the two polylines cross, the final points of each included.
std::vector<Point> intersectionsOfTwoPath(const Path& p1, const Path& p2);

void focalPointsAsDouble(const Point& centre, const PeriodicAngle<2>& theta, float a, float b, double& x1, double& y1,
                         double& x2, double& y2);
std::pair<Point, Point> focalPoints(const Point& centre, const PeriodicAngle<2>& theta, float a, float b);
// Fills each output whose pointer is not null.
void ellipseParams(const Point& f1, const Point& f2, float length, Point* centre, PeriodicAngle<2>* theta, float* a,
                   float* b);
Point ellipsePoint(const Point& centre, const PeriodicAngle<2>& theta, float a, float b, const PeriodicAngle<2>& phi);

void convertEllipticToUnitCircleAngles(double a, double b, PeriodicAngle<2>& start, PeriodicAngle<4>& sweep);
void convertUnitCircleToEllipticAngles(double a, double b, PeriodicAngle<2>& start, PeriodicAngle<4>& sweep);
// Appends count + 1 samples of an elliptic arc (the full ellipse when the sweep is below 0.01).
void addSampledArc(Path& path, const Point& centre, const PeriodicAngle<2>& theta, float a, float b,
                   PeriodicAngle<2> start, PeriodicAngle<4> sweep, int count);
// The count from a maximum segment length; one that is not a positive finite length takes 64.
void addSampledArc(Path& path, const Point& centre, const PeriodicAngle<2>& theta, float a, float b,
                   PeriodicAngle<2> start, PeriodicAngle<4> sweep, double maxSegmentLength);

Transform solve(const Point& from, const Point& to);
Transform solve(const Point& from0, const Point& to0, const Point& from1, const Point& to1);
Transform solve(const Point& from0, const Point& to0, const Point& from1, const Point& to1, const Point& from2,
                const Point& to2);
Transform solve(const std::vector<Point>& from, const std::vector<Point>& to);
Transform solve(const Rectangle& from, const Rectangle& to);
Transform solve(const Extent& from, const Extent& to);

}  // namespace atk::geom
