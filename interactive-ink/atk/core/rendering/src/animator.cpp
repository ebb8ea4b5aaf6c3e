#include "atk/core/animator.h"

#include <algorithm>
#include <thread>

#include "atk/core/process_monitor.h"
#include "atk/core/render_pad.h"

namespace atk::core {

void TemporariesAnimated::prepare(unsigned count) {
  extent = EXTENT_EMPTY;
  ids.clear();
  impacts.clear();
  transforms.clear();
  alphas.clear();
  ids.reserve(count);
  impacts.reserve(count);
  transforms.reserve(count);
  alphas.reserve(count);
}

void TemporariesAnimated::add(const uint32_t& id, animation::AnimationImpact impact, const Transform& transform,
                              float alpha) {
  ids.push_back(id);
  impacts.push_back(impact);
  transforms.push_back(transform);
  alphas.push_back(alpha);
}

std::shared_ptr<Animator> Animator::createAnimator(std::shared_ptr<RenderPad> renderPad,
                                                   std::shared_ptr<ProcessMonitor> processMonitor) {
  auto animator = std::make_shared<Animator>(std::move(renderPad), std::move(processMonitor));
  animator->self = animator;
  return animator;
}

Animator::Animator(std::shared_ptr<RenderPad> pad, std::shared_ptr<ProcessMonitor> monitor)
    : renderPad(pad), scheduler(std::make_shared<Scheduler>("Animator")), processMonitor(std::move(monitor)) {
  if (processMonitor) processMonitor->addAsyncProcessor(scheduler);
}

Animator::~Animator() { releaseScheduler(std::move(scheduler)); }

void Animator::releaseScheduler(std::shared_ptr<Scheduler> released) {
  if (!released) return;
  if (onWorkerThread()) {
    released->shutdown(false);
    std::thread([last = std::move(released)]() mutable { last.reset(); }).detach();
  }
}

void Animator::animate(const std::vector<unsigned>& ids, const std::vector<Extent>& extents,
                       std::shared_ptr<animation::Animation> animation, bool removeAtEnd) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (stopped || !animation) return;
  for (size_t i = 0; i < ids.size(); ++i) {
    auto group = std::make_shared<animation::GroupInfo>();
    group->id = ids[i];
    group->extent = i < extents.size() ? extents[i] : EXTENT_EMPTY;
    animation->addGroupToAnimate(group);
  }
  animations.push_back(animation);
  if (removeAtEnd)
    for (unsigned id : ids) animationsById[id].push_back(animation);
}

TemporariesAnimated& Animator::prepareStep(animation::TimePoint now) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  animated.prepare(static_cast<unsigned>(animations.size()));
  if (stopped) return animated;
  // Every reset before any tick, so one animation's reset never undoes another's tick of the same group.
  for (const auto& animation : animations) animation->prepareStep();
  for (const auto& animation : animations) {
    const animation::AnimationImpact impact = animation->impactOnTemporaries();
    animated.extent.add(animation->tick(now));
    for (const auto& group : animation->groupsToAnimate)
      animated.add(group->id, impact, group->transform, group->alpha);
  }
  return animated;
}

bool Animator::stepRendered(Extent extent) {
  std::shared_ptr<Scheduler> worker;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    worker = scheduler;
  }
  if (!worker || worker->getState() != 1) return true;
  std::weak_ptr<Animator> weakSelf = self;
  std::shared_ptr<Animator> strongSelf(weakSelf);  // throws bad_weak_ptr when not owned by a shared pointer
  std::vector<std::shared_ptr<animation::Animation>> collected;
  bool allEnded = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (stopped) return false;
    for (const auto& animation : animations) {
      animation->stepRendered(extent);
      if (animation->ended) collected.push_back(animation);
    }
    allEnded = !collected.empty() && collected.size() == animations.size();
  }
  if (allEnded) {
    if (auto pad = renderPad.lock()) pad->animationsEnded();
    worker->add(
        [strongSelf, weakSelf, collected]() {
          if (auto animator = weakSelf.lock()) animator->runEndTask(collected);
        },
        Scheduler::Clock::time_point::min());
  }
  return !allEnded;
}

void Animator::runEndTask(const std::vector<std::shared_ptr<animation::Animation>>& collected) {
  workerThread = std::this_thread::get_id();
  auto pad = renderPad.lock();
  if (pad) pad->beginTemporariesUpdate();
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (const auto& animation : collected) animation->clearGroupToAnimate();
    // The collected ones are the oldest entries; later ones move into their slots.
    const size_t n = collected.size();
    const size_t count = animations.size();
    if (count < n) {
      animations.clear();
    } else {
      const size_t keep = count - n;
      for (size_t i = 0; i < std::min(keep, n); ++i) animations[i] = animations[count - 1 - i];
      animations.resize(keep);
    }
  }
  for (const auto& animation : collected) {
    const std::vector<animation::Animation::EndCallback> callbacks = animation->endCallbacksCopy();
    for (const auto& callback : callbacks)
      if (callback) callback(1.0f);
  }
  std::this_thread::sleep_for(endPause);
  endedAnimation();
  if (pad) pad->endTemporariesUpdate(false);
}

void Animator::endedAnimation() {
  std::vector<uint32_t> collected;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (auto it = animationsById.begin(); it != animationsById.end();) {
      bool stillAnimated = false;
      for (const auto& weak : it->second) {
        const auto animation = weak.lock();
        if (animation && !animation->ended) {
          stillAnimated = true;
          break;
        }
      }
      if (stillAnimated) {
        ++it;
      } else {
        collected.push_back(it->first);
        it = animationsById.erase(it);
      }
    }
  }
  if (collected.empty()) return;
  if (auto pad = renderPad.lock()) {
    pad->beginTemporariesUpdate();
    for (uint32_t id : collected) pad->removeTemporary(id);
    pad->endTemporariesUpdate(false);
  }
}

void Animator::stopAnimations(bool shutdown) {
  std::shared_ptr<Scheduler> worker;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    worker = scheduler;
    if (worker) {
      std::unique_lock<std::mutex> schedulerLock(worker->mutex);
      worker->remove_all(schedulerLock);
    }
  }
  if (shutdown && worker && !onWorkerThread()) {
    std::unique_lock<std::mutex> schedulerLock(worker->mutex);
    worker->idleCondition.wait(schedulerLock, [&] { return worker->getState() == 1; });
  }
  std::shared_ptr<Scheduler> released;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (shutdown) {
      if (processMonitor && scheduler) processMonitor->removeAsyncProcessor(scheduler);
      stopped = true;
      released = std::move(scheduler);
      scheduler = nullptr;
    }
    for (const auto& animation : animations) animation->endAnim();
  }
  worker.reset();
  releaseScheduler(std::move(released));
  endedAnimation();
  if (shutdown)
    if (auto pad = renderPad.lock()) pad->animationsEnded();
}

void Animator::cancelBuildingAnimations(bool cancel) {
  cancelBuilding = cancel;
  if (cancel) stopAnimations(false);
}

}  // namespace atk::core
