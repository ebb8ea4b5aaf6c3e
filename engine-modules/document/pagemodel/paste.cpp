// Pasting what a page selection selects into a page: the driver (pasteSelection, the page model's internal
// interface) and the copy of layout nodes with the transforms and content guides they reference.
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "module/tables.h"
#include "page/page.h"

namespace doc::paste {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

struct GuideRename {
  QeDomNode* target;  // the target guide whose id conflicted
  QeDomNode* copy;    // the copy made for it in this paste
};
// Source transform ids that had to take a new id in the target, and that id.
struct TransformRename {
  char* source;
  char* target;
};

template <typename T>
struct Growable {
  T* data = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};
template <typename T>
bool push(Context* c, Growable<T>& a, const T& value, uint32_t step = 0) {
  if (a.count == a.capacity) {
    uint32_t capacity = step ? a.capacity + step : static_cast<uint32_t>(static_cast<double>(a.capacity) * 1.5);
    if (capacity < a.count + 1) capacity = a.count + 1;
    void* grown = services(c)->memory->reallocateArray(c, a.data, sizeof(T), capacity);
    if (!grown) return false;
    a.data = static_cast<T*>(grown);
    a.capacity = capacity;
  }
  a.data[a.count++] = value;
  return true;
}

struct PasteContext {
  void* targetPage;
  void* targetTree;
  QeDomNode* targetLayout;
  QeDomNode* targetLayers;
  QeDomNode* targetContent;
  void* sourcePage;
  void* sourceTree;
  QeDomNode* sourceLayout;
  QeDomNode* sourceLayers;
  QeDomNode* sourceContent;
  void* selection;
  Growable<GuideRename> guides;
  Growable<TransformRename> transforms;
};

// ---- small DOM helpers

QeDomNode* rootChild(Context* c, void* tree, const char* name) {
  QeDomNode* top = dom(c)->documentNode(c, tree);
  QeDomNode* pageNode = top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
  return pageNode ? dom(c)->firstChildElement(c, pageNode, name) : nullptr;
}
bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameText(dom(c)->nodeName(c, node), name);
}
// An attribute as text (numbers in the C locale); empty when absent.
std::string textOf(Context* c, const QeDomNode* element, const char* name) {
  QeDomNode* attribute = element ? dom(c)->getAttributeNode(c, element, name) : nullptr;
  const char* text = attribute ? dom(c)->nodeText(c, attribute) : nullptr;
  return text ? text : "";
}
// Destroys a node without losing the error being reported (listeners of the destruction clear errors).
void discard(Context* c, QeDomNode* node) {
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  dom(c)->freeNode(c, node);
  services(c)->memory->exchangeError(c, code);
}
bool hasAttribute(Context* c, const QeDomNode* element, const char* name) {
  return element && dom(c)->getAttributeNode(c, element, name) != nullptr;
}
// The child of `parent` whose "id" reads as `id`, or null.
QeDomNode* childWithId(Context* c, const QeDomNode* parent, const std::string& id) {
  for (QeDomNode* n = parent ? dom(c)->firstChild(c, parent) : nullptr; n; n = dom(c)->nextSibling(c, n))
    if (dom(c)->nodeType(c, n) == QE_DOM_ELEMENT_NODE && hasAttribute(c, n, "id") && textOf(c, n, "id") == id)
      return n;
  return nullptr;
}

}  // namespace

// One more than the largest N among the ids prefix + N of the parent's children (named `name`, or any
// element when null) whose whole remainder is a base-10 number; 1 when there is none.
std::string numberedId(Context* c, const QeDomNode* parent, const char* name, const char* prefix) {
  const size_t length = std::strlen(prefix);
  uint64_t largest = 0;
  for (QeDomNode* n = parent ? dom(c)->firstChild(c, parent) : nullptr; n; n = dom(c)->nextSibling(c, n)) {
    if (dom(c)->nodeType(c, n) != QE_DOM_ELEMENT_NODE || (name && !named(c, n, name))) continue;
    const std::string id = textOf(c, n, "id");
    if (id.size() <= length || id.compare(0, length, prefix) != 0) continue;
    const char* digits = id.c_str() + length;
    if (*digits < '0' || *digits > '9') continue;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits, &end, 10);
    if (*end || value >= UINT64_MAX - 1) continue;
    if (value > largest) largest = value;
  }
  return std::string(prefix) + std::to_string(largest + 1);
}

