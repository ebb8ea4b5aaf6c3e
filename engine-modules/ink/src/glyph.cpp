// Glyphs: typeset characters in ink. The four corners of the glyph's parallelogram are the samples of an inner
// stroke, so moving, selecting and storing ink treat glyphs like strokes; the labels and metrics stay the glyph's.
#include "intervals.h"
#include "qe/input.h"
#include "tables.h"

namespace ink {
namespace {

Glyph* glyphOf(void* item) { return static_cast<Glyph*>(item); }
const Glyph* glyphOf(const void* item) { return static_cast<const Glyph*>(item); }
const void* innerOf(const void* item) { return glyphOf(item)->inner; }

void freeAlternates(Context* context, Glyph* g) {
  release(context, g->alternates);
  release(context, g->labelBuffer);
  g->alternates = nullptr;
  g->labelBuffer = nullptr;
  g->alternateCount = 0;
  g->labelBufferSize = 0;
}

void glyphDestroy(Context* context, void* object) {
  Glyph* g = glyphOf(object);
  if (g->origin) {
    freeIntervals(context, g->origin);
    release(context, g->origin);
    g->origin = nullptr;
  }
  freeAlternates(context, g);
  drop(context, g->inner);
  g->inner = nullptr;
  destroyItem(context, object);
}

SampleBlock* glyphBlock(Context* c, const void* i) { return itemMethods(innerOf(i))->getSampleBlock(c, innerOf(i)); }
int64_t glyphSampleTimestamp(Context* c, const void* i, uint32_t n) {
  return itemMethods(innerOf(i))->getSampleTimestamp(c, innerOf(i), n);
}
void* glyphSource(Context*, void* item) { return item; }
void glyphMapRange(Context*, const void*, QeInkItemRange* r) {
  if (r->lastPoint == 0xFFFFFFFFu) r->lastPoint = 3;
}
const double* glyphTransform(Context* c, const void* i) {
  return itemMethods(innerOf(i))->getTransform(c, innerOf(i));
}
uint32_t glyphMapping(Context*, const void* item, const void** out) {
  const IntervalList* origin = glyphOf(item)->origin;
  if (!origin || !origin->count) return 0;
  if (out) *out = origin->segments;
  return origin->count;
}
void* glyphReplaceFormat(Context* c, void* i, void* format, int32_t take, uint8_t* previous) {
  void* inner = glyphOf(i)->inner;
  return itemMethods(inner)->replaceFormat(c, inner, format, take, previous);
}
int32_t yes(Context*, const void*) { return 1; }
uint32_t four(Context*, const void*) { return 4; }

const ItemMethods kGlyphMethods = [] {
  ItemMethods m = {glyphDestroy,  descriptorAt(kGlyphIndex), glyphBlock,   glyphSampleTimestamp, glyphSource,
                   glyphMapRange, glyphTransform,            glyphMapping, glyphReplaceFormat,   kInnerStrokeForwarding};
  m.stroke.isFirstPointIncluded = m.stroke.isLastPointIncluded = yes;
  m.stroke.isFirstPointPenDown = m.stroke.isLastPointPenUp = yes;
  m.stroke.getSampleCount = four;
  return m;
}();

// A glyph read as a stroke offers its four corners but no arrays of them.
const StrokeImpl kGlyphStroke = [] {
  StrokeImpl s = kGlyphMethods.stroke;
  s.isPointArrayCompatible = [](Context*, const void*) { return 0; };
  s.getPointArray = [](Context*, const void*) -> const QeInkPoint* { return nullptr; };
  s.isFloatArrayCompatible = s.isInt32ArrayCompatible = s.isInt64ArrayCompatible = [](Context*, const void*,
                                                                                       uint32_t) { return 0; };
  s.getFloatArray = [](Context*, const void*, uint32_t) -> const float* { return nullptr; };
  s.getInt32Array = [](Context*, const void*, uint32_t) -> const int32_t* { return nullptr; };
  s.getInt64Array = [](Context*, const void*, uint32_t) -> const int64_t* { return nullptr; };
  return s;
}();

// ---- QE_IGlyph of a glyph

// The first alternate whose score is above every earlier one and above 0; without one, the first alternate.
const QeGlyphAlternate* bestAlternate(Context*, const void* item) {
  const Glyph* g = glyphOf(item);
  const QeGlyphAlternate* best = nullptr;
  float bestScore = 0;
  for (int32_t i = 0; i < g->alternateCount; ++i)
    if (g->alternates[i].score > bestScore) {
      best = &g->alternates[i];
      bestScore = best->score;
    }
  return best ? best : (g->alternateCount > 0 ? g->alternates : nullptr);
}
int32_t glyphParallelogram(Context* c, const void* item, QeParallelogram* out) {
  return items(c)->getItemParallelogram(c, item, reinterpret_cast<Parallelogram*>(out));
}
int32_t glyphHasLines(Context*, const void* item, uint8_t* out) {
  if (!out) return 0;
  *out = glyphOf(item)->hasLines;
  return 1;
}
int32_t glyphLines(Context*, const void* item, QeGlyphLines* out) {
  if (!out) return 0;
  *out = glyphOf(item)->lines;
  return glyphOf(item)->hasLines;
}
int32_t glyphAlternateCount(Context*, const void* item) { return glyphOf(item)->alternateCount; }
const QeGlyphAlternate* glyphAlternates(Context*, const void* item) { return glyphOf(item)->alternates; }
int32_t glyphHasSlices(Context*, const void* item, uint8_t* out) {
  if (!out) return 0;
  *out = glyphOf(item)->hasSlices;
  return 1;
}
int32_t glyphSlices(Context* c, const void* item, QeGlyphSlices* out) {
  if (!out || !glyphOf(item)->hasSlices) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  *out = glyphOf(item)->slices;
  return 1;
}

// The alternates of `source`, their labels in one buffer of this glyph's, each label followed by a zero byte.
int32_t setAlternates(Context* c, Glyph* g, const QeGlyphAlternate* source, int32_t count) {
  freeAlternates(c, g);
  if (count <= 0) return 1;
  uint64_t size = static_cast<uint64_t>(count);
  auto* records = static_cast<QeGlyphAlternate*>(
      services(c)->memory->allocateArray(c, sizeof(QeGlyphAlternate), static_cast<uint32_t>(count)));
  if (!records) return 0;
  for (int32_t i = 0; i < count; ++i) {
    records[i] = source[i];
    if (records[i].labelByteCount == 0xFFFFFFFFu)
      records[i].labelByteCount = records[i].label ? static_cast<uint32_t>(std::strlen(records[i].label)) : 0;
    if (!records[i].label) records[i].labelByteCount = 0;
    size += records[i].labelByteCount;
  }
  if (size > 0xFFFFFFFFu) {
    release(c, records);
    report(c, QE_LIMIT_EXCEEDED);
    return 0;
  }
  auto* buffer = static_cast<char*>(allocate(c, static_cast<uint32_t>(size)));
  if (!buffer) {
    release(c, records);
    return 0;
  }
  char* cursor = buffer;
  for (int32_t i = 0; i < count; ++i) {
    if (records[i].labelByteCount) std::memcpy(cursor, records[i].label, records[i].labelByteCount);
    records[i].label = cursor;
    cursor += records[i].labelByteCount;
    *cursor++ = 0;
  }
  g->alternates = records;
  g->labelBuffer = buffer;
  g->labelBufferSize = static_cast<uint32_t>(size);
  g->alternateCount = count;
  return 1;
}
int32_t copyAlternates(Context* c, void* item, const void* source) {
  const Glyph* s = glyphOf(source);
  return setAlternates(c, glyphOf(item), s->alternates, s->alternateCount);
}

const GlyphImpl kGlyphTable = {bestAlternate,   glyphParallelogram, glyphHasLines,  glyphLines,  glyphAlternateCount,
                               glyphAlternates, glyphHasSlices,     glyphSlices,    copyAlternates};

const void* glyphInterface(Context*, int32_t id) {
  if (id == QE_IGlyph) return &kGlyphTable;
  if (id == QE_ZOreStroke) return &kGlyphStroke;
  return nullptr;
}

// ---- construction

struct Form {
  _qeReference* character = nullptr;
  const QeGlyphAlternate* alternates = nullptr;
  int32_t alternateCount = 0;
  QeParallelogram box{};
  const char* unitBytes = nullptr;
  int32_t unitByteCount = 0;
  const char* storedUnit = nullptr;
  const InkSegment* mapping = nullptr;
  uint32_t mappingCount = 0;
  bool stored = false;
  int64_t timestamp = -1;
};

QeParallelogram fromExtent(const _qeExtent& e) { return {e.xMin, e.yMin, e.xMax - e.xMin, 0, 0, e.yMax - e.yMin}; }

template <typename Block>
void binding(const void* parameters, Form* f) {
  const auto* b = static_cast<const Block*>(parameters);
  f->character = b->character;
  f->unitBytes = b->unitBytes;
  f->unitByteCount = b->unitByteCount;
}

bool readForm(Context* c, Glyph* g, const void* p, int32_t size, Form* f) {
  if (!p) size = -1;
  if (size == static_cast<int32_t>(sizeof(QeGlyphExtentParameters))) {
    binding<QeGlyphExtentParameters>(p, f);
    f->box = fromExtent(static_cast<const QeGlyphExtentParameters*>(p)->extent);
  } else if (size == static_cast<int32_t>(sizeof(QeGlyphParameters))) {
    binding<QeGlyphParameters>(p, f);
    f->box = static_cast<const QeGlyphParameters*>(p)->parallelogram;
  } else if (size == static_cast<int32_t>(sizeof(QeGlyphLinesParameters))) {
    binding<QeGlyphLinesParameters>(p, f);
    f->box = static_cast<const QeGlyphLinesParameters*>(p)->parallelogram;
    g->hasLines = 1;
    g->lines = static_cast<const QeGlyphLinesParameters*>(p)->lines;
  } else if (size == static_cast<int32_t>(sizeof(QeGlyphSlicesParameters))) {
    binding<QeGlyphSlicesParameters>(p, f);
    f->box = static_cast<const QeGlyphSlicesParameters*>(p)->parallelogram;
    g->hasSlices = 1;
    g->slices = static_cast<const QeGlyphSlicesParameters*>(p)->slices;
  } else if (size == static_cast<int32_t>(sizeof(QeGlyphLinesSlicesParameters))) {
    const auto* b = static_cast<const QeGlyphLinesSlicesParameters*>(p);
    binding<QeGlyphLinesSlicesParameters>(p, f);
    f->box = b->parallelogram;
    g->hasLines = g->hasSlices = 1;
    g->lines = b->lines;
    g->slices = b->slices;
  } else if (size == static_cast<int32_t>(sizeof(QeGlyphStoredParameters))) {
    const auto* b = static_cast<const QeGlyphStoredParameters*>(p);
    f->stored = true;
    f->timestamp = b->timestamp;
    f->alternates = b->alternates;
    f->alternateCount = b->alternates ? b->alternateCount : 0;
    f->box = b->parallelogram;
    g->hasLines = b->hasLines ? 1 : 0;
    if (g->hasLines) g->lines = b->lines;
    g->hasSlices = b->hasSlices ? 1 : 0;
    if (g->hasSlices) g->slices = b->slices;
    f->storedUnit = b->unit;
    f->mapping = b->mapping;
    f->mappingCount = b->mappingCount;
  } else {
    report(c, QE_NO_SUCH_CONSTRUCTOR);  // a size of no form is refused with a report
    return false;
  }
  return true;
}

// The alternates of an input character, read through its own methods.
bool characterAlternates(Context* c, Glyph* g, _qeReference* reference) {
  void* character = services(c)->references->resolveReference(c, reference);
  if (!character) return false;
  if (!isA(c, character, QE_InputCharacter)) {
    report(c, QE_INVALID_OBJECT);
    return false;
  }
  const auto* methods = methodsOf<QeInputAlternatesMethods>(character);
  const int32_t count = methods->getAlternateCount(c, character);
  if (count <= 0) return true;
  auto* records = static_cast<QeGlyphAlternate*>(
      services(c)->memory->allocateArray(c, sizeof(QeGlyphAlternate), static_cast<uint32_t>(count)));
  if (!records) return false;
  bool ok = true;
  for (int32_t i = 0; ok && i < count; ++i) {
    const char* label = nullptr;
    int32_t bytes = 0;
    float score = 0;
    ok = methods->getAlternate(c, character, i, &label, &bytes, &score) != 0;
    records[i] = {label, bytes < 0 ? 0u : static_cast<uint32_t>(bytes), score};
  }
  ok = ok && setAlternates(c, g, records, count);
  release(c, records);
  return ok;
}

bool setOrigin(Context* c, Glyph* g, const InkSegment* segments, uint32_t count) {
  if (!segments || !count) return true;
  auto* origin = static_cast<IntervalList*>(allocate(c, sizeof(IntervalList)));
  if (!origin) return false;
  initIntervals(origin);
  g->origin = origin;
  return appendIntervals(c, origin, segments, count) != 0;
}

void invalid(Context* c, const char* message) {
  services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "%s", message);
}

int32_t glyphConstruct(Context* c, void* object, const void* parameters, int32_t size) {
  Glyph* g = glyphOf(object);
  g->inner = nullptr;
  g->alternates = nullptr;
  g->labelBuffer = nullptr;
  g->labelBufferSize = 0;
  g->alternateCount = 0;
  g->hasLines = g->hasSlices = 0;
  g->lines = {};
  g->slices = {};
  g->origin = nullptr;
  if (!constructItem(c, object)) return 0;
  Form f;
  char* unit = nullptr;
  bool ok = readForm(c, g, parameters, size, &f);
  if (ok && f.timestamp == -1) f.timestamp = services(c)->clock->currentTime(c);
  if (ok && f.unitBytes) ok = (unit = importUnitText(c, f.unitBytes, f.unitByteCount)) != nullptr;
  if (ok && f.storedUnit) ok = (unit = duplicateText(c, f.storedUnit)) != nullptr;
  ok = ok && setOrigin(c, g, f.mapping, f.mappingCount);
  ok = ok && (f.stored || characterAlternates(c, g, f.character));
  bool linesBad = false;
  if (ok && g->hasLines)
    linesBad = !isFinite(g->lines.values[0]) || !isFinite(g->lines.values[1]) || g->lines.values[1] < 0;
  if (ok && linesBad) invalid(c, "lines have float values that are invalid");
  if (ok && g->hasSlices)
    for (float v : g->slices.values)
      if (!isFinite(v)) {
        invalid(c, "slices have float values that are invalid");
        ok = false;
        break;
      }
  ok = ok && !linesBad;
  const QeParallelogram& p = f.box;
  const float corners[8] = {p.x, p.y, p.x + p.ux, p.y + p.uy, p.x + p.ux + p.vx, p.y + p.uy + p.vy, p.x + p.vx,
                            p.y + p.vy};
  if (ok) {
    auto* format = static_cast<StrokeFormat*>(hold(c, makeXYFormat(c, unit)));
    if (format) {
      g->inner = hold(c, items(c)->createItem(c, 0, format, 4, f.timestamp, nullptr));
      drop(c, format);
    }
    ok = g->inner != nullptr;
  }
  if (ok) {
    SampleBlock* block = itemMethods(g->inner)->getSampleBlock(c, g->inner);
    for (uint32_t i = 0; i < 4; ++i) {
      blocks(c)->setValueFromFloat(c, block, 0, i, corners[2 * i]);
      blocks(c)->setValueFromFloat(c, block, 1, i, corners[2 * i + 1]);
    }
    for (float v : corners)
      if (!isFinite(v)) {
        invalid(c, "glyph has invalid bounds");
        ok = false;
        break;
      }
  }
  if (ok && f.stored) ok = setAlternates(c, g, f.alternates, f.alternateCount) != 0;
  release(c, unit);
  if (!ok) glyphDestroy(c, object);
  return ok ? 1 : 0;
}

uint32_t glyphSize() { return sizeof(Glyph); }
const QeConstructorTable kGlyphConstructors = {nullptr, nullptr, glyphConstruct, nullptr};

// ---- IGlyph of other items: a transformed glyph answers from its source glyph, anything else is empty

const void* glyphBehind(Context* c, const void* item) {
  if (typeOf(c, item) != QE_InkItemKind3148) return nullptr;
  const void* source = static_cast<const TransformedItem*>(item)->source;
  return typeOf(c, source) == QE_Glyph ? source : nullptr;
}
const QeGlyphAlternate* itemBest(Context* c, const void* i) {
  const void* g = glyphBehind(c, i);
  return g ? bestAlternate(c, g) : nullptr;
}
int32_t itemHasLines(Context* c, const void* i, uint8_t* out) {
  const void* g = glyphBehind(c, i);
  return g ? glyphHasLines(c, g, out) : 0;
}
int32_t itemLines(Context* c, const void* i, QeGlyphLines* out) {
  const void* g = glyphBehind(c, i);
  return g ? glyphLines(c, g, out) : 0;
}
int32_t itemAlternateCount(Context* c, const void* i) {
  const void* g = glyphBehind(c, i);
  return g ? glyphAlternateCount(c, g) : -1;
}
const QeGlyphAlternate* itemAlternates(Context* c, const void* i) {
  const void* g = glyphBehind(c, i);
  return g ? glyphAlternates(c, g) : nullptr;
}
int32_t itemHasSlices(Context* c, const void* i, uint8_t* out) {
  const void* g = glyphBehind(c, i);
  return g ? glyphHasSlices(c, g, out) : 0;
}
int32_t itemSlices(Context* c, const void* i, QeGlyphSlices* out) {
  const void* g = glyphBehind(c, i);
  return g ? glyphSlices(c, g, out) : 0;
}

}  // namespace

