// Ink items: the abstract item, the primitive item that holds a stroke's samples, and the item services.
#include "tables.h"

namespace ink {

// Derived items and the services that make them (derived_items.cpp).
void* deriveItem(Context* context, void* item, const QeInkItemRange* range, const double* transform);
void* rebaseItem(Context* context, void* item, void* source);
void* transformItem(Context* context, void* item, const double* transform, uint8_t* isNew);
void* copyDerivedItem(Context* context, void* item, int32_t copyMapping);
void* convertItemFormat(Context* context, void* item, StrokeFormat* format);

namespace {

PrimitiveItem* primitive(void* item) { return static_cast<PrimitiveItem*>(item); }
const PrimitiveItem* primitive(const void* item) { return static_cast<const PrimitiveItem*>(item); }

// ---- the abstract item (3102)

int32_t itemConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  static_cast<ItemBase*>(object)->rawIndex = -1;
  return 1;
}
void itemDestroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }
uint32_t itemSize() { return sizeof(ItemBase); }
const QeConstructorTable kItemConstructors = {itemConstruct, nullptr, nullptr, nullptr};
// Every item answers IGlyph: a glyph with its own table, a transformed glyph from its source, others empty.
const void* itemInterface(Context*, int32_t id) {
  if (id == QE_IPrintable) return &kInkPrintable;
  return id == QE_IGlyph ? &kItemGlyphForwarding : nullptr;
}
const QeMethodTableHeader kItemMethods = {itemDestroy, descriptorAt(kItemIndex)};

int32_t getItemType(Context* context, const void* item);
int32_t reportedType(Context* context, void* item) { return getItemType(context, item); }

// ---- the primitive item (3145)

void primitiveDestroy(Context* context, void* object) {
  PrimitiveItem* item = primitive(object);
  release(context, item->samples);
  item->samples = nullptr;
  if (item->ownsFormat) drop(context, item->format);
  item->format = nullptr;
  itemDestroy(context, object);
}

SampleBlock* getSampleBlock(Context*, const void* item) { return primitive(item)->samples; }
int64_t getSampleTimestamp(Context* context, const void* item, uint32_t i) {
  const PrimitiveItem* p = primitive(item);
  return formatMethods(p->format)->getTimestampAt(context, p->format, p->samples, i, p->timestamp);
}
void* getSourceItem(Context*, void* item) { return item; }
void mapRangeToSource(Context*, const void* item, QeInkItemRange* range) {
  if (range->lastPoint == 0xFFFFFFFFu) range->lastPoint = primitive(item)->samples->sampleCount - 1;
}
const double* getTransform(Context*, const void*) { return nullptr; }
uint32_t getMapping(Context*, const void*, const void**) { return 0; }

// A failed hold on the new format keeps the previous one, so the item never goes without a format.
void* replaceFormat(Context* context, void* object, void* format, int32_t takeReference, uint8_t* previousOwned) {
  PrimitiveItem* item = primitive(object);
  StrokeFormat* previous = item->format;
  const uint8_t owned = item->ownsFormat;
  StrokeFormat* next = format ? static_cast<StrokeFormat*>(format) : previous;
  if (takeReference && !hold(context, next)) return nullptr;
  item->format = next;
  item->ownsFormat = takeReference ? 1 : 0;
  item->samples->layout = next->layout;
  if (previousOwned) *previousOwned = owned;
  return previous;
}

void* getFormat(Context*, const void* item, uint8_t* owned) {
  if (owned) *owned = primitive(item)->ownsFormat;
  return primitive(item)->format;
}
int64_t getTimestamp(Context*, const void* item) { return primitive(item)->timestamp; }
int32_t yes(Context*, const void*) { return 1; }
uint32_t getSampleCount(Context*, const void* item) { return primitive(item)->samples->sampleCount; }

// The block's real layout decides: a format whose first channels are not the XY pair is not an array of
// points.
int32_t isPointArrayCompatible(Context* context, const void* item) {
  const PrimitiveItem* p = primitive(item);
  uint32_t x, y;
  return formatMethods(p->format)->lookupChannelByKind(context, p->format, QE_CHANNEL_X, &x) &&
         formatMethods(p->format)->lookupChannelByKind(context, p->format, QE_CHANNEL_Y, &y) &&
         blocks(context)->isPointArrayCompatible(context, p->samples, x, y);
}
const QeInkPoint* getPointArray(Context* context, const void* item) {
  return isPointArrayCompatible(context, item) ? reinterpret_cast<const QeInkPoint*>(primitive(item)->samples->data)
                                               : nullptr;
}

