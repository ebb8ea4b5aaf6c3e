#include "test_page_view.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "velinor/document/primitive_items.h"
#include "velinor/ink/stroke.h"

namespace test_support {

using atk::core::Extent;
using atk::core::Transform;

namespace {

std::string describe(const Extent& e) {
  std::ostringstream out;
  out << e.xmin << "," << e.ymin << "," << e.xmax << "," << e.ymax;
  return out.str();
}

Canvas* canvasOf(void* context) { return static_cast<Canvas*>(context); }

}  // namespace

QColor toColor(uint32_t rgba) {
  return QColor(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                static_cast<int>((rgba >> 8) & 0xFF), static_cast<int>(rgba & 0xFF));
}

Canvas::Canvas(QImage& image, const QTransform& pageToPixels) : painter(&image) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setTransform(pageToPixels);
}

TestPageView::TestPageView(int width, int height, std::shared_ptr<atk::core::ViewTransform> viewTransform)
    : content(width, height, QImage::Format_ARGB32),
      capture(width, height, QImage::Format_ARGB32),
      viewTransform_(std::move(viewTransform)) {
  clearImages();
}

void TestPageView::clearImages() {
  content.fill(Qt::white);
  capture.fill(Qt::white);
}

QTransform TestPageView::pageToPixels() const {
  const auto& v = *viewTransform_;
  const double sx = v.pixelsPerMmX / v.scale;
  const double sy = v.pixelsPerMmY / v.scale;
  return QTransform(sx, 0, 0, sy, -v.offset.x, -v.offset.y);
}

void TestPageView::record(const char* name, std::string detail, void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back({name, std::move(detail), context});
}

std::vector<Call> TestPageView::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<std::string> TestPageView::callNames() const {
  std::vector<std::string> names;
  for (const Call& call : calls()) names.push_back(call.name);
  return names;
}

void TestPageView::clearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

std::vector<Invalidation> TestPageView::takeInvalidations() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Invalidation> taken;
  taken.swap(invalidations_);
  return taken;
}

bool TestPageView::awaitInvalidation(const std::function<bool(const Invalidation&)>& match,
                                     std::chrono::milliseconds timeout, std::vector<Invalidation>* taken) {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t seen = 0;
  const auto found = [&] {
    for (; seen < invalidations_.size(); ++seen)
      if (match(invalidations_[seen])) return true;
    return false;
  };
  const bool arrived = invalidated_.wait_for(lock, timeout, found);
  const size_t end = arrived ? seen + 1 : invalidations_.size();
  if (taken) taken->assign(invalidations_.begin(), invalidations_.begin() + static_cast<std::ptrdiff_t>(end));
  invalidations_.erase(invalidations_.begin(), invalidations_.begin() + static_cast<std::ptrdiff_t>(end));
  return arrived;
}

QImage TestPageView::spriteImage(int surfaceId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = sprites_.find(surfaceId);
  return found == sprites_.end() ? QImage() : found->second;
}

size_t TestPageView::liveSprites() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sprites_.size();
}

void TestPageView::paintPolyline(void* context, const std::vector<QPointF>& points,
                                 const velinor::ink::InkStyle& style) {
  if (!context || points.empty()) return;
  QPainter& painter = canvasOf(context)->painter;
  QPen pen(toColor(style.color));
  pen.setWidthF(style.width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  if (points.size() == 1)
    painter.drawPoint(points.front());
  else
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void TestPageView::draw(unsigned int color, void* context) {
  record("background", std::to_string(color), context);
  if (!context || (color & 0xFF) == 0) return;
  QPainter& painter = canvasOf(context)->painter;
  painter.save();
  painter.resetTransform();
  painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()), toColor(color));
  painter.restore();
}

void TestPageView::startItem(const std::string& id, void* context) { record("startItem", id, context); }
void TestPageView::endItem(const std::string& id, void* context) { record("endItem", id, context); }

void TestPageView::drawLine(const atk::core::Point& from, const atk::core::Point& to, void* context, bool arrowAtStart,
                            bool arrowAtEnd) {
  std::ostringstream detail;
  detail << from.x << "," << from.y << "," << to.x << "," << to.y << "," << arrowAtStart << arrowAtEnd;
  record("drawLine", detail.str(), context);
  if (context) paintPolyline(context, {QPointF(from.x, from.y), QPointF(to.x, to.y)}, canvasOf(context)->style);
}

