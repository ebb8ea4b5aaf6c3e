// Operations of a "mathField" element (the content-field interface 3224): type, id, result and configuration
// work on the page DOM; clearing the result works on the page ink too, reached through the tree's owner.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "qe/dom.h"
#include "qe/history.h"
#include "page_ink.h"

namespace math {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }
QeDomNode* elementOf(void* handle) { return static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(handle)->node); }
const char* anyAttribute(Context* c, const QeDomNode* element, const char* name) {
  const QeDomNode* attribute = dom(c)->getAttributeNode(c, element, name);
  return attribute ? dom(c)->nodeText(c, attribute) : nullptr;
}
bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameName(dom(c)->nodeName(c, node), name);
}
QeDomNode* firstText(Context* c, const QeDomNode* element) {
  for (QeDomNode* child = dom(c)->firstChild(c, element); child; child = dom(c)->nextSibling(c, child))
    if (dom(c)->nodeType(c, child) == QE_DOM_TEXT_NODE) return child;
  return nullptr;
}

// A modification of the tree: its history's transaction, committed when every step succeeded.
struct Modification {
  Context* c;
  void* history = nullptr;
  explicit Modification(Context* context, const QeDomNode* node) : c(context) {
    void* tree = dom(c)->ownerTree(c, node);
    history = tree ? services(c)->history->historyOf(c, tree) : nullptr;
    if (history && !services(c)->history->beginTransaction(c, history)) history = nullptr;
  }
  bool open() const { return history != nullptr; }
  int32_t end(bool ok) {
    if (!history) return 0;
    if (ok) return services(c)->history->commitTransaction(c, history, 0, 0) ? 1 : 0;
    services(c)->history->rollbackTransaction(c, history);
    return 0;
  }
};

int32_t getType(Context*, void*, int32_t* type) {
  if (type) *type = QE_CONTENT_FIELD_MATH;
  return 1;
}

// The area's id, "/" and the field's, for a field inside an "activeArea"; numbers come as decimal text.
int32_t getId(Context* c, void* field, QeTextBuffer* out) {
  const QeDomNode* element = elementOf(field);
  const char* own = anyAttribute(c, element, "id");
  if (!own || !*own || !out) return 0;
  const QeDomNode* parent = dom(c)->parent(c, element);
  const char* area = named(c, parent, "activeArea") ? anyAttribute(c, parent, "id") : nullptr;
  if (area && *area && (!appendText(c, *out, area) || !appendText(c, *out, "/"))) return 0;
  return appendText(c, *out, own) ? 1 : 0;
}

void* getResult(Context* c, void* field) {
  QeDomNode* result = dom(c)->firstChildElement(c, elementOf(field), "mathResult");
  QeDomNode* root = result ? dom(c)->firstChildElement(c, result, "mathNonTerminalNode") : nullptr;
  if (!root && result) root = dom(c)->firstChildElement(c, result, "mathTerminalNode");
  return root ? dom(c)->nodeObject(c, dom(c)->ownerTree(c, root), root) : nullptr;
}

bool setText(Context* c, QeDomNode* conf, const char* text) {
  QeDomNode* old = firstText(c, conf);
  if (!text) {
    if (old) dom(c)->freeNode(c, old);
    return true;
  }
  QeDomNode* fresh = dom(c)->createText(c, dom(c)->ownerTree(c, conf), text);
  if (!fresh) return false;
  const bool placed = old ? dom(c)->insertBefore(c, old, fresh) : dom(c)->appendChild(c, conf, fresh);
  if (!placed) {
    dom(c)->freeNode(c, fresh);
    return false;
  }
  if (old) dom(c)->freeNode(c, old);
  return true;
}

int32_t setConfiguration(Context* c, void* field, const QeContentFieldConfiguration* configuration) {
  QeDomNode* element = elementOf(field);
  Modification modification(c, element);
  if (!modification.open() || !configuration) return modification.end(false);
  QeDomNode* conf = dom(c)->getOrCreateChild(c, element, "conf", 1);
  bool ok = conf != nullptr;
  if (ok && configuration->bundle) {
    ok = dom(c)->setTextAttribute(c, conf, "bundle", configuration->bundle) &&
         (!configuration->name || dom(c)->setTextAttribute(c, conf, "name", configuration->name));
  } else if (ok && dom(c)->getAttributeNode(c, conf, "bundle")) {
    ok = dom(c)->removeAttribute(c, conf, "bundle") && dom(c)->removeAttribute(c, conf, "name");
  }
  ok = ok && setText(c, conf, configuration->text);
  return modification.end(ok);
}

