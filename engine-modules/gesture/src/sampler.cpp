// The ink sampler (3300): creation on an ink or a gesture target, devices and pointers, listeners, the
// attached recognizer, its five properties, the captured strokes and its C API (3320).
#include "sampler.h"

#include "event_logger.h"
#include "pending.h"
#include "qe/history.h"
#include "qe/ink.h"
#include "qe/text.h"
#include "tables.h"

namespace gesture {
namespace {

Sampler* samplerOf(void* object) { return static_cast<Sampler*>(object); }

void* hold(Context* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}
void drop(Context* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}
void freeBlock(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}

template <typename T>
bool grow(Context* context, T*& array, uint32_t& capacity, uint32_t needed) {
  if (needed <= capacity) return true;
  uint64_t grown = uint64_t{capacity} + capacity / 2;
  if (grown < needed) grown = needed;
  if (grown > 0x7FFFFFFFu / sizeof(T)) return false;
  void* block = services(context)->memory->reallocateArray(context, array, sizeof(T), static_cast<uint32_t>(grown));
  if (!block) return false;
  array = static_cast<T*>(block);
  capacity = static_cast<uint32_t>(grown);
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

const QeIGestureTargetImpl* gestureTarget(Context* context, const void* object) {
  if (!object) return nullptr;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const void* table = services(context)->objects->queryInterface(context, object, QE_IGestureTarget);
  services(context)->memory->exchangeError(context, saved);
  return table == QE_INTERFACE_API_TABLE ? nullptr : static_cast<const QeIGestureTargetImpl*>(table);
}

// ---- listeners

void notifyDetached(Context* context, Sampler* s, int32_t index) {
  Locked lock(context, s->listenersLock);
  for (uint32_t k = 0; k < s->listenerCount; ++k)
    if (s->listeners[k].table->onStrokeDetached) s->listeners[k].table->onStrokeDetached(context, s->listeners[k].listener, index);
}

int32_t addListener(Context* context, Sampler* s, void* listener) {
  const void* table = isA(context, listener, QE_UserObjectBase)
                          ? services(context)->objects->queryInterface(context, listener, QE_ZOreSamplerListener)
                          : nullptr;
  if (!table) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  const auto* invokers = static_cast<const QeSamplerListenerInvokers*>(table);
  {
    Locked lock(context, s->listenersLock);
    for (uint32_t k = 0; k < s->listenerCount; ++k)
      if (s->listeners[k].listener == listener) {
        report(context, QE_INVALID_STATE);
        return 0;
      }
    if (!grow(context, s->listeners, s->listenerCapacity, s->listenerCount + 1)) return 0;
    s->listeners[s->listenerCount++] = {hold(context, listener), invokers};
  }
  if (invokers->added) invokers->added(context, listener, s);
  return 1;
}

int32_t removeListener(Context* context, Sampler* s, void* listener) {
  const void* table = isA(context, listener, QE_UserObjectBase)
                          ? services(context)->objects->queryInterface(context, listener, QE_ZOreSamplerListener)
                          : nullptr;
  if (!table) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  Locked lock(context, s->listenersLock);
  for (uint32_t k = 0; k < s->listenerCount; ++k) {
    if (s->listeners[k].listener != listener) continue;
    const ListenerEntry entry = s->listeners[k];
    if (entry.table->removed) entry.table->removed(context, entry.listener, s);
    drop(context, entry.listener);
    std::memmove(s->listeners + k, s->listeners + k + 1, sizeof *s->listeners * (s->listenerCount - k - 1));
    --s->listenerCount;
    return 1;
  }
  report(context, QE_INVALID_STATE);
  return 0;
}

// ---- handler

void detachHandler(Context* context, Sampler* s) {
  if (!s->handler) return;
  void* handler = s->handler;
  const RecognizerInternal* table = s->handlerTable;
  s->handler = nullptr;
  s->handlerTable = nullptr;
  table->detachSampler(context, handler, s);
  drop(context, handler);
}

int32_t setHandler(Context* context, Sampler* s, void* recognizer) {
  // The recognizer's own threads would wait for themselves while its task goes.
  if (s->handler && s->handlerTable->isCallBlocked(context, s->handler)) {
    report(context, QE_NOT_PERMITTED_FROM_THIS_THREAD);
    return 0;
  }
  if (!recognizer) {
    detachHandler(context, s);
    return 1;
  }
  if (recognizer == s->handler) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const void* table = services(context)->objects->queryInterface(context, recognizer, QE_IGestureRecognizerInternal);
  services(context)->memory->exchangeError(context, saved);
  if (!table || table == QE_INTERFACE_API_TABLE) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  detachHandler(context, s);
  s->handler = hold(context, recognizer);
  s->handlerTable = static_cast<const RecognizerInternal*>(table);
  return s->handlerTable->attachSampler(context, recognizer, s);
}

// ---- devices and pointers

DeviceRecord* findDevice(Sampler* s, int64_t id) {
  for (uint32_t k = 0; k < s->deviceCount; ++k)
    if (s->devices[k].id == id) return &s->devices[k];
  return nullptr;
}

PointerRecord* findPointer(DeviceRecord* d, int64_t id) {
  for (uint32_t k = 0; d && k < d->pointerCount; ++k)
    if (d->pointers[k].id == id) return &d->pointers[k];
  return nullptr;
}

int32_t registerDevice(Context* context, Sampler* s, int64_t id, int32_t type, void* format) {
  if (findDevice(s, id)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (!format || !formatHasChannel(context, format, kChannelX) || !formatHasChannel(context, format, kChannelY) ||
      !formatHasChannel(context, format, kChannelT)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!grow(context, s->devices, s->deviceCapacity, s->deviceCount + 1)) return 0;
  s->devices[s->deviceCount++] = {id, type, nullptr, 0, 0, hold(context, format)};
  return 1;
}

int32_t registerPointer(Context* context, Sampler* s, int64_t deviceId, int64_t pointerId, int32_t type) {
  DeviceRecord* d = findDevice(s, deviceId);
  if (!d) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (findPointer(d, pointerId)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (!grow(context, d->pointers, d->pointerCapacity, d->pointerCount + 1)) return 0;
  d->pointers[d->pointerCount++] = {pointerId, type};
  return 1;
}

// ---- strokes

void dropPending(Context* context, Sampler* s) {
  drop(context, s->pending);
  s->pending = nullptr;
  Locked lock(context, s->settingsLock);
  s->mmScaleX = s->mmScaleY = 1.0;
}

// Tells the listeners the pending stroke is gone, then lets it go.
void discardPending(Context* context, Sampler* s) {
  if (!s->pending) return;
  notifyDetached(context, s, static_cast<int32_t>(s->firstIndex + s->strokeCount));
  dropPending(context, s);
}

void releaseStrokeAt(Context* context, Sampler* s, uint32_t index) {
  if (index < s->firstIndex || index - s->firstIndex >= s->strokeCount) return;
  void*& slot = s->strokes[index - s->firstIndex];
  if (!slot) return;
  notifyDetached(context, s, static_cast<int32_t>(index));
  drop(context, slot);
  slot = nullptr;
}

void compactStrokes(Sampler* s) {
  uint32_t run = 0;
  while (run < s->strokeCount && !s->strokes[run]) ++run;
  if (run == 0) return;
  std::memmove(s->strokes, s->strokes + run, sizeof *s->strokes * (s->strokeCount - run));
  s->strokeCount -= run;
  s->firstIndex += run;
  if (s->strokeCount == 0 && !s->handler) s->firstIndex = 0;
}

void removeStrokeAt(Context* context, Sampler* s, uint32_t index) {
  Locked lock(context, s->strokesLock);
  releaseStrokeAt(context, s, index);
  compactStrokes(s);
}

void clearStrokes(Context* context, Sampler* s) {
  Locked lock(context, s->strokesLock);
  discardPending(context, s);
  for (uint32_t k = 0; k < s->strokeCount; ++k) releaseStrokeAt(context, s, s->firstIndex + k);
  s->strokeCount = 0;
  s->firstIndex = 0;
}

}  // namespace

// ---- what the recognition task asks of its sampler

InkVersionLock::InkVersionLock(Context* context, void* ink) : context_(context), history_(nullptr) {
  const QeHistoryServices* history = services(context)->history;
  if (!ink || !history) return;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  history_ = history->historyOf(context, ink);
  services(context)->memory->exchangeError(context, saved);
  if (history_) history->lock(context, history_);
}
InkVersionLock::~InkVersionLock() {
  if (history_) services(context_)->history->unlock(context_, history_);
}

void samplerLock(Context* context, Sampler* s) { services(context)->locks->acquireLock(&s->strokesLock); }
void samplerUnlock(Context* context, Sampler* s) { services(context)->locks->releaseLock(&s->strokesLock); }

uint32_t samplerStrokeCount(Context* context, Sampler* s) {
  Locked lock(context, s->strokesLock);
  return s->firstIndex + s->strokeCount;
}

void samplerDetachStrokes(Context* context, Sampler* s, uint32_t first, uint32_t count) {
  Locked lock(context, s->strokesLock);
  for (uint32_t k = 0; k < count; ++k) releaseStrokeAt(context, s, first + k);
  compactStrokes(s);
}

// Every finished stroke goes; indexes start again from 0 (a stroke being drawn takes index 0).
void samplerDropStrokes(Context* context, Sampler* s) {
  Locked lock(context, s->strokesLock);
  for (uint32_t k = 0; k < s->strokeCount; ++k) releaseStrokeAt(context, s, s->firstIndex + k);
  s->strokeCount = 0;
  s->firstIndex = 0;
}

void* samplerStrokeCopy(Context* context, Sampler* s, uint32_t index) {
  const auto* items = static_cast<const InkItemServiceSlots*>(functionTable(context, QE_InkItem));
  Locked lock(context, s->strokesLock);
  if (!items || !items->copyItem || index < s->firstIndex || index - s->firstIndex >= s->strokeCount) return nullptr;
  void* stroke = s->strokes[index - s->firstIndex];
  return stroke ? items->copyItem(context, stroke, 0) : nullptr;
}

void samplerMillimetreScales(Context* context, Sampler* s, double* x, double* y) {
  Locked lock(context, s->settingsLock);
  *x = s->mmScaleX;
  *y = s->mmScaleY;
}

float samplerPenWidth(Context* context, Sampler* s) {
  Locked lock(context, s->settingsLock);
  return s->penWidth;
}

namespace {

uint32_t strokeCount(Context* context, Sampler* s) {
  Locked lock(context, s->strokesLock);
  return s->firstIndex + s->strokeCount + (s->pending ? 1 : 0);
}

// QE_ZOreStrokeSet: the committed strokes by global index, then the stroke being written; lent, not handed over.
uint32_t strokeSetCount(Context* context, void* object) { return strokeCount(context, samplerOf(object)); }
void* strokeSetAt(Context* context, void* object, uint32_t index, uint8_t* handedOver) {
  if (handedOver) *handedOver = 0;
  Sampler* s = samplerOf(object);
  Locked lock(context, s->strokesLock);
  if (index < s->firstIndex) return nullptr;
  const uint32_t at = index - s->firstIndex;
  if (at < s->strokeCount) return s->strokes[at];
  return at == s->strokeCount ? s->pending : nullptr;
}
const QeInkStrokeSetImpl kSamplerStrokes = {strokeSetCount, strokeSetAt};

bool isEmpty(Context* context, Sampler* s) {
  Locked lock(context, s->strokesLock);
  if (s->pending) return false;
  for (uint32_t k = 0; k < s->strokeCount; ++k)
    if (s->strokes[k]) return false;
  return true;
}

// ---- update listener of the ink

void onInkAttached(Context* context, void* listener, void* ink) { onInkAttachedMarks(context, samplerOf(listener), ink); }
void onInkNothing(Context*, void*, void*) {}
void onInkUpdate(Context* context, void* listener, void* ink, const _qeExtent*, const void* records, int32_t count) {
  onInkUpdateMarks(context, samplerOf(listener), ink, records, count);
}

struct UpdateListener {
  void (*attached)(Context*, void* listener, void* ink);
  void (*slot1)(Context*, void* listener, void* ink);
  void (*onInkUpdate)(Context*, void* listener, void* ink, const _qeExtent* extent, const void* tags, int32_t count);
};
const UpdateListener kUpdateListener = {onInkAttached, onInkNothing, onInkUpdate};

const void* samplerInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ZOreStrokeSet:
      return &kSamplerStrokes;
    case QE_ZOreUpdateListener:
      return &kUpdateListener;
    case QE_ZOreSamplerPriv:
      return QE_INTERFACE_API_TABLE;
    case QE_IPageUpdateListener:
      return &kPageUpdateListener;
    default:
      return nullptr;
  }
}

// ---- type

uint32_t samplerSize() { return sizeof(Sampler); }

void freeDevices(Context* context, Sampler* s) {
  for (uint32_t k = 0; k < s->deviceCount; ++k) {
    freeBlock(context, s->devices[k].pointers);
    drop(context, s->devices[k].format);
  }
  freeBlock(context, s->devices);
  s->devices = nullptr;
  s->deviceCount = s->deviceCapacity = 0;
}

void destroyLocks(Context* context, Sampler* s) {
  QeLock* all[] = {&s->strokesLock, &s->areasLock, &s->listenersLock, &s->settingsLock};
  for (int k = 0; k < s->locksMade; ++k) services(context)->locks->destroyLock(all[k]);
  s->locksMade = 0;
}

void leaveInkAndPage(Context* context, Sampler* s) {
  if (s->listeningToInk) methodSlots<InkMethodSlots>(s->ink)->removeListener(context, s->ink, s);
  if (s->registeredOnPage) gestureTarget(context, s->page)->unregisterSampler(context, s->page, s);
  s->listeningToInk = s->registeredOnPage = 0;
}

void destroy(Context* context, void* object) {
  Sampler* s = samplerOf(object);
  {
    InkVersionLock versionLock(context, s->ink);
    leaveInkAndPage(context, s);
  }
  {
    Locked lock(context, s->listenersLock);
    for (uint32_t k = s->listenerCount; k-- > 0;) {
      const ListenerEntry entry = s->listeners[k];
      if (entry.table->removed) entry.table->removed(context, entry.listener, nullptr);
      drop(context, entry.listener);
    }
    s->listenerCount = 0;
  }
  detachHandler(context, s);
  drop(context, s->eventLogger);
  clearStrokes(context, s);
  freeBlock(context, s->strokes);
  freeBlock(context, s->listeners);
  freeBlock(context, s->sampleTimes);
  freeAreasAndMarks(context, s);
  destroyLocks(context, s);
  freeDevices(context, s);
  drop(context, s->ink);
  drop(context, s->page);
  destroyBase(context, object, QE_UserObjectBase);
}

constexpr uint32_t kSampleTimeReserve = 100;

bool startEventLogger(Context* context, Sampler* s);

int32_t init(Context* context, Sampler* s, void* target) {
  if (!isA(context, target, QE_Ink) && !gestureTarget(context, target)) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  if (!constructBase(context, s, QE_UserObjectBase)) return 0;
  const QeObjectHeader header = s->header;
  std::memset(s, 0, sizeof *s);
  s->header = header;
  auto fail = [&] {
    leaveInkAndPage(context, s);
    freeBlock(context, s->sampleTimes);
    destroyLocks(context, s);
    drop(context, s->ink);
    drop(context, s->page);
    destroyBase(context, s, QE_UserObjectBase);
    return 0;
  };
  void* ink = target;
  if (!isA(context, target, QE_Ink)) {
    s->page = hold(context, target);
    ink = gestureTarget(context, target)->getInk(context, target);
    if (!isA(context, ink, QE_Ink)) {
      if (!errorCode(context)) report(context, QE_INVALID_OBJECT);
      return fail();
    }
  }
  s->ink = hold(context, ink);
  for (QeLock* lock : {&s->strokesLock, &s->areasLock, &s->listenersLock, &s->settingsLock}) {
    if (!services(context)->locks->initLock(lock)) {
      report(context, QE_OUT_OF_MEMORY);
      return fail();
    }
    ++s->locksMade;
  }
  // The ink does not change while the sampler joins it (its version lock, left on every return).
  InkVersionLock versionLock(context, s->ink);
  setIdentity(s->view);
  setIdentity(s->inverseView);
  s->mmScaleX = s->mmScaleY = 1.0;
  s->penWidth = 1.0f;
  s->fittingMode = QE_INK_SAMPLER_NO_FITTING;
  s->activeDevice = s->activePointer = -1;
  if (!methodSlots<InkMethodSlots>(s->ink)->addListener(context, s->ink, s, 100, 0)) return fail();
  s->listeningToInk = 1;  // the ink's update notifier tells the new listener of the ink: its tags are read then
  if (s->page) {
    if (!gestureTarget(context, s->page)->registerSampler(context, s->page, s, 0)) return fail();
    s->registeredOnPage = 1;
  }
  s->sampleTimes = static_cast<int64_t*>(services(context)->memory->allocateArray(context, sizeof(int64_t), kSampleTimeReserve));
  if (!s->sampleTimes) return fail();
  s->sampleTimeCapacity = kSampleTimeReserve;
  // The page's document asks for an event log: silent when the logger cannot start.
  if (s->page && kEventLoggerFunctions.isEnabled(context, s->page)) {
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    startEventLogger(context, s);
    services(context)->memory->exchangeError(context, saved);
  }
  return 1;
}

int32_t constructWithParams(Context* context, void* object, const void* block, int32_t byteSize) {
  if (!block) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  void* target = nullptr;
  if (byteSize == static_cast<int32_t>(sizeof(QeInkSamplerParameters))) {
    _qeReference* reference = static_cast<const QeInkSamplerParameters*>(block)->target;
    target = services(context)->references->resolveReference(context, reference);
    if (!target) return 0;
  } else if (byteSize == static_cast<int32_t>(sizeof(QeInkSamplerObjectParameters))) {
    target = static_cast<const QeInkSamplerObjectParameters*>(block)->target;
  } else {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  return init(context, samplerOf(object), target);
}

int32_t constructWithoutParams(Context* context, void*) {
  report(context, QE_INVALID_ARGUMENT);
  return 0;
}

// ---- properties

void propertyChanged(Context* context, Sampler* s, int32_t key) {
  if (s->handler) s->handlerTable->samplerPropertyChanged(context, s->handler, s, key);
}

int32_t getViewTransform(Context* context, void* holder, void* buffer) {
  if (!buffer) return 0;
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->settingsLock);
  float values[6];
  for (int k = 0; k < 6; ++k) values[k] = static_cast<float>(s->view.m[k]);
  std::memcpy(buffer, values, sizeof values);
  return 1;
}

int32_t setViewTransform(Context* context, void* holder, const void* buffer) {
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->settingsLock);
  Transform t;
  if (!buffer) {
    setIdentity(t);
  } else {
    float values[6];
    std::memcpy(values, buffer, sizeof values);
    for (int k = 0; k < 6; ++k) t.m[k] = values[k];
    if (!isInvertible(t)) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
  }
  if (transformEquals(t, s->view)) return 1;
  s->view = s->inverseView = t;
  invertTransform(s->inverseView);
  propertyChanged(context, s, QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM);
  return 1;
}

int32_t getPenWidth(Context* context, void* holder, void* buffer) {
  if (!buffer) return 0;
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->settingsLock);
  std::memcpy(buffer, &s->penWidth, sizeof s->penWidth);
  return 1;
}

int32_t setPenWidth(Context* context, void* holder, const void* buffer) {
  Sampler* s = samplerOf(holder);
  float width = 1.0f;
  if (buffer) std::memcpy(&width, buffer, sizeof width);
  if (!(width > 0.0f)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  Locked lock(context, s->settingsLock);
  s->penWidth = width;
  propertyChanged(context, s, QE_INK_SAMPLER_PROPERTY_PEN_WIDTH);
  return 1;
}

int32_t getAutoTimestamp(Context* context, void* holder, void* buffer) {
  if (!buffer) return 0;
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->settingsLock);
  *static_cast<unsigned char*>(buffer) = s->autoTimestamp;
  return 1;
}

int32_t setAutoTimestamp(Context* context, void* holder, const void* buffer) {
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->settingsLock);
  s->autoTimestamp = buffer ? *static_cast<const unsigned char*>(buffer) : 0;
  propertyChanged(context, s, QE_INK_SAMPLER_PROPERTY_AUTO_TIMESTAMP);
  return 1;
}

