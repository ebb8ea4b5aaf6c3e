// Arithmetic of geometric scoring, kept apart from the analyzers that feed it.
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gesture::scoring {

float thresholdFor(float sensitivity, float floor) { return 1 - (1 - floor) * (sensitivity - 0.001f) / 0.999f; }

float calibrate(uint32_t g, float raw) {
  struct Row {
    float c, k;
  };
  Row row;
  switch (g) {
    case QE_GESTURE_GEOMETRY_LEFT: case QE_GESTURE_GEOMETRY_RIGHT: case QE_GESTURE_GEOMETRY_UP:
    case QE_GESTURE_GEOMETRY_DOWN: case QE_GESTURE_GEOMETRY_SLASH: case QE_GESTURE_GEOMETRY_BACKSLASH:
    case QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT: case QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT:
    case QE_GESTURE_GEOMETRY_V_TO_RIGHT: case QE_GESTURE_GEOMETRY_V_TO_LEFT: case QE_GESTURE_GEOMETRY_CROSS:
      row = {0.5f, 15};
      break;
    case QE_GESTURE_GEOMETRY_PIGTAIL:
      row = {0.66f, 10};
      break;
    case QE_GESTURE_GEOMETRY_ELLIPSE:
      row = {0.3f, 12};
      break;
    case QE_GESTURE_GEOMETRY_BOTTOM_ARC:
      row = {0.5f, 8};
      break;
    case QE_GESTURE_GEOMETRY_ARROW: case QE_GESTURE_GEOMETRY_LENGTH:
      row = {0.4f, 15};
      break;
    case QE_GESTURE_GEOMETRY_PERP:
      row = {0.23f, 17};
      break;
    case QE_GESTURE_GEOMETRY_ANGLE:
      row = {0.05f, 20};
      break;
    default:
      return raw;
  }
  if (!(raw > 0)) return raw;
  const float v = 1 / (1 + std::exp(-row.k * (raw - row.c)));
  return std::clamp(v, 0.0f, 1.0f);
}

void scoreAll(const float* raw, const float* thresholds, bool doCalibrate, bool applyThresholds,
              float (*scores)[2]) {
  float sum = 0;
  for (uint32_t g = 0; g < kGeometries; ++g) {
    float s = doCalibrate ? calibrate(g, raw[g]) : raw[g];
    if (applyThresholds && g != QE_GESTURE_GEOMETRY_UNDEFINED && s < thresholds[g]) s = 0;
    scores[g][0] = s;
    sum += s;
  }
  for (uint32_t g = 0; g < kGeometries; ++g) scores[g][1] = sum != 0 ? scores[g][0] / sum : 0;
}

void respaceTimeline(int64_t* times, uint32_t count) {
  if (count < 2) return;
  const int64_t first = times[0], last = times[count - 1];
  uint32_t r = 0;
  while (r < count && times[count - 1 - r] == last) ++r;
  const int64_t steps = static_cast<int64_t>(count) - r - 1;
  const int64_t step = steps > 0 ? (last - first) / steps : 0;
  for (uint32_t k = 0; k < count; ++k) times[k] = first + static_cast<int64_t>(k) * step;
}

namespace {

bool nearWhole(float ratio) { return ratio - std::floor(ratio) < 0.002f; }

}  // namespace

float coordinateStep(const geometry::Point* points, uint32_t n) {
  if (n < 2) return 1.0f;
  float smallest = 0;
  for (uint32_t k = 1; k < n; ++k) {
    const float dx = points[k].x - points[k - 1].x, dy = points[k].y - points[k - 1].y;
    const float d2 = dx * dx + dy * dy;
    if (d2 > 0 && (smallest == 0 || d2 < smallest)) smallest = d2;
  }
  const float g = std::sqrt(smallest);
  std::vector<float> xs(n), ys(n);
  for (uint32_t k = 0; k < n; ++k) {
    xs[k] = points[k].x;
    ys[k] = points[k].y;
  }
  geometry::sortFloats(xs.data(), n);
  geometry::sortFloats(ys.data(), n);
  struct Bucket {
    float value;
    uint32_t count;
  };
  std::vector<Bucket> buckets;
  uint32_t gaps = 0;
  for (const std::vector<float>* list : {&xs, &ys})
    for (uint32_t k = 1; k < n; ++k) {
      const float gap = (*list)[k] - (*list)[k - 1];
      if (!(gap > 0)) continue;
      ++gaps;
      auto it = std::find_if(buckets.begin(), buckets.end(), [&](const Bucket& b) {
        return std::fabs(b.value - gap) < 0.01f * std::max(b.value, gap);
      });
      if (it != buckets.end())
        ++it->count;
      else
        buckets.push_back({gap, 1});
    }
  std::stable_sort(buckets.begin(), buckets.end(), [](const Bucket& a, const Bucket& b) { return a.value < b.value; });
  float step = 0;
  const size_t k = std::min<size_t>(buckets.size(), 4);
  if (k >= 2) {
    float c = buckets[0].value;
    bool marked = false;
    for (size_t i = 1; i < k; ++i) {
      const float d = buckets[i].value - buckets[i - 1].value;
      if (d < c) {
        if (d > 0 && nearWhole(c / d)) {
          marked = true;
          c = d;
        }
      } else if (nearWhole(d / c)) {
        marked = true;
      }
    }
    if (marked) step = c;
  }
  if (step == 0 && !buckets.empty()) {
    const uint32_t wanted = static_cast<uint32_t>(0.3 * gaps);
    uint32_t sum = 0;
    for (const Bucket& b : buckets) {
      sum += b.count;
      step = b.value;
      if (sum >= wanted) break;
    }
    if (step > 0 && g / step > 100) step = g;
  }
  return step > 0 ? step : 1.0f;
}

void addToStatistics(PointStatistics& s, geometry::Point p) {
  if (s.count == 0) {
    s.leftmost = s.rightmost = s.topmost = s.bottommost = s.mean = p;
    s.sumX = p.x;
    s.sumY = p.y;
    s.count = 1;
    s.box = {p.x, p.y, p.x, p.y};
  } else {
    if (p.x <= s.leftmost.x) s.leftmost = p;
    if (p.x >= s.rightmost.x) s.rightmost = p;
    if (p.y <= s.topmost.y) s.topmost = p;
    if (p.y >= s.bottommost.y) s.bottommost = p;
    s.box.minX = std::min(s.box.minX, p.x);
    s.box.minY = std::min(s.box.minY, p.y);
    s.box.maxX = std::max(s.box.maxX, p.x);
    s.box.maxY = std::max(s.box.maxY, p.y);
    s.sumX += p.x;
    s.sumY += p.y;
    ++s.count;
    s.mean = {static_cast<float>(s.sumX / s.count), static_cast<float>(s.sumY / s.count)};
  }
  const float w = s.box.maxX - s.box.minX, h = s.box.maxY - s.box.minY;
  s.diagonal = std::sqrt(w * w + h * h);
  s.area = w * h;
}

void finishStatistics(PointStatistics& s, float minExtent) {
  geometry::inflateDegenerateBox(minExtent, minExtent, &s.box);
  const float w = s.box.maxX - s.box.minX, h = s.box.maxY - s.box.minY;
  s.diagonal = std::sqrt(w * w + h * h);
  s.area = w * h;
  if (s.count) s.mean = {static_cast<float>(s.sumX / s.count), static_cast<float>(s.sumY / s.count)};
}

}  // namespace gesture::scoring
