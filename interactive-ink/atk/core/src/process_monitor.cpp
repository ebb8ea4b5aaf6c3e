#include "atk/core/process_monitor.h"

#include <algorithm>

#include "velinor/engine/error.h"

namespace atk::core {

ProcessMonitor::ProcessMonitor() : scheduler(std::make_shared<Scheduler>("ProcessMonitor")) {
  processors.push_back(scheduler);
  // The monitor outlives its scheduler: a plain pointer is enough.
  scheduler->setStateChangedCallback([this](IAsyncProcessor*) { notifyStateChanged(); });
}

ProcessMonitor::~ProcessMonitor() {
  for (;;) {
    std::shared_ptr<IAsyncProcessor> last;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex);
      if (processors.empty()) break;
      last = processors.back();
    }
    removeAsyncProcessor(last);
  }
  scheduler->shutdown(false);
  std::lock_guard<std::recursive_mutex> lock(mutex);
  pageRecognitionDone = true;
  idleCondition.notify_all();
}

void ProcessMonitor::addAsyncProcessor(std::shared_ptr<IAsyncProcessor> processor) {
  if (!processor) return;
  // Before anything is registered: a processor left without its callback would keep the part busy unseen.
  std::weak_ptr<ProcessMonitor> self = shared_from_this();
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (std::find(processors.begin(), processors.end(), processor) != processors.end()) return;
    processors.push_back(processor);
  }
  processor->setStateChangedCallback([self](IAsyncProcessor*) {
    if (const auto monitor = self.lock()) monitor->notifyStateChanged();
  });
}

void ProcessMonitor::removeAsyncProcessor(std::shared_ptr<IAsyncProcessor> processor) {
  if (processor && processor != scheduler) processor->setStateChangedCallback({});
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const auto found = std::find(processors.begin(), processors.end(), processor);
  if (found != processors.end()) processors.erase(found);
  idleCondition.notify_all();
}

void ProcessMonitor::setBackendListener(ProcessListener* listener) {
  {
    std::unique_lock<std::mutex> queue(scheduler->mutex);
    scheduler->remove_all(queue);
  }
  ProcessListener* const previous = backendListener.exchange(listener);
  if (!previous || previous == listener) return;
  std::unique_lock<std::mutex> lock(deliveryMutex);
  if (std::this_thread::get_id() == deliveryThread) return;  // called from a delivery: it cannot wait for itself
  deliveryDone.wait(lock, [&] { return delivering != previous; });
}

void ProcessMonitor::setPointerDown(bool down) {
  bool idle = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    pointerDown = down;
    if (down) return;
    idle = isIdle();
  }
  if (idle) contentChanged(fieldUpdate);
}

void ProcessMonitor::sendNotificationOnLayoutOrContentChanges(bool notify) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  notifyChanges = notify;
}

bool ProcessMonitor::processorsIdle() {
  return std::all_of(processors.begin(), processors.end(),
                     [](const std::shared_ptr<IAsyncProcessor>& p) { return p->getState() != 0; });
}

bool ProcessMonitor::isIdle() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  return pageRecognitionDone && processorsIdle() && pendingIds.empty();
}

bool ProcessMonitor::idleLocked() {
  return pageRecognitionDone && processorsIdle() && pendingIds.empty() && errorsInProgress == 0;
}

bool ProcessMonitor::waitForIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::recursive_mutex> lock(mutex);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (idleLocked()) return true;
    if (timeout.count() == 0) {
      idleCondition.wait(lock);
    } else if (idleCondition.wait_until(lock, deadline) == std::cv_status::timeout) {
      return false;
    }
  }
}

void ProcessMonitor::post(std::function<void(ProcessListener*)> call) {
  ProcessListener* const listener = backendListener.load();
  if (!listener) return;
  scheduler->add(
      [this, listener, call = std::move(call)] {
        {
          std::lock_guard<std::mutex> lock(deliveryMutex);
          delivering = listener;
          deliveryThread = std::this_thread::get_id();
        }
        try {
          call(listener);
        } catch (...) {
          // A listener's failure is its own; the deliveries go on.
        }
        std::lock_guard<std::mutex> lock(deliveryMutex);
        delivering = nullptr;
        deliveryDone.notify_all();
      },
      Scheduler::Clock::time_point::max());
}

