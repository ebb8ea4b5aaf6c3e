// The geometric scorer object made through the core: samples, statistics, timeline, thresholds and scores.
#include <cmath>
#include <vector>

#include "gesture_engine.h"
#include "analyzers.h"
#include "scorer.h"

namespace gesturetest {
namespace {

class ScorerTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    api = functions<gesture::ScorerApi>(QE_GestureSettings);
    ASSERT_NE(api, nullptr);
    reference = qeCreateObject(engine, QE_GestureSettings);
    ASSERT_NE(reference, nullptr) << qeGetErrorMessage(engine);
    self = object(reference);
  }
  void TearDown() override {
    if (reference) qeReleaseObject(engine, reference);
    GestureEngineTest::TearDown();
  }
  gesture::ScorerState& state() { return *static_cast<gesture::Scorer*>(self)->state; }
  // A candidate of (x, y) points 10 ms apart, analysed.
  void score(const std::vector<std::pair<float, float>>& points) {
    api->begin(context, self);
    int64_t t = 0;
    for (auto [x, y] : points) {
      ASSERT_EQ(api->addPoint(context, self, t, x, y, 1), 1);
      t += 10000;
    }
    ASSERT_EQ(api->analyze(context, self), 1);
    api->end(context, self);
  }
  std::vector<int64_t> timeline(const std::vector<int64_t>& times) {
    api->begin(context, self);
    float x = 0;
    for (int64_t t : times) api->addPoint(context, self, t, x, 0, 1), x += 5;
    api->analyze(context, self);
    std::vector<int64_t> out;
    for (const gesture::GestureSample& s : state().samples) out.push_back(s.timeline);
    return out;
  }

  const gesture::ScorerApi* api = nullptr;
  _qeReference* reference = nullptr;
  void* self = nullptr;
};

