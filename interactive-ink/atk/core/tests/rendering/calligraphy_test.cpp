#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "atk/core/calligraphy.h"
#include "outline_record.h"

namespace {

using atk::core::Calligraphy;
using atk::core::OutlineRecord;
using atk::core::PlatformPath;
using atk::core::PointerInfo;
using atk::core::PressureSimulator;

PointerInfo sample(float x, float y, int64_t timestamp = 0, float pressure = 0) {
  PointerInfo result;
  result.x = x;
  result.y = y;
  result.timestamp = timestamp;
  result.pressure = pressure;
  return result;
}

std::string ops(const OutlineRecord& record) { return record.ops(); }

Calligraphy calligraphy(int kind, float width = 60, float pixelSize = 0) {
  return Calligraphy(width, kind, {}, true, true, pixelSize, 0);
}

TEST(NibTables, ShapesOfEveryBrush) {
  const struct {
    int kind;
    size_t vertices, rows;
    int32_t penStyle;
  } cases[] = {{0, 20, 23, 3}, {1, 19, 39, 0}, {2, 16, 9, 0}, {3, 24, 40, 1},
               {4, 16, 9, 2},  {5, 20, 21, 4}, {6, 4, 6, 4}};
  for (const auto& c : cases) {
    const Calligraphy stroker = calligraphy(c.kind);
    EXPECT_EQ(stroker.brushPoints.size(), c.vertices) << c.kind;
    EXPECT_EQ(stroker.angleIndexes.size(), c.rows) << c.kind;
    EXPECT_EQ(stroker.penStyle, c.penStyle) << c.kind;
    // Rows are contiguous and cover the whole turn.
    EXPECT_EQ(stroker.angleIndexes.front().minAngle, -3.141593f);
    EXPECT_EQ(stroker.angleIndexes.back().maxAngle, 3.141593f);
    for (size_t i = 1; i < stroker.angleIndexes.size(); ++i)
      EXPECT_EQ(stroker.angleIndexes[i].minAngle, stroker.angleIndexes[i - 1].maxAngle);
    for (const auto& row : stroker.angleIndexes) {
      EXPECT_LT(row.returnSideIndex, c.vertices);
      EXPECT_LT(row.outgoingSideIndex, c.vertices);
    }
  }
  EXPECT_EQ(&calligraphy(2).brushPoints, &calligraphy(4).brushPoints);
  EXPECT_NEAR(calligraphy(0).brushPoints[4].radius, 25, 1e-3);
}

TEST(NibTables, KindWithoutNibThrows) {
  for (int kind : {-1, 7, 8, 9}) {
    try {
      calligraphy(kind);
      ADD_FAILURE() << kind;
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "map::at");
    }
  }
}

TEST(Calligraphy, SingleSampleDrawsTheNibOnce) {
  Calligraphy stroker = calligraphy(0);
  OutlineRecord record;
  PlatformPath<OutlineRecord> out(record);
  stroker({sample(10, 20)}, out);
  ASSERT_EQ(record.commands.size(), 22u);
  EXPECT_EQ(ops(record), "M" + std::string(20, 'L') + "Z");
  // FeltPen starts at 104/256 of its nib.
  EXPECT_NEAR(record.commands[0].x(), 19.6606f, 1e-4f);
  EXPECT_NEAR(record.commands[0].y(), 23.1139f, 1e-4f);
  EXPECT_EQ(record.commands[20].x(), record.commands[0].x());
  EXPECT_EQ(record.commands[20].y(), record.commands[0].y());
  // Identical samples collapse to the same single point.
  Calligraphy again = calligraphy(0);
  OutlineRecord repeated;
  PlatformPath<OutlineRecord> repeatedOut(repeated);
  again({sample(10, 20), sample(10, 20, 1), sample(10, 20, 2)}, repeatedOut);
  EXPECT_EQ(ops(repeated), ops(record));
}

TEST(Calligraphy, EmptyStrokeWritesNothing) {
  Calligraphy stroker = calligraphy(1);
  OutlineRecord record;
  PlatformPath<OutlineRecord> out(record);
  stroker({}, out);
  EXPECT_TRUE(record.commands.empty());
}