int32_t getPoints(Context* context, const void* item, uint32_t first, uint32_t count, QeInkPoint* out) {
  const PrimitiveItem* p = primitive(item);
  uint32_t x, y;
  if (!formatMethods(p->format)->lookupChannelByKind(context, p->format, QE_CHANNEL_X, &x) ||
      !formatMethods(p->format)->lookupChannelByKind(context, p->format, QE_CHANNEL_Y, &y))
    return 0;
  blocks(context)->getValuesAsFloat(context, p->samples, x, first, count, &out->x, sizeof(QeInkPoint), 0);
  blocks(context)->getValuesAsFloat(context, p->samples, y, first, count, &out->y, sizeof(QeInkPoint), 0);
  return 1;
}

template <int32_t (*const SampleBlockOps::*Check)(Context*, const SampleBlock*, uint32_t)>
int32_t isArrayCompatible(Context* context, const void* item, uint32_t c) {
  return (blocks(context)->*Check)(context, primitive(item)->samples, c);
}

template <typename T>
const T* arrayOf(Context*, const void* item, uint32_t c) {
  const SampleBlock* block = primitive(item)->samples;
  const ChannelLayout& l = block->layout->channels[c];
  return reinterpret_cast<const T*>(blockBytes(block) + l.offset + size_t{l.planeOffset} * block->sampleCount);
}

// Time values come out absolute: the item's start, in the time channel's unit, is added to them.
int64_t timeOffset(const PrimitiveItem* p, uint32_t c) { return timeOffset(p->format, p->timestamp, c); }

int32_t valuesAsFloat(Context* context, const void* item, uint32_t c, uint32_t first, uint32_t count, float* out,
                      uint32_t stride) {
  const PrimitiveItem* p = primitive(item);
  blocks(context)->getValuesAsFloat(context, p->samples, c, first, count, out, stride,
                                    static_cast<float>(timeOffset(p, c)));
  return 1;
}
int32_t valuesAsInt32(Context* context, const void* item, uint32_t c, uint32_t first, uint32_t count, int32_t* out,
                      uint32_t stride) {
  const PrimitiveItem* p = primitive(item);
  blocks(context)->getValuesAsInt32(context, p->samples, c, first, count, out, stride,
                                    static_cast<int32_t>(static_cast<uint32_t>(timeOffset(p, c))));
  return 1;
}
int32_t valuesAsInt64(Context* context, const void* item, uint32_t c, uint32_t first, uint32_t count, int64_t* out,
                      uint32_t stride) {
  const PrimitiveItem* p = primitive(item);
  blocks(context)->getValuesAsInt64(context, p->samples, c, first, count, out, stride, timeOffset(p, c));
  return 1;
}

const ItemMethods kPrimitiveMethods = {
    primitiveDestroy,
    descriptorAt(kPrimitiveItemIndex),
    getSampleBlock,
    getSampleTimestamp,
    getSourceItem,
    mapRangeToSource,
    getTransform,
    getMapping,
    replaceFormat,
    {
        getFormat,
        getTimestamp,
        yes,
        yes,
        yes,
        yes,
        getSampleCount,
        isPointArrayCompatible,
        getPointArray,
        getPoints,
        isArrayCompatible<&SampleBlockOps::isFloatArrayCompatible>,
        arrayOf<float>,
        valuesAsFloat,
        isArrayCompatible<&SampleBlockOps::isInt32ArrayCompatible>,
        arrayOf<int32_t>,
        valuesAsInt32,
        isArrayCompatible<&SampleBlockOps::isInt64ArrayCompatible>,
        arrayOf<int64_t>,
        valuesAsInt64,
    },
};

const void* primitiveInterface(Context*, int32_t id) {
  if (id == QE_ZOreStroke) return &kPrimitiveMethods.stroke;
  return nullptr;
}
uint32_t primitiveSize() { return sizeof(PrimitiveItem); }
int32_t primitiveReportedType(Context*, void*) { return QE_InkItem; }

// Sets up a raw primitive item: a hold on the format and a zeroed block laid out by it.
bool initPrimitiveItem(Context* context, PrimitiveItem* item, StrokeFormat* format, uint32_t count,
                       int64_t timestamp) {
  item->format = nullptr;
  item->ownsFormat = 0;
  item->samples = nullptr;
  item->timestamp = timestamp;
  if (!hold(context, format)) return false;
  item->format = format;
  item->ownsFormat = 1;
  item->samples = newSampleBlock(context, format, count);
  return item->samples != nullptr;
}