TEST_F(ScorerTest, MadeWithoutABlockOrWithOneByte) {
  const uint8_t withResampling = 1;
  _qeReference* other = qeCreateObjectEx(engine, QE_GestureSettings, &withResampling, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(object<gesture::Scorer>(other)->state->withResampling);
  qeReleaseObject(engine, other);
  const uint16_t wrong = 1;
  EXPECT_EQ(qeCreateObjectEx(engine, QE_GestureSettings, &wrong, sizeof wrong), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  EXPECT_FALSE(state().withResampling);
  EXPECT_EQ(api->getTapMaxDuration(context, self), 300);
  EXPECT_EQ(api->getTapMaxSize(context, self), 10.0f);
  EXPECT_EQ(api->getUndefinedScore(context, self), 0.5f);
  EXPECT_EQ(api->getThresholdFloor(context, self), 0.3f);
}

TEST_F(ScorerTest, OnePointHasStepOneAndABoxWidenedByTheMinimumExtent) {
  score({{5, 7}});
  EXPECT_EQ(state().coordinateStep, 1.0f);
  const gesture::geometry::Box& b = state().stats.box;
  EXPECT_FLOAT_EQ(b.minX, 4.9f);
  EXPECT_FLOAT_EQ(b.maxX, 5.1f);
  EXPECT_FLOAT_EQ(b.minY, 6.9f);
  EXPECT_FLOAT_EQ(b.maxY, 7.1f);
  // Points on whole coordinates with gaps 1, 2 and 3.
  score({{0, 0}, {1, 0}, {3, 0}, {6, 0}, {6, 1}, {6, 3}, {6, 6}});
  EXPECT_EQ(state().coordinateStep, 1.0f);
}

TEST_F(ScorerTest, AnIdenticalPointOnlyRefreshesTheTimes) {
  api->begin(context, self);
  ASSERT_EQ(api->addPoint(context, self, 100, 1, 1, 1), 1);
  ASSERT_EQ(api->addPoint(context, self, 200, 1.0005f, 1, 1), 1);
  ASSERT_EQ(state().samples.size(), 1u);
  EXPECT_EQ(state().samples[0].time, 200);
  EXPECT_EQ(state().samples[0].timeline, 200);
  ASSERT_EQ(api->addPoint(context, self, 300, 4, 5, 1), 1);
  ASSERT_EQ(state().samples.size(), 2u);
  EXPECT_DOUBLE_EQ(state().samples[1].length, 5.0);
  EXPECT_DOUBLE_EQ(state().samples[1].directionX, 0.6);
}

TEST_F(ScorerTest, TimelinesAreRespacedOverCountMinusTwoSteps) {
  EXPECT_EQ(timeline({0, 10, 20, 30}), (std::vector<int64_t>{0, 15, 30, 45}));
  EXPECT_EQ(timeline({0, 10, 30, 30}), (std::vector<int64_t>{0, 30, 60, 90}));
  EXPECT_EQ(timeline({5, 5, 5}), (std::vector<int64_t>{5, 5, 5}));
}

TEST_F(ScorerTest, ThresholdsFollowTheSensitivities) {
  struct Case {
    float sensitivity, threshold;
  };
  for (const Case& c : {Case{1, 0.3f}, Case{0.001f, 1}, Case{0.5f, 0.65035f}}) {
    api->setSensitivity(context, self, QE_GESTURE_GEOMETRY_LEFT, c.sensitivity);
    EXPECT_NEAR(state().threshold[QE_GESTURE_GEOMETRY_LEFT], c.threshold, 1e-5f) << c.sensitivity;
  }
  api->setSensitivity(context, self, QE_GESTURE_GEOMETRY_COUNT, 0.5f);  // ignored
  api->setThresholdFloor(context, self, 0.5f);
  EXPECT_FLOAT_EQ(state().threshold[QE_GESTURE_GEOMETRY_RIGHT], 0.5f);
}

TEST_F(ScorerTest, ScoresAreCalibratedCutAndShared) {
  // Nothing drawn and no undefined score: every probability 0.
  api->setUndefinedScore(context, self, 0);
  score({});
  for (const auto& pair : state().score) EXPECT_EQ(pair[1], 0.0f);
  api->setUndefinedScore(context, self, 0.5f);

  std::vector<std::pair<float, float>> leftward;
  for (int k = 0; k <= 40; ++k) leftward.push_back({100.0f - 2.5f * k, 50});
  score(leftward);
  EXPECT_NEAR(state().rawScore[QE_GESTURE_GEOMETRY_LEFT], 1.0f, 1e-3f);
  EXPECT_GT(state().score[QE_GESTURE_GEOMETRY_LEFT][0], 0.99f);
  EXPECT_EQ(state().score[QE_GESTURE_GEOMETRY_UNDEFINED][0], 0.5f);
  // Drawn right to left: the axis starts at the right end.
  const auto* axis = functions<gesture::AxisAnalyzerApi>(QE_GestureAnalyzer3352);
  ASSERT_NE(axis, nullptr);
  gesture::geometry::Point start{}, end{};
  axis->getAxis(context, state().analyzers[3], &start, &end);
  EXPECT_NEAR(start.x, 100.0f, 1e-3f);
  EXPECT_NEAR(end.x, 0.0f, 1e-3f);
  float sum = 0;
  for (const auto& pair : state().score) sum += pair[1];
  EXPECT_NEAR(sum, 1.0f, 1e-5f);

  // A circle scores ELLIPSE; with ellipses disabled its analysis is skipped and reports 0.
  std::vector<std::pair<float, float>> circle;
  for (int k = 0; k <= 48; ++k)
    circle.push_back({static_cast<float>(100 + 60 * std::cos(k * M_PI / 24)),
                      static_cast<float>(100 + 60 * std::sin(k * M_PI / 24))});
  score(circle);
  EXPECT_GT(state().score[QE_GESTURE_GEOMETRY_ELLIPSE][0], 0.9f);
  EXPECT_NEAR(state().features[1], 1.0f, 0.05f) << "once around";
  EXPECT_GT(state().features[0], 50.0f) << "a circle is as wide across its axis as along it";
  state().typeEnabled[QE_GESTURE_TYPE_ELLIPSE] = false;
  score(circle);
  EXPECT_EQ(state().rawScore[QE_GESTURE_GEOMETRY_ELLIPSE], 0.0f);
}

TEST_F(ScorerTest, TheAnalyzersSitInTheirRunSlots) {
  for (int32_t k = 0; k < gesture::kAnalyzerSlots; ++k) {
    void* a = state().analyzers[k];
    if (k == 1) {
      EXPECT_EQ(a, nullptr) << "the resampled stroke events only with resampling";
      continue;
    }
    ASSERT_NE(a, nullptr) << k;
    EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, a, gesture::kAnalyzerSlotTypes[k])) << k;
    EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, a, QE_GestureAnalyzer)) << k;
  }
  uint32_t count = 0;
  void* directions = state().analyzers[6];
  const int32_t* list = gesture::analyzerMethods(directions)->listGeometries(context, directions, &count);
  ASSERT_EQ(count, 11u);
  EXPECT_EQ(list[0], QE_GESTURE_GEOMETRY_LEFT);
  EXPECT_EQ(list[8], QE_GESTURE_GEOMETRY_CROSS);
  EXPECT_EQ(list[10], QE_GESTURE_GEOMETRY_V_TO_RIGHT);
  void* hullAnalyzer = state().analyzers[4];
  EXPECT_EQ(gesture::analyzerMethods(hullAnalyzer)->listGeometries(context, hullAnalyzer, &count), nullptr);
  EXPECT_EQ(count, 0u);
  float v = 1;
  void* pigtail = state().analyzers[10];
  EXPECT_EQ(gesture::analyzerMethods(pigtail)->getScore(context, pigtail, QE_GESTURE_GEOMETRY_LEFT, &v), 0);
  EXPECT_EQ(gesture::analyzerMethods(pigtail)->getScore(context, pigtail, QE_GESTURE_GEOMETRY_BOTTOM_ARC, &v), 1);
  EXPECT_EQ(v, 0.0f);

  const uint8_t withResampling = 1;
  _qeReference* other = qeCreateObjectEx(engine, QE_GestureSettings, &withResampling, 1);
  ASSERT_NE(other, nullptr);
  void* resampled = object<gesture::Scorer>(other)->state->analyzers[1];
  ASSERT_NE(resampled, nullptr);
  const auto* base = functions<gesture::AnalyzerBaseApi>(QE_GestureAnalyzer);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->getResampledInput(context, resampled), 1);
  EXPECT_EQ(base->getResampledInput(context, object<gesture::Scorer>(other)->state->analyzers[0]), 0);
  qeReleaseObject(engine, other);

  // The base type is never made by itself; an analyzer needs its owner's address.
  EXPECT_EQ(qeCreateObject(engine, QE_GestureAnalyzer), nullptr);
  EXPECT_EQ(qeCreateObject(engine, QE_GestureAnalyzer3348), nullptr);
}

