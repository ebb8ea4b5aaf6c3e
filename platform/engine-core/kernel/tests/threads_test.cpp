// Threads, events and message queues that the core lends to modules.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qe/alloc_seam.h"
#include "qe/threads.h"

namespace {

class ThreadServicesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    context = testmodule::contextOf(engine);
    ASSERT_NE(context, nullptr);
    threads = qeThreadServices(context);
    ASSERT_NE(threads, nullptr);
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    EngineTest::TearDown();
  }
  QeModuleContext* context = nullptr;
  const QeThreadServices* threads = nullptr;
};

std::string threadName(long tid) {
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

struct Probe {
  const QeThreadServices* threads = nullptr;
  QeEvent* started = nullptr;
  QeEvent* release = nullptr;
  long tid = 0;
  uint32_t idInside = 0;
  int32_t selfJoin = -2;
  QeModuleContext* context = nullptr;
  QeThread* self = nullptr;
};

void probeMain(void* raw) {
  Probe* probe = static_cast<Probe*>(raw);
  probe->tid = static_cast<long>(syscall(SYS_gettid));
  probe->idInside = probe->threads->currentThreadId();
  probe->threads->signalEvent(probe->started);
  probe->threads->waitEvent(probe->release, QE_WAIT_FOREVER);
  if (probe->self) probe->selfJoin = probe->threads->joinThread(probe->context, probe->self);
}

TEST_F(ThreadServicesTest, StartedThreadIsNamedHasItsOwnIdAndIsJoined) {
  Probe probe;
  probe.threads = threads;
  probe.started = threads->createEvent(context, 1);
  probe.release = threads->createEvent(context, 1);
  QeThread* thread = threads->startThread(context, "aVeryLongThreadNameIndeed", probeMain, &probe);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(threads->waitEvent(probe.started, QE_WAIT_FOREVER), 1);

  EXPECT_EQ(threadName(probe.tid), "aVeryLongThread");
  EXPECT_NE(threads->threadId(thread), 0u);
  EXPECT_EQ(probe.idInside, threads->threadId(thread));
  const uint32_t mine = threads->currentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(mine, threads->currentThreadId());
  EXPECT_NE(mine, threads->threadId(thread));

  threads->signalEvent(probe.release);
  EXPECT_EQ(threads->joinThread(context, thread), 1);
  threads->destroyEvent(probe.started);
  threads->destroyEvent(probe.release);
}

TEST_F(ThreadServicesTest, AThreadCannotJoinItself) {
  Probe probe;
  probe.threads = threads;
  probe.context = context;
  probe.started = threads->createEvent(context, 1);
  probe.release = threads->createEvent(context, 1);
  QeThread* thread = threads->startThread(context, "selfJoin", probeMain, &probe);
  ASSERT_NE(thread, nullptr);
  threads->waitEvent(probe.started, QE_WAIT_FOREVER);
  probe.self = thread;
  threads->signalEvent(probe.release);
  EXPECT_EQ(threads->joinThread(context, thread), 1);
  EXPECT_EQ(probe.selfJoin, 0);
  threads->destroyEvent(probe.started);
  threads->destroyEvent(probe.release);
}

void neverRuns(void* raw) { *static_cast<bool*>(raw) = true; }

TEST_F(ThreadServicesTest, RefusedStartsRunNothing) {
  bool ran = false;
  EXPECT_EQ(threads->startThread(context, "x", nullptr, &ran), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  qeAllocSeamArm(1);
  EXPECT_EQ(threads->startThread(context, "x", neverRuns, &ran), nullptr);
  qeAllocSeamDisarm();
  EXPECT_EQ(error(), QE_OUT_OF_MEMORY);
  EXPECT_FALSE(ran);
}

TEST_F(ThreadServicesTest, EventsAutoAndManualReset) {
  QeEvent* automatic = threads->createEvent(context, 0);
  QeEvent* manual = threads->createEvent(context, 1);
  EXPECT_EQ(threads->waitEvent(automatic, 0), 0);
  EXPECT_EQ(threads->waitEvent(automatic, 1), 0);
  threads->signalEvent(automatic);
  EXPECT_EQ(threads->waitEvent(automatic, 0), 1);
  EXPECT_EQ(threads->waitEvent(automatic, 0), 0) << "the wait took the signal";

  threads->signalEvent(manual);
  EXPECT_EQ(threads->waitEvent(manual, 0), 1);
  EXPECT_EQ(threads->waitEvent(manual, QE_WAIT_FOREVER), 1) << "stays signalled";
  threads->resetEvent(manual);
  EXPECT_EQ(threads->waitEvent(manual, 0), 0);
  threads->destroyEvent(automatic);
  threads->destroyEvent(manual);
}

struct Signaller {
  const QeThreadServices* threads;
  QeEvent* event;
};

TEST_F(ThreadServicesTest, ASignalFromAnotherThreadWakesAWaiter) {
  Signaller signaller{threads, threads->createEvent(context, 0)};
  QeThread* thread = threads->startThread(
      context, "signaller",
      [](void* raw) {
        Signaller* s = static_cast<Signaller*>(raw);
        s->threads->signalEvent(s->event);
      },
      &signaller);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(threads->waitEvent(signaller.event, QE_WAIT_FOREVER), 1);
  threads->joinThread(context, thread);
  threads->destroyEvent(signaller.event);
}

TEST_F(ThreadServicesTest, QueueRefusesEmptyShapes) {
  EXPECT_EQ(threads->createQueue(context, 0, 4), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(threads->createQueue(context, 4, 0), nullptr);
  QeMessageQueue* large = threads->createQueue(context, 256, 0x10000);
  EXPECT_NE(large, nullptr);
  threads->destroyQueue(large);
}

TEST_F(ThreadServicesTest, QueueHandsOutMessagesInOrderUpToNAtOnce) {
  QeMessageQueue* queue = threads->createQueue(context, sizeof(int32_t), 8);
  ASSERT_NE(queue, nullptr);
  int32_t out[8] = {};
  EXPECT_EQ(threads->receiveMessages(queue, out, 8, 0), 0) << "empty, not waiting";
  EXPECT_EQ(threads->receiveMessages(queue, out, 8, 2), 0) << "empty, time-out";
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(threads->postMessage(queue, &i), 1);
  EXPECT_EQ(threads->queuedMessages(queue), 5u);
  EXPECT_EQ(threads->receiveMessages(queue, out, 2, 0), 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(threads->receiveMessages(queue, out, 8, QE_WAIT_FOREVER), 3);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[2], 5);
  // Wrapping round the ring keeps the order.
  for (int32_t round = 0; round < 3; ++round) {
    for (int32_t i = 0; i < 6; ++i) threads->postMessage(queue, &i);
    ASSERT_EQ(threads->receiveMessages(queue, out, 8, 0), 6);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(out[i], i);
  }
  threads->destroyQueue(queue);
}

struct Producer {
  const QeThreadServices* threads;
  QeMessageQueue* queue;
  int32_t count;
  int32_t accepted = 0;
};

TEST_F(ThreadServicesTest, PostingToAFullQueueWaitsAndDropsNothing) {
  Producer producer{threads, threads->createQueue(context, 2 * sizeof(int32_t), 3), 1000};
  QeThread* thread = threads->startThread(
      context, "producer",
      [](void* raw) {
        Producer* p = static_cast<Producer*>(raw);
        for (int32_t i = 0; i < p->count; ++i) {
          const int32_t message[2] = {i, -i};
          p->accepted += p->threads->postMessage(p->queue, message);
        }
      },
      &producer);
  ASSERT_NE(thread, nullptr);
  std::vector<int32_t> seen;
  int32_t batch[4][2];
  while (static_cast<int32_t>(seen.size()) < producer.count) {
    const int32_t n = threads->receiveMessages(producer.queue, batch, 4, QE_WAIT_FOREVER);
    ASSERT_GT(n, 0);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(batch[i][1], -batch[i][0]);
      seen.push_back(batch[i][0]);
    }
  }
  threads->joinThread(context, thread);
  EXPECT_EQ(producer.accepted, producer.count);
  for (int32_t i = 0; i < producer.count; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
  threads->destroyQueue(producer.queue);
}

struct Closer {
  const QeThreadServices* threads;
  QeMessageQueue* queue;
  int32_t result = -2;
};

TEST_F(ThreadServicesTest, ClosingAQueueWakesWaitersAndDrainsFirst) {
  Closer closer{threads, threads->createQueue(context, 1, 1)};
  const unsigned char byte = 7;
  EXPECT_EQ(threads->postMessage(closer.queue, &byte), 1);
  // A second post would wait for room: closing wakes it with 0.
  QeThread* blocked = threads->startThread(
      context, "blockedPoster",
      [](void* raw) {
        Closer* c = static_cast<Closer*>(raw);
        const unsigned char more = 8;
        c->result = c->threads->postMessage(c->queue, &more);
      },
      &closer);
  ASSERT_NE(blocked, nullptr);
  threads->closeQueue(closer.queue);
  threads->joinThread(context, blocked);
  unsigned char out = 0;
  EXPECT_EQ(threads->receiveMessages(closer.queue, &out, 1, QE_WAIT_FOREVER), 1);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(closer.result, 0) << "posting was refused after the close";
  EXPECT_EQ(threads->receiveMessages(closer.queue, &out, 1, QE_WAIT_FOREVER), -1);
  EXPECT_EQ(threads->postMessage(closer.queue, &byte), 0);
  threads->destroyQueue(closer.queue);

  // A receiver waiting without limit wakes too.
  Closer waiter{threads, threads->createQueue(context, 1, 1)};
  QeThread* receiver = threads->startThread(
      context, "receiver",
      [](void* raw) {
        Closer* c = static_cast<Closer*>(raw);
        unsigned char got;
        c->result = c->threads->receiveMessages(c->queue, &got, 1, QE_WAIT_FOREVER);
      },
      &waiter);
  ASSERT_NE(receiver, nullptr);
  threads->closeQueue(waiter.queue);
  threads->joinThread(context, receiver);
  EXPECT_EQ(waiter.result, -1);
  threads->destroyQueue(waiter.queue);
}

struct Counter {
  const QeThreadServices* threads;
  uint32_t word = 0;
};

TEST_F(ThreadServicesTest, CompareAndSwapCountsExactlyUnderContention) {
  uint32_t word = 5;
  EXPECT_EQ(threads->compareAndSwap(&word, 4, 9), 0);
  EXPECT_EQ(word, 5u);
  EXPECT_EQ(threads->compareAndSwap(&word, 5, 9), 1);
  EXPECT_EQ(word, 9u);

  Counter counter{threads};
  auto bump = [](void* raw) {
    Counter* c = static_cast<Counter*>(raw);
    for (int i = 0; i < 10000; ++i) {
      uint32_t seen;
      do seen = __atomic_load_n(&c->word, __ATOMIC_RELAXED);
      while (!c->threads->compareAndSwap(&c->word, seen, seen + 1));
    }
  };
  QeThread* workers[4];
  for (QeThread*& worker : workers) ASSERT_NE(worker = threads->startThread(context, "bump", bump, &counter), nullptr);
  for (QeThread* worker : workers) threads->joinThread(context, worker);
  EXPECT_EQ(counter.word, 40000u);
  const int64_t before = threads->monotonicTime();
  const int64_t after = threads->monotonicTime();
  EXPECT_LE(before, after);
}

}  // namespace
