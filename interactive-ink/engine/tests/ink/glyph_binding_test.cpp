// Glyphs, primitives and the stroke fitter over the real engine core and the built ink module.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "ink_tables.h"
#include "velinor/engine/input.h"
#include "velinor/ink/fitter.h"
#include "velinor/ink/glyph.h"
#include "velinor/ink/stroke.h"

namespace {

using namespace velinor::ink;
using velinor::engine::EngineError;
using velinor::engine::Expected;
using velinor::engine::InputCharacter;

constexpr float kPi = 3.14159265358979f;

InputCharacter character(const std::string& label) {
  InputCharacter c;
  c.addAlternate_(label, 1.0f).get();
  return c;
}

std::vector<Point> corners(const Glyph& glyph) {
  const InkStroke stroke(glyph);
  const int count = stroke.getSampleCount_().get();
  std::vector<Point> points(static_cast<size_t>(count));
  stroke.getPoints_(0, count, points.data()).get();
  return points;
}

class GlyphBindings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(context->raw_engine(), nullptr); }

  static InkStrokeFormat xyFormat() {
    InkStrokeFormatBuilder builder;
    for (const char* name : {"X", "Y", "F", "T"}) builder.addChannel_(name).get();
    builder.setChannelUnit_("X", "mm").get();
    builder.setChannelUnit_("Y", "mm").get();
    return builder.createStrokeFormat_().get();
  }

  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(GlyphBindings, BoxesGiveTheirCornersInOrder) {
  const Extent extent{0, 0, 2, 3};
  const Parallelogram box{1, 1, 4, 0, 0, 5};
  struct Case {
    Glyph glyph;
    std::vector<Point> expected;
  };
  const Case cases[] = {
      {Glyph(character("a"), &extent, "mm"), {{0, 0}, {2, 0}, {2, 3}, {0, 3}}},
      {Glyph(character("b"), &box, "mm"), {{1, 1}, {5, 1}, {5, 6}, {1, 6}}},
  };
  for (const Case& c : cases) {
    const std::vector<Point> points = corners(c.glyph);
    ASSERT_EQ(points.size(), c.expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].x, c.expected[i].x) << i;
      EXPECT_EQ(points[i].y, c.expected[i].y) << i;
    }
    EXPECT_FALSE(c.glyph.hasLines());
    EXPECT_FALSE(IGlyphPriv(c.glyph).hasSlices());
  }
}

TEST_F(GlyphBindings, LabelsAndAlternatesComeBackWhole) {
  const Parallelogram box{0, 0, 1, 0, 0, 1};
  const std::pair<std::string, int> cases[] = {{std::string(32, 'g'), 1}, {std::string(33, 'g'), 2}};
  for (const auto& [label, calls] : cases) {
    InputCharacter c;
    c.addAlternate_(label, 0.75f).get();
    c.addAlternate_("second", 0.25f).get();
    const Glyph glyph(c, &box, "mm");
    const int before = ink_tables::counts().getLabel.load();
    EXPECT_EQ(glyph.getLabel(), label);
    EXPECT_EQ(ink_tables::counts().getLabel.load() - before, calls) << label.size() << " bytes";
    EXPECT_EQ(glyph.getAlternateCount_().get(), 2);
    const IGlyph_getAlternateAt_result_t first = glyph.getAlternateAt_(0).get();
    EXPECT_EQ(first.label, label);
    EXPECT_EQ(first.probability, 0.75f);
    EXPECT_EQ(glyph.getAlternateAt_(1).get().label, "second");
    EXPECT_FALSE(glyph.getAlternateAt_(2).valid);
  }
}

TEST_F(GlyphBindings, LinesAndSlices) {
  const Parallelogram box{0, 0, 2, 0, 0, 3};
  const GlyphLines lines{{2.5f, 1.0f}};
  const GlyphSlices slices{{0.1f, 0.9f, 0, 1}};
  const Glyph withLines(character("x"), &box, &lines, "mm");
  EXPECT_TRUE(withLines.hasLines());
  EXPECT_EQ(withLines.getLines().values[0], 2.5f);
  const Glyph both = InkFactories::createGlyph(character("x"), &box, &lines, &slices, "mm");
  EXPECT_TRUE(both.hasLines());
  EXPECT_EQ(IGlyphPriv(both).getSlices().values[1], 0.9f);
  const Glyph sliced = InkFactories::createGlyph(character("x"), &box, &slices, "mm");
  EXPECT_FALSE(sliced.hasLines());
  EXPECT_TRUE(IGlyphPriv(sliced).hasSlices());

  const GlyphLines negative{{2.0f, -1.0f}};
  try {
    Glyph refused(character("x"), &box, &negative, "mm");
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.rfind("INVALID_ARGUMENT: Glyph: ", 0), 0u) << text;
    const std::string ending = "lines have float values that are invalid";
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
  }
  const GlyphSlices infinite{{INFINITY, 1, 0, 1}};
  try {
    InkFactories::createGlyph(character("x"), &box, &infinite, "mm");
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("INVALID_ARGUMENT: createGlyph: ", 0), 0u) << error.what();
  }
}

