#include "atk/core/path.h"

#include <algorithm>
#include <cmath>

#include "atk/core/transform.h"

namespace atk::core {

void Path::startAt(float x, float y) {
  data_->samples.clear();
  closed_ = false;
  lineTo(x, y);
}

void Path::lineTo(const Point& point) {
  PointerInfo sample;
  sample.x = point.x;
  sample.y = point.y;
  data_->samples.push_back(sample);
}

Path Path::fromRectangle(const Rectangle& r) {
  Path path;
  path.startAt(r.x, r.y);
  path.lineTo(r.x + r.width, r.y);
  path.lineTo(r.x + r.width, r.y + r.height);
  path.lineTo(r.x, r.y + r.height);
  path.close();
  return path;
}

Rectangle Path::boundingRect() const {
  if (empty()) return {0, 0, 0, 0};
  std::vector<Point> points;
  for (const PointerInfo& s : data_->samples) points.push_back({s.x, s.y});
  return Rectangle::fromPoints(points);
}

float Path::length() const {
  float total = 0;
  for (size_t i = 1; i < size(); ++i)
    total += std::hypot(pointAt(i).x - pointAt(i - 1).x, pointAt(i).y - pointAt(i - 1).y);
  if (closed_ && size() > 1) total += std::hypot(pointAt(0).x - last().x, pointAt(0).y - last().y);
  return total;
}

Path mapped(const Path& path, const Transform& transform) {
  if (transform.isIdentity()) return path;
  Path out;
  for (const PointerInfo& sample : path.samples()) out.lineTo(mapped(sample, transform));
  if (path.isClosed()) out.close();
  return out;
}

}  // namespace atk::core
