// Pasting what a page selection selects into a page: the driver (pasteSelection, the page model's internal
// interface) and the copy of layout nodes with the transforms and content guides they reference.
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "module/ink_calls.h"
#include "module/tables.h"
#include "page/page.h"
#include "qe/ink.h"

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
  void* targetInk;
  void* sourceInk;
  void* inkSelection;  // the selection's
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

// ---- the ink map of a paste

const QeInkIntervalsOperations* intervalOps(Context* c) {
  return static_cast<const QeInkIntervalsOperations*>(services(c)->types->getFunctionTable(c, QE_InkIntervals));
}
// The intervals of an intervals object (segment, selection) as an array it keeps.
void segmentsOf(Context* c, void* intervals, const InkSegment** segments, uint32_t* count) {
  *segments = nullptr;
  *count = 0;
  if (intervals)
    static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(intervals)->methods)
        ->getSegments(c, intervals, segments, count);
}

// The target tag of a source tag, -1 when the paste did not copy it. Runs ascend by source id.
int64_t mapTag(const QeInkPasteMap& m, int64_t tag) {
  uint32_t lo = 0, hi = m.count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (m.runs[mid].sourceLast < tag) lo = mid + 1;
    else hi = mid;
  }
  if (lo == m.count || tag < m.runs[lo].sourceFirst) return -1;
  return m.runs[lo].destinationFirst + (tag - m.runs[lo].sourceFirst);
}
// The copy of a pasted source stroke; false for a stroke the paste did not copy (taking the next pasted
// stroke's copy instead would make a range name ink it never covered).
bool mapStroke(const QeInkPasteMap& m, uint32_t stroke, uint32_t* out) {
  uint32_t lo = 0, hi = m.strokeCount;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (m.strokes[mid] < stroke) lo = mid + 1;
    else hi = mid;
  }
  if (lo == m.strokeCount || m.strokes[lo] != stroke) return false;
  *out = m.firstStroke + lo;
  return true;
}

// Source ranges rewritten onto the pasted strokes. An entry whose copies are consecutive keeps its
// positions; any other is cut stroke by stroke and put together again in runs of consecutive copies.
bool remapRange(Context* c, const QeInkPasteMap& m, void* sourceInk, const QeInkIntervalList& in,
                QeInkIntervalList* out) {
  const QeInkIntervalsOperations* ops = intervalOps(c);
  for (uint32_t k = 0; k < in.count; ++k) {
    const InkSegment& e = in.segments[k];
    uint32_t first = 0, last = 0;
    if (mapStroke(m, e.from.rawIndex, &first) && mapStroke(m, e.to.rawIndex, &last) && first <= last &&
        last - first == e.to.rawIndex - e.from.rawIndex) {
      InkSegment moved = e;
      moved.from.rawIndex = first;
      moved.to.rawIndex = last;
      if (!ops->appendIntervals(c, out, &moved, 1)) return false;
      continue;
    }
    InkSegment run{};
    bool open = false;
    const uint32_t strokes = ops->countStrokes(&e, 1);
    for (uint32_t s = 0; s < strokes; ++s) {
      InkSegment piece{};
      uint32_t copy = 0;
      if (!ops->getStrokeSliceInterval(&e, 1, s, sourceInk, &piece) || !mapStroke(m, piece.from.rawIndex, &copy))
        continue;
      piece.from.rawIndex = piece.to.rawIndex = copy;
      if (open && copy == run.to.rawIndex + 1) {
        run.to = piece.to;
        continue;
      }
      if (open && !ops->appendIntervals(c, out, &run, 1)) return false;
      run = piece;
      open = true;
    }
    if (open && !ops->appendIntervals(c, out, &run, 1)) return false;
  }
  return ops->normalizeIntervals(c, out) != 0;
}

// ---- content fields

enum FieldKind : int32_t { kText = 0, kShape = 1, kMath = 2, kAnalyzer = 3, kMusic = 4, kDrawing = 5 };
constexpr const char* kFieldNames[] = {"textField", "shapeField", "mathField", "analyzerField", "musicField",
                                       "drawingField"};
