#include <gtest/gtest.h>

#include <chrono>

#include "atk/core/component_animation.h"
#include "atk/core/renderer.h"
#include "renderer_fixture.h"

namespace {

using atk::core::Transform;
using atk::core::animation::Animation;
using atk::core::animation::ComponentAnimation;
using atk::core::animation::GroupInfo;
using namespace std::chrono_literals;

class ComponentAnimations : public test_support::Renderers {
 protected:
  // Plays an animation on one group of its own, stepped at the given offsets from its start.
  static std::shared_ptr<GroupInfo> watch(const std::shared_ptr<Animation>& animation) {
    auto group = std::make_shared<GroupInfo>();
    group->extent = {0, 0, 10, 10};
    animation->addGroupToAnimate(group);
    return group;
  }
  void stepAt(const std::shared_ptr<Animation>& animation, std::chrono::milliseconds offset) {
    animation->prepareStep();
    animation->tick(start + offset);
  }
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TEST_F(ComponentAnimations, ADeadRendererGivesNothing) {
  const ComponentAnimation component(renderer);
  const atk::core::Selection selection(page.layout());
  renderer.reset();
  EXPECT_EQ(component.getAnimator(), nullptr);
  EXPECT_EQ(component.fadeOut(selection), nullptr);
  EXPECT_EQ(component.fadeIn(selection), nullptr);
  EXPECT_EQ(component.transformStroke(selection, Transform(1, 1, 5, 0)), nullptr);
  EXPECT_EQ(component.blinkBackgroundShape(velinor::document::LayoutItem()), nullptr);
  EXPECT_EQ(component.highlightPosition({1, 1}, "connectionFeedback", ""), nullptr);
  component.stopAnimations();
}

TEST_F(ComponentAnimations, TheBlinkRisesHoldsAndFalls) {
  const ComponentAnimation component(renderer);
  const auto blink = component.blinkBackgroundShape(velinor::document::LayoutItem());  // no animator: ends at once
  ASSERT_NE(blink, nullptr);
  EXPECT_EQ(blink->duration, 1300);
  const auto group = watch(blink);
  stepAt(blink, 0ms);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  struct Case {
    std::chrono::milliseconds at;
    float alpha;
  };
  for (const Case& c : {Case{50ms, 0.5f}, Case{500ms, 1.0f}, Case{1100ms, 0.5f}}) {
    stepAt(blink, c.at);
    EXPECT_NEAR(group->alpha, c.alpha, 1e-5) << c.at.count();
    EXPECT_FALSE(blink->ended);
  }
  stepAt(blink, 1300ms);
  EXPECT_TRUE(blink->ended);
}

TEST_F(ComponentAnimations, TheMovedStrokeEasesOutQuadratically) {
  const ComponentAnimation component(renderer);
  const auto move = component.transformStroke(atk::core::Selection(page.layout()), Transform(1, 1, 8, -4));
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->duration, 300);
  const auto group = watch(move);
  stepAt(move, 0ms);
  stepAt(move, 150ms);
  EXPECT_NEAR(group->transform.m02, 6.0f, 1e-4);  // 1 - (1 - 0.5)^2 = 3/4 of the way
  EXPECT_NEAR(group->transform.m12, -3.0f, 1e-4);
  stepAt(move, 300ms);
  EXPECT_NEAR(group->transform.m02, 8.0f, 1e-4);
}

TEST_F(ComponentAnimations, FadesRunFourHundredMilliseconds) {
  const ComponentAnimation component(renderer);
  const atk::core::Selection selection(page.layout());
  for (const auto& [animation, from, to] :
       {std::tuple{component.fadeOut(selection), 1.0f, 0.0f}, std::tuple{component.fadeIn(selection), 0.0f, 1.0f}}) {
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration, 400);
    const auto group = watch(animation);
    stepAt(animation, 0ms);
    EXPECT_FLOAT_EQ(group->alpha, from);
    stepAt(animation, 400ms);
    EXPECT_FLOAT_EQ(group->alpha, to);
  }
}

TEST_F(ComponentAnimations, TheHighlightGrowsWhileItFades) {
  attach();
  const ComponentAnimation component(renderer);
  const auto highlight = component.highlightPosition({10, 20}, "connectionFeedback", "");
  ASSERT_NE(highlight, nullptr);
  EXPECT_EQ(highlight->duration, 500);
  const auto group = watch(highlight);
  stepAt(highlight, 0ms);
  stepAt(highlight, 250ms);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-5);
  // A scale by 2 about the point: radius 2.
  EXPECT_NEAR(group->transform.m00, 2.0f, 1e-4);
  EXPECT_NEAR(group->transform.m02, -10.0f, 1e-3);
  EXPECT_NEAR(group->transform.m12, -20.0f, 1e-3);
}

TEST_F(ComponentAnimations, AnAnimatedHighlightIsATemporaryUntilItEnds) {
  renderer->useAnimations(true);
  attach();
  auto animator = renderer->animator();
  animator->endPause = 0ns;
  const ComponentAnimation component(renderer);
  const auto highlight = component.highlightPosition({10, 20}, "connectionFeedback", "");
  settle();
  const auto pad = renderer->renderPad();
  ASSERT_EQ(pad->drawOrder().size(), 1u);
  ASSERT_EQ(animator->animations.size(), 1u);
  ASSERT_EQ(highlight->groupsToAnimate.size(), 1u);
  EXPECT_EQ(highlight->groupsToAnimate[0]->id, pad->drawOrder()[0]);
  // The circle about the point (its extent holds the pen width too).
  const auto circle = highlight->groupsToAnimate[0]->extent;
  EXPECT_NEAR((circle.xmin + circle.xmax) / 2, 10.0f, 0.01f);
  EXPECT_NEAR((circle.ymin + circle.ymax) / 2, 20.0f, 0.01f);

  pad->applyAnimationBatch(animator->prepareStep(start - 1s));
  renderer->drawWithoutOffscreenRendering({0, 0, 40, 30}, atk::core::InvalidateContent, nullptr);
  EXPECT_TRUE(highlight->ended);
  EXPECT_FALSE(pad->animating());
  std::promise<void> done;  // queued behind the end task
  animator->scheduler->add([&] { done.set_value(); }, atk::core::Scheduler::Clock::now());
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  settle();
  EXPECT_TRUE(pad->drawOrder().empty());  // a batch's group leaves with its animation
}

TEST_F(ComponentAnimations, StoppingWithoutAnAnimatorOnlyBracketsAnUpdate) {
  attach();
  const ComponentAnimation component(renderer);
  component.stopAnimations();
  settle();
  EXPECT_TRUE(target->takeInvalidations().empty());
  EXPECT_TRUE(renderer->renderPad()->drawOrder().empty());

  renderer->useAnimations(true);
  auto animator = renderer->animator();
  auto running = std::make_shared<atk::core::animation::EmptyAnimation>(std::chrono::milliseconds(500),
                                                                        Animation::EndCallback());
  animator->animate({}, {}, running, false);
  component.stopAnimations();
  EXPECT_TRUE(running->ended);
  EXPECT_FALSE(animator->stopped);  // the animator goes on
  renderer->renderPad()->animationsEnded();
}

}  // namespace
