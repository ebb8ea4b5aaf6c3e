// The process monitor with its real scheduler, a real page's content and layout, and a recording listener.
// Every wait is bounded; every thread is joined.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/process_monitor.h"
#include "model_engine.h"

namespace {

using atk::core::ProcessContentChangedFlags;
using atk::core::ProcessMonitor;
using namespace std::chrono_literals;

constexpr auto kBound = 5000ms;

struct Change {
  int flags;
  bool hasList;
  std::vector<std::string> ids;
};

class Recorder : public atk::core::ProcessListener {
 public:
  void contentChanged(ProcessContentChangedFlags flags, std::shared_ptr<std::list<std::string>> ids) override {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex);
      changes.push_back({flags, ids != nullptr, ids ? std::vector<std::string>(ids->begin(), ids->end())
                                                    : std::vector<std::string>()});
      hook = onChange;
    }
    if (hook) hook();
  }
  void onError(const std::string&, int, const std::string&) override {}
  void onError(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex);
    errors.push_back(message);
  }
  std::vector<Change> changesSeen() {
    std::lock_guard<std::mutex> lock(mutex);
    return changes;
  }
  std::mutex mutex;
  std::vector<Change> changes;
  std::vector<std::string> errors;
  std::function<void()> onChange;
};

// A processor whose state the test sets.
class Processor : public atk::core::IAsyncProcessor {
 public:
  void setStateChangedCallback(std::function<void(IAsyncProcessor*)> callback) override {
    std::lock_guard<std::mutex> lock(mutex);
    this->callback = std::move(callback);
  }
  int getState() override { return state.load(); }
  std::string getName() const override { return "test"; }
  void set(int value) {
    state = value;
    std::function<void(IAsyncProcessor*)> c;
    {
      std::lock_guard<std::mutex> lock(mutex);
      c = callback;
    }
    if (c) c(this);
  }
  bool hasCallback() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<bool>(callback);
  }
  std::atomic<int> state{1};
  std::mutex mutex;
  std::function<void(IAsyncProcessor*)> callback;
};

class ProcessMonitorTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    content.emplace(page.content());
    monitor = std::make_shared<ProcessMonitor>();
    monitor->setBackendListener(&recorder);
  }
  void TearDown() override {
    monitor.reset();
    PageModelTest::TearDown();
  }
  // Every posted notification delivered.
  void drain() { ASSERT_TRUE(monitor->waitForIdle(kBound)); }
  std::optional<atk::core::Content> content;
  Recorder recorder;
  std::shared_ptr<ProcessMonitor> monitor;
};

TEST_F(ProcessMonitorTest, ANewMonitorIsIdle) {
  EXPECT_TRUE(monitor->isIdle());
  EXPECT_TRUE(monitor->waitForIdle(0ms));
  EXPECT_TRUE(monitor->processorsIdle());
}

TEST_F(ProcessMonitorTest, APageRecognitionKeepsItBusyUntilItEndsOrIsCancelled) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    monitor->recognitionStart(*content, page);
    EXPECT_FALSE(monitor->isIdle());
    EXPECT_FALSE(monitor->waitForIdle(50ms));
    std::thread ender([&] {
      std::this_thread::sleep_for(20ms);
      if (cancel)
        monitor->onCancel();
      else
        monitor->recognitionEnd(*content, page);
    });
    EXPECT_TRUE(monitor->waitForIdle(kBound));
    ender.join();
  }
}

