// The ink's derived-property store (QE_InkDerivedProperties, 3166): values computed per stroke and per tag on
// first read, cached in two hash tables of pool cells, and dropped or marked stale as the ink changes. Ink
// changes only queue what they touch; every read applies the queue first.
#include "ink_object.h"
#include "ink_store.h"
#include "intervals.h"
#include "qe/text.h"
#include "tables.h"

namespace ink {
namespace {

constexpr uint32_t kCellSize = 8, kCellsPerPage = 512, kMaxCells = 512, kFirstBuckets = 16;

DerivedProperties* storeOf(void* object) { return static_cast<DerivedProperties*>(object); }
uint8_t* valueOf(ValueEntry* entry) { return reinterpret_cast<uint8_t*>(entry) + sizeof(ValueEntry); }

DerivedProperties::Definition* findDefinition(DerivedProperties* store, int32_t propertyId) {
  for (uint32_t k = 0; k < store->definitionCount; ++k)
    if (store->definitions[k].record->propertyId == propertyId) return &store->definitions[k];
  return nullptr;
}

uint32_t hashOf(Context* context, const void* bytes, uint32_t size, int32_t propertyId) {
  const QeHasher* hasher = services(context)->hashing->getHasher(context, 0);
  QeHashState state;
  hasher->start(&state);
  hasher->add(&state, bytes, size);
  const uint8_t id[2] = {static_cast<uint8_t>(propertyId), static_cast<uint8_t>(propertyId >> 8)};
  hasher->add(&state, id, 2);
  return hasher->finish(&state);
}

uint32_t hashOfEntry(Context* context, const ValueTable& table, const ValueEntry* e, bool tag) {
  (void)table;
  return tag ? hashOf(context, &e->segment, sizeof e->segment, e->propertyId)
             : hashOf(context, e->key, sizeof e->key, e->propertyId);
}

bool ensureBuckets(Context* context, ValueTable& table) {
  if (table.buckets) return true;
  const int32_t saved = errorCode(context);
  table.buckets = static_cast<ValueEntry**>(allocate(context, sizeof(ValueEntry*) * kFirstBuckets));
  if (!table.buckets) {
    services(context)->memory->reportError(context, saved, nullptr);
    return false;
  }
  std::memset(table.buckets, 0, sizeof(ValueEntry*) * kFirstBuckets);
  table.bucketCount = kFirstBuckets;
  table.threshold = kFirstBuckets * 3 / 4;
  return true;
}

// Doubles the table when it holds more than its threshold; a table that cannot grow keeps its size.
void growIfNeeded(Context* context, ValueTable& table, bool tag) {
  if (table.entryCount <= table.threshold) return;
  const uint32_t count = table.bucketCount * 2;
  const int32_t saved = errorCode(context);
  auto* buckets = static_cast<ValueEntry**>(allocate(context, sizeof(ValueEntry*) * count));
  if (!buckets) {
    services(context)->memory->reportError(context, saved, nullptr);
    return;
  }
  std::memset(buckets, 0, sizeof(ValueEntry*) * count);
  for (uint32_t b = 0; b < table.bucketCount; ++b)
    for (ValueEntry* e = table.buckets[b]; e;) {
      ValueEntry* next = e->next;
      const uint32_t at = hashOfEntry(context, table, e, tag) & (count - 1);
      e->next = buckets[at];
      buckets[at] = e;
      e = next;
    }
  release(context, table.buckets);
  table.buckets = buckets;
  table.bucketCount = count;
  table.threshold = count * 3 / 4;
}

void giveUp(Context* context, DerivedProperties* store, ValueEntry* entry) {
  // A block whose init never succeeded has nothing to release.
  if (const DerivedProperties::Definition* d = findDefinition(store, entry->propertyId))
    if (d->record->release && entry->initialised) d->record->release(context, valueOf(entry), d->provider);
  freeCells(&store->values, entry, entry->cells);
}

// Unlinks and gives up every entry of the table that `match` selects.
template <typename Match>
void dropWhere(Context* context, DerivedProperties* store, ValueTable& table, Match match) {
  ValueEntry* removed = nullptr;
  for (uint32_t b = 0; b < table.bucketCount; ++b)
    for (ValueEntry** link = &table.buckets[b]; *link;) {
      ValueEntry* e = *link;
      if (!match(e)) {
        link = &e->next;
        continue;
      }
      *link = e->next;
      --table.entryCount;
      e->next = removed;
      removed = e;
    }
  while (removed) {
    ValueEntry* next = removed->next;
    giveUp(context, store, removed);
    removed = next;
  }
}

bool listed(const int32_t* ids, uint32_t count, int32_t id) {
  if (!count) return true;
  for (uint32_t k = 0; k < count; ++k)
    if (ids[k] == id) return true;
  return false;
}

// The interval a stroke key stands for.
void intervalOfKey(const uint8_t key[10], Bound* from, Bound* to) {
  auto word = [&](int i) { return static_cast<uint32_t>(key[2 * i] | key[2 * i + 1] << 8); };
  const uint32_t stroke = word(0) << 16 | word(1);
  const bool fromIn = word(2) & 1, toIn = word(3) & 1;
  const uint32_t fromPoint = word(2) >> 1, toPoint = word(3) >> 1;
  const uint8_t fromFraction = key[9], toFraction = key[8];
  uint8_t fromKind = fromIn ? QE_INK_START_INCLUSIVE : QE_INK_START_EXCLUSIVE;
  uint8_t toKind = toIn ? QE_INK_END_INCLUSIVE : QE_INK_END_EXCLUSIVE;
  if (!fromIn && !toIn && fromPoint == toPoint && fromFraction == toFraction) fromKind = toKind = QE_INK_EMPTY;
  *from = makeBound(stroke, fromPoint, fromFraction, fromKind);
  *to = makeBound(stroke, toPoint, toFraction, toKind);
}

const InkSegment* segmentRanges(Context* context, void* segment, uint32_t* count) {
  const InkSegment* ranges = nullptr;
  *count = 0;
  if (segment) methodsOf<IntervalsMethods>(segment)->getSegments(context, segment, &ranges, count);
  return ranges;
}

void markStaleInRanges(Context* context, DerivedProperties* store, const InkSegment* ranges, uint32_t count,
                       const int32_t* ids, uint32_t idCount) {
  for (uint32_t b = 0; b < store->tags.bucketCount; ++b)
    for (ValueEntry* e = store->tags.buckets[b]; e; e = e->next) {
      if (e->stale || !listed(ids, idCount, e->propertyId)) continue;
      uint32_t n = 0;
      const InkSegment* own = segmentRanges(context, e->segment, &n);
      if (intersectsIntervals(own, n, ranges, count)) e->stale = 1;
    }
  for (uint32_t b = 0; b < store->strokes.bucketCount; ++b)
    for (ValueEntry* e = store->strokes.buckets[b]; e; e = e->next) {
      if (e->stale || !listed(ids, idCount, e->propertyId)) continue;
      Bound from, to;
      intervalOfKey(e->key, &from, &to);
      if (intersectsInterval(ranges, count, from, to)) e->stale = 1;
    }
}

void dropValuesInRanges(Context* context, DerivedProperties* store, const InkSegment* ranges, uint32_t count) {
  dropWhere(context, store, store->tags, [&](ValueEntry* e) {
    uint32_t n = 0;
    const InkSegment* own = segmentRanges(context, e->segment, &n);
    return intersectsIntervals(own, n, ranges, count) != 0;
  });
  dropWhere(context, store, store->strokes, [&](ValueEntry* e) {
    Bound from, to;
    intervalOfKey(e->key, &from, &to);
    return intersectsInterval(ranges, count, from, to) != 0;
  });
}

// A stroke entry goes when a cut falls strictly inside it.
void dropStrokeValuesAtBounds(Context* context, DerivedProperties* store, const Bound* bounds, uint32_t count) {
  dropWhere(context, store, store->strokes, [&](ValueEntry* e) {
    Bound from, to;
    intervalOfKey(e->key, &from, &to);
    for (uint32_t k = 0; k < count; ++k)
      if (from < bounds[k] && bounds[k] < to) return true;
    return false;
  });
}

void flushPending(Context* context, DerivedProperties* store) {
  if (store->pendingDrop.count) {
    dropValuesInRanges(context, store, store->pendingDrop.segments, store->pendingDrop.count);
    store->pendingDrop.count = 0;
  }
  if (store->chopCount) {
    dropStrokeValuesAtBounds(context, store, store->chopBounds, store->chopCount);
    store->chopCount = 0;
  }
  if (store->pendingStale.count) {
    markStaleInRanges(context, store, store->pendingStale.segments, store->pendingStale.count, nullptr, 0);
    store->pendingStale.count = 0;
  }
}

// The entry of (key, property) in the table, made (stale, initialised) when missing; null when it cannot be.
template <typename Same>
ValueEntry* entryFor(Context* context, DerivedProperties* store, ValueTable& table, bool tag, uint32_t hash,
                     const DerivedProperties::Definition& d, Same same, void (*fill)(ValueEntry*, const void*),
                     const void* key) {
  if (!ensureBuckets(context, table)) return nullptr;
  for (ValueEntry* e = table.buckets[hash & (table.bucketCount - 1)]; e; e = e->next)
    if (e->propertyId == static_cast<uint16_t>(d.record->propertyId) && same(e)) return e;
  const uint32_t cells = static_cast<uint32_t>((sizeof(ValueEntry) + d.record->valueSize + kCellSize - 1) / kCellSize);
  if (cells > kMaxCells) return nullptr;
  const int32_t saved = errorCode(context);
  auto* e = static_cast<ValueEntry*>(allocateCells(context, &store->values, cells));
  if (!e) {
    services(context)->memory->reportError(context, saved, nullptr);
    return nullptr;
  }
  std::memset(static_cast<void*>(e), 0, sizeof(ValueEntry) + d.record->valueSize);
  fill(e, key);
  e->propertyId = static_cast<uint16_t>(d.record->propertyId);
  e->cells = static_cast<uint8_t>(cells > 255 ? 255 : cells);
  e->stale = 1;
  e->initialised = 0;
  const uint32_t at = hash & (table.bucketCount - 1);
  e->next = table.buckets[at];
  table.buckets[at] = e;
  ++table.entryCount;
  growIfNeeded(context, table, tag);
  return e;
}

// Init runs once per entry; a failed init leaves no entry behind, so that the next read runs it again.
bool initialise(Context* context, DerivedProperties* store, ValueTable& table, ValueEntry* e,
                const DerivedProperties::Definition& d) {
  if (e->initialised) return true;
  if (d.record->init && !d.record->init(context, valueOf(e), d.provider)) {
    dropWhere(context, store, table, [&](ValueEntry* x) { return x == e; });
    return false;
  }
  e->initialised = 1;
  return true;
}

// A one-item accessor over a stroke.
uint32_t oneCount(Context*, void*) { return 1; }
void* oneItem(Context*, void* item, uint32_t, uint8_t* handedOver) {
  if (handedOver) *handedOver = 0;
  return item;
}
const StrokeSetImpl kOneItem = {oneCount, oneItem};

// The items of a segment's slices, as the ink shows them (views made for the call are handed over).
struct SegmentItems {
  Ink* ink;
  StrokeSlices slices;
};
uint32_t sliceCount(Context*, void* set) { return static_cast<SegmentItems*>(set)->slices.count; }
void* sliceItem(Context* context, void* set, uint32_t index, uint8_t* handedOver) {
  auto* s = static_cast<SegmentItems*>(set);
  uint8_t created = 0;
  void* item = Ink_getItemForRange(context, s->ink, &s->slices.slices[index], &created, nullptr);
  if (handedOver) *handedOver = created;
  return item;
}
const StrokeSetImpl kSegmentItems = {sliceCount, sliceItem};

void fillStrokeKey(ValueEntry* e, const void* key) { std::memcpy(e->key, key, sizeof e->key); }
void fillSegment(ValueEntry* e, const void* segment) { e->segment = const_cast<void*>(segment); }

// ---- methods

void* getInk(Context*, DerivedProperties* store) { return store->ink; }

// A client's registration (owned) brings its record, which the store frees with it.
void dropDefinition(Context* context, DerivedProperties::Definition& definition) {
  if (!definition.owned) return;
  drop(context, definition.provider);
  release(context, const_cast<DerivedPropertyRecord*>(definition.record));
}

int32_t unregisterProperty(Context* context, DerivedProperties* store, int32_t propertyId) {
  DerivedProperties::Definition* d = findDefinition(store, propertyId);
  if (!d) {
    services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "no derived property is registered at %d.",
                                           propertyId);
    return 0;
  }
  const auto ofId = [&](ValueEntry* e) { return e->propertyId == static_cast<uint16_t>(propertyId); };
  dropWhere(context, store, store->tags, ofId);
  dropWhere(context, store, store->strokes, ofId);
  const uint32_t k = static_cast<uint32_t>(d - store->definitions);
  dropDefinition(context, store->definitions[k]);
  std::memmove(store->definitions + k, store->definitions + k + 1,
               sizeof *store->definitions * (store->definitionCount - k - 1));
  --store->definitionCount;
  return 1;
}

// Registering an id again replaces the old registration and its values.
int32_t registerProperty(Context* context, DerivedProperties* store, const DerivedPropertyRecord* record,
                         void* provider, uint8_t owned) {
  if (findDefinition(store, record->propertyId)) {
    unregisterProperty(context, store, record->propertyId);
    clearError(context);
  }
  if (!growArray(context, store->definitions, store->definitionCapacity, store->definitionCount + 1)) return 0;
  store->definitions[store->definitionCount++] = {record, provider, owned};
  return 1;
}

const void* getStrokePropertyByKey(Context* context, DerivedProperties* store, void* stroke, const uint8_t key[10],
                                   int32_t propertyId) {
  DerivedProperties::Definition* d = findDefinition(store, propertyId);
  if (!d) return nullptr;
  const DerivedProperties::Definition definition = *d;
  flushPending(context, store);
  const uint32_t hash = hashOf(context, key, 10, propertyId);
  ValueEntry* e = entryFor(
      context, store, store->strokes, false, hash, definition,
      [&](const ValueEntry* x) { return std::memcmp(x->key, key, 10) == 0; }, fillStrokeKey, key);
  if (!e || !initialise(context, store, store->strokes, e, definition)) return nullptr;
  if (!e->stale) return valueOf(e);
  const DerivedPropertyRecord* r = definition.record;
  int32_t ok = 0;
  if (r->stroke)
    ok = r->stroke(context, stroke, valueOf(e), store, definition.provider);
  else if (r->aggregate)
    ok = r->aggregate(context, stroke, &kOneItem, valueOf(e), -1, store, definition.provider);
  if (!ok) return nullptr;
  e->stale = 0;
  return valueOf(e);
}

const void* getStrokeProperty(Context* context, DerivedProperties* store, void* stroke, int32_t propertyId) {
  Ink* ink = static_cast<Ink*>(store->ink);
  uint8_t key[10];
  if (!ink || !findDefinition(store, propertyId)) return nullptr;
  const int32_t saved = errorCode(context);
  if (!Ink_getStrokeIdImpl(context, ink, stroke, key)) {
    services(context)->memory->reportError(context, saved, nullptr);
    return nullptr;
  }
  return getStrokePropertyByKey(context, store, stroke, key, propertyId);
}

const void* getTagProperty(Context* context, DerivedProperties* store, int64_t tagId, int32_t propertyId) {
  DerivedProperties::Definition* d = findDefinition(store, propertyId);
  if (!d) return nullptr;
  const DerivedProperties::Definition definition = *d;
  const DerivedPropertyRecord* r = definition.record;
  if (!r->aggregate && !r->tag) {
    report(context, QE_INVALID_OPERATION);
    return nullptr;
  }
  Ink* ink = static_cast<Ink*>(store->ink);
  TagRecord* tag = ink ? kRangeIndexOps.findTag(context, ink->rangeIndex, tagId) : nullptr;
  if (!tag || !tag->segment) return nullptr;
  flushPending(context, store);
  void* segment = tag->segment;
  const uint32_t hash = hashOf(context, &segment, sizeof segment, propertyId);
  ValueEntry* e = entryFor(
      context, store, store->tags, true, hash, definition,
      [&](const ValueEntry* x) { return x->segment == segment && x->tagId == tagId; },
      fillSegment, segment);
  if (!e) return nullptr;
  e->tagId = tagId;
  if (!initialise(context, store, store->tags, e, definition)) return nullptr;
  if (!e->stale) return valueOf(e);
  int32_t ok = 0;
  // A property with its own tag function uses it before the aggregate over the tag's strokes.
  if (r->tag) {
    ok = r->tag(context, segment, valueOf(e), tagId, store, definition.provider);
  } else {
    // The tag's strokes: the item the ink shows for each slice of its segment.
    uint32_t n = 0;
    const InkSegment* ranges = segmentRanges(context, segment, &n);
    SegmentItems set{ink, {}};
    ok = appendStrokeSlices(context, ranges, n, &set.slices) &&
         r->aggregate(context, &set, &kSegmentItems, valueOf(e), tagId, store, definition.provider);
    release(context, set.slices.slices);
  }
  if (!ok) return nullptr;
  e->stale = 0;
  return valueOf(e);
}

// ---- change listener

void attached(Context*, void* self, void* ink) { storeOf(self)->ink = ink; }
void detached(Context*, void* self, void*) { storeOf(self)->ink = nullptr; }

void postErase(Context* c, void* self, void*, int32_t result, void* segment) {
  if (!result) return;
  DerivedProperties* store = storeOf(self);
  uint32_t n = 0;
  const InkSegment* ranges = segmentRanges(c, segment, &n);
  const int32_t saved = errorCode(c);
  if (!addIntervals(c, &store->pendingDrop, ranges, n)) {
    services(c)->memory->reportError(c, saved, nullptr);
    dropValuesInRanges(c, store, ranges, n);
  }
}

void postChop(Context* c, void* self, void*, int32_t result, const void* cuts, void*) {
  const auto* list = static_cast<const BoundList*>(cuts);
  if (!result || !list || !list->count) return;
  DerivedProperties* store = storeOf(self);
  const int32_t saved = errorCode(c);
  if (!growArray(c, store->chopBounds, store->chopCapacity, store->chopCount + list->count)) {
    services(c)->memory->reportError(c, saved, nullptr);
    dropStrokeValuesAtBounds(c, store, list->bounds, list->count);
    return;
  }
  std::memcpy(store->chopBounds + store->chopCount, list->bounds, sizeof(Bound) * list->count);
  store->chopCount += list->count;
}

void postTransform(Context* c, void* self, void*, int32_t success, void* segment, const double*) {
  if (!success) return;
  DerivedProperties* store = storeOf(self);
  uint32_t n = 0;
  const InkSegment* ranges = segmentRanges(c, segment, &n);
  const int32_t saved = errorCode(c);
  if (!addIntervals(c, &store->pendingStale, ranges, n)) {
    services(c)->memory->reportError(c, saved, nullptr);
    markStaleInRanges(c, store, ranges, n, nullptr, 0);
  }
}

constexpr ChangeListenerTable makeListener() {
  ChangeListenerTable t{};
  t.attached = attached;
  t.detached = detached;
  t.postErase = postErase;
  t.postChop = postChop;
  t.postTransform = postTransform;
  return t;
}
const ChangeListenerTable kListener = makeListener();

// ---- built-in properties 0 (ink length) and 1 (extent)

int32_t lengthOfSet(Context* context, void* set, const StrokeSetImpl* functions, void* value, int64_t, void*, void*) {
  float* sum = static_cast<float*>(value);
  *sum = 0;
  const uint32_t n = functions->getCount(context, set);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t handedOver = 0;
    void* item = functions->getAt(context, set, i, &handedOver);
    if (!item) return 0;
    float length = 0;
    items(context)->getItemLength(context, item, &length);
    *sum += length;
    if (handedOver) services(context)->types->discardObject(context, item);
  }
  return 1;
}
int32_t lengthOfStroke(Context* context, void* item, void* value, void*, void*) {
  items(context)->getItemLength(context, item, static_cast<float*>(value));
  return 1;
}