// ---- operations on the page ink

bool deleteInkTag(Context* c, void* ink, int64_t tag) {
  auto deleteTag = inkWord<QeInkDeleteTagFn>(ink, QE_INK_WORD_DELETE_TAG);
  return deleteTag && deleteTag(c, ink, tag) != 0;
}

// Removes the ink tags named by "tag" attributes of the elements the query finds below `from`. Values that
// are not a whole decimal integer, and -1, name no tag.
bool removeTagsBelow(Context* c, void* ink, QeDomNode* from, const char* query) {
  struct Found {
    std::vector<int64_t> tags;
  } found;
  const int32_t matches = dom(c)->forEachMatch(
      c, dom(c)->ownerTree(c, from), from,
      [](Context* cc, QeDomNode* e, void* user) -> int32_t {
        const char* text = anyAttribute(cc, e, "tag");
        char* end = nullptr;
        const long long value = text && *text ? std::strtoll(text, &end, 10) : -1;
        if (end && *end == '\0' && value != -1) static_cast<Found*>(user)->tags.push_back(value);
        return 1;
      },
      &found, query);
  if (matches < 0) return false;
  for (int64_t tag : found.tags)
    if (!deleteInkTag(c, ink, tag)) return false;
  return true;
}
bool removeChildren(Context* c, QeDomNode* element, const char* keep) {
  for (QeDomNode* child = dom(c)->firstChild(c, element); child;) {
    QeDomNode* next = dom(c)->nextSibling(c, child);
    if (!keep || !named(c, child, keep)) dom(c)->freeNode(c, child);
    child = next;
  }
  return true;
}

// The result and the text structure go with their ink tags; "conf", "guides", "input" and the text
// structure's "migrate" children stay.
bool clearResultOf(Context* c, void* ink, QeDomNode* element) {
  for (QeDomNode* child = dom(c)->firstChild(c, element); child; child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE || named(c, child, "conf") || named(c, child, "guides") ||
        named(c, child, "input"))
      continue;
    if (named(c, child, "textStructure")) {
      const int64_t own = dom(c)->getInt64Attribute(c, child, "tag", -1);
      if (!removeTagsBelow(c, ink, child, ".//*[@tag]") || (own >= 0 && !deleteInkTag(c, ink, own)) ||
          !removeChildren(c, child, "migrate"))
        return false;
    } else if (!removeTagsBelow(c, ink, child, ".//*[@tag]") || !removeChildren(c, child, nullptr)) {
      return false;
    }
  }
  return true;
}

// Mode 1: the tag's ink becomes the intervals'.
bool repointInkTag(Context* c, void* ink, int64_t tag, void* intervals) {
  auto updateTag = inkWord<QeInkUpdateTagFn>(ink, QE_INK_WORD_UPDATE_TAG);
  uint8_t changed = 0;
  return updateTag && updateTag(c, ink, tag, intervals, &changed, 1, nullptr, 0) != 0;
}

// The input tag stays, over no ink.
int32_t clear(Context* c, void* field) {
  QeDomNode* element = elementOf(field);
  void* ink = pageInkOf(c, element);
  if (!ink) return 0;
  PageModification modification(c, element);
  if (!modification.open()) return 0;
  QeDomNode* input = dom(c)->firstChildElement(c, element, "input");
  const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  bool ok = true;
  if (tag >= 0) {
    const QeInkSegmentParameters none = {ink, nullptr, 0, 0};
    void* empty = createHeld(c, QE_InkSegment, &none, sizeof none);
    ok = empty && repointInkTag(c, ink, tag, empty);
    drop(c, empty);
  }
  return modification.end(ok && clearResultOf(c, ink, element));
}

int32_t clearResult(Context* c, void* field) {
  QeDomNode* element = elementOf(field);
  void* ink = pageInkOf(c, element);
  if (!ink) return 0;
  PageModification modification(c, element);
  if (!modification.open()) return 0;
  return modification.end(clearResultOf(c, ink, element));
}