// A logger that could not prepare its file (no page id fit for a folder name, no document) is removed
// again: there is no logger then.
bool startEventLogger(Context* context, Sampler* s) {
  void* logger = hold(context, services(context)->types->createObject(context, QE_GestureEventLogger));
  if (!logger) return false;
  if (!addListener(context, s, logger)) {
    drop(context, logger);
    return false;
  }
  if (!eventLoggerReady(logger)) {
    removeListener(context, s, logger);
    drop(context, logger);
    return false;
  }
  s->eventLogger = logger;
  return true;
}

int32_t getEventLogger(Context* context, void* holder, void* buffer) {
  if (!buffer) return 0;
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->strokesLock);
  *static_cast<unsigned char*>(buffer) = s->eventLogger ? 1 : 0;
  return 1;
}

int32_t setEventLogger(Context* context, void* holder, const void* buffer) {
  Sampler* s = samplerOf(holder);
  if (!s->page) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (!buffer) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const bool on = *static_cast<const unsigned char*>(buffer) != 0;
  Locked lock(context, s->strokesLock);
  if (!on && s->eventLogger) {
    removeListener(context, s, s->eventLogger);
    drop(context, s->eventLogger);
    s->eventLogger = nullptr;
  } else if (on && !s->eventLogger && !startEventLogger(context, s)) {
    if (!errorCode(context)) report(context, QE_INVALID_STATE);
    return 0;
  }
  return 1;
}

