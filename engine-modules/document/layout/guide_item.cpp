// Guide items (QE_LayoutItemGuide): bound to a "guide" element of a page, reading it and its content guide on
// every call; or detached, made by the bindings from guide data of their own.
#include <charconv>
#include <cstring>

#include "interfaces/entry.h"
#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {
namespace {

struct GuideItem {
  QeObjectHeader header;
  uint8_t bound;
  void* page;  // held
  void* tree;  // held (bound)
  QeDomNode* layout;
  QeDomNode* element;
  char* guideId;  // detached: owned copies, or null
  char* classes;
  char* overrideStyle;
  QeInkStyle style;
  QeGuideData data;
  QeGuidePositioning positioning;
  QeExtent extent;
  float insets[4];
};
GuideItem* self(void* item) { return static_cast<GuideItem*>(item); }

const QeStyleManagerMethods* managerOf(void* manager) {
  return static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
}
void* managerOfPage(Context* c, void* page) {
  return page && isA(c, page, QE_Page) ? page::methodsOf(page)->getStyleManager(c, page) : nullptr;
}

// Defaults, then the override declarations, the classes (a failure there only loses them) and the type's rules,
// earlier ones winning.
bool computeStyle(Context* c, void* page, const char* classes, const char* overrideStyle, QeInkStyle* out) {
  void* manager = managerOfPage(c, page);
  if (!manager) return report(c, QE_INVALID_STATE), false;
  const QeStyleManagerMethods* m = managerOf(manager);
  if (!m->defaultStyle(c, manager, out)) return false;
  uint32_t settled[QE_STYLE_PROPERTY_COUNT] = {};
  const bool parsed = !overrideStyle || m->applyInlineStyle(c, manager, overrideStyle, nullptr, out, settled);
  if (classes && !m->applyClassSelectors(c, manager, QE_LayoutItemGuide, classes, out, settled)) clearError(c);
  if (!parsed) return false;
  return m->applyTypeSelectors(c, manager, QE_LayoutItemGuide, out, settled) != 0;
}
bool computeInsets(Context* c, GuideItem* g, const QeInkStyle& style) {
  void* manager = managerOfPage(c, g->page);
  return manager && managerOf(manager)->styleMargins(c, manager, &style, QE_LayoutItemGuide, 0, 0, g->insets);
}

const char* boundClasses(Context* c, const GuideItem* g) {
  const char* style = storedText(c, g->element, "style");
  return style ? style : storedText(c, g->element, "pen");
}
const char* boundRef(Context* c, const GuideItem* g, char* buffer) { return attributeText(c, g->element, "ref", buffer); }
// The bound item's content guide; null when it has none (reported).
QeDomNode* boundGuide(Context* c, const GuideItem* g) {
  char buffer[QE_NUMBER_TEXT_SIZE];
  const char* ref = boundRef(c, g, buffer);
  if (!ref) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "Layout item is invalid");
    return nullptr;
  }
  QeDomNode* set = contentGuide(c, g->layout, ref);
  if (!set) services(c)->memory->reportError(c, QE_INVALID_OBJECT, "Guide could not be found in the document");
  return set;
}

// ---- item methods

