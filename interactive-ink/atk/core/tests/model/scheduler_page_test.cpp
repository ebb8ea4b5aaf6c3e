// The page-bound scheduler over the real document module.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "atk/core/model/document.h"
#include "atk/core/model/page.h"
#include "atk/core/scheduler.h"
#include "atk/core/transaction.h"
#include "model_engine.h"

namespace {

using atk::core::ModelLock;
using atk::core::Scheduler;
using namespace std::chrono_literals;

class PageSchedulerTest : public model_engine::PageModelTest {};

TEST_F(PageSchedulerTest, TasksRunUnderThePageLock) {
  Scheduler scheduler(page, "PageTasks");
  std::promise<bool> held;
  scheduler.add([&] { held.set_value(ModelLock::heldByThisThread(page._page())); }, Scheduler::Clock::time_point::min());
  auto answer = held.get_future();
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(answer.get());

  // While this thread holds the lock, a due task waits for it.
  std::promise<void> ran;
  {
    ModelLock lock(page);
    scheduler.add([&] { ran.set_value(); }, Scheduler::Clock::time_point::min());
    EXPECT_EQ(ran.get_future().wait_for(100ms), std::future_status::timeout);
  }
  scheduler.shutdown(true);
}

TEST_F(PageSchedulerTest, ATaskWhoseLockIsRefusedIsSkipped) {
  Scheduler scheduler(page, "PageRefused");
  std::atomic<int> runs{0};
  std::promise<void> later;
  model_engine::refuseLocks(1);
  scheduler.add([&] { runs.fetch_add(1); }, Scheduler::Clock::time_point::min());
  scheduler.add([&] { later.set_value(); }, Scheduler::Clock::time_point::max());
  ASSERT_EQ(later.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(runs.load(), 0);
  scheduler.shutdown(true);
}

TEST_F(PageSchedulerTest, AThrowingTaskDoesNotEndTheWorker) {
  for (bool bound : {false, true}) {
    auto scheduler = bound ? std::make_unique<Scheduler>(page, "Throwing") : std::make_unique<Scheduler>("Throwing");
    std::promise<void> next;
    scheduler->add([] { throw std::runtime_error("task failed"); }, Scheduler::Clock::time_point::min());
    scheduler->add([] { throw 7; }, Scheduler::Clock::time_point::min());
    scheduler->add([&] { next.set_value(); }, Scheduler::Clock::time_point::min());
    EXPECT_EQ(next.get_future().wait_for(5s), std::future_status::ready) << bound;
    scheduler->shutdown(true);
  }
}

}  // namespace
