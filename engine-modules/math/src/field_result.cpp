// A math field's stored result as the document module's inspector sees it (5048): a symbol index of the
// result elements with the boxes of their ink, for hit tests. And the recognizer's per-field working
// state (5050): a math document with the lists that go with it.
#include "qe/dom.h"
#include "qe/ink.h"
#include "page_ink.h"
#include "tables.h"

namespace math {
namespace {

constexpr int kMaxDepth = 512;
constexpr const char* kNames[8] = {"mathTerminalNode", "mathNonTerminalNode", "mathRuleNode", "mathCellNode",
                                   "mathBorderNode",   "mathTableNode",       "none",         "char"};

QeMathFieldResult* self(void* object) { return static_cast<QeMathFieldResult*>(object); }
const QeDomServices* dom(Context* c) { return services(c)->dom; }
QeDomNode* elementOf(void* handle) { return static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(handle)->node); }
bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && sameName(dom(c)->nodeName(c, node), name);
}
const char* singleText(Context* c, const QeDomNode* element) {
  QeDomNode* child = element ? dom(c)->firstChild(c, element) : nullptr;
  if (!child || dom(c)->nextSibling(c, child) || dom(c)->nodeType(c, child) != QE_DOM_TEXT_NODE) return nullptr;
  return dom(c)->nodeText(c, child);
}
const char* anyAttribute(Context* c, const QeDomNode* element, const char* name) {
  const QeDomNode* attribute = dom(c)->getAttributeNode(c, element, name);
  return attribute ? dom(c)->nodeText(c, attribute) : nullptr;
}

// The box of a tag's ink, through the ink module's tables as any client reaches them.
bool tagBox(Context* c, void* ink, int64_t tag, QeBoundingBox& out) {
  const QeTypeDescriptor* inkApi = services(c)->types->lookupType(c, QE_ZOrePriv);
  const QeTypeDescriptor* intervalsApi = services(c)->types->lookupType(c, QE_ZOreIntervals);
  if (!inkApi || !inkApi->apiTable || !intervalsApi || !intervalsApi->apiTable) return false;
  const auto* inks = static_cast<const QeZOrePrivApi*>(inkApi->apiTable);
  const auto* intervals = static_cast<const QeZOreIntervalsApi*>(intervalsApi->apiTable);
  const QeReferenceServices* references = services(c)->references;
  _qeReference* inkReference = references->newReference(c, ink, 0);
  if (!inkReference) return false;
  _qeReference* segment = inks->getTagSegment(c->engine, inkReference, tag);
  _qeExtent extent{};
  const bool ok = segment && intervals->getExtent(c->engine, segment, &extent);
  if (segment) references->releaseReference(c, segment, 0);
  references->releaseReference(c, inkReference, 0);
  if (!ok) return false;
  out = {extent.xMin, extent.yMin, extent.xMax, extent.yMax};
  return true;
}

uint32_t flagsOf(const char* label, const char* terminalName) {
  struct Entry {
    const char* label;
    uint32_t flag;
  };
  static const Entry kLabels[] = {{"\xE2\x88\x9A", 0x01}, {"\xE2\x88\xAB", 0x02}, {"\xE2\x88\xAC", 0x04},
                                  {"(", 0x08},            {"[", 0x08},            {"{", 0x08},
                                  {"}", 0x10},            {"]", 0x10},            {")", 0x10}};
  for (const Entry& e : kLabels)
    if (sameName(label, e.label)) return e.flag;
  if (sameName(label, "-") && sameName(terminalName, "fraction bar")) return 0x20;
  if (sameName(label, "-") && sameName(terminalName, "horizontal line")) return 0x40;
  if (sameName(label, "|") && sameName(terminalName, "vertical line")) return 0x80;
  return 0;
}

struct Indexer {
  Context* c;
  QeMathFieldResult* result;
  const QeDomNode* mathResult;

  bool add(const QeDomNode* element, int64_t tag, int32_t character, const char* label, const char* terminalName) {
    QeBoundingBox box{};
    if (!tagBox(c, result->ink, tag, box)) return false;
    if (!grow(c, result->records, result->recordCapacity, uint64_t{result->recordCount} + 1)) return false;
    result->records[result->recordCount++] = {const_cast<QeDomNode*>(element), tag, box, character, label,
                                              flagsOf(label, terminalName)};
    return true;
  }

