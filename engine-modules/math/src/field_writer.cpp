// Writing a parse tree into a math field's "mathResult": terminals as symbol segments with their candidates
// and characters, the other nodes as elements, each tied to its ink by a tag that the typeset builder makes.
#include <cstring>
#include <string>
#include <vector>

#include "page_ink.h"

namespace math {
namespace {

constexpr int kMaxDepth = 512;

const QeDomServices* dom(Context* c) { return services(c)->dom; }

bool isA(Context* c, void* object, int32_t type) { return services(c)->objects->isInstanceOf(c, object, type); }

struct Writer {
  Context* c;
  void* tree;
  void* ink;
  void* builder;
  const QeTypesetBuilderFunctions* fns;
  const QeInkIntervalsOperations* ops;
  const QeMathInkComponentSpan* components;
  bool selectedOnly;
  QeDomNode* segmentList = nullptr;

  QeDomNode* element(QeDomNode* parent, const char* name) {
    QeDomNode* e = dom(c)->createElement(c, tree, name);
    if (e && !dom(c)->appendChild(c, parent, e)) {
      dom(c)->freeNode(c, e);
      return nullptr;
    }
    return e;
  }

  // The ink of a list of input ranges as one segment and its range text. A range naming a component the
  // span does not hold fails.
  bool inkOf(const QeInputRange* ranges, int32_t n, void** segment, char** text) {
    QeInkIntervalList list{nullptr, 0, 0};
    bool ok = true;
    for (int32_t i = 0; ok && i < n; ++i) {
      const QeInputRange& r = ranges[i];
      if (r.component < 0 || !components || static_cast<uint32_t>(r.component) >= components->count) {
        report(c, QE_INVALID_ARGUMENT);
        ok = false;
        break;
      }
      const InkRange converted = convertRange(components->data[r.component], r.first, r.last);
      InkSegment piece;
      static_assert(sizeof piece == sizeof converted, "an ink range is an ink segment");
      std::memcpy(&piece, &converted, sizeof piece);
      ok = ops->addIntervals(c, &list, &piece, 1) != 0;
    }
    if (ok) {
      const QeInkSegmentParameters block = {ink, list.segments, list.count, 0};
      *segment = createHeld(c, QE_InkSegment, &block, sizeof block);
      *text = *segment ? ops->formatIntervals(c, list.segments, list.count) : nullptr;
      ok = *segment && *text;
      if (!ok) {
        drop(c, *segment);
        *segment = nullptr;
      }
    }
    ops->freeIntervalArray(c, &list);
    return ok;
  }

  // A provisional tag of the kind over the ranges' ink (0 on failure), and the ink's range text.
  int64_t tagInk(const char* kind, const QeInputRange* ranges, int32_t n, std::string& rangeText) {
    void* segment = nullptr;
    char* text = nullptr;
    if (!inkOf(ranges, n, &segment, &text)) return 0;
    rangeText = text;
    const int64_t id = fns->tagSegment(c, builder, kind, segment);
    services(c)->memory->freeMemory(c, text);
    drop(c, segment);
    if (id >= 1) return id;
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return 0;
  }
  // The element names its ink by a provisional tag (stored negative) and its range text.
  bool tag(QeDomNode* e, const char* kind, const QeInputRange* ranges, int32_t n) {
    std::string text;
    const int64_t id = tagInk(kind, ranges, n, text);
    return id >= 1 && dom(c)->setInt64Attribute(c, e, "tag", -id) &&
           dom(c)->setTextAttribute(c, e, "range", text.c_str());
  }

  template <typename Impl>
  bool nodeRanges(const Impl* impl, void* node, std::vector<QeInputRange>& out) {
    const int32_t n = impl->getInputRangeCount(c, node);
    if (n < 0) return false;
    out.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      if (!impl->getInputRangeAt(c, node, i, &out[static_cast<size_t>(i)])) return false;
    return true;
  }

  bool text(QeDomNode* e, const QeTextBuffer& label) {
    std::string s(label.data ? label.data : "", label.length);
    QeDomNode* t = dom(c)->createText(c, tree, s.c_str());
    if (t && dom(c)->appendChild(c, e, t)) return true;
    if (t) dom(c)->freeNode(c, t);
    return false;
  }

