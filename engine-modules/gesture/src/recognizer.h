// The gesture recognizer object (3301): settings, handler, attachments, the task serving its sampler,
// and the table through which a sampler feeds it (3360).
#pragma once

#include "context.h"

namespace gesture {

// Growable list of x, y float pairs.
struct PointList {
  float* points = nullptr;  // 2 floats a point
  uint32_t count = 0;
  uint32_t capacity = 0;
};

struct DebugInfo {
  PointList convexHull, concaveHull, polyline;
  float extent[4];
  PointList* zigzagHulls;
  uint32_t zigzagHullCount, zigzagHullCapacity;
};

// What the task hands over for debugging: point lists (two floats a point) and the extent.
struct PointSpan {
  const float* points;
  uint32_t count;
};
struct DebugGeometry {
  PointSpan convexHull, concaveHull, polyline;
  float extent[4];
  const PointSpan* zigzagHulls;
  uint32_t zigzagHullCount;
};

struct Recognizer {
  QeObjectHeader header;
  QeLock settingsLock, handlerLock, taskLock;
  void* sampler;  // not held
  void* task;     // held
  void* handler;  // held
  const QeGestureListenerInvokers* handlerTable;
  void* configurationManager;  // held
  int32_t configurationFingerprint;
  uint8_t configured;  // a configuration was made: the fingerprint holds
  uint8_t intentFixed[QE_GESTURE_CONTEXT_COUNT][QE_GESTURE_INTENT_COUNT];
  uint8_t typeFixed[QE_GESTURE_CONTEXT_COUNT][QE_GESTURE_TYPE_COUNT];
  QeGestureSettings* settings;          // held
  QeGestureSettings* attachedSettings;  // held while attached
  void* knowledge;                      // held while attached
  DebugInfo* debugInfo;
  // Core ids of the task's worker and timer threads (0: none); events from them are refused.
  uint32_t taskThreads[2];
};

// QE_IGestureRecognizerInternal (3360), as the sampler calls it.
struct RecognizerInternal {
  int32_t (*attachSampler)(Context* context, void* recognizer, void* sampler);
  void (*detachSampler)(Context* context, void* recognizer, void* sampler);
  void (*samplerPropertyChanged)(Context* context, void* recognizer, void* sampler, int32_t key);
  void (*strokeStarted)(Context* context, void* recognizer, int64_t deviceId, int64_t pointerId, uint32_t strokeIndex,
                        int64_t time);
  void (*strokeEnded)(Context* context, void* recognizer, int64_t time);
  void (*strokeCanceled)(Context* context, void* recognizer, void* pendingStroke);
  void (*sampleAdded)(Context* context, void* recognizer, int64_t time, float x, float y, float pressure);
  // Nonzero refuses the event (a thread the recognizer does not take events from).
  int32_t (*isCallBlocked)(Context* context, void* recognizer);
};

extern const RecognizerInternal kRecognizerInternal;

// The task's operations; a task type publishes them as its function table. The stroke index the sampler
// sends is not passed on: the task reads that place as a no-long-press flag.
struct TaskOperations {
  void (*strokeStarted)(Context*, void* task, int64_t deviceId, int64_t pointerId, int32_t noLongPress, int64_t time);
  void (*strokeEnded)(Context*, void* task, int64_t time);
  void (*strokeCanceled)(Context*, void* task, void* pendingStroke);
  void (*sampleAdded)(Context*, void* task, int64_t time, float x, float y, float pressure);
  int32_t (*isCallBlocked)(Context*, void* task);
  int32_t (*timeOut)(Context*, void* task);
  int32_t (*sync)(Context*, void* task);
};

// Method table of the type, after the header (the methods the module's other parts call).
struct RecognizerMethods {
  QeMethodTableHeader header;
  void* (*getSampler)(Context* context, Recognizer* recognizer);
  // Hands a result list to the client's handler: the chosen index, or -1.
  int32_t (*deliverResults)(Context* context, Recognizer* recognizer, void* results);
  int32_t (*getDecisionDelay)(Context* context, Recognizer* recognizer);
  void (*resetSettings)(Context* context, Recognizer* recognizer);
  // Configures the recognizer for its sampler's target; answers 1, *configured tells whether a new
  // configuration was made.
  int32_t (*configure)(Context* context, Recognizer* recognizer, uint8_t* configured);
  // A copy of the recognizer's settings, taken under its settings lock.
  void (*copySettings)(Context* context, Recognizer* recognizer, QeGestureSettings* destination);
  // The geometry of the last analysed stroke, kept while debug information is on (lists of x, y floats).
  void (*keepDebugInfo)(Context* context, Recognizer* recognizer, const DebugGeometry* geometry);
};

// True when the calling thread is one of the threads of the recognizer's task.
bool onTaskThread(Context* context, const Recognizer* recognizer);

inline const RecognizerMethods* recognizerMethods(const Recognizer* recognizer) {
  return static_cast<const RecognizerMethods*>(recognizer->header.methods);
}

}  // namespace gesture