// The core's creation of a raw item: the set-up above fills it.
int32_t primitiveConstruct(Context* context, void* object) {
  if (!itemConstruct(context, object)) return 0;
  primitive(object)->format = nullptr;
  primitive(object)->ownsFormat = 0;
  primitive(object)->samples = nullptr;
  primitive(object)->timestamp = -1;
  return 1;
}
const QeConstructorTable kPrimitiveConstructors = {primitiveConstruct, nullptr, nullptr, nullptr};

// ---- item services

void* createItem(Context* context, int32_t kind, StrokeFormat* format, uint32_t count, int64_t timestamp,
                 void* params) {
  if (kind == 4 && params) {
    auto* block = static_cast<QeGlyphStoredParameters*>(params);
    block->timestamp = timestamp;
    return services(context)->types->createObjectWithParams(context, QE_Glyph, block, sizeof *block);
  }
  if (kind != 0) return nullptr;
  void* object = services(context)->types->createObject(context, QE_PrimitiveItem);
  if (!object) return nullptr;
  if (!initPrimitiveItem(context, primitive(object), format, count, timestamp)) {
    services(context)->types->discardObject(context, object);
    return nullptr;
  }
  return object;
}

void* copyItem(Context* context, void* item, int32_t copyMapping) {
  switch (typeOf(context, item)) {
    case QE_InkItemKind3146:
    case QE_InkItemKind3147:
    case QE_InkItemKind3148: return copyDerivedItem(context, item, copyMapping);
    case QE_LinePrimitive: return copyLine(context, item, copyMapping);
    case QE_ArcPrimitive: return copyArc(context, item, copyMapping);
    case QE_Glyph: return copyGlyph(context, item, copyMapping);
    default: break;
  }
  if (typeOf(context, item) == QE_PointPrimitive) {
    const PrimitiveItem* point = primitive(item);
    const QePointPrimitiveStoredParameters block = {point->timestamp, reinterpret_cast<const float*>(point->samples->data),
                                                    point->format->channels[0]->unit};
    return services(context)->types->createObjectWithParams(context, QE_PointPrimitive, &block, sizeof block);
  }
  if (typeOf(context, item) != QE_PrimitiveItem) return nullptr;
  const PrimitiveItem* source = primitive(item);
  void* copy = createItem(context, 0, source->format, source->samples->sampleCount, source->timestamp, nullptr);
  if (copy)
    blocks(context)->copySamples(context, primitive(copy)->samples, source->samples, 0, 0,
                                 source->samples->sampleCount);
  return copy;
}
void* copyItemMapped(Context* context, void* item) { return copyItem(context, item, 1); }

int32_t getItemType(Context* context, const void* item) {
  switch (const int32_t type = item ? typeOf(context, item) : -1) {
    case QE_Glyph:
    case QE_ArcPrimitive:
    case QE_LinePrimitive:
    case QE_PointPrimitive: return type;
    case QE_PrimitiveItem: return QE_InkItem;
    case QE_InkItemKind3146:
    case QE_InkItemKind3147:
    case QE_InkItemKind3148: return getItemType(context, static_cast<const SampleRangeItem*>(item)->source);
    default: return -1;
  }
}

int32_t itemsEqual(Context* context, const void* a, const void* b) {
  const int32_t type = typeOf(context, a);
  if (type != typeOf(context, b)) return 0;
  if (type == QE_InkItemKind3146 || type == QE_InkItemKind3147 || type == QE_InkItemKind3148) {
    // Derived items compare their sources and lengths, not their ranges.
    const void* sa = static_cast<const SampleRangeItem*>(a)->source;
    const void* sb = static_cast<const SampleRangeItem*>(b)->source;
    return itemsEqual(context, sa, sb) &&
           itemMethods(a)->stroke.getSampleCount(context, a) == itemMethods(b)->stroke.getSampleCount(context, b);
  }
  if (type == QE_LinePrimitive) return linesEqual(context, a, b);
  if (type == QE_ArcPrimitive) return arcsEqual(context, a, b);
  if (type == QE_Glyph) return glyphsEqual(context, a, b);
  if (type != QE_PrimitiveItem && type != QE_PointPrimitive) return 1;
  const PrimitiveItem *pa = primitive(a), *pb = primitive(b);
  if (pa->format != pb->format && !formatMethods(pa->format)->equals(context, pa->format, pb->format)) return 0;
  return blocks(context)->equals(context, pa->samples, pb->samples);
}

