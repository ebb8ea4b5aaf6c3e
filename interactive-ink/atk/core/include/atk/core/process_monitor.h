// Tells whether a part is quiet: its schedulers and processors idle, no page recognition running, no field
// configuration pending. Relays recognised changes and errors to one listener on a worker thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "atk/core/model/content.h"
#include "atk/core/model/layout.h"
#include "atk/core/scheduler.h"

namespace atk::core {

enum ProcessContentChangedFlags : int32_t { noUpdate = 0, fieldUpdate = 1, transientUpdate = 2 };

class ProcessListener {
 public:
  virtual ~ProcessListener() = default;
  virtual void contentChanged(ProcessContentChangedFlags flags, std::shared_ptr<std::list<std::string>> ids) = 0;
  virtual void onError(const std::string& id, int code, const std::string& message) = 0;
  virtual void onError(const std::string& message) = 0;
};

// Must be owned by a std::shared_ptr: processors hold weak references to it.
class ProcessMonitor : public LayoutListener, public ContentListener, public std::enable_shared_from_this<ProcessMonitor> {
 public:
  ProcessMonitor();
  ~ProcessMonitor() override;
  ProcessMonitor(const ProcessMonitor&) = delete;
  ProcessMonitor& operator=(const ProcessMonitor&) = delete;

  // Throws std::bad_weak_ptr, registering nothing, on a monitor no shared pointer owns.
  void addAsyncProcessor(std::shared_ptr<IAsyncProcessor> processor);
  void removeAsyncProcessor(std::shared_ptr<IAsyncProcessor> processor);
  template <typename T>
  std::vector<std::shared_ptr<T>> getAsyncProcessors() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<std::shared_ptr<T>> found;
    for (const auto& p : processors)
      if (auto t = std::dynamic_pointer_cast<T>(p)) found.push_back(std::move(t));
    return found;
  }
  // Queued notifications are dropped; a delivery to the old listener under way is waited for (except on the
  // monitor's own thread), so its owner may destroy it on return.
  void setBackendListener(ProcessListener* listener);

  void setPointerDown(bool down);
  void sendNotificationOnLayoutOrContentChanges(bool notify);

  bool isIdle();
  // 0: no limit.
  bool waitForIdle(std::chrono::milliseconds timeout);
  bool processorsIdle();

  void contentChanged(ProcessContentChangedFlags flags);
  void notifyContentChanged(ProcessContentChangedFlags flags, const std::list<std::string>& ids);
  void notifyError(const std::string& message);
  void notifyStateChanged();

  // LayoutListener
  void modified(const Layout& layout, const Extent& area, int value) override;
  void modified(const Layout& layout, const Extent& area) override;

  // ContentListener
  void configurationStart(const Content& content, const std::string& id) override;
  void configurationEnd(const Content& content, const std::string& id) override;
  void recognitionStart(const Content& content, const std::string& id) override;
  void recognitionEnd(const Content& content, const std::string& id) override;
  void recognitionStart(const Content& content, const velinor::document::ActiveArea& area) override;
  void recognitionEnd(const Content& content, const velinor::document::ActiveArea& area) override;
  void recognitionStart(const Content& content, const Page& page) override;
  void recognitionEnd(const Content& content, const Page& page) override;
  void recognitionUpdate(const Content& content, const std::string& id,
                         velinor::document::ContentFieldType type) override;
  void onError(const Content& content, const std::string& id, int code, const std::string& message) override;
  void onRemoved(const std::string& id) override;
  void onDetached(const std::string& id) override;
  void onLayoutGroupChanged(const std::string& id, velinor::document::LayoutGroupStatus status) override;
  void onLayoutGroupAttributeChanged(const std::string& id, const std::string& attribute) override;
  void onCancel() override;

 private:
  bool idleLocked();
  void removePending(const std::string& id);
  void moveToEnd(const std::string& id);
  void post(std::function<void(ProcessListener*)> call);

  bool pageRecognitionDone = true;
  int errorsInProgress = 0;
  bool notifyChanges = true;
  std::recursive_mutex mutex;
  std::condition_variable_any idleCondition;
  std::atomic<ProcessListener*> backendListener{nullptr};
  std::shared_ptr<Scheduler> scheduler;
  std::list<std::string> changedIds;
  std::atomic<bool> pointerDown{false};
  std::vector<std::shared_ptr<IAsyncProcessor>> processors;
  std::vector<std::string> pendingIds;

  // The delivery under way, so that a listener change can wait for it.
  std::mutex deliveryMutex;
  std::condition_variable deliveryDone;
  ProcessListener* delivering = nullptr;
  std::thread::id deliveryThread;
};

}  // namespace atk::core
