// Result lists (3302) and single results (3303): the candidates of one gesture, best first, and the
// C interfaces through which the client reads them. A result is a copy that outlives its list.
#include <algorithm>

#include "qe/text.h"
#include "tables.h"

namespace gesture {
namespace {

using EntryT = QeGestureResultEntry;

struct Results {
  QeObjectHeader header;
  EntryT* entries;
  uint32_t count;
  uint32_t capacity;
  int32_t bestNNClass;
  float bestNNScore;
  QeGesturePointArray hull;
};

struct Result {
  QeObjectHeader header;
  EntryT entry;
};

constexpr uint32_t kInitialCapacity = 5;
constexpr const char* kNoKnowledge = "no Gesture Knowledge attached.";

void* hold(Context* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}
void drop(Context* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}
void freeBlock(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}

void resetEntry(EntryT& e) {
  std::memset(&e, 0, sizeof e);
  e.intent = e.type = e.geometry = e.nnClass = -1;
}

void releaseEntry(Context* context, EntryT& e) {
  drop(context, e.selection);
  drop(context, e.beforeSelection);
  drop(context, e.afterSelection);
  freeBlock(context, e.activeAreaId);
  resetEntry(e);
}

// Copies an entry, holding its selections and duplicating its id.
void copyEntry(Context* context, EntryT& to, const EntryT& from) {
  to = from;
  hold(context, to.selection);
  hold(context, to.beforeSelection);
  hold(context, to.afterSelection);
  to.activeAreaId = from.activeAreaId ? services(context)->text->duplicate(context, from.activeAreaId, -1) : nullptr;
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

Results* listOf(void* object) { return static_cast<Results*>(object); }
Result* resultOf(void* object) { return static_cast<Result*>(object); }

// ---- list operations

void clearEntries(Context* context, void* object) {
  Results* list = listOf(object);
  for (uint32_t k = 0; k < list->capacity; ++k) {
    if (k < list->count)
      releaseEntry(context, list->entries[k]);
    else
      resetEntry(list->entries[k]);
  }
  list->count = 0;
  list->hull.count = 0;
  list->bestNNClass = -1;
  list->bestNNScore = 0.0f;
}

EntryT* addEntry(Context* context, void* object, const QeGestureResultInput* in) {
  Results* list = listOf(object);
  if (!in || !grow(context, list->entries, list->capacity, list->count + 1)) return nullptr;
  EntryT& e = list->entries[list->count++];
  resetEntry(e);
  e.deviceId = in->deviceId;
  e.pointerId = in->pointerId;
  e.intent = in->intent;
  e.type = in->type;
  e.geometry = in->geometry;
  e.nnClass = in->nnClass;
  if (in->geometryPair) e.geometryScore = {in->geometryPair[0], in->geometryPair[1]};
  e.nnScore = in->nnScore;
  e.selectionScore.raw = in->selectionScore;
  e.length = in->length;
  e.selection = hold(context, in->selection);
  e.beforeSelection = hold(context, in->beforeSelection);
  e.afterSelection = hold(context, in->afterSelection);
  e.firstStroke = in->firstStroke;
  e.strokeCount = in->strokeCount;
  if (in->hotSpot) {
    e.hotSpotX = in->hotSpot[0];
    e.hotSpotY = in->hotSpot[1];
  }
  if (in->activeAreaId) e.activeAreaId = services(context)->text->duplicate(context, in->activeAreaId, -1);
  const float product = (in->nnClass != -1 ? in->nnScore : e.geometryScore.raw) * in->selectionScore;
  e.combinedScore.raw = product > 1.0f ? 1.0f : product > 0.0f ? product : 0.0f;
  return &e;
}

uint32_t entryCount(Context*, void* object) { return listOf(object)->count; }

EntryT* entryAt(Context*, void* object, uint32_t index) {
  Results* list = listOf(object);
  return index < list->count ? &list->entries[index] : nullptr;
}

QeGesturePointArray* hullPoints(Context*, void* object) { return &listOf(object)->hull; }

int32_t setHullPoints(Context* context, void* object, const float* points, uint32_t count) {
  QeGesturePointArray& hull = listOf(object)->hull;
  hull.count = 0;
  if (count == 0) return 1;
  // Capacity counts points; the array holds two floats a point.
  struct Point {
    float x, y;
  };
  Point* array = reinterpret_cast<Point*>(hull.points);
  if (!grow(context, array, hull.capacity, count)) return 0;
  hull.points = reinterpret_cast<float*>(array);
  if (points)
    std::memcpy(hull.points, points, sizeof(float) * 2 * count);
  else
    std::memset(hull.points, 0, sizeof(float) * 2 * count);
  hull.count = count;
  return 1;
}

void normalize(Context*, void* object) {
  Results* list = listOf(object);
  float selections = 0.0f, combined = 0.0f;
  for (uint32_t k = 0; k < list->count; ++k) {
    selections += list->entries[k].selectionScore.raw;
    combined += list->entries[k].combinedScore.raw;
  }
  for (uint32_t k = 0; k < list->count; ++k) {
    EntryT& e = list->entries[k];
    e.selectionScore.share = selections != 0.0f ? e.selectionScore.raw / selections : 0.0f;
    if (combined != 0.0f) e.combinedScore.share = e.combinedScore.raw / combined;
  }
  std::stable_sort(list->entries, list->entries + list->count,
                   [](const EntryT& a, const EntryT& b) { return a.combinedScore.share > b.combinedScore.share; });
}

void setBestNNClass(Context*, void* object, int32_t nnClass, float score) {
  listOf(object)->bestNNClass = nnClass;
  listOf(object)->bestNNScore = score;
}

// ---- result operations

int32_t assignEntry(Context* context, void* object, const EntryT* entry) {
  Result* result = resultOf(object);
  releaseEntry(context, result->entry);
  if (entry) copyEntry(context, result->entry, *entry);
  return 1;
}

// ---- types

uint32_t listSize() { return sizeof(Results); }
uint32_t resultSize() { return sizeof(Result); }

int32_t listConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  Results* list = listOf(object);
  const QeObjectHeader header = list->header;
  std::memset(list, 0, sizeof *list);
  list->header = header;
  list->bestNNClass = -1;
  list->entries = static_cast<EntryT*>(services(context)->memory->allocateArray(context, sizeof(EntryT), kInitialCapacity));
  if (!list->entries) {
    destroyBase(context, object, QE_UserObjectBase);
    return 0;
  }
  list->capacity = kInitialCapacity;
  for (uint32_t k = 0; k < kInitialCapacity; ++k) resetEntry(list->entries[k]);
  return 1;
}

int32_t listConstructWithParams(Context* context, void* object, const void*, int32_t byteSize) {
  if (byteSize != 0) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  return listConstruct(context, object);
}

void listDestroy(Context* context, void* object) {
  Results* list = listOf(object);
  for (uint32_t k = 0; k < list->count; ++k) releaseEntry(context, list->entries[k]);
  freeBlock(context, list->entries);
  freeBlock(context, list->hull.points);
  destroyBase(context, object, QE_UserObjectBase);
}

int32_t resultConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  resetEntry(resultOf(object)->entry);
  return 1;
}

int32_t resultConstructWithParams(Context* context, void* object, const void*, int32_t byteSize) {
  if (byteSize != 0) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  return resultConstruct(context, object);
}

void resultDestroy(Context* context, void* object) {
  releaseEntry(context, resultOf(object)->entry);
  destroyBase(context, object, QE_UserObjectBase);
}

const void* listInterface(Context*, int32_t id) { return id == QE_IGestureResultsPriv ? QE_INTERFACE_API_TABLE : nullptr; }
const void* resultInterface(Context*, int32_t id) { return id == QE_IGestureResultPriv ? QE_INTERFACE_API_TABLE : nullptr; }

const QeConstructorTable kListConstructors = {listConstruct, nullptr, listConstructWithParams, nullptr};
const QeConstructorTable kResultConstructors = {resultConstruct, nullptr, resultConstructWithParams, nullptr};
const QeMethodTableHeader kListMethods = {listDestroy, descriptorAt(kResultsIndex)};
const QeMethodTableHeader kResultMethods = {resultDestroy, descriptorAt(kResultIndex)};

// ---- C interfaces

template <typename T>
struct Entry {
  Context* context = nullptr;
  T* target = nullptr;
  Entry(_qeReference* engine, _qeReference* reference, int32_t typeId) {
    const QeEngineCoreTable* core = coreTable();
    context = core && engine ? core->getContext(engine, 0) : nullptr;
    if (!context) return;
    void* object = services(context)->references->resolveReference(context, reference);
    if (!object) return;
    if (!isA(context, object, typeId)) {
      report(context, QE_INVALID_OPERATION);
      return;
    }
    target = static_cast<T*>(object);
  }
  explicit operator bool() const { return target != nullptr; }
  void fail(int32_t code, const char* message = nullptr) const {
    services(context)->memory->reportError(context, code, message);
  }
};

using ListEntry = Entry<Results>;
using ResultEntry = Entry<Result>;

_qeReference* handOut(Context* context, void* object) {
  if (!object) return nullptr;
  _qeReference* reference = services(context)->references->newReference(context, object, 0);
  if (!reference) services(context)->types->discardObject(context, object);
  return reference;
}

int32_t listGetCount(_qeReference* engine, _qeReference* reference) {
  ListEntry e(engine, reference, QE_GestureResults);
  return e ? static_cast<int32_t>(e.target->count) : -1;
}

_qeReference* listGetAt(_qeReference* engine, _qeReference* reference, int32_t index) {
  ListEntry e(engine, reference, QE_GestureResults);
  if (!e) return nullptr;
  if (index < 0 || static_cast<uint32_t>(index) >= e.target->count) {
    e.fail(QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  void* result = services(e.context)->types->createObject(e.context, QE_GestureResult);
  if (!result) return nullptr;
  assignEntry(e.context, result, &e.target->entries[index]);
  return handOut(e.context, result);
}

int32_t listGetBestNNClass(_qeReference* engine, _qeReference* reference) {
  ListEntry e(engine, reference, QE_GestureResults);
  if (!e) return -1;
  if (e.target->bestNNClass == -1) e.fail(QE_INVALID_STATE, kNoKnowledge);
  return e.target->bestNNClass;
}

float listGetBestNNScore(_qeReference* engine, _qeReference* reference) {
  ListEntry e(engine, reference, QE_GestureResults);
  if (!e) return -1.0f;
  if (e.target->bestNNClass == -1) {
    e.fail(QE_INVALID_STATE, kNoKnowledge);
    return -1.0f;
  }
  return e.target->bestNNScore;
}

int32_t listGetHullCount(_qeReference* engine, _qeReference* reference) {
  ListEntry e(engine, reference, QE_GestureResults);
  if (!e) return -1;
  return e.target->hull.points ? static_cast<int32_t>(e.target->hull.count) : 0;
}

const float* listGetHullArray(_qeReference* engine, _qeReference* reference) {
  ListEntry e(engine, reference, QE_GestureResults);
  if (!e) return nullptr;
  if (!e.target->hull.points || e.target->hull.count == 0) {
    e.fail(QE_INVALID_STATE, "concave hull has no point.");
    return nullptr;
  }
  return e.target->hull.points;
}

template <int32_t EntryT::*Field>
int32_t resultInt(_qeReference* engine, _qeReference* reference) {
  ResultEntry e(engine, reference, QE_GestureResult);
  return e ? e.target->entry.*Field : -1;
}

float resultScore(_qeReference* engine, _qeReference* reference) {
  ResultEntry e(engine, reference, QE_GestureResult);
  return e ? e.target->entry.combinedScore.share : -1.0f;
}

template <void* EntryT::*Field>
_qeReference* resultSelection(_qeReference* engine, _qeReference* reference) {
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e || !(e.target->entry.*Field)) return nullptr;
  return services(e.context)->references->newReference(e.context, e.target->entry.*Field, 0);
}

int32_t resultLastStroke(_qeReference* engine, _qeReference* reference) {
  ResultEntry e(engine, reference, QE_GestureResult);
  return e ? e.target->entry.firstStroke + e.target->entry.strokeCount - 1 : -1;
}

// The type test first, then the out pointer.
int32_t resultHotSpot(_qeReference* engine, _qeReference* reference, float* point) {
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e) return 0;
  if (!point) {
    e.fail(QE_INVALID_USER_BUFFER);
    return 0;
  }
  point[0] = e.target->entry.hotSpotX;
  point[1] = e.target->entry.hotSpotY;
  return 1;
}

template <int64_t EntryT::*Field>
int32_t resultId(_qeReference* engine, _qeReference* reference, int64_t* id) {
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e) return 0;
  if (!id) {
    e.fail(QE_INVALID_USER_BUFFER);
    return 0;
  }
  *id = e.target->entry.*Field;
  return 1;
}

