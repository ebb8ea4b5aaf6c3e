// The geometric recognition task (3377): its records, threads, queues and selections, shared by the
// protocol (task.cpp) and the analysis, decision and delivery on the worker (decision.cpp).
#pragma once

#include <algorithm>

#include "geometry.h"
#include "qe/ink.h"
#include "qe/threads.h"
#include "recognizer.h"
#include "sampler.h"

namespace gesture {

namespace analysis {
struct StrokeGeometry;
}

constexpr uint32_t kWorkerCapacity = 50, kTimerCapacity = 16;

// A message between the threads: a type, a delay in ms, and for type 6 the finished stroke's record.
struct Record;
struct Message {
  int32_t type;
  int32_t delay;
  Record* record;
};

// One stroke: what the client's thread collected and what the worker found.
struct Record {
  QeGestureSettings* state;  // held: the recognizer's settings when the stroke started
  void* results;             // held until handed over
  int64_t deviceId, pointerId;
  char* areaId;  // owned
  int64_t gap;   // microseconds since the previous stroke ended, -1 unknown
  int64_t startTime, endTime;
  geometry::Point* points;
  int64_t* times;
  uint32_t count, capacity;
  double mmScaleX, mmScaleY;           // millimetres per input unit while the stroke was drawn
  analysis::StrokeGeometry* geometry;  // after analysis
  float nnScore[QE_GESTURE_NN_CLASS_COUNT];  // the network's score per class (knowledge-driven task), 0 when none
  int32_t top[3];                            // the best classes, best first, -1 when empty
};

// An ink selection with the reference through which the ink module's entries are called.
struct Selection {
  void* object;
  _qeReference* reference;
};

enum SelectionSlot : int {
  kCandidate0 = 0,
  kCandidate1,
  kCandidate2,
  kExtentSelection,
  kConvexHullSelection,
  kConcaveHullSelection,
  kPolylineSelection,
  kCorridorSelection,
  kZigzagSelection,
  kPool0,
  kSelectionCount = kPool0 + 7,
};

struct Task {
  QeObjectHeader header;
  Context* context;
  Recognizer* recognizer;  // not held: it owns the task
  Sampler* sampler;        // not held
  Selection selections[kSelectionCount];
  uint8_t poolBusy[7];
  QeLock keptLock, processingLock, recordLock, syncLock, flushLock;
  uint8_t locksMade;
  void** kept;  // held result lists already given to the listener
  uint32_t keptCount, keptCapacity;
  QeMessageQueue *workerQueue, *flushReplyQueue, *timerQueue, *syncReplyQueue, *timerWakeQueue;
  QeThread *worker, *timer;
  uint32_t workerStarted, timerStarted, syncBusy, stopping, timerWaiting;  // changed by compare-and-swap
  Record* current;               // recordLock
  int32_t pendingDecisionDelay;  // recordLock
  int64_t previousStrokeEnd;
  uint8_t previousWasWriting;
  float writingLikelihood;
  void* analysisContext;  // held: the context that scores hypotheses (page-less: 3373)
  void* scorer;           // held: the geometric scorer (QE_GestureSettings) each finished stroke is fed to
  Record** records;  // index = the sampler's stroke index
  uint32_t recordCount, recordCapacity;
  // The knowledge-driven task (3378): the knowledge and the network input that classify each stroke.
  uint8_t knowledgeDriven;
  void* knowledge;   // held
  void* classifier;  // held: a network input (3371)
  int32_t labelClass[QE_GESTURE_NN_CLASS_COUNT];  // the class each network output stands for, -1 for none
};

inline bool isSet(const uint32_t* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE) != 0; }

template <typename T>
bool grow(Context* context, T*& array, uint32_t& capacity, uint32_t needed) {
  if (needed <= capacity) return true;
  const uint32_t next = std::max(needed, capacity + capacity / 2);
  void* block = services(context)->memory->reallocateArray(context, array, sizeof(T), next);
  if (!block) return false;
  array = static_cast<T*>(block);
  capacity = next;
  return true;
}

class Locked {
 public:
  Locked(Context* context, QeLock& lock) : locks_(services(context)->locks), lock_(lock) { locks_->acquireLock(&lock_); }
  ~Locked() { locks_->releaseLock(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  const QeLockServices* locks_;
  QeLock& lock_;
};

// task.cpp
void syncWithTimer(Context* context, Task* t);
void armDecision(Context* context, Task* t, int32_t delay);
void keepResults(Context* context, Task* t, void* results);
void releaseKeptResults(Context* context, Task* t);
void freeRecord(Context* context, Record* r);
void releaseRecord(Context* context, Task* t, Record* r);
void releaseAllRecords(Context* context, Task* t);
void resetStrokes(Context* context, Task* t);
const QeISelectionApi* selectionApi(Context* context);
bool makeSelection(Context* context, void* ink, Selection& out);
void freeSelection(Context* context, Selection& s);
void clearSelection(Context* context, Selection& s);
int32_t strokeCountOf(Context* context, const Selection& s);
bool selectPolygon(Context* context, Selection& s, const geometry::Point* points, uint32_t n, int32_t modifier);
constexpr int32_t kSelectSet = 0, kSelectUnion = 1, kSelectIntersection = 2;

// decision.cpp, on the worker thread
void analyseStroke(Context* context, Task* t, Record* r);
void decide(Context* context, Task* t);
void checkLongPress(Context* context, Task* t);

extern const QeClassRecord kTaskClass, kKnowledgeTaskClass;
extern const TaskOperations kTaskOperations;

}  // namespace gesture
