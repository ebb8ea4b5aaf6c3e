// Layout items: what every kind shares (QE_LayoutItem, QE_ILayoutItem, the shared extent entry) and the
// object items (QE_LayoutItemObject), which read through to their element of the page tree.
#include <charconv>
#include <cstring>

#include "interfaces/entry.h"
#include "layout/layout.h"
#include "module/tables.h"

namespace doc::layout {

bool appendText(Context* c, QeTextBuffer* buffer, const char* text, uint32_t n) {
  const uint64_t needed = uint64_t{buffer->length} + 1 + n;
  if (needed > 0xFFFFFFFFu) {
    report(c, QE_LIMIT_EXCEEDED);
    return false;
  }
  if (needed > buffer->capacity) {
    uint64_t capacity = static_cast<uint64_t>(static_cast<double>(buffer->capacity) * 1.5);
    if (capacity < needed) capacity = needed;
    if (capacity > 0xFFFFFFFFu) capacity = 0xFFFFFFFFu;
    void* grown = services(c)->memory->reallocateArray(c, buffer->data, 1, static_cast<uint32_t>(capacity));
    if (!grown) return false;
    buffer->data = static_cast<char*>(grown);
    buffer->capacity = static_cast<uint32_t>(capacity);
  }
  if (n) std::memcpy(buffer->data + buffer->length, text, n);
  buffer->length += n;
  return true;
}

void* parentNodeObject(Context* c, void* tree, QeDomNode* element) {
  QeDomNode* parent = element ? dom(c)->parent(c, element) : nullptr;
  return parent ? dom(c)->nodeObject(c, tree, parent) : nullptr;
}

Context* enterItem(_qeReference* engine, _qeReference* reference, void** object, int32_t type) {
  Context* c = api::entryContext(engine);
  if (!c) return nullptr;
  *object = services(c)->references->resolveReference(c, reference);
  if (!*object) return nullptr;
  if (!isA(c, *object, type)) {
    report(c, QE_INVALID_OPERATION);
    return nullptr;
  }
  return c;
}
int32_t exportItemText(Context* c, _qeReference* charset, const char* text, int32_t length, _qeString* out) {
  void* to = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
  if (charset && !to) return 0;
  void* internal = services(c)->engine->getEngineProperty(c, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  const QeTextView view{text ? text : "", text ? length : 0, 0};
  return services(c)->strings->exportString(c, &view, internal, out, to);
}

namespace {

using QeRef = _qeReference*;

Context* context(QeRef engine) { return api::entryContext(engine); }
using api::handOut;

// ---- QE_ILayoutItem (3246)

QeRef apiGetParentGroup(QeRef e, QeRef i) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItem);
  return c ? handOut(c, itemMethods(item)->getParentGroupNode(c, item)) : nullptr;
}
int32_t apiGetId(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItem);
  if (!c) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  QeTextBuffer buffer{static_cast<char*>(services(c)->memory->reallocateArray(c, nullptr, 1, 18)), 0, 18};
  if (!buffer.data) return 0;
  int32_t ok = itemMethods(item)->appendId(c, item, &buffer);
  if (ok) ok = exportItemText(c, charset, buffer.data, static_cast<int32_t>(buffer.length), out);
  release(c, buffer.data);
  return ok;
}

// ---- QE_IExtentProvider (3235): shared by every provider of the module

int32_t apiGetExtent(QeRef e, QeRef t, QeExtent* extent) {
  Context* c = context(e);
  if (!c) return 0;
  void* target = services(c)->references->resolveReference(c, t);
  if (!target) return 0;
  const auto* impl = static_cast<const QeExtentProviderImpl*>(implementation(c, target, QE_IExtentProvider));
  // A type that answers with the interface's own table has no implementation of its own.
  if (!impl || impl == static_cast<const void*>(&kExtentProviderApi) || !impl->getExtent) {
    report(c, QE_INVALID_OPERATION);
    return 0;
  }
  if (!extent) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  *extent = emptyExtent();
  return impl->getExtent(c, target, extent);
}

