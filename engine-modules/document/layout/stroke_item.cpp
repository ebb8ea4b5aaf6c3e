// Stroke items (QE_LayoutItemStroke): the layout's view of one stroke of ink. Attached ones are made over a
// stroke element of a page layout and read classes, override style and id through the page ink; detached
// ones (public or copied into a detached layout) keep their own. Samples are the held ink object's,
// forwarded slot by slot.
#include <charconv>
#include <cstring>

#include "interfaces/entry.h"
#include "layout/item_measures.h"
#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {

namespace {

struct StrokeItem {
  HeldStroke held;
  QeInkStyle style;
  float insets[4];
  // Attached: the page layout's tree (held), the stroke's element (the tree's) and the style iterator (held)
  // with the run it was at.
  void* tree;
  QeDomNode* element;
  void* styleIterator;
  int32_t position;
  char id[24];
  uint32_t idLength;
  const char* classes;
  uint32_t classesLength;
  const char* overrideStyle;
  uint32_t overrideStyleLength;
  void* classesPool;
  void* overrideStylePool;
  // Over a builder: the stroke made of its samples when last asked (held), and their count then.
  void* builderStroke;
  uint32_t builderSamples;
};
StrokeItem* self(void* item) { return static_cast<StrokeItem*>(item); }

uint32_t strokeSize() { return sizeof(StrokeItem); }

// The pool's copy of `text`; false when interning fails (the pool has reported).
bool internInto(Context* c, void* pool, const char* text, const char** out, uint32_t* length) {
  const auto* methods = static_cast<const QeStringPoolMethods*>(static_cast<const QeObjectHeader*>(pool)->methods);
  int32_t isNew = 0;
  const size_t n = std::strlen(text);
  if (n > 0x7FFFFFFFu) {
    report(c, QE_LIMIT_EXCEEDED);
    return false;
  }
  *out = methods->intern(c, pool, text, static_cast<int32_t>(n), &isNew);
  *length = static_cast<uint32_t>(n);
  return *out != nullptr;
}

const QeStyleManagerMethods* managerMethods(Context* c) {
  return static_cast<const QeStyleManagerMethods*>(services(c)->types->getMethodTable(c, QE_StyleManager));
}
const QeStyleIteratorMethods* iteratorMethods(void* iterator) {
  return static_cast<const QeStyleIteratorMethods*>(static_cast<const QeObjectHeader*>(iterator)->methods);
}

// Margins around the samples for this item's own kind, from the style manager (which may be absent). Arcs
// and lines tell whether their ends carry decorations.
bool computeInsets(Context* c, void* item, void* manager) {
  const QeStyleManagerMethods* methods = managerMethods(c);
  if (!methods) return false;
  const int32_t kind = services(c)->objects->getType(c, item);
  void* stroke = self(item)->held.stroke;
  int32_t first = 0, last = 0;
  if (stroke && !isA(c, stroke, QE_InkStrokeBuilder) &&
      (isA(c, stroke, QE_ArcPrimitive) || isA(c, stroke, QE_LinePrimitive))) {
    const auto* p = static_cast<const QePrimitiveImpl*>(implementation(c, stroke, QE_IPrimitive));
    if (p) {
      first = p->getFirstDecoration(c, stroke) != 0;
      last = p->getLastDecoration(c, stroke) != 0;
    }
  }
  return methods->styleMargins(c, manager, &self(item)->style, kind, first, last, self(item)->insets) != 0;
}

// The style manager of the page that owns a layout tree, or null (reported).
void* pageManager(Context* c, void* tree, void** page = nullptr) {
  void* owner = tree ? dom(c)->getOwner(c, tree) : nullptr;
  if (page) *page = owner;
  void* manager = owner && isA(c, owner, QE_Page) ? page::methodsOf(owner)->getStyleManager(c, owner) : nullptr;
  if (!manager) report(c, QE_INVALID_STATE);
  return manager;
}

bool lookUpStrokeTable(Context* c, StrokeItem* s) {
  s->held.strokeTable =
      s->held.stroke ? static_cast<const QeInkStrokeMethods*>(implementation(c, s->held.stroke, QE_ZOreStroke)) : nullptr;
  return s->held.strokeTable != nullptr;
}

void release(Context* c, StrokeItem* s) {
  drop(c, s->held.stroke);
  drop(c, s->classesPool);
  drop(c, s->overrideStylePool);
  drop(c, s->tree);
  drop(c, s->styleIterator);
  drop(c, s->builderStroke);
  if (!s->classesPool && !s->overrideStylePool && !s->held.attached) {
    // Texts of the public form are the item's own.
    services(c)->memory->freeMemory(c, const_cast<char*>(s->classes));
    services(c)->memory->freeMemory(c, const_cast<char*>(s->overrideStyle));
  }
  s->classes = s->overrideStyle = nullptr;
  s->held.stroke = s->classesPool = s->overrideStylePool = s->tree = s->styleIterator = s->builderStroke = nullptr;
}

// Made by the layout iterator over a stroke element, its style iterator on the stroke's run.
bool constructAttached(Context* c, StrokeItem* s, const QeAttachedStrokeParameters* block) {
  s->held.attached = 1;
  s->element = block->element;
  s->tree = hold(c, block->tree);
  void* iterator = block->styleIterator;
  if (!s->tree || !iterator || !isA(c, iterator, QE_StyleIterator)) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  const QeStyleIteratorMethods* it = iteratorMethods(iterator);
  s->position = it->position(c, iterator);
  s->held.stroke = it->getStroke(c, iterator);  // already held for us
  if (!lookUpStrokeTable(c, s)) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  if (!it->getStrokeStyle(c, iterator, &s->style)) return false;
  void* manager = pageManager(c, s->tree);
  if (!manager || !computeInsets(c, s, manager)) return false;
  s->styleIterator = hold(c, iterator);
  return s->styleIterator != nullptr;
}

// A caller's text as the item's own zero-terminated copy; an absent text (null or no bytes) stays null.
bool ownText(Context* c, _qeReference* charset, const _qeString& text, const char** out, uint32_t* length) {
  if (!text.bytes || !text.byteCount) return true;
  api::Text copy(c, charset, &text);
  if (!copy) return false;
  char* kept = services(c)->text->duplicate(c, copy.get(), -1);
  if (!kept) return false;
  *out = kept;
  *length = static_cast<uint32_t>(std::strlen(kept));
  return true;
}

// The ink module's copy of an ink item, held for the caller; null when it cannot copy (reported).
void* copyOfItem(Context* c, void* item) {
  const auto* strokes = static_cast<const QeZOreStrokeApi*>(services(c)->types->getFunctionTable(c, QE_ZOreStroke));
  ClientHandles h(c);
  _qeReference* itemRef = h(item);
  _qeReference* copyRef = strokes && itemRef ? strokes->copy(c->engine, itemRef) : nullptr;
  h.keep(copyRef);
  void* copy = copyRef ? hold(c, services(c)->references->resolveReference(c, copyRef)) : nullptr;
  return copy;
}

// Made by the bindings: a stroke of any ink, shown with the given classes and override style as the page's
// style sheet resolves them.
bool constructPublic(Context* c, StrokeItem* s, const QeStrokeItemParameters* block) {
  void* layout = block->layout ? services(c)->references->resolveReference(c, block->layout) : nullptr;
  void* stroke = block->stroke ? services(c)->references->resolveReference(c, block->stroke) : nullptr;
  if (!layout || !isA(c, layout, QE_LayoutBase) || !stroke ||
      !implementation(c, stroke, QE_ZOreStroke)) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return false;
  }
  QeDomNode* node = dom(c)->nodeOfObject(c, layout);
  void* page = nullptr;
  void* manager = pageManager(c, node ? dom(c)->ownerTree(c, node) : nullptr, &page);
  if (!manager || !(manager = hold(c, manager))) return false;
  bool ok = ownText(c, block->charset, block->classes, &s->classes, &s->classesLength) &&
            ownText(c, block->charset, block->overrideStyle, &s->overrideStyle, &s->overrideStyleLength);
  int32_t kind = services(c)->objects->getType(c, stroke);
  if (kind == QE_InkStrokeBuilder) kind = QE_InkItem;
  if (ok) {
    // A stroke the page ink already holds is shown through a copy, so that the page's own item stays the ink's.
    void* ink = nullptr;
    if (isA(c, stroke, QE_InkItem) && pageTree(c, page, nullptr, &ink) && inkHoldsItem(c, ink, stroke))
      s->held.stroke = copyOfItem(c, stroke);
    else
      s->held.stroke = hold(c, stroke);
    ok = lookUpStrokeTable(c, s);
    if (!ok && !errorCode(c)) report(c, QE_INVALID_STATE);
  }
  const QeStyleManagerMethods* m = ok ? managerMethods(c) : nullptr;
  uint32_t settled[QE_STYLE_PROPERTY_COUNT] = {};
  ok = m && m->defaultStyle(c, manager, &s->style) &&
       (!s->overrideStyle || m->applyInlineStyle(c, manager, s->overrideStyle, nullptr, &s->style, settled)) &&
       (!s->classes || m->applyClassSelectors(c, manager, kind, s->classes, &s->style, settled)) &&
       m->applyTypeSelectors(c, manager, kind, &s->style, settled) && computeInsets(c, s, manager);
  drop(c, manager);
  return ok;
}