  bool terminal(void* node, QeDomNode* parent) {
    const auto* impl = static_cast<const QeMathTerminalNodeImpl*>(implementation(c, node, QE_IMathTerminalNode));
    const auto* t = static_cast<const Qe2DTerminalNode*>(node);
    std::vector<QeInputRange> ranges;
    if (!impl || !nodeRanges(impl, node, ranges)) return false;
    // The segment names its ink by range; the terminal carries the tag.
    std::string ref;
    const int64_t segmentTag = tagInk("MATH_SYMBOL", ranges.data(), static_cast<int32_t>(ranges.size()), ref);
    QeDomNode* segment = segmentTag >= 1 ? element(segmentList, "symbolSegment") : nullptr;
    if (!segment || !dom(c)->setTextAttribute(c, segment, "range", ref.c_str())) return false;
    const int32_t selected = t->selected;
    for (uint32_t i = 0; i < t->candidateCount; ++i) {
      if (selectedOnly && static_cast<int32_t>(i) != selected) continue;
      const Qe2DCandidate& candidate = t->candidates[i];
      QeDomNode* e = element(segment, "symbolCandidate");
      if (!e || !dom(c)->setFloatAttribute(c, e, "nrs", candidate.score) ||
          !dom(c)->setFloatAttribute(c, e, "cost", candidate.score2))
        return false;
      for (uint32_t k = 0; k < candidate.characterCount; ++k) {
        const Qe2DCandidateCharacter& ch = candidate.characters[k];
        QeDomNode* ce = element(e, "char");
        if (!ce || !tag(ce, "MATH_SYMBOL", ch.ranges.data, static_cast<int32_t>(ch.ranges.count)) ||
            (ch.characterState == 1 && !dom(c)->setTextAttribute(c, ce, "freezeState", "set")) || !text(ce, ch.label))
          return false;
      }
    }
    QeDomNode* e = element(parent, "mathTerminalNode");
    const char* name = impl->getName(c, node);
    return e && (!name || dom(c)->setTextAttribute(c, e, "name", name)) &&
           dom(c)->setInt64Attribute(c, e, "tag", -segmentTag) && dom(c)->setTextAttribute(c, e, "ref", ref.c_str()) &&
           dom(c)->setInt64Attribute(c, e, "selected", selectedOnly || selected < 0 ? 0 : selected);
  }

  bool data(void* node, int32_t interfaceId, void* out) {
    const auto* impl = static_cast<const QeMathDataImpl*>(implementation(c, node, interfaceId));
    return impl && impl->getData(c, node, out);
  }

  bool nonTerminal(void* node, QeDomNode* parent, int depth) {
    const auto* impl = static_cast<const QeMathNonTerminalNodeImpl*>(implementation(c, node, QE_IMathNonTerminalNode));
    std::vector<QeInputRange> ranges;
    if (!impl || !nodeRanges(impl, node, ranges)) return false;
    const bool cell = isA(c, node, QE_MathCellNode), border = !cell && isA(c, node, QE_MathBorderNode);
    QeDomNode* e = element(parent, cell ? "mathCellNode" : border ? "mathBorderNode" : "mathNonTerminalNode");
    const char* name = impl->getName(c, node);
    const int32_t selected = impl->getSelectedCandidateIndex(c, node);
    if (!e || (name && !dom(c)->setTextAttribute(c, e, "name", name)) ||
        (selected >= 0 && !dom(c)->setInt64Attribute(c, e, "selected", selected)) ||
        !tag(e, border ? "MATH_BORDER_NODE" : "MATH_NODE", ranges.data(), static_cast<int32_t>(ranges.size())))
      return false;
    if (cell) {
      QeMathCellData d{};
      if (!data(node, QE_IMathCellNode, &d) || !dom(c)->setInt64Attribute(c, e, "rowStart", d.rowStart) ||
          !dom(c)->setInt64Attribute(c, e, "rowStop", d.rowStop) ||
          !dom(c)->setInt64Attribute(c, e, "columnStart", d.columnStart) ||
          !dom(c)->setInt64Attribute(c, e, "columnStop", d.columnStop))
        return false;
    } else if (border) {
      QeMathBorderData d{};
      if (!data(node, QE_IMathBorderNode, &d) || (d.type != 0 && d.type != 1) ||
          !dom(c)->setTextAttribute(c, e, "type", d.type == 0 ? "horizontal" : "vertical") ||
          !dom(c)->setInt64Attribute(c, e, "position", d.position) ||
          !dom(c)->setInt64Attribute(c, e, "start", d.start) || !dom(c)->setInt64Attribute(c, e, "stop", d.stop))
        return false;
    }
    if (selected < 0) return true;
    void* candidate = impl->getCandidateAt(c, node, selected);
    return candidate && write(candidate, e, depth + 1);
  }

