// The fill-area helper (QE_FillAreaDecorationHelper): collects boundary pieces of a page's ink with a style
// and writes them as one fill area, a "DECORATION_FILL_SEGMENT" tag per piece and a "DECORATION_FILL_AREA"
// tag whose data lists the pieces, in one undo step of the ink. Also removes and finds the fill areas of a
// selection.
#include <cstring>

#include "content/content.h"
#include "layout/decoration.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {

namespace {

constexpr const char* kSegmentName = "DECORATION_FILL_SEGMENT";
constexpr const char* kAreaName = "DECORATION_FILL_AREA";

// The ink's words and an intervals object's words this file calls.
using AddTag = int64_t (*)(Context*, void*, const char*, void*, void*, uint8_t*, uint8_t*, int64_t, uint32_t);
using TagLookup = void* (*)(Context*, void*, const void*);
using TagLookupCount = int32_t (*)(Context*, void*, const void*);
using GetInk = void* (*)(Context*, const void*);
using GetSegments = const InkSegment* (*)(Context*, const void*, const InkSegment**, uint32_t*);
using ToSegment = void* (*)(Context*, void*, uint8_t*);
using SelectIntervals = int32_t (*)(Context*, void*, void*, uint32_t);
using IsAtEnd = int32_t (*)(Context*, const void*);
using Step = int32_t (*)(Context*, void*);


struct Piece {
  void* segment;  // held snapshot
  uint8_t reversed;
};
struct Helper {
  QeObjectHeader header;
  void* ink;  // held
  Piece* pieces;
  uint32_t count;
  uint32_t capacity;
  char* style;
  char* overrideStyle;
};
Helper* self(void* object) { return static_cast<Helper*>(object); }

const QeJsonDocumentMethods* jsonMethods(Context* c) {
  return static_cast<const QeJsonDocumentMethods*>(services(c)->types->getMethodTable(c, QE_JsonDocument));
}

int32_t clearPieces(Context* c, void* object) {
  Helper* h = self(object);
  for (uint32_t k = 0; k < h->count; ++k) drop(c, h->pieces[k].segment);
  h->count = 0;
  return 1;
}

int32_t setStyle(Context* c, void* object, const char* style, const char* overrideStyle) {
  Helper* h = self(object);
  releaseText(c, h->style);
  bool ok = true;
  if (style && *style) ok = (h->style = duplicateText(c, style)) != nullptr;
  releaseText(c, h->overrideStyle);
  if (ok && overrideStyle && *overrideStyle) ok = (h->overrideStyle = duplicateText(c, overrideStyle)) != nullptr;
  return ok ? 1 : 0;
}

// The ink selection of a page selection, or the selection itself; held for the caller.
void* inkSelectionOf(Context* c, void* selection) {
  if (isA(c, selection, QE_PageSelection)) {
    const auto* m = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
    return hold(c, m->getInkSelection(c, selection));
  }
  return hold(c, selection);
}

int32_t addSegment(Context* c, void* object, void* selection, int32_t reversed) {
  Helper* h = self(object);
  void* inkSelection = inkSelectionOf(c, selection);
  if (!inkSelection) return 0;
  uint8_t made = 0;
  void* snapshot = hold(c, methodWord<ToSegment>(inkSelection, 4)(c, inkSelection, &made));
  bool ok = snapshot != nullptr;
  // One more entry at a time: pieces are few.
  if (ok && h->count == h->capacity) {
    void* grown = services(c)->memory->reallocateArray(c, h->pieces, sizeof(Piece), h->count + 1);
    if (grown) {
      h->pieces = static_cast<Piece*>(grown);
      h->capacity = h->count + 1;
    }
    ok = grown != nullptr;
  }
  if (ok) {
    h->pieces[h->count++] = {snapshot, static_cast<uint8_t>(reversed ? 1 : 0)};
  } else {
    drop(c, snapshot);
  }
  drop(c, inkSelection);
  return ok ? 1 : 0;
}

// A member of the data object; the node's hold passes to the object.
bool setMember(Context* c, const QeJsonDocumentMethods* m, void* document, QeJsonNode* object, const char* name,
               QeJsonNode* value) {
  const bool ok = value && m->setMember(c, document, object, name, static_cast<int32_t>(std::strlen(name)), value);
  if (value) m->releaseNode(c, document, value);
  return ok;
}


bool writeTags(Context* c, Helper* h) {
  const QeJsonDocumentMethods* m = jsonMethods(c);
  void* area = inkNewSelection(c, h->ink);
  void* document = services(c)->json->createDocument(c);
  QeJsonNode* root = document ? m->createObject(c, document) : nullptr;
  QeJsonNode* list = root ? m->createArray(c, document) : nullptr;
  bool ok = area && list;
  if (ok && h->style) ok = setMember(c, m, document, root, "style", m->createString(c, document, h->style, -1));
  if (ok && h->overrideStyle)
    ok = setMember(c, m, document, root, "overrideStyle", m->createString(c, document, h->overrideStyle, -1));
  if (ok) {
    ok = m->setMember(c, document, root, "segments", 8, list) != 0;
  }
  for (uint32_t k = 0; ok && k < h->count; ++k) {
    QeJsonNode* element = m->createObject(c, document);
    ok = element && setMember(c, m, document, element, "reversed", m->createBoolean(c, document, h->pieces[k].reversed));
    uint8_t first = 0, kept = 0;
    const int64_t id = ok ? methodWord<AddTag>(h->ink, 25)(c, h->ink, kSegmentName, h->pieces[k].segment, nullptr, &first,
                                                     &kept, -1, QE_TAG_DECORATION)
                          : -1;
    ok = ok && id != -1 && setMember(c, m, document, element, "tag", m->createInteger(c, document, id)) &&
         m->insertElement(c, document, list, -1, element) &&
         methodWord<SelectIntervals>(area, 12)(c, area, h->pieces[k].segment, 1);
    if (element) m->releaseNode(c, document, element);
  }
  void* data = ok ? hold(c, services(c)->json->wrapNode(c, document, root)) : nullptr;
  if (ok) {
    uint8_t first = 0, kept = 0;
    ok = data && methodWord<AddTag>(h->ink, 25)(c, h->ink, kAreaName, area, data, &first, &kept, -1, QE_TAG_DECORATION) != -1;
  }
  drop(c, data);
  if (list) m->releaseNode(c, document, list);
  if (root) m->releaseNode(c, document, root);
  drop(c, document);
  drop(c, area);
  return ok;
}

// One undo step of the ink: every tag of the call, or none.
int32_t createFillArea(Context* c, void* object) {
  Helper* h = self(object);
  void* history = services(c)->history->historyOf(c, h->ink);
  if (!h->count) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  if (!history) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  if (!services(c)->history->beginTransaction(c, history)) return 0;
  if (!writeTags(c, h)) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    services(c)->history->rollbackTransaction(c, history);
    services(c)->memory->exchangeError(c, code ? code : QE_INVALID_STATE);
    return 0;
  }
  // A refused commit undoes the tags; the pieces stay for another try.
  if (!content::commitOrUndo(c, history)) return 0;
  clearPieces(c, object);
  return 1;
}