bool constructCopy(Context* c, StrokeItem* s, const QeDetachedStrokeCopyParameters* block) {
  if (block->id) {
    // The identifier field holds 24 bytes: a longer one is refused, not cut.
    if (block->idLength > sizeof s->id) {
      report(c, QE_INVALID_ARGUMENT);
      return false;
    }
    std::memcpy(s->id, block->id, block->idLength);
    s->idLength = block->idLength;
  }
  // The texts live in their pools; without a pool the copy keeps none.
  if (block->classesPool) {
    s->classesPool = hold(c, block->classesPool);
    if (block->classes && !internInto(c, s->classesPool, block->classes, &s->classes, &s->classesLength)) return false;
  }
  if (block->overrideStylePool) {
    s->overrideStylePool = hold(c, block->overrideStylePool);
    if (block->overrideStyle &&
        !internInto(c, s->overrideStylePool, block->overrideStyle, &s->overrideStyle, &s->overrideStyleLength))
      return false;
  }
  s->style = block->style;
  s->held.stroke = hold(c, block->stroke);
  if (!lookUpStrokeTable(c, s)) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  return computeInsets(c, s, block->styleManager);
}

int32_t construct(Context* c, void* item, const void* parameters, int32_t size) {
  const bool attached = size == static_cast<int32_t>(sizeof(QeAttachedStrokeParameters));
  const bool bindings = size == static_cast<int32_t>(sizeof(QeStrokeItemParameters));
  const bool copy = size == static_cast<int32_t>(sizeof(QeDetachedStrokeCopyParameters));
  if ((!attached && !bindings && !copy) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, item, QE_UserObjectBase)) return 0;
  StrokeItem* s = self(item);
  std::memset(reinterpret_cast<unsigned char*>(s) + sizeof(QeObjectHeader), 0, sizeof *s - sizeof(QeObjectHeader));
  s->position = -1;
  const bool ok = attached ? constructAttached(c, s, static_cast<const QeAttachedStrokeParameters*>(parameters))
                  : bindings ? constructPublic(c, s, static_cast<const QeStrokeItemParameters*>(parameters))
                             : constructCopy(c, s, static_cast<const QeDetachedStrokeCopyParameters*>(parameters));
  if (!ok) {
    // The core runs no destroy after a failed constructor.
    release(c, s);
    destroyBase(c, item, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

void destroy(Context* c, void* item) {
  release(c, self(item));
  destroyBase(c, item, QE_UserObjectBase);
}

void* parentGroupNode(Context* c, void* item) {
  const StrokeItem* s = self(item);
  if (!s->held.attached) return nullptr;
  if (!s->element || !dom(c)->parent(c, s->element)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return parentNodeObject(c, s->tree, s->element);
}
QeDomNode* elementNode(Context*, void* item) { return self(item)->held.attached ? self(item)->element : nullptr; }
void* ownerTree(Context*, void* item) { return self(item)->held.attached ? self(item)->tree : nullptr; }

// "i" and the stroke's id in the page ink.
int32_t appendAttachedId(Context* c, StrokeItem* s, QeTextBuffer* buffer) {
  void* page = dom(c)->getOwner(c, s->tree);
  void* ink = nullptr;
  if (!page || !pageTree(c, page, nullptr, &ink) || !ink) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return 0;
  }
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  QeInkStrokeId id{};
  bool named = false;
  {
    ClientHandles h(c);
    _qeReference* inkRef = inks ? h(ink) : nullptr;
    _qeReference* strokeRef = inkRef ? h(s->held.stroke) : nullptr;
    named = strokeRef && inks->getStrokeId(c->engine, inkRef, strokeRef, &id);
  }
  if (!named) return 0;
  uint16_t words[5];
  for (int k = 0; k < 5; ++k) words[k] = static_cast<uint16_t>(id.bytes[2 * k] | id.bytes[2 * k + 1] << 8);
  char text[22];
  formatStrokeId(words, text);
  return appendText(c, buffer, text, 21) ? 1 : 0;
}

int32_t appendId(Context* c, void* item, QeTextBuffer* buffer) {
  StrokeItem* s = self(item);
  if (s->held.attached) return appendAttachedId(c, s, buffer);
  if (s->idLength) return appendText(c, buffer, s->id, s->idLength) ? 1 : 0;
  char digits[17];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(item), 16);
  if (error != std::errc()) return 0;
  return appendText(c, buffer, "detached_i", 10) && appendText(c, buffer, digits, static_cast<uint32_t>(end - digits))
             ? 1
             : 0;
}

// Over a builder, the stroke of the samples it holds now (made again when it grew), lent like the held object.
void* inkStroke(Context* c, void* item) {
  StrokeItem* s = self(item);
  void* held = s->held.stroke;
  if (!held || !isA(c, held, QE_InkStrokeBuilder)) return held;
  const uint32_t n = s->held.strokeTable->getSampleCount(c, held);
  if (s->builderStroke && s->builderSamples == n) return s->builderStroke;
  const auto* builder = static_cast<const QeInkStrokeBuilderImpl*>(implementation(c, held, QE_ZOreStrokeBuilder));
  void* made = builder ? builder->createStroke(c, held, 0, nullptr) : nullptr;
  if (!made || !services(c)->holds->holdNewObject(c, made)) return nullptr;
  drop(c, s->builderStroke);
  s->builderStroke = made;
  s->builderSamples = n;
  return made;
}

int32_t getExtent(Context* c, void* item, QeExtent* extent) {
  const StrokeItem* s = self(item);
  return widenByStrokeSamples(c, s->held.strokeTable, s->held.stroke, s->insets, extent);
}
const QeExtentProviderImpl kExtent = {getExtent};

int32_t getStyle(Context* c, void* item, QeInkStyle* out) {
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *out = self(item)->style;
  return 1;
}
// Attached items ask the page's style sheet again at the run they were made at.
int32_t getClasses(Context* c, void* item, QeTextBuffer* buffer) {
  const StrokeItem* s = self(item);
  if (s->held.attached) {
    QeStyleTextBuffer out{buffer->data, buffer->length, buffer->capacity};
    const int32_t ok = iteratorMethods(s->styleIterator)->classNames(c, s->styleIterator, &out, s->position);
    *buffer = {out.data, out.length, out.capacity};
    return ok;
  }
  return appendText(c, buffer, s->classes, s->classesLength) ? 1 : 0;
}
int32_t getOverrideStyle(Context* c, void* item, QeTextBuffer* buffer) {
  const StrokeItem* s = self(item);
  if (s->held.attached) {
    QeStyleTextBuffer out{buffer->data, buffer->length, buffer->capacity};
    const int32_t ok = iteratorMethods(s->styleIterator)->overrideStyleAt(c, s->styleIterator, &out, s->position);
    *buffer = {out.data, out.length, out.capacity};
    return ok;
  }
  return appendText(c, buffer, s->overrideStyle, s->overrideStyleLength) ? 1 : 0;
}
const QeLayoutItemStyleImpl kStyle = {getStyle, getClasses, getOverrideStyle};
const QeLayoutItemInkElementImpl kInkElement = {inkStroke};

const void* strokeInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItemStyle: return &kStyle;
    case QE_ILayoutItemInkElement: return &kInkElement;
    case QE_ILayoutItem: return QE_INTERFACE_API_TABLE;
    case QE_ZOreStroke: return strokeForwardingTable();
    case QE_IExtentProvider: return &kExtent;
    default: return nullptr;
  }
}

struct StrokeMethods {
  ItemMethods common;
  void* (*inkStroke)(Context*, void* item);  // 6
};
constexpr int kStrokeDescriptor = 21;
const StrokeMethods kStrokeMethods = {
    {{destroy, &kDescriptors[kStrokeDescriptor]}, parentGroupNode, elementNode, ownerTree, appendId}, inkStroke};
// No default constructor; the parameter form only.
const QeConstructorTable kStrokeConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace

}  // namespace doc::layout

namespace doc {
const QeClassRecord kStrokeItemClass = {layout::strokeSize, &layout::kStrokeMethods.common.header,
                                        &layout::kStrokeConstructors, layout::strokeInterface, nullptr, nullptr};
}
