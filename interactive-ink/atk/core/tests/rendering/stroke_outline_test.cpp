#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "atk/core/stroke_outline.h"
#include "outline_record.h"

namespace {

using atk::core::DynamicEnvelope;
using atk::core::OutlineRecord;
using atk::core::PlatformPath;
using atk::core::PointerInfo;

std::vector<PointerInfo> samples(std::initializer_list<std::pair<float, float>> points, float pressure = 0) {
  std::vector<PointerInfo> result;
  for (const auto& [x, y] : points) {
    PointerInfo sample;
    sample.x = x;
    sample.y = y;
    sample.pressure = pressure;
    result.push_back(sample);
  }
  return result;
}

std::string ops(const OutlineRecord& record) { return record.ops(); }

TEST(StrokeOutlines, BrushKinds) {
  const std::pair<const char*, int> cases[] = {
      {"", 0}, {"Foo", 0}, {"QuadBezier Polyline", 8}, {"FeltPen dash", 0}, {"default", 9},
      {"Highlighter shadow", 5}, {"Square", 6}, {"DynamicEnvelope", 7},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(atk::core::brushKind(name), kind) << name;
}

TEST(StrokeOutlines, QuadBezierNeedsFourSamplesAndUsesChordMidpoints) {
  OutlineRecord three;
  PlatformPath<OutlineRecord> threeOut(three);
  atk::core::quadBezierCentreLine(samples({{0, 0}, {1, 1}, {2, 0}}), threeOut);
  EXPECT_TRUE(three.commands.empty());

  OutlineRecord four;
  PlatformPath<OutlineRecord> fourOut(four);
  atk::core::quadBezierCentreLine(samples({{0, 0}, {2, 2}, {4, 0}, {6, 4}}), fourOut);
  ASSERT_EQ(ops(four), "MQQQ");
  EXPECT_EQ(four.commands[1].values, (std::vector<float>{1, 1, 2, 2}));
  EXPECT_EQ(four.commands[2].values, (std::vector<float>{3, 1, 4, 0}));
  EXPECT_EQ(four.commands[3].values, (std::vector<float>{5, 2, 6, 4}));
}

TEST(StrokeOutlines, PolylineLinesAndSingleSampleSegment) {
  OutlineRecord line;
  PlatformPath<OutlineRecord> lineOut(line);
  atk::core::polylineCentreLine(samples({{0, 0}, {1, 1}, {2, 0}}), lineOut);
  EXPECT_EQ(ops(line), "MLL");

  const std::pair<float, float> points[] = {{10, 20}, {0, 0}, {-3.5f, 1e6f}, {123.25f, 0.001f}};
  for (const auto& [x, y] : points) {
    OutlineRecord first, second;
    PlatformPath<OutlineRecord> firstOut(first), secondOut(second);
    atk::core::polylineCentreLine(samples({{x, y}}), firstOut);
    atk::core::polylineCentreLine(samples({{x, y}}), secondOut);
    ASSERT_EQ(ops(first), "ML");
    EXPECT_EQ(first.commands[0].values, second.commands[0].values);
    EXPECT_EQ(first.commands[1].values, second.commands[1].values);
    float offsets[4];
    atk::core::singleSampleOffsets(x, y, offsets);
    for (float offset : offsets) {
      EXPECT_GE(offset, 0.0f);
      EXPECT_LT(offset, 1.0f);
    }
    EXPECT_EQ(first.commands[0].values[0], x - offsets[0] * 0.5f);
    EXPECT_EQ(first.commands[1].values[1], y + offsets[3] * 0.5f);
  }
}

TEST(StrokeOutlines, EmptyInputWritesNothing) {
  OutlineRecord record;
  PlatformPath<OutlineRecord> out(record);
  DynamicEnvelope{2}({}, out);
  atk::core::polylineCentreLine({}, out);
  atk::core::quadBezierCentreLine({}, out);
  EXPECT_TRUE(record.commands.empty());
}

TEST(StrokeOutlines, SingleSampleEnvelopeIsABoundedDrop) {
  const float h = 2;
  for (unsigned seed : {1u, 7u, 12345u}) {
    std::srand(seed);
    OutlineRecord record;
    PlatformPath<OutlineRecord> out(record);
    DynamicEnvelope{h}(samples({{10, 20}}), out);
    ASSERT_EQ(ops(record), "MQQZ");
    // A = (x, y - d / 2): the drop size comes back from the start point.
    const float d = (20 - record.commands[0].values[1]) * 2;
    EXPECT_GE(d, (h + 0.01f) / 2 - 1e-5f);
    EXPECT_LE(d, (h + 1) / 2 + 1e-5f);
    EXPECT_EQ(record.commands[1].values[2], 10);
    EXPECT_EQ(record.commands[1].values[3], 20);
  }
}

TEST(StrokeOutlines, SpeedWidthFactor) {
  EXPECT_FLOAT_EQ(DynamicEnvelope::speedWidthFactor(0, 0), 0.2f);
  for (float distance : {0.0f, 0.5f, 1.0f, 4.0f, 10.0f, 100.0f, 1e6f})
    for (size_t index : {0u, 1u, 2u, 9u, 10u, 50u}) {
      const float factor = DynamicEnvelope::speedWidthFactor(distance, index);
      EXPECT_LE(factor, 1.0f);
      EXPECT_GT(factor, 0.0f);
    }
  EXPECT_FLOAT_EQ(DynamicEnvelope::speedWidthFactor(100, 1), 0.2f);  // far apart: thin again
}

TEST(StrokeOutlines, EnvelopeShape) {
  // Three samples along x, pressure 1: offsets are h across the direction.
  OutlineRecord record;
  PlatformPath<OutlineRecord> out(record);
  DynamicEnvelope{1}(samples({{0, 0}, {10, 0}, {20, 0}}, 1.0f), out);
  // Start, three outgoing arcs, the tip, three return arcs, close.
  ASSERT_EQ(ops(record), "MQQQQQQQZ");
  // S: V = (1, 0) turned by 135 degrees.
  EXPECT_FLOAT_EQ(record.commands[0].values[0], -0.70710677f);
  EXPECT_FLOAT_EQ(record.commands[0].values[1], 0.70710677f);
  // First arc: control C = P0 - V = (-1, 0), E0 = (0, -1), end the midpoint.
  EXPECT_EQ(record.commands[1].values, (std::vector<float>{-1, 0, -0.5f, -0.5f}));
  // Tip T = (21, 0) after E2 = (20, -1).
  EXPECT_EQ(record.commands[4].values, (std::vector<float>{20, -1, 20.5f, -0.5f}));
  // Pressure is taken unclamped.
  OutlineRecord wide;
  PlatformPath<OutlineRecord> wideOut(wide);
  DynamicEnvelope{1}(samples({{0, 0}, {10, 0}}, 3.0f), wideOut);
  EXPECT_EQ(wide.commands[1].values, (std::vector<float>{-3, 0, -1.5f, -1.5f}));
}

TEST(StrokeOutlines, EnvelopeSkipsZeroLengthSteps) {
  OutlineRecord record;
  PlatformPath<OutlineRecord> out(record);
  DynamicEnvelope{1}(samples({{0, 0}, {0, 0}, {10, 0}, {10, 0}}, 1.0f), out);
  EXPECT_EQ(ops(record), "MQQQQQZ");
  for (const auto& command : record.commands)
    for (float value : command.values) EXPECT_TRUE(std::isfinite(value));
  // All samples on one point: the drop.
  OutlineRecord drop;
  PlatformPath<OutlineRecord> dropOut(drop);
  DynamicEnvelope{1}(samples({{5, 5}, {5, 5}}), dropOut);
  EXPECT_EQ(ops(drop), "MQQZ");
}

TEST(StrokeOutlines, PathTargetFlattensCurves) {
  atk::core::Path path;
  PlatformPath<atk::core::Path> out(path);
  DynamicEnvelope{1}(samples({{0, 0}, {10, 0}, {20, 0}}, 1.0f), out);
  // S, seven arc ends, and the closing sample.
  ASSERT_EQ(path.size(), 9u);
  EXPECT_EQ(path.pointAt(1).x, -0.5f);
  EXPECT_EQ(path.pointAt(1).y, -0.5f);
  EXPECT_EQ(path.pointAt(8).x, path.pointAt(0).x);
}

}  // namespace