  QeDomNode* candidateOf(const QeDomNode* terminal, int64_t selected) {
    const char* ref = anyAttribute(c, terminal, "ref");
    QeDomNode* list = ref ? dom(c)->firstChildElement(c, mathResult, "symbolSegmentList") : nullptr;
    for (QeDomNode* segment = list ? dom(c)->firstChild(c, list) : nullptr; segment;
         segment = dom(c)->nextSibling(c, segment)) {
      if (!named(c, segment, "symbolSegment")) continue;
      const char* range = anyAttribute(c, segment, "range");
      if (range && std::strcmp(range, ref) == 0)
        return selected < 0 || selected > INT32_MAX
                   ? nullptr
                   : dom(c)->childElementAt(c, segment, "symbolCandidate", static_cast<int32_t>(selected));
    }
    return nullptr;
  }

  bool terminal(const QeDomNode* node) {
    const int64_t tag = dom(c)->getInt64Attribute(c, node, "tag", -1);
    if (tag < 0) return true;  // no ink: not indexed
    if (!dom(c)->getAttributeNode(c, node, "selected")) return false;
    QeDomNode* candidate = candidateOf(node, dom(c)->getInt64Attribute(c, node, "selected", -1));
    if (!candidate) return false;
    const char* name = anyAttribute(c, node, "name");
    if (const char* text = singleText(c, candidate)) return add(node, tag, -1, text, name);
    const int32_t chars = dom(c)->countChildElements(c, candidate, "char");
    int32_t position = 0;
    for (QeDomNode* ch = dom(c)->firstChild(c, candidate); ch; ch = dom(c)->nextSibling(c, ch)) {
      if (!named(c, ch, "char")) continue;
      const int64_t own = dom(c)->getInt64Attribute(c, ch, "tag", -1);
      const char* label = singleText(c, ch);
      if (own >= 0 && !add(ch, own, chars == 1 ? -1 : position, label ? label : "", name)) return false;
      ++position;
    }
    return true;
  }

  bool walk(const QeDomNode* node, int depth) {
    if (depth > kMaxDepth) {
      report(c, QE_LIMIT_EXCEEDED);
      return false;
    }
    if (named(c, node, "mathTerminalNode")) return terminal(node);
    if (named(c, node, "mathNonTerminalNode") || named(c, node, "mathCellNode") || named(c, node, "mathBorderNode")) {
      if (!dom(c)->getAttributeNode(c, node, "selected")) return false;
      const int64_t selected = dom(c)->getInt64Attribute(c, node, "selected", -1);
      if (selected < 0 || selected > INT32_MAX) return false;
      QeDomNode* child = dom(c)->childElementAt(c, node, nullptr, static_cast<int32_t>(selected));
      return child && walk(child, depth + 1);
    }
    if (!named(c, node, "mathRuleNode") && !named(c, node, "mathTableNode")) return false;
    const QeDomValue* name = dom(c)->getAttribute(c, node, "name");
    if (!name || name->valueType != QE_DOM_VALUE_TEXT) return false;
    if (sameName(name->value.text, "sqrt")) {
      QeDomNode* sign = dom(c)->childElementAt(c, node, nullptr, 0);
      QeDomNode* radicand = dom(c)->childElementAt(c, node, nullptr, 1);
      const int64_t signTag = sign ? dom(c)->getInt64Attribute(c, sign, "tag", -1) : -1;
      if (signTag < 0) return true;
      const uint32_t first = result->recordCount;
      if (!add(sign, signTag, -1, "\xE2\x88\x9A", nullptr) || !add(sign, signTag, -1, "\xE2\x88\x9A", nullptr))
        return false;
      if (radicand && !named(c, radicand, "none") && !walk(radicand, depth + 1)) return false;
      const int64_t radicandTag = radicand ? dom(c)->getInt64Attribute(c, radicand, "tag", -1) : -1;
      QeBoundingBox box{};
      if (radicandTag >= 0 && tagBox(c, result->ink, radicandTag, box)) {
        QeMathIndexRecord& a = result->records[first];
        QeMathIndexRecord& b = result->records[first + 1];
        a.box.maxX = box.minX;
        b.box.minX = box.minX;
        b.box.maxY = box.minY;
        const float h = (b.box.maxY - b.box.minY) / 2;
        b.box.minY -= h;
        b.box.maxY -= h;
      }
      return true;
    }
    for (QeDomNode* child = dom(c)->firstChild(c, node); child; child = dom(c)->nextSibling(c, child)) {
      if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE || named(c, child, "none")) continue;
      if (!walk(child, depth + 1)) return false;
    }
    return true;
  }
};

