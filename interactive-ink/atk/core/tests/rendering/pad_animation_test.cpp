#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "atk/core/renderer.h"
#include "atk/core/transaction.h"
#include "renderer_fixture.h"

namespace {

using atk::core::Extent;
using atk::core::Transform;
using atk::core::animation::AlphaAnimation;
using atk::core::animation::AnimationDirection;
using atk::core::animation::EasingFunction;
using atk::core::animation::Milliseconds;
using test_support::Invalidation;
using namespace std::chrono_literals;

class PadAnimations : public test_support::Renderers {
 protected:
  void SetUp() override {
    Renderers::SetUp();
    renderer->useAnimations(true);
    attach();
    pad = renderer->renderPad();
  }
  void TearDown() override {
    if (pad) pad->animationsEnded();
  }
  uint32_t addGroup(const Extent& extent) {
    const uint32_t id = pad->addTemporaries({}, Transform(1, 1, 0, 0), extent, 0, 1, 1, false, false, false);
    settle();
    return id;
  }
  static std::shared_ptr<AlphaAnimation> fade(std::vector<float>* heard) {
    return std::make_shared<AlphaAnimation>(1.0f, 0.0f, EasingFunction::linear(AnimationDirection::In),
                                            Milliseconds(100), [heard](float p) {
                                              if (heard) heard->push_back(p);
                                            });
  }
  std::shared_ptr<atk::core::RenderPad> pad;
};

TEST_F(PadAnimations, AViewKeepsAnimationsOnlyWhenThePadAlreadyAnimates) {
  ASSERT_NE(renderer->animator(), nullptr);
  const auto first = renderer->animator();
  renderer->view(target, viewTransform, "");
  EXPECT_NE(renderer->animator(), nullptr);
  EXPECT_TRUE(first->stopped);  // the pad made a fresh one and shut the old one down
  renderer->view(nullptr, nullptr, "");
  EXPECT_EQ(renderer->animator(), nullptr);
  renderer->view(target, viewTransform, "");
  EXPECT_EQ(renderer->animator(), nullptr);  // no animator before: none now
}

TEST_F(PadAnimations, StepsWidenTheirAreaAndStartTheFrameLoop) {
  const uint32_t id = addGroup({0, 0, 10, 10});
  atk::core::TemporariesAnimated step;
  step.prepare(1);
  EXPECT_TRUE(pad->applyAnimationBatch(step).empty());
  EXPECT_FALSE(pad->animating());  // an empty step starts nothing

  step.add(atk::core::RenderPad::NoGroup, atk::core::animation::TransformImpact, Transform(1, 1, 50, 0), 1);
  step.add(id, atk::core::animation::TransformImpact, Transform(1, 1, 2, 0), 1);
  const Extent area = pad->applyAnimationBatch(step);
  EXPECT_TRUE(area.strictlyEquals({-5, -5, 17, 15}));  // old and new place, widened by 5
  EXPECT_TRUE(pad->animating());
  // A frame with nothing queued invalidates the whole view.
  EXPECT_TRUE(target->awaitInvalidation([](const Invalidation& i) { return i.whole && i.type == 1; }, 5s));

  // While the loop runs, model invalidations wait for a frame.
  pad->postInvalidationOnUI({100, 100, 110, 110});
  std::vector<Invalidation> taken;
  ASSERT_TRUE(target->awaitInvalidation(
      [](const Invalidation& i) { return !i.whole && i.extent.strictlyEquals({100, 100, 110, 110}); }, 5s, &taken));
  pad->animationsEnded();
  EXPECT_FALSE(pad->animating());
  target->takeInvalidations();
  pad->postInvalidationOnUI({100, 100, 110, 110});
  settle();
  const auto direct = target->takeInvalidations();
  ASSERT_EQ(direct.size(), 1u);  // straight from the invalidation thread again
  EXPECT_TRUE(direct[0].extent.strictlyEquals({100, 100, 110, 110}));
}

TEST_F(PadAnimations, StepsTouchOnlyWhatTheirImpactSaysAndSurviveEdits) {
  const uint32_t id = addGroup({0, 0, 10, 10});
  atk::core::TemporariesAnimated step;
  step.prepare(1);
  step.add(id, atk::core::animation::AlphaImpact, Transform(1, 1, 9, 9), 0.25f);
  EXPECT_TRUE(pad->applyAnimationBatch(step).strictlyEquals({-5, -5, 15, 15}));  // the transform is not applied
  step.prepare(1);
  step.add(id, atk::core::animation::TransformImpact, Transform(1, 1, 2, 0), 0.75f);
  EXPECT_TRUE(pad->applyAnimationBatch(step).strictlyEquals({-5, -5, 17, 15}));
  pad->animationsEnded();
  // An edit of the group keeps the animation's transform on top of the new one.
  pad->updateTemporary(id, Transform(1, 1, 1, 0));
  settle();
  step.prepare(1);
  step.add(id, atk::core::animation::NoImpact, Transform(1, 1, 0, 0), 1);
  EXPECT_TRUE(pad->applyAnimationBatch(step).strictlyEquals({-2, -5, 18, 15}));
}

TEST_F(PadAnimations, AnimationsReachTheAnimatorAtTheCommit) {
  const uint32_t id = addGroup({0, 0, 10, 10});
  auto animator = renderer->animator();
  animator->endPause = 0ns;
  std::vector<float> heard;
  auto animation = fade(&heard);
  {
    atk::core::RenderingUpdateSession session(renderer);
    renderer->applyAnimation(id, animation);
    renderer->applyAnimation(77, animation);  // no such group: not animated
    settle();
    EXPECT_TRUE(animator->animations.empty());
  }
  settle();
  ASSERT_EQ(animator->animations.size(), 1u);
  ASSERT_EQ(animation->groupsToAnimate.size(), 1u);
  EXPECT_EQ(animation->groupsToAnimate[0]->id, id);
  EXPECT_TRUE(heard.empty());

  // Stepped by the host: halfway, then the end.
  const auto t0 = std::chrono::steady_clock::now() - 1s;  // the drawing's own step comes after the end
  auto& half = animator->prepareStep(t0);
  pad->applyAnimationBatch(half);
  auto& later = animator->prepareStep(t0 + 50ms);
  ASSERT_EQ(later.ids, (std::vector<uint32_t>{id}));
  EXPECT_FLOAT_EQ(later.alphas[0], 0.5f);
  pad->applyAnimationBatch(animator->prepareStep(t0 + 100ms));
  target->clearCalls();
  renderer->drawWithoutOffscreenRendering({0, 0, 40, 30}, atk::core::InvalidateContent, nullptr);
  EXPECT_FALSE(pad->animating());  // every animation ended: the loop stopped
  // The end task hears 1 and, without removal at the end, leaves the group.
  std::promise<void> done;  // queued behind the end task
  animator->scheduler->add([&] { done.set_value(); }, atk::core::Scheduler::Clock::now());
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(heard, (std::vector<float>{1.0f}));
  settle();
  EXPECT_EQ(pad->drawOrder(), (std::vector<uint32_t>{id}));
}

TEST_F(PadAnimations, BatchesWithNothingToAnimateEndAtOnce) {
  std::vector<float> heard;
  renderer->addAnimationBatch(atk::core::Selection(page.layout()), fade(&heard));
  renderer->addAnimationBatch(std::vector<velinor::document::LayoutItem>{}, fade(&heard), true);
  EXPECT_EQ(heard, (std::vector<float>{1.0f, 1.0f}));
  settle();
  EXPECT_TRUE(pad->drawOrder().empty());
  EXPECT_TRUE(renderer->animator()->animations.empty());
}

TEST_F(PadAnimations, SwitchingAnimationsOffEndsThemAtOnceAfterwards) {
  renderer->useAnimations(false);
  EXPECT_EQ(renderer->animator(), nullptr);
  std::vector<float> heard;
  renderer->applyAnimation(1, fade(&heard));
  EXPECT_EQ(heard, (std::vector<float>{1.0f}));
}

}  // namespace
