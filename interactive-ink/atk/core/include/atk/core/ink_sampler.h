// The kit's side of pen capture: pointer samples go to the gesture module's ink sampler, whose reports come
// back (synchronously, inside the pointer call) as pending strokes kept per engine stroke index.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/ink_sampler_listener.h"
#include "atk/core/model/layout.h"
#include "atk/core/pending_stroke.h"
#include "atk/core/transform.h"
#include "velinor/engine/error.h"
#include "velinor/engine/user_object.h"
#include "velinor/gesture/sampler.h"
#include "velinor/ink/geometry.h"

namespace atk::core {

class InkSampler : public PendingStrokeSource {
 public:
  struct InkSamplerData;

  // Throws velinor::engine::EngineError when the engine refuses a step; nothing of the sampler survives.
  InkSampler(const Layout& layout, velinor::gesture::InkSamplerFittingMode mode);
  ~InkSampler() override = default;

  // Each returns the engine stroke index of the latest sample report.
  int penDown(const PointerInfo& sample, const std::string& styleClasses, const std::string& style,
              const velinor::ink::InkStyle& inkStyle);
  int penMove(const PointerInfo& sample);
  int penUp(const PointerInfo& sample);
  int penAbort();
  int currentStrokeId() const;

  // The engine sampler's count (strokes written or being written); throws on failure.
  size_t strokeCount() const override;
  std::shared_ptr<PendingStroke> detachStrokeAt(int index);
  void setStrokeLayer(unsigned index, const std::string& layer);
  // False, with the strokes kept, when the engine refuses.
  bool clearStrokes();
  void setViewTransform(const Transform& transform);
  velinor::gesture::InkSampler inkSampler() const;

  std::shared_ptr<SynchronizedPendingStrokes> getPendingStrokes() const override;
  std::shared_ptr<PendingStroke> getCopyOfStroke(int index) const;
  std::vector<std::shared_ptr<PendingStroke>> getCopyOfStrokes() const;

  void addListener(const std::shared_ptr<InkSamplerListener>& listener);
  void removeListener(const std::shared_ptr<InkSamplerListener>& listener);

 private:
  std::shared_ptr<InkSamplerData> data_;
};

struct InkSampler::InkSamplerData {
  ~InkSamplerData();

  std::mutex mutex;  // listeners and renderingIdProvider
  Layout layout;
  velinor::gesture::InkSampler sampler;
  velinor::engine::UserObject userObject;
  std::vector<std::weak_ptr<InkSamplerListener>> listeners;
  std::weak_ptr<PendingStrokeRenderingIdProvider> renderingIdProvider;
  int32_t currentStrokeId = 0;
  bool aborting = false;
  std::string styleClasses;
  std::string style;
  velinor::ink::InkStyle inkStyle{};
  PointerInfo lastPointer;
  velinor::gesture::InkSamplerFittingMode fittingMode = velinor::gesture::InkSamplerFittingMode::NO_FITTING;
  std::shared_ptr<SynchronizedPendingStrokes> pendingStrokes = std::make_shared<SynchronizedPendingStrokes>();
  bool registered = false;

  static const QeZOreSamplerListenerClient funcs;
};

}  // namespace atk::core
