// A polyline of pointer samples. Copies share their samples (PathData) until one of them is modified:
// every modifier but chop first gives the modified path a private list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "atk/core/geometry.h"

namespace atk::core {

struct PathData {
  std::vector<PointerInfo> samples;
};

class Path {
 public:
  enum ResamplingMode : int32_t { MINIMUM_SAMPLING = 0, MAXIMUM_SAMPLING = 1, CONSTANT_SAMPLING = 2 };

  Path() : data_(std::make_shared<PathData>()) {}
  // A copy shares the samples; it is never finished.
  Path(const Path& other) : data_(other.data_) {}
  Path& operator=(const Path& other) {
    data_ = other.data_;
    finished_ = false;
    return *this;
  }

  void startAt(const PointerInfo& sample);
  void startAt(const Point& point);
  void startAt(float x, float y);
  void lineTo(const PointerInfo& sample);
  void lineTo(const Point& point);
  void lineTo(float x, float y);
  // Sets the finished flag; the sample is appended unless it repeats the last one (within FLT_EPSILON).
  void endTo(const PointerInfo& sample);
  void endTo(const Point& point);
  void endTo(float x, float y);
  // Repeats the first sample unless the path is already closed.
  void close();
  void clear();
  // Drops the last sample in place: copies sharing the list lose it too.
  void chop();

  bool strokeFinished() const { return finished_; }
  // First and last points equal within the geometric tolerance.
  bool closed() const;
  bool isClosed() const { return closed(); }
  float length() const;
  float closingLength() const;
  // (0, 0, 0, 0) for an empty path.
  Rectangle boundingRect() const;
  float area() const;
  bool surrounds(const Point& point) const;
  Point closestPoint(const Point& point) const;
  bool hasPointsInside(const Rectangle& rectangle) const;
  float distanceTo(const Point& point) const;

  static Point centroid(const std::vector<PointerInfo>& samples);
  static Path concat(const std::vector<Path>& paths);
  static Path fromLine(const Line& line);
  static Path fromRectangle(const Rectangle& rectangle);
  static Path fromExtent(const Extent& extent);

  Path convexHull() const;
  Path convexHullSpaced(float distance) const;
  Path constantSampling(float step) const;
  Path ensureMinimumSampling(float gap) const;
  Path ensureMaximumSampling(float gap) const;
  Path resample(ResamplingMode mode, float value) const;
  std::vector<Path> clipPointsInside(const Rectangle& rectangle) const;

  const std::vector<PointerInfo>& samples() const { return data_->samples; }
  size_t size() const { return data_->samples.size(); }
  bool empty() const { return data_->samples.empty(); }
  Point pointAt(size_t index) const { return {data_->samples[index].x, data_->samples[index].y}; }
  Point last() const { return pointAt(size() - 1); }
  const std::shared_ptr<PathData>& data() const { return data_; }

 private:
  void detach();

  std::shared_ptr<PathData> data_;
  bool finished_ = false;
};

class Transform;
// Through the identity a copy that shares the samples; otherwise a path of its own.
Path mapped(const Path& path, const Transform& transform);

}  // namespace atk::core
