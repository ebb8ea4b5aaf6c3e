// Derived items (a sample range, a range with interpolated ends, a transformed copy of a range) and the item
// services that derive, copy, rebase, convert and transform items.
#include "geometry.h"
#include "tables.h"

namespace ink {
namespace {

// The three derived records start alike: the item part, then the held source.
struct DerivedHead {
  ItemBase base;
  void* source;
};
void* sourceOf(const void* item) { return static_cast<const DerivedHead*>(item)->source; }

const StrokeImpl& strokeOf(const void* item) { return itemMethods(item)->stroke; }
StrokeFormat* formatOf(Context* context, const void* item) {
  return static_cast<StrokeFormat*>(strokeOf(item).getFormat(context, item, nullptr));
}
SampleBlock* blockOf(Context* context, const void* item) { return itemMethods(item)->getSampleBlock(context, item); }
uint32_t countOf(Context* context, const void* item) { return strokeOf(item).getSampleCount(context, item); }
// What time values of channel c of the source's samples are read with.
int64_t sourceOffset(Context* context, const void* source, uint32_t c) {
  return timeOffset(formatOf(context, source), strokeOf(source).getTimestamp(context, source), c);
}
bool xyChannels(Context* context, const StrokeFormat* format, uint32_t* x, uint32_t* y) {
  return formatMethods(format)->lookupChannelByKind(context, format, QE_CHANNEL_X, x) &&
         formatMethods(format)->lookupChannelByKind(context, format, QE_CHANNEL_Y, y);
}

// A range in a source's positions: F <= L < n, fractions in [0, 1), and a fractional end needs a sample
// after it to interpolate towards.
bool validRange(Context* context, const QeInkItemRange& r, uint32_t n) {
  const bool ok = r.firstPoint <= r.lastPoint && r.lastPoint < n && r.firstFraction >= 0 && r.firstFraction < 1 &&
                  r.lastFraction >= 0 && r.lastFraction < 1 && (r.firstFraction == 0 || r.firstPoint + 1 < n) &&
                  (r.lastFraction == 0 || r.lastPoint + 1 < n);
  if (!ok) report(context, QE_INVALID_ARGUMENT);
  return ok;
}

// Interpolated time at source position (p, t), rounded.
int64_t timeBetween(Context* context, const void* source, uint32_t p, float t) {
  const double t0 = static_cast<double>(itemMethods(source)->getSampleTimestamp(context, source, p));
  const double t1 = static_cast<double>(itemMethods(source)->getSampleTimestamp(context, source, p + 1));
  return saturate<int64_t>(t0 + static_cast<double>(t) * (t1 - t0) + 0.5);
}

// Every channel of sample `at` of `out` := source samples p and p + 1, t of the way.
void interpolateSample(Context* context, const SampleBlock* from, SampleBlock* out, uint32_t at, uint32_t p, float t) {
  const SampleBlockOps* ops = blocks(context);
  for (uint32_t c = 0; c < from->layout->channelCount; ++c) {
    const float a = ops->getValueAsFloat(context, from, c, p);
    const float b = ops->getValueAsFloat(context, from, c, p + 1);
    ops->setValueFromFloat(context, out, c, at, a + (b - a) * t);
  }
}

void transformPoints(Context* context, SampleBlock* block, const StrokeFormat* format, const double* t) {
  uint32_t x, y;
  if (!xyChannels(context, format, &x, &y)) return;
  const TransformMatrix m = {t[0], t[1], t[2], t[3], t[4], t[5]};
  const SampleBlockOps* ops = blocks(context);
  for (uint32_t i = 0; i < block->sampleCount; ++i) {
    const float in[2] = {ops->getValueAsFloat(context, block, x, i), ops->getValueAsFloat(context, block, y, i)};
    float out[2];
    transforms(context)->mapPoints(context, &m, in, out, 1);
    ops->setValueFromFloat(context, block, x, i, out[0]);
    ops->setValueFromFloat(context, block, y, i, out[1]);
  }
}

// ---- what every derived item answers alike

SampleBlock* noBlock(Context*, const void*) { return nullptr; }
void* derivedSource(Context*, void* item) { return sourceOf(item); }
const double* noTransform(Context*, const void*) { return nullptr; }
uint32_t noMapping(Context*, const void*, const void**) { return 0; }
void* derivedReplaceFormat(Context* context, void* item, void* format, int32_t take, uint8_t* previous) {
  void* source = sourceOf(item);
  return itemMethods(source)->replaceFormat(context, source, format, take, previous);
}
void* derivedGetFormat(Context* context, const void* item, uint8_t* owned) {
  const void* source = sourceOf(item);
  return strokeOf(source).getFormat(context, source, owned);
}
int32_t no(Context*, const void*) { return 0; }
int32_t noChannel(Context*, const void*, uint32_t) { return 0; }
template <typename T>
const T* noArray(Context*, const void*, uint32_t) {
  return nullptr;
}

// ---- sample range item (3146)

const SampleRangeItem* sr(const void* item) { return static_cast<const SampleRangeItem*>(item); }

void sampleRangeDestroy(Context* context, void* object) {
  auto* item = static_cast<SampleRangeItem*>(object);
  drop(context, item->source);
  item->source = nullptr;
  destroyItem(context, object);
}
int32_t sampleRangeConstruct(Context* context, void* object) {
  if (!constructItem(context, object)) return 0;
  auto* item = static_cast<SampleRangeItem*>(object);
  item->source = nullptr;
  item->firstPoint = item->count = 0;
  item->firstInclusive = item->lastInclusive = 0;
  return 1;
}

int64_t srSampleTimestamp(Context* context, const void* item, uint32_t i) {
  return itemMethods(sr(item)->source)->getSampleTimestamp(context, sr(item)->source, sr(item)->firstPoint + i);
}
void srMapRange(Context* context, const void* item, QeInkItemRange* r) {
  const SampleRangeItem* d = sr(item);
  const uint32_t n = countOf(context, d->source);
  if (r->firstPoint == 0 && r->firstFraction == 0) r->firstInclusive = r->firstInclusive && d->firstInclusive;
  r->firstPoint += d->firstPoint;
  if (r->firstPoint == n - 1) {
    r->firstFraction = r->lastFraction;
    r->firstInclusive = r->firstInclusive && d->lastInclusive;
  }
  if (r->lastPoint == 0xFFFFFFFFu) {
    r->lastPoint = d->firstPoint + d->count - 1;
    r->lastInclusive = r->lastInclusive && d->lastInclusive;
  } else {
    r->lastPoint += d->firstPoint;
  }
}
int64_t srTimestamp(Context* context, const void* item) { return srSampleTimestamp(context, item, 0); }
int32_t srFirstIncluded(Context*, const void* item) { return sr(item)->firstInclusive; }
int32_t srLastIncluded(Context*, const void* item) { return sr(item)->lastInclusive; }
int32_t srPenDown(Context*, const void* item) { return sr(item)->firstPoint == 0; }
int32_t srPenUp(Context* context, const void* item) {
  return sr(item)->firstPoint + sr(item)->count == countOf(context, sr(item)->source);
}
uint32_t srCount(Context*, const void* item) { return sr(item)->count; }
int32_t srPointCompatible(Context* context, const void* item) {
  return strokeOf(sr(item)->source).isPointArrayCompatible(context, sr(item)->source);
}
const QeInkPoint* srPointArray(Context* context, const void* item) {
  const QeInkPoint* points = strokeOf(sr(item)->source).getPointArray(context, sr(item)->source);
  return points ? points + sr(item)->firstPoint : nullptr;
}
int32_t srPoints(Context* context, const void* item, uint32_t first, uint32_t count, QeInkPoint* out) {
  return strokeOf(sr(item)->source).getPoints(context, sr(item)->source, first + sr(item)->firstPoint, count, out);
}
template <int32_t (*const StrokeImpl::*Check)(Context*, const void*, uint32_t)>
int32_t srCompatible(Context* context, const void* item, uint32_t c) {
  return (strokeOf(sr(item)->source).*Check)(context, sr(item)->source, c);
}
template <typename T, const T* (*const StrokeImpl::*Array)(Context*, const void*, uint32_t)>
const T* srArray(Context* context, const void* item, uint32_t c) {
  const T* values = (strokeOf(sr(item)->source).*Array)(context, sr(item)->source, c);
  return values ? values + sr(item)->firstPoint : nullptr;
}
template <typename T, int32_t (*const StrokeImpl::*Read)(Context*, const void*, uint32_t, uint32_t, uint32_t, T*,
                                                          uint32_t)>
int32_t srValues(Context* context, const void* item, uint32_t c, uint32_t first, uint32_t count, T* out,
                 uint32_t stride) {
  return (strokeOf(sr(item)->source).*Read)(context, sr(item)->source, c, first + sr(item)->firstPoint, count, out,
                                            stride);
}

const ItemMethods kSampleRangeMethods = {
    sampleRangeDestroy,
    descriptorAt(kSampleRangeIndex),
    noBlock,
    srSampleTimestamp,
    derivedSource,
    srMapRange,
    noTransform,
    noMapping,
    derivedReplaceFormat,
    {
        derivedGetFormat,
        srTimestamp,
        srFirstIncluded,
        srLastIncluded,
        srPenDown,
        srPenUp,
        srCount,
        srPointCompatible,
        srPointArray,
        srPoints,
        srCompatible<&StrokeImpl::isFloatArrayCompatible>,
        srArray<float, &StrokeImpl::getFloatArray>,
        srValues<float, &StrokeImpl::getValuesAsFloat>,
        srCompatible<&StrokeImpl::isInt32ArrayCompatible>,
        srArray<int32_t, &StrokeImpl::getInt32Array>,
        srValues<int32_t, &StrokeImpl::getValuesAsInt32>,
        srCompatible<&StrokeImpl::isInt64ArrayCompatible>,
        srArray<int64_t, &StrokeImpl::getInt64Array>,
        srValues<int64_t, &StrokeImpl::getValuesAsInt64>,
    },
};

bool initSampleRange(Context* context, SampleRangeItem* item, void* source, uint32_t first, uint8_t firstInclusive,
                     uint32_t count, uint8_t lastInclusive) {
  if (!hold(context, source)) return false;
  item->source = source;
  item->firstPoint = first;
  item->count = count;
  item->firstInclusive = firstInclusive;
  item->lastInclusive = lastInclusive;
  return true;
}

// ---- what the fractional and the transformed item share: a range with possibly interpolated ends

template <typename Item>
const Item* as(const void* item) {
  return static_cast<const Item*>(item);
}

template <typename Item>
int64_t rangeSampleTimestamp(Context* context, const void* object, uint32_t i) {
  const Item* d = as<Item>(object);
  const QeInkItemRange& r = d->range;
  if (i == 0 && r.firstFraction != 0) return timeBetween(context, d->source, r.firstPoint, r.firstFraction);
  if (i == d->sampleCount - 1 && r.lastFraction != 0)
    return timeBetween(context, d->source, r.lastPoint, r.lastFraction);
  return itemMethods(d->source)->getSampleTimestamp(context, d->source, r.firstPoint + i);
}
template <typename Item>
int64_t rangeTimestamp(Context* context, const void* object) {
  return rangeSampleTimestamp<Item>(context, object, 0);
}
template <typename Item>
int32_t rangeFirstIncluded(Context*, const void* item) {
  return as<Item>(item)->range.firstInclusive;
}
template <typename Item>
int32_t rangeLastIncluded(Context*, const void* item) {
  return as<Item>(item)->range.lastInclusive;
}
template <typename Item>
int32_t rangePenDown(Context*, const void* item) {
  return as<Item>(item)->range.firstPoint == 0 && as<Item>(item)->range.firstFraction == 0;
}
template <typename Item>
int32_t rangePenUp(Context* context, const void* item) {
  return as<Item>(item)->range.lastPoint + 1 == countOf(context, as<Item>(item)->source);
}
template <typename Item>
uint32_t rangeCount(Context*, const void* item) {
  return as<Item>(item)->sampleCount;
}

// Maps a range given in the item's positions onto the source; fractions inside the first and last segment
// are rescaled into the interpolated ends.
template <typename Item>
void rangeMap(Context*, const void* object, QeInkItemRange* r) {
  const Item* d = as<Item>(object);
  const uint32_t F = d->range.firstPoint, L = d->range.lastPoint, N = d->sampleCount;
  const float tf = d->range.firstFraction, tl = d->range.lastFraction;
  const uint8_t fi = d->range.firstInclusive, li = d->range.lastInclusive;
  const uint32_t a = r->firstPoint, b = r->lastPoint;
  float ta = r->firstFraction, tb = r->lastFraction;
  if (F != L) {
    if (a == b) {
      if (a == 0) {
        if (ta == 0) r->firstInclusive = r->firstInclusive && fi;
        r->firstFraction = tf + ta * (1 - tf);
        r->lastFraction = tf + tb * (1 - tf);
        r->firstPoint = r->lastPoint = F;
      } else {
        if (a == N - 2 && tl > 0) {
          ta *= tl;
          tb *= tl;
        }
        r->firstPoint = r->lastPoint = F + a;
        r->firstFraction = ta;
        r->lastFraction = tb;
      }
      return;
    }
    if (a == 0) {
      if (ta == 0) r->firstInclusive = r->firstInclusive && fi;
      r->firstPoint = F;
      r->firstFraction = tf + ta * (1 - tf);
    } else if (a == N - 2) {
      r->firstPoint = F + a;
      r->firstFraction = tl > 0 ? ta * tl : ta;
    } else if (a == N - 1) {
      r->firstPoint = L;
      r->firstFraction = tl;
      r->firstInclusive = r->firstInclusive && li;
    } else {
      r->firstPoint = F + a;
    }
    if (b == 0xFFFFFFFFu || b == N - 1) {
      r->lastPoint = L;
      r->lastFraction = tl;
      r->lastInclusive = r->lastInclusive && li;
    } else if (b == N - 2) {
      r->lastPoint = F + b;
      r->lastFraction = tl > 0 ? tb * tl : tb;
    } else {
      r->lastPoint = F + b;
    }
    return;
  }
  if (a == 1) {
    r->firstPoint = r->lastPoint = L;
    r->firstFraction = r->lastFraction = tl;
    r->firstInclusive = r->lastInclusive = r->firstInclusive && li;
    return;
  }
  if (a == 0 && ta == 0) r->firstInclusive = r->firstInclusive && fi;
  r->firstPoint = F;
  r->firstFraction = tf + ta * (tl - tf);
  if (b == 0xFFFFFFFFu || b == N - 1) {
    r->lastPoint = L;
    r->lastFraction = tl;
    r->lastInclusive = r->lastInclusive && li;
  } else {
    r->lastPoint = F;
    r->lastFraction = tf + tb * (tl - tf);
  }
}

// ---- fractional range item (3147)

const FractionalRangeItem* fr(const void* item) { return static_cast<const FractionalRangeItem*>(item); }

void fractionalDestroy(Context* context, void* object) {
  auto* item = static_cast<FractionalRangeItem*>(object);
  drop(context, item->source);
  item->source = nullptr;
  release(context, item->endSamples);
  item->endSamples = nullptr;
  destroyItem(context, object);
}
int32_t fractionalConstruct(Context* context, void* object) {
  if (!constructItem(context, object)) return 0;
  auto* item = static_cast<FractionalRangeItem*>(object);
  item->source = nullptr;
  item->range = {};
  item->endSamples = nullptr;
  item->firstEndIndex = item->lastEndIndex = -1;
  item->sampleCount = 0;
  return 1;
}

// Values of one channel: the interpolated ends from the item's own block, the rest from the source's.
template <typename T>
struct EndReader;
template <>
struct EndReader<float> {
  static float one(Context* c, const SampleBlock* b, uint32_t ch, uint32_t i, int64_t offset) {
    return blocks(c)->getValueAsFloat(c, b, ch, i) + static_cast<float>(offset);
  }
  static void many(Context* c, const SampleBlock* b, uint32_t ch, uint32_t first, uint32_t n, void* out,
                   uint32_t stride, int64_t offset) {
    blocks(c)->getValuesAsFloat(c, b, ch, first, n, out, stride, static_cast<float>(offset));
  }
};
template <>
struct EndReader<int32_t> {
  static int32_t one(Context* c, const SampleBlock* b, uint32_t ch, uint32_t i, int64_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(blocks(c)->getValueAsInt32(c, b, ch, i)) +
                                static_cast<uint32_t>(offset));
  }
  static void many(Context* c, const SampleBlock* b, uint32_t ch, uint32_t first, uint32_t n, void* out,
                   uint32_t stride, int64_t offset) {
    blocks(c)->getValuesAsInt32(c, b, ch, first, n, out, stride, static_cast<int32_t>(static_cast<uint32_t>(offset)));
  }
};
template <>
struct EndReader<int64_t> {
  static int64_t one(Context* c, const SampleBlock* b, uint32_t ch, uint32_t i, int64_t offset) {
    return blocks(c)->getValueAsInt64(c, b, ch, i) + offset;
  }
  static void many(Context* c, const SampleBlock* b, uint32_t ch, uint32_t first, uint32_t n, void* out,
                   uint32_t stride, int64_t offset) {
    blocks(c)->getValuesAsInt64(c, b, ch, first, n, out, stride, offset);
  }
};

template <typename T>
void fractionalRead(Context* context, const FractionalRangeItem* d, uint32_t c, uint32_t first, uint32_t n,
                    unsigned char* out, uint32_t stride) {
  const int64_t offset = sourceOffset(context, d->source, c);
  if (n && first == 0 && d->firstEndIndex >= 0) {
    const T v = EndReader<T>::one(context, d->endSamples, c, static_cast<uint32_t>(d->firstEndIndex), offset);
    std::memcpy(out, &v, sizeof v);
    first = 1;
    --n;
    out += stride;
  }
  if (n && first + n == d->sampleCount && d->lastEndIndex >= 0) {
    const T v = EndReader<T>::one(context, d->endSamples, c, static_cast<uint32_t>(d->lastEndIndex), offset);
    std::memcpy(out + size_t{stride} * (n - 1), &v, sizeof v);
    --n;
  }
  if (n) EndReader<T>::many(context, blockOf(context, d->source), c, d->range.firstPoint + first, n, out, stride, offset);
}

int32_t frPoints(Context* context, const void* item, uint32_t first, uint32_t count, QeInkPoint* out) {
  uint32_t x, y;
  if (!xyChannels(context, formatOf(context, fr(item)->source), &x, &y)) return 0;
  fractionalRead<float>(context, fr(item), x, first, count, reinterpret_cast<unsigned char*>(&out->x),
                        sizeof(QeInkPoint));
  fractionalRead<float>(context, fr(item), y, first, count, reinterpret_cast<unsigned char*>(&out->y),
                        sizeof(QeInkPoint));
  return 1;
}
template <typename T>
int32_t frValues(Context* context, const void* item, uint32_t c, uint32_t first, uint32_t count, T* out,
                 uint32_t stride) {
  fractionalRead<T>(context, fr(item), c, first, count, reinterpret_cast<unsigned char*>(out), stride);
  return 1;
}

const ItemMethods kFractionalMethods = {
    fractionalDestroy,
    descriptorAt(kFractionalRangeIndex),
    noBlock,
    rangeSampleTimestamp<FractionalRangeItem>,
    derivedSource,
    rangeMap<FractionalRangeItem>,
    noTransform,
    noMapping,
    derivedReplaceFormat,
    {
        derivedGetFormat,
        rangeTimestamp<FractionalRangeItem>,
        rangeFirstIncluded<FractionalRangeItem>,
        rangeLastIncluded<FractionalRangeItem>,
        rangePenDown<FractionalRangeItem>,
        rangePenUp<FractionalRangeItem>,
        rangeCount<FractionalRangeItem>,
        no,
        [](Context*, const void*) -> const QeInkPoint* { return nullptr; },
        frPoints,
        noChannel,
        noArray<float>,
        frValues<float>,
        noChannel,
        noArray<int32_t>,
        frValues<int32_t>,
        noChannel,
        noArray<int64_t>,
        frValues<int64_t>,
    },
};

// The range is in the source's positions and checked.
bool initFractional(Context* context, FractionalRangeItem* item, void* source, const QeInkItemRange& r) {
  const StrokeFormat* format = formatOf(context, source);
  if (!hold(context, source)) return false;
  item->source = source;
  item->range = r;
  const bool firstEnd = r.firstFraction != 0, lastEnd = r.lastFraction != 0;
  item->firstEndIndex = firstEnd ? 0 : -1;
  item->lastEndIndex = lastEnd ? (firstEnd ? 1 : 0) : -1;
  item->sampleCount = r.lastPoint - r.firstPoint + 1 + (lastEnd ? 1 : 0);
  const uint32_t ends = (firstEnd ? 1 : 0) + (lastEnd ? 1 : 0);
  item->endSamples = newSampleBlock(context, format, ends ? ends : 1);
  if (!item->endSamples) return false;
  const SampleBlock* from = blockOf(context, source);
  if (firstEnd) interpolateSample(context, from, item->endSamples, 0, r.firstPoint, r.firstFraction);
  if (lastEnd)
    interpolateSample(context, from, item->endSamples, static_cast<uint32_t>(item->lastEndIndex), r.lastPoint,
                      r.lastFraction);
  return true;
}

// ---- transformed item (3148)

const TransformedItem* tr(const void* item) { return static_cast<const TransformedItem*>(item); }

void transformedDestroy(Context* context, void* object) {
  auto* item = static_cast<TransformedItem*>(object);
  drop(context, item->source);
  item->source = nullptr;
  release(context, item->samples);
  item->samples = nullptr;
  destroyItem(context, object);
}
int32_t transformedConstruct(Context* context, void* object) {
  if (!constructItem(context, object)) return 0;
  auto* item = static_cast<TransformedItem*>(object);
  item->source = nullptr;
  item->range = {};
  for (double& m : item->transform) m = 0;
  item->transform[0] = item->transform[4] = 1;
  item->samples = nullptr;
  item->sampleCount = 0;
  return 1;
}

SampleBlock* trBlock(Context*, const void* item) { return tr(item)->samples; }
const double* trTransform(Context*, const void* item) { return tr(item)->transform; }
int32_t getItemTypeOf(Context* context, const void* item) { return items(context)->getItemType(context, item); }
// A transformed line, arc, glyph or point keeps its mapping only while it shows the whole of it.
uint32_t trMapping(Context* context, const void* item, const void** out) {
  const TransformedItem* d = tr(item);
  const QeInkItemRange& r = d->range;
  if (getItemTypeOf(context, d->source) == QE_InkItem || r.firstPoint != 0 || r.firstFraction != 0 ||
      r.lastFraction != 0 || r.lastPoint + 1 != countOf(context, d->source))
    return 0;
  return itemMethods(d->source)->getMapping(context, d->source, out);
}
int32_t trPointCompatible(Context* context, const void* item) {
  uint32_t x, y;
  return xyChannels(context, formatOf(context, tr(item)->source), &x, &y) &&
         blocks(context)->isPointArrayCompatible(context, tr(item)->samples, x, y);
}
const QeInkPoint* trPointArray(Context* context, const void* item) {
  return trPointCompatible(context, item) ? reinterpret_cast<const QeInkPoint*>(tr(item)->samples->data) : nullptr;
}
int32_t trPoints(Context* context, const void* item, uint32_t first, uint32_t count, QeInkPoint* out) {
  uint32_t x, y;
  if (!xyChannels(context, formatOf(context, tr(item)->source), &x, &y)) return 0;
  blocks(context)->getValuesAsFloat(context, tr(item)->samples, x, first, count, &out->x, sizeof(QeInkPoint), 0);
  blocks(context)->getValuesAsFloat(context, tr(item)->samples, y, first, count, &out->y, sizeof(QeInkPoint), 0);
  return 1;
}
template <int32_t (*const SampleBlockOps::*Check)(Context*, const SampleBlock*, uint32_t)>
int32_t trCompatible(Context* context, const void* item, uint32_t c) {
  return (blocks(context)->*Check)(context, tr(item)->samples, c);
}
template <typename T>
const T* trArray(Context*, const void* item, uint32_t c) {
  const SampleBlock* block = tr(item)->samples;
  const ChannelLayout& l = block->layout->channels[c];
  return reinterpret_cast<const T*>(blockBytes(block) + l.offset + size_t{l.planeOffset} * block->sampleCount);
}
template <typename T>
int32_t trValues(Context* context, const void* item, uint32_t c, uint32_t first, uint32_t count, T* out,
                 uint32_t stride) {
  EndReader<T>::many(context, tr(item)->samples, c, first, count, out, stride,
                     sourceOffset(context, tr(item)->source, c));
  return 1;
}

const ItemMethods kTransformedMethods = {
    transformedDestroy,
    descriptorAt(kTransformedIndex),
    trBlock,
    rangeSampleTimestamp<TransformedItem>,
    derivedSource,
    rangeMap<TransformedItem>,
    trTransform,
    trMapping,
    derivedReplaceFormat,
    {
        derivedGetFormat,
        rangeTimestamp<TransformedItem>,
        rangeFirstIncluded<TransformedItem>,
        rangeLastIncluded<TransformedItem>,
        rangePenDown<TransformedItem>,
        rangePenUp<TransformedItem>,
        rangeCount<TransformedItem>,
        trPointCompatible,
        trPointArray,
        trPoints,
        trCompatible<&SampleBlockOps::isFloatArrayCompatible>,
        trArray<float>,
        trValues<float>,
        trCompatible<&SampleBlockOps::isInt32ArrayCompatible>,
        trArray<int32_t>,
        trValues<int32_t>,
        trCompatible<&SampleBlockOps::isInt64ArrayCompatible>,
        trArray<int64_t>,
        trValues<int64_t>,
    },
};

// Copies the range of the source (ends interpolated); the maker transforms the points afterwards.
bool initTransformed(Context* context, TransformedItem* item, void* source, const QeInkItemRange& r,
                     const double* transform) {
  const StrokeFormat* format = formatOf(context, source);
  const SampleBlock* from = blockOf(context, source);
  if (!hold(context, source)) return false;
  item->source = source;
  item->range = r;
  std::memcpy(item->transform, transform, sizeof item->transform);
  const uint32_t F = r.firstPoint, L = r.lastPoint;
  item->sampleCount = L - F + 1 + (r.lastFraction != 0 ? 1 : 0);
  item->samples = newSampleBlock(context, format, item->sampleCount);
  if (!item->samples) return false;
  const SampleBlockOps* ops = blocks(context);
  if (r.firstFraction != 0) {
    interpolateSample(context, from, item->samples, 0, F, r.firstFraction);
    if (L > F) ops->copySamples(context, item->samples, from, 1, F + 1, L - F);
  } else {
    ops->copySamples(context, item->samples, from, 0, F, L - F + 1);
  }
  if (r.lastFraction != 0) interpolateSample(context, from, item->samples, item->sampleCount - 1, L, r.lastFraction);
  return true;
}

// ---- derived geometry: QE_IPrimitive of a derived item over a line, an arc or a point

constexpr double kTwoPi = 6.283185307179586;

const PrimitiveImpl* primitiveOf(Context* context, const void* item) {
  return static_cast<const PrimitiveImpl*>(implementation(context, item, QE_IPrimitive));
}

// The derived item's range as positions: F, L, tf, tl.
struct Positions {
  uint32_t F, L;
  float tf, tl;
  uint8_t firstInclusive, lastInclusive;
};
Positions positionsOf(Context* context, const void* d) {
  switch (typeOf(context, d)) {
    case QE_InkItemKind3146:
      return {sr(d)->firstPoint, sr(d)->firstPoint + sr(d)->count - 1, 0, 0, sr(d)->firstInclusive,
              sr(d)->lastInclusive};
    case QE_InkItemKind3147: {
      const QeInkItemRange& r = fr(d)->range;
      return {r.firstPoint, r.lastPoint, r.firstFraction, r.lastFraction, r.firstInclusive, r.lastInclusive};
    }
    default: {
      const QeInkItemRange& r = tr(d)->range;
      return {r.firstPoint, r.lastPoint, r.firstFraction, r.lastFraction, r.firstInclusive, r.lastInclusive};
    }
  }
}

void subLine(const float in[4], float u, float v, float out[4]) {
  const float dx = in[2] - in[0], dy = in[3] - in[1];
  out[0] = u > 0 ? in[0] + u * dx : in[0];
  out[1] = u > 0 ? in[1] + u * dy : in[1];
  out[2] = v > 0 ? in[0] + v * dx : in[2];
  out[3] = v > 0 ? in[1] + v * dy : in[3];
}

void arcPoint(const CenterEllipticArc& a, float angle, float* x, float* y) {
  const double c = std::cos(static_cast<double>(a.phi)), s = std::sin(static_cast<double>(a.phi));
  const double ct = std::cos(static_cast<double>(angle)), st = std::sin(static_cast<double>(angle));
  *x = static_cast<float>(a.cx + a.rx * c * ct - a.ry * s * st);
  *y = static_cast<float>(a.cy + a.rx * s * ct + a.ry * c * st);
}

int32_t derivedData(Context* context, const void* d, void* out, int32_t size) {
  const int32_t t = getItemTypeOf(context, d);
  if (t != QE_ArcPrimitive && t != QE_LinePrimitive && t != QE_PointPrimitive) return 0;
  const void* s = sourceOf(d);
  const PrimitiveImpl* source = s ? primitiveOf(context, s) : nullptr;
  if (!source) return 0;
  const int32_t k = typeOf(context, d);
  const Positions p = positionsOf(context, d);
  const TransformMatrix* m =
      k == QE_InkItemKind3148 ? reinterpret_cast<const TransformMatrix*>(tr(d)->transform) : nullptr;
  if (t == QE_PointPrimitive) {
    if (!m) return source->getData(context, s, out, size);
    float xy[2];
    if (!source->getData(context, s, xy, size)) return 0;
    transforms(context)->mapPoints(context, m, xy, static_cast<float*>(out), 1);
    return 1;
  }
  if (t == QE_LinePrimitive) {
    if (!m && size != 16) return 0;
    float line[4];
    if (!source->getData(context, s, line, size)) return 0;
    float part[4];
    if (k == QE_InkItemKind3146)
      subLine(line, static_cast<float>(p.F), static_cast<float>(p.L), part);
    else
      subLine(line, p.tf, p.tl, part);
    if (m) transforms(context)->mapPoints(context, m, part, part, 2);
    std::memcpy(out, part, sizeof part);
    return 1;
  }
  if (size != 28 && size != 36) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  CenterEllipticArc arc;
  if (!source->getData(context, s, &arc, 28)) return 0;
  const uint32_t n = countOf(context, s);
  if (n <= 1) return 0;  // no step between points to place a sub-arc by
  const double step = 1.0 / (n - 1);
  const double a = static_cast<double>(p.F) + p.tf, b = static_cast<double>(p.L) + p.tl;
  CenterEllipticArc part = arc;
  part.startAngle = static_cast<float>(std::fmod(arc.startAngle + arc.sweepAngle * step * a, kTwoPi));
  part.sweepAngle = static_cast<float>(arc.sweepAngle * (step * b - step * a));
  if (m) {
    CenterEllipticArc moved;
    if (!transforms(context)->transformCenterEllipticArc(context, m, &part, &moved)) return 0;
    part = moved;
  }
  if (size == 28) {
    std::memcpy(out, &part, sizeof part);
    return 1;
  }
  struct EndPointArc {
    float x1, y1, x2, y2, rx, ry, phi;
    uint32_t largeArc, sweep;
  } e;
  arcPoint(part, part.startAngle, &e.x1, &e.y1);
  arcPoint(part, part.startAngle + part.sweepAngle, &e.x2, &e.y2);
  e.rx = part.rx;
  e.ry = part.ry;
  e.phi = part.phi;
  e.largeArc = std::fabs(static_cast<double>(part.sweepAngle)) > 3.141592653589793 ? 1 : 0;
  e.sweep = part.sweepAngle >= 0 ? 1 : 0;
  static_assert(sizeof e == 36);
  std::memcpy(out, &e, sizeof e);
  return 1;
}

bool hasEnds(Context* context, const void* d) {
  const int32_t t = getItemTypeOf(context, d);
  return (t == QE_ArcPrimitive || t == QE_LinePrimitive) && primitiveOf(context, sourceOf(d));
}
uint32_t derivedFirstDecoration(Context* context, const void* d) {
  if (!hasEnds(context, d)) return 0xFFFFFFFFu;
  const Positions p = positionsOf(context, d);
  const bool kept = p.F == 0 && p.tf == 0 && p.firstInclusive;
  return kept ? primitiveOf(context, sourceOf(d))->getFirstDecoration(context, sourceOf(d)) : 0;
}
uint32_t derivedLastDecoration(Context* context, const void* d) {
  if (!hasEnds(context, d)) return 0xFFFFFFFFu;
  const Positions p = positionsOf(context, d);
  const bool kept = p.L + 1 == countOf(context, sourceOf(d)) && p.lastInclusive;
  return kept ? primitiveOf(context, sourceOf(d))->getLastDecoration(context, sourceOf(d)) : 0;
}
int32_t derivedFirstAngle(Context* context, const void* d, float* out) {
  return hasEnds(context, d) ? primitiveOf(context, sourceOf(d))->getFirstTangentAngle(context, sourceOf(d), out) : 0;
}
int32_t derivedLastAngle(Context* context, const void* d, float* out) {
  return hasEnds(context, d) ? primitiveOf(context, sourceOf(d))->getLastTangentAngle(context, sourceOf(d), out) : 0;
}
const PrimitiveImpl kDerivedPrimitive = {derivedData, derivedFirstDecoration, derivedFirstAngle, derivedLastDecoration,
                                         derivedLastAngle};

const void* sampleRangeInterface(Context*, int32_t id) {
  if (id == QE_ZOreStroke) return &kSampleRangeMethods.stroke;
  if (id == QE_IPrimitive) return &kDerivedPrimitive;
  return nullptr;
}
const void* fractionalInterface(Context*, int32_t id) {
  if (id == QE_ZOreStroke) return &kFractionalMethods.stroke;
  if (id == QE_IPrimitive) return &kDerivedPrimitive;
  return nullptr;
}
const void* transformedInterface(Context*, int32_t id) {
  if (id == QE_ZOreStroke) return &kTransformedMethods.stroke;
  if (id == QE_IPrimitive) return &kDerivedPrimitive;
  return nullptr;
}
int32_t derivedReportedType(Context* context, void* item) { return getItemTypeOf(context, item); }

uint32_t sampleRangeSize() { return sizeof(SampleRangeItem); }
uint32_t fractionalSize() { return sizeof(FractionalRangeItem); }
uint32_t transformedSize() { return sizeof(TransformedItem); }
const QeConstructorTable kSampleRangeConstructors = {sampleRangeConstruct, nullptr, nullptr, nullptr};
const QeConstructorTable kFractionalConstructors = {fractionalConstruct, nullptr, nullptr, nullptr};
const QeConstructorTable kTransformedConstructors = {transformedConstruct, nullptr, nullptr, nullptr};

// ---- making derived items: raw creation, then the set-up; a failed set-up discards the object

template <typename Item, typename Init>
void* makeDerived(Context* context, int32_t type, Init init) {
  void* object = services(context)->types->createObject(context, type);
  if (!object) return nullptr;
  if (!init(static_cast<Item*>(object))) {
    services(context)->types->discardObject(context, object);
    return nullptr;
  }
  return object;
}

void* newSampleRange(Context* context, void* source, const QeInkItemRange& r) {
  if (!validRange(context, r, countOf(context, source))) return nullptr;
  return makeDerived<SampleRangeItem>(context, QE_InkItemKind3146, [&](SampleRangeItem* item) {
    return initSampleRange(context, item, source, r.firstPoint, r.firstInclusive, r.lastPoint + 1 - r.firstPoint,
                           r.lastInclusive);
  });
}
void* newFractional(Context* context, void* source, const QeInkItemRange& r) {
  if (!validRange(context, r, countOf(context, source))) return nullptr;
  return makeDerived<FractionalRangeItem>(context, QE_InkItemKind3147,
                                          [&](FractionalRangeItem* item) { return initFractional(context, item, source, r); });
}
// Transforms the copied points by `apply` (the full transform, or the one just added).
void* newTransformed(Context* context, void* source, const QeInkItemRange& r, const double* transform,
                     const double* apply) {
  if (!validRange(context, r, countOf(context, source))) return nullptr;
  void* object = makeDerived<TransformedItem>(context, QE_InkItemKind3148, [&](TransformedItem* item) {
    return initTransformed(context, item, source, r, transform);
  });
  if (object)
    transformPoints(context, static_cast<TransformedItem*>(object)->samples, formatOf(context, source), apply);
  return object;
}

QeInkItemRange wholeOf(Context* context, const void* item) {
  const uint32_t n = countOf(context, item);
  return {0, n ? n - 1 : 0xFFFFFFFFu, 0, 0, 1, 1};
}

bool isDerived(int32_t type) {
  return type == QE_InkItemKind3146 || type == QE_InkItemKind3147 || type == QE_InkItemKind3148;
}
bool isStored(int32_t type) {
  return type == QE_Glyph || type == QE_ArcPrimitive || type == QE_LinePrimitive || type == QE_PointPrimitive ||
         type == QE_PrimitiveItem;
}

// The unit of channel 0 when the format is a plain "X", "Y" pair, as the stored primitive blocks take it.
const char* pairUnit(Context* context, const void* item) {
  const StrokeFormat* format = formatOf(context, item);
  return format && format->channelCount == 2 ? format->channels[0]->unit : nullptr;
}

}  // namespace

