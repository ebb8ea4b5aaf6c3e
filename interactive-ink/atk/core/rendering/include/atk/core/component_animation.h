// Ready-made feedback animations of an editing component: selections fading out and in, a blinking background
// shape, moved strokes and a highlighted position. They go to the renderer, which plays them when it animates.
#pragma once

#include <memory>
#include <string>

#include "atk/core/animation.h"
#include "atk/core/animator.h"
#include "atk/core/model/selection.h"
#include "atk/core/transform.h"
#include "velinor/document/items.h"

namespace atk::core {
class Renderer;
}

namespace atk::core::animation {

class ComponentAnimation {
 public:
  // The renderer is held weakly: once it is gone every operation does nothing and answers empty.
  explicit ComponentAnimation(std::shared_ptr<Renderer> renderer);

  std::shared_ptr<Animator> getAnimator() const;
  // Ends every running animation at once, inside one update of the temporaries.
  void stopAnimations() const;
  std::shared_ptr<Animation> fadeOut(Selection selection) const;
  std::shared_ptr<Animation> fadeIn(Selection selection) const;
  std::shared_ptr<Animation> blinkBackgroundShape(const velinor::document::LayoutItem& item) const;
  std::shared_ptr<Animation> transformStroke(Selection selection, const Transform& transform) const;
  // A circle of radius 1 about the point, growing to 3 while it fades out.
  std::shared_ptr<Animation> highlightPosition(const Point& point, const std::string& first,
                                               const std::string& second) const;

 private:
  std::weak_ptr<Renderer> weakRenderer;
};

}  // namespace atk::core::animation