int32_t fieldKind(Context* c, const QeDomNode* node) {
  for (int32_t k = 0; k < 6; ++k)
    if (named(c, node, kFieldNames[k])) return k;
  return -1;
}
bool isResult(Context* c, const QeDomNode* node, int32_t kind) {
  switch (kind) {
    case kShape: return named(c, node, "shapeResult");
    case kMath: return named(c, node, "mathResult");
    case kMusic: return named(c, node, "musicResult");
    case kDrawing: return named(c, node, "drawingResult");
    default: return false;
  }
}

// `node` and the elements below it in document order; collected before anything is changed.
void elementsFrom(Context* c, QeDomNode* node, std::vector<QeDomNode*>& out) {
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return;
  out.push_back(node);
  for (QeDomNode* child = dom(c)->firstChild(c, node); child; child = dom(c)->nextSibling(c, child))
    elementsFrom(c, child, out);
}

class Ranges {
 public:
  explicit Ranges(Context* c) : c_(c) { intervalOps(c)->initIntervalArray(&list); }
  ~Ranges() { intervalOps(c_)->freeIntervalArray(c_, &list); }
  Ranges(const Ranges&) = delete;
  Ranges& operator=(const Ranges&) = delete;
  QeInkIntervalList list;

 private:
  Context* c_;
};

// A new target tag for a source tag the paste did not copy: same name, over the pasted part of its ink.
int64_t addTagFor(Context* c, PasteContext& p, const QeInkPasteMap& m, int64_t tag) {
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  segmentsOf(c, inkTagSegment(c, p.sourceInk, tag), &segments, &count);
  Ranges source(c), target(c);
  if (!intervalOps(c)->appendIntervals(c, &source.list, segments, count) ||
      !remapRange(c, m, p.sourceInk, source.list, &target.list))
    return -1;
  const QeInkSegmentParameters block{p.targetInk, target.list.segments, target.list.count, 0};
  void* segment = hold(c, services(c)->types->createObjectWithParams(c, QE_InkSegment, &block, sizeof block));
  if (!segment) return -1;
  using NameFn = const char* (*)(Context*, void*, int64_t);
  const char* name = reinterpret_cast<NameFn>(const_cast<void*>(inkWord(p.sourceInk, 34)))(c, p.sourceInk, tag);
  const int64_t made = reinterpret_cast<QeInkAddTagFn>(const_cast<void*>(inkWord(p.targetInk, QE_INK_WORD_ADD_TAG)))(
      c, p.targetInk, name, segment, nullptr, nullptr, nullptr, -1, 0);
  drop(c, segment);
  return made;
}

// Tags, ink ranges and identifiers of a copied field made to name the pasted ink. Elements whose tag the
// paste did not copy leave an analyzer copy; for other kinds they get a new tag.
bool remapCopiedField(Context* c, PasteContext& p, const QeInkPasteMap& m, QeDomNode* copy, int32_t kind) {
  std::vector<QeDomNode*> elements;
  elementsFrom(c, copy, elements);
  const InkSegment* selected = nullptr;
  uint32_t selectedCount = 0;
  segmentsOf(c, p.inkSelection, &selected, &selectedCount);
  std::vector<QeDomNode*> dropped;
  for (QeDomNode* e : elements) {
    if (hasAttribute(c, e, "tag")) {
      const int64_t tag = dom(c)->getInt64Attribute(c, e, "tag", -1);
      if (tag != -1) {
        int64_t mapped = mapTag(m, tag);
        if (mapped < 0 && kind == kAnalyzer) {
          dropped.push_back(e);
          continue;
        }
        if (mapped < 0 && (mapped = addTagFor(c, p, m, tag)) < 0) return false;
        if (!dom(c)->setInt64Attribute(c, e, "tag", mapped)) return false;
      }
    }
    for (const char* name : {"ref", "range", "origin"}) {
      if (!hasAttribute(c, e, name)) continue;
      Ranges source(c), target(c);
      if (!intervalOps(c)->parseIntervals(c, &source.list, textOf(c, e, name).c_str(), p.sourceInk)) {
        services(c)->memory->reportError(c, 0, nullptr);  // not a range: copied as it is
        continue;
      }
      if (kind == kText && named(c, e, "transform") &&
          !intervalOps(c)->intersectIntervals(c, &source.list, selected, selectedCount))
        return false;
      if (!remapRange(c, m, p.sourceInk, source.list, &target.list)) return false;
      char* text = intervalOps(c)->formatIntervals(c, target.list.segments, target.list.count);
      const bool set = text && dom(c)->setTextAttribute(c, e, name, text);
      release(c, text);
      if (!set) return false;
    }
    if (hasAttribute(c, e, "uuid") && !dom(c)->removeAttribute(c, e, "uuid")) return false;
  }
  // Removed after the walk, outermost first; what lay below a removed element goes with it.
  for (QeDomNode* e : dropped) {
    bool inside = false;
    for (QeDomNode* up = dom(c)->parent(c, e); up && !inside; up = dom(c)->parent(c, up))
      inside = std::find(dropped.begin(), dropped.end(), up) != dropped.end();
    if (inside || e == copy) continue;
    if (!dom(c)->detach(c, e)) return false;
    discard(c, e);
  }
  return true;
}