const void* itemInterface(Context*, int32_t id) {
  return id == QE_ILayoutItem || id == QE_IExtentProvider ? QE_INTERFACE_API_TABLE : nullptr;
}

// ---- object items

struct ObjectItem {
  QeObjectHeader header;
  void* owner;  // held: the page
  void* tree;   // held
  QeDomNode* layout;
  QeDomNode* element;
};
ObjectItem* object(void* item) { return static_cast<ObjectItem*>(item); }

void destroyObject(Context* c, void* item) {
  drop(c, object(item)->tree);
  drop(c, object(item)->owner);
  object(item)->tree = object(item)->owner = nullptr;
  destroyBase(c, item, QE_UserObjectBase);
}

int32_t constructObject(Context* c, void* item, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeLayoutItemObjectParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeLayoutItemObjectParameters*>(parameters);
  if (!constructBase(c, item, QE_UserObjectBase)) return 0;
  ObjectItem* o = object(item);
  o->layout = block->layout;
  o->element = block->element;
  o->tree = hold(c, block->tree);
  o->owner = o->tree ? hold(c, block->owner) : nullptr;
  if (!o->owner) {
    destroyObject(c, item);
    if (!errorCode(c)) report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  return 1;
}

void* objectParentGroup(Context* c, void* item) { return parentNodeObject(c, object(item)->tree, object(item)->element); }
QeDomNode* objectElement(Context*, void* item) { return object(item)->element; }
void* objectTree(Context*, void* item) { return object(item)->tree; }
int32_t objectAppendId(Context* c, void* item, QeTextBuffer* buffer) {
  char digits[17];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(item), 16);
  if (error != std::errc()) return 0;
  return appendText(c, buffer, "detached_o", 10) &&
                 appendText(c, buffer, digits, static_cast<uint32_t>(end - digits))
             ? 1
             : 0;
}

const char* objectUrl(Context* c, void* item, char* buffer) {
  return attributeText(c, object(item)->element, "url", buffer);
}

int32_t objectData(Context* c, void* item, QeLayoutObjectData* out) {
  const QeDomNode* element = object(item)->element;
  out->url = storedText(c, element, "url");
  if (!out->url) return 0;
  if (!readBox(c, element, &out->x, &out->y, &out->width, &out->height)) return 0;
  out->transform = storedText(c, element, "transform");
  out->mimeType = storedText(c, element, "mimeType");
  return 1;
}

// The identity without a transform text; else the layout's transform of that id.
int32_t objectTransform(Context* c, void* item, double* out, bool* identity) {
  char buffer[QE_NUMBER_TEXT_SIZE];
  const char* id = attributeText(c, object(item)->element, "transform", buffer);
  static const double kIdentity[6] = {1, 0, 0, 0, 1, 0};
  if (!id) {
    std::memcpy(out, kIdentity, sizeof kIdentity);
    if (identity) *identity = true;
    return 1;
  }
  if (!kLayoutMethods.getTransform(c, object(item)->owner, object(item)->layout, id, out)) return 0;
  if (identity) *identity = std::memcmp(out, kIdentity, sizeof kIdentity) == 0;
  return 1;
}
int32_t objectGetTransform(Context* c, void* item, double* out) { return objectTransform(c, item, out, nullptr); }

int32_t objectExtent(Context* c, void* item, QeExtent* extent) {
  float x = 0, y = 0, w = 0, h = 0;
  double m[6];
  bool identity = true;
  if (!objectTransform(c, item, m, &identity)) return 0;
  if (!readBox(c, object(item)->element, &x, &y, &w, &h)) return 0;
  QeExtent box{x, y, x + w, y + h};
  if (!identity) {
    const double xs[4] = {x, x + static_cast<double>(w), x, x + static_cast<double>(w)};
    const double ys[4] = {y, y, y + static_cast<double>(h), y + static_cast<double>(h)};
    box = emptyExtent();
    for (int k = 0; k < 4; ++k) {
      const float px = static_cast<float>(m[0] * xs[k] + m[1] * ys[k] + m[2]);
      const float py = static_cast<float>(m[3] * xs[k] + m[4] * ys[k] + m[5]);
      // A transform of NaN coefficients never reaches the extent.
      if (px != px || py != py) return 0;
      widen(&box, {px, py, px, py});
    }
  }
  widen(extent, box);
  return 1;
}

