// Pens and fonts of a layout: counting, adding, and the pen and font iterators (query iterators over
// "./pens/pen" and "./fonts/font" whose matches outlive edits, so that an iterator reads back what its own
// setData wrote).
#include <cstring>

#include "interfaces/entry.h"
#include "layout/layout.h"
#include "module/tables.h"

namespace doc::layout {

uint32_t colorAttribute(Context* c, const QeDomNode* node, const char* name, uint32_t fallback) {
  const QeDomValue* value = dom(c)->getAttribute(c, node, name);
  if (!value || value->kind > 1) return fallback;
  switch (value->valueType) {
    case QE_DOM_VALUE_UINT32: return value->value.uint32Value;
    case QE_DOM_VALUE_INT32: return static_cast<uint32_t>(value->value.int32Value);
    case QE_DOM_VALUE_INT64: return static_cast<uint32_t>(value->value.int64Value);
    case QE_DOM_VALUE_UINT64: return static_cast<uint32_t>(value->value.uint64Value);
    case QE_DOM_VALUE_TEXT: {
      const char* text = value->value.text;
      uint32_t color = 0;
      const int32_t saved = services(c)->memory->exchangeError(c, 0);
      const char* stop = text ? services(c)->text->parseColor(c, text, text + std::strlen(text), 0, &color) : nullptr;
      services(c)->memory->exchangeError(c, saved);
      return stop && *stop == '\0' ? color : fallback;
    }
    default: return fallback;
  }
}

constexpr int32_t kQueryIteratorBaseType = 3022;

const QeIteratorImpl* queryIteratorBase(Context* c) {
  const QeTypeDescriptor* d = services(c)->types->lookupType(c, kQueryIteratorBaseType);
  return d && d->classRecord && d->classRecord->getInterface
             ? static_cast<const QeIteratorImpl*>(d->classRecord->getInterface(c, QE_IIterator))
             : nullptr;
}
bool queryIteratorAtEnd(Context* c, void* iterator) {
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const int32_t end = queryIteratorBase(c)->isAtEnd(c, iterator);
  services(c)->memory->exchangeError(c, saved);
  return end != 0;
}
QeDomNode* queryIteratorNamed(Context* c, void* iterator, const char* name) {
  QeDomNode* node = queryIteratorAtEnd(c, iterator) ? nullptr : dom(c)->queryIteratorCurrent(c, iterator);
  const char* own = node ? dom(c)->nodeName(c, node) : nullptr;
  return own && std::strcmp(own, name) == 0 ? node : nullptr;
}
char* queryWithId(Context* c, const char* path, const char* id) {
  // The id goes in as a quoted literal: it is the caller's text.
  const int32_t length = dom(c)->quoteLiteral(c, id, nullptr, 0);
  char* literal = length >= 0 ? static_cast<char*>(allocate(c, static_cast<uint32_t>(length) + 1)) : nullptr;
  if (!literal) return nullptr;
  dom(c)->quoteLiteral(c, id, literal, length + 1);
  char* withOpen = services(c)->text->join(c, path, "[@id=");
  char* withId = withOpen ? services(c)->text->join(c, withOpen, literal) : nullptr;
  char* query = withId ? services(c)->text->join(c, withId, "]") : nullptr;
  release(c, withId);
  release(c, withOpen);
  release(c, literal);
  return query;
}

namespace {

constexpr int32_t kQueryIteratorType = 3022;

struct PenIterator {
  QeDomQueryIteratorPart parent;
  void* layoutElement;  // held: the node handle of "layout"
  const void* parentMethods;
};
PenIterator* self(void* object) { return static_cast<PenIterator*>(object); }

const QeIteratorImpl* parentIterator(Context* c) { return queryIteratorBase(c); }
bool atEnd(Context* c, void* object) { return queryIteratorAtEnd(c, object); }
// The current pen (font); a slot that a freed match left and another node took is not taken for it.
QeDomNode* current(Context* c, void* object) {
  return queryIteratorNamed(c, object, isA(c, object, QE_FontIterator) ? "font" : "pen");
}

int32_t isAtEnd(Context* c, void* object) { return atEnd(c, object) ? 1 : 0; }
int32_t next(Context* c, void* object) {
  if (atEnd(c, object)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  return parentIterator(c)->next(c, object);
}
int32_t equals(Context* c, void* object, void* other) { return parentIterator(c)->equals(c, object, other); }

void destroy(Context* c, void* object) {
  drop(c, self(object)->layoutElement);
  self(object)->layoutElement = nullptr;
  destroyBase(c, object, kQueryIteratorType);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t byteSize, bool font) {
  if (byteSize != static_cast<int32_t>(sizeof(QePenIteratorParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QePenIteratorParameters*>(parameters);
  QeDomNode* layout = block->layoutElement ? dom(c)->nodeOfObject(c, block->layoutElement) : nullptr;
  void* tree = layout ? dom(c)->ownerTree(c, layout) : nullptr;
  if (!tree) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  const char* path = font ? "./fonts/font" : "./pens/pen";
  char* query = nullptr;
  if (block->id && !(query = queryWithId(c, path, block->id))) return 0;
  const int32_t ok = dom(c)->constructLastingQueryIterator(c, object, tree, layout, query ? query : path);
  release(c, query);
  if (!ok) return 0;
  PenIterator* it = self(object);
  it->parentMethods = services(c)->types->getMethodTable(c, kQueryIteratorType);
  it->layoutElement = hold(c, block->layoutElement);
  if (!it->layoutElement) {
    destroyBase(c, object, kQueryIteratorType);
    return 0;
  }
  return 1;
}
int32_t constructPen(Context* c, void* object, const void* parameters, int32_t byteSize) {
  return construct(c, object, parameters, byteSize, false);
}
int32_t constructFont(Context* c, void* object, const void* parameters, int32_t byteSize) {
  return construct(c, object, parameters, byteSize, true);
}

// ---- the types' own entries

const char* getId(Context* c, void* object, char* buffer) {
  QeDomNode* node = current(c, object);
  return node ? attributeText(c, node, "id", buffer) : nullptr;
}

float floatOf(Context* c, const QeDomNode* node, const char* name) {
  return static_cast<float>(dom(c)->getDoubleAttribute(c, node, name, 1.0));
}

uint32_t colorOf(Context* c, const QeDomNode* node) { return colorAttribute(c, node, "color", 0x000000FFu); }
bool setColor(Context* c, QeDomNode* node, uint32_t color) {
  QeDomValue value{};
  value.valueType = QE_DOM_VALUE_UINT32;
  value.value.uint32Value = color;
  return dom(c)->setAttribute(c, node, "color", &value) != 0;
}

int32_t getPenData(Context* c, void* object, void* out) {
  QeDomNode* node = current(c, object);
  if (!node || !out) return 0;
  QePenData data{};
  data.brush = storedText(c, node, "brush");
  data.smoothing = storedText(c, node, "smoothing");
  data.width = floatOf(c, node, "width");
  data.color = colorOf(c, node);
  std::memcpy(out, &data, sizeof data);
  return 1;
}
int32_t setPenData(Context* c, void* object, const void* in) {
  QeDomNode* node = current(c, object);
  if (!node || !in) return 0;
  const auto* data = static_cast<const QePenData*>(in);
  return dom(c)->setFloatAttribute(c, node, "width", data->width) && setColor(c, node, data->color) &&
                 (!data->brush || dom(c)->setTextAttribute(c, node, "brush", data->brush)) &&
                 (!data->smoothing || dom(c)->setTextAttribute(c, node, "smoothing", data->smoothing))
             ? 1
             : 0;
}

int32_t getFontData(Context* c, void* object, void* out) {
  QeDomNode* node = current(c, object);
  if (!node || !out) return 0;
  QeFontData data{};
  data.family = storedText(c, node, "family");
  data.weight = floatOf(c, node, "weight");
  data.size = floatOf(c, node, "size");
  data.lineHeight = floatOf(c, node, "line-height");
  data.style = storedText(c, node, "style");
  data.variant = storedText(c, node, "variant");
  std::memcpy(out, &data, sizeof data);
  return 1;
}
bool writeFont(Context* c, QeDomNode* node, const QeFontData* data) {
  return dom(c)->setTextAttribute(c, node, "family", data->family) &&
         dom(c)->setFloatAttribute(c, node, "weight", data->weight) &&
         dom(c)->setFloatAttribute(c, node, "size", data->size) &&
         dom(c)->setFloatAttribute(c, node, "line-height", data->lineHeight) &&
         dom(c)->setTextAttribute(c, node, "style", data->style) &&
         dom(c)->setTextAttribute(c, node, "variant", data->variant);
}
int32_t setFontData(Context* c, void* object, const void* in) {
  QeDomNode* node = current(c, object);
  const auto* data = static_cast<const QeFontData*>(in);
  if (!node || !data || !data->family || !data->style || !data->variant) return 0;
  return writeFont(c, node, data) ? 1 : 0;
}

const QeIteratorImpl kIterator = {isAtEnd, next, equals};
const void* penInterface(Context*, int32_t id) {
  if (id == QE_IIterator) return &kIterator;
  return id == QE_IPenIterator ? QE_INTERFACE_API_TABLE : nullptr;
}
const void* fontInterface(Context*, int32_t id) {
  if (id == QE_IIterator) return &kIterator;
  return id == QE_IFontIterator ? QE_INTERFACE_API_TABLE : nullptr;
}
uint32_t instanceSize() { return sizeof(PenIterator); }

struct Methods {
  QeMethodTableHeader header;
  int32_t (*equals)(Context*, void*, void*);
  int32_t (*isAtEnd)(Context*, void*);
  int32_t (*next)(Context*, void*);
};
constexpr int kPenDescriptor = 7, kFontDescriptor = 18;
const Methods kPenMethods = {{destroy, &kDescriptors[kPenDescriptor]}, equals, isAtEnd, next};
const Methods kFontMethods = {{destroy, &kDescriptors[kFontDescriptor]}, equals, isAtEnd, next};
const QeConstructorTable kPenConstructors = {nullptr, nullptr, constructPen, nullptr};
const QeConstructorTable kFontConstructors = {nullptr, nullptr, constructFont, nullptr};

// ---- the layout's words 35-40

int32_t countOf(Context* c, void* page, QeDomNode* layout, const char* path) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return -1;
  return dom(c)->forEachMatch(c, tree, layout, nullptr, nullptr, path);
}

void* iteratorOf(Context* c, int32_t type, void* layoutElement, const char* id) {
  const QePenIteratorParameters block{layoutElement, id};
  return services(c)->types->createObjectWithParams(c, type, &block, static_cast<int32_t>(sizeof block));
}

// Steps shared by addPen and addFont: one modification, the container made on first use, ids unique.
template <typename Fill>
int32_t addNamed(Context* c, void* page, QeDomNode* layout, const char* id, const char* container,
                 const char* element, const char* taken, Fill fill) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  if (!layout || !id) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  Modification m;
  if (!begin(c, page, m)) return 0;
  QeDomNode* parent = dom(c)->getOrCreateChild(c, layout, container, 1);
  bool ok = parent != nullptr;
  if (ok) {
    const int32_t matches = dom(c)->forEachMatch(c, tree, layout, nullptr, nullptr, taken, id);
    if (matches > 0) report(c, QE_INVALID_STATE);
    ok = matches == 0;
  }
  QeDomNode* node = ok ? dom(c)->createElement(c, tree, element) : nullptr;
  ok = node && dom(c)->setTextAttribute(c, node, "id", id) && fill(node) && dom(c)->appendChild(c, parent, node);
  if (!ok) {
    if (node && !dom(c)->parent(c, node)) dom(c)->freeNode(c, node);
    cancel(m);
    return 0;
  }
  return commit(m);
}

}  // namespace

int32_t getPenCount(Context* c, void* page, QeDomNode* layout) { return countOf(c, page, layout, "./pens/pen"); }
int32_t getFontCount(Context* c, void* page, QeDomNode* layout) { return countOf(c, page, layout, "./fonts/font"); }
void* getPen(Context* c, void* layoutElement, const char* id) { return iteratorOf(c, QE_PenIterator, layoutElement, id); }
void* getFont(Context* c, void* layoutElement, const char* id) { return iteratorOf(c, QE_FontIterator, layoutElement, id); }

int32_t addPen(Context* c, void* page, QeDomNode* layout, const char* id, const QePenData* data) {
  if (!data) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  return addNamed(c, page, layout, id, "pens", "pen", "./pens/pen[@id=%s]", [&](QeDomNode* node) {
    return setColor(c, node, data->color) && dom(c)->setFloatAttribute(c, node, "width", data->width) &&
           (!data->brush || dom(c)->setTextAttribute(c, node, "brush", data->brush)) &&
           (!data->smoothing || dom(c)->setTextAttribute(c, node, "smoothing", data->smoothing));
  });
}

int32_t addFont(Context* c, void* page, QeDomNode* layout, const char* id, const QeFontData* data) {
  if (!data || !data->family || !data->style || !data->variant) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  return addNamed(c, page, layout, id, "fonts", "font", "./fonts/font[@id=%s]",
                  [&](QeDomNode* node) { return writeFont(c, node, data); });
}

// ---- QE_IPenIterator (3227) and QE_IFontIterator (3244)

namespace {

using QeRef = _qeReference*;

Context* context(QeRef engine) { return api::entryContext(engine); }

template <int32_t Type>
Context* enter(QeRef engine, QeRef reference, void** object) {
  Context* c = context(engine);
  if (!c) return nullptr;
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  if (!isA(c, *object, Type)) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  return c;
}

template <int32_t Type>
Context* enterCurrent(QeRef engine, QeRef reference, void** object, const void* buffer) {
  Context* c = enter<Type>(engine, reference, object);
  if (!c) return nullptr;
  if (atEnd(c, *object)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return nullptr;
  }
  if (!buffer) {
    report(c, QE_INVALID_USER_BUFFER);
    return nullptr;
  }
  return c;
}

template <int32_t Type>
int32_t apiIsAtEnd(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter<Type>(e, i, &it);
  return c ? isAtEnd(c, it) : -1;
}
template <int32_t Type>
int32_t apiNext(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter<Type>(e, i, &it);
  return c ? next(c, it) : 0;
}
template <int32_t Type>
int32_t apiEquals(QeRef e, QeRef a, QeRef b) {
  Context* c = context(e);
  if (!c) return -1;
  auto resolve = [&](QeRef r, void** out) {
    *out = services(c)->references->resolveReference(c, r);
    if (!*out) return false;
    if (!isA(c, *out, Type)) {
      report(c, QE_INVALID_OBJECT);
      return false;
    }
    return true;
  };
  void* x = nullptr;
  void* y = nullptr;
  if (a && !resolve(a, &x)) return -1;
  if (b && !resolve(b, &y)) return -1;
  if (x && atEnd(c, x)) x = nullptr;
  if (y && atEnd(c, y)) y = nullptr;
  if (!x || !y) return !x && !y ? 1 : 0;
  if (x == y) return 1;
  if (static_cast<QeObjectHeader*>(x)->methods != static_cast<QeObjectHeader*>(y)->methods) return 0;
  const int32_t same = equals(c, x, y);
  clearError(c);
  return same == 1 ? 1 : 0;
}
template <int32_t Type>
int32_t apiGetId(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* it = nullptr;
  Context* c = enterCurrent<Type>(e, i, &it, out);
  if (!c) return 0;
  char buffer[QE_NUMBER_TEXT_SIZE];
  const char* id = getId(c, it, buffer);
  if (!id) return 0;
  void* to = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
  if (charset && !to) return 0;
  void* internal = services(c)->engine->getEngineProperty(c, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  const QeTextView view{id, static_cast<int32_t>(std::strlen(id)), 0};
  return services(c)->strings->exportString(c, &view, internal, out, to);
}
int32_t apiGetPenData(QeRef e, QeRef i, void* out) {
  void* it = nullptr;
  Context* c = enterCurrent<QE_PenIterator>(e, i, &it, out);
  return c ? getPenData(c, it, out) : 0;
}
int32_t apiSetPenData(QeRef e, QeRef i, const void* in) {
  void* it = nullptr;
  Context* c = enterCurrent<QE_PenIterator>(e, i, &it, in);
  return c ? setPenData(c, it, in) : 0;
}
int32_t apiGetFontData(QeRef e, QeRef i, void* out) {
  void* it = nullptr;
  Context* c = enterCurrent<QE_FontIterator>(e, i, &it, out);
  return c ? getFontData(c, it, out) : 0;
}
int32_t apiSetFontData(QeRef e, QeRef i, const void* in) {
  void* it = nullptr;
  Context* c = enter<QE_FontIterator>(e, i, &it);
  if (!c) return 0;
  if (atEnd(c, it)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return 0;
  }
  const auto* data = static_cast<const QeFontData*>(in);
  if (!data || !data->family || !data->variant || !data->style) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return setFontData(c, it, in);
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kPenIteratorClass = {layout::instanceSize, &layout::kPenMethods, &layout::kPenConstructors,
                                         layout::penInterface, nullptr, nullptr};
const QeClassRecord kFontIteratorClass = {layout::instanceSize, &layout::kFontMethods, &layout::kFontConstructors,
                                          layout::fontInterface, nullptr, nullptr};
const QePenIteratorFunctions kPenIteratorFunctions = {layout::getId, layout::getPenData, layout::setPenData};
const QePenIteratorFunctions kFontIteratorFunctions = {layout::getId, layout::getFontData, layout::setFontData};
const QeIPenIterator kPenIteratorApi = {
    layout::apiIsAtEnd<QE_PenIterator>, layout::apiNext<QE_PenIterator>, layout::apiEquals<QE_PenIterator>,
    layout::apiGetId<QE_PenIterator>,   layout::apiGetPenData,           layout::apiSetPenData};
const QeIFontIterator kFontIteratorApi = {
    layout::apiIsAtEnd<QE_FontIterator>, layout::apiNext<QE_FontIterator>, layout::apiEquals<QE_FontIterator>,
    layout::apiGetId<QE_FontIterator>,   layout::apiGetFontData,           layout::apiSetFontData};
}  // namespace doc
