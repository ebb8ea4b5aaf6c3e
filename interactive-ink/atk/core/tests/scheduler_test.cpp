// The scheduler: its order of tasks, its busy and idle states, cleaning, removal and the two shutdowns, with
// real threads and bounded waits.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "atk/core/scheduler.h"

namespace {

using atk::core::Scheduler;
using namespace std::chrono_literals;

struct Log {
  std::mutex mutex;
  std::vector<std::string> entries;
  void add(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(s);
  }
  std::vector<std::string> get() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
  }
};

// Waits (bounded) until the scheduler is idle.
bool waitIdle(Scheduler& s, std::chrono::milliseconds limit = 5s) {
  std::unique_lock<std::mutex> lock(s.mutex);
  return s.idleCondition.wait_for(lock, limit, [&] { return s.getState() != 0; });
}

TEST(SchedulerTest, OrderOfTasks) {
  Scheduler s("Order");
  Log log;
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  // Holds the worker while the others are queued.
  s.add([open] { open.wait_for(5s); }, Scheduler::Clock::time_point::min());
  const auto later = Scheduler::Clock::now() + 50ms;
  s.add([&] { log.add("later"); }, later);
  s.add([&] { log.add("same 1"); }, later + 10ms);
  s.add([&] { log.add("same 2"); }, later + 10ms);
  s.add([&] { log.add("past"); }, Scheduler::Clock::now() - 1s);
  s.add([&] { log.add("max"); }, Scheduler::Clock::time_point::max());
  gate.set_value();
  ASSERT_TRUE(waitIdle(s));
  EXPECT_EQ(log.get(), (std::vector<std::string>{"past", "later", "same 1", "same 2", "max"}))
      << "the maximum time point sorts last but runs once it is the front";
}

TEST(SchedulerTest, BusyAndIdleStates) {
  Scheduler s("States");
  std::mutex m;
  std::vector<int> states;
  s.setStateChangedCallback([&](atk::core::IAsyncProcessor* p) {
    std::lock_guard<std::mutex> lock(m);
    states.push_back(p->getState());
  });
  EXPECT_EQ(s.getState(), 1);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  s.add([open] { open.wait_for(5s); }, Scheduler::Clock::now());
  s.add([] {}, Scheduler::Clock::now());
  EXPECT_EQ(s.getState(), 0);
  gate.set_value();
  ASSERT_TRUE(waitIdle(s));
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(states, (std::vector<int>{0, 1})) << "one change each way";
}

TEST(SchedulerTest, CleanTasksAndRunKeepsTheRunningTask) {
  Scheduler s("Clean");
  Log log;
  std::promise<void> started, gate;
  std::shared_future<void> open = gate.get_future().share();
  s.add([&, open] {
    started.set_value();
    open.wait_for(5s);
    log.add("running");
  }, Scheduler::Clock::now());
  ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);
  s.add([&] { log.add("dropped"); }, Scheduler::Clock::now());
  ASSERT_NE(s.cleanTasksAndRun([&] { log.add("next"); }), nullptr);
  EXPECT_EQ(s.getState(), 0) << "busy throughout";
  gate.set_value();
  ASSERT_TRUE(waitIdle(s));
  EXPECT_EQ(log.get(), (std::vector<std::string>{"running", "next"}));
}

TEST(SchedulerTest, RemoveAllWaitsForTheRunningTask) {
  Scheduler s("Remove");
  std::promise<void> started, gate;
  std::shared_future<void> open = gate.get_future().share();
  s.add([&, open] {
    started.set_value();
    open.wait_for(5s);
  }, Scheduler::Clock::now());
  ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.remove_all(lock);
  }
  EXPECT_EQ(s.getState(), 0) << "the running task stays";
  gate.set_value();
  EXPECT_TRUE(waitIdle(s));
}

TEST(SchedulerTest, Shutdowns) {
  {
    Scheduler s("Drain");
    Log log;
    s.add([&] { log.add("soon"); }, Scheduler::Clock::now() + 100ms);
    s.shutdown(true);
    EXPECT_EQ(log.get(), (std::vector<std::string>{"soon"})) << "draining runs what is queued";
    EXPECT_EQ(s.add([] {}, Scheduler::Clock::now()), nullptr);
    s.shutdown(false);  // a second call returns at once
  }
  {
    Scheduler s("Stop");
    Log log;
    s.add([&] { log.add("later"); }, Scheduler::Clock::now() + 10s);
    const auto before = Scheduler::Clock::now();
    s.shutdown(false);
    EXPECT_LT(Scheduler::Clock::now() - before, 5s);
    EXPECT_TRUE(log.get().empty());
    EXPECT_EQ(s.cleanTasksAndRun([] {}), nullptr);
  }
}

TEST(SchedulerTest, ThreadNameIsCut) {
  Scheduler s("CursorStyleUpdater");
  std::promise<std::string> name;
  s.add([&] {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name.set_value(buffer);
  }, Scheduler::Clock::now());
  std::future<std::string> got = name.get_future();
  ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(got.get(), std::string("qorviCursorStyleUpdater").substr(0, 15));
}

}  // namespace
