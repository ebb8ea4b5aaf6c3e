#include <stdexcept>

#include "item_types.h"
#include "atk/core/model/document.h"
#include "atk/core/model/grapheme_iterator.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/utils.h"
#include "atk/core/path.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"
#include "velinor/engine/input.h"
#include "velinor/ink/stroke.h"

namespace atk::core {

using velinor::ink::InkDecorationType;

namespace {
InkDecorationType arrow(bool on) { return on ? InkDecorationType::ARROW_HEAD : InkDecorationType::NONE; }
}  // namespace

velinor::document::LayoutItemLine Layout::makeLine(const Point& from, const Point& to, const std::string& classes,
                                                   const std::string& style, bool firstArrow, bool lastArrow) const {
  const velinor::ink::LineSegment segment{from.x, from.y, to.x, to.y};
  const velinor::ink::LinePrimitive line(&segment, arrow(firstArrow), arrow(lastArrow),
                                         DocumentConfiguration::CHANNEL_UNIT);
  return velinor::document::LayoutItemLine(line, _layout(), classes, style);
}

velinor::document::LayoutItemPoint Layout::makePoint(const Point& point, const std::string& classes,
                                                     const std::string& style) const {
  const velinor::ink::Point at{point.x, point.y};
  const velinor::ink::PointPrimitive primitive(&at, "mm");
  return velinor::document::LayoutItemPoint(primitive, _layout(), classes, style);
}

velinor::document::LayoutItemArc Layout::makeArc(const velinor::ink::CenterEllipticArc& arc, const std::string& classes,
                                                 const std::string& style, bool firstArrow, bool lastArrow) const {
  const velinor::ink::ArcPrimitive primitive(&arc, arrow(firstArrow), arrow(lastArrow),
                                             DocumentConfiguration::CHANNEL_UNIT);
  return velinor::document::LayoutItemArc(primitive, _layout(), classes, style);
}

velinor::document::LayoutItemArc Layout::makeArc(const Point& center, float rx, float ry, float phi, float startAngle,
                                                 float sweepAngle, const std::string& classes, const std::string& style,
                                                 bool firstArrow, bool lastArrow) const {
  const velinor::ink::CenterEllipticArc arc{center.x, center.y, rx, ry, phi, startAngle, sweepAngle};
  return makeArc(arc, classes, style, firstArrow, lastArrow);
}

namespace {
// Makes one glyph per cluster through `make(character, index)`, after checking every vector is long enough.
template <typename Make>
std::vector<velinor::ink::Glyph> glyphsOf(const std::string& label, std::initializer_list<size_t> sizes, Make&& make) {
  std::vector<velinor::ink::Glyph> glyphs;
  if (label.empty()) return glyphs;
  grapheme_iterator clusters(label);
  for (size_t size : sizes)
    if (size < clusters.count()) throw std::invalid_argument("createGlyphsFromLabel: fewer boxes than glyphs");
  for (; !clusters.atEnd(); clusters.next()) {
    const velinor::engine::InputCharacter character;
    character.addAlternate_(clusters.current(), 1.0f).get();
    glyphs.push_back(make(character, clusters.position()));
  }
  return glyphs;
}
}  // namespace

std::vector<velinor::ink::Glyph> Layout::createGlyphsFromLabel(const std::vector<velinor::ink::Parallelogram>& boxes,
                                                               const std::string& label) {
  return glyphsOf(label, {boxes.size()}, [&](const velinor::engine::InputCharacter& c, size_t i) {
    return velinor::ink::Glyph(c, &boxes[i], DocumentConfiguration::CHANNEL_UNIT);
  });
}

std::vector<velinor::ink::Glyph> Layout::createGlyphsFromLabel(const std::vector<velinor::ink::GlyphLines>& lines,
                                                               const std::vector<velinor::ink::Parallelogram>& boxes,
                                                               const std::string& label) {
  return glyphsOf(label, {lines.size(), boxes.size()}, [&](const velinor::engine::InputCharacter& c, size_t i) {
    return velinor::ink::Glyph(c, &boxes[i], &lines[i], DocumentConfiguration::CHANNEL_UNIT);
  });
}

std::vector<velinor::ink::Glyph> Layout::createGlyphsFromLabel(const std::vector<velinor::ink::Parallelogram>& boxes,
                                                               const std::vector<velinor::ink::GlyphSlices>& slices,
                                                               const std::string& label) {
  return glyphsOf(label, {boxes.size(), slices.size()}, [&](const velinor::engine::InputCharacter& c, size_t i) {
    return velinor::ink::InkFactories::createGlyph(c, &boxes[i], &slices[i], DocumentConfiguration::CHANNEL_UNIT);
  });
}

std::vector<velinor::ink::Glyph> Layout::createGlyphsFromLabel(const std::vector<velinor::ink::GlyphLines>& lines,
                                                               const std::vector<velinor::ink::Parallelogram>& boxes,
                                                               const std::vector<velinor::ink::GlyphSlices>& slices,
                                                               const std::string& label) {
  return glyphsOf(label, {lines.size(), boxes.size(), slices.size()},
                  [&](const velinor::engine::InputCharacter& c, size_t i) {
                    return velinor::ink::InkFactories::createGlyph(c, &boxes[i], &lines[i], &slices[i],
                                                                    DocumentConfiguration::CHANNEL_UNIT);
                  });
}

velinor::document::LayoutItemStroke Layout::makeStroke(const velinor::ink::InkStroke& stroke,
                                                       const std::string& classes, const std::string& style) const {
  return velinor::document::LayoutItemStroke(stroke, _layout(), classes, style);
}

velinor::document::LayoutItemStroke Layout::makeStroke(const Path& path, const std::string& classes,
                                                       const std::string& style) const {
  velinor::ink::InkStrokeBuilder builder(DocumentConfiguration::inkStrokeFormat());
  for (const PointerInfo& p : path.samples())
    builder.addSample("FFFJ", double(p.x), double(p.y), double(p.pressure), static_cast<long long>(p.timestamp));
  return makeStroke(builder.createStroke_().get(), classes, style);
}

velinor::document::LayoutItemString Layout::makeString(const velinor::ink::Glyph& glyph, const std::string& classes,
                                                       const std::string& style) const {
  return velinor::document::LayoutItemString(glyph, _layout(), classes, style);
}

namespace {
constexpr int32_t kStroke = 3264, kArc = 3265, kLine = 3266, kPoint = 3267, kObject = 3268, kString = 3270,
                  kDecoration = 3271;

using detail::as;

bool isArrow(InkDecorationType type) { return type == InkDecorationType::ARROW_HEAD; }
}  // namespace

bool Layout::itemCanBeDetached(const velinor::document::LayoutItem& item) {
  switch (detail::itemType(item)) {
    case kObject:
    case kDecoration: return false;
    case kString: return as<velinor::document::LayoutItemString>(item).getGlyphCount_().get() == 1;
    default: return true;
  }
}

velinor::document::LayoutItem Layout::detach(const velinor::document::LayoutItem& item, const std::string& classes,
                                             const std::string& style) const {
  switch (detail::itemType(item)) {
    case kStroke: {
      const velinor::ink::InkStroke stroke = as<velinor::document::LayoutItemStroke>(item).getInkStroke_().get();
      return makeStroke(Utils::extract_path(stroke, true), classes, style);
    }
    case kArc: {
      const auto arc = as<velinor::document::LayoutItemArc>(item);
      return makeArc(arc.getCenterParametrization_().get(), classes, style, isArrow(arc.getFirstDecoration_().get()),
                     isArrow(arc.getLastDecoration_().get()));
    }
    case kLine: {
      const auto line = as<velinor::document::LayoutItemLine>(item);
      const velinor::ink::LineSegment s = line.getLineSegment_().get();
      return makeLine(Point{s.x1, s.y1}, Point{s.x2, s.y2}, classes, style, isArrow(line.getFirstDecoration_().get()),
                      isArrow(line.getLastDecoration_().get()));
    }
    case kPoint: {
      const velinor::ink::Point p = as<velinor::document::LayoutItemPoint>(item).getPoint_().get();
      return makePoint(Point{p.x, p.y}, classes, style);
    }
    case kString: {
      const auto text = as<velinor::document::LayoutItemString>(item);
      if (text.getGlyphCount_().get() != 1) return item;
      return makeString(text.getGlyphAt_(0).get(), classes, style);
    }
    default: return item;
  }
}

velinor::document::LayoutItem Layout::detach(const velinor::document::LayoutItem& item) const {
  const int32_t type = detail::itemType(item);
  switch (type) {
    case kStroke:
    case kLine:
    case kPoint: {
      const auto styled = as<velinor::document::LayoutItemStroke>(item);
      return detach(item, styled.getClasses_().get(), styled.getOverrideStyle_().get());
    }
    case kArc: {
      const auto styled = as<velinor::document::LayoutItemArc>(item);
      return detach(item, styled.getClasses_().get(), styled.getOverrideStyle_().get());
    }
    case kString: {
      const auto text = as<velinor::document::LayoutItemString>(item);
      if (text.getGlyphCount_().get() != 1) return item;
      // No override-style reader for strings in the bindings yet: the classes alone carry over.
      return detach(item, text.getStyleClassesAt_(0).get(), std::string());
    }
    default: return item;
  }
}

}  // namespace atk::core
