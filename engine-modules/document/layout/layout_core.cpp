// The layout's operations over a page and its "layout" element: item records, viewport, layers and
// transforms; the function table of QE_LayoutBase.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "layout/layout.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::layout {

bool pageTree(Context* c, void* page, void** tree, void** ink) {
  if (!isA(c, page, QE_Page)) {
    report(c, QE_INVALID_OBJECT);
    return false;
  }
  void* t = nullptr;
  void* i = nullptr;
  if (!page::methodsOf(page)->ensureLoaded(c, page, &i, &t) || !t) return false;
  if (tree) *tree = t;
  if (ink) *ink = i;
  return true;
}

const char* attributeText(Context* c, const QeDomNode* element, const char* name, char* buffer) {
  const QeDomValue* value = element ? dom(c)->getAttribute(c, element, name) : nullptr;
  if (!value || value->kind > 1) return nullptr;
  const QeTextServices* text = services(c)->text;
  switch (value->valueType) {
    case QE_DOM_VALUE_TEXT: return value->value.text;
    case QE_DOM_VALUE_INT64: text->formatInteger(c, value->value.int64Value, buffer); return buffer;
    case QE_DOM_VALUE_INT32: text->formatInteger(c, value->value.int32Value, buffer); return buffer;
    case QE_DOM_VALUE_UINT32: text->formatUnsigned(c, value->value.uint32Value, buffer); return buffer;
    case QE_DOM_VALUE_UINT64: text->formatUnsigned(c, value->value.uint64Value, buffer); return buffer;
    case QE_DOM_VALUE_DOUBLE: text->formatReal(c, value->value.doubleValue, 0, buffer); return buffer;
    case QE_DOM_VALUE_FLOAT: text->formatReal(c, value->value.floatValue, 1, buffer); return buffer;
    case QE_DOM_VALUE_BOOL: text->formatBoolean(c, value->value.boolValue, buffer); return buffer;
    default: return nullptr;
  }
}

const char* storedText(Context* c, const QeDomNode* element, const char* name) {
  const QeDomValue* value = element ? dom(c)->getAttribute(c, element, name) : nullptr;
  return value && value->kind <= 1 && value->valueType == QE_DOM_VALUE_TEXT ? value->value.text : nullptr;
}

bool begin(Context* c, void* page, Modification& m) {
  m = {c, services(c)->history->historyOf(c, page), false};
  if (!m.history || !services(c)->history->beginTransaction(c, m.history)) return false;
  m.open = true;
  return true;
}
int32_t commit(Modification& m) {
  if (!m.open) return 0;
  if (services(m.c)->history->commitTransaction(m.c, m.history, 0, 0)) {
    m.open = false;
    return 1;
  }
  // A commit that cannot be recorded leaves the transaction open: it is rolled back, its error kept.
  cancel(m);
  return 0;
}
void cancel(Modification& m) {
  if (!m.open) return;
  m.open = false;
  const int32_t code = services(m.c)->memory->exchangeError(m.c, 0);
  services(m.c)->history->rollbackTransaction(m.c, m.history);
  services(m.c)->memory->exchangeError(m.c, code);
}

namespace {

// A stored number as a 64-bit integer: texts must read whole, out-of-range values saturate.
bool int64Value(const QeDomValue& value, int64_t* out) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  auto fromReal = [&](double d) {
    if (std::isnan(d)) return false;
    *out = d >= 9223372036854775807.0 ? kMax : d <= -9223372036854775808.0 ? kMin : static_cast<int64_t>(d);
    return true;
  };
  switch (value.valueType) {
    case QE_DOM_VALUE_INT64: *out = value.value.int64Value; return true;
    case QE_DOM_VALUE_INT32: *out = value.value.int32Value; return true;
    case QE_DOM_VALUE_UINT32: *out = value.value.uint32Value; return true;
    case QE_DOM_VALUE_UINT64:
      *out = value.value.uint64Value > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(value.value.uint64Value);
      return true;
    case QE_DOM_VALUE_DOUBLE: return fromReal(value.value.doubleValue);
    case QE_DOM_VALUE_FLOAT: return fromReal(value.value.floatValue);
    case QE_DOM_VALUE_BOOL: *out = value.value.boolValue ? 1 : 0; return true;
    case QE_DOM_VALUE_TEXT: {
      const char* text = value.value.text;
      const char* end = text ? text + std::strlen(text) : nullptr;
      if (!text || text == end) return false;
      auto [stop, error] = std::from_chars(text, end, *out);
      if (stop != end) return false;
      if (error == std::errc::result_out_of_range) *out = *text == '-' ? kMin : kMax;
      else if (error != std::errc()) return false;
      return true;
    }
    default: return false;
  }
}

