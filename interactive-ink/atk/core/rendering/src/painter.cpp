#include "atk/core/painter.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "atk/core/extracted_objects.h"
#include "atk/core/mime_type.h"
#include "atk/core/model/page.h"
#include "atk/core/numeric.h"
#include "atk/core/pdf_renderer.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"
#include "velinor/ink/glyph.h"

namespace atk::core {

namespace {

constexpr int32_t kGuideType = 3269;

// The number a text starts with (blanks and a plus sign allowed before it), 0 when none; "." always.
double leadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

uint32_t scaledAlpha(uint32_t rgba, float alpha) {
  const int32_t scaled = saturating<int32_t>(static_cast<double>(alpha * static_cast<float>(rgba & 0xFF)));
  return (rgba & 0xFFFFFF00u) | (static_cast<uint32_t>(scaled) & 0xFFu);
}

}  // namespace

GuideDash GuideDash::parse(const std::string& pattern) {
  GuideDash dash;
  const size_t at = pattern.find("dash.");
  if (at == std::string::npos) return dash;
  dash.dashed = true;
  const std::string rest = pattern.substr(at + 5);
  double* numbers[] = {&dash.dash, &dash.gap, &dash.phase};
  size_t position = 0;
  for (double* number : numbers) {
    if (position > rest.size()) break;
    const size_t comma = rest.find(',', position);
    const std::string field = rest.substr(position, comma == std::string::npos ? std::string::npos : comma - position);
    *number = leadingNumber(field);
    if (comma == std::string::npos) {
      position = rest.size() + 1;
      break;
    }
    position = comma + 1;
  }
  if (position <= rest.size()) dash.phaseIsDash = rest.compare(position, 4, "true") == 0;
  return dash;
}

Painter::Painter(std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform,
                 const Extent& extent, void* context)
    : pageView_(std::move(pageView)), viewTransform_(std::move(viewTransform)), extent_(extent), context_(context) {}

Painter::Painter(bool prepareObjects, std::shared_ptr<PageView> pageView, std::shared_ptr<ViewTransform> viewTransform,
                 const Extent& extent, void* context)
    : Painter(std::move(pageView), std::move(viewTransform), extent, context) {
  singleGlyphStrings_ = pageView_ && pageView_->forceSingleGlyphStrings();
  prepareObjects_ = prepareObjects;
}

void Painter::groupChanged(const velinor::document::LayoutGroup& group) { pageView_->groupChanged(group, context_); }

void Painter::styleChanged(const velinor::ink::InkStyle& style, int itemType) {
  transparent_ = (style.color & 0xFF) == 0;
  if (itemType != kGuideType) {
    pageView_->styleChanged(style, context_);
    return;
  }
  const std::string brush = style.brush ? style.brush : "";
  const size_t at = brush.find("dash.");
  if (at == std::string::npos) {
    guideDash_.clear();
    guideBrush_ = brush;
  } else {
    guideDash_ = brush.substr(at);
    guideBrush_ = brush.substr(0, at);
    const size_t semicolon = guideDash_.find(';');
    if (semicolon != std::string::npos) {
      guideBrush_ += guideDash_.substr(semicolon);
      guideDash_.resize(semicolon);
    }
  }
  velinor::ink::InkStyle announced = style;
  announced.brush = guideBrush_.c_str();
  pageView_->styleChanged(announced, context_);
}

void Painter::visitArc(const velinor::document::LayoutItemArc& arc) {
  pageView_->draw(arc, context_, currentTransform_);
}

void Painter::visitPoint(const velinor::document::LayoutItemPoint& point) {
  pageView_->draw(point, context_, currentTransform_);
}

void Painter::drawLine(const velinor::document::LayoutItemLine& line, float, float) {
  const velinor::ink::LineSegment segment = line.getLineSegment_().get();
  const Point from = currentTransform_.map(segment.x1, segment.y1);
  const Point to = currentTransform_.map(segment.x2, segment.y2);
  pageView_->startItem(line.getId_().get(), context_);
  const bool arrowAtStart = line.getFirstDecoration_().get() == velinor::ink::InkDecorationType::ARROW_HEAD;
  const bool arrowAtEnd = line.getLastDecoration_().get() == velinor::ink::InkDecorationType::ARROW_HEAD;
  pageView_->drawLine(from, to, context_, arrowAtStart, arrowAtEnd);
  pageView_->endItem(line.getId_().get(), context_);
}

void Painter::visitLayer(const std::string&, unsigned int backgroundColor) { pageView_->draw(backgroundColor, context_); }

void Painter::drawGuideLines(const QeGuideData& guide, const std::string& id) {
  if (transparent_) return;
  const GuideDash dash = GuideDash::parse(guideDash_);
  pageView_->startItem(id, context_);
  const bool horizontal = guide.type == QE_HORIZONTAL_LINE_SET;
  const bool vertical = guide.type == QE_VERTICAL_LINE_SET;
  const double gap = guide.spacing;
  // A gap that is not a positive number places no line; a dash that does not advance draws solid.
  const bool placeable = (horizontal || vertical) && gap > 0 && std::isfinite(gap);
  const bool dashed = dash.dashed && dash.dash + dash.gap > 0;
  if (placeable) {
    const double first = guide.origin + static_cast<double>(guide.first) * gap;
    const double last = guide.count > 0 ? first + static_cast<double>(guide.count - 1) * gap : double(FLT_MAX);
    const double windowLow = horizontal ? extent_.ymin - 1.0 : extent_.xmin - 1.0;
    const double windowHigh = horizontal ? extent_.ymax + 1.0 : extent_.xmax + 1.0;
    const float cullEdge = horizontal ? extent_.xmin - 1 : extent_.ymin - 1;
    const double lo = std::max(first, windowLow);
    const double hi = std::min(last, windowHigh);
    if (lo <= hi) {
      const uint64_t i0 = saturating<uint64_t>(std::ceil((lo - first) / gap));
      const uint64_t i1 = saturating<uint64_t>(std::floor((hi - first) / gap));
      const float start = guide.beginBound;
      const float end = guide.endBound;
      auto segment = [&](float from, float to, float at) {
        if (horizontal)
          pageView_->drawLine({from, at}, {to, at}, context_, false, false);
        else
          pageView_->drawLine({at, from}, {at, to}, context_, false, false);
      };
      for (uint64_t i = i0; i <= i1 && i >= i0; ++i) {
        const float at = static_cast<float>(first + static_cast<double>(i) * gap);
        if (!dashed) {
          segment(start, end, at);
        } else {
          float a = start;
          if (dash.phase != 0) {
            if (dash.phaseIsDash) {
              const float b = static_cast<float>(start + dash.phase * dash.dash);
              if (b > cullEdge) segment(start, b, at);
              a = static_cast<float>(b + dash.gap);
            } else {
              a = static_cast<float>(start + dash.phase * dash.gap);
            }
          }
          while (a < end && std::fabs(a - end) >= geom::EPSILON) {
            float b = static_cast<float>(a + dash.dash);
            if (b > end && std::fabs(b - end) >= geom::EPSILON) b = end;
            if (b > cullEdge) segment(a, b, at);
            const float next = static_cast<float>(b + dash.gap);
            if (!(next > a)) break;  // no progress left in float precision
            a = next;
          }
        }
        if (i == UINT64_MAX) break;
      }
    }
  }
  pageView_->endItem(id, context_);
}

void Painter::visitObject(const velinor::document::LayoutItemObject& object) {
  const velinor::document::LayoutItemObjectData data = object.getData_().get();
  visitObject(object, data.url ? data.url : "");
}

void Painter::visitObject(const velinor::document::LayoutItemObject& object, const std::string& url) {
  const velinor::document::LayoutItemObjectData data = object.getData_().get();
  const Transform combined = currentTransform_.multiplied(Transform(object.getTransform_().get()));
  pageView_->draw(object, url.c_str(), data.mimeType, {data.x, data.y, data.width, data.height}, combined, context_);
}

namespace {

template <typename Typed>
Typed as(const velinor::document::LayoutItem& item) {
  return Typed(velinor::engine::adopt_reference, velinor::engine::acquire_reference(item.reference()));
}

int32_t engineTypeOf(const velinor::document::LayoutItem& item) {
  const int32_t type = qeGetType(velinor::engine::Context::raw_engine(), item.reference());
  if (type < 0) velinor::engine::throw_last_error();
  return type;
}

}  // namespace

// Strokes, arcs, lines, points and decorations: `announce` sees the typed item first, then it is visited.
template <typename Announce>
bool Painter::visitStyledItem(const velinor::document::LayoutItem& item, int32_t type, Announce announce) {
  using namespace velinor::document;
  const auto visit = [&](auto typed, auto draw) {
    announce(typed);
    (this->*draw)(typed);
    return true;
  };
  switch (type) {
    case LayoutItemStrokeType: return visit(as<LayoutItemStroke>(item), &Painter::visitStroke);
    case LayoutItemArcType: return visit(as<LayoutItemArc>(item), &Painter::visitArc);
    case LayoutItemLineType: return visit(as<LayoutItemLine>(item), &Painter::visitLine);
    case LayoutItemPointType: return visit(as<LayoutItemPoint>(item), &Painter::visitPoint);
    case LayoutItemDecorationType: return visit(as<LayoutItemDecoration>(item), &Painter::visitDecoration);
    default: return false;
  }
}

void Painter::prepareLayout(const Selection& selection) {
  const Layout layout = selection.layout();
  const velinor::document::PageSelection selected = selection._selection();
  const velinor::document::PageSelection inLayer(selected.getPage_().get());
  const velinor::document::LayerIterator layers = layout._layout().getLayers_().get();
  while (!layers.isAtEnd_().get()) {
    const velinor::engine::EngineObject source(velinor::engine::adopt_reference,
                                               velinor::engine::acquire_reference(selected.reference()));
    inLayer.combine_(source, velinor::ink::SelectionModifier::SET).get();
    inLayer.selectLayer_(layers, velinor::ink::SelectionModifier::INTERSECTION).get();
    DetachedLayer record{layers.getId_().get(), layers.getBackgroundColor_().get(),
                         velinor::document::DetachedLayout(inLayer, false, true, singleGlyphStrings_)};
    if (prepareObjects_ && !inLayer.isEmpty_().get()) {
      const int count = record.layout.getItemCount_().get();
      for (int i = 0; i < count; ++i) {
        const velinor::document::LayoutItem item = record.layout.getItemAt_(i).get();
        if (engineTypeOf(item) == LayoutItemObjectType)
          prepareObject(layout, as<velinor::document::LayoutItemObject>(item));
      }
    }
    layers_.push_back(std::move(record));
    layers.next_().get();
  }
}

void Painter::doLayer(DetachedLayer layer) {
  visitLayer(layer.id, layer.backgroundColor);
  const velinor::document::DetachedLayout& items = layer.layout;
  const int count = items.getItemCount_().get();
  if (count == 0) return;
  int group = 0;
  auto groupRange = items.getGroupRangeAt_(group).get();
  groupChanged(items.getGroupAt_(group).get());
  int style = 0;
  auto styleRange = items.getStyleRangeAt_(style).get();
  for (int i = 0; i < count; ++i) {
    const velinor::document::LayoutItem item = items.getItemAt_(i).get();
    const int32_t type = engineTypeOf(item);
    if (groupRange.toItem < i) {
      groupRange = items.getGroupRangeAt_(++group).get();
      groupChanged(items.getGroupAt_(group).get());
    }
    bool newStyle = i == 0;
    if (styleRange.toItem < i) {
      styleRange = items.getStyleRangeAt_(++style).get();
      newStyle = true;
    }
    using namespace velinor::document;
    if (visitStyledItem(item, type, [&](const auto& typed) {
          if (newStyle) styleChanged(typed.getStyle_().get(), type);
        }))
      continue;
    switch (type) {
      case LayoutItemObjectType: visitObject(as<LayoutItemObject>(item)); break;
      case LayoutItemStringType: {
        const auto string = as<LayoutItemString>(item);
        visitString(string);
        if (newStyle) {
          const int styles = string.getStyleCount_().get();
          if (styles > 0) styleChanged(string.getStyleAt_(styles - 1).get(), type);
        }
        break;
      }
      case LayoutItemGuideType:
        // Guide items have no binding of their own yet: nothing to read their data or style with.
        break;
      default: throw std::runtime_error("something happened");
    }
  }
}

void Painter::paint(void* context, bool bracket) {
  context_ = context;
  if (bracket) pageView_->startDraw(context_);
  std::vector<DetachedLayer> layers;
  layers.swap(layers_);
  for (const DetachedLayer& layer : layers) doLayer(layer);
  layers.clear();
  pageView_->groupChanged(velinor::document::LayoutGroup(), context_);
  if (bracket) pageView_->endDraw(context_);
}

void Painter::visitStroke(const velinor::document::LayoutItemStroke& stroke) {
  pageView_->draw(stroke, context_, currentTransform_);
}

void Painter::visitString(const velinor::document::LayoutItemString& string) {
  pageView_->draw(string, context_, currentTransform_);
}

void Painter::visitDecoration(const velinor::document::LayoutItemDecoration& decoration) {
  pageView_->draw(decoration, context_, currentTransform_);
}

void Painter::visitLayoutItem(const velinor::document::LayoutItem& item, float alpha, float scale) {
  using namespace velinor::document;
  const int32_t type = engineTypeOf(item);
  if (visitStyledItem(item, type, [&](const auto& typed) {
        styleChanged(adjustedStyle(typed.getStyle_().get(), alpha, scale), type);
      }))
    return;
  switch (type) {
    case LayoutItemObjectType: visitObject(as<LayoutItemObject>(item)); return;
    case LayoutItemStringType: visitString(as<LayoutItemString>(item)); return;
    default: return;
  }
}

void PainterWithExtractedObjects::prepare(const Selection& selection) {
  Painter::prepare(selection);
  objectPaths_ = *extractedObjects_;
}

PainterWithExtractedObjects::PainterWithExtractedObjects(std::map<std::string, std::string>& extractedObjects,
                                                         std::shared_ptr<PdfRenderer> pdfRenderer,
                                                         const std::string& extractionDirectory,
                                                         const std::shared_ptr<PageView>& pageView,
                                                         std::shared_ptr<ViewTransform> viewTransform,
                                                         const Extent& extent, void* context)
    : Painter(true, pageView, std::move(viewTransform), extent, context),
      extractedObjects_(&extractedObjects),
      pdfRenderer_(std::move(pdfRenderer)),
      extractionDirectory_(extractionDirectory) {}

void PainterWithExtractedObjects::prepareObject(const Layout& layout, const velinor::document::LayoutItemObject& object) {
  const velinor::document::LayoutItemObjectData data = object.getData_().get();
  const std::string url = data.url ? data.url : "";
  const std::string mimeType = data.mimeType ? data.mimeType : "";
  if (mimeType.find("image") != std::string::npos)
    extractImage(layout, url, mimeType, extractionDirectory_, *extractedObjects_);
  if (mimeType.find(getTypeName(MimeType::PDF)) != std::string::npos && pdfRenderer_) pdfRenderer_->prepare(layout, url);
}

void PainterWithExtractedObjects::visitObject(const velinor::document::LayoutItemObject& object) {
  const velinor::document::LayoutItemObjectData data = object.getData_().get();
  const Transform combined = currentTransform_.multiplied(Transform(object.getTransform_().get()));
  const std::string url = data.url ? data.url : "";
  if (data.mimeType && getTypeName(MimeType::PDF) == data.mimeType) {
    const long long page = object.getCustomAttributeAsInt64_("pdfPageNumber", 0).get();
    const velinor::ink::Extent itemExtent = object.getExtent_().get();
    if (!pdfRenderer_) return;
    for (const auto& render : pdfRenderer_->render(pageView_, object.getUrl_().get(),
                                                   static_cast<unsigned int>(page), viewTransform_, itemExtent,
                                                   extent_)) {
      if (!render) continue;
      render->draw(pageView_, object, combined, context_);
      renders_.push_back(render);
    }
    return;
  }
  const std::string path = url.empty() ? std::string() : objectPaths_[url];
  pageView_->draw(object, path.c_str(), data.mimeType, {data.x, data.y, data.width, data.height}, combined, context_);
}

velinor::ink::InkStyle adjustedStyle(const velinor::ink::InkStyle& style, float alpha, float scale) {
  velinor::ink::InkStyle copy = style;
  if (alpha != 1) {
    copy.color = scaledAlpha(copy.color, alpha);
    copy.fillColor = scaledAlpha(copy.fillColor, alpha);
    copy.textDecorationColor = scaledAlpha(copy.textDecorationColor, alpha);
    copy.textDecorationBackgroundColor = scaledAlpha(copy.textDecorationBackgroundColor, alpha);
  }
  copy.fontSize *= scale;
  copy.fontLineHeight *= scale;
  copy.width *= scale;
  copy.textDecorationWidth *= scale;
  copy.beginArrowSize *= scale;
  copy.endArrowSize *= scale;
  return copy;
}

}  // namespace atk::core
