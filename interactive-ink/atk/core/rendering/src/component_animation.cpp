#include "atk/core/component_animation.h"

#include "atk/core/renderer.h"
#include "atk/core/transaction.h"

namespace atk::core::animation {

namespace {

EasingFunction linearOut() { return EasingFunction::parametric(1.0f, 0.0f, AnimationDirection::Out); }

std::shared_ptr<Animation> fade(const std::shared_ptr<Renderer>& renderer, const Selection& selection, float from,
                                float to, AnimationDirection direction) {
  auto animation = std::make_shared<AlphaAnimation>(from, to, EasingFunction::exponential(1.0f, direction),
                                                    Milliseconds(400), Animation::EndCallback());
  renderer->addAnimationBatch(selection, animation);
  return animation;
}

}  // namespace

ComponentAnimation::ComponentAnimation(std::shared_ptr<Renderer> renderer) : weakRenderer(renderer) {}

std::shared_ptr<Animator> ComponentAnimation::getAnimator() const {
  const auto renderer = weakRenderer.lock();
  return renderer ? renderer->animator() : nullptr;
}

void ComponentAnimation::stopAnimations() const {
  const auto renderer = weakRenderer.lock();
  if (!renderer) return;
  RenderingUpdateSession session(renderer);
  if (const auto animator = renderer->animator()) animator->stopAnimations(false);
}

std::shared_ptr<Animation> ComponentAnimation::fadeOut(Selection selection) const {
  const auto renderer = weakRenderer.lock();
  return renderer ? fade(renderer, selection, 1.0f, 0.0f, AnimationDirection::Out) : nullptr;
}

std::shared_ptr<Animation> ComponentAnimation::fadeIn(Selection selection) const {
  const auto renderer = weakRenderer.lock();
  return renderer ? fade(renderer, selection, 0.0f, 1.0f, AnimationDirection::In) : nullptr;
}

std::shared_ptr<Animation> ComponentAnimation::blinkBackgroundShape(const velinor::document::LayoutItem& item) const {
  const auto renderer = weakRenderer.lock();
  if (!renderer) return nullptr;
  const Animation::List steps{
      std::make_shared<AlphaAnimation>(0.0f, 1.0f, linearOut(), Milliseconds(100), Animation::EndCallback()),
      std::make_shared<EmptyAnimation>(Milliseconds(800), Animation::EndCallback()),
      std::make_shared<AlphaAnimation>(1.0f, 0.0f, linearOut(), Milliseconds(400), Animation::EndCallback())};
  auto blink = std::make_shared<SequentialAnimations>(steps, Animation::EndCallback());
  renderer->addAnimationBatch({item}, blink, true);
  return blink;
}

std::shared_ptr<Animation> ComponentAnimation::transformStroke(Selection selection, const Transform& transform) const {
  const auto renderer = weakRenderer.lock();
  if (!renderer) return nullptr;
  auto animation = std::make_shared<SimilarityTransformAnimation>(
      transform, EasingFunction::parametric(2.0f, 0.0f, AnimationDirection::Out), Milliseconds(300),
      Animation::EndCallback());
  renderer->addAnimationBatch(selection, animation);
  return animation;
}

std::shared_ptr<Animation> ComponentAnimation::highlightPosition(const Point& point, const std::string& first,
                                                                 const std::string& second) const {
  const auto renderer = weakRenderer.lock();
  if (!renderer) return nullptr;
  const Layout layout = renderer->layout();
  ModelLock lock(layout);
  const velinor::document::LayoutItem circle =
      layout.makeArc(point, 1.0f, 1.0f, 0.0f, 0.0f, 6.2831855f, first, second, false, false);
  const Animation::List both{
      std::make_shared<AlphaAnimation>(1.0f, 0.0f, linearOut(), Milliseconds(500), Animation::EndCallback()),
      std::make_shared<SimilarityTransformAnimation>(point, Point{3.0f, 3.0f}, linearOut(), Milliseconds(500),
                                                     Animation::EndCallback())};
  auto highlight = std::make_shared<ParallelAnimations>(both, Animation::EndCallback());
  renderer->addAnimationBatch({circle}, highlight, false);
  return highlight;
}

}  // namespace atk::core::animation
