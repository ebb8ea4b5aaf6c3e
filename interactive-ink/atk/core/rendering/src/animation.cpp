#include "atk/core/animation.h"

#include <cmath>

#include "atk/core/geom.h"
#include "atk/core/numeric.h"
#include "atk/core/renderer.h"
#include "velinor/engine/error.h"

namespace atk::core::animation {

namespace {

// A negative duration counts as none.
int64_t nonNegative(Milliseconds duration) { return duration.count() > 0 ? duration.count() : 0; }

Extent unionOf(Extent a, const Extent& b) { return a.add(b); }

}  // namespace

Animation::Animation(Milliseconds duration, const EasingFunction& easing, EndCallback callback)
    : duration(nonNegative(duration)), easing(easing) {
  if (callback) endCallbacks.push_back(std::move(callback));
}

void Animation::stepRendered(const Extent&) {}

void Animation::endAnim() { ended = true; }

void Animation::invertEasingFunction() {
  easing.invertDirection();
  if (started && ended) {
    started = false;
    ended = false;
  }
}

void Animation::start(TimePoint at) {
  startTime = at;
  started = true;
}

void Animation::addEndCallback(EndCallback callback) {
  std::lock_guard<std::mutex> lock(callbacksMutex_);
  endCallbacks.push_back(std::move(callback));
}

std::vector<Animation::EndCallback> Animation::endCallbacksCopy() {
  std::lock_guard<std::mutex> lock(callbacksMutex_);
  return endCallbacks;
}

void Animation::end() {
  const std::vector<EndCallback> callbacks = endCallbacksCopy();
  const float position = static_cast<float>(easing.currentPosition());
  for (const EndCallback& callback : callbacks)
    if (callback) callback(position);
}

void Animation::addGroupToAnimate(std::shared_ptr<GroupInfo> group) {
  if (!started) groupsToAnimate.push_back(std::move(group));
}

void Animation::clearGroupToAnimate() { groupsToAnimate.clear(); }

int64_t Animation::maxDuration(const List& animations) {
  int64_t longest = 0;
  for (const auto& a : animations)
    if (a->duration > longest) longest = a->duration;
  return longest;
}

int64_t Animation::sumDuration(const List& animations) {
  int64_t sum = 0;
  for (const auto& a : animations) sum += a->duration;
  return sum;
}

bool Animation::areCachable(const List& animations) {
  for (const auto& a : animations)
    if (!a->cachable) return false;
  return true;
}

double Animation::advanceEasingFunction(TimePoint now) {
  if (!started) start(now);
  if (duration <= 0) {
    ended = true;
    return easing.advance(1.0);
  }
  const int64_t elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - startTime).count() / 1000000;
  const double x = static_cast<double>(elapsed) / static_cast<double>(duration);
  if (x < 0) return easing.advance(ended ? 1.0 : 0.0);
  if (x < 1) return easing.advance(ended ? 1.0 : x);
  ended = true;
  return easing.advance(1.0);
}

EmptyAnimation::EmptyAnimation(Milliseconds duration, EndCallback callback)
    : Animation(duration, EasingFunction::parametric(1, 0, AnimationDirection::In), std::move(callback)) {}

Extent EmptyAnimation::tick(TimePoint now) {
  advanceEasingFunction(now);
  return EXTENT_EMPTY;
}

AlphaAnimation::AlphaAnimation(float from, float to, const EasingFunction& easing, Milliseconds duration,
                               EndCallback callback)
    : Animation(duration, easing, std::move(callback)), from(from), to(to) {}

float AlphaAnimation::alphaAtPosition(double p) const {
  return static_cast<float>(static_cast<double>(to) * p + static_cast<double>(from) * (1 - p));
}

Extent AlphaAnimation::tick(TimePoint now) {
  const double p = advanceEasingFunction(now);
  const float alpha = alphaAtPosition(p);
  Extent affected = EXTENT_EMPTY;
  for (const auto& group : groupsToAnimate) {
    group->alpha = alpha;
    affected.add(group->extent);
  }
  return affected;
}

bool AlphaAnimation::sameAnimation(float f, float t) const { return from == f && to == t; }

void AlphaAnimation::resetAnimation(float f, float t, Milliseconds d) {
  if (sameAnimation(f, t)) return;
  if (f == t) {
    from = to = f;
    duration = 0;
    ended = true;
    return;
  }
  const float current = alphaAtPosition(easing.currentPosition());
  const float scaled =
      static_cast<float>(nonNegative(d)) * (std::fabs(current - t) / std::fabs(f - t));
  from = current;
  to = t;
  duration = saturating<int64_t>(scaled);
  started = false;
}

