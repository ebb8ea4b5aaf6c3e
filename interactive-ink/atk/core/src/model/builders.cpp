#include <stdexcept>

#include "atk/core/model/document.h"
#include "atk/core/model/grapheme_iterator.h"
#include "atk/core/model/layout.h"
#include "velinor/engine/input.h"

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

}  // namespace atk::core
