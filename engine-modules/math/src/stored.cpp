// The math field's element classes in the page DOM (the schema extension 5049) and the result-tree
// interfaces that stored result elements answer, so that a result read back from a page is read through
// the same C entries as a tree in memory.
#include <initializer_list>

#include "qe/document.h"
#include "page_ink.h"

namespace math {
namespace {

constexpr int kMaxDepth = 512;

// ---- element classes

constexpr uint32_t kInt32 = 0x10220, kInt64 = 0x10240, kUint32 = 0x10320, kFloat = 0x10420;
constexpr int32_t kNumber = 5, kText = 6, kText2 = 7, kIdentifier = QE_DOM_ATTRIBUTE_IDENTIFIER;

const QeDomAttributeClass kId = {"id", kIdentifier, 0};
const QeDomAttributeClass kRange = {"range", kText2, 0};
const QeDomAttributeClass kTag = {"tag", kNumber, kInt64};
const QeDomAttributeClass kNrs = {"nrs", kNumber, kFloat};
const QeDomAttributeClass kCost = {"cost", kNumber, kFloat};
const QeDomAttributeClass kName = {"name", kText, 0};
const QeDomAttributeClass kSelected = {"selected", kNumber, kUint32};
const QeDomAttributeClass kRef = {"ref", kText2, 0};
const QeDomAttributeClass kRowCount = {"rowCount", kNumber, kInt32};
const QeDomAttributeClass kColumnCount = {"columnCount", kNumber, kInt32};
const QeDomAttributeClass kRowStart = {"rowStart", kNumber, kInt32};
const QeDomAttributeClass kRowStop = {"rowStop", kNumber, kInt32};
const QeDomAttributeClass kColumnStart = {"columnStart", kNumber, kInt32};
const QeDomAttributeClass kColumnStop = {"columnStop", kNumber, kInt32};
const QeDomAttributeClass kType = {"type", kText2, 0};
const QeDomAttributeClass kPosition = {"position", kNumber, kInt32};
const QeDomAttributeClass kStart = {"start", kNumber, kInt32};
const QeDomAttributeClass kStop = {"stop", kNumber, kInt32};

// Attribute lists, built back to front.
const QeDomAttributeUse kFieldAttributes = {&kId, nullptr, 1};
const QeDomAttributeUse kSegmentTag = {&kTag, nullptr, 0};
const QeDomAttributeUse kSegmentAttributes = {&kRange, &kSegmentTag, 1};
const QeDomAttributeUse kCandidateCost = {&kCost, nullptr, 1};
const QeDomAttributeUse kCandidateAttributes = {&kNrs, &kCandidateCost, 1};
const QeDomAttributeUse kCharTag = {&kTag, nullptr, 0};
const QeDomAttributeUse kCharAttributes = {&kRange, &kCharTag, 0};
const QeDomAttributeUse kNtSelected = {&kSelected, nullptr, 0.5f};
const QeDomAttributeUse kNtRange = {&kRange, &kNtSelected, 0};
const QeDomAttributeUse kNtTag = {&kTag, &kNtRange, 0};
const QeDomAttributeUse kNtAttributes = {&kName, &kNtTag, 0};
const QeDomAttributeUse kRuleCost = {&kCost, nullptr, 0};
const QeDomAttributeUse kRuleAttributes = {&kName, &kRuleCost, 0};
const QeDomAttributeUse kTermSelected = {&kSelected, nullptr, 0.5f};
const QeDomAttributeUse kTermRef = {&kRef, &kTermSelected, 1};
const QeDomAttributeUse kTermTag = {&kTag, &kTermRef, 0};
const QeDomAttributeUse kTermAttributes = {&kName, &kTermTag, 0};
const QeDomAttributeUse kTableColumns = {&kColumnCount, nullptr, 0};
const QeDomAttributeUse kTableRows = {&kRowCount, &kTableColumns, 0};
const QeDomAttributeUse kTableCost = {&kCost, &kTableRows, 0};
const QeDomAttributeUse kTableAttributes = {&kName, &kTableCost, 0};
const QeDomAttributeUse kCellColumnStop = {&kColumnStop, nullptr, 0.5f};
const QeDomAttributeUse kCellColumnStart = {&kColumnStart, &kCellColumnStop, 0.5f};
const QeDomAttributeUse kCellRowStop = {&kRowStop, &kCellColumnStart, 0.5f};
const QeDomAttributeUse kCellAttributes = {&kRowStart, &kCellRowStop, 0.5f};
const QeDomAttributeUse kBorderStop = {&kStop, nullptr, 0.5f};
const QeDomAttributeUse kBorderStart = {&kStart, &kBorderStop, 0.5f};
const QeDomAttributeUse kBorderPosition = {&kPosition, &kBorderStart, 0.5f};
const QeDomAttributeUse kBorderAttributes = {&kType, &kBorderPosition, 1};

extern const QeDomElementClass kMathField, kConf, kInput, kMathResult, kSegmentList, kSegment, kCandidate, kChar,
    kNonTerminal, kRule, kTerminal, kTable, kCell, kBorder;

constexpr QeDomParticle element(const QeDomElementClass* target, int32_t minimum, int32_t maximum,
                                const QeDomParticle* next = nullptr) {
  return {QE_DOM_PARTICLE_ELEMENT, minimum, maximum, target, next};
}
constexpr QeDomParticle group(int32_t kind, int32_t minimum, int32_t maximum, const QeDomParticle* first,
                              const QeDomParticle* next = nullptr) {
  return {kind, minimum, maximum, first, next};
}

const QeDomParticle kFieldResult = element(&kMathResult, 1, 1);
const QeDomParticle kFieldInput = element(&kInput, 1, 1, &kFieldResult);
const QeDomParticle kFieldConf = element(&kConf, 0, 1, &kFieldInput);
const QeDomParticle kFieldChildren = group(QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kFieldConf);

const QeDomParticle kResultTerminal = element(&kTerminal, 1, 1);
const QeDomParticle kResultNonTerminal = element(&kNonTerminal, 1, 1, &kResultTerminal);
const QeDomParticle kResultNodes = group(QE_DOM_PARTICLE_CHOICE, 0, -1, &kResultNonTerminal);
const QeDomParticle kResultSegments = element(&kSegmentList, 1, 1, &kResultNodes);
const QeDomParticle kResultChildren = group(QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kResultSegments);

const QeDomParticle kListSegment = element(&kSegment, 1, -1);
const QeDomParticle kListChildren = group(QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kListSegment);
const QeDomParticle kSegmentCandidate = element(&kCandidate, 1, -1);
const QeDomParticle kSegmentChildren = group(QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kSegmentCandidate);
const QeDomParticle kCandidateChildren = element(&kChar, 0, -1);

const QeDomParticle kNtTable = element(&kTable, 1, -1);
const QeDomParticle kNtRule = element(&kRule, 1, -1, &kNtTable);
const QeDomParticle kNtChildren = group(QE_DOM_PARTICLE_CHOICE, 0, -1, &kNtRule);
const QeDomParticle kRuleNonTerminal = element(&kNonTerminal, 1, -1);
const QeDomParticle kRuleTerminal = element(&kTerminal, 1, -1, &kRuleNonTerminal);
const QeDomParticle kRuleChildren = group(QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kRuleTerminal);
const QeDomParticle kTableBorder = element(&kBorder, 1, -1);
const QeDomParticle kTableCell = element(&kCell, 1, -1, &kTableBorder);
const QeDomParticle kTableChildren = group(QE_DOM_PARTICLE_SEQUENCE, 1, 1, &kTableCell);
const QeDomParticle kCellChildren = element(&kRule, 1, -1);

const QeDomElementClass kMathField = {"mathField", 2, &kFieldChildren, &kFieldAttributes, 1};
const QeDomElementClass kConf = {"conf", 0, nullptr, nullptr, 0};
const QeDomElementClass kInput = {"input", 0, nullptr, nullptr, 0};
const QeDomElementClass kMathResult = {"mathResult", 2, &kResultChildren, nullptr, 0};
const QeDomElementClass kSegmentList = {"symbolSegmentList", 2, &kListChildren, nullptr, 0};
const QeDomElementClass kSegment = {"symbolSegment", 2, &kSegmentChildren, &kSegmentAttributes, 1};
const QeDomElementClass kCandidate = {"symbolCandidate", 2, &kCandidateChildren, &kCandidateAttributes, 0};
const QeDomElementClass kChar = {"char", 6, nullptr, &kCharAttributes, 2};
const QeDomElementClass kNonTerminal = {"mathNonTerminalNode", 2, &kNtChildren, &kNtAttributes, 1};
const QeDomElementClass kRule = {"mathRuleNode", 2, &kRuleChildren, &kRuleAttributes, 1};
const QeDomElementClass kTerminal = {"mathTerminalNode", 1, nullptr, &kTermAttributes, 1};
const QeDomElementClass kTable = {"mathTableNode", 2, &kTableChildren, &kTableAttributes, 1};
const QeDomElementClass kCell = {"mathCellNode", 2, &kCellChildren, &kCellAttributes, 1};
const QeDomElementClass kBorder = {"mathBorderNode", 1, nullptr, &kBorderAttributes, 1};

// ---- reading stored elements

const QeDomServices* dom(Context* c) { return services(c)->dom; }
QeDomNode* elementOf(void* object) { return static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(object)->node); }

// A new node handle for an element of the same tree, held for the caller.
void* handleOf(Context* c, void*, QeDomNode* node) {
  return node ? dom(c)->nodeObject(c, dom(c)->ownerTree(c, node), node) : nullptr;
}

const char* textAttribute(Context* c, const QeDomNode* element, const char* name) {
  const QeDomValue* value = dom(c)->getAttribute(c, element, name);
  return value && value->valueType == QE_DOM_VALUE_TEXT ? value->value.text : nullptr;
}
// The attribute's value as text, numbers included; null when absent.
const char* anyAttribute(Context* c, const QeDomNode* element, const char* name) {
  const QeDomNode* attribute = dom(c)->getAttributeNode(c, element, name);
  return attribute ? dom(c)->nodeText(c, attribute) : nullptr;
}
int64_t intAttribute(Context* c, const QeDomNode* element, const char* name, int64_t fallback) {
  return dom(c)->getInt64Attribute(c, element, name, fallback);
}
float floatAttribute(Context* c, const QeDomNode* element, const char* name, float fallback) {
  const double v = dom(c)->getDoubleAttribute(c, element, name, fallback);
  return static_cast<float>(v);
}
int32_t childElementCount(Context* c, const QeDomNode* element) { return dom(c)->countChildElements(c, element, nullptr); }

int32_t childNodeCount(Context* c, const QeDomNode* element) {
  int32_t n = 0;
  for (QeDomNode* child = dom(c)->firstChild(c, element); child; child = dom(c)->nextSibling(c, child)) ++n;
  return n;
}
QeDomNode* childNodeAt(Context* c, const QeDomNode* element, int32_t index) {
  if (index < 0) return nullptr;
  QeDomNode* child = dom(c)->firstChild(c, element);
  for (int32_t i = 0; child && i < index; ++i) child = dom(c)->nextSibling(c, child);
  return child;
}
// The text of an element that holds one text node, else null.
const char* singleText(Context* c, const QeDomNode* element) {
  QeDomNode* child = element ? dom(c)->firstChild(c, element) : nullptr;
  if (!child || dom(c)->nextSibling(c, child) || dom(c)->nodeType(c, child) != QE_DOM_TEXT_NODE) return nullptr;
  return dom(c)->nodeText(c, child);
}
bool appendTextContent(Context* c, const QeDomNode* node, QeTextBuffer& out, int depth) {
  if (depth > kMaxDepth) {
    report(c, QE_LIMIT_EXCEEDED);
    return false;
  }
  for (QeDomNode* child = dom(c)->firstChild(c, node); child; child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) == QE_DOM_TEXT_NODE) {
      if (!appendText(c, out, dom(c)->nodeText(c, child))) return false;
    } else if (dom(c)->nodeType(c, child) == QE_DOM_ELEMENT_NODE && !appendTextContent(c, child, out, depth + 1)) {
      return false;
    }
  }
  return true;
}