TEST_F(ProcessMonitorTest, PendingConfigurations) {
  content->disableAutoProcess();
  monitor->configurationStart(*content, "a");
  EXPECT_TRUE(monitor->isIdle());
  content->enableAutoProcess();

  // Each start needs its own end, whichever event brings it.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> end;
  };
  const std::vector<Case> cases = {
      {"configurationEnd", [&](const std::string& id) { monitor->configurationEnd(*content, id); }},
      {"onRemoved", [&](const std::string& id) { monitor->onRemoved(id); }},
      {"recognitionEnd", [&](const std::string& id) { monitor->recognitionEnd(*content, id); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    monitor->configurationStart(*content, "a");
    monitor->configurationStart(*content, "a");
    c.end("a");
    EXPECT_FALSE(monitor->isIdle());
    c.end("a");
    EXPECT_TRUE(monitor->isIdle());
  }
  // One page end clears them all.
  monitor->configurationStart(*content, "a");
  monitor->configurationStart(*content, "b");
  monitor->recognitionEnd(*content, page);
  EXPECT_TRUE(monitor->waitForIdle(kBound));  // the page end's report is delivered meanwhile
}

// The end of the last pending field wakes a waiter without limit.
TEST_F(ProcessMonitorTest, TheLastFieldEndWakesWaiters) {
  monitor->configurationStart(*content, "a");
  std::atomic<bool> done{false};
  std::thread waiter([&] { done = monitor->waitForIdle(0ms); });
  std::this_thread::sleep_for(30ms);
  monitor->recognitionEnd(*content, "a");
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  if (!done) monitor->onCancel();  // let the waiter go before the failure is reported
  waiter.join();
  EXPECT_TRUE(done);
}

TEST_F(ProcessMonitorTest, RecognisedIdsAreReportedWhenThePointerIsLifted) {
  const velinor::ink::Extent box{0.0f, 0.0f, 10.0f, 10.0f};
  const velinor::document::ActiveArea area =
      velinor::document::IContentPriv(content->_content()).addActiveArea_(&box, "area").get();
  monitor->setPointerDown(true);
  monitor->recognitionStart(*content, page);
  monitor->recognitionEnd(*content, "a");
  monitor->recognitionEnd(*content, area);
  monitor->recognitionEnd(*content, "b");
  monitor->recognitionEnd(*content, "a");
  monitor->recognitionEnd(*content, page);
  drain();
  EXPECT_TRUE(recorder.changesSeen().empty());
  monitor->setPointerDown(false);
  drain();
  const auto seen = recorder.changesSeen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].flags, 1);
  EXPECT_EQ(seen[0].ids, (std::vector<std::string>{"area", "b", "a"}));

  // Nothing collected: a null list; a layout change carries none and keeps what is collected.
  monitor->contentChanged(atk::core::fieldUpdate);
  monitor->recognitionEnd(*content, "c");
  monitor->modified(page.layout(), atk::core::Extent{});
  drain();
  monitor->contentChanged(atk::core::fieldUpdate);
  drain();
  const auto later = recorder.changesSeen();
  ASSERT_EQ(later.size(), 4u);
  EXPECT_FALSE(later[1].hasList);
  EXPECT_EQ(later[2].flags, 2);
  EXPECT_FALSE(later[2].hasList);
  EXPECT_EQ(later[3].ids, std::vector<std::string>{"c"});
}

TEST_F(ProcessMonitorTest, WithoutAListenerTheIdsAreStillEmptied) {
  monitor->setBackendListener(nullptr);
  monitor->recognitionEnd(*content, "a");
  monitor->contentChanged(atk::core::fieldUpdate);
  monitor->setBackendListener(&recorder);
  monitor->contentChanged(atk::core::fieldUpdate);
  drain();
  const auto seen = recorder.changesSeen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].hasList);
}

TEST_F(ProcessMonitorTest, ErrorsAreRelayedAsText) {
  monitor->configurationStart(*content, "a");
  monitor->onError(*content, "a", 0, "m");
  monitor->onError(*content, "a", 0, "");
  monitor->onError(*content, "a", QE_INVALID_ARGUMENT, "bad");
  drain();  // an error forgets the pending configurations too
  std::lock_guard<std::mutex> lock(recorder.mutex);
  EXPECT_EQ(recorder.errors, (std::vector<std::string>{": m", "", "INVALID_ARGUMENT: bad"}));
}