// The out pointer is tested before anything else.
bool outMissing(_qeReference* engine, const void* out) {
  if (out) return false;
  const QeEngineCoreTable* core = coreTable();
  Context* context = core && engine ? core->getContext(engine, 0) : nullptr;
  if (context) report(context, QE_INVALID_USER_BUFFER);
  return true;
}

template <QeGestureScorePair EntryT::*Field>
int32_t resultPair(_qeReference* engine, _qeReference* reference, QeGestureScorePair* pair) {
  if (outMissing(engine, pair)) return 0;
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e) return 0;
  *pair = e.target->entry.*Field;
  return 1;
}

int32_t resultLength(_qeReference* engine, _qeReference* reference, float* length) {
  if (outMissing(engine, length)) return 0;
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e) return 0;
  *length = e.target->entry.length;
  return 1;
}

int32_t resultActiveAreaId(_qeReference* engine, _qeReference* reference, _qeReference* charset, _qeString* out) {
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e) return 0;
  if (!out) {
    e.fail(QE_INVALID_USER_BUFFER);
    return 0;
  }
  void* to = nullptr;
  if (charset && !(to = services(e.context)->references->resolveReference(e.context, charset))) return 0;
  const char* id = e.target->entry.activeAreaId ? e.target->entry.activeAreaId : "";
  const QeTextView view{id, QE_TEXT_ZERO_TERMINATED, 0};
  void* defaultCharset = services(e.context)->engine->getEngineProperty(e.context, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  return services(e.context)->strings->exportString(e.context, &view, defaultCharset, out, to);
}

