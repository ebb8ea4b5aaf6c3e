// The gesture recognizer object (3301): creation and finalization, intents, types and sensitivities
// under the settings lock, the client handler, attached settings and knowledge, the task that serves the
// attached sampler, debug geometry, and the recognizer's 23 engine properties.
#include "recognizer.h"

#include "qe/config.h"
#include "qe/input.h"
#include "qe/threads.h"
#include "sampler.h"
#include "settings.h"
#include "tables.h"

namespace gesture {
namespace {

constexpr uint32_t kContexts = QE_GESTURE_CONTEXT_COUNT;
constexpr uint32_t kIntents = QE_GESTURE_INTENT_COUNT;
constexpr uint32_t kTypes = QE_GESTURE_TYPE_COUNT;
// Enabling every type reaches the types before PARALLEL only: the shape marks keep their state.
constexpr uint32_t kTypesEnabledByAll = QE_GESTURE_TYPE_PARALLEL;

Recognizer* recognizerOf(void* object) { return static_cast<Recognizer*>(object); }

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

void* hold(Context* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}
void drop(Context* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}

// ---- debug information

void freeList(Context* context, PointList& list) {
  if (list.points) services(context)->memory->freeMemory(context, list.points);
  list = {};
}

void freeDebugInfo(Context* context, DebugInfo* info) {
  if (!info) return;
  freeList(context, info->convexHull);
  freeList(context, info->concaveHull);
  freeList(context, info->polyline);
  for (uint32_t k = 0; k < info->zigzagHullCount; ++k) freeList(context, info->zigzagHulls[k]);
  if (info->zigzagHulls) services(context)->memory->freeMemory(context, info->zigzagHulls);
  services(context)->memory->freeMemory(context, info);
}

// ---- handler

// `announced` is the recognizer handed to the handler's `removed`, or null when no handle can be made
// for it (while it is being finalized a temporary reference would finalize it a second time).
void removeHandler(Context* context, Recognizer* r, void* announced) {
  if (!r->handler) return;
  void* handler = r->handler;
  const QeGestureListenerInvokers* table = r->handlerTable;
  r->handler = nullptr;
  r->handlerTable = nullptr;
  if (table && table->removed) table->removed(context, handler, announced);
  drop(context, handler);
}

// ---- type

uint32_t recognizerSize() { return sizeof(Recognizer); }

void destroy(Context* context, void* object) {
  Recognizer* r = recognizerOf(object);
  const QeLockServices* locks = services(context)->locks;
  {
    Locked lock(context, r->handlerLock);
    removeHandler(context, r, nullptr);
  }
  drop(context, r->configurationManager);
  drop(context, r->task);
  drop(context, r->settings);
  drop(context, r->attachedSettings);
  drop(context, r->knowledge);
  freeDebugInfo(context, r->debugInfo);
  locks->destroyLock(&r->settingsLock);
  locks->destroyLock(&r->handlerLock);
  locks->destroyLock(&r->taskLock);
  destroyBase(context, object, QE_UserObjectBase);
}

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  Recognizer* r = recognizerOf(object);
  const QeObjectHeader header = r->header;
  std::memset(r, 0, sizeof *r);
  r->header = header;
  const QeLockServices* locks = services(context)->locks;
  int made = 0;
  for (QeLock* lock : {&r->settingsLock, &r->handlerLock, &r->taskLock}) {
    if (!locks->initLock(lock)) break;
    ++made;
  }
  r->settings = static_cast<QeGestureSettings*>(hold(context, services(context)->types->createObject(context, QE_GestureType3304)));
  if (made < 3 || !r->settings) {
    QeLock* all[] = {&r->settingsLock, &r->handlerLock, &r->taskLock};
    for (int k = 0; k < made; ++k) locks->destroyLock(all[k]);
    drop(context, r->settings);
    if (made < 3) report(context, QE_OUT_OF_MEMORY);
    destroyBase(context, object, QE_UserObjectBase);
    return 0;
  }
  settingsFunctions(context)->defaultRules(context, QE_GESTURE_ALL, nullptr, r->intentFixed, nullptr, r->typeFixed);
  return 1;
}

// ---- attachments (QE_IAttachTarget)

int32_t attach(Context* context, void* target, void* object) {
  Recognizer* r = recognizerOf(target);
  if (isA(context, object, QE_GestureType3304)) {
    drop(context, r->attachedSettings);
    r->attachedSettings = static_cast<QeGestureSettings*>(hold(context, object));
    Locked lock(context, r->settingsLock);
    settingsFunctions(context)->copy(context, r->settings, r->attachedSettings);
    return 1;
  }
  if (isA(context, object, QE_GestureType3305)) {
    drop(context, r->knowledge);
    r->knowledge = hold(context, object);
    return 1;
  }
  report(context, QE_INVALID_OBJECT);
  return 0;
}

int32_t detach(Context* context, void* target, void* object) {
  Recognizer* r = recognizerOf(target);
  if (object && object == r->attachedSettings) {
    r->attachedSettings = nullptr;
  } else if (object && object == r->knowledge) {
    r->knowledge = nullptr;
  } else {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  drop(context, object);
  return 1;
}

int32_t getAttachedCount(Context*, void* target) {
  const Recognizer* r = recognizerOf(target);
  return (r->knowledge ? 1 : 0) + (r->attachedSettings ? 1 : 0);
}

void* getAttachedAt(Context* context, void* target, int32_t index) {
  Recognizer* r = recognizerOf(target);
  if (index == 0 && (r->attachedSettings || r->knowledge))
    return r->attachedSettings ? static_cast<void*>(r->attachedSettings) : r->knowledge;
  if (index == 1 && r->attachedSettings && r->knowledge) return r->knowledge;
  report(context, QE_INDEX_OUT_OF_BOUNDS);
  return nullptr;
}

const QeAttachTargetImpl kAttachTarget = {attach, detach, getAttachedCount, getAttachedAt};

// ---- sampler and task (3360)


const TaskOperations* taskOperations(Context* context, void* task) {
  const int32_t type = services(context)->objects->getType(context, task);
  const auto* ops = static_cast<const TaskOperations*>(functionTable(context, type));
  return ops && ops->strokeStarted ? ops : nullptr;
}

int32_t attachSampler(Context* context, void* object, void* sampler) {
  Recognizer* r = recognizerOf(object);
  Locked lock(context, r->taskLock);
  r->sampler = sampler;
  drop(context, r->task);
  Recognizer* self = r;
  r->task = hold(context, services(context)->types->createObjectWithParams(
                              context, r->knowledge ? QE_GestureTask3378 : QE_GestureTask3377, &self, sizeof self));
  return r->task != nullptr;
}

void detachSampler(Context* context, void* object, void*) {
  Recognizer* r = recognizerOf(object);
  Locked lock(context, r->taskLock);
  drop(context, r->task);
  r->task = nullptr;
  r->sampler = nullptr;
}

void samplerPropertyChanged(Context*, void*, void*, int32_t) {}

template <typename Fn>
auto withTask(Context* context, Recognizer* r, Fn fn, decltype(fn(nullptr, nullptr)) without) {
  Locked lock(context, r->taskLock);
  const TaskOperations* ops = r->task ? taskOperations(context, r->task) : nullptr;
  return ops ? fn(ops, r->task) : without;
}

void strokeStarted(Context* context, void* object, int64_t deviceId, int64_t pointerId, uint32_t, int64_t time) {
  withTask(context, recognizerOf(object), [&](const TaskOperations* o, void* t) { o->strokeStarted(context, t, deviceId, pointerId, 0, time); return 0; }, 0);
}
void strokeEnded(Context* context, void* object, int64_t time) {
  withTask(context, recognizerOf(object), [&](const TaskOperations* o, void* t) { o->strokeEnded(context, t, time); return 0; }, 0);
}
void strokeCanceled(Context* context, void* object, void* pending) {
  withTask(context, recognizerOf(object), [&](const TaskOperations* o, void* t) { o->strokeCanceled(context, t, pending); return 0; }, 0);
}
void sampleAdded(Context* context, void* object, int64_t time, float x, float y, float pressure) {
  withTask(context, recognizerOf(object), [&](const TaskOperations* o, void* t) { o->sampleAdded(context, t, time, x, y, pressure); return 0; }, 0);
}
// Read without the task lock: a task thread asking must not wait for a client thread that waits for it.
int32_t isCallBlocked(Context* context, void* object) { return onTaskThread(context, recognizerOf(object)) ? 1 : 0; }

// Waits for the task's threads: the task is held, not locked, meanwhile (they may call back in).
template <typename Fn>
int32_t waitOnTask(Context* context, Recognizer* r, Fn fn) {
  if (onTaskThread(context, r)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  void* task;
  const TaskOperations* ops;
  {
    Locked lock(context, r->taskLock);
    task = hold(context, r->task);
    ops = task ? taskOperations(context, task) : nullptr;
  }
  const int32_t result = ops ? fn(ops, task) : 1;
  drop(context, task);
  return result;
}
int32_t timeOut(Context* context, Recognizer* r) {
  return waitOnTask(context, r, [&](const TaskOperations* o, void* t) { return o->timeOut(context, t); });
}
int32_t sync(Context* context, Recognizer* r) {
  return waitOnTask(context, r, [&](const TaskOperations* o, void* t) { return o->sync(context, t); });
}

const void* recognizerInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IAttachTarget:
      return &kAttachTarget;
    case QE_IGestureRecognizerPriv:
      return QE_INTERFACE_API_TABLE;
    case QE_IGestureRecognizerInternal:
      return &kRecognizerInternal;
    default:
      return nullptr;
  }
}

// ---- intents and types

// One setter for both tables: `failing` is the entry that fails when fixed and asked otherwise for all
// contexts (ADD for intents, NONE for types).
template <uint32_t Columns>
int32_t setEnabled(Context* context, Recognizer* r, uint8_t (&rows)[kContexts][Columns],
                   const uint8_t (&fixed)[kContexts][Columns], uint32_t gestureContext, uint32_t entry, bool flag,
                   uint32_t allReach) {
  Locked lock(context, r->settingsLock);
  const uint8_t value = flag ? 1 : 0;
  const bool allContexts = gestureContext == QE_GESTURE_ALL, allEntries = entry == QE_GESTURE_ALL;
  const uint32_t firstRow = allContexts ? 0 : gestureContext, lastRow = allContexts ? kContexts - 1 : gestureContext;
  if (allEntries) {
    const uint32_t reach = flag ? allReach : Columns;
    for (uint32_t c = firstRow; c <= lastRow; ++c)
      for (uint32_t k = 0; k < reach; ++k)
        if (!fixed[c][k]) rows[c][k] = value;
    return 1;
  }
  bool refused = false;
  for (uint32_t c = firstRow; c <= lastRow; ++c) {
    if (!fixed[c][entry]) {
      rows[c][entry] = value;
    } else if (rows[c][entry] != value && (!allContexts || entry == 0)) {
      refused = true;
    }
  }
  if (refused) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return 1;
}

// ---- properties

struct PropertyRow {
  int32_t number;
  int32_t size;
  size_t offset;
  enum Kind : uint8_t { Int, Float, Bool } kind;
  bool bounded;  // floats: at most 1
};

#define FIELD(name) offsetof(QeGestureSettingsFields, name)
constexpr PropertyRow kProperties[] = {
    {0, 4, FIELD(gestureDecisionDelay), PropertyRow::Int, false},
    {100, 4, FIELD(eraseGestureDelay), PropertyRow::Int, false},
    {101, 4, FIELD(tapGestureDelay), PropertyRow::Int, false},
    {102, 4, FIELD(longPressGestureDelay), PropertyRow::Int, false},
    {103, 4, FIELD(tapSpacing), PropertyRow::Float, false},
    {104, 4, FIELD(tapRadius), PropertyRow::Float, false},
    {105, 1, FIELD(tapWithoutContext), PropertyRow::Bool, false},
    {106, 4, FIELD(undefinedGeometryScore), PropertyRow::Float, true},
    {107, 4, FIELD(option107), PropertyRow::Float, true},
    {108, 4, FIELD(addStrokesCooldownGestureDecisionDelay), PropertyRow::Int, false},
    {109, 4, FIELD(overwriteAndInsertGestureDecisionDelay), PropertyRow::Int, false},
    {110, 4, FIELD(tapGestureDecisionDelay), PropertyRow::Int, false},
    {111, 4, FIELD(eraseGestureDecisionDelay), PropertyRow::Int, false},
    {112, 1, FIELD(option112), PropertyRow::Bool, false},
    {113, 1, FIELD(unselectedShapes), PropertyRow::Bool, false},
    {114, 1, FIELD(doubleTapWithoutContext), PropertyRow::Bool, false},
    {115, 4, FIELD(option115), PropertyRow::Int, false},
    {116, 1, FIELD(option116), PropertyRow::Bool, false},
    {117, 4, FIELD(gestureFastDecisionDelay), PropertyRow::Int, false},
    {118, 1, FIELD(longPressWithoutContext), PropertyRow::Bool, false},
    {119, 1, FIELD(tapOnWord), PropertyRow::Bool, false},
    {120, 1, FIELD(option120), PropertyRow::Bool, false},
    {121, 4, FIELD(tapContextGestureDelay), PropertyRow::Int, false},
};
#undef FIELD
constexpr int kPropertyCount = sizeof kProperties / sizeof kProperties[0];
static_assert(kPropertyCount == 23);

unsigned char* fieldOf(QeGestureSettings* settings, const PropertyRow& row) {
  return reinterpret_cast<unsigned char*>(&settings->fields) + row.offset;
}

// The value in range for its row; the decision delay also takes the value that means "decide on time-out".
bool acceptable(const PropertyRow& row, const void* value) {
  if (row.kind == PropertyRow::Bool) return true;
  if (row.kind == PropertyRow::Int) {
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    return v >= 0 || (row.number == 0 && v == QE_GESTURE_DECIDE_ON_TIME_OUT);
  }
  float v;
  std::memcpy(&v, value, sizeof v);
  return v >= 0.0f && (!row.bounded || v <= 1.0f);
}

template <int Index>
int32_t getProperty(Context* context, void* holder, void* buffer) {
  if (!buffer) return 0;
  Recognizer* r = recognizerOf(holder);
  Locked lock(context, r->settingsLock);
  std::memcpy(buffer, fieldOf(r->settings, kProperties[Index]), kProperties[Index].size);
  return 1;
}

template <int Index>
int32_t setProperty(Context* context, void* holder, const void* buffer) {
  const PropertyRow& row = kProperties[Index];
  Recognizer* r = recognizerOf(holder);
  Locked lock(context, r->settingsLock);
  if (!buffer) {
    QeGestureSettings defaults{};
    settingsFunctions(context)->reset(context, &defaults);
    std::memcpy(fieldOf(r->settings, row), fieldOf(&defaults, row), row.size);
    return 1;
  }
  if (!acceptable(row, buffer)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  unsigned char* field = fieldOf(r->settings, row);
  if (row.kind == PropertyRow::Bool)
    *field = *static_cast<const unsigned char*>(buffer) != 0;
  else
    std::memcpy(field, buffer, row.size);
  return 1;
}

template <int... I>
constexpr auto makeDescriptors(std::integer_sequence<int, I...>) {
  return std::array<QePropertyDescriptor, sizeof...(I)>{
      QePropertyDescriptor{QE_GESTURE_PROPERTY(kProperties[I].number), kProperties[I].size, getProperty<I>,
                           setProperty<I>, 1}...};
}
const auto kPropertyDescriptors = makeDescriptors(std::make_integer_sequence<int, kPropertyCount>{});

int32_t findProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  for (const QePropertyDescriptor& d : kPropertyDescriptors)
    if (d.key == key) {
      *descriptor = &d;
      *holder = object;
      return 1;
    }
  return 0;
}

void* getSampler(Context*, Recognizer* r) { return r->sampler; }

int32_t deliverResults(Context* context, Recognizer* r, void* results) {
  const auto* lists = static_cast<const QeGestureResultsFunctions*>(functionTable(context, QE_GestureResults));
  const int32_t resultCount = results ? static_cast<int32_t>(lists->entryCount(context, results)) : 0;
  Locked lock(context, r->handlerLock);
  if (!r->handler || resultCount <= 0 || !r->handlerTable->onResults) return -1;
  const int32_t index = r->handlerTable->onResults(context, r->handler, r, results);
  return index >= 0 && index < resultCount ? index : -1;
}

int32_t getDecisionDelay(Context* context, Recognizer* r) {
  Locked lock(context, r->settingsLock);
  return r->settings->fields.gestureDecisionDelay;
}

void copySettings(Context* context, Recognizer* r, QeGestureSettings* destination) {
  Locked lock(context, r->settingsLock);
  settingsFunctions(context)->copy(context, destination, r->settings);
}

bool setList(Context* context, PointList& list, const PointSpan& from) {
  if (from.count > list.capacity) {
    void* block = services(context)->memory->reallocateArray(context, list.points, sizeof(float) * 2, from.count);
    if (!block) return false;
    list.points = static_cast<float*>(block);
    list.capacity = from.count;
  }
  if (from.count) std::memcpy(list.points, from.points, sizeof(float) * 2 * from.count);
  list.count = from.count;
  return true;
}

// Copied under the settings lock, which the debug entries also take.
void keepDebugInfo(Context* context, Recognizer* r, const DebugGeometry* g) {
  Locked lock(context, r->settingsLock);
  DebugInfo* info = r->debugInfo;
  if (!info || !g) return;
  setList(context, info->convexHull, g->convexHull);
  setList(context, info->concaveHull, g->concaveHull);
  setList(context, info->polyline, g->polyline);
  std::memcpy(info->extent, g->extent, sizeof info->extent);
  for (uint32_t k = 0; k < info->zigzagHullCount; ++k) freeList(context, info->zigzagHulls[k]);
  info->zigzagHullCount = 0;
  if (g->zigzagHullCount > info->zigzagHullCapacity) {
    void* block = services(context)->memory->reallocateArray(context, info->zigzagHulls, sizeof(PointList),
                                                             g->zigzagHullCount);
    if (!block) return;
    info->zigzagHulls = static_cast<PointList*>(block);
    for (uint32_t k = info->zigzagHullCapacity; k < g->zigzagHullCount; ++k) info->zigzagHulls[k] = {};
    info->zigzagHullCapacity = g->zigzagHullCount;
  }
  for (uint32_t k = 0; k < g->zigzagHullCount; ++k) {
    info->zigzagHulls[k] = {};
    if (!setList(context, info->zigzagHulls[k], g->zigzagHulls[k])) break;
    info->zigzagHullCount = k + 1;
  }
}

void resetSettings(Context* context, Recognizer* r) {
  Locked lock(context, r->settingsLock);
  settingsFunctions(context)->reset(context, r->settings);
}

// FNV-1a over the request's texts, each marked present or absent.
int32_t fingerprint(const QeGestureConfigurationRequest& request) {
  uint32_t h = 2166136261u;
  auto mix = [&](unsigned char byte) { h = (h ^ byte) * 16777619u; };
  for (const char* text : {request.bundle, request.name, request.script}) {
    mix(text ? 1 : 0);
    for (const char* p = text; p && *p; ++p) mix(static_cast<unsigned char>(*p));
    mix(0);
  }
  return static_cast<int32_t>(h);
}

void freeRequest(Context* context, QeGestureConfigurationRequest& request) {
  for (char* text : {request.bundle, request.name, request.script})
    if (text) services(context)->memory->freeMemory(context, text);
  request = {};
}

// Runs the request on a configurer of the recognizer: apply (bundle, name), then exec (script).
void* runRequest(Context* context, Recognizer* r, const QeGestureConfigurationRequest& request) {
  const auto* managers = static_cast<const QeIConfigurationManager*>(functionTable(context, QE_IConfigurationManager));
  const auto* configurers = static_cast<const QeIConfigurer*>(functionTable(context, QE_IConfigurer));
  const QeReferenceServices* refs = services(context)->references;
  if (!managers || !configurers) return nullptr;
  _qeReference* manager = refs->newReference(context, r->configurationManager, 0);
  _qeReference* self = manager ? refs->newReference(context, r, 0) : nullptr;
  _qeReference* configurer = self ? managers->createConfigurer(context->engine, manager, self) : nullptr;
  auto text = [](const char* t) { return _qeString{t, static_cast<int32_t>(std::strlen(t))}; };
  bool ok = configurer != nullptr;
  if (ok && request.bundle && request.name) {
    const _qeString bundle = text(request.bundle), name = text(request.name);
    ok = configurers->apply(context->engine, configurer, nullptr, &bundle, &name) != 0;
  }
  if (ok && request.script) {
    const _qeString script = text(request.script);
    ok = configurers->exec(context->engine, configurer, nullptr, &script) != 0;
  }
  const int32_t code = services(context)->memory->exchangeError(context, 0);
  void* object = ok ? hold(context, refs->resolveReference(context, configurer)) : nullptr;
  for (_qeReference* reference : {configurer, self, manager})
    if (reference) refs->releaseReference(context, reference, 0);
  services(context)->memory->exchangeError(context, code);
  return object;
}

int32_t configure(Context* context, Recognizer* r, uint8_t* configured) {
  *configured = 0;
  auto* sampler = static_cast<Sampler*>(r->sampler);
  if (!r->configurationManager || !sampler || !sampler->page) return 1;
  const auto* target = static_cast<const QeIGestureTargetImpl*>(
      services(context)->objects->queryInterface(context, sampler->page, QE_IGestureTarget));
  if (!target || target == QE_INTERFACE_API_TABLE || !target->configure) return 1;
  QeGestureConfigurationRequest request{};
  target->configure(context, sampler->page, &request);
  if (!request.bundle && !request.name && !request.script) return 1;
  const int32_t print = fingerprint(request);
  if (r->configured && print == r->configurationFingerprint) {
    freeRequest(context, request);
    return 1;
  }
  services(context)->memory->exchangeError(context, 0);
  void* configuration = runRequest(context, r, request);
  freeRequest(context, request);
  Locked lock(context, r->handlerLock);
  if (configuration) {
    r->configurationFingerprint = print;
    r->configured = 1;
    if (r->handler && r->handlerTable->onConfigured) r->handlerTable->onConfigured(context, r->handler, r, configuration);
    drop(context, configuration);
    *configured = 1;
  } else if (r->handler && r->handlerTable->onError) {
    const int32_t code = services(context)->memory->exchangeError(context, 0);
    r->handlerTable->onError(context, r->handler, r, code ? code : QE_INTERNAL_ERROR);
  }
  return 1;
}

const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const RecognizerMethods kMethods = {{destroy, descriptorAt(kRecognizerIndex)}, getSampler, deliverResults,
                                    getDecisionDelay, resetSettings, configure, copySettings, keepDebugInfo};

// ---- C API

// The entry pattern: context, target of the recognizer type, then the entry's own checks.
struct Entry {
  Context* context = nullptr;
  Recognizer* r = nullptr;
  Entry(_qeReference* engine, _qeReference* reference) {
    const QeEngineCoreTable* core = coreTable();
    context = core && engine ? core->getContext(engine, 0) : nullptr;
    if (!context) return;
    void* target = services(context)->references->resolveReference(context, reference);
    if (!target) return;
    if (!isA(context, target, QE_GestureRecognizer)) {
      report(context, QE_INVALID_OPERATION);
      return;
    }
    r = recognizerOf(target);
  }
  explicit operator bool() const { return r != nullptr; }
  bool fail(int32_t code) const {
    report(context, code);
    return false;
  }
};

bool validContext(uint32_t c, bool allowAll) { return c < kContexts || (allowAll && c == QE_GESTURE_ALL); }

int32_t apiSetHandler(_qeReference* engine, _qeReference* reference, _qeReference* handlerReference) {
  Entry e(engine, reference);
  if (!e) return 0;
  void* handler = nullptr;
  if (handlerReference) {
    handler = services(e.context)->references->resolveReference(e.context, handlerReference);
    if (!handler) return 0;
  }
  Locked lock(e.context, e.r->handlerLock);
  if (!handler) {
    removeHandler(e.context, e.r, e.r);
    return 1;
  }
  if (handler == e.r->handler) return e.fail(QE_INVALID_STATE);
  const void* table = isA(e.context, handler, QE_UserObjectBase)
                          ? services(e.context)->objects->queryInterface(e.context, handler, QE_IGestureListener)
                          : nullptr;
  if (!table) return e.fail(QE_INVALID_OBJECT);
  hold(e.context, handler);
  removeHandler(e.context, e.r, e.r);
  e.r->handler = handler;
  e.r->handlerTable = static_cast<const QeGestureListenerInvokers*>(table);
  if (e.r->handlerTable->added) e.r->handlerTable->added(e.context, handler, e.r);
  return 1;
}

int32_t apiSetSensitivity(_qeReference* engine, _qeReference* reference, uint32_t geometry, float value) {
  Entry e(engine, reference);
  if (!e) return 0;
  if ((geometry >= QE_GESTURE_GEOMETRY_COUNT && geometry != QE_GESTURE_ALL) || !(value >= 0.0f && value <= 1.0f))
    return e.fail(QE_INVALID_ARGUMENT);
  Locked lock(e.context, e.r->settingsLock);
  float* s = e.r->settings->fields.detectionSensitivity;
  if (geometry == QE_GESTURE_ALL)
    for (uint32_t g = 0; g < QE_GESTURE_GEOMETRY_COUNT; ++g) s[g] = value;
  else
    s[geometry] = value;
  return 1;
}

float apiGetSensitivity(_qeReference* engine, _qeReference* reference, uint32_t geometry) {
  Entry e(engine, reference);
  if (!e) return -1.0f;
  if (geometry >= QE_GESTURE_GEOMETRY_COUNT) {
    e.fail(QE_INVALID_ARGUMENT);
    return -1.0f;
  }
  Locked lock(e.context, e.r->settingsLock);
  return e.r->settings->fields.detectionSensitivity[geometry];
}

int32_t setIntent(_qeReference* engine, _qeReference* reference, uint32_t intent, uint32_t gestureContext, bool flag) {
  Entry e(engine, reference);
  if (!e) return 0;
  if ((intent >= kIntents && intent != QE_GESTURE_ALL) || !validContext(gestureContext, true))
    return e.fail(QE_INVALID_ARGUMENT);
  return setEnabled(e.context, e.r, e.r->settings->fields.intentEnabled, e.r->intentFixed, gestureContext, intent,
                    flag, kIntents);
}
int32_t apiEnableIntent(_qeReference* engine, _qeReference* r, uint32_t intent, uint32_t c) {
  return setIntent(engine, r, intent, c, true);
}
int32_t apiDisableIntent(_qeReference* engine, _qeReference* r, uint32_t intent, uint32_t c) {
  return setIntent(engine, r, intent, c, false);
}
int32_t apiIsIntentEnabled(_qeReference* engine, _qeReference* reference, uint32_t intent, uint32_t c) {
  Entry e(engine, reference);
  if (!e) return -1;
  if (intent >= kIntents || !validContext(c, false)) {
    e.fail(QE_INVALID_ARGUMENT);
    return -1;
  }
  Locked lock(e.context, e.r->settingsLock);
  return e.r->settings->fields.intentEnabled[c][intent];
}

int32_t setType(_qeReference* engine, _qeReference* reference, uint32_t type, uint32_t gestureContext, bool flag) {
  Entry e(engine, reference);
  if (!e) return 0;
  if ((type >= kTypes && type != QE_GESTURE_ALL) || !validContext(gestureContext, true))
    return e.fail(QE_INVALID_ARGUMENT);
  return setEnabled(e.context, e.r, e.r->settings->fields.typeEnabled, e.r->typeFixed, gestureContext, type, flag,
                    kTypesEnabledByAll);
}
int32_t apiEnableType(_qeReference* engine, _qeReference* r, uint32_t type, uint32_t c) {
  return setType(engine, r, type, c, true);
}
int32_t apiDisableType(_qeReference* engine, _qeReference* r, uint32_t type, uint32_t c) {
  return setType(engine, r, type, c, false);
}
int32_t apiIsTypeEnabled(_qeReference* engine, _qeReference* reference, uint32_t type, uint32_t c) {
  Entry e(engine, reference);
  if (!e) return -1;
  if (type >= kTypes || !validContext(c, false)) {
    e.fail(QE_INVALID_ARGUMENT);
    return -1;
  }
  Locked lock(e.context, e.r->settingsLock);
  return e.r->settings->fields.typeEnabled[c][type];
}

_qeReference* apiGetConfigurationManager(_qeReference* engine, _qeReference* reference) {
  Entry e(engine, reference);
  if (!e || !e.r->configurationManager) return nullptr;
  return services(e.context)->references->newReference(e.context, e.r->configurationManager, 0);
}

int32_t apiSetConfigurationManager(_qeReference* engine, _qeReference* reference, _qeReference* managerReference) {
  Entry e(engine, reference);
  if (!e) return 0;
  void* manager = nullptr;
  if (managerReference) {
    manager = services(e.context)->references->resolveReference(e.context, managerReference);
    if (!manager) return 0;
    if (!isA(e.context, manager, QE_ConfigurationManager)) return e.fail(QE_INVALID_OBJECT);
    if (manager == e.r->configurationManager) return e.fail(QE_INVALID_STATE);
  }
  drop(e.context, e.r->configurationManager);
  e.r->configurationManager = hold(e.context, manager);
  return 1;
}

int32_t apiTimeOut(_qeReference* engine, _qeReference* reference) {
  Entry e(engine, reference);
  return e ? timeOut(e.context, e.r) : 0;
}
int32_t apiSync(_qeReference* engine, _qeReference* reference) {
  Entry e(engine, reference);
  return e ? sync(e.context, e.r) : 0;
}

int32_t apiEnableDebugInfo(_qeReference* engine, _qeReference* reference) {
  Entry e(engine, reference);
  if (!e) return 0;
  Locked lock(e.context, e.r->settingsLock);
  if (e.r->debugInfo) return 1;
  auto* info = static_cast<DebugInfo*>(services(e.context)->memory->allocate(e.context, sizeof(DebugInfo), 1));
  if (!info) return 0;
  e.r->debugInfo = info;
  return 1;
}

// The debug record, or INVALID_STATE while debug information was never enabled.
DebugInfo* debugInfo(Entry& e) {
  if (!e) return nullptr;
  if (!e.r->debugInfo) e.fail(QE_INVALID_STATE);
  return e.r->debugInfo;
}

int32_t copyPoints(const PointList& list, float* buffer) {
  if (buffer && list.count) std::memcpy(buffer, list.points, sizeof(float) * 2 * list.count);
  return static_cast<int32_t>(list.count);
}

template <PointList DebugInfo::*List>
int32_t apiDebugPoints(_qeReference* engine, _qeReference* reference, float* buffer) {
  Entry e(engine, reference);
  if (!e) return -1;
  Locked lock(e.context, e.r->settingsLock);
  DebugInfo* info = debugInfo(e);
  return info ? copyPoints(info->*List, buffer) : -1;
}

float* apiDebugExtent(_qeReference* engine, _qeReference* reference, float* rectangle) {
  Entry e(engine, reference);
  if (!e) return nullptr;
  Locked lock(e.context, e.r->settingsLock);
  DebugInfo* info = debugInfo(e);
  if (!info) return nullptr;
  if (!rectangle) {
    e.fail(QE_INVALID_ARGUMENT);
    return nullptr;
  }
  std::memcpy(rectangle, info->extent, sizeof info->extent);
  return rectangle;
}

int32_t apiZigzagHullsCount(_qeReference* engine, _qeReference* reference) {
  Entry e(engine, reference);
  if (!e) return -1;
  Locked lock(e.context, e.r->settingsLock);
  DebugInfo* info = debugInfo(e);
  return info ? static_cast<int32_t>(info->zigzagHullCount) : -1;
}

int32_t apiZigzagHull(_qeReference* engine, _qeReference* reference, int32_t index, float* buffer) {
  Entry e(engine, reference);
  if (!e) return -1;
  Locked lock(e.context, e.r->settingsLock);
  DebugInfo* info = debugInfo(e);
  if (!info) return -1;
  if (index < 0 || static_cast<uint32_t>(index) >= info->zigzagHullCount) {
    e.fail(QE_INDEX_OUT_OF_BOUNDS);
    return -1;
  }
  return copyPoints(info->zigzagHulls[index], buffer);
}

}  // namespace

