#include "atk/core/capture_view.h"

#include <cmath>
#include <stdexcept>

#include "atk/core/model/utils.h"
#include "qe/ids.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

namespace {

constexpr float kEpsilon = geom::EPSILON;

bool visible(const PendingStroke& stroke) { return (stroke.inkStyle.color & 0xFF) != 0; }

bool nonDegenerate(const Extent& e) { return e.xmax - e.xmin >= kEpsilon && e.ymax - e.ymin >= kEpsilon; }

bool notInverted(const Extent& e) {
  return (e.xmax > e.xmin || std::fabs(e.xmax - e.xmin) < kEpsilon) &&
         (e.ymax > e.ymin || std::fabs(e.ymax - e.ymin) < kEpsilon);
}

bool atMost(float a, float b) { return a <= b || std::fabs(a - b) < kEpsilon; }

bool overlapsWithin(const Extent& e, const Extent& area) {
  return atMost(e.xmin, area.xmax) && atMost(area.xmin, e.xmax) && atMost(e.ymin, area.ymax) &&
         atMost(area.ymin, e.ymax);
}

Extent grownBy(const Extent& e, float d) { return {e.xmin - d, e.ymin - d, e.xmax + d, e.ymax + d}; }

Extent fromEngine(const velinor::ink::Extent& e) { return {e.xMin, e.yMin, e.xMax, e.yMax}; }

bool sameObject(const velinor::engine::ManagedObject& a, const velinor::engine::ManagedObject& b) {
  if (a.isNull() && b.isNull()) return true;
  if (a.isNull() || b.isNull()) return false;
  const int32_t same = qeIsSame(velinor::engine::Context::raw_engine(), a.reference(), b.reference());
  if (same < 0) velinor::engine::throw_last_error();
  return same != 0;
}

}  // namespace

CaptureView::~CaptureView() {
  try {
    view(nullptr, nullptr);
  } catch (...) {
    // Nothing to report to from a destructor.
  }
}

Extent CaptureView::grown(const Extent& extent, const PendingStroke& stroke) const {
  return grownBy(extent, stroke.width * invalidationExtentCoef_);
}

Extent CaptureView::clipped(const PendingStroke& stroke) const {
  return nonDegenerate(clipBounds) ? stroke.extent.intersection(clipBounds) : stroke.extent;
}

void CaptureView::onSampleAdded(std::shared_ptr<PendingStroke> stroke, unsigned flags) {
  if (!stroke || !visible(*stroke)) return;
  userWriting_ = true;
  const int count = stroke->stroke.getSampleCount_().get();
  if (count == 1) {
    addCaptureStroke(stroke);
  } else if ((flags & 1u) == 0) {
    updateCaptureStroke(stroke);
  }
}

void CaptureView::onStrokeDone(std::shared_ptr<PendingStroke> stroke, velinor::ink::InkStroke,
                               velinor::ink::InkStroke) {
  if (stroke && visible(*stroke)) userWriting_ = false;
}

void CaptureView::onStrokeDetached(std::shared_ptr<PendingStroke> stroke, bool immediate) {
  if (!stroke || !visible(*stroke)) return;
  if (immediate)
    removeCaptureStroke(stroke);
  else
    delayedRemoveCaptureStroke(stroke);
}

uint32_t CaptureView::nextRenderingId() const { return renderingIdCounter_.load(); }
uint32_t CaptureView::allocateRenderingId() { return renderingIdCounter_.fetch_add(1); }

void CaptureView::onStrokeAdded(const velinor::ink::InkStroke& stroke) {
  std::lock_guard<std::mutex> lock(captureMutex_);
  for (const auto& held : heldStrokes_) {
    if (held && sameObject(held->stroke, stroke)) {
      held->state = PendingStrokeState::Added;
      return;
    }
  }
}

void CaptureView::view(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> transform) {
  if (transform && viewTransform_) {
    // Holders of the first transform see the change.
    *viewTransform_ = *transform;
    viewTransform_->notify();
  } else {
    viewTransform_ = std::move(transform);
  }
  pageView_ = pageView;
  if (!pageView) clearCaptureStrokes();
}

void CaptureView::addInkSampler(std::shared_ptr<PendingStrokeSource> sampler) {
  if (!sampler) return;
  std::lock_guard<std::mutex> lock(captureMutex_);
  for (const auto& entry : samplers_)
    if (entry.lock() == sampler) return;
  samplers_.push_back(sampler);
}

void CaptureView::setStrokeFitter(velinor::ink::StrokeFitter fitter) {
  std::lock_guard<std::mutex> lock(captureMutex_);
  strokeFitter_ = std::move(fitter);
  fittedRenderingId_ = -1;
}

