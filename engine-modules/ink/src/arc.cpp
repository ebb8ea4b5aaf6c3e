// The arc primitive: an elliptic arc with a decoration at each end, kept exactly and, flattened into a polyline,
// as the samples of an inner stroke that answers every sample question.
#include <initializer_list>

#include "intervals.h"
#include "path_geometry.h"
#include "tables.h"

namespace ink {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kTwoPiF = 6.2831855f;

ArcPrimitive* arcItem(void* item) { return static_cast<ArcPrimitive*>(item); }
const ArcPrimitive* arcItem(const void* item) { return static_cast<const ArcPrimitive*>(item); }
const void* innerOf(const void* item) { return arcItem(item)->inner; }

void arcDestroy(Context* context, void* object) {
  ArcPrimitive* item = arcItem(object);
  drop(context, item->inner);
  item->inner = nullptr;
  if (item->origin) {
    freeIntervals(context, item->origin);
    release(context, item->origin);
    item->origin = nullptr;
  }
  destroyItem(context, object);
}

SampleBlock* arcBlock(Context* c, const void* i) { return itemMethods(innerOf(i))->getSampleBlock(c, innerOf(i)); }
int64_t arcSampleTimestamp(Context* c, const void* i, uint32_t n) {
  return itemMethods(innerOf(i))->getSampleTimestamp(c, innerOf(i), n);
}
void* arcSource(Context*, void* item) { return item; }
void arcMapRange(Context* c, const void* i, QeInkItemRange* r) {
  itemMethods(innerOf(i))->mapRangeToSource(c, innerOf(i), r);
}
const double* arcTransform(Context* c, const void* i) { return itemMethods(innerOf(i))->getTransform(c, innerOf(i)); }
uint32_t arcMapping(Context*, const void* item, const void** out) {
  const IntervalList* origin = arcItem(item)->origin;
  if (!origin || !origin->count) return 0;
  if (out) *out = origin->segments;
  return origin->count;
}
void* arcReplaceFormat(Context* c, void* i, void* format, int32_t take, uint8_t* previous) {
  void* inner = arcItem(i)->inner;
  return itemMethods(inner)->replaceFormat(c, inner, format, take, previous);
}

const ItemMethods kArcMethods = {
    arcDestroy,  descriptorAt(kArcPrimitiveIndex), arcBlock,   arcSampleTimestamp, arcSource,
    arcMapRange, arcTransform,                     arcMapping, arcReplaceFormat,   kInnerStrokeForwarding,
};

// ---- QE_IPrimitive

void endpointForm(const CenterEllipticArc& a, QeEndpointEllipticArc* out) {
  double x, y;
  pointOnArc(a, a.startAngle, &x, &y);
  out->x1 = static_cast<float>(x);
  out->y1 = static_cast<float>(y);
  pointOnArc(a, static_cast<double>(a.startAngle + a.sweepAngle), &x, &y);
  out->x2 = static_cast<float>(x);
  out->y2 = static_cast<float>(y);
  out->rx = a.rx;
  out->ry = a.ry;
  out->phi = a.phi;
  out->largeArc = std::fabs(static_cast<double>(a.sweepAngle)) > kPi ? 1 : 0;
  out->sweep = a.sweepAngle >= 0 ? 1 : 0;
}

int32_t arcData(Context* context, const void* item, void* out, int32_t size) {
  if (size != 28 && size != 36) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (size == 28) {
    std::memcpy(out, &arcItem(item)->arc, 28);
  } else {
    QeEndpointEllipticArc e;
    endpointForm(arcItem(item)->arc, &e);
    std::memcpy(out, &e, sizeof e);
  }
  return 1;
}
uint32_t arcFirstDecoration(Context*, const void* item) { return arcItem(item)->firstDecoration; }
uint32_t arcLastDecoration(Context*, const void* item) { return arcItem(item)->lastDecoration; }
// The direction of travel along the polyline at that end.
int32_t polylineAngle(Context* context, const void* item, bool first, float* out) {
  const void* inner = innerOf(item);
  const StrokeImpl& s = itemMethods(inner)->stroke;
  const uint32_t n = s.getSampleCount(context, inner);
  if (!out || n < 2) return 0;
  QeInkPoint p[2];
  s.getPoints(context, inner, first ? 0 : n - 2, 2, p);
  *out = static_cast<float>(std::atan2(static_cast<double>(p[1].y - p[0].y), static_cast<double>(p[1].x - p[0].x)));
  return 1;
}
int32_t arcFirstAngle(Context* c, const void* i, float* out) { return polylineAngle(c, i, true, out); }
int32_t arcLastAngle(Context* c, const void* i, float* out) { return polylineAngle(c, i, false, out); }
const PrimitiveImpl kArcPrimitive = {arcData, arcFirstDecoration, arcFirstAngle, arcLastDecoration, arcLastAngle};

const void* arcInterface(Context*, int32_t id) {
  if (id == QE_IPrimitive) return &kArcPrimitive;
  if (id == QE_ZOreStroke) return &kArcMethods.stroke;
  return nullptr;
}

// ---- construction

// The same points with phi in (-pi/2, pi/2], the start in (-2pi, 2pi) and the sweep within [-2pi, 2pi].
void normalise(CenterEllipticArc* a) {
  double start = a->startAngle;
  if (a->phi >= 1.5707964f || a->phi <= -1.5707964f) {
    double r = std::fmod(static_cast<double>(a->phi), kTwoPi);
    if (r > kPi) r -= kTwoPi;
    if (r < -kPi) r += kTwoPi;
    if (r > kPi / 2) {
      r -= kPi;
      start += kPi;
    } else if (r <= -kPi / 2) {
      r += kPi;
      start += kPi;
    }
    a->phi = static_cast<float>(r);
  }
  start = std::fmod(start, kTwoPi);
  a->startAngle = std::fabs(start) < 0.0001 ? 0.0f : static_cast<float>(start);
  const double sweep = a->sweepAngle;
  if (sweep > kTwoPi || std::fabs(sweep - kTwoPi) < 0.0001) a->sweepAngle = kTwoPiF;
  if (sweep < -kTwoPi || std::fabs(sweep + kTwoPi) < 0.0001) a->sweepAngle = -kTwoPiF;
}

bool allFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!isFinite(v)) return false;
  return true;
}