int32_t getFittingMode(Context* context, void* holder, void* buffer) {
  if (!buffer) return 0;
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->settingsLock);
  std::memcpy(buffer, &s->fittingMode, sizeof s->fittingMode);
  return 1;
}

int32_t setFittingMode(Context* context, void* holder, const void* buffer) {
  Sampler* s = samplerOf(holder);
  Locked lock(context, s->settingsLock);
  int32_t mode = QE_INK_SAMPLER_NO_FITTING;
  if (buffer) std::memcpy(&mode, buffer, sizeof mode);
  s->fittingMode = mode;
  propertyChanged(context, s, QE_INK_SAMPLER_PROPERTY_FITTING_MODE);
  return 1;
}

const QePropertyDescriptor kProperties[] = {
    {QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM, 24, getViewTransform, setViewTransform, 1},
    {QE_INK_SAMPLER_PROPERTY_PEN_WIDTH, 4, getPenWidth, setPenWidth, 1},
    {QE_INK_SAMPLER_PROPERTY_AUTO_TIMESTAMP, 1, getAutoTimestamp, setAutoTimestamp, 1},
    {QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, 1, getEventLogger, setEventLogger, 1},
    {QE_INK_SAMPLER_PROPERTY_FITTING_MODE, 4, getFittingMode, setFittingMode, 1},
};

