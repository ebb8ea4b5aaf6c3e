// The document base (8000): strokes in one point list, typed characters with boxes, stable component
// indices with a live bitset, scratch-outs, the document's own parse tree and the analysis result fields.
#include "common.h"

namespace twod {
namespace {

Qe2DDocument* doc(void* object) { return static_cast<Qe2DDocument*>(object); }

bool setLive(Context* context, Qe2DDocument* d, uint32_t index, bool live) {
  const uint32_t words = (d->componentCount + 31) >> 5;
  if (!grow(context, d->live.items, d->live.capacity, words)) return false;
  while (d->live.count < words) d->live.items[d->live.count++] = 0;
  if (live)
    d->live.items[index >> 5] |= 1u << (index & 31);
  else
    d->live.items[index >> 5] &= ~(1u << (index & 31));
  return true;
}

// Appends one component record and marks it live; undone on failure.
bool addComponent(Context* context, Qe2DDocument* d, Qe2DComponent component) {
  if (!grow(context, d->components, d->componentCapacity, uint64_t{d->componentCount} + 1)) return false;
  d->components[d->componentCount++] = component;
  if (!setLive(context, d, d->componentCount - 1, true)) {
    --d->componentCount;
    return false;
  }
  return true;
}

void clearResult(Context* context, Qe2DDocument* d) {
  d->bitsets.count = 0;
  d->bitsetStarts[0] = d->bitsetStarts[1] = d->bitsetStarts[2] = 0;
  d->lineFlags.count = 0;
  d->segments.count = 0;
  d->reportEntryCount = 0;
  d->constructs.count = 0;
  d->rows.count = 0;
  d->columns.count = 0;
  d->reports.count = 0;
  d->resultCurrent = 0;
  (void)context;
}

void releaseScratchOuts(Context* context, Qe2DDocument* d) {
  for (uint32_t i = 0; i < d->scratchOutCount; ++i) drop(context, d->scratchOuts[i]);
  d->scratchOutCount = 0;
}

int32_t clear(Context* context, void* object) {
  Qe2DDocument* d = doc(object);
  d->strokes.strokeCount = 0;
  for (uint32_t i = 0; i < d->characterCount; ++i) freeText(context, d->characters[i].label);
  d->characterCount = 0;
  d->componentCount = 0;
  d->live.count = 0;
  releaseScratchOuts(context, d);
  drop(context, d->parseTree);
  d->parseTree = nullptr;
  clearResult(context, d);
  return 1;
}

int32_t addStroke(Context* context, void* object, const float* x, int32_t xStride, const float* y, int32_t yStride,
                  int32_t count) {
  Qe2DDocument* d = doc(object);
  if (!x || !y || count < 1 || xStride <= 0 || yStride <= 0) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  QeStrokePointList& list = d->strokes;
  const int32_t start = list.strokeCount ? list.strokeEnds[list.strokeCount - 1] : 0;
  if (!grow(context, list.strokeEnds, list.strokeEndCapacity, uint64_t(list.strokeCount) + 1) ||
      !grow(context, list.points, list.pointCapacity, uint64_t(start) + uint64_t(count)))
    return 0;
  const auto* xb = reinterpret_cast<const unsigned char*>(x);
  const auto* yb = reinterpret_cast<const unsigned char*>(y);
  for (int32_t i = 0; i < count; ++i) {
    float px, py;
    std::memcpy(&px, xb + int64_t{i} * xStride, sizeof px);
    std::memcpy(&py, yb + int64_t{i} * yStride, sizeof py);
    list.points[start + i] = {px, py};
  }
  list.strokeEnds[list.strokeCount] = start + count;
  if (!addComponent(context, d, {list.strokeCount, -1})) return 0;
  ++list.strokeCount;
  return 1;
}

int32_t addCharacter(Context* context, void* object, const char* label, int32_t length, float x, float y,
                     float width, float height) {
  Qe2DDocument* d = doc(object);
  if (length < 0 || (length && !label)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!grow(context, d->characters, d->characterCapacity, uint64_t{d->characterCount} + 1)) return 0;
  Qe2DCharacter character{};
  if (!appendText(context, character.label, label, static_cast<uint32_t>(length))) return 0;
  character.x = x;
  character.y = y;
  character.width = width;
  character.height = height;
  if (!addComponent(context, d, {-1, static_cast<int32_t>(d->characterCount)})) {
    freeText(context, character.label);
    return 0;
  }
  d->characters[d->characterCount++] = character;
  return 1;
}

int32_t markComponent(Context* context, void* object, int32_t index, bool live) {
  Qe2DDocument* d = doc(object);
  if (index < 0 || static_cast<uint32_t>(index) >= d->componentCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return setLive(context, d, static_cast<uint32_t>(index), live) ? 1 : 0;
}
int32_t deleteComponentAt(Context* context, void* object, int32_t index) {
  return markComponent(context, object, index, false);
}
int32_t undeleteComponentAt(Context* context, void* object, int32_t index) {
  return markComponent(context, object, index, true);
}

int32_t rewriteParseTree(Context*, void*, void*) { return 1; }
void* getParseTree(Context*, void* object) { return doc(object)->parseTree; }
int32_t setParseTree(Context* context, void* object, void* tree) {
  drop(context, doc(object)->parseTree);
  doc(object)->parseTree = tree;
  return 1;
}
int32_t getComponentCount(Context*, void* object) { return static_cast<int32_t>(doc(object)->componentCount); }
int32_t getScratchOutCount(Context*, void* object) { return static_cast<int32_t>(doc(object)->scratchOutCount); }
void* getScratchOutAt(Context* context, void* object, int32_t index) {
  Qe2DDocument* d = doc(object);
  if (index < 0 || static_cast<uint32_t>(index) >= d->scratchOutCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return d->scratchOuts[index];
}
void* createScratchOut(Context* context, void*, const void* const* record) {
  const QeScratchOutParameters block = {static_cast<const QeInputRangeList*>(record ? record[0] : nullptr),
                                        static_cast<const QeInputRangeList*>(record ? record[1] : nullptr)};
  return services(context)->types->createObjectWithParams(context, QE_2DScratchOut, &block, sizeof block);
}

int32_t reportSymbol(Context* context, void* object, void* node, uint32_t mask) {
  Qe2DDocument* d = doc(object);
  if (!push(context, d->reports, Qe2DReport{node, mask})) return 0;
  d->reportEntryCount = static_cast<int32_t>(d->reports.count);
  return 1;
}
int32_t reportCode(Context* context, void* object, void*, int32_t code) {
  Qe2DDocument* d = doc(object);
  const QeRecord20 record = {{static_cast<int32_t>(d->reports.count), 0, code, -1, 0}};
  return push(context, d->constructs, record) ? 1 : 0;
}
// The analysis appends to these; each run starts from empty.
int32_t beginAnalysis(Context*, void* object) {
  Qe2DDocument* d = doc(object);
  d->reports.count = 0;
  d->reportEntryCount = 0;
  d->constructs.count = 0;
  d->rows.count = 0;
  d->columns.count = 0;
  d->bitsets.count = 0;
  d->segments.count = 0;
  return 1;
}

// The base builds no tree: a subtype supplies the builder hooks.
int32_t noAnalysis(Context*, void*, void*) { return 0; }
int32_t noRule(Context*, void*, const QeNameDescriptor*) { return 0; }
int32_t noEnd(Context*, void*) { return 0; }
int32_t noTable(Context*, void*, const QeNameDescriptor*, int32_t, int32_t) { return 0; }
int32_t noPlaced(Context*, void*, const QeNameDescriptor*, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t noTerminal(Context*, void*, const QeNameDescriptor*, int32_t) { return 0; }
int32_t noCandidate(Context*, void*, const QeLabelText*, float, float) { return 0; }
int32_t noCharacter(Context*, void*, const QeLabelText*, const QeInputRangeSpan*, uint8_t, uint8_t) { return 0; }
float noScore(Context*, void*) { return -1.0f; }
int32_t resetBuild(Context* context, void* object) {
  clearResult(context, doc(object));
  return 1;
}

template <typename T>
bool copyArray(Context* context, T*& items, uint32_t& count, uint32_t& capacity, const T* from, uint32_t n) {
  items = nullptr;
  count = capacity = 0;
  if (!n) return true;
  if (!grow(context, items, capacity, n)) return false;
  std::memcpy(static_cast<void*>(items), from, sizeof(T) * n);
  count = n;
  return true;
}
template <typename Array>
bool copyArray(Context* context, Array& to, const Array& from) {
  return copyArray(context, to.items, to.count, to.capacity, from.items, from.count);
}

void freeAll(Context* context, Qe2DDocument* d) {
  clear(context, d);
  release(context, d->strokes.points);
  release(context, d->strokes.strokeEnds);
  release(context, d->components);
  release(context, d->characters);
  release(context, d->live.items);
  release(context, d->scratchOuts);
  release(context, d->bitsets.items);
  release(context, d->lineFlags.items);
  release(context, d->segments.items);
  release(context, d->constructs.items);
  release(context, d->rows.items);
  release(context, d->columns.items);
  release(context, d->reports.items);
  std::memset(reinterpret_cast<char*>(d) + sizeof(QeObjectHeader), 0, sizeof(Qe2DDocument) - sizeof(QeObjectHeader));
}

void destroy(Context* context, void* object) {
  freeAll(context, doc(object));
  destroyBase(context, object, QE_UserObjectBase);
}

int32_t construct(Context* context, void* object) { return constructBase(context, object, QE_UserObjectBase) ? 1 : 0; }

int32_t copyConstruct(Context* context, void* object, const void* source) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  Qe2DDocument* d = doc(object);
  const auto* s = static_cast<const Qe2DDocument*>(source);
  const int32_t points = s->strokes.strokeCount ? s->strokes.strokeEnds[s->strokes.strokeCount - 1] : 0;
  uint32_t unusedCount = 0;
  bool ok = copyArray(context, d->strokes.points, unusedCount, d->strokes.pointCapacity, s->strokes.points,
                      static_cast<uint32_t>(points)) &&
            copyArray(context, d->strokes.strokeEnds, unusedCount, d->strokes.strokeEndCapacity, s->strokes.strokeEnds,
                      static_cast<uint32_t>(s->strokes.strokeCount));
  if (ok) d->strokes.strokeCount = s->strokes.strokeCount;
  ok = ok && copyArray(context, d->components, d->componentCount, d->componentCapacity, s->components,
                       s->componentCount);
  if (ok && s->characterCount && grow(context, d->characters, d->characterCapacity, s->characterCount)) {
    for (uint32_t i = 0; ok && i < s->characterCount; ++i) {
      d->characters[i] = s->characters[i];
      ok = copyText(context, d->characters[i].label, s->characters[i].label);
      if (ok) d->characterCount = i + 1;
    }
  } else if (s->characterCount) {
    ok = false;
  }
  ok = ok && copyArray(context, d->live, s->live) && copyArray(context, d->bitsets, s->bitsets) &&
       copyArray(context, d->lineFlags, s->lineFlags) && copyArray(context, d->segments, s->segments) &&
       copyArray(context, d->constructs, s->constructs) && copyArray(context, d->rows, s->rows) &&
       copyArray(context, d->columns, s->columns) && copyArray(context, d->reports, s->reports);
  if (ok && s->scratchOutCount && grow(context, d->scratchOuts, d->scratchOutCapacity, s->scratchOutCount))
    for (uint32_t i = 0; i < s->scratchOutCount; ++i) d->scratchOuts[d->scratchOutCount++] = hold(context, s->scratchOuts[i]);
  else if (s->scratchOutCount)
    ok = false;
  if (ok && s->parseTree) ok = (d->parseTree = cloneHeld(context, s->parseTree)) != nullptr;
  if (ok) {
    std::memcpy(d->bitsetStarts, s->bitsetStarts, sizeof d->bitsetStarts);
    d->reportEntryCount = s->reportEntryCount;
    d->resultCurrent = s->resultCurrent;
    d->noSegments = s->noSegments;
    return 1;
  }
  destroy(context, object);
  return 0;
}

// Terminals below the node, through selected candidates and every child of a rule, that the walk reports.
int32_t countSymbols(Context* context, void* node, int depth) {
  if (!node || depth > 512) return 0;
  const QeObjectServices* objects = services(context)->objects;
  if (objects->isInstanceOf(context, node, QE_2DTerminalNode)) {
    const auto* t = static_cast<Qe2DTerminalNode*>(node);
    return t->structureState == 1 && !(t->flags & QE_FREEZE_PARTIAL) ? 1 : 0;
  }
  if (objects->isInstanceOf(context, node, QE_2DNonTerminalNode)) {
    const auto* n = static_cast<Qe2DNonTerminalNode*>(node);
    if (n->flags & QE_FREEZE_COMPLETE || n->selected < 0 || static_cast<uint32_t>(n->selected) >= n->candidateCount)
      return 0;
    return countSymbols(context, n->candidates[n->selected], depth + 1);
  }
  int32_t count = 0;
  if (objects->isInstanceOf(context, node, QE_2DRuleNode)) {
    const auto* r = static_cast<Qe2DRuleNode*>(node);
    for (uint32_t i = 0; i < r->childCount; ++i) count += countSymbols(context, r->children[i], depth + 1);
  }
  return count;
}

int32_t countCellEntries(Context* context, void* document, void* node, int32_t* entryCount, int32_t* symbolCount) {
  if (entryCount) *entryCount = doc(document)->reportEntryCount;
  if (symbolCount) *symbolCount = countSymbols(context, node, 0);
  return 1;
}

int32_t adoptBuiltTree(Context* context, void* object) {
  const auto* methods = methodsOf<Qe2DDocumentMethods>(object);
  void* tree = methods->getParseTree(context, object);
  if (!tree) return 0;
  hold(context, tree);
  methods->setParseTree(context, object, nullptr);  // the subtype's cache lets go of its hold
  drop(context, doc(object)->parseTree);
  doc(object)->parseTree = tree;
  return 1;
}

uint32_t instanceSize() { return sizeof(Qe2DDocument); }
const QeConstructorTable kConstructors = {construct, copyConstruct, nullptr, nullptr};

}  // namespace

// Used by subtypes through the core's method-table lookup of 8000.
const Qe2DDocumentMethods kDocumentMethods = {
    {destroy, &kDescriptors[kDocumentIndex]},
    clear,
    addStroke,
    addCharacter,
    deleteComponentAt,
    undeleteComponentAt,
    rewriteParseTree,
    getParseTree,
    setParseTree,
    getComponentCount,
    getScratchOutCount,
    getScratchOutAt,
    createScratchOut,
    reportSymbol,
    reportCode,
    beginAnalysis,
    noAnalysis,
    noRule,
    noEnd,
    noTable,
    noEnd,
    noRule,
    noEnd,
    noPlaced,
    noEnd,
    noPlaced,
    noEnd,
    noTerminal,
    noEnd,
    noCandidate,
    noEnd,
    noCharacter,
    noScore,
    resetBuild,
};

const Qe2DDocumentFunctions kDocumentFunctions = {countCellEntries, adoptBuiltTree};
const QeClassRecord kDocumentClass = {instanceSize, &kDocumentMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace twod