// Custom attributes: full names; only count and indexed access filter on "x-".
bool custom(const char* name) { return name && name[0] == 'x' && name[1] == '-'; }
int32_t setCustom(Context* c, void* item, const char* name, const char* value) {
  return dom(c)->setTextAttribute(c, object(item)->element, name, value);
}
const char* getCustom(Context* c, void* item, const char* name, char* scratch) {
  return attributeText(c, object(item)->element, name, scratch);
}
int32_t removeCustom(Context* c, void* item, const char* name) {
  if (dom(c)->getAttribute(c, object(item)->element, name) && !dom(c)->removeAttribute(c, object(item)->element, name))
    return 0;
  return 1;
}
int32_t countCustom(Context* c, void* item) {
  const int32_t all = dom(c)->attributeCount(c, object(item)->element);
  int32_t count = 0;
  for (int32_t k = 0; k < all; ++k) {
    QeDomNode* attribute = dom(c)->attributeAt(c, object(item)->element, k);
    if (attribute && custom(dom(c)->nodeName(c, attribute))) ++count;
  }
  return count;
}
int32_t customAt(Context* c, void* item, int32_t index, const char** name, const char** value, char* scratch) {
  const int32_t all = dom(c)->attributeCount(c, object(item)->element);
  for (int32_t k = 0, seen = 0; k < all && index >= 0; ++k) {
    QeDomNode* attribute = dom(c)->attributeAt(c, object(item)->element, k);
    const char* own = attribute ? dom(c)->nodeName(c, attribute) : nullptr;
    if (!custom(own)) continue;
    if (seen++ == index) {
      *name = own;
      *value = attributeText(c, object(item)->element, own, scratch);
      return 1;
    }
  }
  report(c, QE_INDEX_OUT_OF_BOUNDS);
  return 0;
}
int32_t setCustomFloat(Context* c, void* item, const char* name, float value) {
  return dom(c)->setFloatAttribute(c, object(item)->element, name, value);
}
int32_t getCustomFloat(Context* c, void* item, const char* name, float* result, float fallback) {
  *result = static_cast<float>(dom(c)->getDoubleAttribute(c, object(item)->element, name, fallback));
  return 1;
}
int32_t setCustomInt64(Context* c, void* item, const char* name, int64_t value) {
  return dom(c)->setInt64Attribute(c, object(item)->element, name, value);
}
int32_t getCustomInt64(Context* c, void* item, const char* name, int64_t* result, int64_t fallback) {
  *result = dom(c)->getInt64Attribute(c, object(item)->element, name, fallback);
  return 1;
}
const QeCustomAttributeSetImpl kObjectCustomAttributes = {setCustom,      getCustom,      removeCustom,
                                                          countCustom,    customAt,       setCustomFloat,
                                                          getCustomFloat, setCustomInt64, getCustomInt64};
const QeExtentProviderImpl kObjectExtent = {objectExtent};

const void* objectInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItem:
    case QE_ILayoutItemObject: return QE_INTERFACE_API_TABLE;
    case QE_IExtentProvider: return &kObjectExtent;
    case QE_ICustomAttributeSet: return &kObjectCustomAttributes;
    default: return nullptr;
  }
}
uint32_t objectSize() { return sizeof(ObjectItem); }

