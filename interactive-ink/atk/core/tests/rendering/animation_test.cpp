#include <gtest/gtest.h>

#include "atk/core/animation.h"
#include "model_engine.h"

namespace {

using namespace atk::core::animation;
using atk::core::Extent;
using atk::core::EXTENT_EMPTY;
using atk::core::Transform;

TimePoint at(int64_t milliseconds) { return TimePoint(std::chrono::milliseconds(milliseconds)); }

std::shared_ptr<GroupInfo> group(uint32_t id, Extent extent) {
  auto g = std::make_shared<GroupInfo>();
  g->id = id;
  g->extent = extent;
  return g;
}

std::shared_ptr<AlphaAnimation> fade(int64_t ms, std::function<void(float)> callback = {}) {
  return std::make_shared<AlphaAnimation>(1.0f, 0.0f, EasingFunction::linear(AnimationDirection::In),
                                          Milliseconds(ms), std::move(callback));
}

class Animations : public ::testing::Test {
 protected:
  std::shared_ptr<velinor::engine::Context> context = model_engine::context();
};

TEST_F(Animations, ProgressFromTimeStaysInsideTheRange) {
  auto alpha = fade(100);
  auto g = group(1, {0, 0, 10, 10});
  alpha->addGroupToAnimate(g);
  alpha->start(at(1000));
  alpha->tick(at(900));  // before the start
  EXPECT_EQ(g->alpha, 1.0f);
  const Extent touched = alpha->tick(at(1050));
  EXPECT_FLOAT_EQ(g->alpha, 0.5f);
  EXPECT_TRUE(touched.strictlyEquals({0, 0, 10, 10}));
  alpha->tick(at(1200));
  EXPECT_TRUE(alpha->ended);
  EXPECT_EQ(g->alpha, 0.0f);
  alpha->tick(at(900));  // ended: the final position from then on
  EXPECT_EQ(g->alpha, 0.0f);
}

TEST_F(Animations, FirstTickStartsAndLateGroupsAreIgnored) {
  auto alpha = fade(100);
  auto first = group(1, {0, 0, 1, 1});
  alpha->addGroupToAnimate(first);
  alpha->tick(at(5000));
  EXPECT_TRUE(alpha->started);
  EXPECT_EQ(alpha->startTime, at(5000));
  alpha->addGroupToAnimate(group(2, {5, 5, 6, 6}));
  EXPECT_EQ(alpha->groupsToAnimate.size(), 1u);

  auto empty = std::make_shared<EmptyAnimation>(Milliseconds(0), nullptr);
  const Extent none = empty->tick(at(1));
  EXPECT_TRUE(empty->ended);
  EXPECT_TRUE(none.strictlyEquals(EXTENT_EMPTY));
  EXPECT_TRUE(empty->endCallbacks.empty());
  // A negative duration counts as none.
  auto negative = std::make_shared<EmptyAnimation>(Milliseconds(-5), [](float) {});
  EXPECT_EQ(negative->duration, 0);
  EXPECT_EQ(negative->endCallbacks.size(), 1u);
}

TEST_F(Animations, CompositeDurationsAndStamps) {
  auto shortOne = fade(100);
  auto longOne = fade(300);
  ParallelAnimations parallel({shortOne, longOne}, nullptr);
  EXPECT_EQ(parallel.duration, 300);
  auto a = fade(100);
  auto b = fade(300);
  SequentialAnimations sequence({a, b}, nullptr);
  EXPECT_EQ(sequence.duration, 400);
  sequence.start(at(10));
  EXPECT_EQ(b->startTime - a->startTime, std::chrono::nanoseconds(100000000));

  ParallelAnimations empty({}, nullptr);
  EXPECT_EQ(empty.duration, 0);
  EXPECT_EQ(empty.impactOnTemporaries(), NoImpact);
  EXPECT_TRUE(empty.cachable);
  EXPECT_TRUE(empty.tick(at(1)).strictlyEquals(EXTENT_EMPTY));
  EXPECT_TRUE(empty.ended);
  EXPECT_TRUE(empty.transform({0, 0, 1, 1}).strictlyEquals(EXTENT_EMPTY));
  SequentialAnimations emptySequence({}, nullptr);
  EXPECT_TRUE(emptySequence.transform({0, 0, 1, 1}).strictlyEquals({0, 0, 1, 1}));

  EXPECT_EQ(Animation::maxDuration({fade(-3)}), 0);
  EXPECT_EQ(Animation::sumDuration({fade(3), fade(4)}), 7);
  LoopAnimation counted(fade(40), 3, nullptr);
  EXPECT_EQ(counted.duration, 120);
}

TEST_F(Animations, ParallelEndsItsChildrenAndSequencePlaysInTurn) {
  auto g = group(1, {0, 0, 2, 2});
  auto first = fade(100);
  auto second = std::make_shared<AlphaAnimation>(0.0f, 1.0f, EasingFunction::linear(AnimationDirection::In),
                                                 Milliseconds(100), nullptr);
  auto sequence = std::make_shared<SequentialAnimations>(Animation::List{first, second}, nullptr);
  sequence->addGroupToAnimate(g);
  sequence->start(at(0));
  sequence->tick(at(50));
  EXPECT_FLOAT_EQ(g->alpha, 0.5f);
  sequence->tick(at(150));  // the first stays at its end, the second is half-way
  EXPECT_FLOAT_EQ(g->alpha, 0.5f);
  EXPECT_FALSE(first->ended);
  sequence->tick(at(250));
  EXPECT_TRUE(sequence->ended);
  EXPECT_TRUE(first->ended && second->ended);
  EXPECT_EQ(g->alpha, 1.0f);

  auto quick = fade(100);
  auto slow = fade(300);
  ParallelAnimations parallel({quick, slow}, nullptr);
  parallel.tick(at(0));
  parallel.tick(at(150));
  EXPECT_TRUE(quick->ended);
  EXPECT_FALSE(slow->ended);
  parallel.tick(at(400));
  EXPECT_TRUE(parallel.ended && slow->ended);
}

TEST_F(Animations, InvertReplaysBackwardsAndLoopsRestart) {
  auto g = group(1, {0, 0, 1, 1});
  auto alpha = fade(100);
  alpha->addGroupToAnimate(g);
  alpha->tick(at(0));
  alpha->tick(at(100));
  ASSERT_TRUE(alpha->ended);
  EXPECT_EQ(g->alpha, 0.0f);
  alpha->invertEasingFunction();
  EXPECT_FALSE(alpha->started);
  alpha->tick(at(1000));  // restarts here, back from where it ended
  EXPECT_EQ(g->alpha, 0.0f);
  alpha->tick(at(1025));
  EXPECT_FLOAT_EQ(g->alpha, 0.25f);
  alpha->tick(at(1100));
  EXPECT_EQ(g->alpha, 1.0f);

  auto child = fade(100);
  LoopAnimation loop(child, Milliseconds(250), nullptr);
  loop.tick(at(0));
  loop.tick(at(100));  // the child ended and restarts now
  EXPECT_FALSE(child->ended);
  EXPECT_EQ(child->startTime, at(100));
  loop.tick(at(260));
  EXPECT_TRUE(loop.ended);
}

TEST_F(Animations, ResetAlphaAnimation) {
  auto alpha = fade(200);
  alpha->resetAnimation(0.4f, 0.4f, Milliseconds(300));
  EXPECT_TRUE(alpha->ended);
  EXPECT_EQ(alpha->from, 0.4f);
  EXPECT_EQ(alpha->to, 0.4f);
  EXPECT_EQ(alpha->duration, 0);
  auto g = group(1, {0, 0, 1, 1});
  alpha->addGroupToAnimate(g);
  alpha->tick(at(0));
  EXPECT_EQ(g->alpha, 0.4f);

  auto halfway = fade(200);
  halfway->tick(at(0));
  halfway->tick(at(100));  // alpha 0.5 shown
  halfway->resetAnimation(1.0f, 1.0f / 4, Milliseconds(200));
  EXPECT_FLOAT_EQ(halfway->from, 0.5f);
  EXPECT_EQ(halfway->to, 0.25f);
  EXPECT_EQ(halfway->duration, 66);  // 200 × 0.25 / 0.75, truncated
  EXPECT_FALSE(halfway->started);
  EXPECT_TRUE(halfway->sameAnimation(0.5f, 0.25f));
}

TEST_F(Animations, EndCallbacksGetThePosition) {
  std::vector<float> heard;
  auto alpha = fade(100, [&](float p) { heard.push_back(p); });
  ParallelAnimations both({alpha}, [&](float p) { heard.push_back(p + 10); });
  both.tick(at(0));
  both.tick(at(50));
  both.end();
  EXPECT_EQ(heard, (std::vector<float>{0.5f, 10.5f}));
}

TEST_F(Animations, SimilarityTransforms) {
  auto g = group(1, {0, 0, 10, 10});
  auto move = std::make_shared<SimilarityTransformAnimation>(Transform(2, 2, 5, 0),
                                                            EasingFunction::linear(AnimationDirection::In),
                                                            Milliseconds(100), nullptr);
  EXPECT_FLOAT_EQ(move->scaleX, 2);
  EXPECT_FLOAT_EQ(move->translationX, 5);
  EXPECT_FLOAT_EQ(move->shear, 0);
  move->addGroupToAnimate(g);
  EXPECT_TRUE(move->transform({0, 0, 10, 10}).almostEquals({5, 0, 25, 20}, 1e-4f));
  move->prepareStep();
  const Extent first = move->tick(at(0));
  EXPECT_TRUE(first.almostEquals({0, 0, 25, 20}, 1e-4f));  // the final extent joins the current one
  move->prepareStep();
  move->tick(at(50));
  EXPECT_NEAR(g->transform.m00, 1.5, 1e-5);
  EXPECT_NEAR(g->transform.m02, 2.5, 1e-5);

  auto scaled = std::make_shared<SimilarityTransformAnimation>(
      atk::core::Point{10, 10}, atk::core::Point{2, 3}, EasingFunction::linear(AnimationDirection::In),
      Milliseconds(10), nullptr);
  const Transform full = scaled->getInterpolatedTransform(1);
  EXPECT_NEAR(full.map(10, 10).x, 10, 1e-4);
  EXPECT_NEAR(full.map(11, 11).y, 13, 1e-4);

  // Mapping onto a flat extent: singular, decomposed without shear.
  SimilarityTransformAnimation flat(Extent{0, 0, 10, 10}, Extent{0, 0, 10, 0},
                                    EasingFunction::linear(AnimationDirection::In), Milliseconds(10), nullptr);
  EXPECT_EQ(flat.shear, 0);
  EXPECT_EQ(flat.impactOnTemporaries(), TransformImpact);
  ParallelAnimations mixed({fade(1), std::make_shared<SimilarityTransformAnimation>(
                                              Transform(1, 1, 0, 0), EasingFunction::linear(AnimationDirection::In),
                                              Milliseconds(10), nullptr)},
                          nullptr);
  EXPECT_EQ(mixed.impactOnTemporaries(), TransformImpact | AlphaImpact);
}

}  // namespace