bool onTaskThread(Context* context, const Recognizer* r) {
  const QeThreadServices* threads = qeThreadServices(context);
  const uint32_t self = threads->currentThreadId();
  return __atomic_load_n(&r->taskThreads[0], __ATOMIC_ACQUIRE) == self ||
         __atomic_load_n(&r->taskThreads[1], __ATOMIC_ACQUIRE) == self;
}

const RecognizerInternal kRecognizerInternal = {attachSampler, detachSampler, samplerPropertyChanged, strokeStarted,
                                                strokeEnded,   strokeCanceled, sampleAdded,           isCallBlocked};

const QeClassRecord kRecognizerClass = {recognizerSize,      &kMethods,   &kConstructors,
                                        recognizerInterface, findProperty, nullptr};

const QeIGestureRecognizerPriv kRecognizerApi = {
    apiSetHandler,
    apiSetSensitivity,
    apiGetSensitivity,
    apiEnableIntent,
    apiDisableIntent,
    apiIsIntentEnabled,
    apiEnableType,
    apiDisableType,
    apiIsTypeEnabled,
    apiGetConfigurationManager,
    apiSetConfigurationManager,
    apiTimeOut,
    apiSync,
    apiEnableDebugInfo,
    apiDebugPoints<&DebugInfo::convexHull>,
    apiDebugPoints<&DebugInfo::concaveHull>,
    apiDebugPoints<&DebugInfo::polyline>,
    apiDebugExtent,
    apiZigzagHullsCount,
    apiZigzagHull,
};

}  // namespace gesture