struct ObjectMethods {
  ItemMethods common;
  const char* (*getUrl)(Context*, void*, char*);  // 6
  int32_t (*getData)(Context*, void*, QeLayoutObjectData*);
  int32_t (*getTransform)(Context*, void*, double*);
  int32_t (*getExtent)(Context*, void*, QeExtent*);  // 9
};
constexpr int kObjectDescriptor = 25;
const ObjectMethods kObjectMethods = {
    {{destroyObject, &kDescriptors[kObjectDescriptor]}, objectParentGroup, objectElement, objectTree, objectAppendId},
    objectUrl,
    objectData,
    objectGetTransform,
    objectExtent};
const QeConstructorTable kObjectConstructors = {nullptr, nullptr, constructObject, nullptr};


// ---- detached object items: a copy of what they show

struct DetachedObject {
  ObjectItem attached;  // not used
  char id[24];
  uint32_t idLength;
  char* url;
  float x, y, width, height;
  char* transformText;
  char* mimeType;
  double transform[6];
  QeDomNode* element;  // the copy, in `document`
  void* document;      // held
};
DetachedObject* detached(void* item) { return static_cast<DetachedObject*>(item); }

void clearDetached(Context* c, DetachedObject* d) {
  releaseText(c, d->url);
  releaseText(c, d->transformText);
  releaseText(c, d->mimeType);
}
void destroyDetached(Context* c, void* item) {
  DetachedObject* d = detached(item);
  clearDetached(c, d);
  drop(c, d->document);
  d->document = nullptr;
  destroyBase(c, item, QE_UserObjectBase);
}

int32_t constructDetached(Context* c, void* item, const void* parameters, int32_t byteSize) {
  const bool fromData = byteSize == static_cast<int32_t>(sizeof(QeDetachedObjectParameters));
  if ((!fromData && byteSize != static_cast<int32_t>(sizeof(QeDetachedObjectCopyParameters))) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(c, item, QE_UserObjectBase)) return 0;
  DetachedObject* d = detached(item);
  d->idLength = 0;
  d->url = d->transformText = d->mimeType = nullptr;
  d->element = nullptr;
  d->document = nullptr;
  static const double kIdentity[6] = {1, 0, 0, 0, 1, 0};
  std::memcpy(d->transform, kIdentity, sizeof kIdentity);
  bool ok = true;
  if (fromData) {
    const auto* block = static_cast<const QeDetachedObjectParameters*>(parameters);
    d->x = block->x;
    d->y = block->y;
    d->width = block->width;
    d->height = block->height;
    if (!block->url || !*block->url) {
      services(c)->memory->reportError(c, QE_INVALID_USER_BUFFER, "cannot create an object with an empty url");
      ok = false;
    } else {
      ok = (d->url = duplicateText(c, block->url)) != nullptr;
      if (ok && block->mimeType && *block->mimeType) ok = (d->mimeType = duplicateText(c, block->mimeType)) != nullptr;
    }
  } else {
    const auto* block = static_cast<const QeDetachedObjectCopyParameters*>(parameters);
    const char* url = block->element ? storedText(c, block->element, "url") : nullptr;
    ok = url && (d->url = duplicateText(c, url)) != nullptr;
    if (ok) ok = readBox(c, block->element, &d->x, &d->y, &d->width, &d->height);
    if (ok && block->id) {
      // The identifier field holds 24 bytes: a longer one is refused, not cut.
      if (block->idLength > sizeof d->id) {
        report(c, QE_INVALID_ARGUMENT);
        ok = false;
      } else {
        std::memcpy(d->id, block->id, block->idLength);
        d->idLength = block->idLength;
      }
    }
    const char* transform = ok ? storedText(c, block->element, "transform") : nullptr;
    if (transform) {
      ok = (d->transformText = duplicateText(c, transform)) != nullptr &&
           kLayoutMethods.getTransform(c, block->page, block->layout, transform, d->transform);
    }
    const char* mime = ok ? storedText(c, block->element, "mimeType") : nullptr;
    if (mime) ok = (d->mimeType = duplicateText(c, mime)) != nullptr;
    if (ok) ok = (d->document = hold(c, block->document)) != nullptr;
    if (ok) ok = (d->element = dom(c)->importNode(c, d->document, block->element, 0)) != nullptr;
    if (!ok && !errorCode(c)) report(c, QE_INVALID_ARGUMENT);
  }
  if (!ok) {
    clearDetached(c, d);
    drop(c, d->document);
    d->document = nullptr;
    destroyBase(c, item, QE_UserObjectBase);
    return 0;
  }
  return 1;
}

