#include "atk/core/page_view.h"

namespace atk::core {

std::shared_ptr<Sprite> Sprite::viewOf(const Sprite& source) {
  auto view = std::make_shared<Sprite>();
  view->x = source.x;
  view->y = source.y;
  view->width = source.width;
  view->height = source.height;
  view->extent = source.extent;
  view->surfaceTransform = source.surfaceTransform;
  view->surfaceId = source.surfaceId;
  return view;
}

void PageView::startItem(const std::string&, void*) {}
void PageView::endItem(const std::string&, void*) {}
void PageView::startDraw(void*) {}
void PageView::endDraw(void*) {}
void PageView::stylesheetChanged(const Layout&) {}
void PageView::loadImage(const char*) {}
void PageView::unloadImage(const char*) {}
bool PageView::hasCaptureLayer() { return true; }
float PageView::plateformScale() { return 1.0f; }
void PageView::setStretchedFontRenderingMode(bool, void*) {}
void PageView::saveBatch(std::shared_ptr<Sprite>, const std::string&) {}
bool PageView::forceSingleGlyphStrings() { return false; }

}  // namespace atk::core
