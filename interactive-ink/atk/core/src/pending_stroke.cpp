#include "atk/core/pending_stroke.h"

#include "atk/core/stroker.h"

namespace atk::core {

PendingStroke::PendingStroke(int32_t index, velinor::ink::InkStroke inkStroke, std::string classes,
                             std::string inlineStyle, const velinor::ink::InkStyle& resolved, const Extent& box,
                             PointerType pointer, ButtonType button, int32_t id, std::string strokeLayer)
    : inkSamplerId(index),
      stroke(std::move(inkStroke)),
      styleClasses(std::move(classes)),
      style(std::move(inlineStyle)),
      inkStyle(resolved),
      width(resolved.brush && *resolved.brush ? resolved.width * Stroker::getBrushWidthCoef(resolved.brush)
                                              : resolved.width),
      extent(box),
      pointerType(pointer),
      buttonType(button),
      pointerId(id),
      layer(std::move(strokeLayer)) {}

}  // namespace atk::core