void* detachedNothing(Context*, void*) { return nullptr; }
QeDomNode* detachedElement(Context*, void*) { return nullptr; }
int32_t detachedAppendId(Context* c, void* item, QeTextBuffer* buffer) {
  const DetachedObject* d = detached(item);
  if (d->idLength) return appendText(c, buffer, d->id, d->idLength) ? 1 : 0;
  char digits[17];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(item), 16);
  if (error != std::errc()) return 0;
  return appendText(c, buffer, "o", 1) && appendText(c, buffer, digits, static_cast<uint32_t>(end - digits)) ? 1 : 0;
}
const char* detachedUrl(Context*, void* item, char*) { return detached(item)->url; }
int32_t detachedData(Context*, void* item, QeLayoutObjectData* out) {
  const DetachedObject* d = detached(item);
  *out = {d->url, d->x, d->y, d->width, d->height, d->transformText, d->mimeType};
  return 1;
}
int32_t detachedTransform(Context*, void* item, double* out) {
  static const double kIdentity[6] = {1, 0, 0, 0, 1, 0};
  std::memcpy(out, detached(item)->transformText ? detached(item)->transform : kIdentity, sizeof kIdentity);
  return 1;
}
int32_t detachedExtent(Context*, void* item, QeExtent* extent) {
  const DetachedObject* d = detached(item);
  static const double kIdentity[6] = {1, 0, 0, 0, 1, 0};
  const float right = d->x + d->width, bottom = d->y + d->height;
  QeExtent box{d->x, d->y, right, bottom};
  if (std::memcmp(d->transform, kIdentity, sizeof kIdentity) != 0) {
    const double* m = d->transform;
    const double xs[4] = {d->x, right, d->x, right}, ys[4] = {d->y, d->y, bottom, bottom};
    box = emptyExtent();
    for (int k = 0; k < 4; ++k) {
      const float px = static_cast<float>(m[0] * xs[k] + m[1] * ys[k] + m[2]);
      const float py = static_cast<float>(m[3] * xs[k] + m[4] * ys[k] + m[5]);
      if (px != px || py != py) return 0;
      widen(&box, {px, py, px, py});
    }
  }
  // NaN boxes from caller data never reach the extent.
  if (box.xmin != box.xmin || box.ymin != box.ymin || box.xmax != box.xmax || box.ymax != box.ymax) return 0;
  widen(extent, box);
  return 1;
}

// Custom attributes go to the copy; an item made from caller data has none.
bool copied(Context* c, void* item) {
  if (detached(item)->element) return true;
  services(c)->memory->reportError(c, QE_INVALID_OPERATION,
                                   "This detached LayoutItemObject cannot be associated with custom attributes");
  return false;
}
struct SwapElement {  // runs the attached operations over the copy
  ObjectItem view;
  explicit SwapElement(void* item) : view{} { view.element = detached(item)->element; view.tree = detached(item)->document; }
};
int32_t dSet(Context* c, void* i, const char* n, const char* v) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return setCustom(c, &s.view, n, v);
}
const char* dGet(Context* c, void* i, const char* n, char* b) {
  if (!copied(c, i)) return nullptr;
  SwapElement s(i);
  return getCustom(c, &s.view, n, b);
}
int32_t dRemove(Context* c, void* i, const char* n) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return removeCustom(c, &s.view, n);
}
int32_t dCount(Context* c, void* i) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return countCustom(c, &s.view);
}
int32_t dAt(Context* c, void* i, int32_t k, const char** n, const char** v, char* b) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return customAt(c, &s.view, k, n, v, b);
}
int32_t dSetFloat(Context* c, void* i, const char* n, float v) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return setCustomFloat(c, &s.view, n, v);
}
int32_t dGetFloat(Context* c, void* i, const char* n, float* r, float f) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return getCustomFloat(c, &s.view, n, r, f);
}
int32_t dSetInt64(Context* c, void* i, const char* n, int64_t v) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return setCustomInt64(c, &s.view, n, v);
}
int32_t dGetInt64(Context* c, void* i, const char* n, int64_t* r, int64_t f) {
  if (!copied(c, i)) return 0;
  SwapElement s(i);
  return getCustomInt64(c, &s.view, n, r, f);
}
const QeCustomAttributeSetImpl kDetachedCustomAttributes = {dSet,      dGet,      dRemove,   dCount,   dAt,
                                                            dSetFloat, dGetFloat, dSetInt64, dGetInt64};