// Tag ids other than -1 on `node` and below.
void resultTags(Context* c, QeDomNode* node, std::vector<int64_t>& out) {
  std::vector<QeDomNode*> elements;
  elementsFrom(c, node, elements);
  for (QeDomNode* e : elements) {
    const int64_t tag = hasAttribute(c, e, "tag") ? dom(c)->getInt64Attribute(c, e, "tag", -1) : -1;
    if (tag != -1 && std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(tag);
  }
}

// The result group an analyzer copy keeps: its first "analyzer2Result", else its first
// "analyzerClusterResult"; groups that lost every child element are removed. False: nothing left.
bool prunedAnalyzer(Context* c, QeDomNode* copy) {
  QeDomNode* result = dom(c)->firstChildElement(c, copy, "analyzer2Result");
  if (!result) result = dom(c)->firstChildElement(c, copy, "analyzerClusterResult");
  if (!result) return false;
  std::vector<QeDomNode*> groups;
  for (QeDomNode* n = dom(c)->firstChild(c, result); n; n = dom(c)->nextSibling(c, n))
    if (dom(c)->nodeType(c, n) == QE_DOM_ELEMENT_NODE) groups.push_back(n);
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    if (dom(c)->firstChildElement(c, *it, nullptr)) continue;
    if (!dom(c)->detach(c, *it)) return false;
    discard(c, *it);
  }
  return dom(c)->firstChildElement(c, result, nullptr) != nullptr;
}

// Copies one content field under `parent` as far as the selection's ink covers it; *pasted tells that a
// copy was appended. A field the selection does not touch is passed over with success.
int32_t copyContentField(Context* c, PasteContext& p, const QeInkPasteMap& m, QeDomNode* parent, QeDomNode* field,
                         int32_t kind, uint8_t* pasted) {
  QeDomNode* input = dom(c)->firstChildElement(c, field, "input");
  const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  void* tagInk = tag < 0 ? nullptr : inkTagSegment(c, p.sourceInk, tag);
  if (!tagInk) return 1;
  const InkSegment *selected = nullptr, *fieldInk = nullptr;
  uint32_t selectedCount = 0, fieldCount = 0;
  segmentsOf(c, p.inkSelection, &selected, &selectedCount);
  segmentsOf(c, tagInk, &fieldInk, &fieldCount);
  const QeInkIntervalsOperations* ops = intervalOps(c);
  if (!ops->intersectsIntervals(selected, selectedCount, fieldInk, fieldCount)) return 1;
  const bool whole = ops->containsIntervals(selected, selectedCount, fieldInk, fieldCount) != 0;
  if (!whole && kind == kText) {
    // Cutting a text field down to the selected ink needs the text inspector's erase, not built here.
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "pasting part of a text field is not available");
    return 0;
  }
  const std::string id = textOf(c, field, "id");
  const std::string renamed = childWithId(c, parent, id) ? numberedId(c, parent, nullptr, "field") : std::string();
  const bool withoutResults = !whole && kind != kAnalyzer;
  QeDomNode* copy = dom(c)->importNode(c, p.targetTree, field, withoutResults ? 0 : 1);
  if (!copy) return 0;
  bool ok = renamed.empty() || dom(c)->setTextAttribute(c, copy, "id", renamed.c_str());
  if (ok && withoutResults) {
    std::vector<int64_t> dropped;
    for (QeDomNode* child = dom(c)->firstChild(c, field); ok && child; child = dom(c)->nextSibling(c, child)) {
      if (isResult(c, child, kind)) {
        resultTags(c, child, dropped);
        continue;
      }
      QeDomNode* kept = dom(c)->importNode(c, p.targetTree, child, 1);
      ok = kept && dom(c)->appendChild(c, copy, kept);
      if (kept && !ok) discard(c, kept);
    }
    // The strokes brought those tags along; no result names them any more.
    for (int64_t t : dropped) {
      const int64_t mapped = mapTag(m, t);
      if (ok && mapped >= 0 && inkTagSegment(c, p.targetInk, mapped)) ok = inkDeleteTag(c, p.targetInk, mapped) != 0;
    }
  }
  ok = ok && remapCopiedField(c, p, m, copy, kind);
  if (ok && !whole && kind == kAnalyzer && !prunedAnalyzer(c, copy)) {
    discard(c, copy);
    return errorCode(c) ? 0 : 1;
  }
  if (!ok || !dom(c)->appendChild(c, parent, copy)) {
    discard(c, copy);
    return 0;
  }
  *pasted = 1;
  QeDomNode* guides = dom(c)->firstChildElement(c, copy, "guides");
  for (QeDomNode* g = guides ? dom(c)->firstChild(c, guides) : nullptr; g; g = dom(c)->nextSibling(c, g))
    if (named(c, g, "guide") && !copyReferencedGuide(c, g, p)) return 0;
  return 1;
}

