// Ink mapping, features and preprocessors on small inks, with memory from a real engine context.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "preprocessing.h"
#include "qe/alloc_walk.h"
#include "test_engine.h"

using namespace preprocessing;

bool operator==(const QeInkPoint& a, const QeInkPoint& b) { return a.x == b.x && a.y == b.y; }

namespace {

using Points = std::vector<QeInkPoint>;

class Preprocessing : public pretest::EngineTest {
 protected:
  void TearDown() override {
    freeInk(context, ink);
    freeMapping(context, mapping);
    freeArray(context, intervals);
    freeTensor(context, &tensor);
    for (Preprocessor& p : made) freePreprocessor(context, p);
    pretest::EngineTest::TearDown();
  }
  void strokes(const std::vector<Points>& list) {
    freeInk(context, ink);
    for (const Points& s : list) ASSERT_TRUE(addStroke(context, ink, s.data(), static_cast<uint32_t>(s.size())));
  }
  Points stroke(uint32_t i) const { return {ink.strokes.items[i].items, ink.strokes.items[i].items + ink.strokes.items[i].count}; }
  std::vector<std::array<int, 4>> positions() const {
    std::vector<std::array<int, 4>> out;
    for (uint32_t i = 0; i < mapping.positions.count; ++i) {
      const InkPosition& p = mapping.positions.items[i];
      out.push_back({p.kind, p.fraction, p.sampleIndex, static_cast<int>(p.rawIndex)});
    }
    return out;
  }
  std::vector<uint32_t> ends() const { return {mapping.strokeEnds.items, mapping.strokeEnds.items + mapping.strokeEnds.count}; }
  std::vector<std::array<int, 8>> ranges(uint32_t first, uint32_t last) {
    EXPECT_EQ(toInkIntervals(context, mapping, first, last, intervals), 1);
    std::vector<std::array<int, 8>> out;
    for (uint32_t i = 0; i < intervals.count; ++i) {
      const InkSegment& s = intervals.items[i];
      out.push_back({s.from.kind, s.from.fraction, s.from.sampleIndex, static_cast<int>(s.from.rawIndex), s.to.kind,
                     s.to.fraction, s.to.sampleIndex, static_cast<int>(s.to.rawIndex)});
    }
    return out;
  }
  Preprocessor& make(Kind kind) {
    made.emplace_back();
    initPreprocessor(made.back(), kind);
    return made.back();
  }
  std::vector<float> row(uint32_t i) const {
    const int32_t F = tensor.dimensions[2];
    const float* d = static_cast<const float*>(tensor.data) + i * F;
    return {d, d + F};
  }