const QeExtentProviderImpl kDetachedExtent = {detachedExtent};
const void* detachedInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ILayoutItem:
    case QE_ILayoutItemObject: return QE_INTERFACE_API_TABLE;
    case QE_IExtentProvider: return &kDetachedExtent;
    case QE_ICustomAttributeSet: return &kDetachedCustomAttributes;
    default: return nullptr;
  }
}
int32_t detachedReportedType(Context*, void*) { return QE_LayoutItemObject; }
uint32_t detachedSize() { return sizeof(DetachedObject); }
constexpr int kDetachedDescriptor = 111;
const ObjectMethods kDetachedMethods = {
    {{destroyDetached, &kDescriptors[kDetachedDescriptor]}, detachedNothing, detachedElement, detachedNothing,
     detachedAppendId},
    detachedUrl,
    detachedData,
    detachedTransform,
    detachedExtent};
const QeConstructorTable kDetachedConstructors = {nullptr, nullptr, constructDetached, nullptr};

// ---- QE_ILayoutItemObject (3281): through the method table, which the detached kind replaces

const ObjectMethods* objectMethods(void* item) {
  return static_cast<const ObjectMethods*>(static_cast<const QeObjectHeader*>(item)->methods);
}

int32_t apiGetUrl(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItemObject);
  if (!c) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char buffer[QE_NUMBER_TEXT_SIZE];
  const char* url = objectMethods(item)->getUrl(c, item, buffer);
  return exportItemText(c, charset, url, url ? static_cast<int32_t>(std::strlen(url)) : 0, out);
}
int32_t apiGetData(QeRef e, QeRef i, QeLayoutObjectData* out) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItemObject);
  if (!c) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return objectMethods(item)->getData(c, item, out);
}
int32_t apiGetTransform(QeRef e, QeRef i, float* out) {
  void* item = nullptr;
  Context* c = enterItem(e, i, &item, QE_LayoutItemObject);
  if (!c) return 0;
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  double m[6];
  if (!objectMethods(item)->getTransform(c, item, m)) return 0;
  for (int k = 0; k < 6; ++k) out[k] = static_cast<float>(m[k]);
  return 1;
}

}  // namespace
}  // namespace doc::layout

namespace doc {
const QeClassRecord kLayoutItemClass = {nullptr, nullptr, nullptr, layout::itemInterface, nullptr, nullptr};
const QeClassRecord kObjectItemClass = {layout::objectSize, &layout::kObjectMethods.common.header,
                                        &layout::kObjectConstructors, layout::objectInterface, nullptr, nullptr};
const QeClassRecord kDetachedObjectItemClass = {layout::detachedSize, &layout::kDetachedMethods.common.header,
                                                &layout::kDetachedConstructors, layout::detachedInterface, nullptr,
                                                layout::detachedReportedType};
const QeILayoutItem kLayoutItemApi = {layout::apiGetParentGroup, layout::apiGetId};
const QeIExtentProvider kExtentProviderApi = {layout::apiGetExtent};
const QeILayoutItemObject kObjectItemApi = {layout::apiGetUrl, layout::apiGetData, layout::apiGetTransform};
}  // namespace doc