namespace {

// ---- guides

bool floatsEqual(double a, double b) {
  const double scale = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::fmax(scale * 2.384185791015625e-07, 1.1920928955078125e-07);
}

bool sameGuide(Context* c, const QeDomNode* a, const QeDomNode* b) {
  const bool horizontal = named(c, a, "horizontalLineSet");
  if (dom(c)->nodeName(c, a) != dom(c)->nodeName(c, b) && !sameText(dom(c)->nodeName(c, a), dom(c)->nodeName(c, b)))
    return false;
  if (!horizontal && !named(c, a, "verticalLineSet")) return false;
  if (horizontal && textOf(c, a, "purpose") != textOf(c, b, "purpose")) return false;
  const char* reals[4][2] = {{"x0", "y0"}, {"dx", "dy"}, {"y1", "x1"}, {"y2", "x2"}};
  const double defaults[4] = {0, 0, -FLT_MAX, FLT_MAX};
  for (int k = 0; k < 4; ++k) {
    const char* name = reals[k][horizontal ? 1 : 0];
    const double x = static_cast<float>(dom(c)->getDoubleAttribute(c, a, name, defaults[k]));
    const double y = static_cast<float>(dom(c)->getDoubleAttribute(c, b, name, defaults[k]));
    if (!floatsEqual(x, y)) return false;
  }
  const char* integers[] = {"count", "first", "zeroIndexedPos", "lineBegPos", "lineEndPos"};
  const int64_t integerDefaults[] = {1, 0, 0, 0, 0};
  for (int k = 0; k < 5; ++k)
    if (dom(c)->getInt64Attribute(c, a, integers[k], integerDefaults[k]) !=
        dom(c)->getInt64Attribute(c, b, integers[k], integerDefaults[k]))
      return false;
  return true;
}

int32_t copyReferencedGuide(Context* c, QeDomNode* node, PasteContext& p) {
  if (!p.targetContent || !p.sourceContent) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  QeDomNode* targetGuides = dom(c)->getOrCreateChild(c, p.targetContent, "guides", 1);
  QeDomNode* sourceGuides = dom(c)->firstChildElement(c, p.sourceContent, "guides");
  if (!targetGuides) return 0;
  const std::string ref = textOf(c, node, "ref");
  QeDomNode* target = childWithId(c, targetGuides, ref);
  QeDomNode* source = childWithId(c, sourceGuides, ref);
  if (!source) {
    services(c)->memory->reportError(c, QE_INVALID_STATE, "the pasted guide reference names no guide");
    return 0;
  }
  if (!target) {
    QeDomNode* copy = dom(c)->importNode(c, p.targetTree, source, 1);
    if (!copy) return 0;
    if (!dom(c)->appendChild(c, targetGuides, copy)) {
      discard(c, copy);
      return 0;
    }
    return 1;
  }
  if (sameGuide(c, target, source)) return 1;
  for (uint32_t k = 0; k < p.guides.count; ++k)
    if (p.guides.data[k].target == target)
      return dom(c)->setTextAttribute(c, node, "ref", textOf(c, p.guides.data[k].copy, "id").c_str());
  const std::string id = numberedId(c, targetGuides, nullptr, "guide");
  QeDomNode* copy = dom(c)->importNode(c, p.targetTree, source, 1);
  if (!copy) return 0;
  if (!dom(c)->setTextAttribute(c, copy, "id", id.c_str()) || !dom(c)->appendChild(c, targetGuides, copy)) {
    discard(c, copy);
    return 0;
  }
  if (!push(c, p.guides, GuideRename{target, copy}, 16)) return 0;
  return dom(c)->setTextAttribute(c, node, "ref", id.c_str());
}

// ---- transforms

// The target's transform for a pasted reference: the same id when the target has none of that id or one
// with the same values; otherwise a copy under a new id that every pasted reference to it follows (the
// target's own transform keeps its values).
int32_t copyTransform(Context* c, QeDomNode* clone, const std::string& id, PasteContext& p) {
  for (uint32_t k = 0; k < p.transforms.count; ++k)
    if (id == p.transforms.data[k].source) return dom(c)->setTextAttribute(c, clone, "transform", p.transforms.data[k].target);
  double values[6];
  if (!kLayoutMethods.getTransform(c, p.sourcePage, p.sourceLayout, id.c_str(), values)) {
    if (!errorCode(c)) services(c)->memory->reportError(c, QE_INVALID_STATE, "the pasted transform is not in the source");
    return 0;
  }
  QeDomNode* transforms = dom(c)->getOrCreateChild(c, p.targetLayout, "transforms", 1);
  if (!transforms) return 0;
  QeDomNode* existing = childWithId(c, transforms, id);
  std::string own = id;
  if (existing) {
    double theirs[6];
    if (!kLayoutMethods.getTransform(c, p.targetPage, p.targetLayout, id.c_str(), theirs)) {
      clearError(c);
      theirs[0] = std::nan("");
    }
    if (std::memcmp(theirs, values, sizeof values) == 0) return 1;
    own = numberedId(c, transforms, "transform", "transform");
  }
  QeDomNode* t = dom(c)->createElement(c, p.targetTree, "transform");
  bool ok = t && dom(c)->setTextAttribute(c, t, "id", own.c_str());
  const char* names[6] = {"a", "b", "c", "d", "e", "f"};
  for (int k = 0; ok && k < 6; ++k) ok = dom(c)->setDoubleAttribute(c, t, names[k], values[k]) != 0;
  ok = ok && dom(c)->appendChild(c, transforms, t);
  if (!ok) {
    if (t) discard(c, t);
    return 0;
  }
  if (own == id) return 1;
  const TransformRename rename{duplicateText(c, id.c_str()), duplicateText(c, own.c_str())};
  if (!rename.source || !rename.target || !push(c, p.transforms, rename)) {
    release(c, rename.source);
    release(c, rename.target);
    return 0;
  }
  return dom(c)->setTextAttribute(c, clone, "transform", own.c_str());
}

// ---- layout nodes

bool selectedIn(Context* c, PasteContext& p, int32_t layer, const QeDomNode* node) {
  const auto* methods = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(p.selection)->methods);
  QeDomNode* const* items = nullptr;
  uint32_t count = 0;
  if (!methods->getLayerItems(c, p.selection, layer, &items, &count)) {
    clearError(c);
    return false;
  }
  for (uint32_t k = 0; k < count; ++k)
    if (items[k] == node) return true;
  return false;
}