TEST_F(ProcessMonitorTest, ProcessorsAreWatchedOnce) {
  auto processor = std::make_shared<Processor>();
  monitor->addAsyncProcessor(processor);
  monitor->addAsyncProcessor(processor);
  EXPECT_EQ(monitor->getAsyncProcessors<Processor>().size(), 1u);
  EXPECT_EQ(monitor->getAsyncProcessors<atk::core::IAsyncProcessor>().size(), 2u);

  processor->set(0);
  EXPECT_FALSE(monitor->isIdle());
  std::thread worker([&] {
    std::this_thread::sleep_for(20ms);
    processor->set(1);
  });
  EXPECT_TRUE(monitor->waitForIdle(kBound));
  worker.join();

  monitor->removeAsyncProcessor(processor);
  EXPECT_FALSE(processor->hasCallback());
  EXPECT_TRUE(monitor->getAsyncProcessors<Processor>().empty());
  monitor->removeAsyncProcessor(std::make_shared<Processor>());  // not registered: only wakes
  EXPECT_TRUE(monitor->isIdle());

  // A processor outliving its monitor keeps a callback that calls nobody.
  monitor->addAsyncProcessor(processor);
  std::weak_ptr<ProcessMonitor> gone = monitor;
  monitor.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_FALSE(processor->hasCallback());
  processor->set(0);
}

TEST_F(ProcessMonitorTest, AMonitorNoSharedPointerOwnsRegistersNothing) {
  ProcessMonitor bare;
  auto processor = std::make_shared<Processor>();
  EXPECT_THROW(bare.addAsyncProcessor(processor), std::bad_weak_ptr);
  EXPECT_TRUE(bare.getAsyncProcessors<Processor>().empty());
  EXPECT_FALSE(processor->hasCallback());
}

// Queued notifications for the old listener are dropped; one under way finishes before the change returns.
TEST_F(ProcessMonitorTest, ChangingTheListenerDropsQueuedNotifications) {
  std::mutex gate;
  std::condition_variable opened;
  bool entered = false;
  bool release = false;
  recorder.onChange = [&] {
    std::unique_lock<std::mutex> lock(gate);
    entered = true;
    opened.notify_all();
    opened.wait_for(lock, kBound, [&] { return release; });
  };
  monitor->contentChanged(atk::core::transientUpdate);  // held inside the listener
  {
    std::unique_lock<std::mutex> lock(gate);
    ASSERT_TRUE(opened.wait_for(lock, kBound, [&] { return entered; }));
  }
  monitor->contentChanged(atk::core::transientUpdate);  // queued behind it
  Recorder next;
  std::atomic<bool> changed{false};
  std::thread changer([&] {
    monitor->setBackendListener(&next);
    changed = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(changed);  // still waiting for the delivery under way
  {
    std::lock_guard<std::mutex> lock(gate);
    release = true;
  }
  opened.notify_all();
  changer.join();
  EXPECT_TRUE(changed);
  drain();
  EXPECT_EQ(recorder.changesSeen().size(), 1u);
  EXPECT_TRUE(next.changesSeen().empty());
}

}  // namespace

namespace {

// The monitor as the content's priority listener: a real processing run of a field is reported once it ends.
TEST_F(ProcessMonitorTest, ARealProcessingRunIsReported) {
  content->setPriorityListener(monitor);
  const velinor::document::ContentField field =
      content->_content().addNewField_(velinor::document::ContentFieldType::MATH, "s").get();
  const velinor::document::ContentProcessor processor = content->_content_processor();
  processor.process_(field, velinor::document::ContentProcessorAction::RECOGNIZE).get();
  processor.sync_().get();
  drain();
  const auto seen = recorder.changesSeen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].flags, 1);
  EXPECT_EQ(seen[0].ids, std::vector<std::string>{"s"});
  std::lock_guard<std::mutex> lock(recorder.mutex);
  ASSERT_EQ(recorder.errors.size(), 1u);  // no recognition resources for math here
  EXPECT_EQ(recorder.errors[0].rfind("NO_SUCH_TYPE", 0), 0u) << recorder.errors[0];
  content->unsetPriorityListener();
}

}  // namespace
