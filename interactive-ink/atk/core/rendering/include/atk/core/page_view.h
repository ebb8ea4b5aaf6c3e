// The abstract render target: everything the pipeline draws goes through it, in page coordinates. The host's
// view implements it; the pipeline never paints pixels itself.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "atk/core/geometry.h"
#include "atk/core/path.h"
#include "atk/core/transform.h"
#include "velinor/ink/geometry.h"

namespace velinor::ink {
class InkStroke;
}
namespace velinor::document {
class LayoutGroup;
class LayoutItemStroke;
class LayoutItemArc;
class LayoutItemPoint;
class LayoutItemString;
class LayoutItemObject;
class LayoutItemDecoration;
}  // namespace velinor::document

namespace atk::core {

class Layout;

// Layers of the view to redraw, as a bit set.
enum InvalidateType : uint32_t {
  InvalidateContent = 1,  // layout items and temporaries
  InvalidateCapture = 4,  // strokes being written
  InvalidateAll = 15,
};

// Engine type identifiers of layout items.
enum LayoutItemTypeId : int32_t {
  LayoutItemStrokeType = 3264,
  LayoutItemArcType = 3265,
  LayoutItemLineType = 3266,
  LayoutItemPointType = 3267,
  LayoutItemObjectType = 3268,
  LayoutItemGuideType = 3269,
  LayoutItemStringType = 3270,
  LayoutItemDecorationType = 3271,
};

// One offscreen surface of the render target.
struct Sprite {
  Sprite() = default;
  // A view of another sprite's surface: same region, extent and surface, placed and tinted afresh.
  static std::shared_ptr<Sprite> viewOf(const Sprite& source);

  float x = 0;
  float y = 0;
  float width = std::numeric_limits<float>::quiet_NaN();
  float height = std::numeric_limits<float>::quiet_NaN();
  Extent extent = EXTENT_EMPTY;
  Transform transform{1, 1, 0, 0};
  Transform surfaceTransform{1, 1, 0, 0};
  uint32_t color = 0xFFFFFFFF;
  int32_t surfaceId = 0;
};

class PageView {
 public:
  virtual ~PageView() = default;
  // A layer's background colour (RGBA); alpha 0 draws nothing.
  virtual void draw(unsigned int color, void* context) = 0;
  virtual void startItem(const std::string& id, void* context);
  virtual void endItem(const std::string& id, void* context);
  virtual void drawLine(const Point& from, const Point& to, void* context, bool arrowAtStart, bool arrowAtEnd) = 0;
  virtual void draw(const velinor::document::LayoutItemStroke& stroke, void* context, const Transform& transform) = 0;
  // A stroke outside the layout; the id lets the target cache what it built for it.
  virtual void draw(long long renderingId, const velinor::ink::InkStroke& stroke, void* context,
                    const Transform& transform) = 0;
  virtual void recycleTempRenderingId(long long renderingId) = 0;
  virtual void draw(const velinor::document::LayoutItemArc& arc, void* context, const Transform& transform) = 0;
  virtual void draw(const velinor::document::LayoutItemPoint& point, void* context, const Transform& transform) = 0;
  virtual void draw(const velinor::document::LayoutItemString& string, void* context, const Transform& transform) = 0;
  // A null mime type draws nothing.
  virtual void draw(const velinor::document::LayoutItemObject& object, const char* url, const char* mimeType,
                    const velinor::ink::Rectangle& rectangle, const Transform& transform, void* context) = 0;
  virtual void draw(const Rectangle& rectangle, void* context) = 0;
  virtual void draw(const velinor::document::LayoutItemDecoration& decoration, void* context,
                    const Transform& transform) = 0;
  virtual void drawSelection(const Path& path, void* context) = 0;
  virtual void draw(const Path& path, float width, const velinor::ink::InkStyle& style, unsigned int flags,
                    float alpha, bool option, void* context) = 0;
  virtual void draw(std::shared_ptr<Sprite> sprite, const Transform& transform, float alpha, void* context) = 0;
  virtual void groupChanged(const velinor::document::LayoutGroup& group, void* context) = 0;
  virtual void styleChanged(const velinor::ink::InkStyle& style, void* context) = 0;
  virtual void alphaOverride(float alpha, void* context) = 0;
  virtual void startDraw(void* context);
  virtual void endDraw(void* context);
  virtual void pushClip(const Extent& extent, void* context) = 0;
  virtual void popClip(void* context) = 0;
  virtual void stylesheetChanged(const Layout& layout);
  virtual void invalidate(InvalidateType type) = 0;
  // An inverted extent is ignored.
  virtual void invalidate(const Extent& extent, InvalidateType type) = 0;
  virtual void loadImage(const char* path);
  virtual void unloadImage(const char* path);
  virtual bool hasCaptureLayer();
  // Empty when offscreen rendering is unavailable: the caller then draws directly.
  virtual std::shared_ptr<Sprite> createOffscreenRender(const Extent& extent, bool option,
                                                         const Transform& transform) = 0;
  virtual void releaseOffscreenRender(std::shared_ptr<Sprite> sprite) = 0;
  // Null when the sprite cannot be drawn into.
  virtual void* createDrawingContext(std::shared_ptr<Sprite> sprite, const Extent& extent, const Transform& transform,
                                     unsigned int flags) = 0;
  virtual void releaseDrawingContext(std::shared_ptr<Sprite> sprite, void** context) = 0;
  virtual float plateformScale();
  virtual void setStretchedFontRenderingMode(bool enabled, void* context);
  virtual void saveBatch(std::shared_ptr<Sprite> sprite, const std::string& name);
  virtual bool forceSingleGlyphStrings();
};

}  // namespace atk::core