// ---- assigning ink: the ink module's published interval operations

using RangeList = QeInkIntervalList;

struct Ranges {
  Context* c;
  const QeInkIntervalsOperations* ops;
  explicit Ranges(Context* context) : c(context), ops(intervalOps(context)) {}
  uint32_t strokeCount(const void* items) const { return ops->getStrokeCount(c, items); }
  void* strokeAt(const void* items, uint32_t k, uint8_t* owned) const { return ops->getStrokeAt(c, items, k, owned); }
  void free(RangeList* list) const { ops->freeIntervalArray(c, list); }
  bool append(RangeList* list, const InkSegment* s, uint32_t n) const { return ops->appendIntervals(c, list, s, n) != 0; }
  bool unite(RangeList* list, const InkSegment* s, uint32_t n) const { return ops->addIntervals(c, list, s, n) != 0; }
  bool subtract(RangeList* list, const void* ink, const InkSegment* s, uint32_t n) const {
    return ops->removeIntervals(c, list, ink, s, n) != 0;
  }
  bool intersects(const InkSegment* a, uint32_t na, const InkSegment* b, uint32_t nb) const {
    return ops->intersectsIntervals(a, na, b, nb) != 0;
  }
  bool contains(const InkSegment* a, uint32_t na, const InkSegment* b, uint32_t nb) const {
    return ops->containsIntervals(a, na, b, nb) != 0;
  }
  char* format(const InkSegment* s, uint32_t n) const { return ops->formatIntervals(c, s, n); }
  bool parse(RangeList* list, const char* text, const void* ink) const {
    return ops->parseIntervals(c, list, text, ink) != 0;
  }
};

// The ink-level intervals of an intervals object (a page selection gives its ink's), read from a segment of it.
struct ItemRanges {
  Context* c;
  void* segment = nullptr;
  uint8_t isNew = 0;
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  ItemRanges(Context* context, void* items) : c(context) {
    auto toSegment = intervalsMethods(items)->toSegment;
    segment = toSegment ? toSegment(c, items, &isNew) : nullptr;
    if (!segment) return;
    intervalsMethods(segment)->getSegments(c, segment, &segments, &count);
  }
  ~ItemRanges() {
    if (isNew) services(c)->types->discardObject(c, segment);
  }
  ItemRanges(const ItemRanges&) = delete;
  ItemRanges& operator=(const ItemRanges&) = delete;
};

// Items are ink intervals or a page selection; a math field takes no arc, line or point primitive.
bool acceptItems(Context* c, void* items, const Ranges& ranges) {
  if (!ranges.ops) {  // no ink module
    report(c, QE_INVALID_STATE);
    return false;
  }
  if (!items || !services(c)->objects->isInstanceOf(c, items, QE_InkIntervals)) {
    report(c, QE_INVALID_OBJECT);
    return false;
  }
  const uint32_t strokes = ranges.strokeCount(items);
  for (uint32_t k = 0; k < strokes; ++k) {
    uint8_t owned = 0;
    void* stroke = ranges.strokeAt(items, k, &owned);
    if (!stroke) return false;
    bool primitive = false;
    for (int32_t type : {QE_ArcPrimitive, QE_LinePrimitive, QE_PointPrimitive})
      primitive = primitive || services(c)->objects->isInstanceOf(c, stroke, type);
    if (owned) services(c)->types->discardObject(c, stroke);
    if (primitive) {
      services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "Can't assign these items to this type of content field");
      return false;
    }
  }
  return true;
}

// The ink of a tag, copied into a list.
bool tagRanges(Context* c, void* ink, int64_t tag, const Ranges& ranges, RangeList* out) {
  void* segment = tagSegment(c, ink, tag);
  if (!segment) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  const ItemRanges own(c, segment);
  return ranges.append(out, own.segments, own.count);
}

bool repointTo(Context* c, void* ink, int64_t tag, const RangeList& list) {
  const QeInkSegmentParameters block = {ink, list.segments, list.count, 0};
  void* segment = createHeld(c, QE_InkSegment, &block, sizeof block);
  const bool ok = segment && repointInkTag(c, ink, tag, segment);
  drop(c, segment);
  return ok;
}

