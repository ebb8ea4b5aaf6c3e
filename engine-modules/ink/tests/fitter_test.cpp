// Cubic curve fitting and the stroke fitter that smooths and re-times strokes while they are written.
#include <cmath>
#include <vector>

#include "curve_fitting.h"
#include "ink_engine.h"
#include "qe/alloc_walk.h"

namespace inktest {
namespace {

class CurveFittingTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    fitting = static_cast<const ink::CurveFitting*>(qeServices(context)->types->getFunctionTable(context, QE_IUnipenInternal));
    geometry = static_cast<const ink::GeometryBase*>(qeServices(context)->types->getFunctionTable(context, QE_IGeometryBase));
    ASSERT_TRUE(fitting && geometry);
    geometry->pathBuffer->init(context, &path);
  }
  void TearDown() override {
    geometry->pathBuffer->free(context, &path);
    InkEngineTest::TearDown();
  }
  std::string tags() const {
    const uint32_t n = path.subpathCount ? path.subpathEnds[path.subpathCount - 1] : 0;
    return std::string(reinterpret_cast<const char*>(path.tags), n);
  }
  const ink::CurveFitting* fitting = nullptr;
  const ink::GeometryBase* geometry = nullptr;
  ink::PathBuffer path{};
};

TEST_F(CurveFittingTest, TwoPointsAndEqualPoints) {
  const QeInkPoint two[2] = {{0, 0}, {3, 0}};
  ASSERT_EQ(fitting->fitPoints(context, two, 2, &path, 1.0), 1);
  EXPECT_EQ(tags(), "MC.:");
  EXPECT_EQ(path.points[1].x, 1) << "a third of the chord along the tangent";
  EXPECT_EQ(path.points[2].x, 2);
  EXPECT_EQ(path.points[3].x, 3);

  geometry->pathBuffer->clear(context, &path);
  const QeInkPoint same[3] = {{2, 2}, {2, 2}, {2, 2}};
  ASSERT_EQ(fitting->fitPoints(context, same, 3, &path, 1.0), 1);
  ASSERT_EQ(tags(), "MC.:");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(path.points[i].x == 2 && path.points[i].y == 2) << i;
}

TEST_F(CurveFittingTest, ZeroToleranceSplitsToPairsAndParametersCountCurves) {
  const QeInkPoint arc[5] = {{0, 0}, {1, 2}, {3, 3}, {5, 2}, {6, 0}};
  ASSERT_EQ(fitting->fitPoints(context, arc, 5, &path, 0), 1);
  EXPECT_EQ(tags(), "MC.:C.:C.:C.:");

  geometry->pathBuffer->clear(context, &path);
  ink::CurveFitter fitter;
  ASSERT_EQ(fitting->prepare(context, &fitter, arc, 5, &path), 1);
  ASSERT_EQ(fitting->fitRangeOnce(context, &fitter, 0, 1, 1.0), 1);
  ASSERT_EQ(fitting->fitRangeOnce(context, &fitter, 1, 2, 1.0), 1);
  ASSERT_EQ(fitting->fitRangeOnce(context, &fitter, 2, 4, 1.0), 1);
  EXPECT_EQ(tags(), "MC.:C.:C.:");
  EXPECT_DOUBLE_EQ(fitter.parameters[2], 2.0) << "the third curve's parameters start at 2";
  EXPECT_GT(fitter.parameters[3], 2.0);
  EXPECT_DOUBLE_EQ(fitter.parameters[4], 3.0);
  fitting->release(context, &fitter);

  // Points that are not numbers end in a curve instead of endless splitting.
  geometry->pathBuffer->clear(context, &path);
  const QeInkPoint broken[4] = {{0, 0}, {NAN, 1}, {2, 2}, {3, 0}};
  EXPECT_EQ(fitting->fitPoints(context, broken, 4, &path, 0.5), 1);
}

class StrokeFitterTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    strokes = api<QeZOreStrokeApi>(QE_ZOreStroke);
    fitters = api<QeIStrokeFitterApi>(QE_IStrokeFitter);
    ASSERT_TRUE(builders && strokes && fitters);
    format = makeFormat({"X", "Y", "T"}, {{"T", "ms"}});
    ASSERT_NE(format, nullptr);
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    release(format);
    InkEngineTest::TearDown();
  }
  _qeReference* fitter() const {
    const QeInkStrokeBuilderParameters parameters{format};
    return qeCreateObjectEx(engine, QE_StrokeFitter, &parameters, sizeof parameters);
  }
  std::vector<int32_t> times(_qeReference* stroke) const {
    std::vector<int32_t> out(strokes->getSampleCount(engine, stroke));
    std::vector<int32_t> raw(out.size());
    // Time values relative to the stroke's first sample.
    strokes->getValuesAsInt32(engine, stroke, 2, 0, static_cast<int32_t>(out.size()), raw.data(), 4);
    for (size_t i = 0; i < out.size(); ++i) out[i] = raw[i] - raw[0];
    return out;
  }
  _qeReference* format = nullptr;
  const QeZOreStrokeBuilderApi* builders = nullptr;
  const QeZOreStrokeApi* strokes = nullptr;
  const QeIStrokeFitterApi* fitters = nullptr;
};

