// What a pen capture object tells its listeners, how it asks one for rendering ids, and the pending strokes it
// holds. The capture view implements the first two and reads the last through PendingStrokeSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "atk/core/pending_stroke.h"
#include "velinor/ink/stroke.h"

namespace atk::core {

class InkSamplerListener {
 public:
  virtual ~InkSamplerListener() = default;
  virtual void onSampleAdded(std::shared_ptr<PendingStroke>) {}
  // flags: those of the current pointer sample.
  virtual void onSampleAdded(std::shared_ptr<PendingStroke> stroke, unsigned flags) {
    (void)flags;
    onSampleAdded(std::move(stroke));
  }
  virtual void onStrokeDone(std::shared_ptr<PendingStroke>) {}
  virtual void onStrokeDone(std::shared_ptr<PendingStroke> stroke, velinor::ink::InkStroke, velinor::ink::InkStroke) {
    onStrokeDone(std::move(stroke));
  }
  // immediate: the stroke was aborted.
  virtual void onStrokeDetached(std::shared_ptr<PendingStroke>, bool immediate) { (void)immediate; }
};

class PendingStrokeRenderingIdProvider {
 public:
  virtual ~PendingStrokeRenderingIdProvider() = default;
  virtual uint32_t nextRenderingId() const = 0;
  virtual uint32_t allocateRenderingId() = 0;
};

// The pending strokes of a sampler, read by snapshot.
class SynchronizedPendingStrokes {
 public:
  std::vector<std::shared_ptr<PendingStroke>> getCopyOfStrokes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return strokes_;
  }
  void add(std::shared_ptr<PendingStroke> stroke) {
    std::lock_guard<std::mutex> lock(mutex_);
    strokes_.push_back(std::move(stroke));
  }
  void remove(const std::shared_ptr<PendingStroke>& stroke) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(strokes_, stroke);
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return strokes_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<PendingStroke>> strokes_;
};

// What the capture view reads of a pen capture object (the kit's ink sampler is one).
class PendingStrokeSource {
 public:
  virtual ~PendingStrokeSource() = default;
  virtual size_t strokeCount() const = 0;
  virtual std::shared_ptr<SynchronizedPendingStrokes> getPendingStrokes() const = 0;
};

}  // namespace atk::core
