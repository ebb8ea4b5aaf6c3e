// A named worker thread that runs small tasks one at a time, each at or after its time point, and tells a
// watcher when it turns busy or idle.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace atk::core {

class Page;

// Something that works asynchronously and says when it is busy (0) or idle (non-zero).
class IAsyncProcessor {
 public:
  virtual ~IAsyncProcessor() = default;
  // Called each time the processor turns busy or idle; an empty function removes the callback.
  virtual void setStateChangedCallback(std::function<void(IAsyncProcessor*)> callback) = 0;
  virtual int getState() = 0;
  virtual std::string getName() const = 0;
};

class Scheduler : public IAsyncProcessor {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::shared_ptr<std::function<void()>>;
  enum RunMode : int32_t { RUNNING = 0, PAUSED = 1, STOPPING = 2, DRAINING = 3 };
  struct TaskInfo {
    Task task;
    Clock::time_point time;
  };

  explicit Scheduler(std::string name);
  // Every task runs under the page's model lock; a task whose lock is refused is skipped, never run unlocked.
  Scheduler(const Page& page, std::string name);
  ~Scheduler() override;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  std::string getName() const override;
  int getState() override;
  void setStateChangedCallback(std::function<void(IAsyncProcessor*)> callback) override;

  // The handle of the queued task; empty (the task dropped) while stopping or draining.
  Task add(std::function<void()> task, Clock::time_point time);
  // Drops every queued task but the running one, then queues `task` to run at once.
  Task cleanTasksAndRun(std::function<void()> task);
  // The caller holds `mutex` through `lock`: drops every queued task but the running one.
  void remove_all(std::unique_lock<std::mutex>& lock);
  // Stops the worker and waits for it; with `drain` every queued task runs first. A second call returns at once.
  void shutdown(bool drain);

  // Run by the worker after every task (the gesture processor's hook).
  void setAfterTaskFunction(std::function<void()> function);

  std::mutex mutex;
  std::condition_variable idleCondition;  // with `mutex`; notified each time the scheduler turns idle
  int64_t delay = 0;                      // milliseconds; users may read it when they queue delayed work

 private:
  void run();
  void runTask(const Task& task);
  void turnIdle();  // under `mutex`

  Task runningTask;
  std::mutex afterTaskMutex;
  std::function<void()> afterTaskFunction;
  std::condition_variable wakeCondition;
  std::string name;
  int32_t runMode = RUNNING;
  std::atomic<int32_t> state{1};
  std::list<TaskInfo> tasks;
  std::function<void(IAsyncProcessor*)> stateChangedCallback;
  std::unique_ptr<Page> page;  // null for a plain scheduler
  std::thread thread;
};

}  // namespace atk::core