// A stored number as a double; texts must read whole.
bool realValue(Context* c, const QeDomValue& value, double* out) {
  switch (value.valueType) {
    case QE_DOM_VALUE_DOUBLE: *out = value.value.doubleValue; return true;
    case QE_DOM_VALUE_FLOAT: *out = value.value.floatValue; return true;
    case QE_DOM_VALUE_INT64: *out = static_cast<double>(value.value.int64Value); return true;
    case QE_DOM_VALUE_INT32: *out = value.value.int32Value; return true;
    case QE_DOM_VALUE_UINT32: *out = value.value.uint32Value; return true;
    case QE_DOM_VALUE_UINT64: *out = static_cast<double>(value.value.uint64Value); return true;
    case QE_DOM_VALUE_BOOL: *out = value.value.boolValue ? 1.0 : 0.0; return true;
    case QE_DOM_VALUE_TEXT: {
      const char* text = value.value.text;
      const char* end = text ? text + std::strlen(text) : nullptr;
      if (!text || text == end) return false;
      double d = 0;
      const int32_t saved = services(c)->memory->exchangeError(c, 0);
      const char* stop = services(c)->text->parseNumber(c, text, end, 0, &d);
      services(c)->memory->exchangeError(c, saved);
      if (stop != end) return false;
      *out = d;
      return true;
    }
    default: return false;
  }
}

// "x", "y", "width", "height" as floats; false (all four 0) when one is missing, unreadable or not a number.
bool readBoxOf(Context* c, const QeDomNode* element, float* x, float* y, float* width, float* height) {
  static const char* const kNames[4] = {"x", "y", "width", "height"};
  float* outs[4] = {x, y, width, height};
  float values[4] = {};
  for (int k = 0; k < 4; ++k) {
    const QeDomValue* value = dom(c)->getAttribute(c, element, kNames[k]);
    double d = 0;
    if (!value || value->kind > 1 || !realValue(c, *value, &d) || std::isnan(d)) {
      for (float* out : outs) *out = 0.0f;
      return false;
    }
    // Out-of-range doubles become the float limits instead of infinities.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    values[k] = static_cast<float>(d > kFloatMax ? kFloatMax : d < -kFloatMax ? -kFloatMax : d);
  }
  for (int k = 0; k < 4; ++k) *outs[k] = values[k];
  return true;
}

bool nameIs(Context* c, const QeDomNode* node, const char* name) {
  const char* own = dom(c)->nodeName(c, node);
  return own && std::strcmp(own, name) == 0;
}

// ---- word 0

int32_t readLayoutItem(Context* c, void* tree, QeDomNode* item, QeLayoutItemData* out) {
  if (!tree || !item || !out || dom(c)->nodeType(c, item) != QE_DOM_ELEMENT_NODE) return 0;
  if (nameIs(c, item, "strokes")) {
    QeLayoutItemData data{};
    data.kind = QE_LAYOUT_ITEM_STROKES;
    const QeDomValue* tag = dom(c)->getAttribute(c, item, "tag");
    const bool present = tag && tag->kind <= 1;
    int64_t id = -1;
    if (!present || !int64Value(*tag, &id)) id = -1;
    data.u.strokes.tag = id;
    data.u.strokes.pen = storedText(c, item, "pen");
    data.u.strokes.font = storedText(c, item, "font");
    *out = data;
    return present ? 1 : 0;
  }
  if (nameIs(c, item, "object") || nameIs(c, item, "image")) {
    QeLayoutItemData data{};
    data.kind = QE_LAYOUT_ITEM_OBJECT;
    const QeDomValue* url = dom(c)->getAttribute(c, item, "url");
    data.u.object.url = storedText(c, item, "url");
    readBoxOf(c, item, &data.u.object.x, &data.u.object.y, &data.u.object.width, &data.u.object.height);
    data.u.object.transform = storedText(c, item, "transform");
    data.u.object.mimeType = storedText(c, item, "mimeType");
    *out = data;
    return url && url->kind <= 1 ? 1 : 0;
  }
  if (nameIs(c, item, "guide")) {
    QeLayoutItemData data{};
    data.kind = QE_LAYOUT_ITEM_GUIDE;
    const QeDomValue* ref = dom(c)->getAttribute(c, item, "ref");
    data.u.guide.ref = storedText(c, item, "ref");
    data.u.guide.pen = storedText(c, item, "pen");
    *out = data;
    return ref && ref->kind <= 1 ? 1 : 0;
  }
  return 0;
}