void ProcessMonitor::contentChanged(ProcessContentChangedFlags flags) {
  std::shared_ptr<std::list<std::string>> ids;
  if (flags & fieldUpdate) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!changedIds.empty()) {
      ids = std::make_shared<std::list<std::string>>();
      ids->splice(ids->end(), changedIds);
    }
  }
  post([flags, ids](ProcessListener* l) { l->contentChanged(flags, ids); });
}

void ProcessMonitor::notifyContentChanged(ProcessContentChangedFlags flags, const std::list<std::string>& ids) {
  std::shared_ptr<std::list<std::string>> copy;
  if (!ids.empty()) copy = std::make_shared<std::list<std::string>>(ids);
  post([flags, copy](ProcessListener* l) { l->contentChanged(flags, copy); });
}

void ProcessMonitor::notifyError(const std::string& message) {
  post([message](ProcessListener* l) { l->onError(message); });
}

void ProcessMonitor::notifyStateChanged() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  idleCondition.notify_all();
}

void ProcessMonitor::modified(const Layout&, const Extent&, int) { idleCondition.notify_all(); }

void ProcessMonitor::modified(const Layout&, const Extent&) {
  bool notify = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    notify = notifyChanges;
  }
  if (notify) contentChanged(transientUpdate);
  idleCondition.notify_all();
}

// Under the mutex.
void ProcessMonitor::removePending(const std::string& id) {
  const auto found = std::find(pendingIds.begin(), pendingIds.end(), id);
  if (found != pendingIds.end()) pendingIds.erase(found);
}

// Under the mutex: each id once, at the place of its last recognition.
void ProcessMonitor::moveToEnd(const std::string& id) {
  changedIds.remove(id);
  changedIds.push_back(id);
}

void ProcessMonitor::configurationStart(const Content& content, const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (content.autoProcess()) pendingIds.push_back(id);
}

void ProcessMonitor::configurationEnd(const Content&, const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  removePending(id);
  idleCondition.notify_all();
}

void ProcessMonitor::recognitionStart(const Content&, const std::string&) {}

void ProcessMonitor::recognitionEnd(const Content&, const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  removePending(id);
  if (notifyChanges) moveToEnd(id);
  // The last pending id may have gone: a waiter must see it.
  idleCondition.notify_all();
}

void ProcessMonitor::recognitionStart(const Content&, const velinor::document::ActiveArea&) {}

void ProcessMonitor::recognitionEnd(const Content&, const velinor::document::ActiveArea& area) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (notifyChanges) moveToEnd(area.getId_().get());
}

void ProcessMonitor::recognitionStart(const Content&, const Page&) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  pageRecognitionDone = false;
}

void ProcessMonitor::recognitionEnd(const Content&, const Page&) {
  bool notify = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    pageRecognitionDone = true;
    pendingIds.clear();
    notify = notifyChanges;
  }
  if (!pointerDown && notify) contentChanged(fieldUpdate);
  std::lock_guard<std::recursive_mutex> lock(mutex);
  idleCondition.notify_all();
}

void ProcessMonitor::recognitionUpdate(const Content&, const std::string&, velinor::document::ContentFieldType) {}

void ProcessMonitor::onError(const Content&, const std::string&, int code, const std::string& message) {
  ProcessListener* listener = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ++errorsInProgress;
    pendingIds.clear();
    listener = backendListener.load();
  }
  if (listener) {
    std::string text = velinor::engine::EngineError(code).what();  // empty for code 0
    if (!message.empty()) text += ": " + message;
    notifyError(text);
  }
  std::lock_guard<std::recursive_mutex> lock(mutex);
  --errorsInProgress;
  idleCondition.notify_all();
}

void ProcessMonitor::onRemoved(const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  removePending(id);
  idleCondition.notify_all();
}

void ProcessMonitor::onDetached(const std::string&) {}
void ProcessMonitor::onLayoutGroupChanged(const std::string&, velinor::document::LayoutGroupStatus) {}
void ProcessMonitor::onLayoutGroupAttributeChanged(const std::string&, const std::string&) {}

void ProcessMonitor::onCancel() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  pageRecognitionDone = true;
  pendingIds.clear();
  idleCondition.notify_all();
}

}  // namespace atk::core
