// A stroke being written: the engine stroke with its style, extent and pointer. Only the record; its
// factory, states and capture view belong to the editor.
#pragma once

#include <cstdint>
#include <string>

#include "atk/core/geometry.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/stroke.h"

namespace atk::core {

struct PendingStroke {
  int64_t index = 0;
  velinor::ink::InkStroke stroke;
  std::string styleClasses;
  std::string style;
  velinor::ink::InkStyle inkStyle{};
  float width = 0;
  Extent extent;
  PointerType pointerType = PointerType::Pen;
  ButtonType buttonType = ButtonType::Undefined;
  int32_t pointerId = -1;
  std::string layer;
  int32_t renderingId = 0;
};

}  // namespace atk::core