PendingStrokeFadeOut::PendingStrokeFadeOut(std::shared_ptr<Renderer> renderer,
                                           const std::vector<std::shared_ptr<PendingStroke>>& strokes,
                                           Milliseconds duration)
    : AlphaAnimation(1.0f, 0.0f, EasingFunction::exponential(1, AnimationDirection::Out), duration, nullptr),
      renderer(renderer),
      pendingStrokes(strokes) {}

PendingStrokeFadeOut::~PendingStrokeFadeOut() {
  try {
    removeStrokes();
  } catch (...) {
    // Nothing to report to from a destructor.
  }
}

void PendingStrokeFadeOut::removeStrokes() {
  if (const auto owner = renderer.lock())
    for (const auto& stroke : pendingStrokes) owner->removeCaptureStroke(stroke);
}

void PendingStrokeFadeOut::stepRendered(const Extent& rendered) {
  for (const auto& group : groupsToAnimate) {
    const Extent& g = group->extent;
    if (!(rendered.xmin <= g.xmin && rendered.ymin <= g.ymin && rendered.xmax >= g.xmax && rendered.ymax >= g.ymax))
      return;
  }
  if (renderedCount == 1) removeStrokes();
  ++renderedCount;
}

SimilarityTransformAnimation::SimilarityTransformAnimation(const Transform& transform, const EasingFunction& easing,
                                                           Milliseconds duration, EndCallback callback)
    : Animation(duration, easing, std::move(callback)) {
  decomposeTransform(transform);
}

SimilarityTransformAnimation::SimilarityTransformAnimation(const Point& centre, Point scale,
                                                           const EasingFunction& easing, Milliseconds duration,
                                                           EndCallback callback)
    : Animation(duration, easing, std::move(callback)) {
  decomposeTransform(geom::solve(Rectangle{centre.x - 1, centre.y - 1, 2, 2},
                                 Rectangle{centre.x - scale.x, centre.y - scale.y, 2 * scale.x, 2 * scale.y}));
}

SimilarityTransformAnimation::SimilarityTransformAnimation(const Extent& from, const Extent& to,
                                                           const EasingFunction& easing, Milliseconds duration,
                                                           EndCallback callback)
    : Animation(duration, easing, std::move(callback)) {
  try {
    decomposeTransform(geom::solve(Rectangle::fromExtent(from), Rectangle::fromExtent(to)));
  } catch (const velinor::engine::EngineError&) {
    decomposeIdentity();
  }
}

void SimilarityTransformAnimation::decomposeIdentity() {
  translationX = translationY = angle = shear = 0;
  scaleX = scaleY = 1;
}

void SimilarityTransformAnimation::decomposeTransform(const Transform& m) {
  Transform q(1, 1, 0, 0), r(1, 1, 0, 0);
  m.decomposeQR(q, r);
  translationX = m.m02;
  translationY = m.m12;
  angle = std::atan2(-q.m01, q.m00);
  scaleX = r.m00;
  scaleY = r.m11;
  // A singular linear part has no shear to speak of.
  const float s = r.m01 / r.m11;
  shear = std::isfinite(s) ? s : 0;
}

Transform SimilarityTransformAnimation::getInterpolatedTransform(double p) const {
  const auto f = [](double v) { return static_cast<float>(v); };
  const Transform t(1, 1, f(p * translationX), f(p * translationY), 0, 0);
  const double theta = p * angle;
  const double c = std::cos(theta), s = std::sin(theta);
  const Transform rotation(f(c), f(c), 0, 0, f(-s), f(s));
  const Transform scale(f((1 - p) + p * scaleX), f((1 - p) + p * scaleY), 0, 0);
  const Transform shearing(1, 1, 0, 0, f(p * shear), 0);
  return ((t * rotation) * scale) * shearing;
}

Extent SimilarityTransformAnimation::transform(const Extent& extent) const {
  return mapped(extent, getInterpolatedTransform(1.0));
}

void SimilarityTransformAnimation::prepareStep() {
  for (const auto& group : groupsToAnimate) group->transform = Transform(1, 1, 0, 0);
}

void SimilarityTransformAnimation::addGroupToAnimate(std::shared_ptr<GroupInfo> group) {
  Animation::addGroupToAnimate(std::move(group));
  finalExtent.reset();
}

