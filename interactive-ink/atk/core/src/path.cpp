#include "atk/core/path.h"

#include <cfloat>
#include <cmath>

#include "atk/core/geom.h"
#include "atk/core/transform.h"

namespace atk::core {

namespace {

PointerInfo sampleAt(float x, float y, float pressure) {
  PointerInfo sample;
  sample.x = x;
  sample.y = y;
  sample.pressure = pressure;
  return sample;
}

Point pointOf(const PointerInfo& s) { return {s.x, s.y}; }

bool inside(const Rectangle& r, float x, float y) {
  return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

}  // namespace

void Path::detach() {
  if (data_.use_count() != 1) data_ = std::make_shared<PathData>(*data_);
}

void Path::startAt(const PointerInfo& sample) {
  detach();
  data_->samples.assign(1, sample);
  finished_ = false;
}
void Path::startAt(const Point& point) { startAt(sampleAt(point.x, point.y, 0)); }
void Path::startAt(float x, float y) { startAt(sampleAt(x, y, 1)); }

void Path::lineTo(const PointerInfo& sample) {
  detach();
  data_->samples.push_back(sample);
}
void Path::lineTo(const Point& point) { lineTo(sampleAt(point.x, point.y, 0)); }
void Path::lineTo(float x, float y) { lineTo(sampleAt(x, y, 1)); }

void Path::endTo(const PointerInfo& sample) {
  finished_ = true;
  // Callers start a path before ending it; an empty one simply takes the sample.
  if (!empty()) {
    const PointerInfo& last = data_->samples.back();
    const float dx = sample.x - last.x;
    const float dy = sample.y - last.y;
    if (-FLT_EPSILON < dx && dx < FLT_EPSILON && -FLT_EPSILON < dy && dy < FLT_EPSILON) return;
  }
  lineTo(sample);
}
void Path::endTo(const Point& point) { endTo(sampleAt(point.x, point.y, 0)); }
void Path::endTo(float x, float y) { endTo(sampleAt(x, y, 1)); }

void Path::close() {
  if (empty() || closed()) return;
  const PointerInfo first = data_->samples.front();
  lineTo(first);
}

void Path::clear() {
  detach();
  data_->samples.clear();
}

void Path::chop() {
  if (!data_->samples.empty()) data_->samples.pop_back();
}

bool Path::closed() const { return !empty() && pointAt(0) == last(); }

float Path::length() const {
  float total = 0;
  const auto& s = data_->samples;
  for (size_t i = 1; i < s.size(); ++i) total += std::hypotf(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
  return total;
}

float Path::closingLength() const {
  if (empty()) return 0;
  return std::hypotf(last().x - pointAt(0).x, last().y - pointAt(0).y);
}

Rectangle Path::boundingRect() const {
  if (empty()) return {0, 0, 0, 0};
  std::vector<Point> points;
  points.reserve(size());
  for (const PointerInfo& s : data_->samples) points.push_back(pointOf(s));
  return Rectangle::fromPoints(points);
}

float Path::area() const {
  const auto& s = data_->samples;
  if (s.empty()) return 0;
  float sum = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const PointerInfo& a = s[i];
    const PointerInfo& b = s[(i + 1) % s.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum * 0.5f);
}

bool Path::surrounds(const Point& p) const {
  if (empty()) return false;
  const Rectangle r = boundingRect();
  if (p.x < r.x || p.x > r.x + r.width || p.y < r.y || p.y > r.y + r.height) return false;
  bool right = false, left = false, below = false, above = false;
  const auto& s = data_->samples;
  const PointerInfo* prev = &s.back();
  for (const PointerInfo& cur : s) {
    if ((p.y < cur.y) != (p.y < prev->y)) {
      const float v = cur.x + (prev->x - cur.x) * (p.y - cur.y) / (prev->y - cur.y);
      if (p.x < v) right = !right;
      if (p.x > v) left = !left;
    }
    if ((p.x < cur.x) != (p.x < prev->x)) {
      const float w = cur.y + (prev->y - cur.y) * (p.x - cur.x) / (prev->x - cur.x);
      if (p.y > w) below = !below;
      if (p.y < w) above = !above;
    }
    prev = &cur;
  }
  return right && left && below && above;
}

Point Path::closestPoint(const Point& p) const {
  if (empty()) return Point::Undefined;
  float best = FLT_MAX;
  Point found = pointAt(0);
  for (const PointerInfo& s : data_->samples) {
    const float d = geom::distanceSquared(pointOf(s), p);
    if (d < best) {
      best = d;
      found = pointOf(s);
    }
  }
  return found;
}

bool Path::hasPointsInside(const Rectangle& r) const {
  for (const PointerInfo& s : data_->samples)
    if (inside(r, s.x, s.y)) return true;
  return false;
}

float Path::distanceTo(const Point& p) const {
  const auto& s = data_->samples;
  if (s.empty()) return std::sqrt(FLT_MAX);
  if (s.size() == 1) return std::sqrt(geom::distanceSquared(pointOf(s[0]), p));
  float best = FLT_MAX;
  for (size_t i = 1; i < s.size(); ++i)
    best = std::min(best, geom::distanceSquaredPointToSegment(pointOf(s[i - 1]), pointOf(s[i]), p));
  return std::sqrt(best);
}

Point Path::centroid(const std::vector<PointerInfo>& samples) {
  if (samples.empty()) return {0, 0};
  float x = 0, y = 0;
  for (const PointerInfo& s : samples) {
    x += s.x;
    y += s.y;
  }
  const float n = static_cast<float>(samples.size());
  return {x / n, y / n};
}

Path Path::concat(const std::vector<Path>& paths) {
  Path out;
  for (const Path& path : paths)
    for (const PointerInfo& s : path.samples()) out.lineTo(s);
  return out;
}

Path Path::fromLine(const Line& line) {
  Path path;
  path.startAt(line.p1);
  path.lineTo(line.p2);
  return path;
}

Path Path::fromRectangle(const Rectangle& r) {
  Path path;
  path.startAt(Point{r.x, r.y});
  path.lineTo(Point{r.x + r.width, r.y});
  path.lineTo(Point{r.x + r.width, r.y + r.height});
  path.lineTo(Point{r.x, r.y + r.height});
  path.close();
  return path;
}

Path Path::fromExtent(const Extent& e) {
  Path path;
  path.startAt(e.xmin, e.ymax);
  path.lineTo(e.xmax, e.ymax);
  path.lineTo(e.xmax, e.ymin);
  path.lineTo(e.xmin, e.ymin);
  path.close();
  return path;
}

Path Path::convexHull() const {
  Path hull;
  const auto& s = data_->samples;
  const size_t n = s.size();
  if (n == 0) return hull;
  size_t start = 0;
  for (size_t i = 1; i < n; ++i)
    if (s[i].x < s[start].x || (s[i].x == s[start].x && s[i].y < s[start].y)) start = i;
  std::vector<size_t> indices{start};
  size_t current = start;
  while (indices.size() <= n) {
    const Point pc = pointOf(s[current]);
    size_t a = 0;
    for (size_t i = 1; i < n; ++i) {
      const Point pa = pointOf(s[a]);
      const Point pi = pointOf(s[i]);
      if (a == current || pa == pc) {
        a = i;
        continue;
      }
      const float cross = (pa.x - pc.x) * (pi.y - pc.y) - (pa.y - pc.y) * (pi.x - pc.x);
      // Of collinear candidates the farther one, so that no extreme point hides behind a nearer one.
      if (cross < 0 || (cross == 0 && geom::distanceSquared(pi, pc) > geom::distanceSquared(pa, pc))) a = i;
    }
    current = a;
    bool seen = false;
    for (size_t index : indices) seen = seen || index == a;
    if (seen) break;
    indices.push_back(a);
  }
  for (size_t index : indices) hull.lineTo(s[index]);
  hull.close();
  return hull;
}

Path Path::convexHullSpaced(float distance) const {
  const Path hull = convexHull();
  const Point c = centroid(hull.samples());
  Path out;
  for (const PointerInfo& p : hull.samples()) {
    const Point v{p.x - c.x, p.y - c.y};
    const float h = std::hypotf(v.x, v.y);
    out.lineTo(p.x + v.x / h * distance, p.y + v.y / h * distance);
  }
  return out;
}

Path Path::constantSampling(float step) const {
  // A step that is not positive would ask for an unbounded number of points.
  if (size() < 2 || !(step > 0)) return *this;
  const float total = length();
  const float count = std::trunc(std::ceil(total / step));
  if (!(count >= 1) || !std::isfinite(count)) return *this;
  const float spacing = total / count;
  Path out;
  Point prev = pointAt(0);
  out.startAt(prev);
  float acc = 0;
  size_t i = 1;
  while (i < size()) {
    const Point cur = pointAt(i);
    const float h = std::hypotf(cur.x - prev.x, cur.y - prev.y);
    if (h > 0 && spacing <= acc + h) {
      prev = prev + (cur - prev) * ((spacing - acc) / h);
      out.lineTo(prev);
      acc = 0;
    } else {
      acc += h;
      prev = cur;
      ++i;
    }
  }
  return out;
}

Path Path::ensureMinimumSampling(float gap) const {
  if (size() < 2 || !(gap > 0)) return *this;
  Path out;
  out.startAt(data_->samples.front());
  for (size_t i = 1; i < size(); ++i) {
    const Point a = pointAt(i - 1);
    const Point b = pointAt(i);
    const Point d = b - a;
    const float c = std::floor((1 / gap) * std::hypotf(d.x, d.y));
    if (c > 1 && std::isfinite(c)) {
      // Inner points k = 1 … c divide the segment evenly.
      const uint64_t count = static_cast<uint64_t>(c);
      for (uint64_t k = 1; k <= count; ++k) out.lineTo(a + d * (static_cast<float>(k) / (c + 1)));
    }
    out.lineTo(b);
  }
  return out;
}

Path Path::ensureMaximumSampling(float gap) const {
  if (size() < 2) return *this;
  Path out;
  out.startAt(data_->samples.front());
  size_t i = 0;
  const size_t lastIndex = size() - 1;
  while (i < lastIndex) {
    const Point a = pointAt(i);
    Point b;
    do {
      b = pointAt(i + 1);
      ++i;
    } while (gap * gap > geom::distanceSquared(a, b) && i < lastIndex);
    out.lineTo(b);
  }
  return out;
}

Path Path::resample(ResamplingMode mode, float value) const {
  switch (mode) {
    case MINIMUM_SAMPLING: return ensureMinimumSampling(value);
    case MAXIMUM_SAMPLING: return ensureMaximumSampling(value);
    case CONSTANT_SAMPLING: return constantSampling(value);
  }
  return *this;
}

std::vector<Path> Path::clipPointsInside(const Rectangle& r) const {
  std::vector<Path> runs;
  Path working;
  bool in = false;
  for (const PointerInfo& s : data_->samples) {
    if (inside(r, s.x, s.y)) {
      if (in) {
        working.lineTo(s);
      } else {
        working.clear();
        working.startAt(s);
      }
      in = true;
    } else if (in) {
      working.lineTo(s);
      runs.push_back(working);
      working.clear();
      in = false;
    }
  }
  if (in) runs.push_back(working);
  return runs;
}

Path mapped(const Path& path, const Transform& transform) {
  if (transform.isIdentity()) return path;
  Path out;
  for (const PointerInfo& sample : path.samples()) out.lineTo(mapped(sample, transform));
  return out;
}

}  // namespace atk::core