const GlyphImpl kItemGlyphForwarding = {itemBest,           glyphParallelogram, itemHasLines,  itemLines, itemAlternateCount,
                                        itemAlternates,     itemHasSlices,      itemSlices,    nullptr};

// A copy made through the stored form: the same corners, alternates, metrics and unit.
void* copyGlyph(Context* c, void* item, int32_t copyMapping) {
  const Glyph* g = glyphOf(item);
  QeGlyphStoredParameters block = {};
  block.timestamp = kInnerStrokeForwarding.getTimestamp(c, item);
  block.alternateCount = g->alternateCount;
  block.alternates = g->alternates;
  items(c)->getItemParallelogram(c, item, reinterpret_cast<Parallelogram*>(&block.parallelogram));
  block.hasLines = g->hasLines;
  block.lines = g->lines;
  const auto* format = static_cast<const StrokeFormat*>(kInnerStrokeForwarding.getFormat(c, item, nullptr));
  block.unit = format->channelCount ? format->channels[0]->unit : nullptr;
  if (copyMapping && g->origin) {
    block.mapping = g->origin->segments;
    block.mappingCount = g->origin->count;
  }
  block.hasSlices = g->hasSlices;
  block.slices = g->slices;
  return services(c)->types->createObjectWithParams(c, QE_Glyph, &block, sizeof block);
}

