// Stroke builders and the strokes they make, through QE_ZOreStrokeBuilder (3125) and QE_ZOreStroke (3124).
#include <cmath>

#include "ink_engine.h"
#include "records.h"

namespace inktest {
namespace {

class StrokeBuilderTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    strokes = api<QeZOreStrokeApi>(QE_ZOreStroke);
    ASSERT_TRUE(builders && strokes);
    format = makeFormat({"X", "Y", "T"});
    ASSERT_NE(format, nullptr) << message();
    builder = makeBuilder(format);
    ASSERT_NE(builder, nullptr) << message();
  }
  void TearDown() override {
    release(builder);
    release(format);
    InkEngineTest::TearDown();
  }
  int32_t count() const { return strokes->getSampleCount(engine, builder); }

  const QeZOreStrokeBuilderApi* builders = nullptr;
  const QeZOreStrokeApi* strokes = nullptr;
  _qeReference* format = nullptr;
  _qeReference* builder = nullptr;
};

TEST_F(StrokeBuilderTest, TimesAreStoredRelativeToTheFirstSample) {
  ASSERT_EQ(builders->addSampleXYT(engine, builder, 10, 20, 1000), 1);
  ASSERT_EQ(builders->addSampleXYT(engine, builder, 11, 21, 1016), 1);
  EXPECT_EQ(strokes->getTimestamp(engine, builder), 1000);
  const auto* b = object<ink::StrokeBuilder>(builder);
  EXPECT_EQ(qeServices(context)->types->getFunctionTable(context, QE_InkStrokeBuilder), nullptr);
  const ink::SampleBlock* block = b->blocks[0];
  const auto* ops = static_cast<const ink::SampleBlockOps*>(
      static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotSampleBlock]);
  EXPECT_EQ(ops->getValueAsInt32(context, block, 2, 0), 0);
  EXPECT_EQ(ops->getValueAsInt32(context, block, 2, 1), 16);
  int64_t times[2] = {};
  ASSERT_EQ(strokes->getValuesAsInt64(engine, builder, 2, 0, 2, times, sizeof(int64_t)), 1);
  EXPECT_EQ(times[0], 1000);
  EXPECT_EQ(times[1], 1016);

  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_NE(stroke, nullptr) << message();
  EXPECT_EQ(qeGetType(engine, stroke), QE_InkItem) << "a stroke reports the type of its item";
  EXPECT_EQ(strokes->getSampleCount(engine, stroke), 2);
  EXPECT_EQ(strokes->getTimestamp(engine, stroke), 1000);
  ASSERT_EQ(strokes->getValuesAsInt64(engine, stroke, 2, 0, 2, times, sizeof(int64_t)), 1);
  EXPECT_EQ(times[1], 1016);
  ASSERT_EQ(strokes->isPointArrayCompatible(engine, stroke), 1);
  const QeInkPoint* points = strokes->getPointArray(engine, stroke);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points[1].x, 11);
  EXPECT_EQ(points[1].y, 21);
  release(stroke);
}