// ---- item services

void* deriveItem(Context* context, void* item, const QeInkItemRange* range, const double* transform) {
  if (!item || !range) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  void* source = itemMethods(item)->getSourceItem(context, item);
  QeInkItemRange r = *range;
  if (typeOf(context, source) == QE_Glyph) {
    r = wholeOf(context, source);
  } else {
    // A derived item's own positions are checked before they are mapped onto its source.
    if (isDerived(typeOf(context, item)) && r.lastPoint != 0xFFFFFFFFu &&
        !validRange(context, r, countOf(context, item)))
      return nullptr;
    itemMethods(item)->mapRangeToSource(context, item, &r);
  }
  if (transform) return newTransformed(context, source, r, transform, transform);
  if (r.firstFraction == 0 && r.lastFraction == 0) return newSampleRange(context, source, r);
  return newFractional(context, source, r);
}

void* rebaseItem(Context* context, void* item, void* source) {
  if (!item || !source) return nullptr;
  switch (typeOf(context, item)) {
    case QE_InkItemKind3146: {
      const SampleRangeItem* d = sr(item);
      const QeInkItemRange r = {d->firstPoint, d->firstPoint + d->count - 1, 0, 0, d->firstInclusive, d->lastInclusive};
      return newSampleRange(context, source, r);
    }
    case QE_InkItemKind3147: return newFractional(context, source, fr(item)->range);
    case QE_InkItemKind3148:
      return newTransformed(context, source, tr(item)->range, tr(item)->transform, tr(item)->transform);
    default: return nullptr;
  }
}