int32_t resultNNClass(_qeReference* engine, _qeReference* reference) {
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e) return -1;
  if (e.target->entry.nnClass == -1) e.fail(QE_INVALID_STATE, kNoKnowledge);
  return e.target->entry.nnClass;
}

float resultNNScore(_qeReference* engine, _qeReference* reference) {
  ResultEntry e(engine, reference, QE_GestureResult);
  if (!e) return -1.0f;
  if (e.target->entry.nnClass == -1) {
    e.fail(QE_INVALID_STATE, kNoKnowledge);
    return -1.0f;
  }
  return e.target->entry.nnScore;
}

}  // namespace

const QeClassRecord kResultsClass = {listSize, &kListMethods, &kListConstructors, listInterface, nullptr, nullptr};
const QeClassRecord kResultClass = {resultSize, &kResultMethods, &kResultConstructors, resultInterface, nullptr, nullptr};
const QeGestureResultsFunctions kResultsFunctions = {clearEntries, addEntry,      entryCount, entryAt,
                                                     hullPoints,   setHullPoints, normalize,  setBestNNClass};
const QeGestureResultFunctions kResultFunctions = {assignEntry};
const QeIGestureResultsPriv kResultsApi = {listGetCount,       listGetAt,        listGetBestNNClass,
                                           listGetBestNNScore, listGetHullCount, listGetHullArray};
const QeIGestureResultPriv kResultApi = {
    resultInt<&EntryT::intent>,
    resultInt<&EntryT::type>,
    resultInt<&EntryT::geometry>,
    resultScore,
    resultSelection<&EntryT::selection>,
    resultSelection<&EntryT::beforeSelection>,
    resultSelection<&EntryT::afterSelection>,
    resultInt<&EntryT::firstStroke>,
    resultLastStroke,
    resultHotSpot,
    resultId<&EntryT::deviceId>,
    resultId<&EntryT::pointerId>,
    resultPair<&EntryT::geometryScore>,
    resultPair<&EntryT::selectionScore>,
    resultPair<&EntryT::combinedScore>,
    resultLength,
    resultActiveAreaId,
    resultNNClass,
    resultNNScore,
};

}  // namespace gesture
