#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "atk/core/animator.h"
#include "atk/core/process_monitor.h"
#include "model_engine.h"

namespace {

using namespace atk::core::animation;
using atk::core::Animator;
using atk::core::Extent;

TimePoint at(int64_t milliseconds) { return TimePoint(std::chrono::milliseconds(milliseconds)); }

std::shared_ptr<AlphaAnimation> fade(int64_t ms, std::function<void(float)> callback = {}) {
  return std::make_shared<AlphaAnimation>(1.0f, 0.0f, EasingFunction::linear(AnimationDirection::In),
                                          Milliseconds(ms), std::move(callback));
}

void waitIdle(const std::shared_ptr<atk::core::Scheduler>& scheduler) {
  std::unique_lock<std::mutex> lock(scheduler->mutex);
  scheduler->idleCondition.wait(lock, [&] { return scheduler->getState() == 1; });
}

// Without a render pad: every pad call is skipped, the animator's own bookkeeping is what is checked.
class AnimatorTest : public ::testing::Test {
 protected:
  std::shared_ptr<velinor::engine::Context> context = model_engine::context();
  std::shared_ptr<Animator> animator = [] {
    auto created = Animator::createAnimator(nullptr, nullptr);
    created->endPause = std::chrono::nanoseconds(0);
    return created;
  }();
  std::shared_ptr<atk::core::Scheduler> scheduler = animator->scheduler;
};

TEST_F(AnimatorTest, AfterShutdownNothingIsListed) {
  animator->shutdown();
  EXPECT_TRUE(animator->stopped);
  EXPECT_EQ(animator->scheduler, nullptr);
  auto animation = fade(100);
  animator->animate({1}, {{0, 0, 1, 1}}, animation, true);
  EXPECT_TRUE(animator->animations.empty());
  EXPECT_TRUE(animation->groupsToAnimate.empty());
  EXPECT_TRUE(animator->prepareStep(at(0)).ids.empty());
  EXPECT_TRUE(animator->stepRendered({}));  // no scheduler
  animator->shutdown();                     // twice is harmless
}

TEST_F(AnimatorTest, StepsListEveryGroupOncePerAnimation) {
  auto empty = fade(100);
  animator->animate({}, {}, empty, true);
  EXPECT_EQ(animator->animations.size(), 1u);
  auto first = fade(100), second = fade(100);
  animator->animate({7}, {{0, 0, 10, 10}}, first, false);
  animator->animate({7, 8}, {{0, 0, 10, 10}, {20, 20, 30, 30}}, second, false);
  animator->prepareStep(at(0));
  const auto& step = animator->prepareStep(at(50));
  EXPECT_EQ(step.ids, (std::vector<uint32_t>{7, 7, 8}));
  EXPECT_EQ(step.impacts, (std::vector<AnimationImpact>{AlphaImpact, AlphaImpact, AlphaImpact}));
  EXPECT_FLOAT_EQ(step.alphas[0], 0.5f);
  EXPECT_EQ(step.extent.xmax, 30.0f);
  EXPECT_TRUE(animator->stepRendered(step.extent));
}

TEST_F(AnimatorTest, TemporaryLeavesOnlyAfterAllItsAnimationsEnd) {
  auto first = fade(100), second = fade(100), kept = fade(100);
  animator->animate({5}, {{0, 0, 1, 1}}, first, true);
  animator->animate({5}, {{0, 0, 1, 1}}, second, true);
  animator->animate({6}, {{0, 0, 1, 1}}, kept, false);
  first->endAnim();
  animator->endedAnimation();
  EXPECT_EQ(animator->animationsById.count(5), 1u);
  second->endAnim();
  kept->endAnim();
  animator->endedAnimation();
  EXPECT_TRUE(animator->animationsById.empty());  // 6 was never registered for removal
}

TEST_F(AnimatorTest, StopShowsFinalPositionsThenEndsWithCallbacksAtOne) {
  std::vector<float> heard;
  std::mutex heardMutex;
  auto animation = fade(1000, [&](float value) {
    std::lock_guard<std::mutex> lock(heardMutex);
    heard.push_back(value);
  });
  animator->animate({3}, {{0, 0, 1, 1}}, animation, true);
  animator->prepareStep(at(0));
  animator->stopAnimations(false);
  EXPECT_EQ(animator->animations.size(), 1u);
  EXPECT_FLOAT_EQ(animator->prepareStep(at(10)).alphas.at(0), 0.0f);
  EXPECT_FALSE(animator->stepRendered({}));
  waitIdle(scheduler);
  EXPECT_TRUE(animator->animations.empty());
  EXPECT_TRUE(animator->animationsById.empty());
  std::lock_guard<std::mutex> lock(heardMutex);
  ASSERT_FALSE(heard.empty());
  for (float value : heard) EXPECT_EQ(value, 1.0f);
}

TEST_F(AnimatorTest, WhileTheEndTaskWaitsStepsDoNothingAndNewAnimationsSurvive) {
  auto ending = fade(10);
  animator->animate({1}, {{0, 0, 1, 1}}, ending, true);
  animator->prepareStep(at(0));
  animator->prepareStep(at(20));
  ASSERT_TRUE(ending->ended);
  auto later = fade(1000);
  {
    // The end task needs the animator's lock: holding it keeps the task queued or waiting.
    std::lock_guard<std::recursive_mutex> hold(animator->mutex);
    EXPECT_FALSE(animator->stepRendered({}));
    EXPECT_NE(scheduler->getState(), 1);
    animator->animate({2}, {{0, 0, 1, 1}}, later, true);
    EXPECT_TRUE(animator->stepRendered({}));  // busy: nothing is stepped
  }
  waitIdle(scheduler);
  ASSERT_EQ(animator->animations.size(), 1u);
  EXPECT_EQ(animator->animations[0], later);
  EXPECT_EQ(animator->animationsById.count(2), 1u);
  EXPECT_EQ(animator->animationsById.count(1), 0u);
}

TEST_F(AnimatorTest, ShutdownFromAnEndCallbackDoesNotWaitForItself) {
  std::weak_ptr<Animator> weak = animator;
  auto animation = fade(10, [weak](float) {
    if (auto self = weak.lock()) self->shutdown();
  });
  animator->animate({1}, {{0, 0, 1, 1}}, animation, false);
  animator->prepareStep(at(0));
  animator->prepareStep(at(20));
  EXPECT_FALSE(animator->stepRendered({}));
  waitIdle(scheduler);
  EXPECT_TRUE(animator->stopped);
  EXPECT_EQ(animator->scheduler, nullptr);
}

TEST(AnimatorWithoutOwner, StepRenderedNeedsASharedOwner) {
  Animator animator(nullptr, nullptr);
  EXPECT_THROW(animator.stepRendered({}), std::bad_weak_ptr);
}

}  // namespace

namespace {

// The monitor's own worker is among its processors too: count by name.
size_t watchedNamed(atk::core::ProcessMonitor& monitor, const std::string& name) {
  size_t n = 0;
  for (const auto& scheduler : monitor.getAsyncProcessors<atk::core::Scheduler>())
    if (scheduler->getName() == name) ++n;
  return n;
}

TEST(AnimatorMonitoring, TheWorkerIsWatchedUntilShutdown) {
  auto monitor = std::make_shared<atk::core::ProcessMonitor>();
  auto animator = Animator::createAnimator(nullptr, monitor);
  EXPECT_EQ(watchedNamed(*monitor, "Animator"), 1u);
  animator->shutdown();
  EXPECT_EQ(watchedNamed(*monitor, "Animator"), 0u);
  animator->shutdown();  // twice is harmless
}

}  // namespace
