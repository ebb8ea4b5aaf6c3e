// The line primitive: two end points with a decoration each, kept as the two samples of a point item that
// answers almost every item question, and optionally the ink the line was recognised from.
#include "intervals.h"
#include "tables.h"

namespace ink {

void* copyLine(Context* context, void* line, int32_t copyMapping);

// Every QE_ZOreStroke operation of an item that keeps its samples in an inner item, answered by that item.
namespace {
const void* innerOf(const void* item) { return static_cast<const InnerStrokeItem*>(item)->inner; }
const StrokeImpl& inner(const void* item) { return itemMethods(innerOf(item))->stroke; }
}  // namespace
const StrokeImpl kInnerStrokeForwarding = {
    [](Context* c, const void* i, uint8_t* owned) { return inner(i).getFormat(c, innerOf(i), owned); },
    [](Context* c, const void* i) { return inner(i).getTimestamp(c, innerOf(i)); },
    [](Context* c, const void* i) { return inner(i).isFirstPointIncluded(c, innerOf(i)); },
    [](Context* c, const void* i) { return inner(i).isLastPointIncluded(c, innerOf(i)); },
    [](Context* c, const void* i) { return inner(i).isFirstPointPenDown(c, innerOf(i)); },
    [](Context* c, const void* i) { return inner(i).isLastPointPenUp(c, innerOf(i)); },
    [](Context* c, const void* i) { return inner(i).getSampleCount(c, innerOf(i)); },
    [](Context* c, const void* i) { return inner(i).isPointArrayCompatible(c, innerOf(i)); },
    [](Context* c, const void* i) { return inner(i).getPointArray(c, innerOf(i)); },
    [](Context* c, const void* i, uint32_t first, uint32_t n, QeInkPoint* out) {
      return inner(i).getPoints(c, innerOf(i), first, n, out);
    },
    [](Context* c, const void* i, uint32_t ch) { return inner(i).isFloatArrayCompatible(c, innerOf(i), ch); },
    [](Context* c, const void* i, uint32_t ch) { return inner(i).getFloatArray(c, innerOf(i), ch); },
    [](Context* c, const void* i, uint32_t ch, uint32_t first, uint32_t n, float* out, uint32_t stride) {
      return inner(i).getValuesAsFloat(c, innerOf(i), ch, first, n, out, stride);
    },
    [](Context* c, const void* i, uint32_t ch) { return inner(i).isInt32ArrayCompatible(c, innerOf(i), ch); },
    [](Context* c, const void* i, uint32_t ch) { return inner(i).getInt32Array(c, innerOf(i), ch); },
    [](Context* c, const void* i, uint32_t ch, uint32_t first, uint32_t n, int32_t* out, uint32_t stride) {
      return inner(i).getValuesAsInt32(c, innerOf(i), ch, first, n, out, stride);
    },
    [](Context* c, const void* i, uint32_t ch) { return inner(i).isInt64ArrayCompatible(c, innerOf(i), ch); },
    [](Context* c, const void* i, uint32_t ch) { return inner(i).getInt64Array(c, innerOf(i), ch); },
    [](Context* c, const void* i, uint32_t ch, uint32_t first, uint32_t n, int64_t* out, uint32_t stride) {
      return inner(i).getValuesAsInt64(c, innerOf(i), ch, first, n, out, stride);
    },
};

namespace {

LinePrimitive* line(void* item) { return static_cast<LinePrimitive*>(item); }
const LinePrimitive* line(const void* item) { return static_cast<const LinePrimitive*>(item); }
const void* pointsOf(const void* item) { return line(item)->pointItem; }
const StrokeImpl& points(const void* item) { return itemMethods(pointsOf(item))->stroke; }

void lineDestroy(Context* context, void* object) {
  LinePrimitive* item = line(object);
  drop(context, item->pointItem);
  item->pointItem = nullptr;
  if (item->mapping) {
    freeIntervals(context, item->mapping);
    release(context, item->mapping);
    item->mapping = nullptr;
  }
  destroyItem(context, object);
}

// ---- item methods: the point item answers, except for the source, the range, the mapping and the count

SampleBlock* lineBlock(Context* context, const void* item) {
  return itemMethods(pointsOf(item))->getSampleBlock(context, pointsOf(item));
}
int64_t lineSampleTimestamp(Context* context, const void* item, uint32_t i) {
  return itemMethods(pointsOf(item))->getSampleTimestamp(context, pointsOf(item), i);
}
void* lineSource(Context*, void* item) { return item; }
void lineMapRange(Context*, const void*, QeInkItemRange* range) {
  if (range->lastPoint == 0xFFFFFFFFu) range->lastPoint = 1;
}
const double* lineTransform(Context* context, const void* item) {
  return itemMethods(pointsOf(item))->getTransform(context, pointsOf(item));
}
uint32_t lineMapping(Context*, const void* item, const void** out) {
  const IntervalList* mapping = line(item)->mapping;
  if (!mapping || !mapping->count) return 0;
  if (out) *out = mapping->segments;
  return mapping->count;
}
void* lineReplaceFormat(Context* context, void* item, void* format, int32_t take, uint8_t* previous) {
  void* p = line(item)->pointItem;
  return itemMethods(p)->replaceFormat(context, p, format, take, previous);
}

const ItemMethods kLineMethods = {
    lineDestroy,   descriptorAt(kLinePrimitiveIndex), lineBlock,         lineSampleTimestamp, lineSource,
    lineMapRange,  lineTransform,                     lineMapping,       lineReplaceFormat,   kInnerStrokeForwarding,
};

// ---- QE_IPrimitive

int32_t lineData(Context* context, const void* item, void* out, int32_t size) {
  if (size != 16) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  std::memcpy(out, line(item)->segment, 16);
  return 1;
}
uint32_t lineFirstDecoration(Context*, const void* item) { return line(item)->firstDecoration; }
uint32_t lineLastDecoration(Context*, const void* item) { return line(item)->lastDecoration; }
// The direction in which the line leaves through that end.
int32_t angle(float x, float y, float* out) {
  if (!out) return 0;
  *out = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
  return 1;
}
int32_t lineFirstAngle(Context*, const void* item, float* out) {
  const float* s = line(item)->segment;
  return angle(s[0] - s[2], s[1] - s[3], out);
}
int32_t lineLastAngle(Context*, const void* item, float* out) {
  const float* s = line(item)->segment;
  return angle(s[2] - s[0], s[3] - s[1], out);
}
const PrimitiveImpl kLinePrimitive = {lineData, lineFirstDecoration, lineFirstAngle, lineLastDecoration,
                                      lineLastAngle};

const void* lineInterface(Context*, int32_t id) {
  if (id == QE_IPrimitive) return &kLinePrimitive;
  if (id == QE_ZOreStroke) return &kLineMethods.stroke;
  return nullptr;
}

// ---- construction

bool setMapping(Context* context, LinePrimitive* item, const InkSegment* segments, uint32_t count) {
  if (!segments || !count) return true;
  auto* mapping = static_cast<IntervalList*>(allocate(context, sizeof(IntervalList)));
  if (!mapping) return false;
  initIntervals(mapping);
  item->mapping = mapping;
  return appendIntervals(context, mapping, segments, count) != 0;
}

int32_t lineConstruct(Context* context, void* object, const void* parameters, int32_t size) {
  LinePrimitive* item = line(object);
  item->pointItem = nullptr;
  item->mapping = nullptr;
  if (!constructItem(context, object)) return 0;
  if (!parameters) size = -1;
  int64_t timestamp = 0;
  char* unit = nullptr;
  bool ok = true;
  if (size == static_cast<int32_t>(sizeof(QeLinePrimitiveStoredParameters))) {
    const auto* block = static_cast<const QeLinePrimitiveStoredParameters*>(parameters);
    if (!block->segment) {
      report(context, QE_INVALID_USER_BUFFER);
      ok = false;
    } else {
      timestamp = block->timestamp;
      std::memcpy(item->segment, block->segment, sizeof item->segment);
      item->firstDecoration = block->firstDecoration;
      item->lastDecoration = block->lastDecoration;
      if (block->unit) ok = (unit = duplicateText(context, block->unit)) != nullptr;
      ok = ok && setMapping(context, item, block->mapping, block->mappingCount);
    }
  } else if (size == static_cast<int32_t>(sizeof(QeLinePrimitiveParameters))) {
    const auto* block = static_cast<const QeLinePrimitiveParameters*>(parameters);
    timestamp = services(context)->clock->currentTime(context);
    const float segment[4] = {block->x1, block->y1, block->x2, block->y2};
    std::memcpy(item->segment, segment, sizeof segment);
    item->firstDecoration = block->firstDecoration;
    item->lastDecoration = block->lastDecoration;
    // A unit text that cannot be read makes a line without a unit.
    // A unit text that cannot be read makes a line without a unit; running out of memory is a failure.
    if (block->unitBytes) {
      const int32_t saved = services(context)->memory->exchangeError(context, 0);
      unit = importUnitText(context, block->unitBytes, block->unitByteCount);
      const int32_t code = services(context)->memory->exchangeError(context, saved);
      if (!unit && code == QE_OUT_OF_MEMORY) {
        report(context, code);
        ok = false;
      }
    }
  } else {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    ok = false;
  }
  if (ok)
    for (float v : item->segment)
      if (!isFinite(v)) {
        report(context, QE_INVALID_ARGUMENT);
        ok = false;
        break;
      }
  // Held while the point item is made: a point item that fails to set up lets go of it again.
  auto* format = static_cast<StrokeFormat*>(hold(context, ok ? makeXYFormat(context, unit) : nullptr));
  release(context, unit);
  if (format) {
    item->pointItem = hold(context, items(context)->createItem(context, 0, format, 2, timestamp, nullptr));
    drop(context, format);
  }
  if (!item->pointItem) {
    lineDestroy(context, object);
    return 0;
  }
  SampleBlock* block = itemMethods(item->pointItem)->getSampleBlock(context, item->pointItem);
  for (uint32_t i = 0; i < 2; ++i) {
    blocks(context)->setValueFromFloat(context, block, 0, i, item->segment[2 * i]);
    blocks(context)->setValueFromFloat(context, block, 1, i, item->segment[2 * i + 1]);
  }
  return 1;
}

uint32_t lineSize() { return sizeof(LinePrimitive); }
const QeConstructorTable kLineConstructors = {nullptr, nullptr, lineConstruct, nullptr};

}  // namespace

// A copy made from the line's own values, with its mapping when asked.
void* copyLine(Context* context, void* object, int32_t copyMapping) {
  const LinePrimitive* item = line(object);
  const StrokeFormat* format = static_cast<const StrokeFormat*>(points(object).getFormat(context, item->pointItem, nullptr));
  const bool mapped = copyMapping && item->mapping;
  const QeLinePrimitiveStoredParameters block = {points(object).getTimestamp(context, item->pointItem),
                                                 item->segment,
                                                 item->firstDecoration,
                                                 item->lastDecoration,
                                                 format->channelCount ? format->channels[0]->unit : nullptr,
                                                 mapped ? item->mapping->segments : nullptr,
                                                 mapped ? item->mapping->count : 0u,
                                                 {0, 0}};
  return services(context)->types->createObjectWithParams(context, QE_LinePrimitive, &block, sizeof block);
}

// The end points in another unit: the segment and the point item's samples alike, so they keep agreeing.
void scaleLine(Context* context, void* object, double fx, double fy) {
  LinePrimitive* item = line(object);
  item->segment[0] *= static_cast<float>(fx);
  item->segment[2] *= static_cast<float>(fx);
  item->segment[1] *= static_cast<float>(fy);
  item->segment[3] *= static_cast<float>(fy);
  SampleBlock* block = itemMethods(item->pointItem)->getSampleBlock(context, item->pointItem);
  for (uint32_t i = 0; i < 2; ++i) {
    blocks(context)->setValueFromFloat(context, block, 0, i, item->segment[2 * i]);
    blocks(context)->setValueFromFloat(context, block, 1, i, item->segment[2 * i + 1]);
  }
}

int32_t linesEqual(Context* context, const void* a, const void* b) {
  const LinePrimitive *x = line(a), *y = line(b);
  return items(context)->itemsEqual(context, x->pointItem, y->pointItem) &&
         x->firstDecoration == y->firstDecoration && x->lastDecoration == y->lastDecoration &&
         std::memcmp(x->segment, y->segment, sizeof x->segment) == 0;
}

const QeClassRecord kLinePrimitiveClass = {lineSize, &kLineMethods, &kLineConstructors, lineInterface, nullptr,
                                           nullptr};

}  // namespace ink