  InkStrokes ink;
  Mapping mapping;
  Array<InkSegment> intervals;
  FeatureTensor tensor{};
  std::deque<Preprocessor> made;
};

using P4 = std::array<int, 4>;
using R8 = std::array<int, 8>;

TEST_F(Preprocessing, ResetNamesEveryPointAndIntervalsFollowRanges) {
  strokes({{{0, 0}, {1, 0}, {2, 0}}, {{5, 5}}, {{7, 0}, {8, 1}}});
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  EXPECT_EQ(positions(), (std::vector<P4>{{3, 0, 0, 0}, {5, 0, 1, 0}, {5, 255, 2, 0}, {5, 255, 0, 1}, {3, 0, 0, 2}, {5, 255, 1, 2}}));
  EXPECT_EQ(ends(), (std::vector<uint32_t>{3, 4, 6}));
  EXPECT_EQ(checkMapping(context, mapping), 1);
  EXPECT_EQ(ranges(0, 1), (std::vector<R8>{{3, 0, 0, 0, 1, 0, 1, 0}}));
  EXPECT_EQ(ranges(1, 2), (std::vector<R8>{{3, 0, 1, 0, 5, 255, 2, 0}}));
  EXPECT_TRUE(ranges(2, 3).empty());
  EXPECT_EQ(ranges(1, 4), (std::vector<R8>{{3, 0, 1, 0, 5, 255, 2, 0}, {3, 255, 0, 1, 5, 255, 0, 1}}));
  EXPECT_EQ(ranges(0, 6).size(), 3u) << "the whole range gives the ink's own intervals";
  EXPECT_TRUE(ranges(4, 4).empty());
  EXPECT_TRUE(ranges(9, 12).empty()) << "a range past the points";
}

TEST_F(Preprocessing, ResampleInterpolatesAndReorderMovesStrokes) {
  strokes({{{0, 0}, {1, 0}, {2, 0}}, {{5, 5}}, {{7, 0}, {8, 1}}});
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  Array<MappingEntry> entries;
  for (MappingEntry e : {MappingEntry{3, 100, 0, 0}, MappingEntry{5, 255, 2, 0}, MappingEntry{5, 255, 0, 1},
                         MappingEntry{3, 0, 0, 2}, MappingEntry{5, 255, 1, 2}})
    ASSERT_TRUE(push(context, entries, e));
  EXPECT_EQ(resampleMapping(context, mapping, entries), 1);
  EXPECT_EQ(positions().front(), (P4{3, 100, 0, 0}));
  EXPECT_EQ(ends(), (std::vector<uint32_t>{2, 3, 5}));
  freeArray(context, entries);

  // A fraction on a stroke's last point is that point; a point outside its stroke fails.
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  for (MappingEntry e : {MappingEntry{3, 0, 0, 0}, MappingEntry{5, 100, 2, 0}, MappingEntry{5, 255, 0, 1},
                         MappingEntry{3, 0, 0, 2}, MappingEntry{5, 255, 1, 2}})
    ASSERT_TRUE(push(context, entries, e));
  EXPECT_EQ(resampleMapping(context, mapping, entries), 1);
  EXPECT_EQ(positions()[1], (P4{5, 255, 2, 0}));
  entries.count = 0;
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  ASSERT_TRUE(push(context, entries, MappingEntry{3, 0, 5, 0}));
  EXPECT_EQ(resampleMapping(context, mapping, entries), 0);
  entries.count = 0;
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  ASSERT_TRUE(push(context, entries, MappingEntry{3, 0, 0, 0}));
  EXPECT_EQ(resampleMapping(context, mapping, entries), 0) << "strokes 1 and 2 have no entry";
  freeArray(context, entries);

  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  Array<int32_t> order;
  for (int32_t s : {2, 0, 1}) ASSERT_TRUE(push(context, order, s));
  EXPECT_EQ(reorderStrokes(context, mapping, order), 1);
  EXPECT_EQ(ends(), (std::vector<uint32_t>{2, 5, 6}));
  for (const std::vector<int32_t>& bad : std::vector<std::vector<int32_t>>{{0, 1}, {0, 0, 1}, {0, 1, 3}, {-1, 0, 1}}) {
    ASSERT_EQ(resetMapping(context, mapping, ink), 1);
    order.count = 0;
    for (int32_t s : bad) ASSERT_TRUE(push(context, order, s));
    EXPECT_EQ(reorderStrokes(context, mapping, order), 0);
    EXPECT_EQ(mapping.positions.count, 0u);
    EXPECT_EQ(mapping.strokeEnds.count, 0u);
  }
  freeArray(context, order);
}

TEST_F(Preprocessing, FeatureSchemes) {
  EXPECT_EQ(getDimension(2), 13);
  EXPECT_EQ(getDimension(4), -1);
  EXPECT_EQ(findScheme("math7"), 3u);
  EXPECT_EQ(getSchemeName(0), nullptr);
  strokes({{{0, 0}, {3, 4}}});
  ASSERT_EQ(computeFeatures(context, ink, QE_FEATURE_TEXT7, &tensor), 1);
  EXPECT_EQ(row(0), (std::vector<float>{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(row(1), (std::vector<float>{4, 1, 3, 4, 5, 0.6f, 0.8f}));
  strokes({{{0, 0}, {3, 4}}, {{3, 8}}});
  ASSERT_EQ(computeFeatures(context, ink, QE_FEATURE_TEXT7, &tensor), 1);
  EXPECT_EQ(row(2), (std::vector<float>{8, 0, 0, 4, 4, 0, 1}));
  strokes({{{5, 7}}});
  ASSERT_EQ(computeFeatures(context, ink, QE_FEATURE_TEXT13, &tensor), 1);
  EXPECT_EQ(row(0), (std::vector<float>{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
  strokes({{{0, 0}, {1, 0}}, {{5, 5}}});
  ASSERT_EQ(computeFeatures(context, ink, QE_FEATURE_MATH7, &tensor), 1);
  EXPECT_EQ(row(0), (std::vector<float>{0, 0, 0, 1, 0, 5, 5}));
  EXPECT_EQ(row(1), (std::vector<float>{1, 0, 1, 4, 5, 0, 0}));
  EXPECT_EQ(row(2), (std::vector<float>{5, 5, 1, 0, 0, 0, 0}));
  strokes({});
  for (uint32_t scheme : {1u, 2u, 3u}) {
    ASSERT_EQ(computeFeatures(context, ink, scheme, &tensor), 1);
    EXPECT_EQ(tensor.dimensions[0], 0);
    EXPECT_EQ(tensor.dimensions[1], 1);
    EXPECT_EQ(tensor.dimensions[2], getDimension(scheme));
  }
  EXPECT_EQ(computeFeatures(context, ink, 9, &tensor), 0);
  EXPECT_STREQ(qeGetErrorMessage(engine), "unimplemented feature Scheme");
}

TEST_F(Preprocessing, ResamplerWalksAtEqualArcLength) {
  Points line;
  for (int i = 0; i <= 10; ++i) line.push_back({static_cast<float>(i), 0});
  strokes({line});
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  Preprocessor& p = make(Kind::Resampler);
  p.resampling = 2;
  p.minResamplingCount = 3;
  SharedContext shared;
  ASSERT_EQ(process(context, p, ink, &mapping, shared), 1);
  EXPECT_EQ(positions(), (std::vector<P4>{{3, 0, 0, 0}, {5, 0, 2, 0}, {5, 0, 4, 0}, {5, 0, 6, 0}, {5, 0, 8, 0}, {5, 255, 10, 0}}));
  // The points are shifted left by the ink's right edge.
  EXPECT_EQ(stroke(0).front().x, -10);
  EXPECT_EQ(stroke(0).back().x, 0);

  // A single point repeats to the minimum; an empty stroke stays as it is.
  strokes({{{1, 1}}, {}});
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  ASSERT_EQ(process(context, p, ink, &mapping, shared), 1);
  EXPECT_EQ(stroke(0).size(), 3u);
  EXPECT_EQ(stroke(1).size(), 0u);
  EXPECT_EQ(positions(), (std::vector<P4>{{5, 255, 0, 0}, {5, 255, 0, 0}, {5, 255, 0, 0}}));
}

TEST_F(Preprocessing, ResamplerRefusesStrokesOfTooManySteps) {
  Points longStroke;
  for (int i = 0; i < 32767; ++i) longStroke.push_back({static_cast<float>(i), static_cast<float>(i % 2)});
  strokes({longStroke});
  Preprocessor& p = make(Kind::Resampler);
  p.resampling = 0.0001f;
  p.minResamplingCount = 1;
  SharedContext shared;
  EXPECT_EQ(process(context, p, ink, nullptr, shared), 0);
  EXPECT_EQ(qeGetError(engine), QE_LIMIT_EXCEEDED);
  EXPECT_EQ(stroke(0).size(), 32767u) << "nothing was changed";
  // NaN and infinite coordinates go through without a crash.
  strokes({{{NAN, 0}, {1, INFINITY}, {2, 2}}});
  p.resampling = 2;
  process(context, p, ink, nullptr, shared);
}

TEST_F(Preprocessing, DiscardingResamplersKeepEndsAndDropPoints) {
  strokes({{{0, 0}, {10, 0}, {10.5f, 0}}});
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  Preprocessor& close = make(Kind::DiscardClosePoint);
  close.parameter = 1;
  SharedContext shared;
  ASSERT_EQ(process(context, close, ink, &mapping, shared), 1);
  EXPECT_EQ(stroke(0), (Points{{0, 0}, {10, 0}}));
  EXPECT_EQ(positions().back(), (P4{5, 255, 2, 0}));

  strokes({{{0, 0}, {1, 0}, {2, 0}, {2, 1}}});
  Preprocessor& line = make(Kind::DiscardPointInLine);
  line.parameter = 0.9f;
  ASSERT_EQ(process(context, line, ink, nullptr, shared), 1);
  EXPECT_EQ(stroke(0), (Points{{0, 0}, {2, 0}, {2, 1}}));
}

TEST_F(Preprocessing, NormalizerCentresAndScales) {
  strokes({{{0, 0}, {2, 0}}, {{4, 6}}});
  Preprocessor& n = make(Kind::Normalizer);
  SharedContext shared;
  EXPECT_EQ(process(context, n, ink, nullptr, shared), 0) << "no Scale";
  shared = {true, 2};
  ASSERT_EQ(process(context, n, ink, nullptr, shared), 1);
  EXPECT_EQ(stroke(0), (Points{{-1, -1}, {0, -1}}));
  EXPECT_EQ(stroke(1), (Points{{1, 2}}));
  shared.scale = 1e-8f;
  EXPECT_EQ(process(context, n, ink, nullptr, shared), 0);
  EXPECT_STREQ(qeGetErrorMessage(engine), "divide by zero");
}

TEST_F(Preprocessing, ScaleEstimators) {
  Preprocessor& extrema = make(Kind::ScalerGroupExtrema);
  extrema.quantil = 0.5f;
  SharedContext shared;
  strokes({{{0, 0}, {1, 5}, {2, 0}, {3, 5}}});
  ASSERT_EQ(process(context, extrema, ink, nullptr, shared), 1);
  EXPECT_FLOAT_EQ(shared.scale, std::sqrt(26.0f));
  strokes({});
  ASSERT_EQ(process(context, extrema, ink, nullptr, shared), 1);
  EXPECT_EQ(shared.scale, 1.0f);
  strokes({{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}}});
  ASSERT_EQ(process(context, extrema, ink, nullptr, shared), 1);
  EXPECT_EQ(shared.scale, 10.0f);

  Preprocessor& twoD = make(Kind::ScalerGroupExtrema2D);
  twoD.quantil = 0.5f;
  twoD.quantil2 = 0.5f;
  twoD.meanWeight = 1;
  twoD.snippetJoin = 2;
  twoD.extremaSizeMin = 0.5f;
  twoD.extremaSizeMax = 2;
  twoD.scaleRatio = 0.5f;
  strokes({{{0, 0}, {1, 4}, {2, 0}, {3, 4}, {4, 0}}});
  ASSERT_EQ(process(context, twoD, ink, nullptr, shared), 1);
  EXPECT_EQ(shared.scale, 2.0f);
  strokes({{{1, 1}}, {{2, 2}}});
  ASSERT_EQ(process(context, twoD, ink, nullptr, shared), 1);
  EXPECT_EQ(shared.scale, 1.0f);
}

TEST_F(Preprocessing, ReordererMovesALateStrokeBack) {
  strokes({{{0, 0}, {1, 0}}, {{10, 0}, {11, 0}}, {{2, 0}, {3, 0}}});
  ASSERT_EQ(resetMapping(context, mapping, ink), 1);
  Preprocessor& r = make(Kind::StrokeReorder);
  SharedContext shared{true, 4};
  ASSERT_EQ(process(context, r, ink, &mapping, shared), 1);
  EXPECT_EQ(positions()[2][3], 2) << "stroke 2 now comes second";
  EXPECT_EQ(positions()[4][3], 1);
}

TEST_F(Preprocessing, ValidateRefusesBoundaryValues) {
  struct Case {
    Kind kind;
    void (*set)(Preprocessor&);
    const char* message;
  };
  const Case cases[] = {
      {Kind::Resampler, [](Preprocessor& p) { p.minResamplingCount = 1, p.resampling = 100000; }, "Resampler"},
      {Kind::Resampler, [](Preprocessor& p) { p.minResamplingCount = 0, p.resampling = 1; }, "Resampler"},
      {Kind::DiscardClosePoint, [](Preprocessor& p) { p.parameter = 0; }, "ResamplerDiscardClosePoint"},
      {Kind::DiscardPointInLine, [](Preprocessor& p) { p.parameter = 100000; }, "ResamplerDiscardPointInLine"},
      {Kind::ScalerGroupExtrema, [](Preprocessor& p) { p.quantil = 1; }, "ScalerGroupExtrema"},
      {Kind::ScalerGroupExtrema, [](Preprocessor& p) { p.quantil = NAN; }, "ScalerGroupExtrema"},
      {Kind::ScalerGroupExtrema2D,
       [](Preprocessor& p) {
         p.quantil = p.quantil2 = 0.5f, p.extremaSizeMin = p.extremaSizeMax = p.meanWeight = p.scaleRatio = 1;
         p.snippetJoin = 0;
       },
       "ScalerGroupExtrema2D"},
      {Kind::StrokeReorder, [](Preprocessor& p) { p.reorderScaleFactor = 1; }, "StrokeReorder"},
  };
  for (const Case& c : cases) {
    Preprocessor& p = make(c.kind);
    c.set(p);
    EXPECT_EQ(validate(context, p), 0) << c.message;
    EXPECT_EQ(std::string(qeGetErrorMessage(engine)), std::string("configuration error for preprocessor ") + c.message);
  }
  Preprocessor& ok = make(Kind::DiscardClosePoint);
  ok.parameter = 0.5f;
  EXPECT_EQ(validate(context, ok), 1);
}

TEST_F(Preprocessing, ProducersAndConsumersOfScale) {
  SharedContext shared;
  EXPECT_EQ(prepareContext(context, make(Kind::Normalizer), shared), 0);
  EXPECT_EQ(prepareContext(context, make(Kind::ScalerGroupExtrema), shared), 1);
  EXPECT_EQ(prepareContext(context, make(Kind::Normalizer), shared), 1);
  EXPECT_EQ(prepareContext(context, make(Kind::ScalerGroupExtrema2D), shared), 0) << "a second producer";
}

TEST_F(Preprocessing, EveryAllocationFailureOfAPreprocessorIsReported) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  struct Case {
    Kind kind;
    void (*set)(Preprocessor&);
  };
  const Case cases[] = {
      {Kind::Resampler, [](Preprocessor& p) { p.resampling = 2, p.minResamplingCount = 3; }},
      {Kind::DiscardClosePoint, [](Preprocessor& p) { p.parameter = 1.5f; }},
      {Kind::DiscardPointInLine, [](Preprocessor& p) { p.parameter = 0.9f; }},
      {Kind::ScalerGroupExtrema, [](Preprocessor& p) { p.quantil = 0.5f; }},
      {Kind::ScalerGroupExtrema2D,
       [](Preprocessor& p) {
         p.quantil = p.quantil2 = 0.5f, p.extremaSizeMin = 0.5f, p.extremaSizeMax = 2, p.meanWeight = 1;
         p.scaleRatio = 0.5f, p.snippetJoin = 2;
       }},
      {Kind::StrokeReorder, [](Preprocessor&) {}},
  };
  for (const Case& c : cases) {
    Preprocessor& p = make(c.kind);
    c.set(p);
    const qe::AllocWalk walk = qe::walkAllocations(
        [&] {
          Points wave, late;
          for (int i = 0; i <= 12; ++i) wave.push_back({static_cast<float>(i), static_cast<float>((i % 4) * 3)});
          for (int i = 0; i <= 4; ++i) late.push_back({static_cast<float>(i) * 0.3f, 1});
          strokes({wave, wave, late});
          resetMapping(context, mapping, ink);
          freePreprocessor(context, p);  // buffers kept between calls are made again
        },
        [&] {
          SharedContext shared{true, 4};
          return process(context, p, ink, &mapping, shared) == 1;
        },
        [&](bool ok, uint64_t failAt) {
          if (failAt == 0) EXPECT_TRUE(ok) << nameOfKind(c.kind);
          else EXPECT_FALSE(ok) << nameOfKind(c.kind) << " " << failAt;
        });
    EXPECT_EQ(walk.failedRuns, walk.allocations) << nameOfKind(c.kind);
    EXPECT_GT(walk.allocations, 0u) << nameOfKind(c.kind);
  }
}

}  // namespace
