// Short visual effects on render-pad temporaries: each animation eases its progress and writes the transform
// or the alpha of the groups it is given. Always held by shared pointer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "atk/core/easing.h"
#include "atk/core/geometry.h"
#include "atk/core/transform.h"

namespace atk::core {
class Renderer;
struct PendingStroke;
}  // namespace atk::core

namespace atk::core::animation {

using TimePoint = std::chrono::steady_clock::time_point;
using Milliseconds = std::chrono::milliseconds;

enum AnimationImpact : int32_t { NoImpact = 0, TransformImpact = 1, AlphaImpact = 2 };

// One animated temporary, shared by an animation, its children and the animator.
struct GroupInfo {
  uint32_t id = 0;
  Extent extent = EXTENT_EMPTY;
  Transform transform{1, 1, 0, 0};
  float alpha = 1;
};

class Animation {
 public:
  using EndCallback = std::function<void(float)>;
  using List = std::vector<std::shared_ptr<Animation>>;

  // The extent an item of the given extent covers under the complete animation.
  virtual Extent transform(const Extent& extent) const = 0;
  virtual void prepareStep() = 0;
  virtual void stepRendered(const Extent& rendered);
  virtual AnimationImpact impactOnTemporaries() const = 0;
  virtual void endAnim();
  // Plays the other way; a finished animation restarts on its next tick.
  virtual void invertEasingFunction();
  virtual ~Animation() = default;
  virtual void start(TimePoint at);
  virtual void end();
  // Advances to `now`; the extent this step affects.
  virtual Extent tick(TimePoint now) = 0;
  // Ignored once started.
  virtual void addGroupToAnimate(std::shared_ptr<GroupInfo> group);
  virtual void clearGroupToAnimate();

  // Both take `callbacksMutex_`: callbacks may be added from another thread while the animation runs.
  void addEndCallback(EndCallback callback);
  std::vector<EndCallback> endCallbacksCopy();

  static int64_t maxDuration(const List& animations);
  static int64_t sumDuration(const List& animations);
  static bool areCachable(const List& animations);

  bool cachable = true;
  int64_t duration = 0;  // milliseconds
  TimePoint startTime{};
  bool started = false;
  bool ended = false;
  std::vector<EndCallback> endCallbacks;
  EasingFunction easing;
  std::vector<std::shared_ptr<GroupInfo>> groupsToAnimate;

 protected:
  Animation(Milliseconds duration, const EasingFunction& easing, EndCallback callback);
  double advanceEasingFunction(TimePoint now);

 private:
  std::mutex callbacksMutex_;
};

class EmptyAnimation : public Animation {
 public:
  EmptyAnimation(Milliseconds duration, EndCallback callback);
  Extent transform(const Extent& extent) const override { return extent; }
  void prepareStep() override {}
  AnimationImpact impactOnTemporaries() const override { return NoImpact; }
  Extent tick(TimePoint now) override;
};

class AlphaAnimation : public Animation {
 public:
  AlphaAnimation(float from, float to, const EasingFunction& easing, Milliseconds duration, EndCallback callback);
  Extent transform(const Extent& extent) const override { return extent; }
  void prepareStep() override {}
  AnimationImpact impactOnTemporaries() const override { return AlphaImpact; }
  Extent tick(TimePoint now) override;
  virtual float alphaAtPosition(double position) const;

  bool sameAnimation(float from, float to) const;
  // Retargets from the alpha shown last; the duration shrinks with the distance left.
  void resetAnimation(float from, float to, Milliseconds duration);

  float from;
  float to;
};

// Fades strokes of the capture layer out; they leave it at the second render that covers all faded groups.
class PendingStrokeFadeOut : public AlphaAnimation {
 public:
  PendingStrokeFadeOut(std::shared_ptr<Renderer> renderer, const std::vector<std::shared_ptr<PendingStroke>>& strokes,
                       Milliseconds duration);
  ~PendingStrokeFadeOut() override;
  void stepRendered(const Extent& rendered) override;

  int32_t renderedCount = 0;
  std::weak_ptr<Renderer> renderer;
  std::vector<std::shared_ptr<PendingStroke>> pendingStrokes;

 private:
  void removeStrokes();
};

class SimilarityTransformAnimation : public Animation {
 public:
  SimilarityTransformAnimation(const Transform& transform, const EasingFunction& easing, Milliseconds duration,
                               EndCallback callback);
  // A scale by `scale` about `centre`.
  SimilarityTransformAnimation(const Point& centre, Point scale, const EasingFunction& easing, Milliseconds duration,
                               EndCallback callback);
  // Maps one extent onto the other; the identity when the engine cannot solve it.
  SimilarityTransformAnimation(const Extent& from, const Extent& to, const EasingFunction& easing,
                               Milliseconds duration, EndCallback callback);

  Extent transform(const Extent& extent) const override;
  void prepareStep() override;
  AnimationImpact impactOnTemporaries() const override { return TransformImpact; }
  Extent tick(TimePoint now) override;
  void addGroupToAnimate(std::shared_ptr<GroupInfo> group) override;

  void decomposeTransform(const Transform& transform);
  Transform getInterpolatedTransform(double position) const;

  float translationX = 0;
  float translationY = 0;
  float angle = 0;
  float scaleX = 1;
  float scaleY = 1;
  float shear = 0;
  std::shared_ptr<Extent> finalExtent;

 private:
  void decomposeIdentity();
};

class CompositeAnimation : public Animation {
 public:
  Extent transform(const Extent& extent) const override;
  void prepareStep() override;
  AnimationImpact impactOnTemporaries() const override;
  void endAnim() override;
  void invertEasingFunction() override;
  void start(TimePoint at) override;
  void end() override;
  void addGroupToAnimate(std::shared_ptr<GroupInfo> group) override;
  void clearGroupToAnimate() override;

  List animations;

 protected:
  CompositeAnimation(const List& animations, Milliseconds duration, EndCallback callback);
};

class ParallelAnimations : public CompositeAnimation {
 public:
  ParallelAnimations(const List& animations, EndCallback callback);
  Extent tick(TimePoint now) override;
};

class SequentialAnimations : public CompositeAnimation {
 public:
  SequentialAnimations(const List& animations, EndCallback callback);
  Extent transform(const Extent& extent) const override;
  // Each child starts when the one before it ends.
  void start(TimePoint at) override;
  Extent tick(TimePoint now) override;
};

class LoopAnimation : public CompositeAnimation {
 public:
  LoopAnimation(std::shared_ptr<Animation> child, Milliseconds duration, EndCallback callback);
  LoopAnimation(std::shared_ptr<Animation> child, int count, EndCallback callback);
  Extent tick(TimePoint now) override;
};

}  // namespace atk::core::animation