Extent SimilarityTransformAnimation::tick(TimePoint now) {
  if (!finalExtent) {
    finalExtent = std::make_shared<Extent>(EXTENT_EMPTY);
    const Transform last = getInterpolatedTransform(easing.predictPosition(1.0));
    for (const auto& group : groupsToAnimate) finalExtent->add(mapped(group->extent, last));
  }
  const Transform m = getInterpolatedTransform(advanceEasingFunction(now));
  Extent current = EXTENT_EMPTY;
  for (const auto& group : groupsToAnimate) {
    group->transform = group->transform * m;
    current.add(mapped(group->extent, m));
  }
  return unionOf(*finalExtent, current);
}

CompositeAnimation::CompositeAnimation(const List& children, Milliseconds duration, EndCallback callback)
    : Animation(duration, EasingFunction::linear(AnimationDirection::In), std::move(callback)),
      animations(children) {
  cachable = areCachable(children);
}

Extent CompositeAnimation::transform(const Extent& extent) const {
  Extent all = EXTENT_EMPTY;
  for (const auto& child : animations) all.add(child->transform(extent));
  return all;
}

void CompositeAnimation::prepareStep() {
  for (const auto& child : animations) child->prepareStep();
}

AnimationImpact CompositeAnimation::impactOnTemporaries() const {
  int32_t impact = NoImpact;
  for (const auto& child : animations) impact |= child->impactOnTemporaries();
  return static_cast<AnimationImpact>(impact);
}

void CompositeAnimation::endAnim() {
  for (const auto& child : animations) child->endAnim();
  ended = true;
}

void CompositeAnimation::invertEasingFunction() {
  Animation::invertEasingFunction();
  for (const auto& child : animations) child->invertEasingFunction();
}

void CompositeAnimation::start(TimePoint at) {
  startTime = at;
  started = true;
  ended = false;
  // Stamped directly: a composite child does not stamp its own children.
  for (const auto& child : animations) {
    child->startTime = at;
    child->started = true;
    child->ended = false;
  }
}

void CompositeAnimation::end() {
  for (const auto& child : animations) child->end();
  Animation::end();
}

void CompositeAnimation::addGroupToAnimate(std::shared_ptr<GroupInfo> group) {
  Animation::addGroupToAnimate(group);
  for (const auto& child : animations) child->addGroupToAnimate(group);
}

void CompositeAnimation::clearGroupToAnimate() {
  Animation::clearGroupToAnimate();
  for (const auto& child : animations) child->clearGroupToAnimate();
}

ParallelAnimations::ParallelAnimations(const List& children, EndCallback callback)
    : CompositeAnimation(children, Milliseconds(maxDuration(children)), std::move(callback)) {}

Extent ParallelAnimations::tick(TimePoint now) {
  advanceEasingFunction(now);
  Extent all = EXTENT_EMPTY;
  for (const auto& child : animations) {
    if (child->ended) continue;
    all.add(child->tick(now));
    child->ended = child->ended || ended;
  }
  return all;
}

SequentialAnimations::SequentialAnimations(const List& children, EndCallback callback)
    : CompositeAnimation(children, Milliseconds(sumDuration(children)), std::move(callback)) {}

Extent SequentialAnimations::transform(const Extent& extent) const {
  Extent running = extent;
  for (const auto& child : animations) running = unionOf(running, child->transform(running));
  return running;
}

void SequentialAnimations::start(TimePoint at) {
  startTime = at;
  started = true;
  ended = false;
  TimePoint next = at;
  for (const auto& child : animations) {
    child->startTime = next;
    child->started = true;
    child->ended = false;
    next += std::chrono::nanoseconds(child->duration * 1000000);
  }
}

Extent SequentialAnimations::tick(TimePoint now) {
  advanceEasingFunction(now);
  Extent all = EXTENT_EMPTY;
  for (const auto& child : animations) {
    all.add(child->tick(now));
    if (!child->ended) break;
    child->ended = ended;
  }
  return all;
}

LoopAnimation::LoopAnimation(std::shared_ptr<Animation> child, Milliseconds duration, EndCallback callback)
    : CompositeAnimation({child}, duration, std::move(callback)) {}

LoopAnimation::LoopAnimation(std::shared_ptr<Animation> child, int count, EndCallback callback)
    : CompositeAnimation({child}, Milliseconds(static_cast<int64_t>(count) * child->duration), std::move(callback)) {}

Extent LoopAnimation::tick(TimePoint now) {
  advanceEasingFunction(now);
  const auto& child = animations.front();
  const Extent affected = child->tick(now);
  if (child->ended && !ended) {
    child->ended = false;
    child->start(now);
  }
  return affected;
}

}  // namespace atk::core::animation
