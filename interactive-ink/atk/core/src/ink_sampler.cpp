#include "atk/core/ink_sampler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "atk/core/model/document.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"

namespace atk::core {

using velinor::engine::EngineError;

// ---- pending-stroke list

std::shared_ptr<PendingStroke> SynchronizedPendingStrokes::copyOf(const PendingStroke& stroke) {
  auto copy = std::make_shared<PendingStroke>(stroke);
  copy->captureView.reset();
  if (copy->state != PendingStrokeState::Added) copy->stateBlock = {};
  return copy;
}

bool SynchronizedPendingStrokes::hasStroke(unsigned index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return at(index) != nullptr;
}

void SynchronizedPendingStrokes::setStroke(unsigned index, std::shared_ptr<PendingStroke> stroke) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= strokes_.size()) strokes_.resize(size_t{index} + 1);
  strokes_[index] = std::move(stroke);
}

velinor::ink::InkStroke SynchronizedPendingStrokes::getStroke(unsigned index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PendingStroke* slot = at(index);
  return slot ? slot->stroke : velinor::ink::InkStroke();
}

void SynchronizedPendingStrokes::updateStroke(unsigned index, velinor::ink::InkStroke stroke) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (PendingStroke* slot = at(index)) slot->stroke = std::move(stroke);
}

void SynchronizedPendingStrokes::updateState(unsigned index, PendingStrokeState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (PendingStroke* slot = at(index)) slot->state = state;
}

void SynchronizedPendingStrokes::setStrokeLayer(unsigned index, const std::string& layer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (PendingStroke* slot = at(index)) slot->layer = layer;
}

void SynchronizedPendingStrokes::updateExtent(unsigned index, int sampleIndex, float halfWidth) {
  std::lock_guard<std::mutex> lock(mutex_);
  PendingStroke* slot = at(index);
  if (!slot) return;
  velinor::ink::Point point{};
  slot->stroke.getPoints_(sampleIndex, 1, &point).get();
  Extent& e = slot->extent;
  e.xmin = std::min(e.xmin, point.x - halfWidth);
  e.ymin = std::min(e.ymin, point.y - halfWidth);
  e.xmax = std::max(e.xmax, point.x + halfWidth);
  e.ymax = std::max(e.ymax, point.y + halfWidth);
}

std::shared_ptr<PendingStroke> SynchronizedPendingStrokes::detachStroke(unsigned index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= strokes_.size() || !strokes_[index]) return nullptr;
  strokes_[index]->state = PendingStrokeState::Detached;
  return strokes_[index];
}

std::shared_ptr<PendingStroke> SynchronizedPendingStrokes::removeStroke(unsigned index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= strokes_.size()) return nullptr;
  return std::exchange(strokes_[index], nullptr);
}

uint32_t SynchronizedPendingStrokes::getRenderingId(unsigned index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PendingStroke* slot = at(index);
  return slot ? slot->renderingId : 0xFFFFFFFFu;
}

int32_t SynchronizedPendingStrokes::getInkSamplerId(unsigned index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PendingStroke* slot = at(index);
  return slot ? slot->inkSamplerId : -1;
}

float SynchronizedPendingStrokes::getInkWidth(unsigned index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PendingStroke* slot = at(index);
  return slot ? slot->inkStyle.width : 0.0f;
}

Extent SynchronizedPendingStrokes::getExtent(unsigned index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PendingStroke* slot = at(index);
  return slot ? slot->extent : EXTENT_EMPTY;
}

std::shared_ptr<PendingStroke> SynchronizedPendingStrokes::getCopyOfStroke(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PendingStroke* slot = index < 0 ? nullptr : at(static_cast<unsigned>(index));
  return slot ? copyOf(*slot) : nullptr;
}

std::vector<std::shared_ptr<PendingStroke>> SynchronizedPendingStrokes::getCopyOfStrokes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::shared_ptr<PendingStroke>> copies;
  for (const auto& slot : strokes_)
    if (slot) copies.push_back(copyOf(*slot));
  return copies;
}