TEST(Calligraphy, TwoPointsDrawBothCapsAndTheStartVertex) {
  Calligraphy stroker = calligraphy(0);
  stroker.moveTo(sample(0, 0, 0, 1));
  stroker.lineTo(sample(0, 100, 0, 1));
  OutlineRecord record;
  PlatformPath<OutlineRecord> out(record);
  stroker.sendPolygonTo(out);
  // Downwards the angle is 0: row 12 of the felt pen, outgoing vertex 9, return vertex 19.
  const auto [angle, outgoing, returning] = stroker.brushMinMaxIndexes({0, 0}, {0, 100});
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(outgoing, 19u);
  EXPECT_EQ(returning, 9u);
  const auto& nib = stroker.brushPoints;
  // Start vertex 9, walk 9 ... 19, then the end cap from 19 round to the reversed direction's vertex 9.
  ASSERT_FALSE(record.commands.empty());
  EXPECT_EQ(record.commands.front().op, 'M');
  EXPECT_FLOAT_EQ(record.commands.front().x(), nib[9].x);
  // Start cap: 9 (repeated) ... 18, then 19 = 11 vertices; end cap 19 ... 8, then 9 = 11; the start vertex.
  EXPECT_EQ(record.commands.size(), 1u + 11u + 11u + 1u);
  EXPECT_FLOAT_EQ(record.commands[1].x(), nib[9].x);
  EXPECT_FLOAT_EQ(record.commands[11].x(), nib[19].x);
  EXPECT_FLOAT_EQ(record.commands[12].y(), 100 + nib[19].y);
  EXPECT_FLOAT_EQ(record.commands[22].y(), 100 + nib[9].y);
  EXPECT_FLOAT_EQ(record.commands.back().x(), nib[9].x);
  EXPECT_FLOAT_EQ(record.commands.back().y(), nib[9].y);
}

TEST(Calligraphy, PixelSizeSkipsNearVertices) {
  size_t written[2] = {0, 0};
  for (float pixelSize : {0.0f, 5.0f}) {
    Calligraphy stroker = calligraphy(0, 60, pixelSize);
    stroker.moveTo(sample(0, 0, 0, 1));
    stroker.lineTo(sample(0, 100, 0, 1));
    stroker.lineTo(sample(50, 150, 0, 1));
    OutlineRecord record;
    PlatformPath<OutlineRecord> out(record);
    stroker.sendPolygonTo(out);
    for (size_t i = 1; i < record.commands.size() && pixelSize > 0; ++i) {
      const auto& a = record.commands[i - 1];
      const auto& b = record.commands[i];
      EXPECT_FALSE(std::fabs(a.x() - b.x()) < pixelSize && std::fabs(a.y() - b.y()) < pixelSize) << i;
    }
    written[pixelSize > 0] = record.commands.size();
  }
  EXPECT_GT(written[0], written[1]);
  EXPECT_GT(written[1], 4u);
}

TEST(Calligraphy, QuillAndQalamOutlineAlike) {
  const std::vector<PointerInfo> points = {sample(0, 0, 0, 0.8f), sample(30, 10, 0, 0.9f), sample(60, 40, 0, 1),
                                           sample(50, 80, 0, 0.7f), sample(20, 90, 0, 0.6f)};
  OutlineRecord outlines[2];
  int index = 0;
  for (int kind : {2, 4}) {
    Calligraphy stroker = calligraphy(kind);
    stroker.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) stroker.lineTo(points[i]);
    PlatformPath<OutlineRecord> out(outlines[index++]);
    stroker.sendPolygonTo(out);
  }
  ASSERT_EQ(outlines[0].commands.size(), outlines[1].commands.size());
  for (size_t i = 0; i < outlines[0].commands.size(); ++i) {
    EXPECT_EQ(outlines[0].commands[i].x(), outlines[1].commands[i].x());
    EXPECT_EQ(outlines[0].commands[i].y(), outlines[1].commands[i].y());
  }
}

TEST(Calligraphy, WholeStrokeIsOneClosedOutline) {
  std::vector<PointerInfo> stroke;
  for (int i = 0; i < 40; ++i)
    stroke.push_back(sample(static_cast<float>(i) * 3, 20 * std::sin(static_cast<float>(i) / 5), i * 8));
  for (int kind = 0; kind <= 6; ++kind) {
    Calligraphy stroker(4, kind, {0, -20, 120, 40}, true, true, 0, 0);
    OutlineRecord record;
    PlatformPath<OutlineRecord> out(record);
    stroker(stroke, out);
    const std::string written = ops(record);
    EXPECT_EQ(written.front(), 'M') << kind;
    EXPECT_EQ(written.back(), 'Z') << kind;
    EXPECT_EQ(written.find('Q'), std::string::npos) << kind;
    for (const auto& command : record.commands)
      for (float value : command.values) EXPECT_TRUE(std::isfinite(value));
  }
}