// The stale flag is cleared whatever the result: the inspector repeats the build while it is set.
int32_t buildIndex(Context* c, void* object) {
  QeMathFieldResult* r = self(object);
  r->recordCount = 0;
  const QeDomNode* mathResult = dom(c)->firstChildElement(c, elementOf(r->field), "mathResult");
  const QeDomNode* root = mathResult ? dom(c)->firstChildElement(c, mathResult, "mathNonTerminalNode") : nullptr;
  if (!root && mathResult) root = dom(c)->firstChildElement(c, mathResult, "mathTerminalNode");
  int32_t ok = 1;
  if (root) {
    ok = grow(c, r->records, r->recordCapacity, 64) ? 1 : 0;
    Indexer indexer{c, r, mathResult};
    ok = ok && indexer.walk(root, 0) ? 1 : 0;
  }
  r->stale = 0;
  return ok;
}

int32_t hitTest(Context*, void* object, float x, float y) {
  const QeMathFieldResult* r = self(object);
  for (uint32_t i = r->recordCount; i-- > 0;) {
    const QeBoundingBox& b = r->records[i].box;
    if (x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY) return static_cast<int32_t>(i);
  }
  return -1;
}

void destroy(Context* c, void* object) {
  QeMathFieldResult* r = self(object);
  release(c, r->records);
  r->records = nullptr;
  r->recordCount = r->recordCapacity = 0;
  drop(c, r->field);
  drop(c, r->ink);
  drop(c, r->tree);
  r->field = r->ink = r->tree = nullptr;
  destroyBase(c, object, QE_PlainObjectBase);
}

int32_t construct(Context* c, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeMathFieldResultParameters)) || !parameters) return 0;
  const auto* block = static_cast<const QeMathFieldResultParameters*>(parameters);
  if (!block->tree || !block->ink || !isA(c, block->field, QE_DomNodeHandle)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(c, object, QE_PlainObjectBase)) return 0;
  QeMathFieldResult* r = self(object);
  r->tree = hold(c, block->tree);
  r->ink = hold(c, block->ink);
  r->field = hold(c, block->field);
  r->stale = 1;
  for (int i = 0; i < 8; ++i)
    if (!(r->names[i] = dom(c)->intern(c, r->tree, kNames[i]))) {
      destroy(c, object);
      return 0;
    }
  return 1;
}

uint32_t resultSize() { return sizeof(QeMathFieldResult); }
const QeMathFieldResultMethods kResultMethods = {{destroy, &kDescriptors[kFieldResultIndex]}, buildIndex, hitTest};
const QeConstructorTable kResultConstructors = {nullptr, nullptr, construct, nullptr};

// ---- field state

QeMathFieldState* state(void* object) { return static_cast<QeMathFieldState*>(object); }

// The range records are typeset transform records, each owning its ranges.
void freeRangeRecords(Context* c, QeMathFieldState* s) {
  auto* records = static_cast<QeTypesetTransformRecord*>(s->ranges);
  const QeInkIntervalsOperations* ops = intervalOps(c);
  for (uint32_t k = 0; ops && k < s->rangeCount; ++k) ops->freeIntervalArray(c, &records[k].ranges);
  s->rangeCount = 0;
}

int32_t reset(Context* c, void* object, int32_t) {
  QeMathFieldState* s = state(object);
  s->transformCount = 0;
  s->rebuild = 0;
  freeRangeRecords(c, s);
  return s->document ? methodsOf<Qe2DDocumentMethods>(s->document)->clear(c, s->document) : 0;
}

void stateDestroy(Context* c, void* object) {
  QeMathFieldState* s = state(object);
  drop(c, s->document);
  freeRangeRecords(c, s);
  release(c, s->transforms);
  release(c, s->ranges);
  s->document = s->transforms = s->ranges = nullptr;
  destroyBase(c, object, QE_PlainObjectBase);
}

int32_t stateConstruct(Context* c, void* object) {
  if (!constructBase(c, object, QE_PlainObjectBase)) return 0;
  void* document = services(c)->types->createObject(c, QE_MathDocument);
  if (!document) {
    stateDestroy(c, object);
    return 0;
  }
  state(object)->document = services(c)->holds->holdNewObject(c, document);
  return 1;
}

uint32_t stateSize() { return sizeof(QeMathFieldState); }
const QeMethodTableHeader kStateMethods = {stateDestroy, &kDescriptors[kFieldStateIndex]};
const QeConstructorTable kStateConstructors = {stateConstruct, nullptr, nullptr, nullptr};

}  // namespace

const QeClassRecord kFieldResultClass = {resultSize, &kResultMethods, &kResultConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kFieldStateClass = {stateSize, &kStateMethods, &kStateConstructors, nullptr, nullptr, nullptr};
const QeMathFieldStateFunctions kFieldStateFunctions = {reset};

}  // namespace math