int32_t findProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  for (const QePropertyDescriptor& d : kProperties)
    if (d.key == key) {
      *descriptor = &d;
      *holder = object;
      return 1;
    }
  return 0;
}

const QeConstructorTable kConstructors = {constructWithoutParams, nullptr, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroy, descriptorAt(kSamplerIndex)};

// ---- pointer events

// Refused before any lock when the recognizer does not take events from this thread.
bool callerAllowed(Context* context, Sampler* s) {
  if (s->handler && s->handlerTable->isCallBlocked(context, s->handler)) {
    report(context, QE_NOT_PERMITTED_FROM_THIS_THREAD);
    return false;
  }
  return true;
}

// The values of one event: floats, or a signature with its value list.
struct Values {
  const float* floats = nullptr;
  uint32_t count = 0;
  const char* signature = nullptr;
  va_list* list = nullptr;

  // Value i as a float (signature letters F, I, J), 0 when absent.
  float at(uint32_t i) const {
    if (i >= count) return 0.0f;
    if (floats) return floats[i];
    va_list walk;
    va_copy(walk, *list);
    float v = 0.0f;
    for (uint32_t k = 0; k <= i; ++k) {
      switch (signature[k]) {
        case 'F':
          v = static_cast<float>(va_arg(walk, double));
          break;
        case 'I':
          v = static_cast<float>(va_arg(walk, int32_t));
          break;
        case 'J':
          v = static_cast<float>(va_arg(walk, int64_t));
          break;
        default:
          k = i;  // unknown letters end the walk; the builder refuses them
          v = 0.0f;
          break;
      }
    }
    va_end(walk);
    return v;
  }
};