// The "added" or "removed" range text of the text structure takes in the items.
bool widenRangeText(Context* c, void* ink, QeDomNode* field, const char* name, const ItemRanges& items,
                    const Ranges& ranges) {
  QeDomNode* structure = dom(c)->firstChildElement(c, field, "textStructure");
  if (!structure) return true;
  RangeList list{nullptr, 0, 0};
  const char* old = anyAttribute(c, structure, name);
  bool ok = (!old || !*old || ranges.parse(&list, old, ink)) && ranges.unite(&list, items.segments, items.count);
  char* text = ok ? ranges.format(list.segments, list.count) : nullptr;
  ok = text && dom(c)->setTextAttribute(c, structure, name, text);
  services(c)->memory->freeMemory(c, text);
  ranges.free(&list);
  return ok;
}

// "input" names a tag "INPUT" of the math class; later items widen it.
int32_t addItems(Context* c, void* field, void* items) {
  const Ranges ranges(c);
  if (!acceptItems(c, items, ranges)) return 0;
  QeDomNode* element = elementOf(field);
  void* ink = pageInkOf(c, element);
  if (!ink) return 0;
  const ItemRanges added(c, items);
  if (!added.segment) return 0;
  PageModification modification(c, element);
  if (!modification.open()) return 0;
  QeDomNode* input = dom(c)->getOrCreateChild(c, element, "input", 1);
  bool ok = input != nullptr;
  const int64_t tag = ok ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  if (ok && tag < 0) {
    auto addTag = inkWord<QeInkAddTagFn>(ink, QE_INK_WORD_ADD_TAG);
    const int64_t made = addTag(c, ink, "INPUT", added.segment, nullptr, nullptr, nullptr, -1, QE_TAG_MATH);
    ok = made >= 0 && dom(c)->setTextAttribute(c, input, "tag", std::to_string(made).c_str());
  } else if (ok) {
    RangeList list{nullptr, 0, 0};
    ok = tagRanges(c, ink, tag, ranges, &list) && ranges.unite(&list, added.segments, added.count) &&
         repointTo(c, ink, tag, list);
    ranges.free(&list);
  }
  ok = ok && widenRangeText(c, ink, element, "added", added, ranges);
  return modification.end(ok);
}

// The input loses the items; result elements whose ink lies wholly inside them go, others lose the items.
int32_t removeItems(Context* c, void* field, void* items, int32_t removeCovered) {
  const Ranges ranges(c);
  if (!acceptItems(c, items, ranges)) return 0;
  QeDomNode* element = elementOf(field);
  void* ink = pageInkOf(c, element);
  if (!ink) return 0;
  const ItemRanges removed(c, items);
  if (!removed.segment) return 0;
  PageModification modification(c, element);
  if (!modification.open()) return 0;
  bool ok = true;
  auto lessen = [&](int64_t tag) {
    RangeList list{nullptr, 0, 0};
    const bool done = tagRanges(c, ink, tag, ranges, &list) &&
                      ranges.subtract(&list, ink, removed.segments, removed.count) && repointTo(c, ink, tag, list);
    ranges.free(&list);
    return done;
  };
  QeDomNode* input = dom(c)->firstChildElement(c, element, "input");
  const int64_t inputTag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  if (inputTag >= 0) ok = lessen(inputTag);
  for (QeDomNode* child = dom(c)->firstChild(c, element); ok && removeCovered && child;
       child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE || named(c, child, "input") || named(c, child, "conf") ||
        named(c, child, "guides"))
      continue;
    struct Found {
      std::vector<std::pair<QeDomNode*, int64_t>> tagged;
    } found;
    const int32_t matches = dom(c)->forEachMatch(
        c, dom(c)->ownerTree(c, child), child,
        [](Context* cc, QeDomNode* e, void* user) -> int32_t {
          const char* text = anyAttribute(cc, e, "tag");
          char* end = nullptr;
          const long long value = text && *text ? std::strtoll(text, &end, 10) : -1;
          if (end && *end == '\0' && value != -1) static_cast<Found*>(user)->tagged.emplace_back(e, value);
          return 1;
        },
        &found, ".//*[@tag]");
    if (matches < 0) {
      ok = false;
      break;
    }
    std::vector<QeDomNode*> covered;
    for (const auto& [node, tag] : found.tagged) {
      RangeList list{nullptr, 0, 0};
      ok = tagRanges(c, ink, tag, ranges, &list);
      const bool inside = ok && ranges.contains(removed.segments, removed.count, list.segments, list.count);
      const bool touched = ok && !inside && ranges.intersects(removed.segments, removed.count, list.segments, list.count);
      ranges.free(&list);
      if (!ok) break;
      if (inside) {
        ok = deleteInkTag(c, ink, tag);
        covered.push_back(node);
      } else if (touched) {
        ok = lessen(tag);
      }
      if (!ok) break;
    }
    // An element inside another collected one goes with it.
    for (auto it = covered.rbegin(); ok && it != covered.rend(); ++it) {
      bool nested = false;
      for (const QeDomNode* up = dom(c)->parent(c, *it); up && up != child; up = dom(c)->parent(c, up))
        for (QeDomNode* other : covered) nested = nested || other == up;
      if (!nested) dom(c)->freeNode(c, *it);
    }
  }
  ok = ok && widenRangeText(c, ink, element, "removed", removed, ranges);
  return modification.end(ok);
}

