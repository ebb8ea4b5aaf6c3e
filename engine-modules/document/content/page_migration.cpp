// Upgrade of page trees written in older page formats (1 to 4) to the current one, in place, when a
// page binds. Failures end the upgrade with 0 and leave the steps done so far in the tree.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/page_migration.h"
#include "layout/layout.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "package/document.h"
#include "qe/ink.h"

namespace doc::pageschema {
namespace {

const QeDomServices* dom(Context* c) { return services(c)->dom; }

bool is(Context* c, const QeDomNode* node, const char* name) {
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return false;
  const char* own = dom(c)->nodeName(c, node);
  return own && std::strcmp(own, name) == 0;
}

// Elements cannot change their name: a new element takes the attributes and children and the old one's
// place. The old one goes.
QeDomNode* renameElement(Context* c, void* tree, QeDomNode* old, const char* name) {
  QeDomNode* renamed = dom(c)->createElement(c, tree, name);
  if (!renamed) return nullptr;
  const int32_t count = dom(c)->attributeCount(c, old);
  for (int32_t k = 0; k < count; ++k) {
    const char* attribute = dom(c)->nodeName(c, dom(c)->attributeAt(c, old, k));
    const QeDomValue* value = attribute ? dom(c)->getAttribute(c, old, attribute) : nullptr;
    if (!value || !dom(c)->setAttribute(c, renamed, attribute, value)) {
      dom(c)->freeNode(c, renamed);
      return nullptr;
    }
  }
  QeDomNode* parent = dom(c)->parent(c, old);
  QeDomNode* next = dom(c)->nextSibling(c, old);
  // Detached first so that identifiers are never in the tree twice.
  if (!parent || !dom(c)->detach(c, old)) {
    dom(c)->freeNode(c, renamed);
    return nullptr;
  }
  bool ok = next ? dom(c)->insertBefore(c, next, renamed) : dom(c)->appendChild(c, parent, renamed);
  while (ok) {
    QeDomNode* child = dom(c)->firstChild(c, old);
    if (!child) break;
    ok = dom(c)->detach(c, child) && dom(c)->appendChild(c, renamed, child);
  }
  if (!ok) return nullptr;
  dom(c)->freeNode(c, old);
  return renamed;
}

// Step A: equation fields become math fields.
struct Rename {
  const char* from;
  const char* to;
};
constexpr Rename kMathNames[] = {
    {"equationField", "mathField"},
    {"equationResult", "mathResult"},
    {"equationNonTerminalNode", "mathNonTerminalNode"},
    {"equationRuleNode", "mathRuleNode"},
    {"equationTerminalNode", "mathTerminalNode"},
    {"equationTableNode", "mathTableNode"},
    {"equationBorderNode", "mathBorderNode"},
    {"equationCellNode", "mathCellNode"},
};

const char* mathNameFor(Context* c, const QeDomNode* node) {
  if (dom(c)->nodeType(c, node) != QE_DOM_ELEMENT_NODE) return nullptr;
  const char* name = dom(c)->nodeName(c, node);
  for (const Rename& r : kMathNames)
    if (name && std::strcmp(name, r.from) == 0) return r.to;
  return nullptr;
}

// Renames the element and, depth first, every element below it that bears an old name.
bool renameMathSubtree(Context* c, void* tree, QeDomNode* element) {
  if (const char* to = mathNameFor(c, element)) {
    element = renameElement(c, tree, element, to);
    if (!element) return false;
  }
  for (QeDomNode* child = dom(c)->firstChild(c, element); child;) {
    QeDomNode* next = dom(c)->nextSibling(c, child);
    if (dom(c)->nodeType(c, child) == QE_DOM_ELEMENT_NODE && !renameMathSubtree(c, tree, child)) return false;
    child = next;
  }
  return true;
}

bool equationFieldsToMath(Context* c, void* tree, QeDomNode* content) {
  for (QeDomNode* child = dom(c)->firstChild(c, content); child;) {
    QeDomNode* next = dom(c)->nextSibling(c, child);
    if (is(c, child, "equationField") && !renameMathSubtree(c, tree, child)) return false;
    child = next;
  }
  return true;
}

// Every element below `from` (depth first, document order) named `name` (null: every element).
void collect(Context* c, QeDomNode* from, const char* name, std::vector<QeDomNode*>& out) {
  for (QeDomNode* child = dom(c)->firstChild(c, from); child; child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE) continue;
    if (!name || is(c, child, name)) out.push_back(child);
    collect(c, child, name, out);
  }
}

// Step E: the objects of the page's layout are recorded in the document.
bool recordObjects(Context* c, QeDomNode* root, void* document, const char* id) {
  std::vector<QeDomNode*> objects;
  QeDomNode* layout = dom(c)->firstChildElement(c, root, "layout");
  QeDomNode* layers = layout ? dom(c)->firstChildElement(c, layout, "layers") : nullptr;
  for (QeDomNode* layer = layers ? dom(c)->firstChild(c, layers) : nullptr; layer; layer = dom(c)->nextSibling(c, layer))
    if (is(c, layer, "layer")) collect(c, layer, "object", objects);
  std::vector<const char*> urls;
  for (QeDomNode* object : objects) {
    QeDomNode* url = dom(c)->getAttributeNode(c, object, "url");
    const char* text = url ? dom(c)->nodeText(c, url) : nullptr;
    if (text) urls.push_back(text);
  }
  clearError(c);
  if (urls.empty() || !document) return true;
  auto* d = static_cast<document::Document*>(document);
  const auto* m = static_cast<const document::DocumentMethods*>(static_cast<const QeObjectHeader*>(document)->methods);
  return m->setPageObjectReferences(c, d, id, urls.data(), static_cast<int32_t>(urls.size())) != 0;
}

// Step F, for text structures: fields with a result get an empty structure to be built later, and the
// items take their common name.
bool migrateTextStructures(Context* c, void* tree, QeDomNode* content) {
  std::vector<QeDomNode*> fields;
  collect(c, content, "textField", fields);
  for (QeDomNode* field : fields) {
    if (!dom(c)->firstChildElement(c, field, "textResult") || dom(c)->firstChildElement(c, field, "textStructure"))
      continue;
    QeDomNode* structure = dom(c)->createElement(c, tree, "textStructure");
    if (!structure || !dom(c)->setInt64Attribute(c, structure, "migrate", 1) ||
        !dom(c)->appendChild(c, field, structure))
      return false;
  }
  struct Item {
    const char* name;
    int64_t type;
  };
  static constexpr Item kItems[] = {{"textItem", 1}, {"listItem", 2}, {"divItem", 3}};
  for (QeDomNode* field : fields) {
    for (QeDomNode* structure = dom(c)->firstChild(c, field); structure; structure = dom(c)->nextSibling(c, structure)) {
      if (!is(c, structure, "textStructure")) continue;
      for (QeDomNode* item = dom(c)->firstChild(c, structure); item;) {
        QeDomNode* next = dom(c)->nextSibling(c, item);
        for (const Item& kind : kItems) {
          if (!is(c, item, kind.name)) continue;
          if (!dom(c)->setInt64Attribute(c, item, "type", kind.type) || !renameElement(c, tree, item, "item"))
            return false;
          break;
        }
        item = next;
      }
    }
  }
  return true;
}

// ---- interval texts (steps B, C, D, F)

const QeInkIntervalsOperations* intervalOps(Context* c) {
  return static_cast<const QeInkIntervalsOperations*>(services(c)->types->getFunctionTable(c, QE_InkIntervals));
}

// An interval list of the ink module, freed on every exit.
class Intervals {
 public:
  explicit Intervals(Context* c) : c_(c), ops_(intervalOps(c)) {
    if (ops_) ops_->initIntervalArray(&list_);
  }
  ~Intervals() {
    if (ops_) ops_->freeIntervalArray(c_, &list_);
  }
  Intervals(const Intervals&) = delete;
  Intervals& operator=(const Intervals&) = delete;
  // Parses the text, with the ink's checks when an ink is given; a failure leaves no error behind.
  bool parse(const char* text, const void* ink) {
    if (!ops_ || !text) return false;
    list_.count = 0;
    const bool ok = ops_->parseIntervals(c_, &list_, text, ink) != 0;
    if (!ok) clearError(c_);
    return ok;
  }
  bool add(const Intervals& other) { return ops_ && ops_->addIntervals(c_, &list_, other.list_.segments, other.list_.count); }
  bool add(const InkSegment* segments, uint32_t count) { return ops_ && ops_->addIntervals(c_, &list_, segments, count); }
  // Appended as given (empty positions are kept).
  bool append(const InkSegment* segments, uint32_t count) {
    return ops_ && ops_->appendIntervals(c_, &list_, segments, count);
  }
  // The text form, or "" when the writer fails.
  std::string text() const {
    char* t = ops_ ? ops_->formatIntervals(c_, list_.segments, list_.count) : nullptr;
    std::string out = t ? t : "";
    release(c_, t);
    return out;
  }
  const InkSegment* begin() const { return list_.segments; }
  uint32_t size() const { return list_.count; }
  QeInkIntervalList* raw() { return &list_; }