struct SampleInfo {
  int32_t index = -1;
  float x = 0, y = 0, pressure = 1.0f;
  int64_t time = 0;
};

class StrokesLock {
 public:
  StrokesLock(Context* context, Sampler* s) : context_(context), s_(s) { services(context)->locks->acquireLock(&s->strokesLock); }
  ~StrokesLock() { release(); }
  StrokesLock(const StrokesLock&) = delete;
  StrokesLock& operator=(const StrokesLock&) = delete;
  void release() {
    if (held_) services(context_)->locks->releaseLock(&s_->strokesLock);
    held_ = false;
  }

 private:
  Context* context_;
  Sampler* s_;
  bool held_ = true;
};

DeviceRecord* activeDevice(Sampler* s) { return s->activeDevice >= 0 ? &s->devices[s->activeDevice] : nullptr; }

bool findEventPointer(Context* context, Sampler* s, int64_t deviceId, int64_t pointerId, int32_t* device,
                      int32_t* pointer) {
  DeviceRecord* d = findDevice(s, deviceId);
  PointerRecord* p = findPointer(d, pointerId);
  if (!p) {
    report(context, QE_INVALID_ARGUMENT);
    return false;
  }
  *device = static_cast<int32_t>(d - s->devices);
  *pointer = static_cast<int32_t>(p - d->pointers);
  return true;
}

uint32_t pendingIndex(const Sampler* s) { return s->firstIndex + s->strokeCount; }

void notifySampleAdded(Context* context, Sampler* s, int32_t sampleIndex) {
  Locked lock(context, s->listenersLock);
  for (uint32_t k = 0; k < s->listenerCount; ++k)
    if (s->listeners[k].table->onSampleAdded)
      s->listeners[k].table->onSampleAdded(context, s->listeners[k].listener, static_cast<int32_t>(pendingIndex(s)),
                                           sampleIndex);
}

void notifyStrokeDone(Context* context, Sampler* s, int32_t index) {
  Locked lock(context, s->listenersLock);
  for (uint32_t k = 0; k < s->listenerCount; ++k)
    if (s->listeners[k].table->onStrokeDone) s->listeners[k].table->onStrokeDone(context, s->listeners[k].listener, index);
}

// Accepts one sample into the pending stroke: X and Y must be given; a missing time is taken from the
// engine clock only with autoTimestamp. A refused sample reports no code of its own.
bool acceptSample(Context* context, Sampler* s, const Values& values, SampleInfo& info) {
  const int64_t now = services(context)->clock->currentTime(context);
  if (!grow(context, s->sampleTimes, s->sampleTimeCapacity, s->sampleTimeCount + 1)) return false;
  auto* pending = static_cast<PendingStroke*>(s->pending);
  const void* format = activeDevice(s)->format;
  bool autoTimestamp;
  {
    Locked settings(context, s->settingsLock);
    autoTimestamp = s->autoTimestamp != 0;
  }
  uint32_t x = 0, y = 0, t = 0, f = 0;
  const bool hasX = formatHasChannel(context, format, kChannelX, &x);
  const bool hasY = formatHasChannel(context, format, kChannelY, &y);
  const bool hasT = formatHasChannel(context, format, kChannelT, &t);
  const bool hasF = formatHasChannel(context, format, kChannelF, &f);
  const uint32_t n = values.count;
  if ((hasX && x >= n) || (hasY && y >= n)) return false;
  if (hasT && t >= n && !autoTimestamp) return false;
  Locked strokeLock(context, pending->lock);
  const int32_t added = values.floats
                            ? pendingMethods(pending)->addSampleA_f(context, pending, values.floats, n)
                            : pendingMethods(pending)->addSampleV(context, pending, values.signature, *values.list);
  if (!added) return false;
  s->sampleTimes[s->sampleTimeCount++] = now;
  info.index = static_cast<int32_t>(pendingMethods(pending)->getSampleCount(context, pending)) - 1;
  info.x = values.at(x);
  info.y = values.at(y);
  info.pressure = hasF && f < n ? values.at(f) : 1.0f;
  info.time = now;
  if (hasT && t < n) {
    // The T channel's value, taken in milliseconds (the formats' default time unit), in microseconds.
    const double us = static_cast<double>(values.at(t)) * 1000.0;
    info.time = !(us == us) ? 0 : us >= 9.2e18 ? INT64_MAX : us <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(us);
  }
  return true;
}