bool CaptureView::hasStrokeFitter() const {
  std::lock_guard<std::mutex> lock(captureMutex_);
  return !strokeFitter_.isNull();
}

Extent CaptureView::differentialExtent(const std::shared_ptr<PendingStroke>& stroke, bool resetFitter) {
  if (!partialInvalidates_) return stroke->extent;
  std::lock_guard<std::mutex> lock(captureMutex_);
  if (!strokeFitter_.isNull()) {
    if (resetFitter) {
      strokeFitter_.clear_().get();
      fittedRenderingId_ = static_cast<int64_t>(stroke->renderingId);
    }
    velinor::ink::IStrokeFitter::sync_(strokeFitter_, stroke->stroke).get();
    return fromEngine(velinor::ink::ZOreStrokeBuilderPriv(strokeFitter_).getDifferentialExtent_().get());
  }
  return fromEngine(velinor::ink::ZOreStrokeBuilderPriv(stroke->stroke).getDifferentialExtent_().get());
}

Extent CaptureView::addCaptureStroke(std::shared_ptr<PendingStroke> stroke) {
  if (!stroke) return EXTENT_EMPTY;
  return grown(differentialExtent(stroke, true), *stroke);
}

void CaptureView::updateCaptureStroke(std::shared_ptr<PendingStroke> stroke) {
  if (!stroke) return;
  const Extent changed = grown(differentialExtent(stroke, false), *stroke);
  if (const auto page = pageView_.lock()) page->invalidate(changed, InvalidateCapture);
}

void CaptureView::pendingStrokeAssigned(std::shared_ptr<PendingStroke>, const Extent&) {}

bool CaptureView::removeCaptureStroke(uint32_t renderingId) {
  Extent changed = EXTENT_EMPTY;
  {
    std::lock_guard<std::mutex> lock(captureMutex_);
    for (auto& entry : handedOutStrokes_) {
      const auto stroke = entry.lock();
      if (stroke && stroke->renderingId == renderingId) {
        changed.add(grown(stroke->extent, *stroke));
        entry.reset();
      }
    }
    std::vector<std::shared_ptr<PendingStroke>> kept;
    for (auto& stroke : heldStrokes_) {
      if (!stroke) continue;
      if (stroke->renderingId == renderingId)
        changed.add(grown(stroke->extent, *stroke));
      else
        kept.push_back(std::move(stroke));
    }
    heldStrokes_ = std::move(kept);
  }
  const auto page = pageView_.lock();
  if (!page) return false;
  page->recycleTempRenderingId(static_cast<long long>(renderingId));
  if (!nonDegenerate(changed)) return false;
  page->invalidate(changed, InvalidateCapture);
  return true;
}

void CaptureView::removeCaptureStroke(std::shared_ptr<PendingStroke> stroke) {
  if (!stroke) return;
  if (removeCaptureStroke(stroke->renderingId)) return;
  // Still only in its sampler: erase it from the capture layer too.
  const auto page = pageView_.lock();
  const Extent own = grown(stroke->extent, *stroke);
  if (page && nonDegenerate(own)) page->invalidate(own, InvalidateCapture);
}

void CaptureView::delayedRemoveCaptureStroke(std::shared_ptr<PendingStroke> stroke) {
  if (!stroke) return;
  if (pageView_.expired()) {
    removeCaptureStroke(stroke);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(captureMutex_);
    bool present = false;
    for (const auto& held : heldStrokes_) present = present || (held && held->renderingId == stroke->renderingId);
    if (!present) heldStrokes_.push_back(stroke);
  }
  stroke->captureView = weak_from_this();
  if (stroke->captureView.expired()) throw std::bad_weak_ptr();
}

void CaptureView::clearCaptureStrokes() {
  Extent changed = EXTENT_EMPTY;
  {
    std::lock_guard<std::mutex> lock(captureMutex_);
    for (const auto& entry : handedOutStrokes_)
      if (const auto stroke = entry.lock()) changed.add(stroke->extent);
    for (const auto& stroke : heldStrokes_)
      if (stroke) changed.add(stroke->extent);
    handedOutStrokes_.clear();
    heldStrokes_.clear();
  }
  if (const auto page = pageView_.lock()) page->invalidate(changed, InvalidateCapture);
}

bool CaptureView::hasCaptureStrokes(bool samplersOnly) const {
  std::vector<std::weak_ptr<PendingStrokeSource>> samplers;
  {
    std::lock_guard<std::mutex> lock(captureMutex_);
    samplers = samplers_;
  }
  for (const auto& entry : samplers)
    if (const auto sampler = entry.lock(); sampler && sampler->strokeCount() > 0) return true;
  if (samplersOnly) return false;
  std::lock_guard<std::mutex> lock(captureMutex_);
  for (const auto& entry : handedOutStrokes_)
    if (!entry.expired()) return true;
  return !heldStrokes_.empty();
}