int32_t copyLayoutNode(Context* c, PasteContext& p, QeDomNode* clone, QeDomNode* source, int32_t layer, bool single,
                       uint8_t* empty) {
  *empty = 1;
  QeDomNode* a = single ? clone : dom(c)->firstChild(c, clone);
  QeDomNode* b = single ? source : dom(c)->firstChild(c, source);
  while (a && b) {
    QeDomNode* nextA = dom(c)->nextSibling(c, a);
    QeDomNode* nextB = dom(c)->nextSibling(c, b);
    if (named(c, b, "group")) {
      uint8_t groupEmpty = 1;
      if (!copyLayoutNode(c, p, a, b, layer, false, &groupEmpty)) return 0;
      if (groupEmpty) discard(c, a);
      else *empty = 0;
    } else if (!selectedIn(c, p, layer, b)) {
      discard(c, a);
    } else {
      const bool transformed = hasAttribute(c, b, "transform");
      const int64_t tag = dom(c)->getInt64Attribute(c, b, "tag", -1);
      // No ink was pasted with the nodes: their tags name nothing in the target.
      if (tag != -1 && !dom(c)->setInt64Attribute(c, a, "tag", -1)) return 0;
      if (named(c, b, "guide") && !copyReferencedGuide(c, a, p)) return 0;
      if (transformed && !copyTransform(c, a, textOf(c, b, "transform"), p)) return 0;
      *empty = 0;
    }
    if (single) break;
    a = nextA;
    b = nextB;
  }
  return 1;
}