// The pending stroke becomes an ink stroke at the end of the stroke list.
bool commitPending(Context* context, Sampler* s) {
  if (!s->pending) return false;
  void* stroke = hold(context, pendingMethods(s->pending)->createStroke(context, s->pending, 0, nullptr));
  if (!stroke) return false;
  if (!grow(context, s->strokes, s->strokeCapacity, s->strokeCount + 1)) {
    drop(context, stroke);
    return false;
  }
  s->strokes[s->strokeCount++] = stroke;
  dropPending(context, s);
  notifyStrokeDone(context, s, static_cast<int32_t>(s->firstIndex + s->strokeCount - 1));
  return true;
}

void endCapture(Sampler* s) {
  s->sampleTimeCount = 0;
  s->activeDevice = s->activePointer = -1;
}

// Millimetres per unit of a channel of the format, through the ink module's published entries.
bool millimetresPerUnit(Context* context, _qeReference* format, uint32_t channel, double* factor) {
  const auto* formats = static_cast<const QeZOreStrokeFormatApi*>(functionTable(context, QE_ZOreStrokeFormat));
  const auto* measures = static_cast<const QeIMeasurementApi*>(functionTable(context, QE_IMeasurement));
  if (!formats || !measures) return false;
  char text[64];
  _qeString unit{text, static_cast<int32_t>(sizeof text)};
  if (!formats->getChannelUnitAt(context->engine, format, static_cast<int32_t>(channel), nullptr, &unit) ||
      unit.byteCount <= 0 || unit.byteCount >= static_cast<int32_t>(sizeof text))
    return false;
  const _qeString mmText{"mm", 2};
  QeMeasurement from, mm;
  return measures->parse(context->engine, &from, nullptr, &unit) && measures->parse(context->engine, &mm, nullptr, &mmText) &&
         measures->convert(context->engine, &from, &mm, factor) && *factor > 0;
}

// The pending stroke's millimetre scales from its X and Y units; 1.0 for both when either is unknown.
void updateMillimetreScales(Context* context, Sampler* s, const void* format) {
  double x = 1.0, y = 1.0;
  uint32_t cx = 0, cy = 0;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  _qeReference* reference = format ? services(context)->references->newReference(context, const_cast<void*>(format), 0)
                                   : nullptr;
  if (!reference || !formatHasChannel(context, format, kChannelX, &cx) ||
      !formatHasChannel(context, format, kChannelY, &cy) || !millimetresPerUnit(context, reference, cx, &x) ||
      !millimetresPerUnit(context, reference, cy, &y))
    x = y = 1.0;
  if (reference) services(context)->references->releaseReference(context, reference, 0);
  services(context)->memory->exchangeError(context, saved);
  Locked lock(context, s->settingsLock);
  s->mmScaleX = x;
  s->mmScaleY = y;
}

int32_t pointerDown(Context* context, Sampler* s, int64_t deviceId, int64_t pointerId, const Values& values) {
  if (!callerAllowed(context, s)) return 0;
  StrokesLock lock(context, s);
  int32_t device, pointer;
  if (!findEventPointer(context, s, deviceId, pointerId, &device, &pointer)) return 0;
  if (s->activeDevice >= 0 || s->activePointer >= 0 || s->pending) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  int32_t mode;
  {
    Locked settings(context, s->settingsLock);
    mode = s->fittingMode;
  }
  const PendingParameters block{s->devices[device].format, mode};
  s->pending = hold(context, services(context)->types->createObjectWithParams(context, QE_StrokeAnalysis, &block,
                                                                                sizeof block));
  if (!s->pending) return 0;
  updateMillimetreScales(context, s, s->devices[device].format);
  s->activeDevice = device;
  s->activePointer = pointer;
  s->sampleTimeCount = 0;
  pendingMethods(s->pending)->clear(context, s->pending);
  SampleInfo info;
  if (!acceptSample(context, s, values, info)) {
    endCapture(s);
    dropPending(context, s);
    return 0;
  }
  _qeExtent extent;
  pendingMethods(s->pending)->getDifferentialExtent(context, s->pending, &extent);
  notifySampleAdded(context, s, info.index);
  const uint32_t index = pendingIndex(s);
  void* handler = s->handler;
  const RecognizerInternal* table = s->handlerTable;
  lock.release();
  if (handler) {
    table->strokeStarted(context, handler, deviceId, pointerId, index, info.time);
    table->sampleAdded(context, handler, info.time, info.x, info.y, info.pressure);
  }
  return 1;
}

// The event must come from the pointer drawing the pending stroke.
bool checkActive(Context* context, Sampler* s, int64_t deviceId, int64_t pointerId) {
  int32_t device, pointer;
  if (!findEventPointer(context, s, deviceId, pointerId, &device, &pointer)) return false;
  if (device != s->activeDevice || pointer != s->activePointer || !s->pending) {
    report(context, QE_INVALID_STATE);
    return false;
  }
  return true;
}

int32_t pointerMove(Context* context, Sampler* s, int64_t deviceId, int64_t pointerId, const Values& values) {
  if (!callerAllowed(context, s)) return 0;
  StrokesLock lock(context, s);
  if (!checkActive(context, s, deviceId, pointerId)) return 0;
  SampleInfo info;
  if (!acceptSample(context, s, values, info)) return 0;
  notifySampleAdded(context, s, info.index);
  void* handler = s->handler;
  const RecognizerInternal* table = s->handlerTable;
  lock.release();
  if (handler) table->sampleAdded(context, handler, info.time, info.x, info.y, info.pressure);
  return 1;
}

// Values null: the pointer leaves without a last sample.
int32_t pointerUp(Context* context, Sampler* s, int64_t deviceId, int64_t pointerId, const Values* values) {
  if (!callerAllowed(context, s)) return 0;
  StrokesLock lock(context, s);
  if (!checkActive(context, s, deviceId, pointerId)) return 0;
  SampleInfo info;
  if (values) {
    if (!acceptSample(context, s, *values, info)) return 0;
    notifySampleAdded(context, s, info.index);
  }
  if (!commitPending(context, s)) return 0;
  endCapture(s);
  void* handler = s->handler;
  const RecognizerInternal* table = s->handlerTable;
  lock.release();
  if (handler) {
    if (values) table->sampleAdded(context, handler, info.time, info.x, info.y, info.pressure);
    table->strokeEnded(context, handler, values ? info.time : 0);
  }
  return 1;
}

