#include "atk/core/svg_stroker.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <locale>
#include <sstream>

#include "atk/core/calligraphy.h"

namespace atk::core {

std::string formatSVGNumber(double value) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

std::string escapeXmlAttribute(const std::string& value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      default: result += c;
    }
  }
  return result;
}

namespace {

void writeNumber(std::ostream& stream, float value) { stream << static_cast<double>(value); }

}  // namespace

void PlatformPath<SVGPath>::move_to(float x, float y) {
  target_.stream << "M ";
  writeNumber(target_.stream, x);
  target_.stream << ' ';
  writeNumber(target_.stream, y);
}

void PlatformPath<SVGPath>::line_to(float x, float y) {
  target_.stream << " L ";
  writeNumber(target_.stream, x);
  target_.stream << ' ';
  writeNumber(target_.stream, y);
}

void PlatformPath<SVGPath>::quad_to(float cx, float cy, float x, float y) {
  target_.stream << " Q ";
  writeNumber(target_.stream, cx);
  target_.stream << ' ';
  writeNumber(target_.stream, cy);
  target_.stream << ' ';
  writeNumber(target_.stream, x);
  target_.stream << ' ';
  writeNumber(target_.stream, y);
}

void PlatformPath<SVGPath>::close() { target_.stream << " Z"; }

namespace {

int64_t saturatingInteger(float value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact in float; anything at or beyond it saturates.
  if (value >= 9223372036854775808.0f) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

int64_t FastSVGPathData::hundredths(float value, float origin) const {
  return saturatingInteger(std::round((value - origin) * 100.0f));
}

void FastSVGPathData::append(char command) { data.push_back(command); }

void FastSVGPathData::append(int64_t number) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  data.insert(data.end(), buffer, result.ptr);
}

namespace {

int64_t saturatingDifference(int64_t a, int64_t b) {
  int64_t result;
  if (__builtin_sub_overflow(a, b, &result))
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return result;
}

}  // namespace

void PlatformPath<FastSVGPathData>::point(char absolute, char relative, float x, float y) {
  const int64_t X = target_.hundredths(x, target_.originX), Y = target_.hundredths(y, target_.originY);
  if (target_.hasCurrentPoint) {
    target_.append(relative);
    target_.append(saturatingDifference(X, saturatingInteger(target_.lastX)));
    target_.append(',');
    target_.append(saturatingDifference(Y, saturatingInteger(target_.lastY)));
  } else {
    target_.append(absolute);
    target_.append(X);
    target_.append(',');
    target_.append(Y);
  }
  target_.lastX = static_cast<float>(X);
  target_.lastY = static_cast<float>(Y);
  target_.hasCurrentPoint = true;
}

void PlatformPath<FastSVGPathData>::quad_to(float cx, float cy, float x, float y) {
  target_.append('Q');
  target_.append(target_.hundredths(cx, target_.originX));
  target_.append(',');
  target_.append(target_.hundredths(cy, target_.originY));
  target_.append(',');
  target_.append(target_.hundredths(x, target_.originX));
  target_.append(',');
  target_.append(target_.hundredths(y, target_.originY));
  target_.hasCurrentPoint = false;
}

void PlatformPath<FastSVGPathData>::close() {
  target_.append('Z');
  target_.hasCurrentPoint = false;
}

std::string SVGStroker::viewBox(const Extent& extent) {
  const float width = extent.xmax - extent.xmin, height = extent.ymax - extent.ymin;
  originX = extent.xmin;
  originY = extent.ymin;
  if (useFastPathData)
    return "0 0 " + formatSVGNumber(width * 100.0f) + " " + formatSVGNumber(height * 100.0f);
  return formatSVGNumber(extent.xmin) + " " + formatSVGNumber(extent.ymin) + " " + formatSVGNumber(width) + " " +
         formatSVGNumber(height);
}

std::string SVGStroker::startSVG(const Extent& extent, const std::string& name1, const std::string& value1,
                                 const std::string& name2, const std::string& value2) {
  std::string text = "<svg viewBox=\"" + viewBox(extent) + "\"";
  // Plain text keeps absolute coordinates.
  if (!useFastPathData) originX = originY = 0;
  if (!name1.empty()) text += " " + name1 + "=\"" + escapeXmlAttribute(value1) + "\"";
  if (!name2.empty()) text += " " + name2 + "=\"" + escapeXmlAttribute(value2) + "\"";
  if (declareNamespaces)
    text += " xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  text += ">\n";
  return text;
}

velinor::dom::DomNode SVGStroker::createSVG(const velinor::dom::DomTree& tree, const Extent& extent) {
  const std::string box = viewBox(extent);
  velinor::dom::DomNode element = tree.createElement_("svg").get();
  element.addAttribute_(tree.createAttribute_("viewBox", box).get()).get();
  return element;
}

template <typename Target>
void SVGStroker::getSVGPathData(const Path& path, const velinor::ink::InkStyle& style,
                                PlatformPath<Target>& out) const {
  const std::vector<PointerInfo>& samples = path.samples();
  const int kind = brushKind(style.brush ? style.brush : "");
  if (kind <= 5) {
    Calligraphy calligraphy(style.width, kind, path.boundingRect(), path.strokeFinished(), true, 0, 0);
    calligraphy(samples, out);
  } else if (kind == 7) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    DynamicEnvelope(style.width * 0.5f)(samples, out);
  } else if (kind == 8) {
    quadBezierCentreLine(samples, out);
  } else {
    polylineCentreLine(samples, out);
  }
}

template void SVGStroker::getSVGPathData(const Path&, const velinor::ink::InkStyle&, PlatformPath<SVGPath>&) const;
template void SVGStroker::getSVGPathData(const Path&, const velinor::ink::InkStyle&,
                                         PlatformPath<FastSVGPathData>&) const;

std::string SVGStroker::getSVGPathData(const Path& path, const velinor::ink::InkStyle& style) const {
  if (path.empty()) return {};
  if (useFastPathData) {
    FastSVGPathData data;
    data.originX = originX;
    data.originY = originY;
    data.data.reserve(22 * path.size());
    PlatformPath<FastSVGPathData> out(data);
    getSVGPathData(path, style, out);
    return std::string(data.data.begin(), data.data.end());
  }
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  SVGPath target{stream};
  PlatformPath<SVGPath> out(target);
  getSVGPathData(path, style, out);
  return stream.str();
}

std::string SVGStroker::getSVGPath(const Path& path, const velinor::ink::InkStyle& style) const {
  return "<path d=\"" + getSVGPathData(path, style) + "\"";
}

}  // namespace atk::core