// The two lattice analyzers are never run by the scorer; made by id over a scored candidate, one follows
// the drawn pieces, the other the free simplification of the polyline fits.
TEST_F(ScorerTest, LatticeAnalyzersSegmentTheStrokeIntoDirections) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> points;
    int32_t following, simplified;  // the one geometry expected to score in 3345 and in 3346
  };
  std::vector<std::pair<float, float>> left, downLeft, up;
  for (int k = 0; k < 12; ++k) left.push_back({200.0f - 15 * k, 50});
  for (int k = 0; k < 10; ++k) downLeft.push_back({100, 10.0f + 10 * k});
  for (int k = 1; k < 8; ++k) downLeft.push_back({100.0f - 10 * k, 100});
  for (int k = 0; k < 10; ++k) up.push_back({40, 200.0f - 12 * k});
  // On the simplified L each piece is a whole column: turning there costs more than a start state over
  // the first piece, so only LEFT scores, and weakly.
  const Case cases[] = {
      {"leftward line", left, QE_GESTURE_GEOMETRY_LEFT, QE_GESTURE_GEOMETRY_LEFT},
      {"down then left", downLeft, QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, QE_GESTURE_GEOMETRY_LEFT},
      {"upward line", up, QE_GESTURE_GEOMETRY_UP, QE_GESTURE_GEOMETRY_UP}};
  gesture::Scorer* owner = static_cast<gesture::Scorer*>(self);
  for (const Case& c : cases) {
    score(c.points);
    for (int32_t id : {QE_GestureAnalyzer3345, QE_GestureAnalyzer3346}) {
      void* a = qeServices(context)->types->createObjectWithParams(context, id, &owner, sizeof owner);
      ASSERT_NE(a, nullptr) << c.name << " " << id;
      qeServices(context)->holds->retainObject(context, a);
      const int32_t expected = id == QE_GestureAnalyzer3345 ? c.following : c.simplified;
      EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, a, QE_GestureAnalyzer));
      const gesture::AnalyzerMethods* m = gesture::analyzerMethods(a);
      uint32_t count = 0;
      const int32_t* list = m->listGeometries(context, a, &count);
      ASSERT_EQ(count, 11u);
      m->reset(context, a);
      m->pointAdded(context, a);
      m->analyze(context, a, 0);
      for (uint32_t k = 0; k < count; ++k) {
        float v = -1;
        ASSERT_EQ(m->getScore(context, a, list[k], &v), 1);
        if (list[k] == expected)
          EXPECT_GT(v, 0.1f) << c.name << " " << id;
        else
          EXPECT_EQ(v, 0.0f) << c.name << " " << id << " geometry " << list[k];
      }
      float v = -1;
      EXPECT_EQ(m->getScore(context, a, QE_GESTURE_GEOMETRY_ELLIPSE, &v), 0);
      m->reset(context, a);
      EXPECT_EQ(m->getScore(context, a, expected, &v), 1);
      EXPECT_EQ(v, 0.0f) << "reset clears the scores";
      qeServices(context)->holds->releaseObject(context, a);
    }
  }
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_GestureAnalyzer3345, nullptr, 0), nullptr);
}

