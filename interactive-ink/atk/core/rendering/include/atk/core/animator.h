// Runs the animations of temporaries against one render pad: one step per drawing pass, end work on its own
// scheduler ("Animator").
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "atk/core/animation.h"
#include "atk/core/geometry.h"
#include "atk/core/scheduler.h"
#include "atk/core/transform.h"

namespace atk::core {

class RenderPad;
class ProcessMonitor;

// One step's output; entry i of each list belongs to the same group, and an id occurs once per animation.
struct TemporariesAnimated {
  std::vector<uint32_t> ids;
  std::vector<animation::AnimationImpact> impacts;
  std::vector<Transform> transforms;
  std::vector<float> alphas;
  Extent extent = EXTENT_EMPTY;

  void prepare(unsigned count);
  void add(const uint32_t& id, animation::AnimationImpact impact, const Transform& transform, float alpha);
};

class Animator {
 public:
  static std::shared_ptr<Animator> createAnimator(std::shared_ptr<RenderPad> renderPad,
                                                  std::shared_ptr<ProcessMonitor> processMonitor);
  Animator(std::shared_ptr<RenderPad> renderPad, std::shared_ptr<ProcessMonitor> processMonitor);
  ~Animator();
  Animator(const Animator&) = delete;
  Animator& operator=(const Animator&) = delete;

  void animate(const std::vector<unsigned>& ids, const std::vector<Extent>& extents,
               std::shared_ptr<animation::Animation> animation, bool removeAtEnd);
  // Valid until the next call.
  TemporariesAnimated& prepareStep(animation::TimePoint now);
  // True while animations go on, or while the end task is queued or running.
  bool stepRendered(Extent extent);
  void endedAnimation();
  void stopAnimations(bool shutdown);
  void shutdown() { stopAnimations(true); }
  void cancelBuildingAnimations(bool cancel);

  // The pause between the end callbacks and removing the temporaries; tests shorten it.
  std::chrono::nanoseconds endPause{50'000'000};

  std::weak_ptr<Animator> self;
  TemporariesAnimated animated;
  std::vector<std::shared_ptr<animation::Animation>> animations;
  std::map<uint32_t, std::vector<std::weak_ptr<animation::Animation>>> animationsById;
  std::weak_ptr<RenderPad> renderPad;
  std::shared_ptr<Scheduler> scheduler;
  std::shared_ptr<ProcessMonitor> processMonitor;
  std::recursive_mutex mutex;
  std::atomic<bool> stopped{false};
  std::atomic<bool> cancelBuilding{false};

 private:
  bool onWorkerThread() const { return workerThread.load() == std::this_thread::get_id(); }
  // The scheduler joins its worker when destroyed: on that worker it is handed to another thread.
  void releaseScheduler(std::shared_ptr<Scheduler> released);
  std::atomic<std::thread::id> workerThread{};
  void runEndTask(const std::vector<std::shared_ptr<animation::Animation>>& collected);
};

}  // namespace atk::core