void* transformItem(Context* context, void* item, const double* transform, uint8_t* isNew) {
  if (!item || !transform) return nullptr;
  const int32_t k = typeOf(context, item);
  if (isNew) *isNew = 1;
  if (isStored(k)) return newTransformed(context, item, wholeOf(context, item), transform, transform);
  if (k == QE_InkItemKind3146) {
    const SampleRangeItem* d = sr(item);
    const QeInkItemRange r = {d->firstPoint, d->firstPoint + d->count - 1, 0, 0, d->firstInclusive, d->lastInclusive};
    return newTransformed(context, d->source, r, transform, transform);
  }
  if (k == QE_InkItemKind3147) return newTransformed(context, fr(item)->source, fr(item)->range, transform, transform);
  if (k != QE_InkItemKind3148) {
    if (isNew) *isNew = 0;
    return nullptr;
  }
  auto* d = static_cast<TransformedItem*>(item);
  TransformMatrix composed = {transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]};
  transforms(context)->multiply(context, &composed, reinterpret_cast<const TransformMatrix*>(d->transform));
  const TransformMatrix identity = {1, 0, 0, 0, 1, 0};
  const double* c = &composed.a;
  const QeInkItemRange& r = d->range;
  if (transforms(context)->equals(context, &composed, &identity)) {
    if (r.firstFraction != 0 || r.lastFraction != 0) return newFractional(context, d->source, r);
    if (r.firstPoint == 0 && r.lastPoint + 1 == countOf(context, d->source) && r.firstInclusive && r.lastInclusive) {
      if (isNew) *isNew = 0;
      return d->source;
    }
    return newSampleRange(context, d->source, r);
  }
  // Nobody else can see the item: it takes the new transform in place.
  const uint32_t counts = services(context)->holds->getHoldCount(context, item);
  if ((counts >> 16) + (counts & 0xFFFFu) <= 1) {
    std::memcpy(d->transform, c, sizeof d->transform);
    transformPoints(context, d->samples, formatOf(context, d->source), transform);
    if (isNew) *isNew = 0;
    return item;
  }
  return newTransformed(context, d->source, r, c, c);
}