// A glyph from a derived view of one: the view's corners with the glyph's labels and metrics.
void* copyGlyphView(Context* c, void* view, const void* glyph, const char* unit, int32_t copyMapping) {
  const Glyph* g = glyphOf(glyph);
  QeGlyphStoredParameters block = {};
  block.timestamp = kInnerStrokeForwarding.getTimestamp(c, glyph);
  block.alternateCount = g->alternateCount;
  block.alternates = g->alternates;
  if (!items(c)->getItemParallelogram(c, view, reinterpret_cast<Parallelogram*>(&block.parallelogram))) {
    report(c, QE_INVALID_STATE);
    return nullptr;
  }
  block.hasLines = g->hasLines;
  block.lines = g->lines;
  block.unit = unit;
  if (copyMapping && g->origin) {
    block.mapping = g->origin->segments;
    block.mappingCount = g->origin->count;
  }
  block.hasSlices = g->hasSlices;
  block.slices = g->slices;
  return services(c)->types->createObjectWithParams(c, QE_Glyph, &block, sizeof block);
}

void scaleGlyph(Context* c, void* item, double fx, double fy) {
  void* inner = glyphOf(item)->inner;
  SampleBlock* block = itemMethods(inner)->getSampleBlock(c, inner);
  const float x = static_cast<float>(fx), y = static_cast<float>(fy);
  for (uint32_t i = 0; i < block->sampleCount; ++i) {
    blocks(c)->setValueFromFloat(c, block, 0, i, blocks(c)->getValueAsFloat(c, block, 0, i) * x);
    blocks(c)->setValueFromFloat(c, block, 1, i, blocks(c)->getValueAsFloat(c, block, 1, i) * y);
  }
}

int32_t glyphsEqual(Context* c, const void* a, const void* b) {
  const Glyph *x = glyphOf(a), *y = glyphOf(b);
  if (!items(c)->itemsEqual(c, x->inner, y->inner) || x->alternateCount != y->alternateCount ||
      x->hasLines != y->hasLines)
    return 0;
  for (int32_t i = 0; i < x->alternateCount; ++i) {
    const QeGlyphAlternate &p = x->alternates[i], &q = y->alternates[i];
    if (p.labelByteCount != q.labelByteCount || p.score != q.score ||
        std::memcmp(p.label, q.label, p.labelByteCount) != 0)
      return 0;
  }
  return !x->hasLines || std::memcmp(&x->lines, &y->lines, sizeof x->lines) == 0;
}

const QeClassRecord kGlyphClass = {glyphSize, &kGlyphMethods, &kGlyphConstructors, glyphInterface, nullptr, nullptr};

}  // namespace ink
