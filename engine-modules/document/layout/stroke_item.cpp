// Stroke items (QE_LayoutItemStroke): the layout's view of one stroke of ink. Built here: the copy made for
// a detached layout. Its samples are the held ink object's, forwarded slot by slot.
#include <charconv>
#include <cstring>

#include "layout/item_measures.h"
#include "layout/layout.h"
#include "module/tables.h"

namespace doc::layout {

namespace {

struct StrokeItem {
  HeldStroke held;
  QeInkStyle style;
  float insets[4];
  char id[24];
  uint32_t idLength;
  const char* classes;
  uint32_t classesLength;
  const char* overrideStyle;
  uint32_t overrideStyleLength;
  void* classesPool;
  void* overrideStylePool;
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

// Margins around the samples for this item's own kind, from the style manager (which may be absent).
bool computeInsets(Context* c, void* item, void* manager) {
  const auto* methods =
      static_cast<const QeStyleManagerMethods*>(services(c)->types->getMethodTable(c, QE_StyleManager));
  if (!methods) return false;
  const int32_t kind = services(c)->objects->getType(c, item);
  return methods->styleMargins(c, manager, &self(item)->style, kind, 0, 0, self(item)->insets) != 0;
}

void release(Context* c, StrokeItem* s) {
  drop(c, s->held.stroke);
  drop(c, s->classesPool);
  drop(c, s->overrideStylePool);
  s->held.stroke = s->classesPool = s->overrideStylePool = nullptr;
}

int32_t construct(Context* c, void* item, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeDetachedStrokeCopyParameters))) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeDetachedStrokeCopyParameters*>(parameters);
  if (!constructBase(c, item, QE_UserObjectBase)) return 0;
  StrokeItem* s = self(item);
  s->held.attached = 0;
  s->held.stroke = nullptr;
  s->held.strokeTable = nullptr;
  s->idLength = s->classesLength = s->overrideStyleLength = 0;
  s->classes = s->overrideStyle = nullptr;
  s->classesPool = s->overrideStylePool = nullptr;
  bool ok = true;
  if (block->id) {
    // The identifier field holds 24 bytes: a longer one is refused, not cut.
    if (block->idLength > sizeof s->id) {
      report(c, QE_INVALID_ARGUMENT);
      ok = false;
    } else {
      std::memcpy(s->id, block->id, block->idLength);
      s->idLength = block->idLength;
    }
  }
  // The texts live in their pools; without a pool the copy keeps none.
  if (ok && block->classesPool) {
    s->classesPool = hold(c, block->classesPool);
    if (block->classes) ok = internInto(c, s->classesPool, block->classes, &s->classes, &s->classesLength);
  }
  if (ok && block->overrideStylePool) {
    s->overrideStylePool = hold(c, block->overrideStylePool);
    if (block->overrideStyle)
      ok = internInto(c, s->overrideStylePool, block->overrideStyle, &s->overrideStyle, &s->overrideStyleLength);
  }
  if (ok) {
    s->style = block->style;
    s->held.stroke = hold(c, block->stroke);
    s->held.strokeTable = s->held.stroke ? static_cast<const QeInkStrokeMethods*>(
                                               implementation(c, s->held.stroke, QE_ZOreStroke))
                                         : nullptr;
    if (!s->held.strokeTable) {
      if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
      ok = false;
    }
  }
  if (ok) ok = computeInsets(c, item, block->styleManager);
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

void* noNode(Context*, void*) { return nullptr; }
QeDomNode* noElement(Context*, void*) { return nullptr; }
int32_t appendId(Context* c, void* item, QeTextBuffer* buffer) {
  const StrokeItem* s = self(item);
  if (s->idLength) return appendText(c, buffer, s->id, s->idLength) ? 1 : 0;
  char digits[17];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(item), 16);
  if (error != std::errc()) return 0;
  return appendText(c, buffer, "detached_i", 10) && appendText(c, buffer, digits, static_cast<uint32_t>(end - digits))
             ? 1
             : 0;
}
void* inkStroke(Context*, void* item) { return self(item)->held.stroke; }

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
int32_t getClasses(Context* c, void* item, QeTextBuffer* buffer) {
  const StrokeItem* s = self(item);
  return appendText(c, buffer, s->classes, s->classesLength) ? 1 : 0;
}
int32_t getOverrideStyle(Context* c, void* item, QeTextBuffer* buffer) {
  const StrokeItem* s = self(item);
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
    {{destroy, &kDescriptors[kStrokeDescriptor]}, noNode, noElement, noNode, appendId}, inkStroke};
// No default constructor; the parameter form only.
const QeConstructorTable kStrokeConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace

}  // namespace doc::layout

namespace doc {
const QeClassRecord kStrokeItemClass = {layout::strokeSize, &layout::kStrokeMethods.common.header,
                                        &layout::kStrokeConstructors, layout::strokeInterface, nullptr, nullptr};
}
