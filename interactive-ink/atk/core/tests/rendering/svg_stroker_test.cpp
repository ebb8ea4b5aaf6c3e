#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "atk/core/svg_stroker.h"
#include "model_engine.h"

namespace {

using atk::core::FastSVGPathData;
using atk::core::PlatformPath;
using atk::core::SVGStroker;

const atk::core::Extent kPage{10, 20, 110, 70};

SVGStroker stroker(bool compact, bool namespaces = false) { return SVGStroker{compact, namespaces, 0, 0}; }

velinor::ink::InkStyle style(const char* brush, float width = 1) {
  velinor::ink::InkStyle result{};
  result.brush = brush;
  result.width = width;
  return result;
}

atk::core::Path path(std::initializer_list<std::pair<float, float>> points) {
  atk::core::Path result;
  for (const auto& [x, y] : points) {
    if (result.empty())
      result.startAt(x, y);
    else
      result.lineTo(x, y);
  }
  return result;
}

TEST(SVGStroker, OpeningAndClosingTags) {
  SVGStroker compact = stroker(true);
  EXPECT_EQ(compact.startSVG(kPage), "<svg viewBox=\"0 0 10000 5000\">\n");
  EXPECT_EQ(compact.originX, 10.0f);
  EXPECT_EQ(compact.originY, 20.0f);
  SVGStroker plain = stroker(false);
  EXPECT_EQ(plain.startSVG(kPage, "", "ignored", "class", "page"),
            "<svg viewBox=\"10 20 100 50\" class=\"page\">\n");
  EXPECT_EQ(plain.originX, 0.0f);
  SVGStroker declared = stroker(false, true);
  EXPECT_EQ(declared.startSVG(kPage, "id", "a\"b<&>"),
            "<svg viewBox=\"10 20 100 50\" id=\"a&quot;b&lt;&amp;&gt;\" xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n");
  EXPECT_EQ(plain.endSVG(), "</svg>");
  // A wide page's hundredfold width is formatted like any number.
  EXPECT_EQ(stroker(true).startSVG({0, 0, 10000, 10}), "<svg viewBox=\"0 0 1e+06 1000\">\n");
}

TEST(SVGStroker, NumbersIgnoreTheGlobalLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(atk::core::formatSVGNumber(12.5), "12.5");
  if (previous) std::setlocale(LC_NUMERIC, "C");
  const std::pair<double, const char*> cases[] = {
      {12.5, "12.5"}, {3, "3"}, {1234567, "1.23457e+06"}, {-0.25, "-0.25"}, {1234.5678f, "1234.57"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(atk::core::formatSVGNumber(value), text);
}

TEST(SVGStroker, CompactPathData) {
  FastSVGPathData data;
  data.originX = 10;
  data.originY = 20;
  PlatformPath<FastSVGPathData> out(data);
  out.move_to(10.5f, 20.25f);
  out.line_to(11, 20.25f);
  out.line_to(11, 21);
  out.close();
  out.move_to(10, 20);  // absolute after a close
  out.quad_to(11, 21, 12, 22);
  out.line_to(12, 22);  // absolute after a curve
  out.line_to(12.001f, 22.001f);  // the same hundredth
  EXPECT_EQ(std::string(data.data.begin(), data.data.end()), "M50,25l50,0l0,75ZM0,0Q100,100,200,200L200,200l0,0");
}

TEST(SVGStroker, CompactCoordinatesSaturate) {
  FastSVGPathData data;
  PlatformPath<FastSVGPathData> out(data);
  out.move_to(std::numeric_limits<float>::quiet_NaN(), 1e30f);
  out.line_to(-1e30f, -2);
  EXPECT_EQ(std::string(data.data.begin(), data.data.end()),
            "M0,9223372036854775807l-9223372036854775808,-9223372036854775808");
}

TEST(SVGStroker, PlainPathData) {
  std::ostringstream stream;
  atk::core::SVGPath target{stream};
  PlatformPath<atk::core::SVGPath> out(target);
  out.move_to(10.5f, 20);
  out.line_to(1234.5678f, 20.25f);
  out.quad_to(1, 2, 3, 4);
  out.close();
  EXPECT_EQ(stream.str(), "M 10.5 20 L 1234.57 20.25 Q 1 2 3 4 Z");
}

TEST(SVGStroker, PathElements) {
  SVGStroker plain = stroker(false);
  plain.startSVG(kPage);
  EXPECT_EQ(plain.getSVGPath(atk::core::Path(), style("Polyline")), "<path d=\"\"");
  EXPECT_EQ(plain.getSVGPath(path({{10, 20}, {30, 40}}), style("Polyline")), "<path d=\"M 10 20 L 30 40\"");
  EXPECT_EQ(plain.getSVGPathData(path({{1, 1}, {2, 2}, {3, 3}}), style("QuadBezier")), "");
  EXPECT_EQ(plain.getSVGPathData(path({{0, 0}, {2, 2}, {4, 0}, {6, 4}}), style("QuadBezier")),
            "M 0 0 Q 1 1 2 2 Q 3 1 4 0 Q 5 2 6 4");
  // "Square" is written as its centre line.
  EXPECT_EQ(plain.getSVGPathData(path({{10, 20}, {30, 40}}), style("Square")), "M 10 20 L 30 40");
  // A single sample: the same short segment every time.
  const std::string dot = plain.getSVGPathData(path({{10, 20}}), style("default"));
  EXPECT_EQ(dot.rfind("M ", 0), 0u);
  EXPECT_NE(dot.find(" L "), std::string::npos);
  EXPECT_EQ(plain.getSVGPathData(path({{10, 20}}), style("default")), dot);

  SVGStroker compact = stroker(true);
  compact.startSVG(kPage);
  EXPECT_EQ(compact.getSVGPathData(path({{10, 20}, {30, 40}, {30, 41}}), style("Polyline")), "M0,0l2000,2000l0,100");
}

TEST(SVGStroker, NibAndEnvelopeStrokesAreClosedOutlines) {
  SVGStroker plain = stroker(false);
  plain.startSVG(kPage);
  // One felt-pen sample: the nib circle, 20 vertices and the first again.
  const std::string nib = plain.getSVGPathData(path({{10, 20}}), style(nullptr, 60));
  EXPECT_EQ(nib.rfind("M 19.6606 23.1139", 0), 0u) << nib;
  size_t lines = 0;
  for (size_t at = nib.find(" L "); at != std::string::npos; at = nib.find(" L ", at + 1)) ++lines;
  EXPECT_EQ(lines, 20u);
  EXPECT_EQ(nib.substr(nib.size() - 2), " Z");
  const std::string drop = plain.getSVGPathData(path({{10, 20}}), style("DynamicEnvelope", 2));
  EXPECT_EQ(drop.rfind("M 10 ", 0), 0u);
  EXPECT_EQ(drop.substr(drop.size() - 2), " Z");
  SVGStroker compact = stroker(true);
  compact.startSVG(kPage);
  const std::string outline =
      compact.getSVGPathData(path({{20, 30}, {40, 35}, {60, 50}, {70, 60}}), style("FountainPen", 2));
  EXPECT_EQ(outline.front(), 'M');
  EXPECT_EQ(outline.back(), 'Z');
}

TEST(SVGStroker, CreateSVGElement) {
  const auto context = model_engine::context();
  velinor::dom::DomTree tree;
  SVGStroker compact = stroker(true);
  const velinor::dom::DomNode svg = compact.createSVG(tree, kPage);
  EXPECT_EQ(svg.getName(), "svg");
  EXPECT_EQ(svg.getAttribute("viewBox").getValue(), "0 0 10000 5000");
  EXPECT_TRUE(svg.getParent().isNull());
  EXPECT_TRUE(svg.getAttribute("xmlns").isNull());
  SVGStroker plain = stroker(false);
  EXPECT_EQ(plain.createSVG(tree, kPage).getAttribute("viewBox").getValue(), "10 20 100 50");
  EXPECT_EQ(plain.originX, 10.0f);  // the element's origin is the page's in both forms
}

}  // namespace
