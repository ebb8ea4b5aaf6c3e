// Ink strokes as SVG: the opening tag for a page, one path element per stroke, the closing tag.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/path.h"
#include "atk/core/stroke_outline.h"
#include "velinor/engine/dom.h"
#include "velinor/ink/geometry.h"

namespace atk::core {

// Plain path data: decimal numbers as the C %g conversion writes them.
struct SVGPath {
  std::ostream& stream;
};

// Compact path data: integer hundredths from the page origin, relative after a move or a line.
struct FastSVGPathData {
  bool hasCurrentPoint = false;
  float originX = 0, originY = 0;
  float lastX = 0, lastY = 0;
  std::vector<char> data;

  // Hundredths from the origin, saturated to 64 bits; NaN gives 0.
  int64_t hundredths(float value, float origin) const;
  void append(char command);
  void append(int64_t number);
};

template <>
class PlatformPath<SVGPath> {
 public:
  explicit PlatformPath(SVGPath& target) : target_(target) {}
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void close();

 private:
  SVGPath& target_;
};

template <>
class PlatformPath<FastSVGPathData> {
 public:
  explicit PlatformPath(FastSVGPathData& target) : target_(target) {}
  void move_to(float x, float y) { point('M', 'm', x, y); }
  void line_to(float x, float y) { point('L', 'l', x, y); }
  void quad_to(float cx, float cy, float x, float y);
  void close();

 private:
  void point(char absolute, char relative, float x, float y);
  FastSVGPathData& target_;
};

struct SVGStroker {
  bool useFastPathData;
  bool declareNamespaces;
  float originX, originY;

  std::string startSVG(const Extent& extent, const std::string& name1 = "", const std::string& value1 = "",
                       const std::string& name2 = "", const std::string& value2 = "");
  std::string endSVG() const { return "</svg>"; }
  // A new "svg" element, not attached anywhere; throws the engine's error when a DOM call fails.
  velinor::dom::DomNode createSVG(const velinor::dom::DomTree& tree, const Extent& extent);
  // "<path d=\"...\"": the caller adds its own attributes and ends the element.
  std::string getSVGPath(const Path& path, const velinor::ink::InkStyle& style) const;
  std::string getSVGPathData(const Path& path, const velinor::ink::InkStyle& style) const;

  template <typename Target>
  void getSVGPathData(const Path& path, const velinor::ink::InkStyle& style, PlatformPath<Target>& out) const;

 private:
  std::string viewBox(const Extent& extent);
};

// Numbers as the default stream formatting writes them, whatever the global locale.
std::string formatSVGNumber(double value);
// & < > " as entities.
std::string escapeXmlAttribute(const std::string& value);

}  // namespace atk::core
