// The geometric recognition task (3377, parent 3376): a worker thread that analyses finished strokes
// and decides, a timer thread that waits out the decision and long-press delays, and the message
// protocol between them and the client's input thread.
#include "task.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qe/ink.h"
#include "qe/threads.h"
#include "sampler.h"
#include "settings.h"
#include "names.h"
#include "network_input.h"
#include "stroke_analysis.h"
#include "tables.h"

namespace gesture {
namespace {

using geometry::Point;

// ---- small helpers

void* hold(Context* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}
void drop(Context* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}
void freeBlock(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}
const QeThreadServices* threads(Context* context) { return qeThreadServices(context); }

bool claim(Context* context, uint32_t* flag) { return threads(context)->compareAndSwap(flag, 0, 1) != 0; }
void unclaim(uint32_t* flag) { __atomic_store_n(flag, 0u, __ATOMIC_RELEASE); }

Task* taskOf(void* object) { return static_cast<Task*>(object); }


}  // namespace

// ---- ink selections, reached through the ink module's published entries

const QeISelectionApi* selectionApi(Context* context) {
  return static_cast<const QeISelectionApi*>(functionTable(context, QE_ISelection));
}
const QeZOreIntervalsApi* intervalsApi(Context* context) {
  return static_cast<const QeZOreIntervalsApi*>(functionTable(context, QE_ZOreIntervals));
}

// An ink selection with the reference through which its entries are called.
bool makeSelection(Context* context, void* ink, Selection& out) {
  out = {};
  const QeInkSelectionModuleParameters block{ink, nullptr};
  out.object = hold(context, services(context)->types->createObjectWithParams(context, QE_InkSelection, &block,
                                                                              sizeof block));
  if (!out.object) return false;
  out.reference = services(context)->references->newReference(context, out.object, 0);
  if (!out.reference) {
    drop(context, out.object);
    out.object = nullptr;
    return false;
  }
  return true;
}

void freeSelection(Context* context, Selection& s) {
  if (s.reference) services(context)->references->releaseReference(context, s.reference, 0);
  drop(context, s.object);
  s = {};
}

void clearSelection(Context* context, Selection& s) {
  if (s.reference) selectionApi(context)->selectNone(context->engine, s.reference);
}

// Strokes the selection touches.
int32_t strokeCountOf(Context* context, const Selection& s) {
  if (!s.reference) return 0;
  const QeZOreIntervalsApi* api = intervalsApi(context);
  const int32_t n = api->getIntervalCount(context->engine, s.reference);
  int32_t count = 0, last = -1;
  for (int32_t k = 0; k < n; ++k) {
    QeInkInterval interval;
    if (!api->getIntervalAt(context->engine, s.reference, k, &interval)) return count;
    const int32_t first = std::max(interval.firstStroke, last + 1);
    if (interval.lastStroke >= first) count += interval.lastStroke - first + 1;
    last = std::max(last, interval.lastStroke);
  }
  return count;
}

bool selectPolygon(Context* context, Selection& s, const Point* points, uint32_t n, int32_t modifier) {
  static_assert(sizeof(Point) == sizeof(QeInkPoint));
  return selectionApi(context)->selectPolygon(context->engine, s.reference, reinterpret_cast<const QeInkPoint*>(points),
                                              static_cast<int32_t>(n), modifier) != 0;
}


// ---- kept result lists

void keepResults(Context* context, Task* t, void* results) {
  if (!results) return;
  Locked lock(context, t->keptLock);
  if (!grow(context, t->kept, t->keptCapacity, t->keptCount + 1)) return;
  t->kept[t->keptCount++] = hold(context, results);
}

void releaseKeptResults(Context* context, Task* t) {
  Locked lock(context, t->keptLock);
  for (uint32_t k = 0; k < t->keptCount; ++k) drop(context, t->kept[k]);
  t->keptCount = 0;
}

namespace {

// ---- timer protocol

bool post(Context* context, QeMessageQueue* queue, int32_t type, int32_t delay = 0, Record* record = nullptr) {
  const Message m{type, delay, record};
  return queue && threads(context)->postMessage(queue, &m) != 0;
}

Message receiveOne(Context* context, QeMessageQueue* queue, int32_t timeoutMs) {
  Message m{-1, 0, nullptr};
  if (threads(context)->receiveMessages(queue, &m, 1, timeoutMs) != 1) m.type = -1;
  return m;
}

// After it returns, every message posted to the timer before has been handled and a running wait has
// been cut short without firing.
}  // namespace

void syncWithTimer(Context* context, Task* t) {
  if (isSet(&t->stopping) || !claim(context, &t->syncBusy)) return;
  {
    Locked lock(context, t->syncLock);
    post(context, t->timerWakeQueue, 5);
    post(context, t->timerQueue, 5);
    receiveOne(context, t->syncReplyQueue, QE_WAIT_FOREVER);
    receiveOne(context, t->timerWakeQueue, 0);
  }
  unclaim(&t->syncBusy);
}

namespace {

// Everything posted to either thread before has been handled when it returns.
void flush(Context* context, Task* t) {
  Locked lock(context, t->flushLock);
  post(context, t->workerQueue, 0);
  receiveOne(context, t->flushReplyQueue, QE_WAIT_FOREVER);
}

}  // namespace

void armDecision(Context* context, Task* t, int32_t delay) {
  if (isSet(&t->stopping) || isSet(&t->timerWaiting)) return;
  post(context, t->timerQueue, 3, delay);
}

namespace {

// ---- worker and timer

void workerMain(void* raw) {
  Task* t = static_cast<Task*>(raw);
  Context* context = t->context;
  __atomic_store_n(&t->recognizer->taskThreads[0], threads(context)->currentThreadId(), __ATOMIC_RELEASE);
  __atomic_store_n(&t->workerStarted, 1u, __ATOMIC_RELEASE);
  if (isSet(&t->stopping)) return;
  Message batch[kWorkerCapacity];
  for (;;) {
    const int32_t n = threads(context)->receiveMessages(t->workerQueue, batch, kWorkerCapacity, QE_WAIT_FOREVER);
    if (n < 0) return;
    for (int32_t k = 0; k < n; ++k) {
      const Message& m = batch[k];
      switch (m.type) {
        case 0:
          post(context, t->timerQueue, 0);
          break;
        case 1:
          syncWithTimer(context, t);
          post(context, t->workerQueue, 7);
          break;
        case 2:
          return;
        case 6:
          analyseStroke(context, t, m.record);
          break;
        case 7:
          if (!isSet(&t->stopping)) {
            Locked lock(context, t->processingLock);
            decide(context, t);
          }
          break;
        case 8:
          if (!isSet(&t->stopping)) {
            Locked lock(context, t->processingLock);
            checkLongPress(context, t);
          }
          break;
        case 9:
          post(context, t->flushReplyQueue, 9);
          break;
        default:
          break;
      }
    }
  }
}

// Waits up to delay ms unless a synchronisation cuts it short; true when the wait ran out.
void timedWait(Context* context, Task* t, int32_t delay) {
  if (delay <= 0) return;
  __atomic_store_n(&t->timerWaiting, 1u, __ATOMIC_RELEASE);
  receiveOne(context, t->timerWakeQueue, delay);
  __atomic_store_n(&t->timerWaiting, 0u, __ATOMIC_RELEASE);
}

void timerMain(void* raw) {
  Task* t = static_cast<Task*>(raw);
  Context* context = t->context;
  __atomic_store_n(&t->recognizer->taskThreads[1], threads(context)->currentThreadId(), __ATOMIC_RELEASE);
  __atomic_store_n(&t->timerStarted, 1u, __ATOMIC_RELEASE);
  Message batch[kTimerCapacity];
  for (;;) {
    const int32_t n = threads(context)->receiveMessages(t->timerQueue, batch, kTimerCapacity, QE_WAIT_FOREVER);
    if (n < 0) return;
    for (int32_t k = 0; k < n; ++k) {
      const Message& m = batch[k];
      switch (m.type) {
        case 0:
          post(context, t->workerQueue, 9);
          break;
        case 2:
          return;
        case 3:
          if (isSet(&t->stopping) || isSet(&t->syncBusy)) break;
          timedWait(context, t, m.delay);
          if (isSet(&t->stopping) || !claim(context, &t->syncBusy)) break;
          post(context, t->workerQueue, 7);
          unclaim(&t->syncBusy);
          break;
        case 4:
          if (isSet(&t->stopping) || isSet(&t->syncBusy)) break;
          timedWait(context, t, m.delay);
          if (m.delay > 0 && !isSet(&t->syncBusy) && !isSet(&t->stopping)) post(context, t->workerQueue, 8);
          break;
        case 5:
          post(context, t->syncReplyQueue, 5);
          break;
        default:
          break;
      }
    }
  }
}

// ---- client-thread operations

void configureRecord(Context* context, Task* t, Record* r) {
  if (!r || !r->state) return;
  recognizerMethods(t->recognizer)->copySettings(context, t->recognizer, r->state);
}

void strokeStarted(Context* context, void* object, int64_t deviceId, int64_t pointerId, int32_t noLongPress,
                   int64_t time) {
  Task* t = taskOf(object);
  syncWithTimer(context, t);
  int32_t longPress = 0;
  {
    Locked lock(context, t->recordLock);
    if (t->current || !t->sampler) return;
    Record* r = static_cast<Record*>(services(context)->memory->allocate(context, sizeof(Record), 1));
    if (!r) return;
    r->state = static_cast<QeGestureSettings*>(
        hold(context, services(context)->types->createObject(context, QE_GestureType3304)));
    r->results = hold(context, services(context)->types->createObject(context, QE_GestureResults));
    if (!r->state || !r->results) {
      freeRecord(context, r);
      return;
    }
    configureRecord(context, t, r);
    r->deviceId = deviceId;
    r->pointerId = pointerId;
    r->gap = -1;
    if (t->previousStrokeEnd > 0 && time >= t->previousStrokeEnd) r->gap = time - t->previousStrokeEnd;
    r->startTime = time;
    samplerMillimetreScales(context, t->sampler, &r->mmScaleX, &r->mmScaleY);
    const QeGestureSettingsFields& f = r->state->fields;
    if (f.longPressGestureDelay >= 1 && f.gestureDecisionDelay >= 1 && !noLongPress) longPress = f.longPressGestureDelay;
    t->current = r;
  }
  if (longPress > 0 && !isSet(&t->stopping) && !isSet(&t->timerWaiting)) post(context, t->timerQueue, 4, longPress);
}

void sampleAdded(Context* context, void* object, int64_t time, float x, float y, float) {
  Task* t = taskOf(object);
  Locked lock(context, t->recordLock);
  Record* r = t->current;
  if (!r || !t->sampler) return;
  if (r->count == 0) {
    const float point[2] = {x, y};
    freeBlock(context, r->areaId);
    r->areaId = kSamplerFunctions.hitActiveArea(context, t->sampler, point);
  }
  uint32_t pointCapacity = r->capacity, timeCapacity = r->capacity;
  if (!grow(context, r->points, pointCapacity, r->count + 1) || !grow(context, r->times, timeCapacity, r->count + 1))
    return;
  r->capacity = std::min(pointCapacity, timeCapacity);
  r->points[r->count] = {x, y};
  r->times[r->count] = time;
  ++r->count;
}

void strokeEnded(Context* context, void* object, int64_t time) {
  Task* t = taskOf(object);
  Record* r;
  {
    Locked lock(context, t->recordLock);
    r = t->current;
    t->current = nullptr;
  }
  if (r && r->count) time = r->times[r->count - 1];
  t->previousStrokeEnd = time;
  syncWithTimer(context, t);
  if (t->sampler && r) {
    r->endTime = time;
    post(context, t->workerQueue, 6, 0, r);
    return;
  }
  releaseRecord(context, t, r);
  Locked lock(context, t->processingLock);
  resetStrokes(context, t);
}

void strokeCanceled(Context* context, void* object, void*) {
  Task* t = taskOf(object);
  syncWithTimer(context, t);
  t->previousStrokeEnd = -1;
  Record* r;
  int32_t pending;
  {
    Locked lock(context, t->recordLock);
    r = t->current;
    if (!r) return;
    pending = t->pendingDecisionDelay;
    t->current = nullptr;
  }
  releaseRecord(context, t, r);
  if (pending >= 1) armDecision(context, t, pending);
}

int32_t isCallBlocked(Context* context, void* object) { return onTaskThread(context, taskOf(object)->recognizer); }

bool strokeInProgress(Context* context, Task* t) {
  Locked lock(context, t->recordLock);
  return t->current != nullptr;
}

int32_t timeOut(Context* context, void* object) {
  Task* t = taskOf(object);
  Recognizer* r = t->recognizer;
  if (recognizerMethods(r)->getDecisionDelay(context, r) != QE_GESTURE_DECIDE_ON_TIME_OUT || !t->sampler ||
      strokeInProgress(context, t) || !t->workerQueue) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  post(context, t->workerQueue, 1);
  flush(context, t);
  return 1;
}

int32_t sync(Context* context, void* object) {
  Task* t = taskOf(object);
  Recognizer* r = t->recognizer;
  if (recognizerMethods(r)->getDecisionDelay(context, r) < 0 || !t->sampler || strokeInProgress(context, t) ||
      isSet(&t->stopping) || !t->workerQueue) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  flush(context, t);
  return 1;
}


// ---- construction and destruction

void stopThreads(Context* context, Task* t) {
  const bool both = t->worker && t->timer;
  if (both && isSet(&t->workerStarted) && isSet(&t->timerStarted) && claim(context, &t->stopping)) {
    // A decision wait would hold the flush up: cut it short (it does not fire once stopping is set).
    post(context, t->timerWakeQueue, 5);
    flush(context, t);
    receiveOne(context, t->timerWakeQueue, 0);
  }
  __atomic_store_n(&t->stopping, 1u, __ATOMIC_RELEASE);
  if (t->worker) post(context, t->workerQueue, 2);
  if (t->timer) post(context, t->timerQueue, 2);
  if (t->worker) threads(context)->joinThread(context, t->worker);
  if (t->timer) threads(context)->joinThread(context, t->timer);
  t->worker = t->timer = nullptr;
  __atomic_store_n(&t->recognizer->taskThreads[0], 0u, __ATOMIC_RELEASE);
  __atomic_store_n(&t->recognizer->taskThreads[1], 0u, __ATOMIC_RELEASE);
}

void teardown(Context* context, Task* t) {
  stopThreads(context, t);
  QeMessageQueue** queues[] = {&t->workerQueue, &t->flushReplyQueue, &t->timerQueue, &t->syncReplyQueue,
                               &t->timerWakeQueue};
  for (QeMessageQueue** q : queues) {
    if (*q) threads(context)->destroyQueue(*q);
    *q = nullptr;
  }
  freeRecord(context, t->current);
  t->current = nullptr;
  for (uint32_t k = 0; k < t->recordCount; ++k) freeRecord(context, t->records[k]);
  t->recordCount = 0;
  freeBlock(context, t->records);
  t->records = nullptr;
  releaseKeptResults(context, t);
  freeBlock(context, t->kept);
  t->kept = nullptr;
  drop(context, t->analysisContext);
  t->analysisContext = nullptr;
  drop(context, t->scorer);
  t->scorer = nullptr;
  drop(context, t->classifier);
  drop(context, t->knowledge);
  t->classifier = t->knowledge = nullptr;
  for (Selection& s : t->selections) freeSelection(context, s);
  if (t->locksMade) {
    for (QeLock* lock : {&t->keptLock, &t->processingLock, &t->recordLock, &t->syncLock, &t->flushLock})
      services(context)->locks->destroyLock(lock);
    t->locksMade = 0;
  }
}

uint32_t taskSize() { return sizeof(Task); }

void destroy(Context* context, void* object) {
  teardown(context, taskOf(object));
  destroyBase(context, object, QE_ValueObjectBase);
}

// The knowledge-driven task's own parts: a page target, its network-path context, the knowledge with the
// classes of its labels, and the network input that gives the network its features.
bool prepareKnowledge(Context* context, Task* t) {
  if (!isA(context, t->sampler->page, QE_Page)) {
    report(context, QE_INVALID_STATE);
    return false;
  }
  Task* self = t;
  t->analysisContext = hold(context, services(context)->types->createObjectWithParams(
                                         context, QE_StrokeAnalysisContext3375, &self, sizeof self));
  if (!t->analysisContext) return false;
  t->knowledge = hold(context, t->recognizer->knowledge);
  for (int32_t& c : t->labelClass) c = -1;
  const EnumNames* names = static_cast<const EnumNames*>(functionTable(context, QE_IGestureEnumNames));
  const uint32_t labels = t->knowledge ? knowledgeLabelCount(t->knowledge) : 0;
  for (uint32_t k = 0; names && k < labels && k < QE_GESTURE_NN_CLASS_COUNT; ++k) {
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    t->labelClass[k] = names->nnClassFromName(context, knowledgeLabelAt(t->knowledge, k));
    services(context)->memory->exchangeError(context, saved);
  }
  const NetworkInputParameters block{nullptr, t->sampler->page};
  t->classifier = hold(context, services(context)->types->createObjectWithParams(context, QE_GestureType3371, &block,
                                                                                 sizeof block));
  if (!t->classifier && !errorCode(context)) report(context, QE_OUT_OF_MEMORY);
  return t->classifier != nullptr;
}

int32_t construct(Context* context, void* object, const void* block, int32_t byteSize, bool knowledgeDriven) {
  if (byteSize != static_cast<int32_t>(sizeof(Recognizer*)) || !block) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(context, object, QE_ValueObjectBase)) return 0;
  Task* t = taskOf(object);
  const QeObjectHeader header = t->header;
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  t->header = header;
  t->context = context;
  std::memcpy(&t->recognizer, block, sizeof t->recognizer);
  t->sampler = static_cast<Sampler*>(recognizerMethods(t->recognizer)->getSampler(context, t->recognizer));
  t->previousStrokeEnd = -1;
  t->writingLikelihood = 0.5f;
  auto fail = [&] {
    teardown(context, t);
    destroyBase(context, object, QE_ValueObjectBase);
    return 0;
  };
  const QeLockServices* locks = services(context)->locks;
  bool ok = true;
  for (QeLock* lock : {&t->keptLock, &t->processingLock, &t->recordLock, &t->syncLock, &t->flushLock})
    ok = locks->initLock(lock) && ok;
  t->locksMade = 1;
  if (!ok) {
    report(context, QE_OUT_OF_MEMORY);
    return fail();
  }
  t->knowledgeDriven = knowledgeDriven ? 1 : 0;
  if (!t->sampler) return 1;  // inert without a sampler
  // The page contexts of the geometric task are not built: on a page it has no task yet.
  if (!knowledgeDriven && t->sampler->page) {
    report(context, QE_INVALID_STATE);
    return fail();
  }
  if (!grow(context, t->kept, t->keptCapacity, 5)) return fail();
  for (Selection& s : t->selections)
    if (!makeSelection(context, t->sampler->ink, s)) return fail();
  t->scorer = hold(context, services(context)->types->createObject(context, QE_GestureSettings));
  if (!t->scorer) return fail();
  if (knowledgeDriven) {
    if (!prepareKnowledge(context, t)) return fail();
  } else {
    Task* self = t;
    t->analysisContext = hold(context, services(context)->types->createObjectWithParams(
                                           context, QE_StrokeAnalysisContext3373, &self, sizeof self));
    if (!t->analysisContext) return fail();
  }
  const QeThreadServices* ts = threads(context);
  const uint32_t capacities[] = {kWorkerCapacity, 1, kTimerCapacity, 1, 1};
  QeMessageQueue** queues[] = {&t->workerQueue, &t->flushReplyQueue, &t->timerQueue, &t->syncReplyQueue,
                               &t->timerWakeQueue};
  for (int k = 0; k < 5; ++k)
    if (!(*queues[k] = ts->createQueue(context, sizeof(Message), capacities[k]))) return fail();
  if (!(t->worker = ts->startThread(context, "qeGestureWorker", workerMain, t))) return fail();
  if (!(t->timer = ts->startThread(context, "qeGestureTimer", timerMain, t))) return fail();
  if (!grow(context, t->records, t->recordCapacity, 5)) return fail();
  // The message goes timer, worker, reply: both threads run when it comes back.
  post(context, t->timerQueue, 0);
  receiveOne(context, t->flushReplyQueue, QE_WAIT_FOREVER);
  return 1;
}

int32_t constructGeometric(Context* context, void* object, const void* block, int32_t byteSize) {
  return construct(context, object, block, byteSize, false);
}
int32_t constructKnowledgeDriven(Context* context, void* object, const void* block, int32_t byteSize) {
  return construct(context, object, block, byteSize, true);
}

const QeConstructorTable kConstructors = {nullptr, nullptr, constructGeometric, nullptr};
const QeConstructorTable kKnowledgeConstructors = {nullptr, nullptr, constructKnowledgeDriven, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kDescriptors[kTask3377Index]};
const QeMethodTableHeader kKnowledgeMethods = {destroy, &kDescriptors[kTask3378Index]};

}  // namespace

void freeRecord(Context* context, Record* r) {
  if (!r) return;
  drop(context, r->state);
  drop(context, r->results);
  freeBlock(context, r->points);
  freeBlock(context, r->times);
  freeBlock(context, r->areaId);
  delete r->geometry;
  freeBlock(context, r);
}

void releaseRecord(Context* context, Task* t, Record* r) {
  if (r && r->results) keepResults(context, t, r->results);
  freeRecord(context, r);
}

void releaseAllRecords(Context* context, Task* t) {
  for (uint32_t k = 0; k < t->recordCount; ++k) releaseRecord(context, t, t->records[k]);
  t->recordCount = 0;
}

void resetStrokes(Context* context, Task* t) {
  releaseAllRecords(context, t);
  if (t->sampler) samplerDropStrokes(context, t->sampler);
}

const QeClassRecord kTaskClass = {taskSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kKnowledgeTaskClass = {taskSize, &kKnowledgeMethods, &kKnowledgeConstructors, nullptr, nullptr,
                                           nullptr};
const TaskOperations kTaskOperations = {strokeStarted, strokeEnded, strokeCanceled, sampleAdded,
                                        isCallBlocked, timeOut,     sync};

}  // namespace gesture