void destroy(Context* c, void* item) {
  GuideItem* g = self(item);
  drop(c, g->tree);
  drop(c, g->page);
  release(c, g->guideId);
  release(c, g->classes);
  release(c, g->overrideStyle);
  g->tree = g->page = nullptr;
  g->guideId = g->classes = g->overrideStyle = nullptr;
  destroyBase(c, item, QE_UserObjectBase);
}
void* parentGroupNode(Context* c, void* item) {
  const GuideItem* g = self(item);
  return g->bound ? parentNodeObject(c, g->tree, g->element) : nullptr;
}
QeDomNode* elementNode(Context*, void* item) { return self(item)->bound ? self(item)->element : nullptr; }
void* ownerTree(Context*, void* item) { return self(item)->bound ? self(item)->tree : nullptr; }
int32_t appendId(Context* c, void* item, QeTextBuffer* buffer) {
  const GuideItem* g = self(item);
  char digits[17];
  const uintptr_t address = g->bound ? reinterpret_cast<uintptr_t>(g->element) : reinterpret_cast<uintptr_t>(item);
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, address, 16);
  if (error != std::errc()) return 0;
  const char* prefix = g->bound ? "g" : "detached_g";
  return appendText(c, buffer, prefix, static_cast<uint32_t>(std::strlen(prefix))) &&
                 appendText(c, buffer, digits, static_cast<uint32_t>(end - digits))
             ? 1
             : 0;
}
int32_t appendContentGuideId(Context* c, void* item, QeTextBuffer* buffer) {
  const GuideItem* g = self(item);
  char scratch[QE_NUMBER_TEXT_SIZE];
  const char* id = g->bound ? boundRef(c, g, scratch) : g->guideId;
  return id && appendText(c, buffer, id, static_cast<uint32_t>(std::strlen(id))) ? 1 : 0;
}
int32_t getData(Context* c, void* item, QeGuideData* out) {
  const GuideItem* g = self(item);
  if (!g->bound) return *out = g->data, 1;
  QeDomNode* set = boundGuide(c, g);
  if (!set) return 0;
  readContentGuide(c, set, out, nullptr);
  return 1;
}
int32_t setLineRange(Context* c, void* item, int32_t first, int32_t count) {
  GuideItem* g = self(item);
  if (!g->bound) {
    if (g->data.type == 0 || g->data.type == 1) {
      g->data.first = first;
      g->data.count = count;
    }
    return 1;
  }
  QeDomNode* set = boundGuide(c, g);
  if (!set) return 0;
  // Written into the content guide directly, outside a modification; unchanged values write nothing.
  if (dom(c)->getInt64Attribute(c, set, "first", 0) != first &&
      !dom(c)->setInt64Attribute(c, set, "first", first))
    return 0;
  if (dom(c)->getInt64Attribute(c, set, "count", 1) == count) return 1;
  return dom(c)->setInt64Attribute(c, set, "count", count) ? 1 : 0;
}
int32_t getExtent(Context* c, void* item, QeExtent* extent) {
  GuideItem* g = self(item);
  QeExtent b = g->extent;
  if (g->bound) {
    QeGuideData data{};
    if (!getData(c, item, &data)) return 0;
    b = guideExtent(data);
  }
  constexpr float kMax = 3.4028235e38f;
  if (b.xmin > kMax) b.xmin = kMax;
  if (b.ymin > kMax) b.ymin = kMax;
  if (b.xmax < -kMax) b.xmax = -kMax;
  if (b.ymax < -kMax) b.ymax = -kMax;
  b = {b.xmin - g->insets[0], b.ymin - g->insets[1], b.xmax + g->insets[2], b.ymax + g->insets[3]};
  widen(extent, b);
  return 1;
}
int32_t getStyle(Context* c, void* item, QeInkStyle* out) {
  const GuideItem* g = self(item);
  if (!g->bound) return *out = g->style, 1;
  return computeStyle(c, g->page, boundClasses(c, g), storedText(c, g->element, "overrideStyle"), out) ? 1 : 0;
}
int32_t appendOwnText(Context* c, const char* text, QeTextBuffer* buffer) {
  return !text || !*text || appendText(c, buffer, text, static_cast<uint32_t>(std::strlen(text))) ? 1 : 0;
}
int32_t getClasses(Context* c, void* item, QeTextBuffer* buffer) {
  const GuideItem* g = self(item);
  return appendOwnText(c, g->bound ? boundClasses(c, g) : g->classes, buffer);
}
int32_t getOverrideStyle(Context* c, void* item, QeTextBuffer* buffer) {
  const GuideItem* g = self(item);
  return appendOwnText(c, g->bound ? storedText(c, g->element, "overrideStyle") : g->overrideStyle, buffer);
}

// ---- construction

bool constructBound(Context* c, GuideItem* g, const QeLayoutItemObjectParameters* b) {
  if (!b->owner || !b->tree || !b->layout || !b->element) return report(c, QE_INVALID_ARGUMENT), false;
  g->bound = 1;
  g->page = hold(c, b->owner);
  g->tree = hold(c, b->tree);
  g->layout = b->layout;
  g->element = b->element;
  QeInkStyle style{};
  return g->page && g->tree &&
         computeStyle(c, g->page, boundClasses(c, g), storedText(c, g->element, "overrideStyle"), &style) &&
         computeInsets(c, g, style);
}
// A caller's text as an owned copy; an absent or empty one stays null.
bool importText(Context* c, _qeReference* charset, const _qeString& text, char** out) {
  if (!text.bytes || !text.byteCount) return true;
  api::Text t(c, charset, &text);
  if (!t.get()) return false;
  if (*t.get()) *out = duplicateText(c, t.get());
  return !*t.get() || *out;
}
bool constructPublic(Context* c, GuideItem* g, const QeGuideItemParameters* b) {
  void* layout = b->layout ? services(c)->references->resolveReference(c, b->layout) : nullptr;
  QeDomNode* node = layout && isA(c, layout, QE_LayoutBase) ? dom(c)->nodeOfObject(c, layout) : nullptr;
  if (!node) {
    clearError(c);
    return report(c, QE_NO_SUCH_CONSTRUCTOR), false;
  }
  g->bound = 0;
  g->page = hold(c, dom(c)->getOwner(c, dom(c)->ownerTree(c, node)));
  if (!importText(c, b->charset, b->guideId, &g->guideId) || !importText(c, b->charset, b->classes, &g->classes) ||
      !importText(c, b->charset, b->overrideStyle, &g->overrideStyle))
    return false;
  if (!computeStyle(c, g->page, g->classes, g->overrideStyle, &g->style) || !computeInsets(c, g, g->style)) return false;
  g->data = b->data;
  g->positioning = b->positioning;
  g->extent = guideExtent(g->data);
  return true;
}

