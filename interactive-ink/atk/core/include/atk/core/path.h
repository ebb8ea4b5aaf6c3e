// A polyline of pointer samples. Copies share their samples (PathData); a mapped or rebuilt path has its own.
#pragma once

#include <memory>
#include <vector>

#include "atk/core/geometry.h"

namespace atk::core {

struct PathData {
  std::vector<PointerInfo> samples;
};

class Path {
 public:
  Path() : data_(std::make_shared<PathData>()) {}

  void startAt(float x, float y);
  void lineTo(const PointerInfo& sample) { data_->samples.push_back(sample); }
  void lineTo(const Point& point);
  void lineTo(float x, float y) { lineTo(Point{x, y}); }
  void close() { closed_ = true; }
  bool isClosed() const { return closed_; }
  static Path fromRectangle(const Rectangle& rectangle);
  // (0, 0, 0, 0) for an empty path.
  Rectangle boundingRect() const;
  // The polyline's length, with the closing segment of a closed path.
  float length() const;

  const std::vector<PointerInfo>& samples() const { return data_->samples; }
  size_t size() const { return data_->samples.size(); }
  bool empty() const { return data_->samples.empty(); }
  Point pointAt(size_t index) const { return {data_->samples[index].x, data_->samples[index].y}; }
  Point last() const { return pointAt(size() - 1); }
  const std::shared_ptr<PathData>& data() const { return data_; }

 private:
  std::shared_ptr<PathData> data_;
  bool closed_ = false;
};

class Transform;
// Through the identity a copy that shares the samples; otherwise a path of its own.
Path mapped(const Path& path, const Transform& transform);

}  // namespace atk::core
