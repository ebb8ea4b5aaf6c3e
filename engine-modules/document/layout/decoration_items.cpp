// Decoration items: the layout's view of one entry of a page's decoration geometry (QE_LayoutItemDecoration),
// stale once the geometry renews its stamp; detached copies of one decoration (QE_FillAreaDecoration) that
// keep their own points; and the layout item factory that makes detached items from caller data.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "layout/decoration.h"
#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {

namespace {

constexpr int32_t kLastDecorationType = QE_DECORATION_FILL_AREA;

struct DecorationItem {
  QeObjectHeader header;
  void* geometry;  // held
  uint32_t index;
  void* tree;  // held
  QeDomNode* group;
  int64_t stamp;
  float margins[4];
  uint8_t read;  // fill-area texts read
  char* classes;
  char* overrideStyle;
};
struct FillArea {
  DecorationItem base;
  int32_t type;
  QeInkStyle style;
  char* classes;
  char* overrideStyle;
  QeInkPoint* points;
  uint32_t pointCount;
  QeExtent extent;
  float margins[4];
  char id[44];
  uint32_t idLength;
};
DecorationItem* item(void* object) { return static_cast<DecorationItem*>(object); }
FillArea* fill(void* object) { return static_cast<FillArea*>(object); }

// Words 6-12 of both kinds.
struct DecorationMethods {
  ItemMethods base;
  int32_t (*getType)(Context*, void*);  // 6
  int32_t (*getStyle)(Context*, void*, QeInkStyle*);
  uint32_t (*getPointCount)(Context*, void*);
  const QeInkPoint* (*getPointArray)(Context*, void*);
  void* (*getDecoratedInkSelection)(Context*, void*);  // 10
  void* (*createDecoratedSelection)(Context*, void*);
  int32_t (*isValid)(Context*, void*);
};
const DecorationMethods* methods(const void* object) {
  return static_cast<const DecorationMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
}

const QeStyleManagerMethods* styleMethods(Context* c) {
  return static_cast<const QeStyleManagerMethods*>(services(c)->types->getMethodTable(c, QE_StyleManager));
}

bool appendHex(Context* c, QeTextBuffer* buffer, uint64_t value) {
  char digits[17];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return appendText(c, buffer, digits, static_cast<uint32_t>(end - digits));
}
bool appendOwnText(Context* c, QeTextBuffer* buffer, const char* text) {
  buffer->length = 0;
  return !text || appendText(c, buffer, text, static_cast<uint32_t>(std::strlen(text)));
}
void unite(QeExtent* into, const QeExtent& box) {
  if (box.xmin < into->xmin) into->xmin = box.xmin;
  if (box.ymin < into->ymin) into->ymin = box.ymin;
  if (box.xmax > into->xmax) into->xmax = box.xmax;
  if (box.ymax > into->ymax) into->ymax = box.ymax;
}
QeExtent grown(const QeExtent& e, const float margins[4]) {
  return {e.xmin - margins[0], e.ymin - margins[1], e.xmax + margins[2], e.ymax + margins[3]};
}

// ---- items over a geometry entry

const QeDecorationGeometryMethods* geometryOf(const DecorationItem* d) { return decorationMethods(d->geometry); }

int32_t isValid(Context* c, void* object) {
  return geometryOf(item(object))->getStamp(c, item(object)->geometry) == item(object)->stamp ? 1 : 0;
}
bool valid(Context* c, void* object) {
  if (isValid(c, object)) return true;
  report(c, QE_INVALID_OBJECT);
  return false;
}
int32_t getType(Context* c, void* object) {
  const DecorationItem* d = item(object);
  return valid(c, object) ? geometryOf(d)->getType(c, d->geometry, static_cast<int32_t>(d->index)) : 0;
}
int32_t getStyle(Context* c, void* object, QeInkStyle* out) {
  const DecorationItem* d = item(object);
  return valid(c, object) ? geometryOf(d)->getStyle(c, d->geometry, static_cast<int32_t>(d->index), out) : 0;
}
uint32_t getPointCount(Context* c, void* object) {
  const DecorationItem* d = item(object);
  return valid(c, object) ? geometryOf(d)->getPointCount(c, d->geometry, static_cast<int32_t>(d->index)) : 0;
}
const QeInkPoint* getPointArray(Context* c, void* object) {
  const DecorationItem* d = item(object);
  return valid(c, object) ? geometryOf(d)->getPoints(c, d->geometry, static_cast<int32_t>(d->index)) : nullptr;
}
void* getDecoratedInkSelection(Context* c, void* object) {
  const DecorationItem* d = item(object);
  return valid(c, object) ? geometryOf(d)->getSelection(c, d->geometry, static_cast<int32_t>(d->index)) : nullptr;
}
// The page selection's own ink-selection words: selectIntervals is the fourth.
struct PageInkSelection {
  void* (*getInk)(Context*, void*);
  int32_t (*selectTag)(Context*, void*, int64_t, uint32_t);
  int32_t (*selectStroke)(Context*, void*, void*, uint32_t);
  int32_t (*selectIntervals)(Context*, void*, void*, uint32_t);
};
// A new page selection of exactly the decorated ink, held for the caller; or null.
void* createDecoratedSelection(Context* c, void* object) {
  void* decorated = getDecoratedInkSelection(c, object);
  if (!decorated) return nullptr;
  const QePageSelectionPageParameters block = {dom(c)->getOwner(c, item(object)->tree), nullptr};
  // Held at once: selecting takes and lets go holds of its own.
  void* selection = hold(c, services(c)->types->createObjectWithParams(c, QE_PageSelection, &block, sizeof block));
  const auto* ink = selection ? static_cast<const PageInkSelection*>(implementation(c, selection, QE_ZOreSelection))
                              : nullptr;
  if (ink && ink->selectIntervals(c, selection, decorated, 0)) return selection;
  drop(c, selection);
  return nullptr;
}
void* getParentGroupNode(Context* c, void* object) {
  if (!valid(c, object)) return nullptr;
  return dom(c)->nodeObject(c, item(object)->tree, item(object)->group);
}
QeDomNode* noElement(Context*, void*) { return nullptr; }
void* noTree(Context*, void*) { return nullptr; }
int32_t appendId(Context* c, void* object, QeTextBuffer* buffer) {
  if (!valid(c, object)) return 0;
  return appendText(c, buffer, "d", 1) && appendHex(c, buffer, item(object)->index) &&
                 appendHex(c, buffer, static_cast<uint64_t>(item(object)->stamp))
             ? 1
             : 0;
}

int32_t itemExtent(Context* c, void* object, QeExtent* extent) {
  const DecorationItem* d = item(object);
  if (!valid(c, object)) return 0;
  QeExtent e{};
  if (!geometryOf(d)->getExtent(c, d->geometry, static_cast<int32_t>(d->index), &e)) return 0;
  unite(extent, grown(e, d->margins));
  return 1;
}

// The fill-area texts of the item's ink tag, read once; a failed read keeps what it had.
bool readFillAreaTexts(Context* c, DecorationItem* d, void* geometry, uint32_t index, char** classes,
                       char** overrideStyle, bool styleRequired);

int32_t fillText(Context* c, void* object, QeTextBuffer* buffer, bool wantClasses) {
  if (methods(object)->getType(c, object) != QE_DECORATION_FILL_AREA) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "target is not a qeFILL_AREA_DECORATION");
    return 0;
  }
  DecorationItem* d = item(object);
  if (!d->read) {
    d->read = 1;
    if (!readFillAreaTexts(c, d, d->geometry, d->index, &d->classes, &d->overrideStyle, false)) {
      buffer->length = 0;
      return 0;
    }
  }
  return appendOwnText(c, buffer, wantClasses ? d->classes : d->overrideStyle) ? 1 : 0;
}
int32_t getClasses(Context* c, void* object, QeTextBuffer* buffer) { return fillText(c, object, buffer, true); }
int32_t getOverrideStyle(Context* c, void* object, QeTextBuffer* buffer) { return fillText(c, object, buffer, false); }
int32_t styleEntry(Context* c, void* object, QeInkStyle* out) { return methods(object)->getStyle(c, object, out); }