// ---- shared: fill areas of a selection

bool inkOfSelection(Context* c, void* selection, void** inkSelection, void** ink) {
  *inkSelection = inkSelectionOf(c, selection);
  *ink = *inkSelection ? methodWord<GetInk>(*inkSelection, 2)(c, *inkSelection) : nullptr;
  if (*ink) return true;
  drop(c, *inkSelection);
  *inkSelection = nullptr;
  if (!errorCode(c)) report(c, QE_INVALID_OBJECT);
  return false;
}

bool removeTags(Context* c, void* ink, void* selection, const char* name, uint32_t relation) {
  const InkTagQuery query = {-1, name, selection, relation, 0xFFFFFFFFu};
  void* iterator = hold(c, methodWord<TagLookup>(ink, 32)(c, ink, &query));
  if (!iterator) return false;
  bool ok = true;
  for (;;) {
    const int32_t atEnd = methodWord<IsAtEnd>(iterator, 3)(c, iterator);
    if (atEnd) {
      ok = atEnd == 1;
      break;
    }
    if (!methodWord<Step>(iterator, 6)(c, iterator) || !methodWord<Step>(iterator, 4)(c, iterator)) {
      ok = false;
      break;
    }
  }
  drop(c, iterator);
  return ok;
}

int32_t removeFillAreas(Context* c, void* selection, int32_t exact) {
  void* inkSelection = nullptr;
  void* ink = nullptr;
  if (!inkOfSelection(c, selection, &inkSelection, &ink)) return 0;
  void* history = services(c)->history->historyOf(c, ink);
  bool ok = history && services(c)->history->beginTransaction(c, history);
  if (ok) {
    const uint32_t relation = exact ? 1 : 2;
    if (removeTags(c, ink, inkSelection, kAreaName, relation) &&
        removeTags(c, ink, inkSelection, kSegmentName, relation)) {
      ok = content::commitOrUndo(c, history);
    } else {
      const int32_t code = services(c)->memory->exchangeError(c, 0);
      services(c)->history->rollbackTransaction(c, history);
      services(c)->memory->exchangeError(c, code);
      ok = false;
    }
  } else if (!history) {
    report(c, QE_INVALID_STATE);
  }
  drop(c, inkSelection);
  return ok ? 1 : 0;
}