// A derived item as a stand-alone one: a point, or a primitive item holding its samples.
void* copyDerivedItem(Context* context, void* item, int32_t copyMapping) {
  const int32_t t = getItemTypeOf(context, item);
  const int64_t timestamp = strokeOf(item).getTimestamp(context, item);
  if (t == QE_PointPrimitive) {
    float point[2];
    if (timestamp == -1 || !kDerivedPrimitive.getData(context, item, point, 8)) return nullptr;
    const QePointPrimitiveStoredParameters block = {timestamp, point, pairUnit(context, item)};
    return services(context)->types->createObjectWithParams(context, QE_PointPrimitive, &block, sizeof block);
  }
  if (t == QE_LinePrimitive) {
    float segment[4];
    const uint32_t first = kDerivedPrimitive.getFirstDecoration(context, item);
    const uint32_t last = kDerivedPrimitive.getLastDecoration(context, item);
    if (timestamp == -1 || static_cast<int32_t>(first) < 0 || static_cast<int32_t>(last) < 0 ||
        !kDerivedPrimitive.getData(context, item, segment, 16))
      return nullptr;
    const QeLinePrimitiveStoredParameters block = {
        timestamp, segment, first, last, pairUnit(context, item), nullptr, 0, {0, 0}};
    return services(context)->types->createObjectWithParams(context, QE_LinePrimitive, &block, sizeof block);
  }
  if (t == QE_ArcPrimitive) {
    QeArcPrimitiveStoredParameters block = {};
    block.timestamp = timestamp;
    block.firstDecoration = kDerivedPrimitive.getFirstDecoration(context, item);
    block.lastDecoration = kDerivedPrimitive.getLastDecoration(context, item);
    block.unit = pairUnit(context, item);
    if (timestamp == -1 || static_cast<int32_t>(block.firstDecoration) < 0 ||
        static_cast<int32_t>(block.lastDecoration) < 0 || !kDerivedPrimitive.getData(context, item, &block.arc, 28))
      return nullptr;
    return services(context)->types->createObjectWithParams(context, QE_ArcPrimitive, &block, sizeof block);
  }
  if (t == QE_Glyph) return copyGlyphView(context, item, sourceOf(item), pairUnit(context, item), copyMapping);
  if (t != QE_InkItem) return nullptr;
  StrokeFormat* format = formatOf(context, item);
  const uint32_t n = countOf(context, item);
  void* copy = items(context)->createItem(context, 0, format, n, timestamp, nullptr);
  if (!copy) return nullptr;
  SampleBlock* to = blockOf(context, copy);
  const SampleBlockOps* ops = blocks(context);
  switch (typeOf(context, item)) {
    case QE_InkItemKind3146:
      ops->copySamples(context, to, blockOf(context, sr(item)->source), 0, sr(item)->firstPoint, n);
      break;
    case QE_InkItemKind3147: {
      const FractionalRangeItem* d = fr(item);
      uint32_t next = 0, whole = n;
      if (d->firstEndIndex >= 0) {
        ops->copySamples(context, to, d->endSamples, 0, static_cast<uint32_t>(d->firstEndIndex), 1);
        next = 1;
        --whole;
      }
      if (d->lastEndIndex >= 0) {
        ops->copySamples(context, to, d->endSamples, n - 1, static_cast<uint32_t>(d->lastEndIndex), 1);
        --whole;
      }
      ops->copySamples(context, to, blockOf(context, d->source), next, d->range.firstPoint + next, whole);
      break;
    }
    default: ops->copySamples(context, to, tr(item)->samples, 0, 0, n); break;
  }
  // The copied time values were relative to the source's start; the copy starts at its own first sample.
  restampSamples(context, format, to, timestamp, item);
  return copy;
}

