// How a page's millimetres are shown in view pixels: view = model × pixelsPerMm ÷ scale − offset.
// Owners write offset and scale directly, then call notify(); listeners are held weakly.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/transform.h"

namespace atk::core {

class ViewTransform;

class ViewTransformListener {
 public:
  virtual ~ViewTransformListener() = default;
  virtual void onViewTransformChanged(const ViewTransform& viewTransform, const Transform& transform) = 0;
};

class ViewTransform {
 public:
  ViewTransform(float dpiX, float dpiY);
  // Copies the four numbers; a copy has no listeners.
  ViewTransform(const ViewTransform& other);
  ViewTransform& operator=(const ViewTransform& other);
  virtual ~ViewTransform() = default;

  void addListener(const std::shared_ptr<ViewTransformListener>& listener);
  void removeListener(const std::shared_ptr<ViewTransformListener>& listener);
  void notify() const;

  // Shows the extent's whole width (less the margin) centred; the row half a millimetre below its top lands
  // at topMargin.
  static ViewTransform fitToWidth(const Extent& extent, float horizontalMargin, float topMargin, float dpiX,
                                  float dpiY, int viewWidth, int viewHeight);

  Point offset{0, 0};
  float scale = 1;
  float pixelsPerMmX = 0;
  float pixelsPerMmY = 0;

 private:
  std::vector<std::weak_ptr<ViewTransformListener>>::iterator findListener(
      const std::shared_ptr<ViewTransformListener>& listener);

  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<ViewTransformListener>> listeners_;
};

}  // namespace atk::core
