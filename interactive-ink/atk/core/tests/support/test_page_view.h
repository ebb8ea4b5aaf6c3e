// The tests' render target: records every call and paints strokes, lines, rectangles and sprites with QPainter
// into two images (content and capture), mapping page millimetres through its view transform. Sprites are
// images of their own. Drawing contexts are Canvas records made by the host side of the test.
#pragma once

#include <QImage>
#include <QPainter>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "atk/core/page_view.h"
#include "atk/core/view_transform.h"

namespace test_support {

struct Call {
  std::string name;
  std::string detail;
  void* context = nullptr;
};

struct Invalidation {
  atk::core::Extent extent;
  uint32_t type;
  bool whole;
};

// A painter on one image with the page-to-pixel transform it draws with.
struct Canvas {
  Canvas(QImage& image, const QTransform& pageToPixels);
  QPainter painter;
  velinor::ink::InkStyle style{};
};

class TestPageView : public atk::core::PageView {
 public:
  TestPageView(int width, int height, std::shared_ptr<atk::core::ViewTransform> viewTransform);

  QImage content;
  QImage capture;
  bool refuseSprites = false;
  bool captureLayer = true;

  // Page millimetres to view pixels, as the view transform says now.
  QTransform pageToPixels() const;
  // Fresh contexts on the two images (the caller deletes them, painting ends then).
  std::unique_ptr<Canvas> contentCanvas() { return std::make_unique<Canvas>(content, pageToPixels()); }
  std::unique_ptr<Canvas> captureCanvas() { return std::make_unique<Canvas>(capture, pageToPixels()); }
  void clearImages();

  std::vector<Call> calls() const;
  std::vector<std::string> callNames() const;
  void clearCalls();
  std::vector<Invalidation> takeInvalidations();
  // Waits (bounded) until an invalidation matching the test arrives; takes everything received up to it.
  bool awaitInvalidation(const std::function<bool(const Invalidation&)>& match, std::chrono::milliseconds timeout,
                         std::vector<Invalidation>* taken = nullptr);
  QImage spriteImage(int surfaceId) const;
  size_t liveSprites() const;

  void draw(unsigned int color, void* context) override;
  void startItem(const std::string& id, void* context) override;
  void endItem(const std::string& id, void* context) override;
  void drawLine(const atk::core::Point& from, const atk::core::Point& to, void* context, bool arrowAtStart,
                bool arrowAtEnd) override;
  void draw(const velinor::document::LayoutItemStroke& stroke, void* context,
            const atk::core::Transform& transform) override;
  void draw(long long renderingId, const velinor::ink::InkStroke& stroke, void* context,
            const atk::core::Transform& transform) override;
  void recycleTempRenderingId(long long renderingId) override;
  void draw(const velinor::document::LayoutItemArc& arc, void* context, const atk::core::Transform& transform) override;
  void draw(const velinor::document::LayoutItemPoint& point, void* context,
            const atk::core::Transform& transform) override;
  void draw(const velinor::document::LayoutItemString& string, void* context,
            const atk::core::Transform& transform) override;
  void draw(const velinor::document::LayoutItemObject& object, const char* url, const char* mimeType,
            const velinor::ink::Rectangle& rectangle, const atk::core::Transform& transform, void* context) override;
  void draw(const atk::core::Rectangle& rectangle, void* context) override;
  void draw(const velinor::document::LayoutItemDecoration& decoration, void* context,
            const atk::core::Transform& transform) override;
  void drawSelection(const atk::core::Path& path, void* context) override;
  void draw(const atk::core::Path& path, float width, const velinor::ink::InkStyle& style, unsigned int flags,
            float alpha, bool option, void* context) override;
  void draw(std::shared_ptr<atk::core::Sprite> sprite, const atk::core::Transform& transform, float alpha,
            void* context) override;
  void groupChanged(const velinor::document::LayoutGroup& group, void* context) override;
  void styleChanged(const velinor::ink::InkStyle& style, void* context) override;
  void alphaOverride(float alpha, void* context) override;
  void startDraw(void* context) override;
  void endDraw(void* context) override;
  void pushClip(const atk::core::Extent& extent, void* context) override;
  void popClip(void* context) override;
  void invalidate(atk::core::InvalidateType type) override;
  void invalidate(const atk::core::Extent& extent, atk::core::InvalidateType type) override;
  bool hasCaptureLayer() override { return captureLayer; }
  std::shared_ptr<atk::core::Sprite> createOffscreenRender(const atk::core::Extent& extent, bool option,
                                                           const atk::core::Transform& transform) override;
  void releaseOffscreenRender(std::shared_ptr<atk::core::Sprite> sprite) override;
  void* createDrawingContext(std::shared_ptr<atk::core::Sprite> sprite, const atk::core::Extent& extent,
                             const atk::core::Transform& transform, unsigned int flags) override;
  void releaseDrawingContext(std::shared_ptr<atk::core::Sprite> sprite, void** context) override;

  // The samples of an ink stroke as a polyline in the context's current style.
  void paintInk(const velinor::ink::InkStroke& stroke, void* context, const atk::core::Transform& transform);
  // Paints a polyline of page points with a style on a context (strokes and paths share it).
  void paintPolyline(void* context, const std::vector<QPointF>& points, const velinor::ink::InkStyle& style);

 private:
  void record(const char* name, std::string detail, void* context = nullptr);

  std::shared_ptr<atk::core::ViewTransform> viewTransform_;
  mutable std::mutex mutex_;
  std::condition_variable invalidated_;
  std::vector<Call> calls_;
  std::vector<Invalidation> invalidations_;
  std::map<int, QImage> sprites_;
  int nextSurface_ = 1;
};

QColor toColor(uint32_t rgba);

}  // namespace test_support