int32_t extentOfSet(Context* context, void* set, const StrokeSetImpl* functions, void* value, int64_t, void*, void*) {
  auto* box = static_cast<_qeExtent*>(value);
  *box = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
  const uint32_t n = functions->getCount(context, set);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t handedOver = 0;
    void* item = functions->getAt(context, set, i, &handedOver);
    if (!item) return 0;
    _qeExtent e;
    items(context)->getItemExtent(context, item, &e);
    if (!(box->xMin < e.xMin)) box->xMin = e.xMin;
    if (!(box->yMin < e.yMin)) box->yMin = e.yMin;
    if (box->xMax < e.xMax) box->xMax = e.xMax;
    if (box->yMax < e.yMax) box->yMax = e.yMax;
    if (handedOver) services(context)->types->discardObject(context, item);
  }
  return 1;
}
int32_t extentOfStroke(Context* context, void* item, void* value, void*, void*) {
  items(context)->getItemExtent(context, item, static_cast<_qeExtent*>(value));
  return 1;
}

// ---- object

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  DerivedProperties* store = storeOf(object);
  store->ink = nullptr;
  store->definitions = nullptr;
  store->definitionCount = store->definitionCapacity = 0;
  initPool(&store->values, kCellSize, kCellsPerPage);
  store->tags = {};
  store->strokes = {};
  initIntervals(&store->pendingDrop);
  initIntervals(&store->pendingStale);
  store->chopBounds = nullptr;
  store->chopCount = store->chopCapacity = 0;
  if (registerProperty(context, store, &kInkLengthProperty, nullptr, 0) &&
      registerProperty(context, store, &kInkExtentProperty, nullptr, 0))
    return 1;
  release(context, store->definitions);
  destroyBase(context, object, QE_UserObjectBase);
  return 0;
}

