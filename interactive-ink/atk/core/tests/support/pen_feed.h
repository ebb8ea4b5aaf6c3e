// Plays a pen capture object's part towards a capture view (the kit's ink sampler is not in this library
// yet): strokes being written are engine stroke builders held in its pending list; visible ones get ids.
#pragma once

#include <memory>

#include "atk/core/capture_view.h"
#include "velinor/ink/stroke.h"

namespace test_support {

using atk::core::CaptureView;
using atk::core::PendingStroke;
using atk::core::PendingStrokeState;
using namespace velinor::ink;

class PenFeed : public atk::core::PendingStrokeSource {
 public:
  explicit PenFeed(std::shared_ptr<CaptureView> listener) : listener_(std::move(listener)) {
    InkStrokeFormatBuilder builder;
    for (const char* name : {"X", "Y", "F", "T"}) builder.addChannel_(name).get();
    format_ = builder.createStrokeFormat_().get();
  }
  PenFeed(std::shared_ptr<CaptureView> listener, InkStrokeFormat format)
      : listener_(std::move(listener)), format_(std::move(format)) {}
  size_t strokeCount() const override { return pending_->size(); }
  std::shared_ptr<atk::core::SynchronizedPendingStrokes> getPendingStrokes() const override { return pending_; }

  std::shared_ptr<PendingStroke> begin(uint32_t color, const char* brush = "Pen", float width = 1) {
    auto stroke = std::make_shared<PendingStroke>();
    InkStrokeBuilder builder(format_);
    stroke->stroke = InkStroke(velinor::engine::adopt_reference, velinor::engine::acquire_reference(builder.reference()));
    stroke->inkStyle.color = color;
    stroke->inkStyle.width = width;
    stroke->inkStyle.brush = brush;
    stroke->width = width;
    stroke->extent = atk::core::EXTENT_EMPTY;
    if ((color & 0xFF) != 0) stroke->renderingId = listener_->allocateRenderingId();
    pending_->add(stroke);
    return stroke;
  }
  void sample(const std::shared_ptr<PendingStroke>& stroke, float x, float y, unsigned flags = 0) {
    InkStrokeBuilder(velinor::engine::adopt_reference, velinor::engine::acquire_reference(stroke->stroke.reference()))
        .addSample("FFFJ", double(x), double(y), 0.5, time_++);
    // The refreshed area covers the pen's width, as a sampler's does.
    const float half = stroke->width / 2;
    stroke->extent.add({x - half, y - half, x + half, y + half});
    listener_->onSampleAdded(stroke, flags);
  }
  // Done and detached: the stroke becomes a finished engine stroke.
  void finish(const std::shared_ptr<PendingStroke>& stroke, bool aborted = false) {
    const InkStrokeBuilder builder(velinor::engine::adopt_reference,
                                   velinor::engine::acquire_reference(stroke->stroke.reference()));
    stroke->stroke = builder.createStroke_().get();
    stroke->state = aborted ? PendingStrokeState::Aborted : PendingStrokeState::Done;
    listener_->onStrokeDone(stroke, stroke->stroke, stroke->stroke);
    pending_->remove(stroke);
    listener_->onStrokeDetached(stroke, aborted);
  }

 private:
  std::shared_ptr<CaptureView> listener_;
  InkStrokeFormat format_;
  std::shared_ptr<atk::core::SynchronizedPendingStrokes> pending_ =
      std::make_shared<atk::core::SynchronizedPendingStrokes>();
  long long time_ = 1000;
};

}  // namespace test_support