TEST_F(StrokeBuilderTest, ValuesThatAreNotNumbersLeaveTheCountUnchanged) {
  ASSERT_EQ(builders->addSampleXY(engine, builder, 1, 2), 1);
  EXPECT_EQ(builders->addSampleXY(engine, builder, 1, NAN), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(builders->addSampleXY(engine, builder, INFINITY, 1), 0);
  EXPECT_EQ(builders->addSampleVariadic(engine, builder, "FFF", 1.0, 2.0, 1e300), 0) << "beyond float range";
  EXPECT_EQ(builders->addSampleVariadic(engine, builder, "FX", 1.0, 2.0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(builders->addSampleVariadic(engine, builder, "FFJJ", 1.0, 2.0, int64_t{3}, int64_t{4}), 0)
      << "more letters than channels";
  const float values[4] = {1, 2, 3, 4};
  EXPECT_EQ(builders->addSampleA_f(engine, builder, values, 4), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(count(), 1);
}

TEST_F(StrokeBuilderTest, AcceptsAtMost32767Samples) {
  for (int i = 0; i < 32767; ++i) ASSERT_EQ(builders->addSampleXYT(engine, builder, i, i, i), 1) << i;
  EXPECT_EQ(count(), 32767);
  EXPECT_EQ(builders->addSampleXYT(engine, builder, 0, 0, 0), 0);
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);
  EXPECT_EQ(count(), 32767);
}

TEST_F(StrokeBuilderTest, SettingValuesBeyondTheLimitIsRefused) {
  const auto* b = object<ink::StrokeBuilder>(builder);
  const auto* methods = ink::methodsOf<ink::StrokeBuilderMethods>(b);
  float xs[50];
  for (int i = 0; i < 50; ++i) xs[i] = static_cast<float>(i);
  ASSERT_EQ(methods->setValuesFromFloat(context, object(builder), 0, 0, 50, xs, sizeof(float)), 1);
  EXPECT_EQ(count(), 50);
  EXPECT_EQ(methods->setValuesFromFloat(context, object(builder), 0, 32760, 50, xs, sizeof(float)), 0);
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), QE_LIMIT_EXCEEDED);
  EXPECT_EQ(methods->setValuesFromFloat(context, object(builder), 0, 0xFFFFFFF0u, 50, xs, sizeof(float)), 0)
      << "first + count overflowing 32 bits";
  EXPECT_EQ(count(), 50);
}

TEST_F(StrokeBuilderTest, DifferentialExtentCoversTheSamplesSinceTheLastStrokeAndFourBefore) {
  _qeExtent extent;
  ASSERT_EQ(builders->getDifferentialExtent(engine, builder, &extent), 1);
  EXPECT_EQ(extent.xMin, 3.4028235e38f);
  EXPECT_EQ(extent.xMax, -3.4028235e38f);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(builders->addSampleXYT(engine, builder, i, 100 + i, i), 1);
  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_NE(stroke, nullptr);
  for (int i = 10; i < 13; ++i) ASSERT_EQ(builders->addSampleXYT(engine, builder, i, 100 + i, i), 1);
  ASSERT_EQ(builders->getDifferentialExtent(engine, builder, &extent), 1);
  EXPECT_EQ(extent.xMin, 6);
  EXPECT_EQ(extent.xMax, 12);
  EXPECT_EQ(extent.yMin, 106);
  EXPECT_EQ(extent.yMax, 112);
  EXPECT_EQ(builders->getDifferentialExtent(engine, builder, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);

  _qeReference* longer = builders->createStroke(engine, builder);
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(strokes->getSampleCount(engine, stroke), 10);
  EXPECT_EQ(strokes->getSampleCount(engine, longer), 13);
  release(stroke);
  release(longer);
}

TEST_F(StrokeBuilderTest, EmptyBuilderMakesNoStroke) {
  EXPECT_EQ(builders->createStroke(engine, builder), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE);
}

TEST_F(StrokeBuilderTest, SeventeenthSampleOpensASecondBlockAndClearKeepsFewBlocks) {
  for (int i = 0; i < 16; ++i) ASSERT_EQ(builders->addSampleXYT(engine, builder, i, i, i), 1);
  const auto* b = object<ink::StrokeBuilder>(builder);
  EXPECT_EQ(b->currentBlock, 1u);
  EXPECT_EQ(b->fillCount, 0u);
  EXPECT_EQ(b->blockCount, 1u);
  ASSERT_EQ(builders->addSampleXYT(engine, builder, 16, 16, 16), 1);
  EXPECT_EQ(b->blockCount, 2u);
  ASSERT_EQ(builders->clear(engine, builder), 1);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(b->blockCount, 2u);
}

TEST_F(StrokeBuilderTest, RangeChecksOfTheStrokeEntries) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(builders->addSampleXYT(engine, builder, i, i, i), 1);
  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_NE(stroke, nullptr);
  QeInkPoint points[4];
  float values[4];
  struct Case {
    int32_t channel, first, count;
    int32_t code;
  } const cases[] = {
      {0, -1, 1, QE_INDEX_OUT_OF_BOUNDS}, {0, 3, 0, QE_INDEX_OUT_OF_BOUNDS}, {0, 2, 2, QE_INDEX_OUT_OF_BOUNDS},
      {3, 0, 1, QE_INDEX_OUT_OF_BOUNDS},  {-1, 0, 1, QE_INDEX_OUT_OF_BOUNDS}, {1, 0, 3, 0},
  };
  for (const Case& c : cases) {
    const int32_t result = strokes->getValuesAsFloat(engine, stroke, c.channel, c.first, c.count, values, 4);
    EXPECT_EQ(result, c.code == 0 ? 1 : 0) << c.channel << " " << c.first << " " << c.count;
    EXPECT_EQ(error(), c.code);
  }
  EXPECT_EQ(strokes->getPoints(engine, stroke, 0, 3, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  ASSERT_EQ(strokes->getPoints(engine, stroke, 1, 2, points), 1);
  EXPECT_EQ(points[1].x, 2);
  EXPECT_EQ(strokes->getFloatArray(engine, stroke, 2), nullptr) << "T is not a float channel";
  EXPECT_EQ(error(), QE_INVALID_STATE);
  ASSERT_NE(strokes->getInt32Array(engine, stroke, 2), nullptr);
  float transform[6];
  ASSERT_EQ(strokes->getTransform(engine, stroke, transform), 1);
  EXPECT_EQ(transform[0], 1);
  EXPECT_EQ(transform[4], 1);
  _qeReference* copy = strokes->copy(engine, stroke);
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(strokes->getSampleCount(engine, copy), 3);
  EXPECT_EQ(strokes->getFormat(engine, format), nullptr) << "a format is not a stroke";
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  release(copy);
  release(stroke);
}

TEST_F(StrokeBuilderTest, PointArrayFollowsTheRealLayout) {
  _qeReference* txy = makeFormat({"T", "X", "Y"});
  ASSERT_NE(txy, nullptr);
  _qeReference* other = makeBuilder(txy);
  ASSERT_NE(other, nullptr);
  const float sample[3] = {0, 5, 6};
  ASSERT_EQ(builders->addSampleA_f(engine, other, sample, 3), 1);
  _qeReference* stroke = builders->createStroke(engine, other);
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(strokes->isPointArrayCompatible(engine, stroke), 0);
  EXPECT_EQ(strokes->getPointArray(engine, stroke), nullptr);
  QeInkPoint point;
  ASSERT_EQ(strokes->getPoints(engine, stroke, 0, 1, &point), 1);
  EXPECT_EQ(point.x, 5);
  EXPECT_EQ(point.y, 6);
  release(stroke);
  release(other);
  release(txy);
}

TEST_F(StrokeBuilderTest, ParallelogramNeedsFourSamples) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(builders->addSampleXYT(engine, builder, i, 0, i), 1);
  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_NE(stroke, nullptr);
  void* item = object<ink::Stroke>(stroke)->item;
  const auto* services = static_cast<const ink::ItemServices*>(
      static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotItems]);
  ink::Parallelogram p{};
  EXPECT_EQ(services->getItemParallelogram(context, item, &p), 0);
  float length = -1;
  services->getItemLength(context, item, &length);
  EXPECT_EQ(length, 2);
  _qeExtent extent;
  services->getItemExtent(context, item, &extent);
  EXPECT_EQ(extent.xMax, 2);
  EXPECT_EQ(extent.yMin, 0);
  release(stroke);
}

}  // namespace
}  // namespace inktest

namespace inktest {
namespace {

TEST_F(StrokeBuilderTest, ConstructionBlocks) {
  const QeInkStrokeBuilderParameters notAFormat{builder};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &notAFormat, sizeof notAFormat), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  _qeReference* gone = makeFormat({"X", "Y"});
  release(gone);
  const QeInkStrokeBuilderParameters dangling{gone};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_InkStrokeBuilder, &dangling, sizeof dangling), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  const char other[5] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_InkStrokeBuilder, other, sizeof other), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  EXPECT_EQ(qeCreateObject(engine, QE_InkStrokeBuilder), nullptr) << "a builder needs its format";
}

}  // namespace
}  // namespace inktest