void destroy(Context* context, void* object) {
  DerivedProperties* store = storeOf(object);
  if (store->ink) {
    Ink* ink = static_cast<Ink*>(store->ink);
    store->ink = nullptr;
    Ink_removeChangeListener(context, ink, object);
  }
  const auto all = [](ValueEntry*) { return true; };
  dropWhere(context, store, store->tags, all);
  dropWhere(context, store, store->strokes, all);
  for (uint32_t k = 0; k < store->definitionCount; ++k) dropDefinition(context, store->definitions[k]);
  release(context, store->definitions);
  store->definitions = nullptr;
  release(context, store->tags.buckets);
  release(context, store->strokes.buckets);
  destroyPool(context, &store->values);
  freeIntervals(context, &store->pendingDrop);
  freeIntervals(context, &store->pendingStale);
  release(context, store->chopBounds);
  destroyBase(context, object, QE_UserObjectBase);
}

const void* interfaceOf(Context*, int32_t id) { return id == QE_ZOreChangeListener ? &kListener : nullptr; }
uint32_t size() { return sizeof(DerivedProperties); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const DerivedPropertiesMethods kMethods = {destroy,          descriptorAt(kDerivedPropertiesIndex),
                                           getInk,           registerProperty,
                                           unregisterProperty, getTagProperty,
                                           getStrokeProperty, getStrokePropertyByKey};

}  // namespace

void DerivedProperties_dropTagValues(Context* context, void* object, void* segment) {
  if (!object || !segment) return;
  DerivedProperties* store = storeOf(object);
  dropWhere(context, store, store->tags, [&](ValueEntry* e) { return e->segment == segment; });
}

const DerivedPropertyRecord kInkLengthProperty = {0, 4, lengthOfSet, lengthOfStroke, nullptr, nullptr, nullptr};
const DerivedPropertyRecord kInkExtentProperty = {1, 16, extentOfSet, extentOfStroke, nullptr, nullptr, nullptr};

const QeClassRecord kDerivedPropertiesClass = {size, &kMethods, &kConstructors, interfaceOf, nullptr, nullptr};

}  // namespace ink
