// QE_IActiveArea (3245): the entries through which clients reach an active area of a page's content (a
// node of an "activeArea" element), and the gathering of its fields' input ink into an ink selection.
#include <cstring>

#include "content/content.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::content {

namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

template <typename F>
F word(const void* object, int index) {
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(object)->methods);
  return reinterpret_cast<F>(const_cast<void*>(words[index]));
}
using GetTagSegment = void* (*)(Context*, void*, int64_t);
using GetSegments = const InkSegment* (*)(Context*, const void*, const InkSegment**, uint32_t*);
using SelectIntervals = int32_t (*)(Context*, void*, void*, uint32_t);

const char* const kFieldNames[] = {"textField", "shapeField", "mathField", "analyzerField", "musicField",
                                   "drawingField"};

bool isField(Context* c, const QeDomNode* n) {
  if (dom(c)->nodeType(c, n) != QE_DOM_ELEMENT_NODE) return false;
  for (const char* name : kFieldNames)
    if (sameText(dom(c)->nodeName(c, n), name)) return true;
  return false;
}

// The page ink of a node's tree, or null.
void* inkOf(Context* c, QeDomNode* node) {
  void* page = dom(c)->getOwner(c, dom(c)->ownerTree(c, node));
  return isA(c, page, QE_Page) ? page::methodsOf(page)->getInk(c, page) : nullptr;
}

using QeRef = _qeReference*;

// Steps every entry runs: context, target, a DOM node, its area table.
Context* enter(QeRef engine, QeRef reference, void** target, const QeActiveAreaTable** table) {
  const QeEngineCoreTable* core = coreTable();
  Context* c = core && engine ? core->getContext(engine, 0) : nullptr;
  if (!c) return nullptr;
  clearError(c);
  *target = services(c)->references->resolveReference(c, reference);
  if (!*target) return nullptr;
  *table = isA(c, *target, QE_DomNode)
               ? static_cast<const QeActiveAreaTable*>(implementation(c, *target, QE_IActiveArea))
               : nullptr;
  if (!*table) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  return c;
}

int32_t apiGetId(QeRef e, QeRef a, QeRef charset, _qeString* out) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char buffer[50];
  const char* id = t->getId(c, area, buffer);
  void* to = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
  if (charset && !to) return 0;
  void* internal = services(c)->engine->getEngineProperty(c, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  const QeTextView view{id ? id : "", id ? static_cast<int32_t>(std::strlen(id)) : 0, 0};
  return services(c)->strings->exportString(c, &view, internal, out, to);
}
int32_t apiGetIndex(QeRef e, QeRef a) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  return c ? t->getIndex(c, area) : -1;
}
int32_t apiSetIndex(QeRef e, QeRef a, int32_t index) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (index < 0) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return t->setIndex(c, area, index);
}
int32_t apiSetExtent(QeRef e, QeRef a, const QeExtent* extent) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (!extent) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return t->setExtent(c, area, extent);
}
int32_t apiGetExtent(QeRef e, QeRef a, QeExtent* extent) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  if (!extent) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  t->getExtent(c, area, extent);
  return 1;
}
bool knownType(Context* c, int32_t type) {
  if (static_cast<uint32_t>(type) <= 5) return true;
  report(c, QE_INVALID_ARGUMENT);
  return false;
}
int32_t apiGetFieldCount(QeRef e, QeRef a, int32_t type) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  return c && knownType(c, type) ? t->getFieldCount(c, area, type) : -1;
}
QeRef apiGetFieldAt(QeRef e, QeRef a, int32_t type, int32_t index) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c || !knownType(c, type)) return nullptr;
  if (index < 0 || index >= t->getFieldCount(c, area, type)) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  void* field = t->getFieldAt(c, area, type, index);
  if (!field) return nullptr;
  // The field's node comes held: the reference takes that hold over.
  QeRef reference = services(c)->references->newReference(c, field, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, field);
  return reference;
}
int32_t apiSelectFieldsInput(QeRef e, QeRef a, QeRef s, int32_t modifier) {
  void* area = nullptr;
  const QeActiveAreaTable* t = nullptr;
  Context* c = enter(e, a, &area, &t);
  if (!c) return 0;
  void* selection = services(c)->references->resolveReference(c, s);
  if (!selection) return 0;
  // Ink selections, and page selections through the ink-selection words they serve.
  if (!isA(c, selection, QE_InkSelection) && !implementation(c, selection, QE_ZOreSelection)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  return t->selectFieldsInput(c, area, selection, modifier);
}

// The page selection's own ink-selection words: selectIntervals is the fourth.
struct PageInkSelection {
  const void* words[3];
  int32_t (*selectIntervals)(Context*, void*, void*, uint32_t);
};
bool selectInto(Context* c, void* selection, void* intervals, uint32_t modifier) {
  if (isA(c, selection, QE_InkSelection)) return word<SelectIntervals>(selection, 12)(c, selection, intervals, modifier);
  const auto* own = static_cast<const PageInkSelection*>(implementation(c, selection, QE_ZOreSelection));
  return own && own->selectIntervals(c, selection, intervals, modifier);
}

}  // namespace

int32_t selectFieldsInput(Context* c, void* area, void* selection, int32_t modifier) {
  QeDomNode* node = area ? dom(c)->nodeOfObject(c, area) : nullptr;
  void* ink = node ? inkOf(c, node) : nullptr;
  if (!ink) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return 0;
  }
  InkSegment* gathered = nullptr;
  uint32_t count = 0;
  bool ok = true;
  for (QeDomNode* f = dom(c)->firstChild(c, node); ok && f; f = dom(c)->nextSibling(c, f)) {
    if (!isField(c, f)) continue;
    QeDomNode* input = dom(c)->firstChildElement(c, f, "input");
    const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
    if (tag < 0) {
      clearError(c);
      continue;
    }
    void* segment = word<GetTagSegment>(ink, 33)(c, ink, tag);
    const InkSegment* parts = nullptr;
    uint32_t n = 0;
    if (segment) word<GetSegments>(segment, 3)(c, segment, &parts, &n);
    clearError(c);
    if (!parts || !n) continue;
    void* grown = services(c)->memory->reallocateArray(c, gathered, sizeof(InkSegment), count + n);
    ok = grown != nullptr;
    if (ok) {
      gathered = static_cast<InkSegment*>(grown);
      std::memcpy(gathered + count, parts, n * sizeof(InkSegment));
      count += n;
    }
  }
  if (ok && count) {
    const QeInkSegmentParameters block = {ink, gathered, count, 0};
    void* intervals = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSegment, &block, sizeof block));
    ok = intervals && selectInto(c, selection, intervals, static_cast<uint32_t>(modifier));
    drop(c, intervals);
  }
  release(c, gathered);
  return ok ? 1 : 0;
}

}  // namespace doc::content

namespace doc {
const QeIActiveArea kActiveAreaApi = {content::apiGetId,         content::apiGetIndex,      content::apiSetIndex,
                                      content::apiSetExtent,     content::apiGetExtent,     content::apiGetFieldCount,
                                      content::apiGetFieldAt,    content::apiSelectFieldsInput};
}  // namespace doc