// Reads the item's points, from its array or in chunks of 20 through getPoints.
template <typename Visit>
void forEachPoint(Context* context, const void* item, Visit visit) {
  const StrokeImpl& s = itemMethods(item)->stroke;
  const uint32_t n = s.getSampleCount(context, item);
  if (s.isPointArrayCompatible(context, item)) {
    const QeInkPoint* points = s.getPointArray(context, item);
    for (uint32_t i = 0; i < n; ++i) visit(points[i]);
    return;
  }
  QeInkPoint chunk[20];
  for (uint32_t first = 0; first < n; first += 20) {
    const uint32_t count = n - first < 20 ? n - first : 20;
    s.getPoints(context, item, first, count, chunk);
    for (uint32_t i = 0; i < count; ++i) visit(chunk[i]);
  }
}

void getItemExtent(Context* context, const void* item, _qeExtent* out) {
  *out = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
  forEachPoint(context, item, [&](const QeInkPoint& p) {
    if (p.x <= out->xMin) out->xMin = p.x;
    if (p.x > out->xMax) out->xMax = p.x;
    if (p.y <= out->yMin) out->yMin = p.y;
    if (p.y > out->yMax) out->yMax = p.y;
  });
}

// Fewer than four samples give no parallelogram rather than reading past the item's samples.
int32_t getItemParallelogram(Context* context, const void* item, Parallelogram* out) {
  const StrokeImpl& s = itemMethods(item)->stroke;
  if (s.getSampleCount(context, item) < 4) return 0;
  QeInkPoint p[4];
  if (!s.getPoints(context, item, 0, 4, p)) return 0;
  *out = {p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y, p[3].x - p[0].x, p[3].y - p[0].y};
  return 1;
}

void getItemLength(Context* context, const void* item, float* out) {
  float length = 0;
  bool first = true;
  QeInkPoint previous{};
  forEachPoint(context, item, [&](const QeInkPoint& p) {
    if (!first) {
      const float dx = p.x - previous.x, dy = p.y - previous.y;
      const float squared = dx * dx + dy * dy;
      length += static_cast<float>(std::sqrt(static_cast<double>(squared)));
    }
    first = false;
    previous = p;
  });
  *out = length;
}

// ---- the point primitive (3112): a primitive item of one sample on an "X", "Y" format

}  // namespace

StrokeFormat* makeXYFormat(Context* context, const char* unit) {
  void* builder = services(context)->types->createObject(context, QE_InkStrokeFormatBuilder);
  if (!builder) return nullptr;
  const StrokeFormatBuilderImpl& b = kStrokeFormatBuilderImpl;
  StrokeFormat* format = nullptr;
  if (b.addChannel(context, builder, "X") && b.addChannel(context, builder, "Y") &&
      (!unit || (b.setChannelUnit(context, builder, "X", unit) && b.setChannelUnit(context, builder, "Y", unit))))
    format = b.createStrokeFormat(context, builder);
  services(context)->types->discardObject(context, builder);
  return format;
}

char* importUnitText(Context* context, const char* bytes, int32_t byteCount) {
  const _qeString text = {bytes, byteCount};
  QeTextView view{};
  if (!services(context)->strings->importString(context, &text, nullptr, &view, nullptr, 1)) return nullptr;
  char* unit = services(context)->text->duplicate(context, view.text, view.byteCount);
  services(context)->strings->releaseText(context, &view);
  return unit;
}