TEST_F(GlyphBindings, ArcsReadBackInEndPointForm) {
  struct Case {
    float sweep;
    uint32_t largeArc, sweepFlag;
  };
  for (const Case& c : {Case{-kPi / 2, 0, 0}, Case{3 * kPi / 2, 1, 1}}) {
    const CenterEllipticArc centre{0, 0, 2, 1, 0, 0, c.sweep};
    const ArcPrimitive arc(&centre, InkDecorationType::ARROW_HEAD, InkDecorationType::NONE, "mm");
    EndpointEllipticArc ends{};
    ASSERT_TRUE(arc.getData_(&ends, sizeof ends).valid);
    EXPECT_EQ(ends.largeArc, c.largeArc) << c.sweep;
    EXPECT_EQ(ends.sweep, c.sweepFlag) << c.sweep;
    EXPECT_NEAR(ends.x1, 2.0f, 1e-5f);
    EXPECT_NEAR(ends.y1, 0.0f, 1e-5f);
    CenterEllipticArc back{};
    ASSERT_TRUE(arc.getData_(&back, sizeof back).valid);
    EXPECT_NEAR(back.sweepAngle, c.sweep, 1e-5f);
    EXPECT_EQ(arc.getFirstDecoration_().get(), InkDecorationType::ARROW_HEAD);
    EXPECT_EQ(arc.getLastDecoration_().get(), InkDecorationType::NONE);
  }
}

TEST_F(GlyphBindings, LinesAndPointsAnswerTheirOwnSizesOnly) {
  const LineSegment segment{1, 2, 3, 4};
  const LinePrimitive line(&segment, InkDecorationType::NONE, InkDecorationType::ARROW_HEAD, "mm");
  LineSegment read{};
  ASSERT_TRUE(line.getData_(&read, sizeof read).valid);
  EXPECT_EQ(read.x2, 3.0f);
  EXPECT_EQ(line.getLastDecoration_().get(), InkDecorationType::ARROW_HEAD);
  unsigned char buffer[36]{};
  const Expected<void> wrongSize = line.getData_(buffer, 28);
  EXPECT_EQ(wrongSize.engineError.code, QE_INVALID_ARGUMENT);
  EXPECT_EQ(wrongSize.engineError.message.rfind("INVALID_ARGUMENT: getData_: ", 0), 0u);

  const Point at{5, 6};
  const PointPrimitive point(&at, "mm");
  Point readPoint{};
  ASSERT_TRUE(point.getData_(&readPoint, sizeof readPoint).valid);
  EXPECT_EQ(readPoint.y, 6.0f);
  EXPECT_EQ(point.getData_(buffer, 16).engineError.code, QE_INVALID_ARGUMENT);
}

TEST_F(GlyphBindings, StrokeFitter) {
  const InkStrokeFormat format = xyFormat();
  const StrokeFitter fitter(format);
  EXPECT_EQ(fitter.getMaxPointDisplacement(), 1.0);
  fitter.setMaxPointDisplacement(0.25);
  EXPECT_EQ(fitter.getMaxPointDisplacement(), 0.25);

  const InkStrokeBuilder pen(format);
  for (int i = 0; i < 5; ++i) pen.addSample("FFFJ", double(i), double(i * i), 0.5, 100LL + i);
  ASSERT_TRUE(IStrokeFitter::sync_(fitter, InkStroke(pen)).valid);
  const int first = fitter.getSampleCount_().get();
  EXPECT_EQ(first, 5);
  pen.addSample("FFFJ", 5.0, 25.0, 0.5, 105LL);
  pen.addSample("FFFJ", 6.0, 36.0, 0.5, 106LL);
  ASSERT_TRUE(IStrokeFitter::sync_(fitter, InkStroke(pen)).valid);
  EXPECT_EQ(fitter.getSampleCount_().get() - first, 2);
  EXPECT_GT(fitter.createStroke_().get().getSampleCount_().get(), 0);
  EXPECT_GT(IStrokeFitter::fit_(pen.createStroke_().get()).get().getSampleCount_().get(), 0);

  const Expected<void> notAStroke = IStrokeFitter::sync_(fitter, InkStroke(format));
  EXPECT_EQ(notAStroke.engineError.code, QE_INVALID_OBJECT);
  EXPECT_EQ(notAStroke.engineError.message.rfind("INVALID_OBJECT: sync_: ", 0), 0u);

  try {
    StrokeFitter refused{std::string("not a format")};
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    EXPECT_NE(std::string(error.what()).find(": StrokeFitter: "), std::string::npos) << error.what();
  }
}

TEST(InkPrinters, InkDecorationType) {
  const std::pair<int32_t, const char*> cases[] = {{0, "InkDecorationType::NONE"},
                                                   {1, "InkDecorationType::ARROW_HEAD"},
                                                   {2, "Failure is not an option, yet here we are."},
                                                   {-1, "Failure is not an option, yet here we are."}};
  for (const auto& [value, text] : cases) EXPECT_EQ(to_string(static_cast<InkDecorationType>(value)), text);
}

}  // namespace
