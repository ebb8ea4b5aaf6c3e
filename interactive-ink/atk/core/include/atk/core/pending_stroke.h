// A stroke being written: the engine stroke with its style, drawn width, extent and pointer. The record and
// its constructor; the factory and the capture view belong to the editor and the rendering pipeline.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "atk/core/geometry.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/stroke.h"

namespace atk::core {

enum class PendingStrokeState : int32_t { Capturing = 0, Done = 1, Aborted = 2, Detached = 3, Added = 4 };

class CaptureView;

struct PendingStroke {
  PendingStroke() = default;
  // The width is the style's width times the brush's coefficient when the style names a brush.
  PendingStroke(int32_t index, velinor::ink::InkStroke inkStroke, std::string styleClasses, std::string style,
                const velinor::ink::InkStyle& inkStyle, const Extent& extent, PointerType pointerType,
                ButtonType buttonType, int32_t pointerId, std::string layer);

  int32_t inkSamplerId = 0;
  velinor::ink::InkStroke stroke;
  std::string styleClasses;
  std::string style;
  velinor::ink::InkStyle inkStyle{};
  float width = 0;
  Extent extent;
  PointerType pointerType = PointerType::Pen;
  ButtonType buttonType = ButtonType::Undefined;
  int32_t pointerId = -1;
  struct {
    uint32_t first = 0, second = 0;
    uint16_t third = 0;
  } stateBlock;  // meaningful in state Added only
  PendingStrokeState state = PendingStrokeState::Capturing;
  std::string layer;
  uint32_t renderingId = 0;
  std::weak_ptr<CaptureView> captureView;
};

}  // namespace atk::core