std::vector<std::shared_ptr<PendingStroke>> CaptureView::documentAreaBegin(const Extent& area) {
  const auto page = pageView_.lock();
  std::lock_guard<std::mutex> lock(captureMutex_);
  std::vector<std::shared_ptr<PendingStroke>> result;
  std::vector<std::shared_ptr<PendingStroke>> kept;
  for (auto& stroke : heldStrokes_) {
    if (!stroke) continue;
    if (stroke->state != PendingStrokeState::Added) {
      kept.push_back(std::move(stroke));
      continue;
    }
    const Extent c = clipped(*stroke);
    if (notInverted(c)) {
      if (overlapsWithin(c, area))
        result.push_back(std::move(stroke));
      else
        kept.push_back(std::move(stroke));
    } else if (page) {
      // Wholly outside the visible area: let it go.
      page->recycleTempRenderingId(static_cast<long long>(stroke->renderingId));
    }
  }
  heldStrokes_ = std::move(kept);
  std::vector<std::weak_ptr<PendingStroke>> handedOut;
  for (const auto& stroke : result) handedOut.push_back(stroke);
  for (const auto& entry : handedOutStrokes_) {
    const auto stroke = entry.lock();
    if (!stroke) continue;
    handedOut.push_back(stroke);
    const Extent c = clipped(*stroke);
    if (notInverted(c) && overlapsWithin(c, area)) result.push_back(stroke);
  }
  handedOutStrokes_ = std::move(handedOut);
  return result;
}

void CaptureView::draw(const Extent& area, void* context) {
  const auto page = pageView_.lock();
  if (!page) return;
  _qeReference* engine = velinor::engine::Context::raw_engine();
  if (!engine) throw std::runtime_error("Context not configured");
  page->startDraw(context);
  velinor::ink::InkStyle current{};
  bool first = true;
  std::vector<uint32_t> drawn;
  const Transform identity(1, 1, 0, 0);
  auto common = [&](const PendingStroke& s) {
    for (uint32_t id : drawn)
      if (id == s.renderingId) return;
    drawn.push_back(s.renderingId);
    if (!s.inkStyle.brush) return;
    if (first || !Utils::compareStyles(current, s.inkStyle, nullptr, ALL_STYLE_PROPERTIES)) page->styleChanged(s.inkStyle, context);
    current = s.inkStyle;
    first = false;
    if (!overlapsWithin(grownBy(s.extent, s.inkStyle.width), area)) return;
    const int32_t type = qeGetType(engine, s.stroke.reference());
    if (type < 0) velinor::engine::throw_last_error();
    if (type == QE_InkItem) {
      page->draw(static_cast<long long>(s.renderingId), s.stroke, context, identity);
      return;
    }
    const velinor::ink::InkStrokeBuilder builder(velinor::engine::adopt_reference,
                                                 velinor::engine::acquire_reference(s.stroke.reference()));
    const velinor::ink::InkStroke temporary = builder.createStroke_().get();
    page->draw(static_cast<long long>(s.renderingId), temporary, context, identity);
  };
  {
    std::lock_guard<std::mutex> lock(captureMutex_);
    for (const auto& entry : samplers_) {
      const auto sampler = entry.lock();
      if (!sampler) continue;
      const auto pending = sampler->getPendingStrokes();
      if (!pending) continue;
      for (const auto& stroke : pending->getCopyOfStrokes())
        if (stroke && nonDegenerate(stroke->extent)) common(*stroke);
    }
    for (const auto& entry : handedOutStrokes_)
      if (const auto stroke = entry.lock()) common(*stroke);
    for (const auto& stroke : heldStrokes_)
      if (stroke) common(*stroke);
  }
  page->endDraw(context);
}

velinor::ink::InkStroke CaptureView::getFittedStroke(velinor::ink::InkStroke stroke, long long renderingId,
                                                     bool lock) {
  std::unique_lock<std::mutex> guard(captureMutex_, std::defer_lock);
  if (lock) guard.lock();
  if (renderingId != -1 && renderingId == fittedRenderingId_ && !strokeFitter_.isNull())
    return strokeFitter_.createStroke_().get();
  const double displacement = strokeFitter_.isNull() ? 1.0 : strokeFitter_.getMaxPointDisplacement();
  if (guard.owns_lock()) guard.unlock();
  const velinor::ink::StrokeFitter fresh(stroke.getFormat_().get());
  fresh.setMaxPointDisplacement(displacement);
  velinor::ink::IStrokeFitter::sync_(fresh, stroke).get();
  return fresh.createStroke_().get();
}

}  // namespace atk::core
