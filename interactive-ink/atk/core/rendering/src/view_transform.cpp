#include "atk/core/view_transform.h"

#include <cstdint>

#include "atk/core/numeric.h"

namespace atk::core {

ViewTransform::ViewTransform(float dpiX, float dpiY) : pixelsPerMmX(dpiX / 25.4f), pixelsPerMmY(dpiY / 25.4f) {}

ViewTransform::ViewTransform(const ViewTransform& other)
    : offset(other.offset), scale(other.scale), pixelsPerMmX(other.pixelsPerMmX), pixelsPerMmY(other.pixelsPerMmY) {}

ViewTransform& ViewTransform::operator=(const ViewTransform& other) {
  offset = other.offset;
  scale = other.scale;
  pixelsPerMmX = other.pixelsPerMmX;
  pixelsPerMmY = other.pixelsPerMmY;
  return *this;
}

// The entry of `listener`, erasing expired entries met on the way; end() when it is not registered.
std::vector<std::weak_ptr<ViewTransformListener>>::iterator ViewTransform::findListener(
    const std::shared_ptr<ViewTransformListener>& listener) {
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    const auto live = it->lock();
    if (!live) {
      it = listeners_.erase(it);
      continue;
    }
    if (live == listener) return it;
    ++it;
  }
  return listeners_.end();
}

void ViewTransform::addListener(const std::shared_ptr<ViewTransformListener>& listener) {
  if (!listener) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (findListener(listener) != listeners_.end()) return;
    listeners_.push_back(listener);
  }
  notify();
}

void ViewTransform::removeListener(const std::shared_ptr<ViewTransformListener>& listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = findListener(listener);
  if (found != listeners_.end()) listeners_.erase(found);
}

void ViewTransform::notify() const {
  std::vector<std::weak_ptr<ViewTransformListener>> snapshot;
  Transform transform(1, 1, 0, 0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot = listeners_;
    // The translation carries the offset with its own sign.
    transform = Transform(1 / (scale / pixelsPerMmX), 1 / (scale / pixelsPerMmY), offset.x, offset.y);
  }
  for (const auto& entry : snapshot)
    if (const auto listener = entry.lock()) listener->onViewTransformChanged(*this, transform);
}

ViewTransform ViewTransform::fitToWidth(const Extent& extent, float horizontalMargin, float topMargin, float dpiX,
                                        float dpiY, int viewWidth, int viewHeight) {
  ViewTransform view(dpiX, dpiY);
  const float kx = view.pixelsPerMmX;
  const float ky = view.pixelsPerMmY;
  const float available = static_cast<float>(static_cast<int64_t>(viewWidth) - saturating<int32_t>(horizontalMargin));
  // One millimetre of height: the extent's own height never matters.
  const float y1 = extent.ymin + 1;
  const float sw = kx * (extent.xmax - extent.xmin) / available;
  const float sh = ky * (y1 - extent.ymin) / static_cast<float>(viewHeight);
  view.scale = (sw >= sh || sw != sw || sh != sh) ? sw : sh;
  view.offset.x = (kx * (extent.xmin + extent.xmax) / view.scale - static_cast<float>(viewWidth)) * 0.5f;
  view.offset.y = (ky * (extent.ymin + y1) / view.scale - static_cast<float>(viewHeight)) * 0.5f;
  view.notify();
  view.offset = view.offset + Point{0, static_cast<float>(viewHeight) * 0.5f};
  view.offset = view.offset + Point{0, -topMargin};
  view.notify();
  return view;
}

}  // namespace atk::core