 private:
  Context* c_;
  const QeInkIntervalsOperations* ops_;
  QeInkIntervalList list_{};
};

// An attribute rendered as text ("" when it has no text form); `present` tells whether it has one.
std::string rendered(Context* c, const QeDomNode* element, const char* name, bool* present = nullptr) {
  char buffer[QE_NUMBER_TEXT_SIZE];
  const char* text = element ? layout::attributeText(c, element, name, buffer) : nullptr;
  if (present) *present = text != nullptr;
  return text ? text : "";
}

bool setText(Context* c, QeDomNode* element, const char* name, const std::string& value) {
  return !value.empty() && dom(c)->setTextAttribute(c, element, name, value.c_str());
}

// The first element below `from` whose attribute reads as `value`.
QeDomNode* findBelow(Context* c, const QeDomNode* from, const char* name, const std::string& value) {
  if (!from) return nullptr;
  QeDomNode* found = dom(c)->findByAttribute(c, from, name, value.c_str());
  clearError(c);
  return found;
}

int32_t deleteInkTag(Context* c, void* ink, int64_t tag) { return inkDeleteTag(c, ink, tag); }
int32_t inkOrigins(Context* c, void* ink, const InkSegment* segments, uint32_t count, QeInkIntervalList* out,
                   uint8_t* changed) {
  using Fn = int32_t (*)(Context*, void*, const InkSegment*, uint32_t, QeInkIntervalList*, uint8_t*);
  return reinterpret_cast<Fn>(const_cast<void*>(inkWord(ink, 38)))(c, ink, segments, count, out, changed);
}

// A stored number as a 64-bit integer: integers as stored, reals rounded, texts that are wholly decimal.
// `numeric` is false for a text that is not a number (no report) and for a value of another kind (reported).
int64_t integerOf(Context* c, const QeDomNode* element, const char* name, bool* numeric, bool booleans = true) {
  *numeric = false;
  const QeDomValue* value = dom(c)->getAttribute(c, element, name);
  if (!value) return -1;
  auto rounded = [&](double d) {
    if (std::isnan(d)) return int64_t{-1};
    *numeric = true;
    const double r = std::round(d);
    return r >= 9.2e18 ? INT64_MAX : r <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(r);
  };
  switch (value->valueType) {
    case QE_DOM_VALUE_INT64: *numeric = true; return value->value.int64Value;
    case QE_DOM_VALUE_UINT64: *numeric = true; return static_cast<int64_t>(value->value.uint64Value);
    case QE_DOM_VALUE_INT32: *numeric = true; return value->value.int32Value;
    case QE_DOM_VALUE_UINT32: *numeric = true; return value->value.uint32Value;
    case QE_DOM_VALUE_DOUBLE: return rounded(value->value.doubleValue);
    case QE_DOM_VALUE_FLOAT: return rounded(value->value.floatValue);
    case QE_DOM_VALUE_BOOL:
      *numeric = booleans;
      return value->value.boolValue ? 1 : 0;
    case QE_DOM_VALUE_TEXT: {
      const char* text = value->value.text;
      if (!text || !*text) return -1;
      char* end = nullptr;
      const long long n = std::strtoll(text, &end, 10);
      if (*end) return -1;
      *numeric = true;
      return n;
    }
    default:
      report(c, QE_INVALID_OPERATION);
      return -1;
  }
}

// Step B: music results mark the ends of strokes. False when the step fails.
bool markStrokeEnds(Context* c, QeDomNode* content, void* ink) {
  for (QeDomNode* field = dom(c)->firstChild(c, content); field; field = dom(c)->nextSibling(c, field)) {
    if (!is(c, field, "musicField")) continue;
    std::vector<QeDomNode*> elements{field};
    collect(c, field, nullptr, elements);
    for (QeDomNode* e : elements) {
      for (const char* name : {"range", "ref"}) {
        bool present = false;
        const std::string text = rendered(c, e, name, &present);
        if (!present) continue;
        // Already in the newer form: the step is done for every field.
        if (text.find('$') != std::string::npos) return true;
        if (text[0] != '[' && text[0] != ']') continue;
        Intervals list(c);
        if (!list.parse(text.c_str(), ink)) continue;
        bool ends = false;
        for (uint32_t k = 0; k < list.size(); ++k)
          ends = ends || list.begin()[k].from.fraction == 255 || list.begin()[k].to.fraction == 255;
        if (ends && !setText(c, e, name, list.text())) return false;
      }
    }
  }
  return true;
}

// Step C: word segments without origin take the union of their characters' origins.
bool wordOrigins(Context* c, QeDomNode* content) {
  for (QeDomNode* field = dom(c)->firstChild(c, content); field; field = dom(c)->nextSibling(c, field)) {
    QeDomNode* result = is(c, field, "textField") ? dom(c)->firstChildElement(c, field, "textResult") : nullptr;
    if (!result) continue;
    QeDomNode* chars = dom(c)->firstChildElement(c, result, "charSegmentList");
    QeDomNode* words = dom(c)->firstChildElement(c, result, "wordSegmentList");
    for (QeDomNode* word = words ? dom(c)->firstChild(c, words) : nullptr; word; word = dom(c)->nextSibling(c, word)) {
      if (!is(c, word, "wordSegment") || dom(c)->getAttributeNode(c, word, "origin")) continue;
      // The characters of every candidate, with the segment each refers to.
      std::vector<std::pair<QeDomNode*, QeDomNode*>> found;
      bool anyOrigin = false;
      for (QeDomNode* candidate = dom(c)->firstChild(c, word); candidate; candidate = dom(c)->nextSibling(c, candidate)) {
        if (!is(c, candidate, "wordCandidate")) continue;
        for (QeDomNode* ch = dom(c)->firstChild(c, candidate); ch; ch = dom(c)->nextSibling(c, ch)) {
          if (!is(c, ch, "char")) continue;
          QeDomNode* segment = findBelow(c, chars, "range", rendered(c, ch, "ref"));
          if (!segment) return false;
          anyOrigin = anyOrigin || dom(c)->getAttributeNode(c, segment, "origin") != nullptr;
          found.emplace_back(ch, segment);
        }
      }
      if (!anyOrigin) continue;
      Intervals all(c);
      for (const auto& [ch, segment] : found) {
        bool hasOrigin = false;
        std::string text = rendered(c, segment, "origin", &hasOrigin);
        if (!hasOrigin) text = rendered(c, ch, "ref");
        Intervals one(c);
        if (!one.parse(text.c_str(), nullptr) || !all.add(one)) return false;
      }
      if (!setText(c, word, "origin", all.text())) return false;
    }
  }
  return true;
}

// Step D: the position list of white space: empty intervals at the bounds.
std::string positionList(Context* c, const Intervals& list) {
  std::vector<InkPosition> at;
  if (list.size() == 1) at = {list.begin()[0].from, list.begin()[0].to};
  else if (list.size() == 2) at = {list.begin()[0].from, list.begin()[1].from};
  else return "";
  Intervals out(c);
  for (InkPosition p : at) {
    p.kind = QE_INK_EMPTY;
    if (p.fraction == 255) p.fraction = 0;
    const InkSegment empty{p, p};
    if (!out.append(&empty, 1)) return "";
  }
  return out.text();
}

bool isWhiteSpace(Context* c, const QeDomNode* segment) {
  QeDomNode* candidate = dom(c)->firstChildElement(c, segment, "charCandidate");
  QeDomNode* text = candidate ? dom(c)->firstChild(c, candidate) : nullptr;
  const char* value = text && dom(c)->nodeType(c, text) == QE_DOM_TEXT_NODE ? dom(c)->nodeText(c, text) : nullptr;
  return value && (std::strcmp(value, " ") == 0 || std::strcmp(value, "\n") == 0 || std::strcmp(value, "\xE2\x80\x8C") == 0);
}

// A range of exactly one typed ink item (a glyph or a primitive, not a plain stroke): its points 0 to 3.
bool onOneTypedItem(Context* c, const Intervals& list, void* ink) {
  if (list.size() != 1 || !ink) return false;
  const InkSegment& s = list.begin()[0];
  if (s.from.rawIndex != s.to.rawIndex || s.from.kind != QE_INK_START_INCLUSIVE || s.from.sampleIndex != 0 ||
      s.from.fraction != 0 || s.to.kind != QE_INK_END_INCLUSIVE || s.to.sampleIndex != 3)
    return false;
  InkHeldItems items{};
  if (!inkItemsForIntervals(c, ink, &s, 1, &items)) {
    clearError(c);
    return false;
  }
  const bool typed = items.count == 1 && services(c)->objects->getType(c, items.items[0]) != QE_InkItem;
  inkDropItems(c, items);
  return typed;
}

// Step D for a white-space segment over a typed item: its "origin" becomes the position list, and the word
// segment that names the old origin follows. False fails the upgrade.
bool typedItemOrigin(Context* c, QeDomNode* segment, QeDomNode* words) {
  bool present = false;
  const std::string old = rendered(c, segment, "origin", &present);
  if (!present || old.size() < 2 || old.front() != '[' || old.back() != ']') return true;
  Intervals origin(c);
  if (!origin.parse(old.c_str(), nullptr)) return false;
  const std::string now = positionList(c, origin);
  if (now.empty() || !setText(c, segment, "origin", now)) return false;
  QeDomNode* word = findBelow(c, words, "origin", old);
  return word && setText(c, word, "origin", now);
}

bool whiteSpacePositions(Context* c, QeDomNode* content, void* ink) {
  for (QeDomNode* field = dom(c)->firstChild(c, content); field; field = dom(c)->nextSibling(c, field)) {
    QeDomNode* result = is(c, field, "textField") ? dom(c)->firstChildElement(c, field, "textResult") : nullptr;
    QeDomNode* textElement = result ? dom(c)->firstChildElement(c, result, "text") : nullptr;
    if (!textElement) continue;
    QeDomNode* chars = dom(c)->firstChildElement(c, result, "charSegmentList");
    QeDomNode* words = dom(c)->firstChildElement(c, result, "wordSegmentList");
    for (QeDomNode* segment = chars ? dom(c)->firstChild(c, chars) : nullptr; segment;
         segment = dom(c)->nextSibling(c, segment)) {
      if (!is(c, segment, "charSegment")) continue;
      bool present = false;
      const std::string old = rendered(c, segment, "range", &present);
      if (!present) return false;
      if (old.size() < 2 || old.front() != '[' || old.back() != ']' || !isWhiteSpace(c, segment)) continue;
      Intervals list(c);
      if (!list.parse(old.c_str(), ink)) continue;
      if (onOneTypedItem(c, list, ink)) {
        if (!typedItemOrigin(c, segment, words)) return false;
        continue;
      }
      if (old.size() >= 99) return false;
      const std::string now = positionList(c, list);
      if (now.empty() || !setText(c, segment, "range", now)) return false;
      QeDomNode* word = findBelow(c, words, "range", old);
      if (!word || !setText(c, word, "range", now)) return false;
      QeDomNode* candidate = dom(c)->firstChildElement(c, word, "wordCandidate");
      QeDomNode* ref = findBelow(c, candidate, "ref", old);
      if (!ref || !setText(c, ref, "ref", now)) return false;
      bool any = false;
      for (QeDomNode* t = dom(c)->firstChild(c, textElement); t; t = dom(c)->nextSibling(c, t)) {
        if (!is(c, t, "textCandidate")) continue;
        any = true;
        QeDomNode* named = findBelow(c, t, "ref", old);
        if (named && !setText(c, named, "ref", now)) return false;
      }
      if (!any) return false;
    }
  }
  return true;
}

// Step F.1 for one level of one result: segments that are points lose their ink tags.
bool pointSegmentsLoseTags(Context* c, QeDomNode* result, const char* listName, const char* segmentName,
                           const char* candidateName, void* ink) {
  QeDomNode* list = dom(c)->firstChildElement(c, result, listName);
  for (QeDomNode* segment = list ? dom(c)->firstChildElement(c, list, segmentName) : nullptr; segment;
       segment = dom(c)->nextSibling(c, segment)) {
    if (dom(c)->nodeType(c, segment) != QE_DOM_ELEMENT_NODE) continue;
    bool alone = false;
    for (QeDomNode* k = dom(c)->firstChild(c, segment); k && !alone; k = dom(c)->nextSibling(c, k)) {
      if (!is(c, k, candidateName) || !dom(c)->getAttributeNode(c, k, "flags")) continue;
      const QeDomValue* value = dom(c)->getAttribute(c, k, "flags");
      if (value && value->valueType == QE_DOM_VALUE_BOOL) continue;
      bool numeric = false;
      const int64_t flags = integerOf(c, k, "flags", &numeric);
      alone = !numeric || (flags & 0x300) != 0;
    }
    if (alone) continue;
    Intervals range(c);
    bool present = false;
    const std::string text = rendered(c, segment, "range", &present);
    if (!present || !range.parse(text.c_str(), nullptr)) continue;
    const bool points = (range.size() == 1 && range.begin()[0].from.kind == QE_INK_EMPTY) ||
                        (range.size() == 2 && range.begin()[0].from.kind == QE_INK_EMPTY &&
                         range.begin()[1].from.kind == QE_INK_EMPTY);
    if (!points || !dom(c)->getAttributeNode(c, segment, "tag")) continue;
    bool numeric = false;
    int64_t tag = integerOf(c, segment, "tag", &numeric);
    if (!numeric) tag = -1;
    if (!dom(c)->removeAttribute(c, segment, "tag")) return false;
    // A tag the ink does not hold has nothing to delete.
    if (tag >= 0 && inkTagSegment(c, ink, tag) && !deleteInkTag(c, ink, tag)) return false;
  }
  return true;
}

bool pointSegments(Context* c, QeDomNode* content, void* ink) {
  auto both = [&](QeDomNode* result) {
    return pointSegmentsLoseTags(c, result, "wordSegmentList", "wordSegment", "wordCandidate", ink) &&
           pointSegmentsLoseTags(c, result, "charSegmentList", "charSegment", "charCandidate", ink);
  };
  for (QeDomNode* field = dom(c)->firstChild(c, content); field; field = dom(c)->nextSibling(c, field)) {
    QeDomNode* result = is(c, field, "textField") ? dom(c)->firstChildElement(c, field, "textResult") : nullptr;
    if (result && !both(result)) return false;
  }
  for (QeDomNode* field = dom(c)->firstChild(c, content); field; field = dom(c)->nextSibling(c, field)) {
    if (!is(c, field, "analyzerField")) continue;
    QeDomNode* r = dom(c)->firstChildElement(c, field, "analyzerResult");
    QeDomNode* lines = r ? dom(c)->firstChildElement(c, r, "analyzerTextLineList") : nullptr;
    for (QeDomNode* line = lines ? dom(c)->firstChildElement(c, lines, "analyzerTextLine") : nullptr; line;
         line = dom(c)->nextSibling(c, line)) {
      QeDomNode* result = dom(c)->nodeType(c, line) == QE_DOM_ELEMENT_NODE ? dom(c)->firstChildElement(c, line, "textResult") : nullptr;
      if (result && !both(result)) return false;
    }
  }
  return true;
}

// Step F.4: text structure elements refer to their ink by range and origin instead of by ink tag.
bool tagsToRanges(Context* c, QeDomNode* content, void* ink) {
  std::vector<QeDomNode*> fields;
  collect(c, content, "textField", fields);
  std::vector<QeDomNode*> tagged;
  for (QeDomNode* field : fields)
    for (QeDomNode* s = dom(c)->firstChild(c, field); s; s = dom(c)->nextSibling(c, s)) {
      if (!is(c, s, "textStructure")) continue;
      std::vector<QeDomNode*> all{s};
      collect(c, s, nullptr, all);
      for (QeDomNode* e : all)
        if (dom(c)->getAttributeNode(c, e, "tag")) tagged.push_back(e);
    }
  for (QeDomNode* e : tagged) {
    bool numeric = false;
    const int64_t tag = integerOf(c, e, "tag", &numeric);
    if (!numeric || tag == -1) continue;
    if (!dom(c)->removeAttribute(c, e, "tag")) return false;
    if (void* segment = inkTagSegment(c, ink, tag)) {
      const InkSegment* segments = nullptr;
      uint32_t count = 0;
      static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(segment)->methods)
          ->getSegments(c, segment, &segments, &count);
      Intervals range(c), origin(c);
      uint8_t changed = 0;
      if (!range.add(segments, count) || !inkOrigins(c, ink, segments, count, origin.raw(), &changed)) return false;
      if (!setText(c, e, "range", range.text())) return false;
      if (changed && origin.size() && !setText(c, e, "origin", origin.text())) return false;
    }
    if (ink) {
      deleteInkTag(c, ink, tag);
      clearError(c);  // a tag the ink does not have is already gone
    }
  }
  return true;
}

