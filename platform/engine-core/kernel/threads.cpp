// Threads, events and message queues for modules (service table 11).
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "kernel/alloc_seam.h"
#include "core.h"

struct QeThread {
  pthread_t handle;
  uint32_t id;
  QeThreadMain main;
  void* argument;
};

struct QeEvent {
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
  bool manualReset = false;
};

struct QeMessageQueue {
  std::mutex mutex;
  std::condition_variable notEmpty;
  std::condition_variable notFull;
  unsigned char* ring = nullptr;
  uint32_t messageSize = 0;
  uint32_t capacity = 0;
  uint32_t head = 0;   // oldest message
  uint32_t count = 0;
  bool closed = false;
};

namespace qecore {
namespace {

std::atomic<uint32_t> nextThreadId{1};
thread_local uint32_t currentId = 0;

uint32_t newThreadId() {
  uint32_t id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
  if (id == 0) id = nextThreadId.fetch_add(1, std::memory_order_relaxed);  // after a wrap
  return id;
}

uint32_t currentThreadId() {
  if (currentId == 0) currentId = newThreadId();
  return currentId;
}

void* threadEntry(void* raw) {
  QeThread* thread = static_cast<QeThread*>(raw);
  currentId = thread->id;
  thread->main(thread->argument);
  return nullptr;
}

QeThread* startThread(QeModuleContext* context, const char* name, QeThreadMain main, void* argument) {
  if (!context) return nullptr;
  Engine* engine = Engine::fromContext(context);
  if (!main) {
    setError(engine, QE_INVALID_ARGUMENT, "no thread function");
    return nullptr;
  }
  QeThread* thread = new (seamed) QeThread{};
  if (!thread) {
    setError(engine, QE_OUT_OF_MEMORY, "cannot allocate a thread");
    return nullptr;
  }
  thread->id = newThreadId();
  thread->main = main;
  thread->argument = argument;
  const int failed = pthread_create(&thread->handle, nullptr, threadEntry, thread);
  if (failed) {
    delete thread;
    setError(engine, QE_RUNTIME_ERROR, "cannot start thread \"%s\": %s", name ? name : "", std::strerror(failed));
    return nullptr;
  }
  if (name && *name) {
    char cut[QE_THREAD_NAME_MAX + 1];
    std::strncpy(cut, name, QE_THREAD_NAME_MAX);
    cut[QE_THREAD_NAME_MAX] = '\0';
    pthread_setname_np(thread->handle, cut);  // a name is a help for debugging, not a requirement
  }
  return thread;
}

uint32_t threadId(const QeThread* thread) { return thread ? thread->id : 0; }

int32_t joinThread(QeModuleContext* context, QeThread* thread) {
  if (!context || !thread) return 0;
  if (thread->id == currentThreadId()) {
    setError(Engine::fromContext(context), QE_INVALID_STATE, "a thread cannot join itself");
    return 0;
  }
  pthread_join(thread->handle, nullptr);
  delete thread;
  return 1;
}

// ---- events

QeEvent* createEvent(QeModuleContext* context, int32_t manualReset) {
  if (!context) return nullptr;
  QeEvent* event = new (seamed) QeEvent;
  if (!event) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate an event");
    return nullptr;
  }
  event->manualReset = manualReset != 0;
  return event;
}

void destroyEvent(QeEvent* event) { delete event; }

void signalEvent(QeEvent* event) {
  if (!event) return;
  {
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled = true;
  }
  if (event->manualReset) event->changed.notify_all();
  else event->changed.notify_one();
}

void resetEvent(QeEvent* event) {
  if (!event) return;
  std::lock_guard<std::mutex> lock(event->mutex);
  event->signalled = false;
}

template <typename Predicate>
bool waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, int32_t timeoutMs,
             Predicate ready) {
  if (timeoutMs < 0) {
    condition.wait(lock, ready);
    return true;
  }
  return condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

int32_t waitEvent(QeEvent* event, int32_t timeoutMs) {
  if (!event) return 0;
  std::unique_lock<std::mutex> lock(event->mutex);
  if (!waitFor(event->changed, lock, timeoutMs, [event] { return event->signalled; })) return 0;
  if (!event->manualReset) event->signalled = false;
  return 1;
}

// ---- message queues

QeMessageQueue* createQueue(QeModuleContext* context, uint32_t messageSize, uint32_t capacity) {
  if (!context) return nullptr;
  Engine* engine = Engine::fromContext(context);
  if (messageSize == 0 || capacity == 0) {
    setError(engine, QE_INVALID_ARGUMENT, "a message queue needs a message size and a capacity");
    return nullptr;
  }
  size_t bytes;
  if (__builtin_mul_overflow(size_t{messageSize}, size_t{capacity}, &bytes)) {
    setError(engine, QE_OUT_OF_MEMORY, "message queue of %u messages of %u bytes is too large", capacity, messageSize);
    return nullptr;
  }
  QeMessageQueue* queue = new (seamed) QeMessageQueue;
  unsigned char* ring = queue ? static_cast<unsigned char*>(seamMalloc(bytes)) : nullptr;
  if (!ring) {
    delete queue;
    setError(engine, QE_OUT_OF_MEMORY, "cannot allocate a message queue");
    return nullptr;
  }
  queue->ring = ring;
  queue->messageSize = messageSize;
  queue->capacity = capacity;
  return queue;
}

void destroyQueue(QeMessageQueue* queue) {
  if (!queue) return;
  std::free(queue->ring);
  delete queue;
}

int32_t postMessage(QeMessageQueue* queue, const void* message) {
  if (!queue || !message) return 0;
  std::unique_lock<std::mutex> lock(queue->mutex);
  queue->notFull.wait(lock, [queue] { return queue->closed || queue->count < queue->capacity; });
  if (queue->closed) return 0;
  const uint32_t slot = (queue->head + queue->count) % queue->capacity;
  std::memcpy(queue->ring + size_t{slot} * queue->messageSize, message, queue->messageSize);
  ++queue->count;
  // Told under the lock: a receiver that takes the last message may destroy the queue at once.
  queue->notEmpty.notify_one();
  return 1;
}

int32_t receiveMessages(QeMessageQueue* queue, void* messages, uint32_t maxCount, int32_t timeoutMs) {
  if (!queue || !messages || maxCount == 0) return 0;
  std::unique_lock<std::mutex> lock(queue->mutex);
  if (!waitFor(queue->notEmpty, lock, timeoutMs, [queue] { return queue->closed || queue->count > 0; })) return 0;
  if (queue->count == 0) return -1;  // closed and drained
  const uint32_t taken = std::min(maxCount, queue->count);
  unsigned char* out = static_cast<unsigned char*>(messages);
  for (uint32_t i = 0; i < taken; ++i) {
    std::memcpy(out + size_t{i} * queue->messageSize, queue->ring + size_t{queue->head} * queue->messageSize,
                queue->messageSize);
    queue->head = (queue->head + 1) % queue->capacity;
  }
  queue->count -= taken;
  lock.unlock();
  queue->notFull.notify_all();
  return static_cast<int32_t>(taken);
}

void closeQueue(QeMessageQueue* queue) {
  if (!queue) return;
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->closed = true;
  }
  queue->notEmpty.notify_all();
  queue->notFull.notify_all();
}

uint32_t queuedMessages(QeMessageQueue* queue) {
  if (!queue) return 0;
  std::lock_guard<std::mutex> lock(queue->mutex);
  return queue->count;
}

int32_t compareAndSwap(uint32_t* word, uint32_t expected, uint32_t desired) {
  if (!word) return 0;
  return __atomic_compare_exchange_n(word, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST) ? 1 : 0;
}

int64_t monotonicTime() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

const QeThreadServices kThreadServices = {
    .startThread = startThread,
    .threadId = threadId,
    .currentThreadId = currentThreadId,
    .joinThread = joinThread,
    .createEvent = createEvent,
    .destroyEvent = destroyEvent,
    .signalEvent = signalEvent,
    .resetEvent = resetEvent,
    .waitEvent = waitEvent,
    .createQueue = createQueue,
    .destroyQueue = destroyQueue,
    .postMessage = postMessage,
    .receiveMessages = receiveMessages,
    .closeQueue = closeQueue,
    .queuedMessages = queuedMessages,
    .compareAndSwap = compareAndSwap,
    .monotonicTime = monotonicTime,
};

}  // namespace qecore