// ---- the field's input strokes (stroke set 3128): the strokes of the input tag's ink

void* inputSegment(Context* c, void* field) {
  QeDomNode* element = elementOf(field);
  QeDomNode* input = dom(c)->firstChildElement(c, element, "input");
  const int64_t tag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  if (tag < 0) return nullptr;
  void* ink = pageInkOf(c, element);
  if (!ink) return nullptr;
  return tagSegment(c, ink, tag);
}

uint32_t getStrokeCount(Context* c, void* field) {
  void* segment = inputSegment(c, field);
  const Ranges ranges(c);
  return segment && ranges.ops ? ranges.strokeCount(segment) : 0;
}

void* getStrokeAt(Context* c, void* field, uint32_t index, uint8_t* handedOver) {
  if (handedOver) *handedOver = 0;
  void* segment = inputSegment(c, field);
  const Ranges ranges(c);
  return segment && ranges.ops ? ranges.strokeAt(segment, index, handedOver) : nullptr;
}

// Text values point into the DOM; other values are formatted into the record's areas.
const char* valueOf(Context* c, const QeDomNode* element, const char* name, char* area) {
  const QeDomValue* value = dom(c)->getAttribute(c, element, name);
  if (!value) return nullptr;
  if (value->valueType == QE_DOM_VALUE_TEXT) return value->value.text;
  const char* text = anyAttribute(c, element, name);
  std::snprintf(area, 50, "%s", text ? text : "");
  return area;
}

int32_t getConfiguration(Context* c, void* field, QeContentFieldConfiguration* out) {
  if (!out) return 0;
  *out = QeContentFieldConfiguration{};
  const QeDomNode* conf = dom(c)->firstChildElement(c, elementOf(field), "conf");
  if (!conf) return 1;
  out->bundle = valueOf(c, conf, "bundle", out->numbers[0]);
  if (out->bundle) out->name = valueOf(c, conf, "name", out->numbers[1]);
  if (QeDomNode* text = firstText(c, conf)) out->text = dom(c)->nodeText(c, text);
  return 1;
}

}  // namespace

const QeContentFieldImpl kContentFieldImpl = {
    getType, getId, clear, addItems, removeItems, getResult, {nullptr, nullptr}, setConfiguration, getConfiguration,
    {nullptr, nullptr, nullptr, nullptr}, clearResult,
};

// Page method word 13 loads the page when needed.
void* pageInkOf(Context* c, const QeDomNode* field) {
  void* tree = services(c)->dom->ownerTree(c, field);
  void* page = tree ? services(c)->dom->getOwner(c, tree) : nullptr;
  if (!page || !services(c)->objects->isInstanceOf(c, page, QE_Page)) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return nullptr;
  }
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(page)->methods);
  auto getInk = reinterpret_cast<void* (*)(Context*, void*)>(const_cast<void*>(words[13]));
  return getInk ? getInk(c, page) : nullptr;
}
const QeInkStrokeSetImpl kFieldStrokeSet = {getStrokeCount, getStrokeAt};

}  // namespace math