// ---- words 1-3

int32_t getViewport(Context* c, void* page, QeDomNode* layout, float* x, float* y, float* width, float* height) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  if (!layout || !x || !y || !width || !height) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  readBoxOf(c, layout, x, y, width, height);
  return 1;
}

int32_t setViewport(Context* c, void* page, QeDomNode* layout, float x, float y, float width, float height) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  Modification m;
  if (!layout || !begin(c, page, m)) return 0;
  const bool ok = dom(c)->setFloatAttribute(c, layout, "x", x) && dom(c)->setFloatAttribute(c, layout, "y", y) &&
                  dom(c)->setFloatAttribute(c, layout, "width", width) &&
                  dom(c)->setFloatAttribute(c, layout, "height", height);
  if (!ok) {
    cancel(m);
    return 0;
  }
  return commit(m);
}

int32_t getLayerCount(Context* c, void* page, QeDomNode* layout) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return -1;
  return dom(c)->forEachMatch(c, tree, layout, nullptr, nullptr, "./layers/layer");
}

// ---- words 4-6

void* getLayer(Context* c, void* page, QeDomNode* layout, const char* id) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return nullptr;
  const QeLayerIteratorParameters block{page, layout, id, nullptr, 1};
  return services(c)->types->createObjectWithParams(c, QE_Layout, &block, static_cast<int32_t>(sizeof block));
}

QeDomNode* findLayer(Context* c, void* tree, QeDomNode* layout, const char* id) {
  QeDomNode* layers = tree && layout && id ? dom(c)->firstChildElement(c, layout, "layers") : nullptr;
  QeDomNode* child = layers ? dom(c)->firstChildElement(c, layers, nullptr) : nullptr;
  const size_t length = id ? std::strlen(id) : 0;
  for (; child; child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE) continue;
    char buffer[QE_NUMBER_TEXT_SIZE];
    const char* own = attributeText(c, child, "id", buffer);
    if (!own) break;  // an id-less child ends the search
    if (std::strlen(own) == length && std::memcmp(own, id, length) == 0) return child;
  }
  report(c, QE_INVALID_ARGUMENT);
  return nullptr;
}

int32_t addLayer(Context* c, void* page, QeDomNode* layout, const char* id, int32_t position) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  if (!layout || !id) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  const int32_t taken = dom(c)->forEachMatch(c, tree, layout, nullptr, nullptr, "./layers/layer[@id=%s]", id);
  if (taken < 0) return 0;
  if (taken > 0) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  Modification m;
  if (!begin(c, page, m)) return 0;
  QeDomNode* layers = dom(c)->getOrCreateChild(c, layout, "layers", 1);
  QeDomNode* layer = layers ? dom(c)->createElement(c, tree, "layer") : nullptr;
  bool ok = layer && dom(c)->setTextAttribute(c, layer, "id", id);
  if (ok) {
    int32_t count = 0;
    for (QeDomNode* n = dom(c)->firstChild(c, layers); n; n = dom(c)->nextSibling(c, n)) ++count;
    if (position == -1 || position == count) {
      ok = dom(c)->appendChild(c, layers, layer) != 0;
    } else if (position >= 0 && position < count) {
      QeDomNode* before = dom(c)->childElementAt(c, layers, "layer", position);
      clearError(c);
      ok = before && dom(c)->insertBefore(c, before, layer);
    } else {
      ok = false;  // no report: the caller checked the position
    }
    if (ok) layer = nullptr;
  }
  if (layer) dom(c)->freeNode(c, layer);
  if (!ok) {
    cancel(m);
    return 0;
  }
  return commit(m);
}

