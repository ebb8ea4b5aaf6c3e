// The ink sampler (3300): devices and pointers, listeners, the attached recognizer, settings, and the
// strokes it has captured.
#pragma once

#include "recognizer.h"

namespace gesture {

struct PointerRecord {
  int64_t id;
  int32_t type;
};

struct DeviceRecord {
  int64_t id;
  int32_t type;
  PointerRecord* pointers;
  uint32_t pointerCount, pointerCapacity;
  void* format;  // held
};

struct ListenerEntry {
  void* listener;  // held
  const QeSamplerListenerInvokers* table;
};

// Chained hash maps of the sampler: buckets a power of two (16 when first used), grown past 0.75 x buckets.
struct AreaNode {
  AreaNode* next;
  char* id;  // owned; the key
  float rect[4];  // left, top, right, bottom
};
struct MarkNode {
  MarkNode* next;
  int64_t tagId;
  uint16_t mark;
};
template <typename Node>
struct HashMap {
  Node** buckets;
  uint32_t bucketCount, count, threshold;
};

struct Sampler {
  QeObjectHeader header;
  void* page;  // held, or null on an ink
  void* ink;   // held
  Transform view, inverseView;
  float penWidth;
  uint8_t autoTimestamp;
  int32_t fittingMode;
  double mmScaleX, mmScaleY;
  DeviceRecord* devices;
  uint32_t deviceCount, deviceCapacity;
  int32_t activeDevice, activePointer;  // indexes of the stroke in progress, -1 when idle
  ListenerEntry* listeners;
  uint32_t listenerCount, listenerCapacity;
  void* handler;  // held
  const RecognizerInternal* handlerTable;
  void* eventLogger;  // held
  void** strokes;     // held, a slot may be null
  uint32_t strokeCount, strokeCapacity;
  uint32_t firstIndex;
  void* pending;  // held
  int64_t* sampleTimes;
  uint32_t sampleTimeCount, sampleTimeCapacity;
  QeLock strokesLock, areasLock, listenersLock, settingsLock;
  HashMap<AreaNode> areas;
  HashMap<MarkNode> shapeMarks, musicMarks;
  uint8_t locksMade;
  uint8_t listeningToInk, registeredOnPage;
};

// Active areas and item marks (areas.cpp).
struct SamplerFunctions {
  // A new copy of the id of the area under the point (freed with the context's memory), or null.
  char* (*hitActiveArea)(Context* context, void* sampler, const float* point);
  int32_t (*setItemMark)(Context* context, void* sampler, int64_t tagId, int32_t kind, const uint16_t* mark);
  int32_t (*getItemMark)(Context* context, void* sampler, int64_t tagId, int32_t kind, uint16_t* mark);
};
extern const SamplerFunctions kSamplerFunctions;

// QE_IPageUpdateListener (3229) as the page calls it: slot 7 tells an active area's change. The page reads
// every one of the twelve slots, so the table keeps them all (empty ones are skipped).
struct PageUpdateListener {
  const void* slots0to6[7];
  void (*onActiveAreaUpdate)(Context* context, void* listener, void* page, void* tree, void* element, int32_t kind);
  const void* slots8to11[4];
};
extern const PageUpdateListener kPageUpdateListener;

void onInkAttachedMarks(Context* context, Sampler* s, void* ink);
void onInkUpdateMarks(Context* context, Sampler* s, void* ink, const void* records, int32_t count);
void freeAreasAndMarks(Context* context, Sampler* s);

// The ink's version lock (its history's model lock), held for a scope; nothing when the ink has none.
class InkVersionLock {
 public:
  InkVersionLock(Context* context, void* ink);
  ~InkVersionLock();
  InkVersionLock(const InkVersionLock&) = delete;
  InkVersionLock& operator=(const InkVersionLock&) = delete;

 private:
  Context* context_;
  void* history_;
};

// What the recognition task asks of its sampler: stroke indexes are the sampler's own (first index
// included).
void samplerLock(Context* context, Sampler* s);
void samplerUnlock(Context* context, Sampler* s);
uint32_t samplerStrokeCount(Context* context, Sampler* s);
void samplerDetachStrokes(Context* context, Sampler* s, uint32_t first, uint32_t count);
void samplerDropStrokes(Context* context, Sampler* s);
float samplerPenWidth(Context* context, Sampler* s);
// Millimetres per input unit in x and y for the stroke being drawn (1.0 when its units are unknown).
// A new ink item copied from the kept stroke at the index (not held), or null.
void* samplerStrokeCopy(Context* context, Sampler* s, uint32_t index);
void samplerMillimetreScales(Context* context, Sampler* s, double* x, double* y);

}  // namespace gesture