// Input ranges: the strokes of the ink that the element's tag covers in the page ink, one range a stroke, from
// the point of its first cursor to that of its last (fractions dropped). The ink and the tag's segment are
// reached through the page that owns the tree.
struct TagInk {
  Context* c;
  void* segment = nullptr;
  const QeInkIntervalsOperations* ops = nullptr;
  const InkSegment* segments = nullptr;
  uint32_t intervalCount = 0;
  int32_t count = -1;  // -1: no ranges (the error is set)

  TagInk(Context* context, const QeDomNode* element) : c(context) {
    const int64_t tag = intAttribute(c, element, "tag", -1);
    void* ink = tag == -1 ? nullptr : pageInkOf(c, element);
    ops = intervalOps(c);
    segment = ink && ops ? tagSegment(c, ink, tag) : nullptr;
    if (!segment) {
      if (!errorCode(c)) report(c, QE_INVALID_STATE);
      return;
    }
    intervalsMethods(segment)->getSegments(c, segment, &segments, &intervalCount);
    const uint32_t strokes = ops->getStrokeCount(c, segment);
    count = strokes > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(strokes);
  }

  // A node's range past the count answers 0 alone; a character's sets INDEX_OUT_OF_BOUNDS too.
  bool rangeAt(int32_t k, QeInputRange* out, bool character) const {
    if (k < 0 || k >= count) {
      if (character) report(c, QE_INDEX_OUT_OF_BOUNDS);
      return false;
    }
    QeInkStrokeSlice slice{};
    ops->getStrokeSlice(segments, intervalCount, static_cast<uint32_t>(k), &slice);
    int64_t last = slice.lastPoint;
    if (last < 0) {  // to the stroke's end: the piece handed out runs from the first point to it
      uint8_t owned = 0;
      void* stroke = ops->getStrokeAt(c, segment, static_cast<uint32_t>(k), &owned);
      if (!stroke) return false;
      const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(stroke)->methods);
      const auto* strokeMethods = reinterpret_cast<const QeInkStrokeMethods*>(words + 9);
      last = static_cast<int64_t>(slice.firstPoint) + strokeMethods->getSampleCount(c, stroke) - 1;
      if (owned) services(c)->types->discardObject(c, stroke);
    }
    out->component = slice.stroke > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(slice.stroke);
    out->first = static_cast<float>(slice.firstPoint);
    out->last = static_cast<float>(last < static_cast<int64_t>(slice.firstPoint) ? slice.firstPoint : last);
    return true;
  }
};