TEST_F(StrokeFitterTest, OneSampleAndEqualTimes) {
  _qeReference* f = fitter();
  ASSERT_NE(f, nullptr) << message();
  ASSERT_TRUE(builders->addSampleXYT(engine, f, 3, 4, 100));
  _qeReference* one = builders->createStroke(engine, f);
  ASSERT_NE(one, nullptr) << message();
  QeInkPoint p;
  ASSERT_TRUE(strokes->getPoints(engine, one, 0, 1, &p));
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  release(one);

  builders->clear(engine, f);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(builders->addSampleXYT(engine, f, static_cast<float>(i), 0, 500));
  _qeReference* still = builders->createStroke(engine, f);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(times(still), std::vector<int32_t>(6, 0));
  release(still);
  release(f);
}

TEST_F(StrokeFitterTest, TimesMoveOntoARegularGrid) {
  _qeReference* f = fitter();
  ASSERT_NE(f, nullptr);
  // Jittered 10 ms steps, a pause of 170 ms, then the same again: the grid restarts after the pause.
  for (int64_t t : {0, 11, 19, 30, 200, 209, 221, 230})
    ASSERT_TRUE(builders->addSampleXYT(engine, f, static_cast<float>(t) / 10, 0, t));
  _qeReference* fitted = builders->createStroke(engine, f);
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(times(fitted), (std::vector<int32_t>{0, 10, 20, 30, 200, 210, 220, 230}));
  _qeReference* again = builders->createStroke(engine, f);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(times(again), times(fitted));
  release(again);
  release(fitted);

  // A burst after a pause of 80: its equal times are closed out of the period, and the grid goes through it.
  builders->clear(engine, f);
  std::vector<int64_t> burst = {0, 10, 20};
  for (int i = 0; i < 10; ++i) burst.push_back(100);
  for (int64_t t : {110, 120, 130}) burst.push_back(t);
  for (size_t i = 0; i < burst.size(); ++i)
    ASSERT_TRUE(builders->addSampleXYT(engine, f, static_cast<float>(i), 0, burst[i]));
  _qeReference* regular = builders->createStroke(engine, f);
  ASSERT_NE(regular, nullptr);
  std::vector<int32_t> expected;
  for (int k = 0; k < 16; ++k) expected.push_back(10 * k);
  EXPECT_EQ(times(regular), expected);
  EXPECT_EQ(strokes->getTimestamp(engine, regular), -11000) << "the grid's time of sample 0";
  release(regular);
  release(f);
}

TEST_F(StrokeFitterTest, PointsLieOnTheFittedCurveWithinTheTolerance) {
  _qeReference* f = fitter();
  ASSERT_NE(f, nullptr);
  std::vector<QeInkPoint> in;
  for (int i = 0; i < 40; ++i) {
    const float x = static_cast<float>(i), y = 10 * std::sin(static_cast<float>(i) / 6) + ((i % 2) ? 0.3f : -0.3f);
    in.push_back({x, y});
    ASSERT_TRUE(builders->addSampleXYT(engine, f, x, y, 10 * i));
  }
  _qeExtent extent;
  ASSERT_TRUE(builders->getDifferentialExtent(engine, f, &extent));
  EXPECT_EQ(extent.xMin, -1) << "the samples widened by the tolerance";
  EXPECT_EQ(extent.xMax, 40);
  _qeReference* fitted = builders->createStroke(engine, f);
  ASSERT_NE(fitted, nullptr);
  std::vector<QeInkPoint> out(40);
  ASSERT_TRUE(strokes->getPoints(engine, fitted, 0, 40, out.data()));
  float moved = 0;
  for (int i = 0; i < 40; ++i) moved = std::fmax(moved, std::hypot(out[i].x - in[i].x, out[i].y - in[i].y));
  EXPECT_GT(moved, 0) << "smoothed";
  EXPECT_LE(moved, 1.0f + 1e-4f);
  release(fitted);

  // The tolerance is a property; written with no value it is 1 again.
  const int32_t key = QE_StrokeFitter << 16;
  double tolerance = 0.25;
  ASSERT_TRUE(qeSetProperty(engine, f, key, &tolerance, 8)) << message();
  tolerance = 0;
  ASSERT_TRUE(qeGetProperty(engine, f, key, &tolerance, 8));
  EXPECT_EQ(tolerance, 0.25);
  void* object = this->object(f);
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  ASSERT_TRUE(qeServices(context)->objects->getProperty(context, object, key, &descriptor, &holder));
  ASSERT_TRUE(descriptor->set(context, holder, nullptr));
  ASSERT_TRUE(qeGetProperty(engine, f, key, &tolerance, 8));
  EXPECT_EQ(tolerance, 1.0);

  builders->clear(engine, f);
  ASSERT_TRUE(builders->getDifferentialExtent(engine, f, &extent));
  EXPECT_EQ(extent.xMin, 3.4028235e38f);
  EXPECT_EQ(extent.yMax, -3.4028235e38f);
  release(f);
}

