// Typeset data (QE_TypesetData): what typesetting one content field would replace, item by item with an
// apply flag each, and the style spans over the items. Items are collected from the field's recognition
// result; the collectors of text, shape and math results are not built, so only fields without a result
// give data (no items, no spans), and a field with a result is refused rather than answered empty.
#include "module/tables.h"
#include "page/page.h"
#include "qe/dom.h"
#include "qe/ink.h"
#include "typeset/typeset.h"

namespace doc::typeset {
namespace {

struct Item {
  struct {
    void** data;
    uint32_t count;
    uint32_t capacity;
  } handles;
  uint8_t ownObjects;
  uint8_t applyFlag;
  uint8_t mayChange;
  QeInkIntervalList inkRanges;
  double transform[6];
  uint32_t pathStart;
  uint32_t ownTag;
  int32_t textPosition;
  int64_t fallbackTag;
};
struct Span {
  QeInkStyle style;
  uint32_t first;
  uint32_t last;
};
template <typename T>
struct List {
  T* data;
  uint32_t count;
  uint32_t capacity;
};

struct TypesetData {
  QeObjectHeader header;
  int32_t mode;
  List<int64_t> tagIds;
  List<Item> items;
  void* selection;  // held page selection
  void* field;      // held
  void* page;       // held
  void* ink;        // the page's, not held
  void* processor;  // held, or null
  int64_t requestCounter;
  int64_t appliedStamp;
  List<Span> spans;
  uint8_t applied;
};

TypesetData* self(void* object) { return static_cast<TypesetData*>(object); }
const QeDomServices* dom(Context* c) { return services(c)->dom; }

const void* pageWord(void* page, int word) {
  return static_cast<const void* const*>(static_cast<const QeObjectHeader*>(page)->methods)[word];
}

// ---- methods

int32_t getItemCount(Context*, void* object) { return static_cast<int32_t>(self(object)->items.count); }
int32_t getSpanCount(Context*, void* object) { return static_cast<int32_t>(self(object)->spans.count); }

void* getItemAt(Context* c, void* object, int32_t index) {
  const QeTypesetItemParameters block = {object, index};
  return services(c)->types->createObjectWithParams(c, QE_TypesetItem, &block, sizeof block);
}
int32_t getSpanBoundaries(Context*, void* object, int32_t index, int32_t* first, int32_t* last) {
  const Span& s = self(object)->spans.data[index];
  *first = static_cast<int32_t>(s.first);
  *last = static_cast<int32_t>(s.last);
  return 1;
}
int32_t getSpanStyleAt(Context*, void* object, int32_t index, QeInkStyle* out) {
  *out = self(object)->spans.data[index].style;
  return 1;
}
// The text interval of a span needs the text structure's intervals, which are not built.
void* getSpanTextIntervalAt(Context* c, void* object, int32_t) {
  TypesetData* d = self(object);
  const auto* t = static_cast<const QeContentFieldImpl*>(implementation(c, d->field, QE_IContentFieldPriv));
  int32_t type = QE_FIELD_DRAWING;
  if (!t || !t->getType || !t->getType(c, d->field, &type) || type != QE_FIELD_TEXT) {
    if (type != QE_FIELD_TEXT) report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  report(c, QE_INVALID_OPERATION);
  return nullptr;
}
int32_t getApplyFlagAt(Context*, void* object, int32_t index) { return self(object)->items.data[index].applyFlag; }
int32_t setApplyFlagAt(Context* c, void* object, int32_t index, int32_t value) {
  Item& item = self(object)->items.data[index];
  const uint8_t flag = value ? 1 : 0;
  if (!item.mayChange && flag != item.applyFlag) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  item.applyFlag = flag;
  return 1;
}

// The processor's typeset application when the data came from one, else the page's; once only.
int32_t apply(Context* c, void* object, int32_t flag, void* selection) {
  TypesetData* d = self(object);
  if (d->applied) return 1;
  int32_t result = 0;
  if (d->processor) {
    using ApplyTypeset = int32_t (*)(Context*, void*, void*, int32_t, void*);
    result = reinterpret_cast<ApplyTypeset>(const_cast<void*>(pageWord(d->processor, 16)))(c, d->processor, object,
                                                                                             flag, selection);
  } else if (const void* word = page::methodsOf(d->page)->associationWords29to35[35 - 29]) {
    using PageApply = int32_t (*)(Context*, void*, void*, int32_t, void*);
    result = reinterpret_cast<PageApply>(const_cast<void*>(word))(c, d->page, object, flag, selection);
  } else {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "the page cannot apply typeset data yet");
  }
  d->applied = 1;
  return result;
}

// ---- construction

void destroy(Context* c, void* object) {
  TypesetData* d = self(object);
  const auto* ops = static_cast<const QeInkIntervalsOperations*>(services(c)->types->getFunctionTable(c, QE_InkIntervals));
  for (uint32_t k = 0; k < d->items.count; ++k) {
    Item& item = d->items.data[k];
    for (uint32_t j = 0; j < item.handles.count; ++j) drop(c, item.handles.data[j]);
    release(c, item.handles.data);
    if (ops) ops->freeIntervalArray(c, &item.inkRanges);
  }
  release(c, d->items.data);
  release(c, d->tagIds.data);
  release(c, d->spans.data);
  d->items = List<Item>{};
  d->tagIds = List<int64_t>{};
  d->spans = List<Span>{};
  drop(c, d->selection);
  drop(c, d->field);
  drop(c, d->page);
  drop(c, d->processor);
  d->selection = d->field = d->page = d->processor = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

bool construct(Context* c, TypesetData* d, const QeTypesetDataParameters* block) {
  QeDomNode* node = block->field ? dom(c)->nodeOfObject(c, block->field) : nullptr;
  void* tree = node ? dom(c)->ownerTree(c, node) : nullptr;
  void* page = tree ? dom(c)->getOwner(c, tree) : nullptr;
  if (!node || !isA(c, page, QE_Page)) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  d->field = hold(c, block->field);
  d->page = hold(c, page);
  d->ink = page::methodsOf(page)->getInk(c, page);
  if (!d->ink) return false;
  // The selection to typeset, kept to the field's input ink.
  const QePageSelectionPageParameters pageBlock = {page, nullptr};
  void* selection = services(c)->types->createObjectWithParams(c, QE_PageSelection, &pageBlock, sizeof pageBlock);
  if (!selection) return false;
  d->selection = services(c)->holds->holdNewObject(c, selection);
  const auto* m = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  if (block->selection && !m->select(c, selection, block->selection, 0)) return false;
  QeDomNode* input = dom(c)->firstChildElement(c, node, "input");
  const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  if (tag != -1) {
    const auto get = reinterpret_cast<QeInkGetTagSegmentFn>(const_cast<void*>(pageWord(d->ink, QE_INK_WORD_GET_TAG_SEGMENT)));
    void* segment = get(c, d->ink, tag);
    if (segment && !m->select(c, selection, segment, 2)) return false;
    clearError(c);
  }
  d->processor = hold(c, block->processor);
  // Items come from the field's recognition result.
  const auto* t = static_cast<const QeContentFieldImpl*>(implementation(c, block->field, QE_IContentFieldPriv));
  void* result = t && t->getResult ? t->getResult(c, block->field) : nullptr;
  clearError(c);
  if (result) {
    drop(c, result);
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "typeset data of a recognised field is not built yet");
    return false;
  }
  return true;
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (!beginConstruction<TypesetData, QeTypesetDataParameters>(c, object, parameters, byteSize, QE_UserObjectBase))
    return 0;
  TypesetData* d = self(object);
  const auto* block = static_cast<const QeTypesetDataParameters*>(parameters);
  d->mode = block->mode;
  d->requestCounter = block->requestCounter;
  d->appliedStamp = block->appliedStamp;
  return construct(c, d, block) ? 1 : failConstruction(c, object, destroy);
}

uint32_t instanceSize() { return sizeof(TypesetData); }
const void* getInterface(Context*, int32_t id) {
  return id == QE_ITypesetDataPriv ? QE_INTERFACE_API_TABLE : nullptr;
}

struct Methods {
  QeMethodTableHeader header;
  int32_t (*getItemCount)(Context*, void*);
  void* (*getItemAt)(Context*, void*, int32_t);
  int32_t (*getSpanCount)(Context*, void*);
  int32_t (*getSpanBoundaries)(Context*, void*, int32_t, int32_t*, int32_t*);
  int32_t (*getSpanStyleAt)(Context*, void*, int32_t, QeInkStyle*);
  void* (*getSpanTextIntervalAt)(Context*, void*, int32_t);
  int32_t (*getApplyFlagAt)(Context*, void*, int32_t);
  int32_t (*setApplyFlagAt)(Context*, void*, int32_t, int32_t);
  int32_t (*apply)(Context*, void*, int32_t, void*);
};
const Methods kMethods = {{destroy, &kDescriptors[kTypesetDataIndex]},
                          getItemCount,
                          getItemAt,
                          getSpanCount,
                          getSpanBoundaries,
                          getSpanStyleAt,
                          getSpanTextIntervalAt,
                          getApplyFlagAt,
                          setApplyFlagAt,
                          apply};
const QeConstructorTable kConstructors = {nullptr, nullptr, constructWithParams, nullptr};

// ---- QE_ITypesetDataPriv

using QeRef = _qeReference*;

struct Target {
  Context* c = nullptr;
  TypesetData* d = nullptr;
};
bool enter(QeRef engine, QeRef reference, Target& t) {
  const QeEngineCoreTable* core = coreTable();
  t.c = core && engine ? core->getContext(engine, 0) : nullptr;
  if (!t.c) return false;
  clearError(t.c);
  void* object = reference ? services(t.c)->references->resolveReference(t.c, reference) : nullptr;
  if (!object) {
    if (!reference) report(t.c, QE_INVALID_USER_BUFFER);
    return false;
  }
  if (!isA(t.c, object, QE_TypesetData)) {
    report(t.c, QE_INVALID_OPERATION);
    return false;
  }
  t.d = self(object);
  return true;
}
bool inRange(Target& t, int32_t index, uint32_t count) {
  if (index >= 0 && static_cast<uint32_t>(index) < count) return true;
  report(t.c, QE_INDEX_OUT_OF_BOUNDS);
  return false;
}

int32_t apiItemCount(QeRef e, QeRef r) {
  Target t;
  return enter(e, r, t) ? getItemCount(t.c, t.d) : -1;
}
QeRef apiItemAt(QeRef e, QeRef r, int32_t index) {
  Target t;
  if (!enter(e, r, t) || !inRange(t, index, t.d->items.count)) return nullptr;
  void* item = getItemAt(t.c, t.d, index);
  return item ? services(t.c)->references->newReference(t.c, item, 0) : nullptr;
}
int32_t apiApply(QeRef e, QeRef r, bool flag, QeRef selection) {
  Target t;
  if (!enter(e, r, t)) return 0;
  void* s = nullptr;
  if (selection && !(s = services(t.c)->references->resolveReference(t.c, selection))) return 0;
  return apply(t.c, t.d, flag ? 1 : 0, s) ? 1 : 0;
}
int32_t apiGetApplyFlagAt(QeRef e, QeRef r, int32_t index, bool* out) {
  Target t;
  if (!enter(e, r, t) || !inRange(t, index, t.d->items.count)) return 0;
  if (!out) {
    report(t.c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *out = getApplyFlagAt(t.c, t.d, index) != 0;
  return 1;
}
int32_t apiSetApplyFlagAt(QeRef e, QeRef r, int32_t index, bool value) {
  Target t;
  return enter(e, r, t) && inRange(t, index, t.d->items.count) ? setApplyFlagAt(t.c, t.d, index, value ? 1 : 0) : 0;
}
int32_t apiSpanCount(QeRef e, QeRef r) {
  Target t;
  return enter(e, r, t) ? getSpanCount(t.c, t.d) : -1;
}
int32_t apiSpanBoundaries(QeRef e, QeRef r, int32_t index, int32_t* first, int32_t* last) {
  Target t;
  if (!enter(e, r, t) || !inRange(t, index, t.d->spans.count)) return 0;
  if (!first || !last) {
    report(t.c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return getSpanBoundaries(t.c, t.d, index, first, last);
}
int32_t apiSpanStyleAt(QeRef e, QeRef r, int32_t index, QeInkStyle* out) {
  Target t;
  if (!enter(e, r, t) || !inRange(t, index, t.d->spans.count)) return 0;
  if (!out) {
    report(t.c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return getSpanStyleAt(t.c, t.d, index, out);
}
QeRef apiSpanTextIntervalAt(QeRef e, QeRef r, int32_t index) {
  Target t;
  if (!enter(e, r, t) || !inRange(t, index, t.d->spans.count)) return nullptr;
  void* interval = getSpanTextIntervalAt(t.c, t.d, index);
  return interval ? services(t.c)->references->newReference(t.c, interval, QE_REFERENCE_ADOPT) : nullptr;
}

void* pageTypesetData(Context* c, void*, void* field, void* selection, int32_t mode) {
  return create(c, field, selection, nullptr, -1, -1, mode);
}

}  // namespace

uint32_t itemCount(const void* data) { return static_cast<const TypesetData*>(data)->items.count; }
void* fieldOf(const void* data) { return static_cast<const TypesetData*>(data)->field; }
void* pageOf(const void* data) { return static_cast<const TypesetData*>(data)->page; }
int64_t requestCounterOf(const void* data) { return static_cast<const TypesetData*>(data)->requestCounter; }
int64_t appliedStampOf(const void* data) { return static_cast<const TypesetData*>(data)->appliedStamp; }

void* create(Context* c, void* field, void* selection, void* processor, int64_t requestCounter, int64_t appliedStamp,
             int32_t mode) {
  const QeTypesetDataParameters block = {selection, field, processor, 0, requestCounter, appliedStamp, mode};
  void* data = services(c)->types->createObjectWithParams(c, QE_TypesetData, &block, sizeof block);
  return data ? services(c)->holds->holdNewObject(c, data) : nullptr;
}

}  // namespace doc::typeset

namespace doc {
const typeset::InternalFunctions kTypesetInternal = {typeset::pageTypesetData, nullptr};
const QeClassRecord kTypesetDataClass = {typeset::instanceSize, &typeset::kMethods, &typeset::kConstructors,
                                         typeset::getInterface, nullptr, nullptr};
const QeITypesetDataPriv kTypesetDataApi = {
    typeset::apiItemCount,     typeset::apiItemAt,         typeset::apiApply,
    typeset::apiGetApplyFlagAt, typeset::apiSetApplyFlagAt, typeset::apiSpanCount,
    typeset::apiSpanBoundaries, typeset::apiSpanStyleAt,    typeset::apiSpanTextIntervalAt};
}  // namespace doc