// ---- word 7

int32_t getTransform(Context* c, void* page, QeDomNode* layout, const char* id, double* out) {
  void* tree = nullptr;
  if (!pageTree(c, page, &tree)) return 0;
  if (!id || std::strlen(id) < 2 || !out || !layout) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  // The children of "transforms" are walked directly (every drawn object asks): exactly one must match.
  QeDomNode* found = nullptr;
  int32_t count = 0;
  QeDomNode* transforms = dom(c)->firstChildElement(c, layout, "transforms");
  for (QeDomNode* n = transforms ? dom(c)->firstChildElement(c, transforms, "transform") : nullptr; n;
       n = dom(c)->nextSibling(c, n)) {
    const char* name = dom(c)->nodeType(c, n) == QE_DOM_ELEMENT_NODE ? dom(c)->nodeName(c, n) : nullptr;
    if (!name || std::strcmp(name, "transform") != 0) continue;
    char buffer[QE_NUMBER_TEXT_SIZE];
    const char* own = attributeText(c, n, "id", buffer);
    if (own && std::strcmp(own, id) == 0 && ++count == 1) found = n;
  }
  if (count != 1 || !found) return 0;
  double values[6] = {1, 0, 0, 0, 1, 0};
  const int32_t attributes = dom(c)->attributeCount(c, found);
  for (int32_t k = 0; k < attributes; ++k) {
    QeDomNode* attribute = dom(c)->attributeAt(c, found, k);
    const char* name = attribute ? dom(c)->nodeName(c, attribute) : nullptr;
    if (!name || name[0] < 'a' || name[0] > 'f' || name[1] != '\0') continue;
    const QeDomValue* value = dom(c)->getAttribute(c, found, name);
    if (!value) continue;
    double d = 0;
    if (value->valueType == QE_DOM_VALUE_TEXT) {
      if (realValue(c, *value, &d)) values[name[0] - 'a'] = d;
    } else if (realValue(c, *value, &d)) {
      values[name[0] - 'a'] = d;
    } else {
      report(c, QE_INVALID_OPERATION);
    }
  }
  std::memcpy(out, values, sizeof values);
  return 1;
}

}  // namespace

bool readBox(Context* c, const QeDomNode* element, float* x, float* y, float* width, float* height) {
  return readBoxOf(c, element, x, y, width, height);
}

}  // namespace doc::layout

namespace doc {
const QeLayoutMethods kLayoutMethods = {
    layout::readLayoutItem, layout::getViewport, layout::setViewport, layout::getLayerCount, layout::getLayer,
    layout::findLayer,      layout::addLayer,    layout::getTransform, layout::addStroke,
    nullptr,                layout::addObject,   nullptr,              layout::addStrokeToGroup,
    nullptr,                layout::addObjectToGroup, {},             layout::eraseItems, layout::transformItems, layout::reorderItems,
    layout::moveToLayer,
    [](QeModuleContext* c, void* page, QeDomNode*, QeDomNode* group) { return layout::ungroup(c, page, group); },
    [](QeModuleContext* c, void* page, QeDomNode*, QeDomNode* parent) { return layout::createGroup(c, page, parent); },
    [](QeModuleContext* c, void* page, QeDomNode*, QeDomNode* group, QeDomNode* parent) {
      return layout::appendInto(c, page, group, parent);
    },
    [](QeModuleContext* c, void* page, QeDomNode*, QeDomNode* parent, QeDomNode* child, int32_t index) {
      return layout::setChildGroupIndex(c, page, parent, child, index);
    },
    layout::addToGroup,     layout::collectObjectUrls, layout::replaceInAttributes, layout::checkTypesetTags,
    layout::getPenCount,    layout::getPen,      layout::addPen,       layout::getFontCount,
    layout::getFont,        layout::addFont,
};
}  // namespace doc