TEST_F(ScorerTest, TheMatcherTableMatchesSegmentListsAndWeighsItsLattice) {
  const auto* matcher = functions<gesture::DirectionMatcherTable>(QE_IGestureAnalyzer);
  ASSERT_NE(matcher, nullptr);
  using gesture::DirectionSegment;
  using gesture::geometry::Point;
  const Point points[] = {{100, 0}, {100, 50}, {50, 50}, {0, 50}, {90, 50}};
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<DirectionSegment> segments;  // reverse drawing order
    int32_t geometry;
    bool matches;
  };
  const Case cases[] = {
      {"one left piece by code", 0, {{2, 2, 3}}, QE_GESTURE_GEOMETRY_LEFT, true},
      {"start and end states left out", 0, {{1, 3, 3}, {2, 2, 3}, {0, 2, 2}}, QE_GESTURE_GEOMETRY_LEFT, true},
      {"down then left by code", 1, {{2, 1, 3}, {3, 0, 1}}, QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, true},
      {"pieces not contiguous", 1, {{2, 2, 3}, {3, 0, 1}}, QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, false},
      {"down then left by direction", 2, {{9, 1, 3}, {9, 0, 1}}, QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, true},
      {"second piece too short", 2, {{2, 1, 4}, {3, 0, 1}}, QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, false},
      {"geometry outside the eleven", 0, {{2, 2, 3}}, QE_GESTURE_GEOMETRY_ELLIPSE, false},
      {"vertex outside the points", 2, {{2, 2, 9}}, QE_GESTURE_GEOMETRY_LEFT, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matcher->matchGeometry(context, c.mode, points, 5, c.segments.data(),
                                     static_cast<uint32_t>(c.segments.size()), c.geometry) != 0,
              c.matches)
        << c.name;

  // A three-piece lattice of a leftward line: every column keeps 10, then 50 hypotheses, the best path is
  // left throughout and weighs exp(-cost / length).
  gesture::Lattice lattice;
  const Point line[] = {{30, 0}, {20, 0}, {10, 0}, {0, 0}};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(matcher->addLatticeColumn(context, &lattice, line, 4, 10), 1);
  ASSERT_EQ(lattice.size(), 3u);
  EXPECT_EQ(lattice[0].hypotheses.size(), 10u);
  EXPECT_EQ(lattice[2].hypotheses.size(), 50u);
  EXPECT_FLOAT_EQ(lattice[2].cumulativeLength, 30);
  matcher->weighLattice(context, &lattice);
  const gesture::LatticeHypothesis& best = lattice[2].hypotheses[0];
  EXPECT_EQ(best.state, 2);
  EXPECT_NEAR(best.weight, std::exp(-best.totalCost / 30), 1e-6);
  std::vector<DirectionSegment> path;
  ASSERT_EQ(matcher->tracePath(context, &lattice, &path), 1);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].code, 2);
  EXPECT_EQ(path[0].firstVertex, 0);
  EXPECT_EQ(path[0].lastVertex, 3);
  gesture::Lattice empty;
  EXPECT_EQ(matcher->tracePath(context, &empty, &path), 1);
  EXPECT_TRUE(path.empty());
}