int32_t pasteLayers(Context* c, PasteContext& p) {
  int32_t index = 0;
  for (QeDomNode* layer = dom(c)->firstChild(c, p.sourceLayers); layer; layer = dom(c)->nextSibling(c, layer), ++index) {
    if (!named(c, layer, "layer")) continue;
    QeDomNode* target = hasAttribute(c, layer, "id") ? childWithId(c, p.targetLayers, textOf(c, layer, "id")) : nullptr;
    if (target) {
      for (QeDomNode* child = dom(c)->firstChild(c, layer); child; child = dom(c)->nextSibling(c, child)) {
        QeDomNode* clone = dom(c)->importNode(c, p.targetTree, child, 1);
        if (!clone) return 0;
        uint8_t empty = 1;
        if (!copyLayoutNode(c, p, clone, child, index, true, &empty)) {
          discard(c, clone);
          return 0;
        }
        // A clone that kept nothing was destroyed by the walk.
        if (empty) continue;
        if (!dom(c)->appendChild(c, target, clone)) {
          discard(c, clone);
          return 0;
        }
      }
      continue;
    }
    QeDomNode* clone = dom(c)->importNode(c, p.targetTree, layer, 1);
    if (!clone) return 0;
    uint8_t empty = 1;
    if (!copyLayoutNode(c, p, clone, layer, index, false, &empty) || (!empty && !dom(c)->appendChild(c, p.targetLayers, clone))) {
      discard(c, clone);
      return 0;
    }
    if (empty) discard(c, clone);
  }
  return 1;
}

// ---- the driver

int32_t pasteSelection(Context* c, void* targetPage, void* selection, void* map) {
  (void)map;
  if (!isA(c, targetPage, QE_Page) || !isA(c, selection, QE_PageSelection)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  const auto* methods = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
  PasteContext p{};
  void* ink = nullptr;
  void* sourceInk = nullptr;
  p.targetPage = targetPage;
  p.sourcePage = methods->getPage(c, selection);
  p.selection = selection;
  if (!page::methodsOf(targetPage)->ensureLoaded(c, targetPage, &ink, &p.targetTree) || !p.targetTree ||
      !page::methodsOf(p.sourcePage)->ensureLoaded(c, p.sourcePage, &sourceInk, &p.sourceTree) || !p.sourceTree)
    return 0;
  p.targetLayout = rootChild(c, p.targetTree, "layout");
  p.sourceLayout = rootChild(c, p.sourceTree, "layout");
  p.targetContent = rootChild(c, p.targetTree, "content");
  p.sourceContent = rootChild(c, p.sourceTree, "content");
  p.targetLayers = p.targetLayout ? dom(c)->getOrCreateChild(c, p.targetLayout, "layers", 1) : nullptr;
  p.sourceLayers = p.sourceLayout ? dom(c)->getOrCreateChild(c, p.sourceLayout, "layers", 1) : nullptr;
  if (!p.targetLayers || !p.sourceLayers) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return 0;
  }
  void* inkSelection = methods->getInkSelection(c, selection);
  const auto* inkImpl = static_cast<const QeInkSelectionImpl*>(implementation(c, inkSelection, QE_ISelection));
  if (!inkImpl->isEmpty(c, inkSelection)) {
    // Strokes, the content fields over them and their tags need the ink's paste map, which is not built.
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "pasting selected strokes is not available");
    return 0;
  }
  const int32_t result = pasteLayers(c, p);
  release(c, p.guides.data);
  for (uint32_t k = 0; k < p.transforms.count; ++k) {
    release(c, p.transforms.data[k].source);
    release(c, p.transforms.data[k].target);
  }
  release(c, p.transforms.data);
  return result;
}

}  // namespace
}  // namespace doc::paste

namespace doc {
const QePageModelInternal kPageModelInternal = {paste::pasteSelection};
}  // namespace doc