void TestPageView::draw(const velinor::document::LayoutItemStroke& item, void* context, const Transform& transform) {
  record("drawStroke", "", context);
  if (context) paintInk(item.getInkStroke_().get(), context, transform);
}

void TestPageView::draw(long long renderingId, const velinor::ink::InkStroke& stroke, void* context,
                        const Transform& transform) {
  record("drawInkStroke", std::to_string(renderingId), context);
  if (context) paintInk(stroke, context, transform);
}

void TestPageView::paintInk(const velinor::ink::InkStroke& stroke, void* context, const Transform& transform) {
  const int count = stroke.getSampleCount_().get();
  std::vector<velinor::ink::Point> samples(static_cast<size_t>(count));
  if (count > 0) stroke.getPoints_(0, count, samples.data()).get();
  std::vector<QPointF> points;
  for (const auto& s : samples) {
    const atk::core::Point p = transform.map(s.x, s.y);
    points.emplace_back(p.x, p.y);
  }
  paintPolyline(context, points, canvasOf(context)->style);
}

void TestPageView::recycleTempRenderingId(long long renderingId) { record("recycle", std::to_string(renderingId)); }

void TestPageView::draw(const velinor::document::LayoutItemArc&, void* context, const Transform&) {
  record("drawArc", "", context);
}
void TestPageView::draw(const velinor::document::LayoutItemPoint&, void* context, const Transform&) {
  record("drawPoint", "", context);
}
void TestPageView::draw(const velinor::document::LayoutItemString&, void* context, const Transform&) {
  record("drawString", "", context);
}
void TestPageView::draw(const velinor::document::LayoutItemObject&, const char* url, const char* mimeType,
                        const velinor::ink::Rectangle&, const Transform&, void* context) {
  record("drawObject", std::string(url ? url : "") + "|" + (mimeType ? mimeType : "(null)"), context);
}

void TestPageView::draw(const atk::core::Rectangle& r, void* context) {
  std::ostringstream detail;
  detail << r.x << "," << r.y << "," << r.width << "," << r.height;
  record("drawRectangle", detail.str(), context);
  if (!context) return;
  const auto& style = canvasOf(context)->style;
  paintPolyline(context,
                {QPointF(r.x, r.y), QPointF(r.x + r.width, r.y), QPointF(r.x + r.width, r.y + r.height),
                 QPointF(r.x, r.y + r.height), QPointF(r.x, r.y)},
                style);
}

void TestPageView::draw(const velinor::document::LayoutItemDecoration&, void* context, const Transform&) {
  record("drawDecoration", "", context);
}

void TestPageView::drawSelection(const atk::core::Path& path, void* context) {
  record("drawSelection", std::to_string(path.size()), context);
}

void TestPageView::draw(const atk::core::Path& path, float width, const velinor::ink::InkStyle& style, unsigned int,
                        float alpha, bool, void* context) {
  record("drawPath", std::to_string(path.size()), context);
  velinor::ink::InkStyle painted = style;
  painted.width = width;
  const uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * float(painted.color & 0xFF)));
  painted.color = (painted.color & 0xFFFFFF00u) | a;
  std::vector<QPointF> points;
  for (const auto& s : path.samples()) points.emplace_back(s.x, s.y);
  paintPolyline(context, points, painted);
}

void TestPageView::draw(std::shared_ptr<atk::core::Sprite> sprite, const Transform& transform, float alpha,
                        void* context) {
  record("drawSprite", sprite ? std::to_string(sprite->surfaceId) : "null", context);
  if (!sprite || !context) return;
  const QImage image = spriteImage(sprite->surfaceId);
  if (image.isNull()) return;
  const Extent target = atk::core::mapped(atk::core::mapped(sprite->extent, sprite->transform), transform);
  QPainter& painter = canvasOf(context)->painter;
  painter.save();
  painter.setOpacity(alpha);
  const QRectF to(target.xmin, target.ymin, target.xmax - target.xmin, target.ymax - target.ymin);
  // The sprite's region of its surface (model units from the surface's corner), when it names one.
  const double sx = sprite->surfaceTransform.m00, sy = sprite->surfaceTransform.m11;
  if (std::isfinite(sprite->width) && std::isfinite(sprite->height))
    painter.drawImage(to, image, QRectF(sprite->x * sx, sprite->y * sy, sprite->width * sx, sprite->height * sy));
  else
    painter.drawImage(to, image);
  painter.restore();
}

