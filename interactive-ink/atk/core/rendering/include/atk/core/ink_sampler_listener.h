// What a pen capture object tells its listeners, how it asks one for rendering ids, and the pending strokes it
// holds. The capture view implements the first two and reads the last through PendingStrokeSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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

// The pending strokes of a sampler. A slot's position is the engine's stroke index and may be empty;
// only setStroke lengthens the list and only clear shortens it. Readers get whole values under the mutex.
class SynchronizedPendingStrokes {
 public:
  bool hasStroke(unsigned index) const;
  // Grows the list with empty slots up to index + 1 when needed; an empty pointer empties the slot.
  void setStroke(unsigned index, std::shared_ptr<PendingStroke> stroke);
  // A null stroke for an empty slot or one past the end.
  velinor::ink::InkStroke getStroke(unsigned index) const;
  void updateStroke(unsigned index, velinor::ink::InkStroke stroke);
  void updateState(unsigned index, PendingStrokeState state);
  void setStrokeLayer(unsigned index, const std::string& layer);
  // Grows the extent by the sample's point widened by `halfWidth`; throws the engine's error when the
  // sample cannot be read.
  void updateExtent(unsigned index, int sampleIndex, float halfWidth);
  // Marks the slot detached and returns its own stroke; the slot keeps it.
  std::shared_ptr<PendingStroke> detachStroke(unsigned index);
  // Returns the slot's own stroke and empties the slot.
  std::shared_ptr<PendingStroke> removeStroke(unsigned index);
  uint32_t getRenderingId(unsigned index) const;  // 0xFFFFFFFF when empty
  int32_t getInkSamplerId(unsigned index) const;  // -1 when empty
  float getInkWidth(unsigned index) const;        // 0 when empty
  Extent getExtent(unsigned index) const;         // the empty extent when empty
  // New objects, never the list's own: the capture view pointer stays empty.
  std::shared_ptr<PendingStroke> getCopyOfStroke(int index) const;
  std::vector<std::shared_ptr<PendingStroke>> getCopyOfStrokes() const;
  void clear();

  // A feed that is not an engine sampler appends and takes out its own strokes.
  void add(std::shared_ptr<PendingStroke> stroke);
  void remove(const std::shared_ptr<PendingStroke>& stroke);
  size_t size() const;

  static std::shared_ptr<PendingStroke> copyOf(const PendingStroke& stroke);

 private:
  const PendingStroke* at(unsigned index) const { return index < strokes_.size() ? strokes_[index].get() : nullptr; }
  PendingStroke* at(unsigned index) { return index < strokes_.size() ? strokes_[index].get() : nullptr; }

  std::vector<std::shared_ptr<PendingStroke>> strokes_;
  mutable std::mutex mutex_;
};

// What the capture view reads of a pen capture object (the kit's ink sampler is one).
class PendingStrokeSource {
 public:
  virtual ~PendingStrokeSource() = default;
  virtual size_t strokeCount() const = 0;
  virtual std::shared_ptr<SynchronizedPendingStrokes> getPendingStrokes() const = 0;
};

}  // namespace atk::core
