// The tag iterator: walks, in ascending order, the ids of the tags a query found. It follows its ink as a change
// listener and becomes invalid when the ink changes under it, except for its own removals and data updates.
#include <algorithm>

#include "api.h"
#include "ink_store.h"

namespace ink {
namespace {

struct TagIterator {
  QeObjectHeader header;
  Ink* ink;  // held; null once invalid
  int64_t removing;
  uint8_t ownChange;
  uint32_t digest;
  uint32_t position;
  int64_t* ids;  // ascending
  uint32_t count;
  int32_t current;  // index into ids, -1 at the end
};

TagIterator* iter(void* o) { return static_cast<TagIterator*>(o); }
const TagIterator* iter(const void* o) { return static_cast<const TagIterator*>(o); }

// Equal queries give equal digests; the category is not part of it.
uint32_t digestOf(Context* c, const TagQuery* q) {
  const Hasher* h = hasher(c);
  HashState state;
  h->start(&state);
  unsigned char id[8];
  for (int k = 0; k < 8; ++k) id[k] = static_cast<unsigned char>(static_cast<uint64_t>(q->tagId) >> (8 * k));
  h->add(&state, id, 8);
  if (q->name) h->add(&state, q->name, static_cast<uint32_t>(std::strlen(q->name)));
  if (q->intervals) {
    const InkSegment* segments = nullptr;
    uint32_t n = 0;
    intervalsOf(c, q->intervals, &segments, &n);
    for (uint32_t i = 0; i < n; ++i) {
      unsigned char bytes[16];
      uint64_t from, to;
      std::memcpy(&from, &segments[i].from, 8);
      std::memcpy(&to, &segments[i].to, 8);
      for (int k = 0; k < 8; ++k) {
        bytes[k] = static_cast<unsigned char>(from >> (8 * k));
        bytes[8 + k] = static_cast<unsigned char>(to >> (8 * k));
      }
      h->add(&state, bytes, 16);
    }
  }
  unsigned char mode[4];
  for (int k = 0; k < 4; ++k) mode[k] = static_cast<unsigned char>(q->relation >> (8 * k));
  h->add(&state, mode, 4);
  return h->finish(&state);
}

void invalidate(Context* c, TagIterator* t) {
  if (t->ink) {
    Ink* ink = t->ink;
    t->ink = nullptr;
    inkMethods(ink)->removeListener(c, ink, t);
    drop(c, ink);
  }
  t->current = -1;
  t->count = 0;
}

// ---- methods

int32_t equals(Context*, const void* a, const void* b) {
  return iter(a)->digest == iter(b)->digest && iter(a)->position == iter(b)->position;
}
int32_t isAtEnd(Context*, const void* o) { return iter(o)->current < 0; }
int32_t next(Context*, void* o) {
  TagIterator* t = iter(o);
  if (t->current < 0) return 0;
  ++t->current;
  if (static_cast<uint32_t>(t->current) >= t->count) t->current = -1;
  ++t->position;
  return 1;
}
uint32_t count(Context*, const void* o) { return iter(o)->count; }
int32_t isValid(Context*, const void* o) { return iter(o)->ink && iter(o)->current >= 0; }
int64_t getId(Context*, const void* o) { return iter(o)->current >= 0 ? iter(o)->ids[iter(o)->current] : -1; }

// The current tag's record; none once the tag is gone (after the iterator's own removal).
TagRecord* record(Context* c, const void* o) {
  const TagIterator* t = iter(o);
  if (!t->ink || t->current < 0) return nullptr;
  TagRecord* r = kRangeIndexOps.findTag(c, t->ink->rangeIndex, t->ids[t->current]);
  if (!r || !r->name) {
    report(c, QE_NO_SUCH_ELEMENT);
    return nullptr;
  }
  return r;
}
const char* getName(Context* c, const void* o) {
  const TagRecord* r = record(c, o);
  return r ? r->name : nullptr;
}
void* getSegment(Context* c, const void* o) {
  const TagRecord* r = record(c, o);
  return r ? r->segment : nullptr;
}
int32_t getCategory(Context* c, const void* o, int32_t* out) {
  const TagRecord* r = record(c, o);
  if (!r) return 0;
  *out = static_cast<int32_t>(r->category);
  return 1;
}
void* getData(Context* c, const void* o) {
  const TagIterator* t = iter(o);
  return t->ink && t->current >= 0 ? Ink_getTagDataImpl(c, t->ink, t->ids[t->current]) : nullptr;
}
int32_t setData(Context* c, void* o, void* data) {
  TagIterator* t = iter(o);
  if (!t->ink || t->current < 0) return 0;
  t->ownChange = 1;
  const int32_t result = Ink_setTagData(c, t->ink, t->ids[t->current], data);
  t->ownChange = 0;
  return result;
}
int32_t removeCurrent(Context* c, void* o) {
  TagIterator* t = iter(o);
  const int64_t id = getId(c, o);
  if (id < 0 || !t->ink) {
    t->removing = -1;
    return 1;
  }
  t->removing = id;
  if (!Ink_deleteTagImpl(c, t->ink, id)) return 0;
  t->removing = -1;
  return 1;
}
int32_t rewind(Context*, void* o) {
  TagIterator* t = iter(o);
  if (!t->ink) return 0;
  t->current = t->count ? 0 : -1;
  t->position = 0;
  return 1;
}

void destroy(Context* c, void* o) {
  TagIterator* t = iter(o);
  invalidate(c, t);
  release(c, t->ids);
  t->ids = nullptr;
  destroyBase(c, o, QE_IteratorBase);
}

struct TagIteratorMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  int32_t (*equals)(Context*, const void*, const void*);
  int32_t (*isAtEnd)(Context*, const void*);
  int32_t (*next)(Context*, void*);
  uint32_t (*count)(Context*, const void*);
  int32_t (*remove)(Context*, void*);
  int32_t (*isValid)(Context*, const void*);
  int64_t (*getId)(Context*, const void*);
  const char* (*getName)(Context*, const void*);
  void* (*getSegment)(Context*, const void*);
  void* (*getData)(Context*, const void*);
  int32_t (*setData)(Context*, void*, void*);
  int32_t (*getCategory)(Context*, const void*, int32_t*);
  int32_t (*rewind)(Context*, void*);
};
const TagIteratorMethods kMethods = {destroy, descriptorAt(kTagIteratorIndex), equals,   isAtEnd,    next,
                                     count,   removeCurrent,                   isValid,  getId,      getName,
                                     getSegment, getData,                      setData,  getCategory, rewind};
const TagIteratorMethods* methods(const void* o) { return methodsOf<TagIteratorMethods>(o); }

// ---- following the ink

void invalidateOnSuccess(Context* c, void* o, int32_t success) {
  if (success) invalidate(c, iter(o));
}
ChangeListenerTable makeListenerTable() {
  ChangeListenerTable t{};
  t.postAddStroke = [](Context* c, void* o, void*, int32_t ok, uint32_t, uint32_t) { invalidateOnSuccess(c, o, ok); };
  t.postErase = [](Context* c, void* o, void*, int32_t ok, void*) { invalidateOnSuccess(c, o, ok); };
  t.postChop = [](Context* c, void* o, void*, int32_t ok, const void*, void*) { invalidateOnSuccess(c, o, ok); };
  t.postTransform = [](Context* c, void* o, void*, int32_t ok, void*, const double*) { invalidateOnSuccess(c, o, ok); };
  t.postRemoveStroke = [](Context* c, void* o, void*, uint32_t, void*) { invalidate(c, iter(o)); };
  t.postUnerase = [](Context* c, void* o, void*, int32_t ok, void*) { invalidateOnSuccess(c, o, ok); };
  t.postUnchop = [](Context* c, void* o, void*, int32_t ok, const void*, void*) { invalidateOnSuccess(c, o, ok); };
  t.postAddTag = [](Context* c, void* o, void*, int32_t ok, int64_t, const void*, uint8_t, uint8_t) {
    invalidateOnSuccess(c, o, ok);
  };
  t.postUpdateTag = [](Context* c, void* o, void*, int32_t ok, int64_t, const void*, void*, uint8_t, int32_t) {
    invalidateOnSuccess(c, o, ok && !iter(o)->ownChange);
  };
  t.preDeleteTag = [](Context*, void* o, void*, int64_t id, const void*) { iter(o)->ownChange = id == iter(o)->removing; };
  t.postDeleteTag = [](Context* c, void* o, void*, int32_t ok, int64_t, const char*, void*, void*, int32_t) {
    const bool own = iter(o)->ownChange;
    iter(o)->ownChange = 0;
    invalidateOnSuccess(c, o, ok && !own);
  };
  return t;
}
const ChangeListenerTable kListener = makeListenerTable();

const void* getInterface(Context*, int32_t id) { return id == QE_ZOreChangeListener ? &kListener : nullptr; }

// ---- creation: {ink, query, the ids the query found}

int32_t construct(Context* c, void* o, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeInkTagIteratorParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeInkTagIteratorParameters*>(parameters);
  auto* ink = static_cast<Ink*>(block->ink);
  const auto* query = static_cast<const TagQuery*>(block->query);
  const auto* found = static_cast<const IdSet*>(block->result);
  if (!isA(c, ink, QE_Ink) || !query || !found) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(c, o, QE_IteratorBase)) return 0;
  TagIterator* t = iter(o);
  t->ink = nullptr;
  t->ids = nullptr;
  t->count = 0;
  t->current = -1;
  t->removing = -1;
  t->ownChange = 0;
  t->position = 0;
  t->digest = digestOf(c, query);
  if (found->count) {
    t->ids = static_cast<int64_t*>(services(c)->memory->allocateArray(c, sizeof(int64_t), found->count));
    if (!t->ids) {
      destroy(c, o);
      return 0;
    }
    std::memcpy(t->ids, found->ids, sizeof(int64_t) * found->count);
    std::sort(t->ids, t->ids + found->count);
    t->count = static_cast<uint32_t>(std::unique(t->ids, t->ids + found->count) - t->ids);
    t->current = 0;
  }
  t->ink = static_cast<Ink*>(hold(c, ink));
  if (!t->ink || !inkMethods(ink)->addListener(c, ink, o, 1, 0)) {
    if (t->ink) drop(c, t->ink);
    t->ink = nullptr;
    destroy(c, o);
    return 0;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(TagIterator); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- QE_ZOreTagIteratorPriv

bool enter(_qeReference* engine, _qeReference* reference, Target& t) { return enterType(engine, reference, QE_InkTagIterator, t); }
// The accessors need a current tag of a valid iterator.
bool current(_qeReference* engine, _qeReference* reference, Target& t) {
  if (!enter(engine, reference, t)) return false;
  if (methods(t.object)->isValid(t.context, t.object)) return true;
  report(t.context, QE_NO_SUCH_ELEMENT);
  return false;
}

int32_t apiIsAtEnd(_qeReference* engine, _qeReference* reference) {
  Target t;
  if (!enter(engine, reference, t)) return -1;
  return !methods(t.object)->isValid(t.context, t.object) || methods(t.object)->isAtEnd(t.context, t.object);
}
int32_t apiNext(_qeReference* engine, _qeReference* reference) {
  Target t;
  return current(engine, reference, t) ? methods(t.object)->next(t.context, t.object) : 0;
}
int32_t apiEquals(_qeReference* engine, _qeReference* a, _qeReference* b) {
  Context* c = entryContext(engine);
  if (!c) return -1;
  auto resolve = [&](_qeReference* r, void** out) {
    *out = nullptr;
    if (!r) return true;
    void* o = services(c)->references->resolveReference(c, r);
    if (!o) return false;
    if (!isA(c, o, QE_InkTagIterator)) {
      report(c, QE_INVALID_OBJECT);
      return false;
    }
    *out = o;
    return true;
  };
  void *x, *y;
  if (!resolve(a, &x) || !resolve(b, &y)) return -1;
  if (x == y) return 1;
  // A null iterator and one at its end are alike.
  const bool xEnd = !x || !methods(x)->isValid(c, x), yEnd = !y || !methods(y)->isValid(c, y);
  if (xEnd || yEnd) return xEnd && yEnd;
  return methods(x)->equals(c, x, y);
}
int32_t apiRemove(_qeReference* engine, _qeReference* reference) {
  Target t;
  return current(engine, reference, t) ? methods(t.object)->remove(t.context, t.object) : 0;
}
int64_t apiGetId(_qeReference* engine, _qeReference* reference) {
  Target t;
  return current(engine, reference, t) ? methods(t.object)->getId(t.context, t.object) : -1;
}
int32_t apiGetName(_qeReference* engine, _qeReference* reference, _qeReference* charset, _qeString* out) {
  Target t;
  if (!current(engine, reference, t)) return 0;
  const char* name = methods(t.object)->getName(t.context, t.object);
  return name ? exportText(t.context, name, charset, out) : 0;
}
_qeReference* apiGetSegment(_qeReference* engine, _qeReference* reference) {
  Target t;
  if (!current(engine, reference, t)) return nullptr;
  void* segment = methods(t.object)->getSegment(t.context, t.object);
  return segment ? services(t.context)->references->newReference(t.context, segment, 0) : nullptr;
}
_qeReference* apiGetData(_qeReference* engine, _qeReference* reference) {
  Target t;
  if (!current(engine, reference, t)) return nullptr;
  void* data = methods(t.object)->getData(t.context, t.object);
  return data ? services(t.context)->references->newReference(t.context, data, 0) : nullptr;
}
int32_t apiSetData(_qeReference* engine, _qeReference* reference, _qeReference* dataReference) {
  Target t;
  if (!current(engine, reference, t)) return 0;
  void* data = nullptr;
  if (dataReference && !(data = services(t.context)->references->resolveReference(t.context, dataReference))) return 0;
  return methods(t.object)->setData(t.context, t.object, data);
}
int32_t apiGetCategory(_qeReference* engine, _qeReference* reference, int32_t* out) {
  Target t;
  if (!current(engine, reference, t)) return 0;
  if (!out) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return methods(t.object)->getCategory(t.context, t.object, out);
}

}  // namespace

// A tag iterator over what the query finds now; none when the query or the creation fails.
void* Ink_tagLookupImpl(Context* context, Ink* ink, const void* query) {
  IdSet result{};
  void* iterator = nullptr;
  if (kRangeIndexOps.queryTags(context, ink->rangeIndex, static_cast<const TagQuery*>(query), &result)) {
    const QeInkTagIteratorParameters block = {ink, query, &result};
    iterator = services(context)->types->createObjectWithParams(context, QE_InkTagIterator, &block, sizeof block);
  }
  freeIdSet(context, &result);
  return iterator;
}

const QeZOreTagIteratorPrivApi kTagIteratorApi = {apiIsAtEnd, apiNext,       apiEquals,  apiRemove,   apiGetId,
                                                  apiGetName, apiGetSegment, apiGetData, apiSetData, apiGetCategory};
const QeClassRecord kTagIteratorClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace ink