int32_t hasFillAreas(Context* c, void* selection, int32_t exact) {
  void* inkSelection = nullptr;
  void* ink = nullptr;
  if (!inkOfSelection(c, selection, &inkSelection, &ink)) return -1;
  const InkTagQuery query = {-1, kAreaName, inkSelection, exact ? 1u : 2u, 0xFFFFFFFFu};
  const int32_t count = methodWord<TagLookupCount>(ink, 31)(c, ink, &query);
  drop(c, inkSelection);
  return count < 0 ? -1 : count > 0 ? 1 : 0;
}

// ---- construction

void destroy(Context* c, void* object) {
  Helper* h = self(object);
  clearPieces(c, object);
  release(c, h->pieces);
  releaseText(c, h->style);
  releaseText(c, h->overrideStyle);
  drop(c, h->ink);
  h->pieces = nullptr;
  h->ink = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeFillAreaHelperParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  Helper* h = self(object);
  std::memset(reinterpret_cast<char*>(h) + sizeof(QeObjectHeader), 0, sizeof(Helper) - sizeof(QeObjectHeader));
  _qeReference* reference = static_cast<const QeFillAreaHelperParameters*>(parameters)->page;
  void* page = reference ? services(c)->references->resolveReference(c, reference) : nullptr;
  void* ink = isA(c, page, QE_Page) ? page::methodsOf(page)->getInk(c, page) : nullptr;
  h->ink = hold(c, ink);
  if (!h->ink) {
    clearError(c);
    report(c, QE_INVALID_OPERATION);
    destroyBase(c, object, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

const void* getInterface(Context*, int32_t id) {
  return id == QE_IFillAreaDecorationHelper ? QE_INTERFACE_API_TABLE : nullptr;
}
int32_t getProperty(Context*, void*, int32_t, const QePropertyDescriptor**, void**) { return 0; }
uint32_t instanceSize() { return sizeof(Helper); }

struct HelperMethods {
  QeMethodTableHeader header;
  int32_t (*setStyle)(Context*, void*, const char*, const char*);
  int32_t (*addSegment)(Context*, void*, void*, int32_t);
  int32_t (*createFillArea)(Context*, void*);
  int32_t (*clear)(Context*, void*);
};
const HelperMethods kMethods = {{destroy, &kDescriptors[kFillAreaHelperIndex]}, setStyle, addSegment, createFillArea,
                                clearPieces};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- QE_IFillAreaDecorationHelper (3289)

using QeRef = _qeReference*;

Context* enterHelper(QeRef engine, QeRef reference, void** helper) {
  const QeEngineCoreTable* core = coreTable();
  Context* c = core && engine ? core->getContext(engine, 0) : nullptr;
  if (!c) return nullptr;
  clearError(c);
  *helper = services(c)->references->resolveReference(c, reference);
  if (!*helper) return nullptr;
  if (!isA(c, *helper, QE_FillAreaDecorationHelper)) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  return c;
}
void* selectionArgument(Context* c, QeRef reference) {
  void* selection = services(c)->references->resolveReference(c, reference);
  if (!selection) return nullptr;
  if (!isA(c, selection, QE_InkSelection) && !isA(c, selection, QE_PageSelection)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return selection;
}
const char* textOf(const QeTextView& view) { return view.text && view.byteCount > 0 ? view.text : nullptr; }

int32_t apiSetStyle2(QeRef e, QeRef h, QeRef charset, const _qeString* style, const _qeString* overrideStyle) {
  void* helper = nullptr;
  Context* c = enterHelper(e, h, &helper);
  if (!c) return 0;
  if (!style && !overrideStyle) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  QeTextView a{}, b{};
  int32_t ok = importClientText(c, charset, style, &a) && importClientText(c, charset, overrideStyle, &b) ? 1 : 0;
  if (ok) ok = setStyle(c, helper, textOf(a), textOf(b));
  services(c)->strings->releaseText(c, &a);
  services(c)->strings->releaseText(c, &b);
  return ok;
}
int32_t apiSetStyle(QeRef e, QeRef h, QeRef charset, const _qeString* style) {
  void* helper = nullptr;
  Context* c = enterHelper(e, h, &helper);
  if (!c) return 0;
  QeTextView a{};
  int32_t ok = importClientText(c, charset, style, &a) ? 1 : 0;
  if (ok) ok = setStyle(c, helper, textOf(a), nullptr);
  services(c)->strings->releaseText(c, &a);
  return ok;
}
int32_t apiAddSegment(QeRef e, QeRef h, QeRef s, int32_t reversed) {
  void* helper = nullptr;
  Context* c = enterHelper(e, h, &helper);
  void* selection = c ? selectionArgument(c, s) : nullptr;
  if (!selection) return 0;
  // Words 2-4 of both kinds are the ink-intervals words.
  const InkSegment* intervals = nullptr;
  uint32_t count = 0;
  methodWord<GetSegments>(selection, 3)(c, selection, &intervals, &count);
  if (count == 0) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  return addSegment(c, helper, selection, reversed);
}
int32_t apiCreateFillArea(QeRef e, QeRef h) {
  void* helper = nullptr;
  Context* c = enterHelper(e, h, &helper);
  return c ? createFillArea(c, helper) : 0;
}
int32_t apiClear(QeRef e, QeRef h) {
  void* helper = nullptr;
  Context* c = enterHelper(e, h, &helper);
  return c ? clearPieces(c, helper) : 0;
}
int32_t apiRemoveFillAreas(QeRef e, QeRef h, QeRef s, int32_t exact) {
  void* helper = nullptr;
  Context* c = enterHelper(e, h, &helper);
  void* selection = c ? selectionArgument(c, s) : nullptr;
  return selection ? removeFillAreas(c, selection, exact) : 0;
}
int32_t apiHasFillAreas(QeRef e, QeRef h, QeRef s, int32_t exact) {
  void* helper = nullptr;
  Context* c = enterHelper(e, h, &helper);
  void* selection = c ? selectionArgument(c, s) : nullptr;
  return selection ? hasFillAreas(c, selection, exact) : 0;
}

}  // namespace

bool importClientText(Context* c, _qeReference* charset, const _qeString* text, QeTextView* out) {
  *out = QeTextView{nullptr, 0, 0};
  if (!text) return true;
  void* from = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
  if (charset && !from) return false;
  return services(c)->strings->importString(c, text, from, out, nullptr, 1) != 0;
}

const QeFillAreaSharedFunctions kFillAreaShared = {removeFillAreas, hasFillAreas};

}  // namespace doc::layout

namespace doc {
const QeClassRecord kFillAreaHelperClass = {layout::instanceSize, &layout::kMethods, &layout::kConstructors,
                                            layout::getInterface, layout::getProperty, nullptr};
const QeIFillAreaDecorationHelper kFillAreaHelperApi = {
    layout::apiSetStyle,        layout::apiAddSegment,    layout::apiCreateFillArea, layout::apiClear,
    layout::apiRemoveFillAreas, layout::apiHasFillAreas, layout::apiSetStyle2};
}  // namespace doc