  bool rule(void* node, QeDomNode* parent, int depth) {
    const auto* impl = static_cast<const QeMathRuleNodeImpl*>(implementation(c, node, QE_IMathRuleNode));
    if (!impl) return false;
    const bool table = isA(c, node, QE_MathTableNode);
    QeDomNode* e = element(parent, table ? "mathTableNode" : "mathRuleNode");
    const char* name = impl->getName(c, node);
    if (!e || !dom(c)->setFloatAttribute(c, e, "cost", impl->getScore(c, node)) ||
        (name && !dom(c)->setTextAttribute(c, e, "name", name)))
      return false;
    if (table) {
      QeMathTableData d{};
      if (!data(node, QE_IMathTableNode, &d) || !dom(c)->setInt64Attribute(c, e, "rowCount", d.rowCount) ||
          !dom(c)->setInt64Attribute(c, e, "columnCount", d.columnCount))
        return false;
    }
    const int32_t n = impl->getChildCount(c, node);
    for (int32_t i = 0; i < n; ++i) {
      void* child = impl->getChildAt(c, node, i);
      if (!child) {
        if (table || !element(e, "none")) return false;  // a table names every child
        continue;
      }
      if (!write(child, e, depth + 1)) return false;
    }
    return true;
  }

  bool write(void* node, QeDomNode* parent, int depth) {
    if (depth > kMaxDepth) {
      report(c, QE_LIMIT_EXCEEDED);
      return false;
    }
    if (isA(c, node, QE_MathTerminalNode)) return terminal(node, parent);
    if (isA(c, node, QE_MathNonTerminalNode)) return nonTerminal(node, parent, depth);
    if (isA(c, node, QE_MathRuleNode)) return rule(node, parent, depth);
    report(c, QE_INVALID_OBJECT);
    return false;
  }
};

bool removeChildren(Context* c, QeDomNode* parent) {
  while (QeDomNode* child = dom(c)->firstChild(c, parent)) {
    if (!dom(c)->detach(c, child)) return false;
    dom(c)->freeNode(c, child);
  }
  return true;
}

bool acceptable(Context* c, const QeMathFieldResultParameters* field) {
  if (!field || !field->tree || !field->ink || !field->field) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  return true;
}

const QeTypesetTransformFunctions* transformFunctions(Context* c) {
  const QeTypeDescriptor* type = services(c)->types->lookupType(c, QE_ITypesetTransform);
  return type ? static_cast<const QeTypesetTransformFunctions*>(type->apiTable) : nullptr;
}

void freeRecords(Context* c, QeTypesetTransformRecords& records) {
  for (uint32_t k = 0; k < records.count; ++k) intervalOps(c)->freeIntervalArray(c, &records.records[k].ranges);
  services(c)->memory->freeMemory(c, records.records);
  records = {};
}

// The transforms the page ink holds over the field's ink (`scratch`, an ink intervals object) go into a new
// "transforms" of the result; the state takes them as its range records once they are written, and keeps
// its old ones when anything fails.
bool writeTransforms(Context* c, const QeMathFieldResultParameters* field, void* tree, QeDomNode* result,
                     void* scratch, void* state) {
  const QeTypesetTransformFunctions* t = transformFunctions(c);
  if (!t || !t->readInkTransforms || !t->writeTransformElements || !intervalOps(c)) {
    report(c, QE_INVALID_STATE);
    return false;
  }
  if (!isA(c, scratch, QE_InkIntervals)) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  methodsOf<QeInkIntervalsHead>(scratch)->getSegments(c, scratch, &segments, &count);
  QeTypesetTransformRecords records{};
  while (QeDomNode* old = dom(c)->firstChildElement(c, result, "transforms")) {
    if (!dom(c)->detach(c, old)) return false;
    dom(c)->freeNode(c, old);
  }
  QeDomNode* transforms = dom(c)->createElement(c, tree, "transforms");
  bool ok = transforms && dom(c)->appendChild(c, result, transforms);
  if (transforms && !ok) dom(c)->freeNode(c, transforms);
  ok = ok && t->readInkTransforms(c, field->ink, segments, count, &records) &&
       t->writeTransformElements(c, tree, transforms, &records);
  if (ok && state) {
    auto* s = static_cast<QeMathFieldState*>(state);
    QeTypesetTransformRecords old{static_cast<QeTypesetTransformRecord*>(s->ranges), s->rangeCount, s->rangeCapacity};
    s->ranges = records.records;
    s->rangeCount = records.count;
    s->rangeCapacity = records.capacity;
    records = old;
  }
  freeRecords(c, records);
  return ok;
}
QeDomNode* fieldNodeOf(const QeMathFieldResultParameters* field) {
  return static_cast<QeDomNode*>(static_cast<QeMathDomNodeObject*>(field->field)->node);
}

// Writes the tree into `result` (an element of `tree`) through a new typeset builder over the page.
bool writeResult(Context* c, const QeMathFieldResultParameters* field, void* tree, QeDomNode* result,
                 const QeMathInkComponentSpan* components, void* parseTree, const void* scratch, void* state) {
  const auto* fns =
      static_cast<const QeTypesetBuilderFunctions*>(services(c)->types->getFunctionTable(c, QE_TypesetBuilder));
  const QeInkIntervalsOperations* ops = intervalOps(c);
  const QeTypesetBuilderParameters block = {field->tree, field->ink, "mathResult", QE_TAG_MATH};
  void* builder = fns && ops ? createHeld(c, QE_TypesetBuilder, &block, sizeof block) : nullptr;
  if (!builder) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return false;
  }
  Writer w{c, tree, field->ink, builder, fns, ops, components, false};
  bool ok = fns->open(c, builder, result) && removeChildren(c, result);
  w.selectedOnly = ok && fns->selectedOnly(c, builder);
  w.segmentList = ok ? w.element(result, "symbolSegmentList") : nullptr;
  ok = w.segmentList && w.write(parseTree, result, 0) &&
       (!scratch || writeTransforms(c, field, tree, result, const_cast<void*>(scratch), state)) &&
       fns->finish(c, builder);
  drop(c, builder);
  return ok;
}

int32_t writeInPlace(Context* c, const QeMathFieldResultParameters* field, const void* scratch,
                     const QeMathInkComponentSpan* components, void* state, void* parseTree) {
  if (!acceptable(c, field)) return 0;
  QeDomNode* fieldElement = fieldNodeOf(field);
  PageModification modification(c, fieldElement);
  if (!modification.open()) {
    if (!errorCode(c)) report(c, QE_INVALID_STATE);
    return 0;
  }
  QeDomNode* result = dom(c)->getOrCreateChild(c, fieldElement, "mathResult", 1);
  if (!result || !parseTree) return modification.end(result != nullptr);
  return modification.end(writeResult(c, field, field->tree, result, components, parseTree, scratch, state));
}

// The result is built on a copy of the field in a tree of its own, which then replaces the field's content.
int32_t writeDetached(Context* c, const QeMathFieldResultParameters* field, const void* scratch,
                      const QeMathInkComponentSpan* components, void* state, void* parseTree) {
  if (!acceptable(c, field)) return 0;
  QeDomNode* fieldElement = fieldNodeOf(field);
  const auto* own = state ? static_cast<const QeMathFieldState*>(state) : nullptr;
  const bool stateHasTree = own && own->document && static_cast<const QeMathDocument*>(own->document)->parseTree;
  if (!stateHasTree && !dom(c)->firstChildElement(c, fieldElement, "mathResult")) return 1;

  const QeDomTreeParameters plain{0, 0};
  void* scratchTree = createHeld(c, QE_DomTree, &plain, sizeof plain);
  QeDomNode* copy = scratchTree ? dom(c)->importNode(c, scratchTree, fieldElement, 1) : nullptr;
  bool ok = copy && dom(c)->appendChild(c, dom(c)->documentNode(c, scratchTree), copy);
  if (!ok && copy) dom(c)->freeNode(c, copy);
  QeDomNode* result = ok ? dom(c)->getOrCreateChild(c, copy, "mathResult", 1) : nullptr;
  ok = result && (!parseTree || writeResult(c, field, scratchTree, result, components, parseTree, scratch, state));
  if (ok) {
    PageModification modification(c, fieldElement);
    ok = modification.open() && removeChildren(c, fieldElement);
    for (QeDomNode* child = ok ? dom(c)->firstChild(c, copy) : nullptr; ok && child;
         child = dom(c)->nextSibling(c, child)) {
      QeDomNode* placed = dom(c)->importNode(c, field->tree, child, 1);
      ok = placed && dom(c)->appendChild(c, fieldElement, placed);
      if (!ok && placed) dom(c)->freeNode(c, placed);
    }
    ok = modification.end(ok) != 0;
  }
  drop(c, scratchTree);
  return ok ? 1 : 0;
}

}  // namespace

const QeMathFieldResultFunctions kFieldResultFunctions = {writeInPlace, writeDetached};

}  // namespace math
