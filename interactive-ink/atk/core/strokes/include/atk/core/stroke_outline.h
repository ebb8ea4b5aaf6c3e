// Outlines of the strokes that need no nib table, and the adapter every outliner writes through.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/path.h"
#include "atk/core/stroker.h"

namespace atk::core {

// Brush kinds: 0-6 nib brushes, 7 dynamic envelope, 8 QuadBezier, 9 Polyline.
using BrushKind = int;
inline BrushKind brushKind(const std::string& brushName) { return Stroker::getBrushIndex(brushName); }

// Gives a target the four drawing operations; targets specialise it.
template <typename Target>
class PlatformPath;

// On a toolkit path a curve is flattened to its end point and a move never opens a second sub-path.
template <>
class PlatformPath<Path> {
 public:
  explicit PlatformPath(Path& target) : target_(target) {}
  void move_to(float x, float y) { line_to(x, y); }
  void line_to(float x, float y) {
    if (target_.empty())
      target_.startAt(x, y);
    else
      target_.lineTo(x, y);
  }
  void quad_to(float, float, float x, float y) { line_to(x, y); }
  void close() { target_.close(); }

 private:
  Path& target_;
};

class DynamicEnvelope : public Stroker {
 public:
  explicit DynamicEnvelope(float halfWidth) : halfWidth(halfWidth) {}

  template <typename Target>
  void operator()(const std::vector<PointerInfo>& samples, PlatformPath<Target>& out) const;

  // Width factor of a pressureless sample from the distance to the one before it.
  static float speedWidthFactor(float distance, size_t index);

  float halfWidth;
};

// The samples as quadratic segments through the chord midpoints; nothing below four samples.
template <typename Target>
void quadBezierCentreLine(const std::vector<PointerInfo>& samples, PlatformPath<Target>& out) {
  if (samples.size() < 4) return;
  out.move_to(samples[0].x, samples[0].y);
  for (size_t i = 1; i < samples.size(); ++i)
    out.quad_to((samples[i - 1].x + samples[i].x) / 2, (samples[i - 1].y + samples[i].y) / 2, samples[i].x,
                samples[i].y);
}

// Offsets in [0, 0.5) of the short segment that stands for a single sample; they depend on the point only.
void singleSampleOffsets(float x, float y, float offsets[4]);

template <typename Target>
void polylineCentreLine(const std::vector<PointerInfo>& samples, PlatformPath<Target>& out) {
  if (samples.empty()) return;
  if (samples.size() == 1) {
    float f[4];
    singleSampleOffsets(samples[0].x, samples[0].y, f);
    out.move_to(samples[0].x - f[0] * 0.5f, samples[0].y - f[1] * 0.5f);
    out.line_to(samples[0].x + f[2] * 0.5f, samples[0].y + f[3] * 0.5f);
    return;
  }
  out.move_to(samples[0].x, samples[0].y);
  for (size_t i = 1; i < samples.size(); ++i) out.line_to(samples[i].x, samples[i].y);
}

template <typename Target>
void DynamicEnvelope::operator()(const std::vector<PointerInfo>& input, PlatformPath<Target>& out) const {
  if (input.empty()) return;
  const float h = halfWidth;
  if (input.size() == 1) {
    const int r = std::rand();
    const float d = static_cast<float>((h + ((r % 100) + 1) / 100.0) * 0.5);
    const float ax = input[0].x, ay = input[0].y - d * 0.5f;
    const float mx = (ax + input[0].x) / 2, my = (ay + input[0].y) / 2;
    out.move_to(ax, ay);
    out.quad_to(mx - d, my, input[0].x, input[0].y);
    out.quad_to(mx + d, my, ax, ay);
    out.close();
    return;
  }
  // Zero-length steps have no direction: such samples are skipped (the first and the last are kept).
  std::vector<PointerInfo> kept;
  kept.reserve(input.size());
  for (const PointerInfo& sample : input)
    if (kept.empty() || sample.x != kept.back().x || sample.y != kept.back().y) kept.push_back(sample);
  const std::vector<PointerInfo>& p = kept;
  const size_t n = p.size();
  if (n == 1) {
    // Every sample on one point: the drop of a single sample.
    std::vector<PointerInfo> one(1, p[0]);
    (*this)(one, out);
    return;
  }
  auto unit = [&](size_t k, float& ux, float& uy) {
    const float dx = p[k + 1].x - p[k].x, dy = p[k + 1].y - p[k].y;
    const float len = std::sqrt(dx * dx + dy * dy);
    ux = dx / len;
    uy = dy / len;
  };
  auto widthFactor = [&](size_t k) {
    if (p[k].pressure > 0) return p[k].pressure;
    const size_t prev = k == 0 ? 0 : k - 1;
    const float dx = p[k].x - p[prev].x, dy = p[k].y - p[prev].y;
    return speedWidthFactor(std::sqrt(dx * dx + dy * dy), k);
  };
  // Offset N of sample i (the last sample reuses the one before it).
  auto offset = [&](size_t i, float& nx, float& ny) {
    const size_t k = i < n - 2 ? i : n - 2;
    float ux, uy;
    unit(k, ux, uy);
    const float w = widthFactor(k);
    nx = ux * h * w;
    ny = uy * h * w;
  };

  float u0x, u0y;
  unit(0, u0x, u0y);
  float w1 = p[1].pressure;
  if (!(w1 > 0)) {
    const float dx = p[1].x - p[0].x, dy = p[1].y - p[0].y;
    const float d01 = std::sqrt(dx * dx + dy * dy);
    w1 = std::fmin(1.0f, (std::pow(0.1f * d01, 0.4f) + 0.2f) * std::fmax(0.2f, 1 - 0.25f * std::sqrt(d01)));
  }
  const float vx = u0x * h * w1, vy = u0y * h * w1;
  constexpr double c = 0.7071067811865476;
  const float sx = p[0].x + static_cast<float>(-(static_cast<double>(vx) + vy) * c);
  const float sy = p[0].y + static_cast<float>((static_cast<double>(vx) - vy) * c);
  out.move_to(sx, sy);
  float cx = p[0].x - vx, cy = p[0].y - vy;
  auto arcTo = [&](float ex, float ey) {
    out.quad_to(cx, cy, (cx + ex) / 2, (cy + ey) / 2);
    cx = ex;
    cy = ey;
  };
  for (size_t i = 0; i < n; ++i) {
    float nx, ny;
    offset(i, nx, ny);
    arcTo(p[i].x + ny, p[i].y - nx);
  }
  float ux, uy;
  unit(n - 2, ux, uy);
  arcTo(p[n - 1].x + ux * h, p[n - 1].y + uy * h);
  for (size_t i = n; i-- > 0;) {
    float nx, ny;
    offset(i, nx, ny);
    arcTo(p[i].x - ny, p[i].y + nx);
  }
  out.close();
}

}  // namespace atk::core