int32_t rangeCountOf(Context* c, const QeDomNode* element) { return TagInk(c, element).count; }
int32_t rangeAtOf(Context* c, const QeDomNode* element, int32_t k, QeInputRange* out, bool character) {
  const TagInk ink(c, element);
  return ink.count >= 0 && ink.rangeAt(k, out, character) ? 1 : 0;
}

const char* nodeName(Context* c, void* object) { return textAttribute(c, elementOf(object), "name"); }
int32_t nodeRangeCount(Context* c, void* object) { return rangeCountOf(c, elementOf(object)); }
int32_t nodeRangeAt(Context* c, void* object, int32_t k, QeInputRange* out) {
  return rangeAtOf(c, elementOf(object), k, out, false);
}

// ---- non-terminal (5105)

int32_t ntCandidateCount(Context* c, void* object) { return childElementCount(c, elementOf(object)); }
void* ntCandidateAt(Context* c, void* object, int32_t index) {
  return handleOf(c, object, dom(c)->childElementAt(c, elementOf(object), nullptr, index));
}
int32_t ntSelected(Context* c, void* object) {
  return saturateToInt32(static_cast<double>(intAttribute(c, elementOf(object), "selected", -1)));
}
const QeMathNonTerminalNodeImpl kStoredNonTerminal = {nodeName,         nodeRangeCount, nodeRangeAt,
                                                     ntCandidateCount, ntCandidateAt,  ntSelected};

