/* Threads, events and message queues of the core (service directory table 11), over POSIX threads.
 *
 * Modules have no threads of their own: a module that works in the background starts a named thread
 * here, talks to it through events and fixed-size message queues, and joins it before the object that
 * owns it goes away. */
#ifndef QE_THREADS_H
#define QE_THREADS_H

#include "qe/module.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QeThread QeThread;
typedef struct QeEvent QeEvent;
typedef struct QeMessageQueue QeMessageQueue;

typedef void (*QeThreadMain)(void* argument);

/* Time-outs are in milliseconds; this one waits for as long as it takes. 0 does not wait. */
#define QE_WAIT_FOREVER (-1)

/* Longest thread name the system keeps; longer names are cut. */
#define QE_THREAD_NAME_MAX 15

typedef struct QeThreadServices {
  /* Starts main(argument) on a new thread named `name` (cut to 15 bytes). Null when the thread cannot
   * be made (reported: OUT_OF_MEMORY or RUNTIME_ERROR); nothing runs then. */
  QeThread* (*startThread)(QeModuleContext* context, const char* name, QeThreadMain main, void* argument);
  /* The core's id of a started thread, and of the calling thread (any thread, started here or not).
   * Ids are never 0 and never reused while the process runs. */
  uint32_t (*threadId)(const QeThread* thread);
  uint32_t (*currentThreadId)(void);
  /* Waits until the thread's main returns, then frees the thread. A thread cannot join itself
   * (INVALID_STATE, 0; the thread stays joinable by another). 1 on success. */
  int32_t (*joinThread)(QeModuleContext* context, QeThread* thread);

  /* An event is signalled or not. A wait on an auto-reset event takes the signal it wakes on; a
   * manual-reset event stays signalled until reset. Null when memory runs out (reported). */
  QeEvent* (*createEvent)(QeModuleContext* context, int32_t manualReset);
  void (*destroyEvent)(QeEvent* event);
  void (*signalEvent)(QeEvent* event);
  void (*resetEvent)(QeEvent* event);
  /* 1 when the event was (or became) signalled within the time-out, 0 when the time ran out. */
  int32_t (*waitEvent)(QeEvent* event, int32_t timeoutMs);

  /* A first-in first-out queue of messages of messageSize bytes, at most `capacity` of them. Null for a
   * size or capacity of 0 (INVALID_ARGUMENT) or when memory runs out (reported). */
  QeMessageQueue* (*createQueue)(QeModuleContext* context, uint32_t messageSize, uint32_t capacity);
  /* No thread may wait on the queue any more. */
  void (*destroyQueue)(QeMessageQueue* queue);
  /* Copies one message in; waits while the queue is full (nothing is dropped). 0 once the queue is
   * closed. */
  int32_t (*postMessage)(QeMessageQueue* queue, const void* message);
  /* Moves up to maxCount messages, oldest first, into `messages`. Waits for the first one up to the
   * time-out. Answers how many were moved (0 when the time ran out), -1 once the queue is closed and
   * empty. */
  int32_t (*receiveMessages)(QeMessageQueue* queue, void* messages, uint32_t maxCount, int32_t timeoutMs);
  /* Wakes every waiter; later posts answer 0, receives drain what is left and then answer -1. */
  void (*closeQueue)(QeMessageQueue* queue);
  uint32_t (*queuedMessages)(QeMessageQueue* queue);

  /* Sets *word to desired when it holds expected, atomically; nonzero when it did. */
  int32_t (*compareAndSwap)(uint32_t* word, uint32_t expected, uint32_t desired);
  /* Microseconds of a clock that never goes back (for deadlines; unrelated to the wall clock). */
  int64_t (*monotonicTime)(void);
} QeThreadServices;

static inline const QeThreadServices* qeThreadServices(const QeModuleContext* context) {
  return qeServices(context)->threads;
}

#ifdef __cplusplus
}
#endif

#endif