int32_t construct(Context* c, void* item, const void* parameters, int32_t size) {
  const bool bound = size == static_cast<int32_t>(sizeof(QeLayoutItemObjectParameters));
  const bool caller = size == static_cast<int32_t>(sizeof(QeGuideItemParameters));
  if (!parameters || (!bound && !caller)) return report(c, QE_NO_SUCH_CONSTRUCTOR), 0;
  if (!constructBase(c, item, QE_UserObjectBase)) return 0;
  GuideItem* g = self(item);
  std::memset(reinterpret_cast<unsigned char*>(g) + sizeof(QeObjectHeader), 0, sizeof(GuideItem) - sizeof(QeObjectHeader));
  const bool ok = bound ? constructBound(c, g, static_cast<const QeLayoutItemObjectParameters*>(parameters))
                        : constructPublic(c, g, static_cast<const QeGuideItemParameters*>(parameters));
  if (!ok) {
    // The core runs no destroy after a failed constructor.
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    destroy(c, item);
    services(c)->memory->exchangeError(c, code ? code : QE_INVALID_STATE);
    return 0;
  }
  return 1;
}

const QeExtentProviderImpl kExtent = {getExtent};
const QeLayoutItemStyleImpl kStyle = {getStyle, getClasses, getOverrideStyle};
const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItem:
    case QE_ILayoutItemGuide: return QE_INTERFACE_API_TABLE;
    case QE_IExtentProvider: return &kExtent;
    case QE_ILayoutItemStyle: return &kStyle;
    default: return nullptr;
  }
}
uint32_t instanceSize() { return sizeof(GuideItem); }

struct GuideMethods {
  ItemMethods common;
  int32_t (*appendContentGuideId)(Context*, void*, QeTextBuffer*);  // 6
  int32_t (*getData)(Context*, void*, QeGuideData*);
  int32_t (*setLineRange)(Context*, void*, int32_t, int32_t);
};
constexpr int kGuideDescriptor = 26;
const GuideMethods kMethods = {
    {{destroy, &kDescriptors[kGuideDescriptor]}, parentGroupNode, elementNode, ownerTree, appendId},
    appendContentGuideId,
    getData,
    setLineRange};
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

// ---- QE_ILayoutItemGuide (3282)

using QeRef = _qeReference*;
const GuideMethods* methodsOf(void* item) {
  return static_cast<const GuideMethods*>(static_cast<const QeObjectHeader*>(item)->methods);
}
int32_t apiGetContentGuideId(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItemGuide);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  QeTextBuffer b{nullptr, 0, 0};
  int32_t ok = methodsOf(item)->appendContentGuideId(c, item, &b);
  if (ok) ok = exportItemText(c, charset, b.data, static_cast<int32_t>(b.length), out);
  release(c, b.data);
  return ok;
}
int32_t apiGetData(QeRef e, QeRef i, QeGuideData* out) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItemGuide);
  if (!c) return 0;
  if (!out) return report(c, QE_INVALID_USER_BUFFER), 0;
  return methodsOf(item)->getData(c, item, out);
}
int32_t apiSetLineRange(QeRef e, QeRef i, int32_t first, int32_t count) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItemGuide);
  if (!c) return 0;
  if (count < 0) return report(c, QE_INVALID_ARGUMENT), 0;
  return methodsOf(item)->setLineRange(c, item, first, count);
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kGuideItemClass = {layout::instanceSize, &layout::kMethods.common.header, &layout::kConstructors,
                                       layout::getInterface, nullptr, nullptr};
const QeILayoutItemGuide kGuideItemApi = {layout::apiGetContentGuideId, layout::apiGetData, layout::apiSetLineRange};
}  // namespace doc
