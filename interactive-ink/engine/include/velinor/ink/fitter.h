// The stroke fitter: a stroke builder whose strokes are the fitted, smoothed form of the samples fed to it.
#pragma once

#include <string>

#include "velinor/engine/expected.h"
#include "velinor/ink/stroke.h"

namespace velinor::ink {

// Answers the stroke and stroke-builder reads and writes of InkStrokeBuilder.
class StrokeFitter : public InkStrokeBuilder {
 public:
  using InkStrokeBuilder::InkStrokeBuilder;
  // Throw "<CODE>: StrokeFitter: <text>" when the engine refuses.
  explicit StrokeFitter(const InkStrokeFormat& format);
  explicit StrokeFitter(const std::string& formatText);

  // How far a fitted point may stray from the samples (1.0 until set). Throw the engine's code alone.
  double getMaxPointDisplacement() const;
  void setMaxPointDisplacement(double displacement) const;
};

// Interface 3179. Throws std::runtime_error without a configured context.
struct IStrokeFitter {
  // Feeds the fitter the samples of the stroke it does not have yet.
  static engine::Expected<void> sync_(const StrokeFitter& fitter, const InkStroke& stroke);
  // The fitted form of a whole stroke.
  static engine::Expected<InkStroke> fit_(const InkStroke& stroke);
};

}  // namespace velinor::ink
