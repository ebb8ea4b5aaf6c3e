// Self-crossings and turns of drawn fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stroke_events.h"

namespace gesture::events {
namespace {

using geometry::Point;

struct Drawn {
  std::vector<Point> points;
  std::vector<int64_t> times;
  void add(float x, float y, int64_t dtMicros = 10000) {
    times.push_back(times.empty() ? 0 : times.back() + dtMicros);
    points.push_back({x, y});
  }
  StrokeEvents analyze() const {
    StrokeEvents e;
    events::analyze(points.data(), times.data(), static_cast<uint32_t>(points.size()), e);
    return e;
  }
};

std::vector<uint8_t> kinds(const StrokeEvents& e) {
  std::vector<uint8_t> k;
  for (const StrokeEvent& ev : e.events) k.push_back(ev.kind);
  return k;
}

TEST(StrokeEventsTest, AFigureEightCrossesItselfOnce) {
  Drawn eight;
  for (int k = 0; k < 64; ++k) {
    const float t = -0.3f + 6.2831855f * k / 64;
    eight.add(100 * std::sin(t), 50 * std::sin(2 * t));
  }
  const StrokeEvents e = eight.analyze();
  std::vector<StrokeEvent> crossings;
  for (const StrokeEvent& ev : e.events)
    if (ev.kind <= kSecondPassage) crossings.push_back(ev);
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_EQ(crossings[0].kind, kFirstPassage);
  EXPECT_EQ(crossings[1].kind, kSecondPassage);
  EXPECT_EQ(crossings[0].id, crossings[1].id);
  EXPECT_NE(crossings[0].id, 0);
  const std::vector<int32_t> l = labels(e, 64);
  EXPECT_EQ(l[crossings[0].pointIndex], 0);
  EXPECT_EQ(l[crossings[1].pointIndex], 1);
}

TEST(StrokeEventsTest, AFiveStrokeZigzagTurnsFourTimesAlternately) {
  Drawn zigzag;
  for (int stroke = 0; stroke < 5; ++stroke)
    for (int k = 0; k < 10; ++k) {
      const float along = stroke * 10.0f + k;
      zigzag.add(along * 3, (stroke % 2 == 0 ? k : 10 - k) * 8.0f);
    }
  const StrokeEvents e = zigzag.analyze();
  std::vector<uint8_t> turns;
  for (uint8_t k : kinds(e))
    if (k >= kTurnNegative) turns.push_back(k);
  ASSERT_EQ(turns.size(), 4u);
  for (size_t k = 1; k < turns.size(); ++k) EXPECT_NE(turns[k], turns[k - 1]) << k;
}

TEST(StrokeEventsTest, TurnsWithinFortyMillisecondsMergeIntoTheSharper) {
  struct Case {
    int64_t apart;
    size_t kept;
  };
  for (const Case& c : {Case{30000, 1}, Case{50000, 2}}) {
    const int64_t times[3] = {0, 100000, 100000 + c.apart};
    std::vector<float> turning = {0, -0.6f, 0.9f};
    std::vector<StrokeEvent> turns = {{0, 0, 1, 0, kTurnNegative, 0}, {0, 0, 2, 0, kTurnPositive, 0}};
    mergeTurns(turns, turning, times);
    ASSERT_EQ(turns.size(), c.kept) << c.apart;
    EXPECT_EQ(turns.back().pointIndex, 2) << c.apart;
  }
}

TEST(StrokeEventsTest, ShortStrokesAndRepeatedPoints) {
  Drawn three;
  three.add(0, 0);
  three.add(10, 0);
  three.add(0, 0.5f);
  const StrokeEvents e = three.analyze();
  EXPECT_LE(e.events.size(), 1u);
  for (const StrokeEvent& ev : e.events) EXPECT_GE(ev.kind, kTurnNegative);

  // A pen resting on one point makes no crossing of zero length.
  Drawn resting;
  for (int k = 0; k < 4; ++k) resting.add(5, 5);
  for (int k = 1; k < 6; ++k) resting.add(5 + 4.0f * k, 5);
  for (const StrokeEvent& ev : resting.analyze().events) EXPECT_GE(ev.kind, kTurnNegative);
}

}  // namespace
}  // namespace gesture::events