// ---- rule (5106)

void* ruleChildAt(Context* c, void* object, int32_t index) {
  QeDomNode* child = dom(c)->childElementAt(c, elementOf(object), nullptr, index);
  if (!child || sameName(dom(c)->nodeName(c, child), "none")) return nullptr;
  return handleOf(c, object, child);
}
float ruleScore(Context* c, void* object) { return floatAttribute(c, elementOf(object), "cost", kLargestFloat); }
const QeMathRuleNodeImpl kStoredRule = {nodeName, ntCandidateCount, ruleChildAt, ruleScore};

// ---- terminal (5104): candidates live in the result's segment list, found by the terminal's "ref"

// The candidates of the terminal's segment: the segment element, or null.
QeDomNode* segmentOf(Context* c, const QeDomNode* terminal) {
  const char* ref = anyAttribute(c, terminal, "ref");
  if (!ref) return nullptr;
  const QeDomNode* result = terminal;
  for (int depth = 0; result && depth <= kMaxDepth; ++depth) {
    if (dom(c)->nodeType(c, result) == QE_DOM_ELEMENT_NODE && sameName(dom(c)->nodeName(c, result), "mathResult")) break;
    result = dom(c)->parent(c, result);
  }
  if (!result || dom(c)->nodeType(c, result) != QE_DOM_ELEMENT_NODE) return nullptr;
  QeDomNode* list = dom(c)->firstChildElement(c, result, "symbolSegmentList");
  if (!list) return nullptr;
  for (QeDomNode* segment = dom(c)->firstChildElement(c, list, "symbolSegment"); segment;
       segment = dom(c)->nextSibling(c, segment)) {
    if (dom(c)->nodeType(c, segment) != QE_DOM_ELEMENT_NODE || !sameName(dom(c)->nodeName(c, segment), "symbolSegment"))
      continue;
    const char* range = anyAttribute(c, segment, "range");
    if (range && std::strcmp(range, ref) == 0) return segment;
  }
  return nullptr;
}
QeDomNode* candidateOf(Context* c, void* object, int32_t index) {
  QeDomNode* segment = segmentOf(c, elementOf(object));
  return segment ? dom(c)->childElementAt(c, segment, "symbolCandidate", index) : nullptr;
}