// The stroke-event analyzer's events label the samples they sit on; getSample reads a label with that
// analyzer's vectors and turning at the sample.
TEST_F(ScorerTest, SegmentationEventsLabelTheSamples) {
  std::vector<std::pair<float, float>> zigzag;
  for (int k = 0; k < 5; ++k)
    for (int j = 0; j < 6; ++j) zigzag.push_back({k % 2 ? 100.0f - 20 * j : 20.0f * j, 10.0f * k + 2.0f * j});
  score(zigzag);
  int32_t turns = 0;
  for (size_t i = 0; i < state().samples.size(); ++i) {
    gesture::SampleDescriptor d{};
    ASSERT_EQ(api->getSample(context, self, static_cast<int32_t>(i), &d, 0), 1);
    EXPECT_EQ(d.label, state().samples[i].label);
    if (d.label == 3 || d.label == 4) {
      ++turns;
      EXPECT_NE(d.turning, 0.0f) << i;
    }
  }
  EXPECT_EQ(turns, 4) << "one turn at each reversal";
  gesture::SampleDescriptor d{};
  EXPECT_EQ(api->getSample(context, self, static_cast<int32_t>(zigzag.size()), &d, 0), 0);
  EXPECT_EQ(api->getSample(context, self, -1, &d, 0), 0);
  EXPECT_EQ(api->getSample(context, self, 0, &d, 1), 0) << "no resampled segmentation without resampling";
}

TEST_F(ScorerTest, WithResamplingTheCandidateIsCopiedEveryFiveMillisecondsOfItsTimeline) {
  const uint8_t withResampling = 1;
  _qeReference* other = qeCreateObjectEx(engine, QE_GestureSettings, &withResampling, 1);
  ASSERT_NE(other, nullptr);
  void* scorer = object(other);
  gesture::ScorerState& s = *object<gesture::Scorer>(other)->state;
  api->begin(context, scorer);
  // Times 0, 10, 20, 30 ms become the timeline 0, 15, 30, 45 ms.
  for (int k = 0; k < 4; ++k) ASSERT_EQ(api->addPoint(context, scorer, k * 10000, 10.0f * k, 0, 0.5f), 1);
  ASSERT_EQ(api->analyze(context, scorer), 1);
  ASSERT_EQ(s.resampledSamples.size(), 10u);
  ASSERT_EQ(s.resampledPoints.size(), 10u);
  for (size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(s.resampledSamples[k].time, static_cast<int64_t>(5000 * k)) << k;
    EXPECT_EQ(s.resampledSamples[k].pressure, 0.5f);
  }
  EXPECT_NEAR(s.resampledPoints[1].x, 10.0f / 3, 1e-4f);
  EXPECT_EQ(s.resampledPoints[9].x, 30.0f);
  EXPECT_NEAR(s.resampledSamples[9].cumulative, 30.0, 1e-4);
  EXPECT_FLOAT_EQ(s.resampledStats.box.minY, -0.1f) << "a flat copy widens by the minimum extent";
  // Without resampling nothing is copied.
  score({{0, 0}, {10, 0}, {20, 0}});
  EXPECT_TRUE(state().resampledSamples.empty());
  qeReleaseObject(engine, other);
}

TEST_F(ScorerTest, ATransformWithoutInverseFallsBackToIdentity) {
  const gesture::Transform scale{{2, 0, 1, 0, 4, 0}};
  api->setTransform(context, self, &scale, nullptr);
  EXPECT_EQ(api->getInverseTransform(context, self)->m[0], 0.5);
  EXPECT_EQ(api->getInverseTransform(context, self)->m[4], 0.25);
  const gesture::Transform flat{{1, 1, 0, 1, 1, 0}};
  api->setTransform(context, self, &flat, nullptr);
  gesture::Transform identity;
  gesture::setIdentity(identity);
  EXPECT_TRUE(gesture::transformEquals(*api->getInverseTransform(context, self), identity));
  api->setTransform(context, self, nullptr, nullptr);
  EXPECT_TRUE(gesture::transformEquals(*api->getTransform(context, self), identity));
}

}  // namespace
}  // namespace gesturetest