// The arc as a polyline within 0.001 (squared) of it, in the inner stroke's samples.
void* flattenedStroke(Context* context, const CenterEllipticArc& arc, StrokeFormat* format, int64_t timestamp) {
  PolylineBuffer polyline;
  const GeometryBase* g = paths(context);
  g->polylineBuffer->init(context, &polyline);
  FlatteningAdapter adapter = {&g->polylineBuffer->commands, &polyline, 0.001, 0, 0, {0, 0}, {}, {}};
  void* stroke = nullptr;
  if (g->flatteningAdapter->moveTo(context, &adapter, 0, 0) && g->flatteningAdapter->centreArc(context, &adapter, &arc) &&
      polyline.subpathCount) {
    const uint32_t n = polyline.subpathEnds[0];
    stroke = items(context)->createItem(context, 0, format, n, timestamp, nullptr);
    if (stroke) {
      SampleBlock* block = itemMethods(stroke)->getSampleBlock(context, stroke);
      for (uint32_t i = 0; i < n; ++i) {
        blocks(context)->setValueFromFloat(context, block, 0, i, polyline.points[i].x);
        blocks(context)->setValueFromFloat(context, block, 1, i, polyline.points[i].y);
      }
    }
  } else if (!errorCode(context)) {
    report(context, QE_OUT_OF_MEMORY);
  }
  g->polylineBuffer->free(context, &polyline);
  return stroke;
}

bool setOrigin(Context* context, ArcPrimitive* item, const InkSegment* segments, uint32_t count) {
  if (!segments || !count) return true;
  auto* origin = static_cast<IntervalList*>(allocate(context, sizeof(IntervalList)));
  if (!origin) return false;
  initIntervals(origin);
  item->origin = origin;
  return appendIntervals(context, origin, segments, count) != 0;
}

// A unit text that cannot be read makes an arc without a unit; running out of memory is a failure.
bool bindingUnit(Context* context, const char* bytes, int32_t count, char** unit) {
  if (!bytes) return true;
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  *unit = importUnitText(context, bytes, count);
  const int32_t code = services(context)->memory->exchangeError(context, saved);
  if (*unit || code != QE_OUT_OF_MEMORY) return true;
  report(context, code);
  return false;
}