int32_t pointerCancel(Context* context, Sampler* s, int64_t deviceId, int64_t pointerId) {
  if (!callerAllowed(context, s)) return 0;
  StrokesLock lock(context, s);
  if (!checkActive(context, s, deviceId, pointerId)) return 0;
  if (s->handler) s->handlerTable->strokeCanceled(context, s->handler, s->pending);
  endCapture(s);
  discardPending(context, s);
  return 1;
}

// ---- C API

struct Entry {
  Context* context = nullptr;
  Sampler* s = nullptr;
  Entry(_qeReference* engine, _qeReference* reference) {
    const QeEngineCoreTable* core = coreTable();
    context = core && engine ? core->getContext(engine, 0) : nullptr;
    if (!context) return;
    void* target = services(context)->references->resolveReference(context, reference);
    if (!target) return;
    if (!isA(context, target, QE_InkSampler)) {
      report(context, QE_INVALID_OPERATION);
      return;
    }
    s = samplerOf(target);
  }
  explicit operator bool() const { return s != nullptr; }
  int32_t fail(int32_t code, int32_t value = 0) const {
    report(context, code);
    return value;
  }
  // A reference argument resolved; null stays null.
  bool resolve(_qeReference* reference, void** object) const {
    *object = reference ? services(context)->references->resolveReference(context, reference) : nullptr;
    return !reference || *object;
  }
};

int32_t apiAddListener(_qeReference* engine, _qeReference* reference, _qeReference* listenerReference) {
  Entry e(engine, reference);
  void* listener;
  if (!e || !e.resolve(listenerReference, &listener)) return 0;
  return addListener(e.context, e.s, listener);
}

int32_t apiRemoveListener(_qeReference* engine, _qeReference* reference, _qeReference* listenerReference) {
  Entry e(engine, reference);
  void* listener;
  if (!e || !e.resolve(listenerReference, &listener)) return 0;
  return removeListener(e.context, e.s, listener);
}

int32_t apiSetHandler(_qeReference* engine, _qeReference* reference, _qeReference* recognizerReference) {
  Entry e(engine, reference);
  void* recognizer;
  if (!e || !e.resolve(recognizerReference, &recognizer)) return 0;
  return setHandler(e.context, e.s, recognizer);
}

int32_t apiIsDeviceRegistered(_qeReference* engine, _qeReference* reference, int64_t deviceId) {
  Entry e(engine, reference);
  return e ? (findDevice(e.s, deviceId) ? 1 : 0) : -1;
}

int32_t apiRegisterDevice(_qeReference* engine, _qeReference* reference, int64_t deviceId, int32_t type,
                          _qeReference* formatReference) {
  Entry e(engine, reference);
  void* format;
  if (!e || !e.resolve(formatReference, &format)) return 0;
  if (format && !isA(e.context, format, QE_InkStrokeFormat)) return e.fail(QE_INVALID_OPERATION);
  return registerDevice(e.context, e.s, deviceId, type, format);
}

int32_t apiIsPointerRegistered(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId) {
  Entry e(engine, reference);
  if (!e) return -1;
  DeviceRecord* d = findDevice(e.s, deviceId);
  if (!d) return e.fail(QE_INVALID_ARGUMENT, -1);
  return findPointer(d, pointerId) ? 1 : 0;
}

int32_t apiRegisterPointer(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                           int32_t type) {
  Entry e(engine, reference);
  return e ? registerPointer(e.context, e.s, deviceId, pointerId, type) : 0;
}

// Signature forms: null INVALID_USER_BUFFER, fewer than `least` characters INVALID_ARGUMENT.
Values signatureValues(const char* signature, va_list* list) {
  Values v;
  v.signature = signature;
  v.count = static_cast<uint32_t>(std::strlen(signature));
  v.list = list;
  return v;
}

int32_t signatureDown(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                      const char* signature, va_list values) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!signature) return e.fail(QE_INVALID_USER_BUFFER);
  if (std::strlen(signature) < 2) return e.fail(QE_INVALID_ARGUMENT);
  va_list list;
  va_copy(list, values);
  const int32_t result = pointerDown(e.context, e.s, deviceId, pointerId, signatureValues(signature, &list));
  va_end(list);
  return result;
}
int32_t signatureMove(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                      const char* signature, va_list values) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!signature) return e.fail(QE_INVALID_USER_BUFFER);
  if (std::strlen(signature) < 2) return e.fail(QE_INVALID_ARGUMENT);
  va_list list;
  va_copy(list, values);
  const int32_t result = pointerMove(e.context, e.s, deviceId, pointerId, signatureValues(signature, &list));
  va_end(list);
  return result;
}
int32_t signatureUp(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                    const char* signature, va_list values) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!signature || !*signature) return pointerUp(e.context, e.s, deviceId, pointerId, nullptr);
  if (std::strlen(signature) == 1) return e.fail(QE_INVALID_ARGUMENT);
  va_list list;
  va_copy(list, values);
  const Values v = signatureValues(signature, &list);
  const int32_t result = pointerUp(e.context, e.s, deviceId, pointerId, &v);
  va_end(list);
  return result;
}

int32_t varArgsDown(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                    const char* signature, ...) {
  va_list values;
  va_start(values, signature);
  const int32_t result = signatureDown(engine, sampler, deviceId, pointerId, signature, values);
  va_end(values);
  return result;
}
int32_t varArgsMove(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                    const char* signature, ...) {
  va_list values;
  va_start(values, signature);
  const int32_t result = signatureMove(engine, sampler, deviceId, pointerId, signature, values);
  va_end(values);
  return result;
}
int32_t varArgsUp(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                  const char* signature, ...) {
  va_list values;
  va_start(values, signature);
  const int32_t result = signatureUp(engine, sampler, deviceId, pointerId, signature, values);
  va_end(values);
  return result;
}