void destroyItem(Context* c, void* object) {
  DecorationItem* d = item(object);
  drop(c, d->geometry);
  drop(c, d->tree);
  releaseText(c, d->classes);
  releaseText(c, d->overrideStyle);
  d->geometry = d->tree = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t constructItem(Context* c, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeDecorationItemParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  const auto* block = static_cast<const QeDecorationItemParameters*>(parameters);
  DecorationItem* d = item(object);
  std::memset(reinterpret_cast<char*>(d) + sizeof(QeObjectHeader), 0, sizeof(DecorationItem) - sizeof(QeObjectHeader));
  d->index = block->index;
  d->group = block->group;
  d->geometry = hold(c, block->geometry);
  d->tree = d->geometry ? hold(c, block->tree) : nullptr;
  bool ok = d->geometry && d->tree && isA(c, d->geometry, QE_DecorationGeometry);
  if (ok) {
    d->stamp = geometryOf(d)->getStamp(c, d->geometry);
    void* page = dom(c)->getOwner(c, d->tree);
    void* manager = isA(c, page, QE_Page) ? page::methodsOf(page)->getStyleManager(c, page) : nullptr;
    QeInkStyle style{};
    ok = manager && geometryOf(d)->getStyle(c, d->geometry, static_cast<int32_t>(d->index), &style) &&
         styleMethods(c)->styleMargins(c, manager, &style, QE_LayoutItemDecoration, 0, 0, d->margins);
    if (!ok && !errorCode(c)) report(c, QE_INVALID_ARGUMENT);
  } else if (!errorCode(c)) {
    report(c, QE_INVALID_ARGUMENT);
  }
  if (!ok) {
    drop(c, d->geometry);
    drop(c, d->tree);
    d->geometry = d->tree = nullptr;
    destroyBase(c, object, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

// ---- detached decorations

int32_t fillType(Context*, void* object) { return fill(object)->type; }
int32_t fillStyle(Context* c, void* object, QeInkStyle* out) {
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *out = fill(object)->style;
  return 1;
}
uint32_t fillPointCount(Context*, void* object) { return fill(object)->pointCount; }
const QeInkPoint* fillPoints(Context*, void* object) { return fill(object)->points; }
void* noSelection(Context* c, void*) {
  report(c, QE_INVALID_OBJECT);
  return nullptr;
}
int32_t alwaysValid(Context*, void*) { return 1; }
void* noGroup(Context*, void*) { return nullptr; }
int32_t fillAppendId(Context* c, void* object, QeTextBuffer* buffer) {
  const FillArea* f = fill(object);
  if (f->idLength) return appendText(c, buffer, f->id, f->idLength) ? 1 : 0;
  return appendText(c, buffer, "detached_d", 10) && appendHex(c, buffer, reinterpret_cast<uintptr_t>(object)) ? 1 : 0;
}
int32_t fillExtent(Context*, void* object, QeExtent* extent) {
  unite(extent, grown(fill(object)->extent, fill(object)->margins));
  return 1;
}
int32_t fillTexts(Context* c, void* object, QeTextBuffer* buffer, bool wantClasses) {
  const FillArea* f = fill(object);
  if (f->type != QE_DECORATION_FILL_AREA) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "target is not a qeFILL_AREA_DECORATION");
    return 0;
  }
  return appendOwnText(c, buffer, wantClasses ? f->classes : f->overrideStyle) ? 1 : 0;
}
int32_t fillClasses(Context* c, void* object, QeTextBuffer* buffer) { return fillTexts(c, object, buffer, true); }
int32_t fillOverride(Context* c, void* object, QeTextBuffer* buffer) { return fillTexts(c, object, buffer, false); }

void freeFill(Context* c, FillArea* f) {
  release(c, f->points);
  releaseText(c, f->classes);
  releaseText(c, f->overrideStyle);
  f->points = nullptr;
}
void destroyFill(Context* c, void* object) {
  freeFill(c, fill(object));
  destroyBase(c, object, QE_UserObjectBase);
}

bool copyPoints(Context* c, FillArea* f, const QeInkPoint* points, uint64_t count) {
  // The block is one allocation of count points; past that the decoration cannot be kept.
  if (count * sizeof(QeInkPoint) > 0x7FFFFFFFu) {
    report(c, QE_LIMIT_EXCEEDED);
    return false;
  }
  f->pointCount = static_cast<uint32_t>(count);
  if (!count) return true;
  f->points = static_cast<QeInkPoint*>(allocate(c, static_cast<uint32_t>(count * sizeof(QeInkPoint))));
  if (!f->points) return false;
  std::memcpy(f->points, points, static_cast<size_t>(count * sizeof(QeInkPoint)));
  return true;
}

bool fillFromCaller(Context* c, FillArea* f, const QeFillAreaDecorationParameters* block) {
  f->type = block->type;
  f->style = block->style;
  f->extent = block->extent;
  if (block->pointCount < 0 || (block->pointCount && !block->points)) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  return (!block->classes || (f->classes = duplicateText(c, block->classes))) &&
         (!block->overrideStyle || (f->overrideStyle = duplicateText(c, block->overrideStyle))) &&
         copyPoints(c, f, block->points, static_cast<uint64_t>(block->pointCount)) &&
         styleMethods(c)->styleMargins(c, nullptr, &f->style, QE_FillAreaDecoration, 0, 0, f->margins);
}

bool fillFromGeometry(Context* c, FillArea* f, const QeFillAreaDecorationCopyParameters* block) {
  void* g = block->geometry;
  if (!isA(c, g, QE_DecorationGeometry)) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  // Identifiers are at most 44 bytes; a longer one is refused, not cut.
  if (block->id && block->idLength > sizeof f->id) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  const QeDecorationGeometryMethods* m = decorationMethods(g);
  const auto index = static_cast<int32_t>(block->index);
  f->type = m->getType(c, g, index);
  if (f->type < 0 || !m->getStyle(c, g, index, &f->style)) return false;
  const uint32_t count = m->getPointCount(c, g, index);
  const QeInkPoint* points = m->getPoints(c, g, index);
  if (!count || !points) {
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  if (!styleMethods(c)->styleMargins(c, nullptr, &f->style, QE_FillAreaDecoration, 0, 0, f->margins) ||
      !copyPoints(c, f, points, count) || !m->getExtent(c, g, index, &f->extent))
    return false;
  if (block->id) {
    std::memcpy(f->id, block->id, block->idLength);
    f->idLength = block->idLength;
  }
  // An area without "style" is copied without classes, as the page reads it.
  return f->type != QE_DECORATION_FILL_AREA ||
         readFillAreaTexts(c, nullptr, g, block->index, &f->classes, &f->overrideStyle, false);
}

int32_t constructFill(Context* c, void* object, const void* parameters, int32_t size) {
  const bool fromCaller = size == static_cast<int32_t>(sizeof(QeFillAreaDecorationParameters));
  const bool fromGeometry = size == static_cast<int32_t>(sizeof(QeFillAreaDecorationCopyParameters));
  if ((!fromCaller && !fromGeometry) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  FillArea* f = fill(object);
  std::memset(reinterpret_cast<char*>(f) + sizeof(QeObjectHeader), 0, sizeof(FillArea) - sizeof(QeObjectHeader));
  const bool ok = fromCaller
                      ? fillFromCaller(c, f, static_cast<const QeFillAreaDecorationParameters*>(parameters))
                      : fillFromGeometry(c, f, static_cast<const QeFillAreaDecorationCopyParameters*>(parameters));
  if (!ok) {
    freeFill(c, f);
    destroyBase(c, object, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

// ---- tables

const QeLayoutItemStyleImpl kItemStyle = {styleEntry, getClasses, getOverrideStyle};
const QeExtentProviderImpl kItemExtent = {itemExtent};
const QeLayoutItemStyleImpl kFillStyle = {fillStyle, fillClasses, fillOverride};
const QeExtentProviderImpl kFillExtent = {fillExtent};

const void* itemInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItem:
    case QE_ILayoutItemDecoration: return QE_INTERFACE_API_TABLE;
    case QE_ILayoutItemStyle: return &kItemStyle;
    case QE_IExtentProvider: return &kItemExtent;
    default: return nullptr;
  }
}
const void* fillInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItem:
    case QE_ILayoutItemDecoration: return QE_INTERFACE_API_TABLE;
    case QE_ILayoutItemStyle: return &kFillStyle;
    case QE_IExtentProvider: return &kFillExtent;
    default: return nullptr;
  }
}
uint32_t itemSize() { return sizeof(DecorationItem); }
int32_t fillReportedType(Context*, void*) { return QE_LayoutItemDecoration; }
uint32_t fillSize() { return sizeof(FillArea); }

const DecorationMethods kItemMethods = {
    {{destroyItem, &kDescriptors[kDecorationItemIndex]}, getParentGroupNode, noElement, noTree, appendId},
    getType, getStyle, getPointCount, getPointArray, getDecoratedInkSelection, createDecoratedSelection, isValid};
const DecorationMethods kFillMethods = {
    {{destroyFill, &kDescriptors[kFillAreaDecorationIndex]}, noGroup, noElement, noTree, fillAppendId},
    fillType, fillStyle, fillPointCount, fillPoints, noSelection, noSelection, alwaysValid};
const QeConstructorTable kItemConstructors = {nullptr, nullptr, constructItem, nullptr};
const QeConstructorTable kFillConstructors = {nullptr, nullptr, constructFill, nullptr};

// ---- the fill-area texts of an entry


bool copyMember(Context* c, const QeJsonDocumentMethods* m, void* document, const QeJsonNode* root, const char* name,
                char** out) {
  const QeJsonNode* node = m->findMember(c, document, root, name, static_cast<int32_t>(std::strlen(name)));
  if (!node || m->getType(c, document, node) != QE_JSON_STRING) return true;
  const char* text = nullptr;
  int32_t length = 0;
  if (!m->getString(c, document, node, &text, &length)) return false;
  releaseText(c, *out);
  *out = services(c)->text->duplicate(c, text, length);
  return *out != nullptr;
}

bool readFillAreaTexts(Context* c, DecorationItem*, void* geometry, uint32_t index, char** classes,
                       char** overrideStyle, bool) {
  const QeDecorationGeometryMethods* gm = decorationMethods(geometry);
  void* selection = gm->getSelection(c, geometry, static_cast<int32_t>(index));
  void* ink = selection && isA(c, selection, QE_InkIntervals) ? methodWord<void* (*)(Context*, const void*)>(selection, 2)(c, selection) : nullptr;
  if (!ink) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  const InkTagQuery query = {-1, "DECORATION_FILL_AREA", selection, 1, 0xFFFFFFFFu};
  void* iterator = hold(c, methodWord<void* (*)(Context*, void*, const void*)>(ink, 32)(c, ink, &query));
  if (!iterator) return false;
  bool ok = methodWord<int32_t (*)(Context*, const void*)>(iterator, 3)(c, iterator) == 0;
  void* data = ok ? methodWord<void* (*)(Context*, const void*)>(iterator, 11)(c, iterator) : nullptr;
  void* document = nullptr;
  QeJsonNode* root = nullptr;
  ok = data && services(c)->json->unwrap(c, data, &document, &root) && root;
  if (ok) {
    const auto* m =
        static_cast<const QeJsonDocumentMethods*>(services(c)->types->getMethodTable(c, QE_JsonDocument));
    ok = copyMember(c, m, document, root, "style", classes) &&
         copyMember(c, m, document, root, "overrideStyle", overrideStyle);
  } else if (!errorCode(c)) {
    report(c, QE_INVALID_STATE);
  }
  drop(c, iterator);
  return ok;
}

// ---- QE_ILayoutItemDecoration (3284) and the factory

using QeRef = _qeReference*;

Context* enterDecoration(QeRef engine, QeRef reference, void** object) {
  const QeEngineCoreTable* core = coreTable();
  Context* c = core && engine ? core->getContext(engine, 0) : nullptr;
  if (!c) return nullptr;
  clearError(c);
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  if (!isA(c, *object, QE_LayoutItemDecoration)) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  if (!methods(*object)->isValid(c, *object)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return c;
}
int32_t apiGetType(QeRef e, QeRef i) {
  void* object = nullptr;
  Context* c = enterDecoration(e, i, &object);
  return c ? methods(object)->getType(c, object) : -1;
}
int32_t apiGetPointCount(QeRef e, QeRef i) {
  void* object = nullptr;
  Context* c = enterDecoration(e, i, &object);
  if (!c) return -1;
  const uint32_t n = methods(object)->getPointCount(c, object);
  return n > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(n);
}
const QeInkPoint* apiGetPointArray(QeRef e, QeRef i) {
  void* object = nullptr;
  Context* c = enterDecoration(e, i, &object);
  return c ? methods(object)->getPointArray(c, object) : nullptr;
}
QeRef handOut(Context* c, void* made) {
  void* held = hold(c, made);
  if (!held) return nullptr;
  QeRef reference = services(c)->references->newReference(c, held, 0);
  drop(c, held);
  return reference;
}
QeRef apiGetDecoratedSelection(QeRef e, QeRef i) {
  void* object = nullptr;
  Context* c = enterDecoration(e, i, &object);
  void* selection = c ? methods(object)->createDecoratedSelection(c, object) : nullptr;
  if (!selection) return nullptr;
  QeRef reference = services(c)->references->newReference(c, selection, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, selection);
  return reference;
}

void* factoryCreateObject(Context* c, const char* url, const QeRectangle* r, const char* mimeType) {
  const QeDetachedObjectParameters block = {url, r->x, r->y, r->width, r->height, mimeType};
  return services(c)->types->createObjectWithParams(c, QE_DetachedLayoutItemObject, &block, sizeof block);
}
void* factoryCreateFillArea(Context* c, const QeInkStyle* style, const QeInkPoint* points, int32_t count,
                            const QeExtent* extent, const char* classes, const char* overrideStyle) {
  QeFillAreaDecorationParameters block{};
  block.type = QE_DECORATION_FILL_AREA;
  block.style = *style;
  block.classes = classes;
  block.overrideStyle = overrideStyle;
  block.points = points;
  block.pointCount = count;
  block.extent = *extent;
  return services(c)->types->createObjectWithParams(c, QE_FillAreaDecoration, &block, sizeof block);
}
void* factoryCreateDecoration(Context* c, int32_t type, const QeInkStyle* style, const QeInkPoint* points,
                              int32_t count, const QeExtent* extent) {
  QeFillAreaDecorationParameters block{};
  block.type = type;
  block.style = *style;
  block.points = points;
  block.pointCount = count;
  block.extent = *extent;
  return services(c)->types->createObjectWithParams(c, QE_FillAreaDecoration, &block, sizeof block);
}

Context* factoryContext(QeRef engine) {
  const QeEngineCoreTable* core = coreTable();
  Context* c = core && engine ? core->getContext(engine, 0) : nullptr;
  if (c) clearError(c);
  return c;
}
void fail(Context* c, int32_t code, const char* message) { services(c)->memory->reportError(c, code, message); }

QeRef apiCreateDecoration(QeRef e, int32_t type, const QeInkStyle* style, const QeInkPoint* points, int32_t count,
                          const QeExtent* extent) {
  Context* c = factoryContext(e);
  if (!c) return nullptr;
  if (static_cast<uint32_t>(type) > static_cast<uint32_t>(kLastDecorationType)) {
    char message[80];
    std::snprintf(message, sizeof message, "unknown decoration type: %d not in the range [0,%d]", static_cast<int>(type),
                  static_cast<int>(kLastDecorationType));
    fail(c, QE_INVALID_ARGUMENT, message);
    return nullptr;
  }
  if (!style) return fail(c, QE_INVALID_USER_BUFFER, "style cannot be NULL"), nullptr;
  if (!points) return fail(c, QE_INVALID_USER_BUFFER, "points cannot be NULL"), nullptr;
  if (!extent) return fail(c, QE_INVALID_USER_BUFFER, "extent cannot be NULL"), nullptr;
  if (count < 1) {
    char message[48];
    std::snprintf(message, sizeof message, "invalid point count %d", static_cast<int>(count));
    fail(c, QE_INVALID_ARGUMENT, message);
    return nullptr;
  }
  return handOut(c, factoryCreateDecoration(c, type, style, points, count, extent));
}

QeRef apiCreateObject(QeRef e, QeRef charset, const _qeString* url, const QeRectangle* rectangle,
                      const _qeString* mimeType) {
  Context* c = factoryContext(e);
  if (!c) return nullptr;
  if (!url) return fail(c, QE_INVALID_USER_BUFFER, "url cannot be NULL"), nullptr;
  if (!rectangle) return fail(c, QE_INVALID_USER_BUFFER, "rectangle cannot be NULL"), nullptr;
  QeTextView urlText{}, mimeText{};
  QeRef result = nullptr;
  if (importClientText(c, charset, url, &urlText)) {
    if (urlText.byteCount <= 0) {
      report(c, QE_INVALID_ARGUMENT);
    } else if (!mimeType || importClientText(c, charset, mimeType, &mimeText)) {
      const char* mime = mimeText.text && mimeText.byteCount > 0 ? mimeText.text : nullptr;
      result = handOut(c, factoryCreateObject(c, urlText.text, rectangle, mime));
    }
  }
  services(c)->strings->releaseText(c, &urlText);
  services(c)->strings->releaseText(c, &mimeText);
  return result;
}

}  // namespace

}  // namespace doc::layout

namespace doc {
const QeClassRecord kDecorationItemClass = {layout::itemSize, &layout::kItemMethods, &layout::kItemConstructors,
                                            layout::itemInterface, nullptr, nullptr};
const QeClassRecord kFillAreaDecorationClass = {layout::fillSize, &layout::kFillMethods, &layout::kFillConstructors,
                                                layout::fillInterface, nullptr, layout::fillReportedType};
const QeILayoutItemDecoration kDecorationItemApi = {layout::apiGetType, layout::apiGetPointCount,
                                                    layout::apiGetPointArray, layout::apiGetDecoratedSelection};
const QeILayoutItemFactory kLayoutItemFactoryApi = {layout::apiCreateObject, layout::apiCreateDecoration, nullptr};
const QeLayoutItemFactoryFunctions kLayoutItemFactory = {layout::factoryCreateObject, layout::factoryCreateDecoration,
                                                         layout::factoryCreateFillArea};
}  // namespace doc
