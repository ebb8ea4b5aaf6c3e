// What a page controller tells the parts that follow its page: lock and visibility state, content size and
// viewport requests.
#pragma once

#include "atk/core/geometry.h"

namespace atk::core {

class PageStateListener {
 public:
  virtual ~PageStateListener() = default;
  virtual void pageStateChanged(bool locked, bool visible, bool active) = 0;
  virtual void contentSizeChanged(const Extent& extent) = 0;
  virtual void initViewportRequested(float x, float y, float scale) = 0;
  virtual void updateViewportRequested(float x, float y, float scale) = 0;
};

}  // namespace atk::core