int32_t arcConstruct(Context* context, void* object, const void* parameters, int32_t size) {
  ArcPrimitive* item = arcItem(object);
  item->inner = nullptr;
  item->origin = nullptr;
  if (!constructItem(context, object)) return 0;
  if (!parameters) size = -1;
  int64_t timestamp = -1;
  char* unit = nullptr;
  bool ok = true;
  bool endpoint = false;
  QeEndpointEllipticArc e{};
  CenterEllipticArc& a = item->arc;
  const InkSegment* mapping = nullptr;
  uint32_t mappingCount = 0;
  const char* storedUnit = nullptr;
  if (size == static_cast<int32_t>(sizeof(QeArcPrimitiveParameters))) {
    const auto* b = static_cast<const QeArcPrimitiveParameters*>(parameters);
    std::memcpy(&a, &b->arc, sizeof a);
    item->firstDecoration = b->firstDecoration;
    item->lastDecoration = b->lastDecoration;
    ok = bindingUnit(context, b->unitBytes, b->unitByteCount, &unit);
  } else if (size == static_cast<int32_t>(sizeof(QeArcPrimitiveEndpointParameters))) {
    const auto* b = static_cast<const QeArcPrimitiveEndpointParameters*>(parameters);
    e = b->arc;
    endpoint = true;
    item->firstDecoration = b->firstDecoration;
    item->lastDecoration = b->lastDecoration;
    ok = bindingUnit(context, b->unitBytes, b->unitByteCount, &unit);
  } else if (size == static_cast<int32_t>(sizeof(QeArcPrimitiveStoredParameters))) {
    const auto* b = static_cast<const QeArcPrimitiveStoredParameters*>(parameters);
    timestamp = b->timestamp;
    std::memcpy(&a, &b->arc, sizeof a);
    item->firstDecoration = b->firstDecoration;
    item->lastDecoration = b->lastDecoration;
    storedUnit = b->unit;
    mapping = b->mapping;
    mappingCount = b->mappingCount;
  } else if (size == static_cast<int32_t>(sizeof(QeArcPrimitiveStoredEndpointParameters))) {
    const auto* b = static_cast<const QeArcPrimitiveStoredEndpointParameters*>(parameters);
    timestamp = b->timestamp;
    e = b->arc;
    endpoint = true;
    item->firstDecoration = b->firstDecoration;
    item->lastDecoration = b->lastDecoration;
    storedUnit = b->unit;
    mapping = b->mapping;
    mappingCount = b->mappingCount;
  } else {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    ok = false;
  }
  if (ok && storedUnit) ok = (unit = duplicateText(context, storedUnit)) != nullptr;
  // A new arc has no earlier samples to keep a time of: the reserved -1 takes the current time too.
  if (timestamp == -1) timestamp = services(context)->clock->currentTime(context);
  if (ok && endpoint) {
    // The conversion divides by the radii: they are checked first.
    if (!allFinite({e.x1, e.y1, e.x2, e.y2, e.rx, e.ry, e.phi}) || !(e.rx > 0) || !(e.ry > 0)) {
      report(context, QE_INVALID_ARGUMENT);
      ok = false;
    } else {
      const EndpointArcRecord record = {e.x1, e.y1, e.x2, e.y2, e.rx, e.ry, e.phi, static_cast<int32_t>(e.largeArc),
                                        static_cast<int32_t>(e.sweep)};
      endpointToCentre(record, &a);
    }
  }
  if (ok && !allFinite({a.cx, a.cy, a.rx, a.ry, a.phi, a.startAngle, a.sweepAngle})) {
    report(context, QE_INVALID_ARGUMENT);
    ok = false;
  }
  ok = ok && setOrigin(context, item, mapping, mappingCount);
  if (ok && (!(a.rx > 0) || !(a.ry > 0))) {
    report(context, QE_INVALID_ARGUMENT);
    ok = false;
  }
  if (ok) {
    normalise(&a);
    auto* format = static_cast<StrokeFormat*>(hold(context, makeXYFormat(context, unit)));
    if (format) {
      item->inner = hold(context, flattenedStroke(context, a, format, timestamp));
      drop(context, format);
    }
    ok = item->inner != nullptr;
  }
  release(context, unit);
  if (!ok) arcDestroy(context, object);
  return ok ? 1 : 0;
}

uint32_t arcSize() { return sizeof(ArcPrimitive); }
const QeConstructorTable kArcConstructors = {nullptr, nullptr, arcConstruct, nullptr};

}  // namespace

void* copyArc(Context* context, void* object, int32_t copyMapping) {
  const ArcPrimitive* item = arcItem(object);
  const StrokeFormat* format =
      static_cast<const StrokeFormat*>(kInnerStrokeForwarding.getFormat(context, object, nullptr));
  const bool mapped = copyMapping && item->origin;
  QeArcPrimitiveStoredParameters block = {};
  block.timestamp = kInnerStrokeForwarding.getTimestamp(context, object);
  std::memcpy(&block.arc, &item->arc, sizeof block.arc);
  block.firstDecoration = item->firstDecoration;
  block.lastDecoration = item->lastDecoration;
  block.unit = format->channelCount ? format->channels[0]->unit : nullptr;
  block.mapping = mapped ? item->origin->segments : nullptr;
  block.mappingCount = mapped ? item->origin->count : 0;
  return services(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &block, sizeof block);
}

// The arc in another unit: its values and its polyline alike.
void scaleArc(Context* context, void* object, double fx, double fy) {
  ArcPrimitive* item = arcItem(object);
  const float x = static_cast<float>(fx), y = static_cast<float>(fy);
  item->arc.cx *= x;
  item->arc.rx *= x;
  item->arc.cy *= y;
  item->arc.ry *= y;
  SampleBlock* block = itemMethods(item->inner)->getSampleBlock(context, item->inner);
  for (uint32_t i = 0; i < block->sampleCount; ++i) {
    blocks(context)->setValueFromFloat(context, block, 0, i, blocks(context)->getValueAsFloat(context, block, 0, i) * x);
    blocks(context)->setValueFromFloat(context, block, 1, i, blocks(context)->getValueAsFloat(context, block, 1, i) * y);
  }
}

int32_t arcsEqual(Context*, const void* a, const void* b) {
  const ArcPrimitive *x = arcItem(a), *y = arcItem(b);
  return std::memcmp(&x->arc, &y->arc, sizeof x->arc) == 0 && x->firstDecoration == y->firstDecoration &&
         x->lastDecoration == y->lastDecoration;
}

const QeClassRecord kArcPrimitiveClass = {arcSize, &kArcMethods, &kArcConstructors, arcInterface, nullptr, nullptr};

}  // namespace ink
