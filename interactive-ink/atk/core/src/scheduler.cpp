#include "atk/core/scheduler.h"

#include <exception>

#include "atk/core/logger.h"
#include "atk/core/model/page.h"
#include "atk/core/settings.h"
#include "atk/core/transaction.h"

namespace atk::core {

namespace {
bool dueAtOnce(Scheduler::Clock::time_point t) {
  return t == Scheduler::Clock::time_point::min() || t == Scheduler::Clock::time_point::max();
}
}  // namespace

Scheduler::Scheduler(std::string schedulerName) : name(std::move(schedulerName)) {
  thread = std::thread([this] { run(); });
}

Scheduler::Scheduler(const Page& boundPage, std::string schedulerName)
    : name(std::move(schedulerName)), page(std::make_unique<Page>(boundPage)) {
  thread = std::thread([this] { run(); });
}

Scheduler::~Scheduler() {
  shutdown(false);
  if (thread.joinable()) thread.join();
}

std::string Scheduler::getName() const { return name; }
int Scheduler::getState() { return state.load(); }

void Scheduler::setStateChangedCallback(std::function<void(IAsyncProcessor*)> callback) {
  std::function<void(IAsyncProcessor*)> old;
  {
    std::lock_guard<std::mutex> lock(mutex);
    old = std::move(stateChangedCallback);
    stateChangedCallback = std::move(callback);
  }
}

void Scheduler::setAfterTaskFunction(std::function<void()> function) {
  std::lock_guard<std::mutex> lock(afterTaskMutex);
  afterTaskFunction = std::move(function);
}

void Scheduler::turnIdle() {
  if (!tasks.empty() || state.load() == 1) return;
  state.store(1);
  if (stateChangedCallback) stateChangedCallback(this);
  idleCondition.notify_all();
}

Scheduler::Task Scheduler::add(std::function<void()> task, Clock::time_point time) {
  std::unique_lock<std::mutex> lock(mutex);
  if (runMode == STOPPING || runMode == DRAINING) return nullptr;
  Task handle = std::make_shared<std::function<void()>>(std::move(task));
  auto at = tasks.begin();
  while (at != tasks.end() && !(time < at->time)) ++at;
  const bool wasEmpty = tasks.empty();
  tasks.insert(at, TaskInfo{handle, time});
  if (wasEmpty) {
    state.store(0);
    if (stateChangedCallback) stateChangedCallback(this);
  }
  if (runMode != PAUSED) wakeCondition.notify_one();
  return handle;
}

Scheduler::Task Scheduler::cleanTasksAndRun(std::function<void()> task) {
  std::unique_lock<std::mutex> lock(mutex);
  remove_all(lock);
  if (runMode == STOPPING || runMode == DRAINING) return nullptr;
  Task handle = std::make_shared<std::function<void()>>(std::move(task));
  auto at = tasks.begin();
  while (at != tasks.end() && at->time == Clock::time_point::min()) ++at;
  // the running task stays in front
  if (at == tasks.begin() && at != tasks.end() && runningTask && at->task == runningTask) ++at;
  const bool wasEmpty = tasks.empty();
  tasks.insert(at, TaskInfo{handle, Clock::time_point::min()});
  if (wasEmpty) {
    state.store(0);
    if (stateChangedCallback) stateChangedCallback(this);
  }
  if (runMode != PAUSED) wakeCondition.notify_one();
  return handle;
}

void Scheduler::remove_all(std::unique_lock<std::mutex>&) {
  for (auto it = tasks.begin(); it != tasks.end();) {
    if (runningTask && it->task == runningTask)
      ++it;
    else
      it = tasks.erase(it);
  }
  turnIdle();
}

void Scheduler::shutdown(bool drain) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (runMode == STOPPING || runMode == DRAINING) return;
    runMode = drain ? DRAINING : STOPPING;
    wakeCondition.notify_one();
  }
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

// A task's exception would end the process on the worker thread: it is logged and the loop goes on.
void Scheduler::runTask(const Task& task) {
  try {
    if (page) {
      std::unique_ptr<ModelLock> lock;
      try {
        lock = std::make_unique<ModelLock>(*page);
      } catch (const std::exception& error) {
        LogMessage(1, 1, "", __func__) << name << ": task skipped, the page cannot be locked: " << error.what();
        return;
      }
      (*task)();
    } else {
      (*task)();
    }
  } catch (const std::exception& error) {
    LogMessage(1, 1, "", __func__) << name << ": task failed: " << error.what();
  } catch (...) {
    LogMessage(1, 1, "", __func__) << name << ": task failed";
  }
}

void Scheduler::run() {
  setThreadName(("qorvi" + name).c_str());
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (runMode != PAUSED && runMode != STOPPING && !tasks.empty()) {
        const TaskInfo& front = tasks.front();
        if (front.time < Clock::now() || front.time == Clock::time_point::max()) runningTask = task = front.task;
      }
    }
    if (task) {
      runTask(task);
      {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = tasks.begin(); it != tasks.end(); ++it)
          if (it->task == task) {
            tasks.erase(it);
            break;
          }
        runningTask = nullptr;
        turnIdle();
      }
      std::lock_guard<std::mutex> after(afterTaskMutex);
      if (afterTaskFunction) afterTaskFunction();
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (runMode == STOPPING) break;
    if (runMode == PAUSED) {
      wakeCondition.wait(lock, [this] { return runMode != PAUSED; });
      continue;
    }
    if (tasks.empty()) {
      if (runMode == DRAINING) {
        runMode = STOPPING;
        break;
      }
      wakeCondition.wait(lock);
      continue;
    }
    const Clock::time_point next = tasks.front().time;
    if (dueAtOnce(next)) continue;
    wakeCondition.wait_until(lock, next);
  }
  std::unique_lock<std::mutex> lock(mutex);
  remove_all(lock);
}

}  // namespace atk::core