int32_t floatsDown(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                   const float* values, int32_t count) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!values) return e.fail(QE_INVALID_USER_BUFFER);
  if (count < 2) return e.fail(QE_INVALID_ARGUMENT);
  return pointerDown(e.context, e.s, deviceId, pointerId, Values{values, static_cast<uint32_t>(count)});
}
int32_t floatsMove(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                   const float* values, int32_t count) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!values) return e.fail(QE_INVALID_USER_BUFFER);
  if (count < 2) return e.fail(QE_INVALID_ARGUMENT);
  return pointerMove(e.context, e.s, deviceId, pointerId, Values{values, static_cast<uint32_t>(count)});
}
int32_t floatsUp(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                 const float* values, int32_t count) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (count <= 0) return pointerUp(e.context, e.s, deviceId, pointerId, nullptr);
  if (!values) return e.fail(QE_INVALID_USER_BUFFER);
  if (count == 1) return e.fail(QE_INVALID_ARGUMENT);
  const Values v{values, static_cast<uint32_t>(count)};
  return pointerUp(e.context, e.s, deviceId, pointerId, &v);
}

int32_t apiPointerCancel(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId) {
  Entry e(engine, reference);
  return e ? pointerCancel(e.context, e.s, deviceId, pointerId) : 0;
}

int32_t apiClearStrokes(_qeReference* engine, _qeReference* reference) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (e.s->handler) return e.fail(QE_INVALID_STATE);
  clearStrokes(e.context, e.s);
  return 1;
}

_qeReference* apiDetachStrokeAt(_qeReference* engine, _qeReference* reference, int32_t index) {
  Entry e(engine, reference);
  if (!e) return nullptr;
  if (index < 0) {
    e.fail(QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  Locked lock(e.context, e.s->strokesLock);
  const uint32_t at = static_cast<uint32_t>(index);
  if (at >= strokeCount(e.context, e.s)) {
    e.fail(QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  // The pending stroke is still being written: it is not handed out.
  if (at < e.s->firstIndex || at - e.s->firstIndex >= e.s->strokeCount || !e.s->strokes[at - e.s->firstIndex]) {
    e.fail(QE_INVALID_STATE);
    return nullptr;
  }
  const QeInkStrokeParameters parameters{e.s->strokes[at - e.s->firstIndex]};
  void* copy = services(e.context)->types->createObjectWithParams(e.context, QE_InkStroke, &parameters, sizeof parameters);
  if (!copy) return nullptr;
  _qeReference* handle = services(e.context)->references->newReference(e.context, copy, 0);
  if (!handle) {
    services(e.context)->types->discardObject(e.context, copy);
    return nullptr;
  }
  removeStrokeAt(e.context, e.s, at);
  return handle;
}

int32_t apiHitActiveArea(_qeReference* engine, _qeReference* reference, const float* point, _qeString* id) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!point) return e.fail(QE_INVALID_ARGUMENT);
  if (!id) return e.fail(QE_INVALID_USER_BUFFER);
  char* hit = kSamplerFunctions.hitActiveArea(e.context, e.s, point);
  const QeTextView view{hit ? hit : "", QE_TEXT_ZERO_TERMINATED, 0};
  void* defaultCharset = services(e.context)->engine->getEngineProperty(e.context, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  const int32_t copied = services(e.context)->strings->exportString(e.context, &view, defaultCharset, id, nullptr);
  if (hit) services(e.context)->memory->freeMemory(e.context, hit);
  return copied;
}

_qeReference* apiGetStrokeFormat(_qeReference* engine, _qeReference* reference, int64_t deviceId) {
  Entry e(engine, reference);
  if (!e) return nullptr;
  DeviceRecord* d = findDevice(e.s, deviceId);
  return d ? services(e.context)->references->newReference(e.context, d->format, 0) : nullptr;
}

int32_t apiIsEmpty(_qeReference* engine, _qeReference* reference, int32_t* empty) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!empty) return e.fail(QE_INVALID_USER_BUFFER);
  *empty = isEmpty(e.context, e.s) ? 1 : 0;
  return 1;
}

int32_t apiGetDeviceType(_qeReference* engine, _qeReference* reference, int64_t deviceId, int32_t* type) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!type) return e.fail(QE_INVALID_USER_BUFFER);
  DeviceRecord* d = findDevice(e.s, deviceId);
  if (!d) return e.fail(QE_INVALID_ARGUMENT);
  *type = d->type;
  return 1;
}

int32_t apiGetPointerType(_qeReference* engine, _qeReference* reference, int64_t deviceId, int64_t pointerId,
                          int32_t* type) {
  Entry e(engine, reference);
  if (!e) return 0;
  if (!type) return e.fail(QE_INVALID_USER_BUFFER);
  PointerRecord* p = findPointer(findDevice(e.s, deviceId), pointerId);
  if (!p) return e.fail(QE_INVALID_ARGUMENT);
  *type = p->type;
  return 1;
}

}  // namespace

const QeClassRecord kSamplerClass = {samplerSize, &kMethods, &kConstructors, samplerInterface, findProperty, nullptr};

const QeZOreSamplerPriv kSamplerApi = {
    apiAddListener,     apiRemoveListener,  apiSetHandler,     apiIsDeviceRegistered, apiRegisterDevice,
    apiIsPointerRegistered, apiRegisterPointer, varArgsDown,   signatureDown,         floatsDown,
    varArgsMove,        signatureMove,      floatsMove,        varArgsUp,             signatureUp,
    floatsUp,           apiPointerCancel,   apiClearStrokes,   apiDetachStrokeAt,     apiHitActiveArea,
    apiGetStrokeFormat, apiIsEmpty,         apiGetDeviceType,  apiGetPointerType,
};

}  // namespace gesture