namespace {

int32_t pointConstruct(Context* context, void* object, const void* parameters, int32_t size) {
  if (!parameters) size = -1;
  float x = 0, y = 0;
  int64_t timestamp = 0;
  char* unit = nullptr;
  bool unitFailed = false;
  if (size == static_cast<int32_t>(sizeof(QePointPrimitiveStoredParameters))) {
    const auto* block = static_cast<const QePointPrimitiveStoredParameters*>(parameters);
    if (!block->point) {
      report(context, QE_INVALID_USER_BUFFER);
      return 0;
    }
    timestamp = block->timestamp;
    x = block->point[0];
    y = block->point[1];
    if (block->unit) unitFailed = !(unit = duplicateText(context, block->unit));
  } else if (size == static_cast<int32_t>(sizeof(QePointPrimitiveParameters))) {
    const auto* block = static_cast<const QePointPrimitiveParameters*>(parameters);
    x = block->x;
    y = block->y;
    timestamp = services(context)->clock->currentTime(context);
    if (block->unitBytes) unitFailed = !(unit = importUnitText(context, block->unitBytes, block->unitByteCount));
  } else {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!isFinite(x) || !isFinite(y)) {
    release(context, unit);
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  // Held while the item is set up: an item that fails to set up lets go of it again.
  auto* format = static_cast<StrokeFormat*>(hold(context, unitFailed ? nullptr : makeXYFormat(context, unit)));
  release(context, unit);
  if (!format) return 0;
  const bool constructed = primitiveConstruct(context, object) != 0;
  const bool ok = constructed && initPrimitiveItem(context, primitive(object), format, 1, timestamp);
  if (constructed && !ok) primitiveDestroy(context, object);
  drop(context, format);  // the item holds its own
  if (!ok) return 0;
  float* point = reinterpret_cast<float*>(primitive(object)->samples->data);
  point[0] = x;
  point[1] = y;
  return 1;
}

// QE_IPrimitive (3134) of a point.

int32_t pointData(Context* context, const void* item, void* out, int32_t size) {
  if (size != 8 || !out) {
    report(context, size != 8 ? QE_INVALID_ARGUMENT : QE_INVALID_USER_BUFFER);
    return 0;
  }
  std::memcpy(out, primitive(item)->samples->data, 8);
  return 1;
}
uint32_t noDecoration(Context*, const void*) { return 0; }
int32_t flatAngle(Context*, const void*, float* out) {
  *out = 0.0f;
  return 1;
}
const PrimitiveImpl kPointPrimitive = {pointData, noDecoration, flatAngle, noDecoration, flatAngle};

void pointMapRange(Context*, const void*, QeInkItemRange* range) {
  if (range->lastPoint == 0xFFFFFFFFu) range->lastPoint = 0;
}

const ItemMethods kPointMethods = [] {
  ItemMethods methods = kPrimitiveMethods;
  methods.descriptor = descriptorAt(kPointPrimitiveIndex);
  methods.mapRangeToSource = pointMapRange;
  return methods;
}();

const void* pointInterface(Context*, int32_t id) {
  if (id == QE_IPrimitive) return &kPointPrimitive;
  if (id == QE_ZOreStroke) return &kPointMethods.stroke;
  return nullptr;
}

const QeConstructorTable kPointConstructors = {nullptr, nullptr, pointConstruct, nullptr};

}  // namespace

int32_t constructItem(Context* context, void* object) { return itemConstruct(context, object); }
void destroyItem(Context* context, void* object) { itemDestroy(context, object); }

SampleBlock* newSampleBlock(Context* context, const StrokeFormat* format, uint32_t count) {
  const uint64_t data = uint64_t{bytesPerSample(format->layout)} * count;
  if (data + kSampleBlockHeader > 0xFFFFFFFFu) {
    report(context, QE_LIMIT_EXCEEDED);
    return nullptr;
  }
  auto* block = static_cast<SampleBlock*>(allocate(context, static_cast<uint32_t>(kSampleBlockHeader + data)));
  if (!block) return nullptr;
  block->layout = format->layout;
  block->sampleCount = count;
  return block;
}

void restampSamples(Context* context, const StrokeFormat* format, SampleBlock* block, int64_t start,
                    const void* item) {
  if (format->timeChannel < 0) return;
  for (uint32_t i = 0; i < block->sampleCount; ++i)
    formatMethods(format)->setTimestampAt(context, format, block, i, start,
                                          itemMethods(item)->getSampleTimestamp(context, item, i));
}


const ItemServices kItemServices = {
    createItem, deriveItem,         copyItem,    copyItemMapped, rebaseItem,           itemsEqual,
    convertItemFormat, transformItem, getItemType, getItemExtent,  getItemParallelogram, getItemLength,
    kItemGlyphForwarding.getBestAlternate, kItemGlyphForwarding.getParallelogram, kItemGlyphForwarding.hasLines,
    kItemGlyphForwarding.getLines, kItemGlyphForwarding.getAlternateCount, kItemGlyphForwarding.getAlternateAt,
    kItemGlyphForwarding.hasSlices, kItemGlyphForwarding.getSlices,
};

void* itemOf(Context* context, void* object) {
  if (isA(context, object, QE_InkStroke)) return static_cast<Stroke*>(object)->item;
  if (isA(context, object, QE_InkItem)) return object;
  return nullptr;
}

const QeClassRecord kItemClass = {itemSize, &kItemMethods, &kItemConstructors, itemInterface, nullptr, reportedType};
const QeClassRecord kPrimitiveItemClass = {primitiveSize,     &kPrimitiveMethods, &kPrimitiveConstructors, primitiveInterface,
                                           nullptr,           primitiveReportedType};
const QeClassRecord kPointPrimitiveClass = {primitiveSize, &kPointMethods, &kPointConstructors, pointInterface,
                                            nullptr,       nullptr};

}  // namespace ink