struct Emitted {
  std::vector<PointerInfo> samples;
  std::vector<float> parameters;
  void reserve(size_t) {}
  void moveTo(const PointerInfo& s, float parameter) {
    samples.assign(1, s);
    parameters.assign(1, parameter);
  }
  void lineTo(const PointerInfo& s, float parameter) {
    samples.push_back(s);
    parameters.push_back(parameter);
  }
};

// The brushes' simulator with another profile.
PressureSimulator simulator(int32_t profile, float width) {
  PressureSimulator result = calligraphy(0, width).pressureSimulator();
  result.profile = profile;
  return result;
}

TEST(PressureSimulator, ParametersAndRealPressureWeight) {
  std::vector<PointerInfo> stroke;
  for (int i = 0; i < 20; ++i)
    stroke.push_back(sample(static_cast<float>(i) * 10, 0, i * 8, 0.1f * static_cast<float>(i % 5)));
  Emitted emitted;
  simulator(1, 2).sendTo_(emitted, stroke, {0, 0, 190, 0}, true, 1.0f);
  ASSERT_FALSE(emitted.samples.empty());
  for (size_t i = 0; i < emitted.parameters.size(); ++i)
    EXPECT_EQ(emitted.parameters[i], 0.5f * static_cast<float>(i));
  // Weight 1: the recorded pressure alone.
  for (const PointerInfo& s : emitted.samples) {
    const size_t index = static_cast<size_t>(s.x / 10);
    EXPECT_FLOAT_EQ(s.pressure, stroke[index].pressure);
    EXPECT_EQ(s.pointerId, -1);
  }
}

TEST(PressureSimulator, SmallFinishedStrokeScale) {
  // Four samples in a small finished box: D = 0.089 * 4 - 0.011 = 0.345 is the target of a plain profile.
  const std::vector<PointerInfo> small = {sample(0, 0, 0), sample(10, 0, 8), sample(20, 0, 16), sample(30, 0, 24)};
  Emitted emitted;
  simulator(5, 10).sendTo_(emitted, small, {0, 0, 30, 0}, true, 0);
  ASSERT_EQ(emitted.samples.size(), 4u);
  EXPECT_FLOAT_EQ(emitted.samples[0].pressure, 1.0f);
  EXPECT_FLOAT_EQ(emitted.samples[1].pressure, 0.5f + 0.25f * 0.345f + 0.25f);
  // Unfinished, the rule does not apply: the target stays 1.
  Emitted open;
  simulator(5, 10).sendTo_(open, small, {0, 0, 30, 0}, false, 0);
  ASSERT_EQ(open.samples.size(), 4u);
  EXPECT_FLOAT_EQ(open.samples[1].pressure, 1.0f);
  Emitted felt;
  simulator(3, 10).sendTo_(felt, {sample(0, 0, 0)}, {}, true, 0);
  ASSERT_EQ(felt.samples.size(), 1u);
  EXPECT_FLOAT_EQ(felt.samples[0].pressure, 104.0f / 256);
}

}  // namespace

namespace {

TEST(PreprocessPath, CentreLinesCopyNibBrushesSmooth) {
  atk::core::Path path;
  PointerInfo first = sample(1, 2, 100, 0.3f);
  first.pointerId = 4;
  first.pointerType = atk::core::PointerType::Pen;
  path.startAt(first);
  for (int i = 1; i < 12; ++i) path.lineTo(sample(static_cast<float>(i) * 5, static_cast<float>(i * i), 100 + i * 8));
  velinor::ink::InkStyle style{};
  style.width = 2;
  for (const char* brush : {"Polyline", "QuadBezier", "DynamicEnvelope"}) {
    style.brush = brush;
    atk::core::Path output;
    atk::core::Stroker::preprocessPath(path, style, output);
    ASSERT_EQ(output.size(), path.size()) << brush;
    EXPECT_EQ(output.samples()[0].pointerId, 4);
    EXPECT_EQ(output.samples()[0].pressure, 0.3f);
    EXPECT_EQ(output.samples()[5].x, path.samples()[5].x);
  }
  style.brush = "FountainPen";
  atk::core::Path smoothed;
  atk::core::Stroker::preprocessPath(path, style, smoothed);
  ASSERT_GT(smoothed.size(), 1u);
  EXPECT_EQ(smoothed.samples()[0].pointerId, -1);
  EXPECT_GT(smoothed.samples()[0].pressure, 0.0f);
  style.brush = nullptr;
  atk::core::Path empty;
  atk::core::Stroker::preprocessPath(atk::core::Path(), style, empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