int32_t termCandidateCount(Context* c, void* object) {
  if (!anyAttribute(c, elementOf(object), "ref")) return -1;
  QeDomNode* segment = segmentOf(c, elementOf(object));
  return segment ? dom(c)->countChildElements(c, segment, "symbolCandidate") : 0;
}
float termScoreAt(Context* c, void* object, int32_t index) {
  QeDomNode* candidate = candidateOf(c, object, index);
  return candidate ? floatAttribute(c, candidate, "nrs", -1.0f) : -1.0f;
}
int32_t termSelected(Context* c, void* object) {
  return saturateToInt32(static_cast<double>(intAttribute(c, elementOf(object), "selected", 0)));
}
int32_t termLabel(Context* c, void* object, int32_t index, QeTextBuffer* out) {
  QeDomNode* candidate = candidateOf(c, object, index);
  if (!candidate) return 0;
  if (const char* text = singleText(c, candidate)) return appendText(c, *out, text) ? 1 : 0;
  return appendTextContent(c, candidate, *out, 0) ? 1 : 0;
}
int32_t termCharacterCount(Context* c, void* object, int32_t index) {
  QeDomNode* candidate = candidateOf(c, object, index);
  return candidate ? childNodeCount(c, candidate) : -1;
}
void* termCharacterAt(Context* c, void* object, int32_t index, int32_t character) {
  QeDomNode* candidate = candidateOf(c, object, index);
  return candidate ? handleOf(c, object, childNodeAt(c, candidate, character)) : nullptr;
}
int32_t termCharacterLabel(Context* c, void* object, int32_t index, int32_t character, QeTextBuffer* out) {
  QeDomNode* candidate = candidateOf(c, object, index);
  if (!candidate) return 0;
  const char* text = singleText(c, candidate);
  if (!text) text = singleText(c, childNodeAt(c, candidate, character));
  return appendText(c, *out, text) ? 1 : 0;
}
// A candidate that holds its label as plain text takes the ranges of its segment.
const QeDomNode* rangeHolder(Context* c, void* object, int32_t index, int32_t character) {
  QeDomNode* candidate = candidateOf(c, object, index);
  if (!candidate) return nullptr;
  if (singleText(c, candidate)) return dom(c)->parent(c, candidate);
  return childNodeAt(c, candidate, character);
}
int32_t termCharacterRangeCount(Context* c, void* object, int32_t index, int32_t character) {
  const QeDomNode* holder = rangeHolder(c, object, index, character);
  return holder ? rangeCountOf(c, holder) : -1;
}
int32_t termCharacterRangeAt(Context* c, void* object, int32_t index, int32_t character, int32_t k,
                             QeInputRange* out) {
  const QeDomNode* holder = rangeHolder(c, object, index, character);
  return holder ? rangeAtOf(c, holder, k, out, true) : 0;
}
void* termCandidateElement(Context* c, void* object, int32_t index, int32_t character) {
  QeDomNode* candidate = candidateOf(c, object, index);
  return candidate ? childNodeAt(c, candidate, character) : nullptr;
}
float termCost(Context* c, void* object, int32_t index) {
  QeDomNode* candidate = candidateOf(c, object, index);
  return candidate ? floatAttribute(c, candidate, "cost", kLargestFloat) : kLargestFloat;
}

const QeMathTerminalNodeImpl kStoredTerminal = {
    nodeName,           nodeRangeCount,       nodeRangeAt,     termCandidateCount,      nullptr,
    termScoreAt,        termSelected,         termLabel,       termCharacterCount,      termCharacterAt,
    termCharacterLabel, termCharacterRangeCount, termCharacterRangeAt, termCandidateElement, termCost,
};

// ---- candidate character (5111)

int32_t charLabel(Context* c, void* object, QeTextBuffer* out) {
  return appendText(c, *out, singleText(c, elementOf(object))) ? 1 : 0;
}
int32_t charRangeCount(Context* c, void* object) { return rangeCountOf(c, elementOf(object)); }
int32_t charRangeAt(Context* c, void* object, int32_t index, QeInputRange* out) {
  return rangeAtOf(c, elementOf(object), index, out, true);
}
const QeMathCandidateCharacterImpl kStoredCharacter = {charLabel, charRangeCount, charRangeAt};