bool recordVersion(Context* c, QeDomNode* root, void* document, const char* id) {
  if (document) {
    auto* d = static_cast<document::Document*>(document);
    const auto* m = static_cast<const document::DocumentMethods*>(static_cast<const QeObjectHeader*>(document)->methods);
    if (!m->setPageRelationVersion(c, d, id, QE_PAGE_FORMAT_VERSION)) return false;
  }
  return dom(c)->setInt64Attribute(c, root, "version", QE_PAGE_FORMAT_VERSION) != 0;
}

}  // namespace

int32_t migratePage(Context* c, QeDomNode* root, void* tree, void* ink, void* document, const char* id, int64_t version) {
  QeDomNode* content = dom(c)->firstChildElement(c, root, "content");
  if (!content) return 0;
  if (version <= 1 && !equationFieldsToMath(c, tree, content)) return 0;
  if (version <= 2 && (!markStrokeEnds(c, content, ink) || !wordOrigins(c, content))) return 0;
  if (version <= 3 && !whiteSpacePositions(c, content, ink)) return 0;
  if (version <= 3 && !recordObjects(c, root, document, id)) return 0;
  if (!pointSegments(c, content, ink)) return 0;
  if (!migrateTextStructures(c, tree, content)) return 0;
  if (!tagsToRanges(c, content, ink)) return 0;
  return recordVersion(c, root, document, id) ? 1 : 0;
}

}  // namespace doc::pageschema