TEST_F(StrokeFitterTest, SyncFeedsOnlyNewSamplesAndFitMakesAStroke) {
  _qeReference* f = fitter();
  const QeInkStrokeBuilderParameters parameters{format};
  _qeReference* b = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
  ASSERT_TRUE(f && b);
  for (int i = 0; i < 10; ++i) builders->addSampleXYT(engine, b, static_cast<float>(i), 1, 1000 + 10 * i);
  ASSERT_TRUE(fitters->sync(engine, f, b)) << message();
  EXPECT_EQ(strokes->getSampleCount(engine, f), 10);
  EXPECT_EQ(strokes->getTimestamp(engine, f), 1000000) << "the start comes with sample 0";
  for (int i = 10; i < 15; ++i) builders->addSampleXYT(engine, b, static_cast<float>(i), 1, 1000 + 10 * i);
  ASSERT_TRUE(fitters->sync(engine, f, b));
  EXPECT_EQ(strokes->getSampleCount(engine, f), 15);
  QeInkPoint last;
  ASSERT_TRUE(strokes->getPoints(engine, f, 14, 1, &last));
  EXPECT_EQ(last.x, 14);

  _qeReference* stroke = builders->createStroke(engine, b);
  _qeReference* fitted = fitters->fit(engine, stroke);
  ASSERT_NE(fitted, nullptr) << message();
  EXPECT_EQ(qeServices(context)->objects->getType(context, object(fitted)), QE_InkStroke);
  EXPECT_EQ(strokes->getSampleCount(engine, fitted), 15);

  _qeReference* other = makeFormat({"X", "Y", "T", "F"}, {{"T", "ms"}});
  const QeInkStrokeBuilderParameters otherParameters{other};
  _qeReference* wide = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &otherParameters, sizeof otherParameters);
  builders->addSampleXYT(engine, wide, 0, 0, 0);
  EXPECT_FALSE(fitters->sync(engine, f, wide));
  EXPECT_EQ(error(), QE_INVALID_OBJECT) << "another format";
  release(wide);
  release(other);
  release(fitted);
  release(stroke);
  release(b);
  release(f);
}

TEST_F(StrokeFitterTest, FormatsWhoseTimesCannotBeGriddedAreRefused) {
  for (auto units : {std::vector<std::pair<const char*, const char*>>{{"T", "s"}},
                     std::vector<std::pair<const char*, const char*>>{}}) {
    _qeReference* odd = units.empty() ? makeFormat({"X", "Y"}) : makeFormat({"X", "Y", "T"}, {{"T", "s"}});
    ASSERT_NE(odd, nullptr);
    const QeInkStrokeBuilderParameters parameters{odd};
    EXPECT_EQ(qeCreateObjectEx(engine, QE_StrokeFitter, &parameters, sizeof parameters), nullptr);
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
    release(odd);
  }
}

TEST_F(StrokeFitterTest, AllocationFailures) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const QeInkStrokeBuilderParameters parameters{format};
  _qeReference* b = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
  for (int i = 0; i < 30; ++i) builders->addSampleXYT(engine, b, static_cast<float>(i), std::sin(i * 0.3f), 10 * i);
  _qeReference* stroke = builders->createStroke(engine, b);
  ASSERT_NE(stroke, nullptr);
  _qeReference* fitted = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { qeSetError(engine, 0); }, [&] { return (fitted = fitters->fit(engine, stroke)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        }
        if (!ok) {
          EXPECT_EQ(error(), QE_OUT_OF_MEMORY) << failAt;
        }
        release(fitted);
        fitted = nullptr;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  release(stroke);
  release(b);
}

}  // namespace
}  // namespace inktest