// ---- cell, border and table data: a missing value fails without an error

bool readInts(Context* c, const QeDomNode* element, const char* const* names, int32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const int64_t v = intAttribute(c, element, names[i], -1);
    if (v == -1 || v < INT32_MIN || v > INT32_MAX) return false;
    out[i] = static_cast<int32_t>(v);
  }
  return true;
}
int32_t cellData(Context* c, void* object, void* out) {
  static const char* const kNames[] = {"rowStart", "rowStop", "columnStart", "columnStop"};
  int32_t v[4];
  if (!readInts(c, elementOf(object), kNames, v, 4)) return 0;
  *static_cast<QeMathCellData*>(out) = {v[0], v[1], v[2], v[3]};
  return 1;
}
int32_t borderData(Context* c, void* object, void* out) {
  static const char* const kNames[] = {"position", "start", "stop"};
  const char* type = anyAttribute(c, elementOf(object), "type");
  const int32_t kind = sameName(type, "horizontal") ? 0 : sameName(type, "vertical") ? 1 : -1;
  int32_t v[3];
  if (kind < 0 || !readInts(c, elementOf(object), kNames, v, 3)) return 0;
  *static_cast<QeMathBorderData*>(out) = {kind, v[0], v[1], v[2]};
  return 1;
}
int32_t tableData(Context* c, void* object, void* out) {
  static const char* const kNames[] = {"rowCount", "columnCount"};
  int32_t v[2];
  if (!readInts(c, elementOf(object), kNames, v, 2)) return 0;
  *static_cast<QeMathTableData*>(out) = {v[0], v[1]};
  return 1;
}
const QeMathDataImpl kStoredCell = {cellData};
const QeMathDataImpl kStoredBorder = {borderData};
const QeMathDataImpl kStoredTable = {tableData};

// ---- the extension

int32_t declareRoots(Context* context, QeDomClassRegistrar* registrar) {
  int32_t result = 1;
  for (const QeDomElementClass* root : {&kMathField, &kMathResult, &kRule})
    if (!(result = registrar->declare(context, registrar, root))) return 0;
  return result;
}

const void* getInterface(Context*, const QeDomElementClass* cls, int32_t id) {
  if (cls == &kNonTerminal || cls == &kCell || cls == &kBorder) {
    if (id == QE_IMathNonTerminalNode) return &kStoredNonTerminal;
    if (cls == &kCell && id == QE_IMathCellNode) return &kStoredCell;
    if (cls == &kBorder && id == QE_IMathBorderNode) return &kStoredBorder;
  } else if (cls == &kRule || cls == &kTable) {
    if (id == QE_IMathRuleNode) return &kStoredRule;
    if (cls == &kTable && id == QE_IMathTableNode) return &kStoredTable;
  } else if (cls == &kTerminal && id == QE_IMathTerminalNode) {
    return &kStoredTerminal;
  } else if (cls == &kChar && id == QE_IMathCandidateCharacter) {
    return &kStoredCharacter;
  }
  if (cls == &kMathField && id == QE_IContentFieldPriv) return &kContentFieldImpl;
  if (cls == &kMathField && id == QE_ZOreStrokeSet) return &kFieldStrokeSet;
  return nullptr;
}

int32_t reportedType(Context*, const QeDomElementClass* cls) {
  if (cls == &kMathField) return QE_ContentFieldElement;
  if (cls == &kMathResult) return QE_MathDocument;
  if (cls == &kNonTerminal) return QE_MathNonTerminalNode;
  if (cls == &kRule) return QE_MathRuleNode;
  if (cls == &kTerminal) return QE_MathTerminalNode;
  if (cls == &kCell) return QE_MathCellNode;
  if (cls == &kBorder) return QE_MathBorderNode;
  if (cls == &kTable) return QE_MathTableNode;
  return -1;
}

const QeDomSchemaExtension kExtension = {QE_PAGE_NAMESPACE, 1, declareRoots, getInterface, nullptr, reportedType,
                                         {nullptr, nullptr}};
uint32_t extensionSize() { return sizeof(QeObjectHeader); }

}  // namespace

const QeClassRecord kFieldSchemaClass = {extensionSize, &kExtension, nullptr, nullptr, nullptr, nullptr};

}  // namespace math