void TestPageView::groupChanged(const velinor::document::LayoutGroup&, void* context) {
  record("groupChanged", "", context);
}

void TestPageView::styleChanged(const velinor::ink::InkStyle& style, void* context) {
  record("styleChanged", style.brush ? style.brush : "", context);
  if (context) canvasOf(context)->style = style;
}

void TestPageView::alphaOverride(float alpha, void* context) { record("alphaOverride", std::to_string(alpha), context); }
void TestPageView::startDraw(void* context) { record("startDraw", "", context); }
void TestPageView::endDraw(void* context) { record("endDraw", "", context); }

void TestPageView::pushClip(const Extent& extent, void* context) {
  record("pushClip", describe(extent), context);
  if (!context) return;
  QPainter& painter = canvasOf(context)->painter;
  painter.save();
  painter.setClipRect(QRectF(extent.xmin, extent.ymin, extent.xmax - extent.xmin, extent.ymax - extent.ymin),
                      Qt::IntersectClip);
}

void TestPageView::popClip(void* context) {
  record("popClip", "", context);
  if (context) canvasOf(context)->painter.restore();
}

void TestPageView::invalidate(atk::core::InvalidateType type) {
  record("invalidateAll", std::to_string(type));
  std::lock_guard<std::mutex> lock(mutex_);
  invalidations_.push_back({atk::core::EXTENT_PLANE, type, true});
  invalidated_.notify_all();
}

void TestPageView::invalidate(const Extent& extent, atk::core::InvalidateType type) {
  if (extent.xmin > extent.xmax || extent.ymin > extent.ymax) return;
  record("invalidate", describe(extent) + "|" + std::to_string(type));
  std::lock_guard<std::mutex> lock(mutex_);
  invalidations_.push_back({extent, type, false});
  invalidated_.notify_all();
}

std::shared_ptr<atk::core::Sprite> TestPageView::createOffscreenRender(const Extent& extent, bool,
                                                                       const Transform& transform) {
  record("createOffscreenRender", describe(extent));
  if (refuseSprites) return nullptr;
  const double w = std::ceil((extent.xmax - extent.xmin) * transform.m00);
  const double h = std::ceil((extent.ymax - extent.ymin) * transform.m11);
  if (!(w >= 1 && h >= 1 && w < 16384 && h < 16384)) return nullptr;
  auto sprite = std::make_shared<atk::core::Sprite>();
  sprite->width = extent.xmax - extent.xmin;
  sprite->height = extent.ymax - extent.ymin;
  sprite->extent = extent;
  sprite->surfaceTransform = transform;
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  std::lock_guard<std::mutex> lock(mutex_);
  sprite->surfaceId = nextSurface_++;
  sprites_.emplace(sprite->surfaceId, std::move(image));
  return sprite;
}

void TestPageView::releaseOffscreenRender(std::shared_ptr<atk::core::Sprite> sprite) {
  record("releaseOffscreenRender", sprite ? std::to_string(sprite->surfaceId) : "null");
  if (!sprite) return;
  std::lock_guard<std::mutex> lock(mutex_);
  sprites_.erase(sprite->surfaceId);
}

void* TestPageView::createDrawingContext(std::shared_ptr<atk::core::Sprite> sprite, const Extent& extent,
                                         const Transform& transform, unsigned int) {
  record("createDrawingContext", describe(extent));
  if (!sprite) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = sprites_.find(sprite->surfaceId);
  if (found == sprites_.end()) return nullptr;
  const QTransform toSurface(transform.m00, 0, 0, transform.m11, -sprite->extent.xmin * transform.m00,
                             -sprite->extent.ymin * transform.m11);
  return new Canvas(found->second, toSurface);
}

void TestPageView::releaseDrawingContext(std::shared_ptr<atk::core::Sprite>, void** context) {
  record("releaseDrawingContext", "");
  if (!context) return;
  delete canvasOf(*context);
  *context = nullptr;
}

}  // namespace test_support