// An active area with the fields of it that the selection covers; an area that keeps no field is not
// pasted. A clashing id becomes "activeArea" + the next free number.
int32_t pasteActiveArea(Context* c, PasteContext& p, const QeInkPasteMap& m, QeDomNode* area) {
  QeDomNode* clone = dom(c)->importNode(c, p.targetTree, area, 0);
  if (!clone) return 0;
  const std::string id = textOf(c, area, "id");
  if (childWithId(c, p.targetContent, id) &&
      !dom(c)->setTextAttribute(c, clone, "id", numberedId(c, p.targetContent, "activeArea", "activeArea").c_str())) {
    discard(c, clone);
    return 0;
  }
  if (!dom(c)->appendChild(c, p.targetContent, clone)) {
    discard(c, clone);
    return 0;
  }
  uint8_t any = 0;
  for (QeDomNode* child = dom(c)->firstChild(c, area); child; child = dom(c)->nextSibling(c, child)) {
    const int32_t kind = fieldKind(c, child);
    uint8_t pasted = 0;
    if (kind >= 0 && !copyContentField(c, p, m, clone, child, kind, &pasted)) return 0;
    any |= pasted;
  }
  if (!any && dom(c)->detach(c, clone)) discard(c, clone);
  return 1;
}

int32_t pasteContent(Context* c, PasteContext& p, const QeInkPasteMap& m) {
  if (!p.sourceContent) return 1;
  if (!p.targetContent) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  for (QeDomNode* child = dom(c)->firstChild(c, p.sourceContent); child; child = dom(c)->nextSibling(c, child)) {
    const int32_t kind = fieldKind(c, child);
    uint8_t pasted = 0;
    if (kind >= 0 && !copyContentField(c, p, m, p.targetContent, child, kind, &pasted)) return 0;
    if (named(c, child, "activeArea") && !pasteActiveArea(c, p, m, child)) return 0;
  }
  return 1;
}

// ---- the driver

int32_t pasteSelection(Context* c, void* targetPage, void* selection, void* map) {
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
  p.targetInk = ink;
  p.sourceInk = sourceInk;
  p.inkSelection = methods->getInkSelection(c, selection);
  const auto* inkImpl = static_cast<const QeInkSelectionImpl*>(implementation(c, p.inkSelection, QE_ISelection));
  // The strokes first: the fields over them and their tags are rewritten through the map of the copies.
  QeInkPasteMap own{};
  QeInkPasteMap* m = map ? static_cast<QeInkPasteMap*>(map) : &own;
  int32_t result = 1;
  if (!inkImpl->isEmpty(c, p.inkSelection)) {
    using PasteFn = int32_t (*)(Context*, void*, void*, void*);
    result = reinterpret_cast<PasteFn>(const_cast<void*>(inkWord(ink, 9)))(c, ink, p.inkSelection, m);
    result = result && pasteContent(c, p, *m);
  }
  result = result && pasteLayers(c, p);
  release(c, own.runs);
  release(c, own.strokes);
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