// Channel c of `from` in the unit of channel c of `to`: 1 when either has no unit.
bool unitFactor(Context* context, const StrokeFormat* from, const StrokeFormat* to, uint32_t c, double* factor) {
  *factor = 1.0;
  const Chunk* a = from->channels[c];
  const Chunk* b = to->channels[c];
  if (!a->unit || !b->unit) return true;
  if (units(context)->convert(context, &a->unitExpression, &b->unitExpression, factor)) return true;
  report(context, QE_INVALID_ARGUMENT);
  return false;
}

void* convertItemFormat(Context* context, void* item, StrokeFormat* target) {
  if (!item || !target) return nullptr;
  const int32_t k = typeOf(context, item);
  if (isDerived(k)) {
    // Converted as the stand-alone item it shows.
    void* copy = items(context)->copyItem(context, item, 1);
    if (!copy) return nullptr;
    void* converted = convertItemFormat(context, copy, target);
    if (converted != copy) services(context)->types->discardObject(context, copy);
    return converted;
  }
  StrokeFormat* old = formatOf(context, item);
  if (k == QE_PointPrimitive || k == QE_LinePrimitive || k == QE_ArcPrimitive || k == QE_Glyph) {
    if (old->channelCount < 2 || target->channelCount < 2 || !old->channels[0]->unit || !old->channels[1]->unit ||
        !target->channels[0]->unit || !target->channels[1]->unit)
      return item;
    double fx, fy;
    if (!unitFactor(context, old, target, 0, &fx) || !unitFactor(context, old, target, 1, &fy)) return nullptr;
    if (k == QE_LinePrimitive) {
      scaleLine(context, item, fx, fy);
      return item;
    }
    if (k == QE_ArcPrimitive) {
      scaleArc(context, item, fx, fy);
      return item;
    }
    if (k == QE_Glyph) {
      scaleGlyph(context, item, fx, fy);
      return item;
    }
    QeInkPoint p;
    strokeOf(item).getPoints(context, item, 0, 1, &p);
    SampleBlock* block = blockOf(context, item);
    blocks(context)->setValueFromFloat(context, block, 0, 0, static_cast<float>(p.x * fx));
    blocks(context)->setValueFromFloat(context, block, 1, 0, static_cast<float>(p.y * fy));
    return item;
  }
  if (k != QE_PrimitiveItem) {
    report(context, QE_INVALID_OPERATION);
    return nullptr;
  }
  const uint32_t m = target->channelCount;
  if (old->channelCount < m) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  const uint32_t n = countOf(context, item);
  void* converted =
      items(context)->createItem(context, 0, target, n, strokeOf(item).getTimestamp(context, item), nullptr);
  if (!converted) return nullptr;
  const SampleBlock* from = blockOf(context, item);
  SampleBlock* to = blockOf(context, converted);
  const SampleBlockOps* ops = blocks(context);
  for (uint32_t c = 0; c < m; ++c) {
    double factor;
    if (!unitFactor(context, old, target, c, &factor)) {
      services(context)->types->discardObject(context, converted);
      return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i) ops->setValueFromDouble(context, to, c, i, ops->getValueAsDouble(context, from, c, i) * factor);
  }
  return converted;
}

const QeClassRecord kSampleRangeClass = {sampleRangeSize,      &kSampleRangeMethods, &kSampleRangeConstructors,
                                         sampleRangeInterface, nullptr,              derivedReportedType};
const QeClassRecord kFractionalRangeClass = {fractionalSize,      &kFractionalMethods, &kFractionalConstructors,
                                             fractionalInterface, nullptr,             derivedReportedType};
const QeClassRecord kTransformedClass = {transformedSize,      &kTransformedMethods, &kTransformedConstructors,
                                         transformedInterface, nullptr,              derivedReportedType};

}  // namespace ink
