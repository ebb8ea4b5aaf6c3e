// Nib brushes: a fixed nib polygon per brush, scaled by width and pressure and swept along the stroke.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/pressure_simulator.h"
#include "atk/core/smoother.h"
#include "atk/core/stroke_outline.h"

namespace atk::core {

struct BrushPoint {
  float x, y;
  float radius, angle;
};

// Directions minAngle < angle <= maxAngle use these two nib vertices.
struct BrushIndexesForAngles {
  float minAngle, maxAngle;
  uint32_t returnSideIndex, outgoingSideIndex;
};

struct BrushTable {
  const std::vector<BrushPoint>& brushPoints;
  const std::vector<BrushIndexesForAngles>& angleIndexes;
  int32_t penStyle;
};

// Kinds 0 ... 6; filled when the library is loaded.
extern const std::map<int, std::reference_wrapper<const BrushTable>> brushTables;

class Calligraphy : public Stroker {
 public:
  struct Coord2D {
    float x, y;
  };

  // Throws std::out_of_range for a kind without a nib.
  Calligraphy(float width, int brushKind, const Rectangle& boundingRect, bool strokeFinished, bool smooth,
              float pixelSize, float realPressureFactor);

  template <typename Target>
  void operator()(const std::vector<PointerInfo>& samples, PlatformPath<Target>& out);

  void moveTo(const PointerInfo& sample, float parameter = 0);
  void lineTo(const PointerInfo& sample, float parameter = 0);
  void reserve(size_t sampleCount);

  template <typename Target>
  void sendPolygonTo(PlatformPath<Target>& out) const;

  // (direction angle, outgoing-side vertex, return-side vertex); 0, 0 when no row matches.
  std::tuple<float, uint32_t, uint32_t> brushMinMaxIndexes(const Coord2D& a, const Coord2D& b) const;

  static float segmentAngle(const Coord2D& p, const Coord2D& q) { return std::atan2(p.x - q.x, q.y - p.y); }

  int32_t brushKind;
  bool smooth;
  float width;
  float realPressureFactor;
  float pixelSize;
  Rectangle boundingRect;
  bool strokeFinished;
  std::vector<Coord2D> points;
  std::vector<float> pressures;
  std::vector<int64_t> timestamps;
  const std::vector<BrushPoint>& brushPoints;
  const std::vector<BrushIndexesForAngles>& angleIndexes;
  int32_t penStyle;

  // The simulator that feeds this brush.
  PressureSimulator pressureSimulator() const;
};

template <typename Target>
void Calligraphy::operator()(const std::vector<PointerInfo>& samples, PlatformPath<Target>& out) {
  if (samples.empty()) return;
  const PressureSimulator sim = pressureSimulator();
  float factor = realPressureFactor;
  bool realPressure = false;
  for (size_t i = 1; i < samples.size() && !realPressure; ++i)
    realPressure = std::fabs(samples[i].pressure - samples[i - 1].pressure) > 1e-5f;
  if (!(factor > 0) || samples.size() < 2 || !realPressure) factor = 0;
  if (smooth) {
    Smoother smoother;
    sim.sendTo_(smoother, samples, boundingRect, strokeFinished, factor);
    smoother.sendTo(*this);
  } else {
    sim.sendTo_(*this, samples, boundingRect, strokeFinished, factor);
  }
  if (points.size() < 2) {
    const float s = width / 60 * pressures[0];
    const Coord2D c = points[0];
    out.move_to(c.x + s * brushPoints[0].x, c.y + s * brushPoints[0].y);
    for (size_t j = 1; j < brushPoints.size(); ++j) out.line_to(c.x + s * brushPoints[j].x, c.y + s * brushPoints[j].y);
    out.line_to(c.x + s * brushPoints[0].x, c.y + s * brushPoints[0].y);
  } else {
    sendPolygonTo(out);
  }
  out.close();
}

template <typename Target>
void Calligraphy::sendPolygonTo(PlatformPath<Target>& out) const {
  const size_t n = points.size();
  const uint32_t m = static_cast<uint32_t>(brushPoints.size());
  const float halfWidth = width * 0.5f;
  auto nib = [&](size_t k, uint32_t j) {
    const float s = width / 60 * pressures[k];
    return Coord2D{points[k].x + s * brushPoints[j].x, points[k].y + s * brushPoints[j].y};
  };
  Coord2D last{};
  auto emit = [&](const Coord2D& v) {
    if (std::fabs(v.x - last.x) < pixelSize && std::fabs(v.y - last.y) < pixelSize) return;
    out.line_to(v.x, v.y);
    last = v;
  };
  auto next = [m](uint32_t j) { return (j + 1) % m; };
  auto previous = [m](uint32_t j) { return j == 0 ? m - 1 : j - 1; };
  auto near = [&](size_t k) {
    return std::hypot(points[k + 1].x - points[k].x, points[k + 1].y - points[k].y) < halfWidth;
  };
  std::vector<Coord2D> returnSide;
  returnSide.reserve(n * m);

  auto [angle, e, a] = brushMinMaxIndexes(points[0], points[1]);
  const Coord2D start = nib(0, a);
  out.move_to(start.x, start.y);
  last = start;
  returnSide.push_back(start);
  for (uint32_t j = a; j != e; j = next(j)) emit(nib(0, j));
  emit(nib(0, e));
  float previousAngle = angle;

  for (size_t k = 1; k + 1 < n; ++k) {
    const auto [theta, e2, a2] = brushMinMaxIndexes(points[k], points[k + 1]);
    float delta = theta - previousAngle;
    if (delta < 0) delta += 6.2831855f;
    const bool outer = delta <= 3.1415927f;
    if (e2 != e) {
      if (outer) {
        for (uint32_t j = e; j != e2; j = next(j)) emit(nib(k, j));
      } else {
        emit(nib(k, e));
        if (near(k)) emit(points[k]);
      }
    }
    emit(nib(k, e2));
    if (!outer || a2 == a) {
      for (uint32_t j = a; j != a2; j = previous(j)) returnSide.push_back(nib(k, j));
    } else {
      returnSide.push_back(nib(k, a));
      if (near(k)) returnSide.push_back(points[k]);
    }
    returnSide.push_back(nib(k, a2));
    a = a2;
    e = e2;
    previousAngle = theta;
  }

  const uint32_t endIndex = std::get<1>(brushMinMaxIndexes(points[n - 1], points[n - 2]));
  for (uint32_t j = e; j != endIndex; j = next(j)) emit(nib(n - 1, j));
  emit(nib(n - 1, endIndex));
  for (size_t i = returnSide.size(); i-- > 0;) emit(returnSide[i]);
}

}  // namespace atk::core
