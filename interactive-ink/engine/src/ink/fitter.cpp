#include "velinor/ink/fitter.h"

#include "velinor/engine/binding.h"
#include "velinor/engine/error.h"

namespace velinor::ink {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeIStrokeFitterApi> fitterApi{QE_IStrokeFitter};

constexpr int32_t kMaxPointDisplacement = QE_StrokeFitter << 16;

}  // namespace

StrokeFitter::StrokeFitter(const InkStrokeFormat& format)
    : InkStrokeBuilder(adopt_reference,
                       create_object("StrokeFitter", QE_StrokeFitter,
                                     QeInkStrokeBuilderParameters{format.reference()})) {}
StrokeFitter::StrokeFitter(const std::string& formatText)
    : InkStrokeBuilder(adopt_reference,
                       create_object("StrokeFitter", QE_StrokeFitter,
                                     QeInkStrokeBuilderTextParameters{nullptr, formatText.data(),
                                                                      static_cast<int32_t>(formatText.size())})) {}

double StrokeFitter::getMaxPointDisplacement() const {
  double value = 0;
  _qeReference* engine = Context::raw_engine();
  if (!qeGetProperty(engine, reference(), kMaxPointDisplacement, &value, sizeof value))
    throw EngineError(qeGetError(engine));
  return value;
}

void StrokeFitter::setMaxPointDisplacement(double displacement) const {
  _qeReference* engine = Context::raw_engine();
  if (!qeSetProperty(engine, reference(), kMaxPointDisplacement, &displacement, sizeof displacement))
    throw EngineError(qeGetError(engine));
}

Expected<void> IStrokeFitter::sync_(const StrokeFitter& fitter, const InkStroke& stroke) {
  return call_static<Action>(fitterApi, "sync_", &QeIStrokeFitterApi::sync, fitter.reference(), stroke.reference());
}
Expected<InkStroke> IStrokeFitter::fit_(const InkStroke& stroke) {
  return call_static<Created<InkStroke>>(fitterApi, "fit_", &QeIStrokeFitterApi::fit, stroke.reference());
}

}  // namespace velinor::ink