void SynchronizedPendingStrokes::clear() {
  std::vector<std::shared_ptr<PendingStroke>> released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released.swap(strokes_);
  }
}

void SynchronizedPendingStrokes::add(std::shared_ptr<PendingStroke> stroke) {
  std::lock_guard<std::mutex> lock(mutex_);
  strokes_.push_back(std::move(stroke));
}

void SynchronizedPendingStrokes::remove(const std::shared_ptr<PendingStroke>& stroke) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase(strokes_, stroke);
}

size_t SynchronizedPendingStrokes::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count_if(strokes_.begin(), strokes_.end(), [](const auto& s) { return s != nullptr; }));
}

// ---- sampler

namespace {

using Data = InkSampler::InkSamplerData;

// The engine calls back inside our own engine call; a failure there must not unwind through its C frames.
// The first one is kept here and thrown once that call has returned.
thread_local std::exception_ptr* tFailure = nullptr;

class CallbackScope {
 public:
  CallbackScope() : outer_(tFailure) { tFailure = &failure_; }
  ~CallbackScope() { tFailure = outer_; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
  void rethrow() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::exception_ptr failure_;
  std::exception_ptr* outer_;
};

template <typename F>
void guarded(void* user, F&& body) noexcept {
  auto* data = static_cast<Data*>(user);
  if (!data) return;
  try {
    body(*data);
  } catch (...) {
    if (tFailure && !*tFailure) *tFailure = std::current_exception();
  }
}

std::vector<std::shared_ptr<InkSamplerListener>> liveListeners(Data& data) {
  std::lock_guard<std::mutex> lock(data.mutex);
  std::vector<std::shared_ptr<InkSamplerListener>> live;
  for (const auto& entry : data.listeners)
    if (auto listener = entry.lock()) live.push_back(std::move(listener));
  return live;
}

void sampleAdded(void* user, _qeReference*, int32_t strokeIndex, int32_t sampleIndex) {
  guarded(user, [&](Data& data) {
    const float half = data.inkStyle.width / 2;
    data.currentStrokeId = strokeIndex;
    const auto index = static_cast<unsigned>(strokeIndex);
    auto& list = *data.pendingStrokes;
    if (strokeIndex < 0) return;
    if (list.hasStroke(index)) {
      list.updateExtent(index, sampleIndex, half);
    } else {
      velinor::ink::InkStroke stroke = data.sampler.getStrokeAt(strokeIndex);
      velinor::ink::Point first{};
      stroke.getPoints_(0, 1, &first).get();
      auto pending = std::make_shared<PendingStroke>(
          strokeIndex, std::move(stroke), data.styleClasses, data.style, data.inkStyle,
          Extent{first.x - half, first.y - half, first.x + half, first.y + half}, data.lastPointer.pointerType,
          data.lastPointer.buttonType, data.lastPointer.pointerId, std::string());
      if ((data.inkStyle.color & 0xFFu) != 0) {
        std::shared_ptr<PendingStrokeRenderingIdProvider> provider;
        {
          std::lock_guard<std::mutex> lock(data.mutex);
          provider = data.renderingIdProvider.lock();
        }
        if (provider) pending->renderingId = provider->allocateRenderingId();
      }
      list.setStroke(index, std::move(pending));
    }
    for (const auto& listener : liveListeners(data))
      listener->onSampleAdded(list.getCopyOfStroke(strokeIndex), data.lastPointer.flags);
  });
}

void strokeDone(void* user, _qeReference*, int32_t strokeIndex) {
  guarded(user, [&](Data& data) {
    if (strokeIndex < 0) return;
    const auto index = static_cast<unsigned>(strokeIndex);
    auto& list = *data.pendingStrokes;
    list.updateState(index, PendingStrokeState::Done);
    const velinor::ink::InkStroke captured = list.getStroke(index);
    const velinor::ink::InkStroke finished = data.sampler.getStrokeAt_(strokeIndex).get();
    for (const auto& listener : liveListeners(data))
      listener->onStrokeDone(list.getCopyOfStroke(strokeIndex), captured, finished);
    // A listener may have put another stroke in place: that one stays.
    const velinor::ink::InkStroke now = list.getStroke(index);
    bool unchanged = now.isNull() && captured.isNull();
    if (!now.isNull() && !captured.isNull()) {
      _qeReference* engine = velinor::engine::Context::raw_engine();
      const int32_t same = qeIsSame(engine, now.reference(), captured.reference());
      if (same == -1) throw EngineError(qeGetError(engine));
      unchanged = same == 1;
    }
    if (unchanged) list.updateStroke(index, finished);
  });
}

void strokeDetached(void* user, _qeReference*, int32_t strokeIndex) {
  guarded(user, [&](Data& data) {
    const auto listeners = liveListeners(data);
    const bool aborted = data.aborting;
    data.aborting = false;
    const auto pending = strokeIndex < 0 ? nullptr : data.pendingStrokes->detachStroke(static_cast<unsigned>(strokeIndex));
    if (!pending) return;
    for (const auto& listener : listeners) listener->onStrokeDetached(pending, aborted);
  });
}

}  // namespace

const QeZOreSamplerListenerClient InkSampler::InkSamplerData::funcs = {nullptr, nullptr, sampleAdded, strokeDone,
                                                                       strokeDetached};

InkSampler::InkSamplerData::~InkSamplerData() {
  // A failed unregistration is dropped: nothing is left to tell.
  if (registered) (void)sampler.removeListener_(userObject);
}

InkSampler::InkSampler(const Layout& layout, velinor::gesture::InkSamplerFittingMode mode)
    : data_(std::make_shared<InkSamplerData>()) {
  InkSamplerData& data = *data_;
  data.layout = layout;
  data.fittingMode = mode;
  // A page that does not take gesture samplers (INVALID_OBJECT) gets one on its ink: the strokes are the same.
  try {
    data.sampler = velinor::gesture::InkSampler(layout._page());
  } catch (const EngineError& error) {
    if (error.code != QE_INVALID_OBJECT) throw;
    data.sampler = velinor::gesture::InkSampler(layout._ink());
  }
  data.userObject = velinor::engine::UserObject(&data, nullptr);
  const int32_t value = static_cast<int32_t>(mode);
  _qeReference* engine = velinor::engine::Context::raw_engine();
  if (!qeSetProperty(engine, data.sampler.reference(), (QE_InkSampler << 16) + 102, &value, sizeof value))
    throw EngineError(qeGetError(engine));
  data.sampler.registerDevice_(0, velinor::gesture::DeviceType::UNKNOWN, DocumentConfiguration::inkStrokeFormat())
      .get();
  data.sampler.registerPointer_(0, 0, velinor::gesture::PointerType::UNKNOWN).get();
  data.userObject.registerInterface_(QE_ZOreSamplerListener, &InkSamplerData::funcs).get();
  data.sampler.addListener_(data.userObject).get();
  data.registered = true;
}

int InkSampler::penDown(const PointerInfo& sample, const std::string& styleClasses, const std::string& style,
                        const velinor::ink::InkStyle& inkStyle) {
  InkSamplerData& data = *data_;
  const bool pen = sample.pointerType == PointerType::Pen;
  data.styleClasses = std::string(pen ? "active-pen-input" : "capacitive-pen-input") + " " + styleClasses;
  data.style = style;
  data.inkStyle = inkStyle;
  data.inkStyle.smoothing = pen ? "none" : "legacy";
  data.lastPointer = sample;
  CallbackScope scope;
  data.sampler.pointerDown(0, 0, DocumentConfiguration::POINTER_INFO_SIGNATURE, double(sample.x), double(sample.y),
                           double(sample.pressure), static_cast<long long>(sample.timestamp));
  scope.rethrow();
  return data.currentStrokeId;
}

int InkSampler::penMove(const PointerInfo& sample) {
  data_->lastPointer = sample;
  CallbackScope scope;
  data_->sampler.pointerMove(0, 0, DocumentConfiguration::POINTER_INFO_SIGNATURE, double(sample.x), double(sample.y),
                             double(sample.pressure), static_cast<long long>(sample.timestamp));
  scope.rethrow();
  return data_->currentStrokeId;
}

int InkSampler::penUp(const PointerInfo& sample) {
  data_->lastPointer = sample;
  CallbackScope scope;
  data_->sampler.pointerUp(0, 0, DocumentConfiguration::POINTER_INFO_SIGNATURE, double(sample.x), double(sample.y),
                           double(sample.pressure), static_cast<long long>(sample.timestamp));
  scope.rethrow();
  return data_->currentStrokeId;
}

int InkSampler::penAbort() {
  InkSamplerData& data = *data_;
  const int id = data.currentStrokeId;
  const auto before = data.pendingStrokes->getCopyOfStroke(id);
  data.aborting = true;
  if (before) data.pendingStrokes->updateState(static_cast<unsigned>(id), PendingStrokeState::Aborted);
  CallbackScope scope;
  const auto cancelled = data.sampler.pointerCancel_(0, 0);
  data.aborting = false;
  // A refused cancel leaves the stroke as it was.
  if (!cancelled.valid && before) data.pendingStrokes->updateState(static_cast<unsigned>(id), before->state);
  cancelled.get();
  scope.rethrow();
  // Past the end (no stroke yet) this leaves the list as it is.
  if (id >= 0) data.pendingStrokes->removeStroke(static_cast<unsigned>(id));
  return id;
}

int InkSampler::currentStrokeId() const { return data_->currentStrokeId; }

size_t InkSampler::strokeCount() const {
  return static_cast<size_t>(std::max(0, data_->sampler.getStrokeCount_().get()));
}

std::shared_ptr<PendingStroke> InkSampler::detachStrokeAt(int index) {
  CallbackScope scope;
  const auto detached = data_->sampler.detachStrokeAt_(index);
  detached.get();
  scope.rethrow();
  return index < 0 ? nullptr : data_->pendingStrokes->removeStroke(static_cast<unsigned>(index));
}

void InkSampler::setStrokeLayer(unsigned index, const std::string& layer) {
  data_->pendingStrokes->setStrokeLayer(index, layer);
}

bool InkSampler::clearStrokes() {
  CallbackScope scope;
  if (!data_->sampler.clearStrokes_().valid) return false;
  data_->pendingStrokes->clear();
  scope.rethrow();
  return true;
}

void InkSampler::setViewTransform(const Transform& transform) { data_->sampler.setViewTransform(*transform.engine()); }

velinor::gesture::InkSampler InkSampler::inkSampler() const { return data_->sampler; }

std::shared_ptr<SynchronizedPendingStrokes> InkSampler::getPendingStrokes() const { return data_->pendingStrokes; }

std::shared_ptr<PendingStroke> InkSampler::getCopyOfStroke(int index) const {
  return data_->pendingStrokes->getCopyOfStroke(index);
}

std::vector<std::shared_ptr<PendingStroke>> InkSampler::getCopyOfStrokes() const {
  return data_->pendingStrokes->getCopyOfStrokes();
}

void InkSampler::addListener(const std::shared_ptr<InkSamplerListener>& listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> lock(data_->mutex);
  auto& listeners = data_->listeners;
  for (auto it = listeners.begin(); it != listeners.end();) {
    const auto live = it->lock();
    if (!live) {
      it = listeners.erase(it);
      continue;
    }
    if (live == listener) return;
    ++it;
  }
  listeners.push_back(listener);
  if (auto provider = std::dynamic_pointer_cast<PendingStrokeRenderingIdProvider>(listener))
    data_->renderingIdProvider = provider;
}

void InkSampler::removeListener(const std::shared_ptr<InkSamplerListener>& listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> lock(data_->mutex);
  std::erase_if(data_->listeners, [&](const std::weak_ptr<InkSamplerListener>& entry) {
    const auto live = entry.lock();
    return !live || live == listener;
  });
  if (auto provider = std::dynamic_pointer_cast<PendingStrokeRenderingIdProvider>(listener))
    if (data_->renderingIdProvider.lock() == provider) data_->renderingIdProvider.reset();
}

}  // namespace atk::core
