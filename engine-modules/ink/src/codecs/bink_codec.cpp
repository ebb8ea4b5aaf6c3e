// The binary ink codec (QE_BinkCodec): "BINK\0", a version byte, then the ink's metadata, stroke formats,
// item slots, transform runs, tags, active strokes and a chunk trailer, all little-endian, field by field.
// The item slots are the ink's raw strokes; the active list says which parts of them are shown and the
// transform runs how shown parts are moved, so erased remainders and transforms come back as they were.
#include <cmath>
#include <cstring>

#include "codecs.h"
#include "intervals.h"
#include "compact_stroke.h"
#include "ink_object.h"
#include "ink_store.h"
#include "qe/codec.h"
#include "qe/io.h"
#include "qe/json.h"
#include "range_index.h"
#include "records.h"

namespace ink {
namespace {

constexpr unsigned char kMagic[5] = {'B', 'I', 'N', 'K', 0};
constexpr uint32_t kOriginChunk = 0xFE00;
constexpr uint32_t kEmptySlot = 0xFFFFFFFF;
constexpr uint32_t kCompactBit = 0x80000000u;
constexpr int32_t kChangeLogPriority = 110;
// 0.99 x the largest float: primitives beyond it (or NaN) are refused.
constexpr double kLargestCoordinate = 3.3687952317214356e38;
constexpr double kIdentity[6] = {1, 0, 0, 0, 1, 0};

const QeCodecDescription kDescription = {"Binary digital ink", "application/vnd.velinor.bink", ".bink", nullptr};

int32_t construct(Context* context, void* object) { return constructBase(context, object, QE_UserObjectBase) ? 1 : 0; }
void destroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }
const QeCodecDescription* describe(Context*, void*) { return &kDescription; }
int32_t complete(Context*, void*) { return 0; }
int32_t targetType(Context*, void*) { return QE_Ink; }

bool hasOption(Context* context, const char* options, const char* name) {
  return options && services(context)->text->findOption(context, options, name, nullptr) == 1;
}
bool packed(Context* context, const char* options) {
  QeTextView value{};
  return options && services(context)->text->findOption(context, options, "encoding", &value) == 1 &&
         value.byteCount == 1 && value.text[0] == 'z';
}

struct Io {
  Context* context;
  void* holder;
  void* log;

  bool put(const void* bytes, uint32_t size) {
    return services(context)->files->holderWrite(context, holder, bytes, 1, size) != 0;
  }
  bool get(void* bytes, uint32_t size) {
    return services(context)->files->holderRead(context, holder, bytes, 1, size) != 0;
  }
  template <typename T>
  bool putLe(T value) {
    unsigned char b[sizeof(T)];
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
    return put(b, sizeof b);
  }
  template <typename T>
  bool getLe(T& value) {
    unsigned char b[sizeof(T)];
    if (!get(b, sizeof b)) return false;
    uint64_t bits = 0;
    for (size_t i = sizeof(T); i-- > 0;) bits = bits << 8 | b[i];
    std::memcpy(&value, &bits, sizeof(T));
    return true;
  }
  bool putText(const char* text) {
    const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    return putLe(length) && put(text, length);
  }
  bool putPosition(const InkPosition& p) {
    return putLe(p.kind) && putLe(p.fraction) && putLe(p.sampleIndex) && putLe(p.rawIndex);
  }
  bool getPosition(InkPosition& p) {
    return getLe(p.kind) && getLe(p.fraction) && getLe(p.sampleIndex) && getLe(p.rawIndex);
  }
  bool putRanges(const InkSegment* ranges, uint32_t count) {
    if (!putLe(count)) return false;
    for (uint32_t k = 0; k < count; ++k)
      if (!putPosition(ranges[k].from) || !putPosition(ranges[k].to)) return false;
    return true;
  }
  bool fail(const char* message) {
    if (log) services(context)->output->print(context, log, "%s", message);
    if (!errorCode(context)) report(context, QE_IO_FAILURE);
    return false;
  }
};

// ---- writing

bool writeJson(Io& io, void* value) {
  void* codec = hold(io.context, services(io.context)->types->createObject(io.context, QE_BinaryJson));
  if (!codec) return false;
  const bool ok = methodsOf<QeBinaryJsonMethods>(codec)->write(io.context, codec, io.holder, value) != 0;
  drop(io.context, codec);
  return ok;
}

bool writeFormat(Io& io, const StrokeFormat* format) {
  if (!io.putLe(format->channelCount)) return false;
  for (uint32_t c = 0; c < format->channelCount; ++c) {
    const Chunk* channel = format->channels[c];
    const uint32_t flags = channel->definedFields & 0x3F;
    if (!io.putText(channel->name) || !io.putLe(channel->type) || !io.putLe(flags)) return false;
    if ((flags & kFieldUnit) && !io.putText(channel->unit)) return false;
    if ((flags & kFieldResolution) && !io.putLe(channel->resolution)) return false;
    if ((flags & kFieldQuantization) && !io.putLe(channel->quantization)) return false;
    if ((flags & kFieldMin) && !io.putLe(channel->min)) return false;
    if ((flags & kFieldMax) && !io.putLe(channel->max)) return false;
    if ((flags & kFieldAppliedFactor) && !io.putLe(channel->appliedFactor)) return false;
  }
  const SampleLayout* layout = format->layout;
  if (!io.putLe(4 + 16 * layout->channelCount) || !io.putLe(layout->channelCount)) return false;
  for (uint32_t c = 0; c < layout->channelCount; ++c) {
    const ChannelLayout& l = layout->channels[c];
    if (!io.putLe(l.offset) || !io.putLe(l.planeOffset) || !io.putLe(l.stride) || !io.putLe(l.valueType)) return false;
  }
  return io.putLe(format->samplePeriod) && io.putLe(format->timeFactor) && io.putLe(format->timeChannel) &&
         io.putLe(static_cast<uint8_t>(format->samplingMode));
}

bool writeTags(Io& io, Ink* ink) {
  Context* context = io.context;
  const uint32_t count = kRangeIndexOps.getTagCount(context, ink->rangeIndex);
  if (!io.putLe(count)) return false;
  bool ok = true;
  if (count) {
    ok = io.putLe(uint8_t{0});
    const TagQuery any{-1, nullptr, nullptr, 0, kCategoryAny};
    IdSet ids{};
    ok = ok && kRangeIndexOps.queryTags(context, ink->rangeIndex, &any, &ids) && ids.count == count;
    for (uint32_t k = 0; ok && k < ids.count; ++k) {
      const TagRecord* tag = kRangeIndexOps.findTag(context, ink->rangeIndex, ids.ids[k]);
      const InkSegment* segments = nullptr;
      uint32_t segmentCount = 0;
      if (tag && tag->segment) intervalsOf(context, tag->segment, &segments, &segmentCount);
      ok = tag && io.putText(tag->name) && io.putRanges(segments, segmentCount) &&
           writeJson(io, tag->data && isA(context, tag->data, QE_Json) ? tag->data : nullptr) &&
           io.putLe(tag->category) && io.putLe(ids.ids[k]);
    }
    freeIdSet(context, &ids);
  }
  return ok && io.putLe(kRangeIndexOps.getNextTagId(context, ink->rangeIndex));
}

// Geometry values of the primitive records: arcs 7, lines 4, points 2 (0 for other items).
uint32_t geometryCount(int32_t type) {
  return type == QE_ArcPrimitive ? 7 : type == QE_LinePrimitive ? 4 : type == QE_PointPrimitive ? 2 : 0;
}

bool writePrimitive(Io& io, const void* item, int32_t type) {
  Context* context = io.context;
  const auto* primitive = static_cast<const PrimitiveImpl*>(implementation(context, item, QE_IPrimitive));
  float geometry[7] = {};
  const uint32_t n = geometryCount(type);
  if (!primitive || !primitive->getData(context, item, geometry, static_cast<int32_t>(n * sizeof(float)))) return false;
  if (type != QE_PointPrimitive) {
    const void* mapping = nullptr;
    const uint32_t count = itemMethods(item)->getMapping(context, item, &mapping);
    if (!io.putLe(primitive->getFirstDecoration(context, item)) || !io.putLe(primitive->getLastDecoration(context, item)))
      return false;
    for (uint32_t k = 0; k < n; ++k)
      if (!io.putLe(geometry[k])) return false;
    return io.putRanges(static_cast<const InkSegment*>(mapping), mapping ? count : 0);
  }
  return io.putLe(geometry[0]) && io.putLe(geometry[1]);
}

bool writeGlyph(Io& io, const void* item) {
  Context* context = io.context;
  const auto* glyph = static_cast<const GlyphImpl*>(implementation(context, item, QE_IGlyph));
  QeParallelogram box{};
  uint8_t hasLines = 0, hasSlices = 0;
  QeGlyphLines lines{};
  QeGlyphSlices slices{};
  if (!glyph || !glyph->getParallelogram(context, item, &box) || !glyph->hasLines(context, item, &hasLines) ||
      !glyph->hasSlices(context, item, &hasSlices))
    return false;
  if (hasLines && !glyph->getLines(context, item, &lines)) return false;
  if (hasSlices && !glyph->getSlices(context, item, &slices)) return false;
  const float corners[6] = {box.x, box.y, box.ux, box.uy, box.vx, box.vy};
  for (float value : corners)
    if (!io.putLe(value)) return false;
  if (!io.putLe(uint8_t{hasLines ? uint8_t{1} : uint8_t{0}})) return false;
  if (hasLines && (!io.putLe(lines.values[0]) || !io.putLe(lines.values[1]))) return false;
  if (!io.putLe(uint8_t{hasSlices ? uint8_t{1} : uint8_t{0}})) return false;
  for (uint32_t k = 0; hasSlices && k < 4; ++k)
    if (!io.putLe(slices.values[k])) return false;
  const void* mapping = nullptr;
  const uint32_t mappingCount = itemMethods(item)->getMapping(context, item, &mapping);
  if (!io.putRanges(static_cast<const InkSegment*>(mapping), mapping ? mappingCount : 0)) return false;
  const int32_t count = glyph->getAlternateCount(context, item);
  const QeGlyphAlternate* alternates = glyph->getAlternateAt(context, item);
  if (count < 0 || (count && !alternates) || !io.putLe(static_cast<uint32_t>(count))) return false;
  for (int32_t k = 0; k < count; ++k) {
    const QeGlyphAlternate& a = alternates[k];
    const uint32_t length = a.labelByteCount && a.labelByteCount != 0xFFFFFFFF ? a.labelByteCount
                            : a.label                                          ? static_cast<uint32_t>(std::strlen(a.label))
                                                                               : 0;
    if (!io.putLe(length) || !io.put(a.label, length) || !io.putLe(a.score)) return false;
  }
  return true;
}

int32_t writeBytes(Context* context, void*, void* object, void* stream, const char* options, void* log) {
  if (!isA(context, object, QE_Ink)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  Ink* ink = static_cast<Ink*>(object);
  Io io{context, services(context)->files->newStreamHolder(context, stream), log};
  if (!io.holder) return 0;
  auto* registry = static_cast<FormatRegistry*>(ink->formatRegistry);
  const uint8_t version = packed(context, options) ? 5 : 4;
  bool ok = true;
  ok = ok && io.put(kMagic, sizeof kMagic) && io.putLe(version);
  ok = ok && writeJson(io, ink->metadata && isA(context, ink->metadata, QE_Json) ? ink->metadata : nullptr);
  ok = ok && io.putLe(registry->formatCount);
  for (uint32_t f = 0; ok && f < registry->formatCount; ++f) ok = writeFormat(io, registry->formats[f]);
  ok = ok && io.putLe(ink->rawStrokeCount);
  for (uint32_t k = 0; ok && k < ink->rawStrokeCount; ++k) {
    const auto* item = static_cast<const PrimitiveItem*>(ink->rawStrokes[k].stroke);
    if (!item) {
      ok = io.putLe(kEmptySlot);
      continue;
    }
    // Lines and arcs are no primitive items: every item is asked for its format (lent, not held).
    uint8_t ownedByItem = 0;
    void* format = itemMethods(item)->stroke.getFormat(context, item, &ownedByItem);
    const int32_t index = format ? methodsOf<FormatRegistryMethods>(registry)->indexOfFormat(
                                       context, registry, static_cast<StrokeFormat*>(format))
                                 : -1;
    const int32_t type = typeOf(context, item);
    if (type == QE_Glyph) {
      ok = index >= 0 && io.putLe(static_cast<uint32_t>(index)) &&
           io.putLe(static_cast<uint64_t>(itemMethods(item)->stroke.getTimestamp(context, item))) &&
           io.putLe(static_cast<uint32_t>(QE_Glyph)) && writeGlyph(io, item);
      continue;
    }
    if (geometryCount(type)) {
      ok = index >= 0 && io.putLe(static_cast<uint32_t>(index)) &&
           io.putLe(static_cast<uint64_t>(itemMethods(item)->stroke.getTimestamp(context, item))) &&
           io.putLe(static_cast<uint32_t>(type)) && writePrimitive(io, item, type);
      continue;
    }
    // Raw strokes are stored items; anything else would be read here as one.
    if (type != QE_PrimitiveItem) {
      ok = io.fail("error: bink stores no such item\n");
      break;
    }
    const SampleBlock* block = item->samples;
    CompactStroke compact;
    if (version == 5 && index >= 0 && encodeCompact(context, item->format, block, compact)) {
      ok = io.putLe(static_cast<uint32_t>(index) | kCompactBit) &&
           io.putLe(static_cast<uint64_t>(item->timestamp + compact.timeOffset)) && io.putLe(compact.firstX) &&
           io.putLe(compact.firstY) && io.putLe(compact.period) && io.putLe(static_cast<uint32_t>(QE_PrimitiveItem)) &&
           io.putLe(block->sampleCount) && io.put(compact.bytes.data(), static_cast<uint32_t>(compact.bytes.size()));
      continue;
    }
    const uint64_t bytes = uint64_t{block->sampleCount} * bytesPerSample(block->layout);
    ok = index >= 0 && bytes <= UINT32_MAX && io.putLe(static_cast<uint32_t>(index)) &&
         io.putLe(static_cast<uint64_t>(item->timestamp)) && io.putLe(static_cast<uint32_t>(QE_PrimitiveItem)) &&
         io.putLe(block->sampleCount) && io.put(block->data, static_cast<uint32_t>(bytes));
  }
  ok = ok && forEachTransformRun(
                  context, ink,
                  [](void* user, const IntervalList& ranges, const double* m) {
                    Io& out = *static_cast<Io*>(user);
                    if (!out.putRanges(ranges.segments, ranges.count)) return false;
                    for (int k = 0; k < 6; ++k)
                      if (!out.putLe(m[k])) return false;
                    return true;
                  },
                  &io);
  ok = ok && io.putLe(uint32_t{0});  // the end of the transform runs
  ok = ok && writeTags(io, ink);
  ok = ok && io.putRanges(ink->activeIntervals.segments, ink->activeIntervals.count);
  // The origin chunk: no origin intervals, no origin strokes.
  ok = ok && services(context)->files->chunkBegin(context, io.holder, kOriginChunk, 0, 8) && io.putLe(uint32_t{0}) &&
       io.putLe(uint32_t{0}) && services(context)->files->chunkEnd(context, io.holder);
  drop(context, io.holder);
  return ok ? 1 : 0;
}

// ---- reading

struct Reader : Io {
  void* stream;
  uint64_t size;

  // Bytes the input still holds: no count read from the file allocates beyond them.
  uint64_t left() {
    const int64_t at = services(context)->files->tell(context, stream);
    return at < 0 || static_cast<uint64_t>(at) > size ? 0 : size - static_cast<uint64_t>(at);
  }
  bool getText(char** out) {
    uint32_t length;
    *out = nullptr;
    if (!getLe(length) || length == 0xFFFFFFFF || length > left()) return false;
    char* text = static_cast<char*>(services(context)->memory->allocate(context, length + 1, 1));
    if (!text) return false;
    if (!get(text, length)) {
      release(context, text);
      return false;
    }
    *out = text;
    return true;
  }
};

StrokeFormat* readFormat(Reader& r) {
  Context* context = r.context;
  uint32_t count;
  if (!r.getLe(count) || count == 0 || count > r.left() / 12) return nullptr;
  void* builder = hold(context, services(context)->types->createObject(context, QE_InkStrokeFormatBuilder));
  if (!builder) return nullptr;
  bool ok = true;
  for (uint32_t c = 0; ok && c < count; ++c) {
    char* name = nullptr;
    uint32_t type = 0, flags = 0;
    Chunk* channel = nullptr;
    ok = r.getText(&name) && r.getLe(type) && r.getLe(flags) && !(flags & ~0x3Fu);
    const QeInkChunkParameters named{name};
    if (ok)
      channel = static_cast<Chunk*>(hold(
          context, services(context)->types->createObjectWithParams(context, QE_InkChunk, &named, sizeof named)));
    ok = ok && channel && kChunkMethods.setType(context, channel, type);
    if (ok && (flags & kFieldUnit)) {
      char* unit = nullptr;
      ok = r.getText(&unit) && kChunkMethods.setUnit(context, channel, unit);
      release(context, unit);
    }
    float value = 0;
    if (ok && (flags & kFieldResolution)) ok = r.getLe(value) && kChunkMethods.setResolution(context, channel, value);
    if (ok && (flags & kFieldQuantization))
      ok = r.getLe(value) && kChunkMethods.setQuantization(context, channel, value);
    if (ok && (flags & kFieldMin)) ok = r.getLe(value) && kChunkMethods.setMin(context, channel, value);
    if (ok && (flags & kFieldMax)) ok = r.getLe(value) && kChunkMethods.setMax(context, channel, value);
    double factor = 1;
    if (ok && (flags & kFieldAppliedFactor))
      ok = r.getLe(factor) && kChunkMethods.setAppliedFactor(context, channel, factor);
    ok = ok && kStrokeFormatBuilderImpl.addChannelCopy(context, builder, channel);
    drop(context, channel);
    release(context, name);
  }
  StrokeFormat* format = ok ? kStrokeFormatBuilderImpl.createStrokeFormat(context, builder) : nullptr;
  drop(context, builder);
  format = static_cast<StrokeFormat*>(hold(context, format));
  if (!format) return nullptr;
  // The stored layout must be the one these channels give: samples are addressed through it.
  uint32_t layoutSize = 0, entries = 0;
  ok = r.getLe(layoutSize) && r.getLe(entries) && entries == format->layout->channelCount &&
       layoutSize == 4 + 16 * entries;
  for (uint32_t c = 0; ok && c < entries; ++c) {
    const ChannelLayout& l = format->layout->channels[c];
    ChannelLayout read{};
    ok = r.getLe(read.offset) && r.getLe(read.planeOffset) && r.getLe(read.stride) && r.getLe(read.valueType) &&
         read.offset == l.offset && read.planeOffset == l.planeOffset && read.stride == l.stride &&
         read.valueType == l.valueType;
  }
  int32_t period = 0, factor = 0, timeChannel = 0;
  uint8_t mode = 0;
  ok = ok && r.getLe(period) && r.getLe(factor) && r.getLe(timeChannel) && r.getLe(mode) &&
       timeChannel == format->timeChannel;
  if (!ok) {
    drop(context, format);
    return nullptr;
  }
  format->samplePeriod = period;
  format->timeFactor = factor;
  format->samplingMode = mode;
  return format;
}

bool readJson(Reader& r, void** value) {
  void* codec = hold(r.context, services(r.context)->types->createObject(r.context, QE_BinaryJson));
  *value = codec ? hold(r.context, methodsOf<QeBinaryJsonMethods>(codec)->read(r.context, codec, r.holder)) : nullptr;
  drop(r.context, codec);
  return *value != nullptr;
}

// A value object of the core may have no document to ask: its text tells. 1 null, 0 a value, -1 failure.
int32_t isJsonNull(Context* context, void* value) {
  if (!value) return 1;
  const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
  void* text = hold(context, services(context)->types->createObjectWithParams(context, QE_StringPrintFormatter, &block,
                                                                              sizeof block));
  int32_t length = 0;
  const char* bytes = text && services(context)->json->writeValue(context, value, text, 0)
                          ? services(context)->output->text(context, text, &length)
                          : nullptr;
  const int32_t null = !bytes ? -1 : length == 4 && std::memcmp(bytes, "null", 4) == 0 ? 1 : 0;
  drop(context, text);
  return null;
}

// A range list: a new array (freed by the caller) of at most as many ranges as the input still holds.
bool readRanges(Reader& r, InkSegment** out, uint32_t* count) {
  *out = nullptr;
  if (!r.getLe(*count) || *count > r.left() / 16) return false;
  if (!*count) return true;
  auto* ranges =
      static_cast<InkSegment*>(services(r.context)->memory->allocateArray(r.context, sizeof(InkSegment), *count));
  bool ok = ranges != nullptr;
  for (uint32_t k = 0; ok && k < *count; ++k) ok = r.getPosition(ranges[k].from) && r.getPosition(ranges[k].to);
  if (!ok) {
    release(r.context, ranges);
    return false;
  }
  *out = ranges;
  return true;
}

// A new held arc, line or point, or null.
void* readPrimitive(Reader& r, int32_t type, int64_t timestamp, const char* unit, uint8_t version) {
  Context* context = r.context;
  const uint32_t n = geometryCount(type);
  uint32_t first = 0, last = 0;
  float geometry[7] = {};
  bool ok = type == QE_PointPrimitive || (r.getLe(first) && r.getLe(last));
  for (uint32_t k = 0; ok && k < n; ++k) ok = r.getLe(geometry[k]);
  // Far beyond any page (or not a number): no primitive.
  ok = ok && static_cast<double>(geometry[0]) < kLargestCoordinate;
  InkSegment* mapping = nullptr;
  uint32_t mappingCount = 0;
  if (ok && type != QE_PointPrimitive && version >= 4) ok = readRanges(r, &mapping, &mappingCount);
  void* item = nullptr;
  const QeTypeServices* types = services(context)->types;
  if (ok && type == QE_PointPrimitive) {
    const QePointPrimitiveStoredParameters block{timestamp, geometry, unit};
    item = types->createObjectWithParams(context, type, &block, sizeof block);
  } else if (ok && type == QE_LinePrimitive) {
    const QeLinePrimitiveStoredParameters block{timestamp, geometry, first, last, unit, mapping, mappingCount, {0, 0}};
    item = types->createObjectWithParams(context, type, &block, sizeof block);
  } else if (ok) {
    QeArcPrimitiveStoredParameters block{};
    static_assert(sizeof block.arc == 7 * sizeof(float), "an arc is seven floats");
    block.timestamp = timestamp;
    std::memcpy(&block.arc, geometry, sizeof block.arc);
    block.firstDecoration = first;
    block.lastDecoration = last;
    block.unit = unit;
    block.mapping = mapping;
    block.mappingCount = mappingCount;
    item = types->createObjectWithParams(context, type, &block, sizeof block);
  }
  release(context, mapping);
  return hold(context, item);
}

// A new held glyph, or null. A parallelogram value that is no finite number reads as 0, with one line.
void* readGlyph(Reader& r, int64_t timestamp, const char* unit) {
  Context* context = r.context;
  QeGlyphStoredParameters block{};
  block.timestamp = timestamp;
  block.unit = unit;
  block.slices = {{0, 1, 0, 1}};
  float corners[6];
  bool ok = true, repaired = false;
  for (float& value : corners) {
    ok = ok && r.getLe(value);
    if (ok && !std::isfinite(value)) {
      value = 0;
      repaired = true;
    }
  }
  if (ok && repaired && r.log)
    services(context)->output->print(context, r.log, "%s", "corruption type 0.4: found glyph with invalid geometry\n");
  block.parallelogram = {corners[0], corners[1], corners[2], corners[3], corners[4], corners[5]};
  uint8_t hasLines = 0, hasSlices = 0;
  ok = ok && r.getLe(hasLines);
  if (ok && hasLines) ok = r.getLe(block.lines.values[0]) && r.getLe(block.lines.values[1]);
  ok = ok && r.getLe(hasSlices);
  for (uint32_t k = 0; ok && hasSlices && k < 4; ++k) ok = r.getLe(block.slices.values[k]);
  block.hasLines = hasLines ? 1 : 0;
  block.hasSlices = hasSlices ? 1 : 0;
  InkSegment* mapping = nullptr;
  ok = ok && readRanges(r, &mapping, &block.mappingCount);
  block.mapping = mapping;
  uint32_t count = 0;
  ok = ok && r.getLe(count) && count <= r.left() / 8;
  QeGlyphAlternate* alternates =
      ok && count ? static_cast<QeGlyphAlternate*>(
                        services(context)->memory->allocateArray(context, sizeof(QeGlyphAlternate), count))
                  : nullptr;
  ok = ok && (!count || alternates);
  uint32_t read = 0;  // labels to free
  for (uint32_t k = 0; ok && k < count; ++k) {
    char* label = nullptr;
    if (!(ok = r.getText(&label))) break;
    alternates[k] = {label, static_cast<uint32_t>(std::strlen(label)), 0};
    read = k + 1;
    ok = r.getLe(alternates[k].score);
  }
  void* glyph = nullptr;
  if (ok) {
    block.alternateCount = static_cast<int32_t>(count);
    block.alternates = alternates;
    glyph = hold(context, services(context)->types->createObjectWithParams(context, QE_Glyph, &block, sizeof block));
  }
  for (uint32_t k = 0; k < read; ++k) release(context, const_cast<char*>(alternates[k].label));
  release(context, alternates);
  release(context, mapping);
  return glyph;
}

bool readTag(Reader& r, Ink* ink, uint8_t version) {
  Context* context = r.context;
  char* name = nullptr;
  InkSegment* ranges = nullptr;
  uint32_t rangeCount = 0;
  void* data = nullptr;
  uint32_t category = 0xFFFFFFFF;
  int64_t id = 0;
  bool ok = r.getText(&name) && readRanges(r, &ranges, &rangeCount) && readJson(r, &data) &&
            (version < 3 || r.getLe(category)) && r.getLe(id);
  if (ok) {
    const int32_t null = isJsonNull(context, data);
    auto add = [&](const InkSegment* segments, uint32_t count) -> int64_t {
      const QeInkSegmentParameters block{ink, segments, count, 0};
      void* segment = hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block,
                                                                                     sizeof block));
      // A segment the ink cannot take counts as ranges that do not fit.
      const int64_t id2 = !segment ? (errorCode(context) == QE_OUT_OF_MEMORY ? -2 : -1)
                                   : Ink_addTagImpl(context, ink, name && *name ? name : nullptr, segment,
                                                    null ? nullptr : data, nullptr, nullptr, id, category);
      drop(context, segment);
      return id2;
    };
    int64_t added = null >= 0 ? add(ranges, rangeCount) : -2;
    if (added == -1 && errorCode(context) != QE_OUT_OF_MEMORY) {
      // Ranges beyond the ink: the tag keeps what lies on the active strokes.
      IntervalList cut;
      initIntervals(&cut);
      if (appendIntervals(context, &cut, ranges, rangeCount) && normalizeIntervals(context, &cut) &&
          intersectIntervals(context, &cut, ink->activeIntervals.segments, ink->activeIntervals.count)) {
        clearError(context);
        if (r.log)
          services(context)->output->print(
              context, r.log, "%s",
              "corruption type 0.2: found tag intervals that require restriction to active strokes range\n");
        added = add(cut.segments, cut.count);
      } else {
        added = -2;
      }
      freeIntervals(context, &cut);
    }
    if (added < 0) {
      if (r.log)
        services(context)->output->print(context, r.log, "error: fail to add tag \"%s\"\n", name ? name : "");
      ok = false;
    }
  }
  drop(context, data);
  release(context, ranges);
  release(context, name);
  return ok;
}

// The origin chunk's body: checked and passed over. This ink keeps erased remainders in its raw strokes,
// which the item section stores, so an origin index is not needed to show what was shown.
bool readOriginBody(Reader& r) {
  InkSegment* ranges = nullptr;
  uint32_t count = 0, records = 0;
  bool ok = readRanges(r, &ranges, &count);
  release(r.context, ranges);
  ok = ok && r.getLe(records) && records <= r.left() / 5;
  for (uint32_t k = 0; ok && k < records; ++k) {
    ranges = nullptr;
    ok = readRanges(r, &ranges, &count) && count != 0;
    release(r.context, ranges);
    uint8_t hasMatrix = 0;
    ok = ok && r.getLe(hasMatrix);
    for (int m = 0; ok && hasMatrix && m < 6; ++m) {
      double value = 0;
      ok = r.getLe(value);
    }
  }
  return ok;
}

struct TransformRun {
  InkSegment* ranges;
  uint32_t count;
  double matrix[6];
};
// The runs read, freed with the list.
struct TransformRuns {
  Context* context;
  TransformRun* runs = nullptr;
  uint32_t count = 0, capacity = 0;
  ~TransformRuns() {
    for (uint32_t k = 0; k < count; ++k) release(context, runs[k].ranges);
    release(context, runs);
  }
};

bool readInk(Reader& r, Ink* ink, bool& versionRefused) {
  Context* context = r.context;
  TransformRuns runs{context};
  unsigned char magic[5];
  uint8_t version = 0;
  if (!r.get(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !r.getLe(version))
    return false;
  if (version > 5) {
    versionRefused = true;
    return false;
  }
  void* metadata = nullptr;
  if (!readJson(r, &metadata)) return false;
  const int32_t null = isJsonNull(context, metadata);
  bool ok = null >= 0 && (null == 1 || Ink_setMetadataImpl(context, ink, metadata) != 0);
  drop(context, metadata);
  uint32_t formatCount = 0;
  if (!ok || !r.getLe(formatCount) || formatCount > r.left() / 4) return false;
  auto** formats = static_cast<StrokeFormat**>(
      services(context)->memory->allocate(context, (formatCount ? formatCount : 1) * sizeof(StrokeFormat*), 1));
  if (!formats) return false;
  for (uint32_t f = 0; ok && f < formatCount; ++f) {
    ok = (formats[f] = readFormat(r)) != nullptr;
    // Registered in file order, so the ink's table comes back in the order it was written.
    if (ok && !Ink_registerInkStrokeFormatImpl(context, ink, formats[f])) ok = r.fail("error: could not add format\n");
  }
  uint32_t itemCount = 0;
  ok = ok && r.getLe(itemCount);
  for (uint32_t k = 0; ok && k < itemCount; ++k) {
    uint32_t word = 0, type = 0, count = 0;
    uint64_t timestamp = 0;
    ok = r.getLe(word);
    if (!ok) break;
    if ((word & ~kCompactBit) >= formatCount) {
      ok = addEmptyRawSlot(context, ink);
      continue;
    }
    StrokeFormat* format = formats[word & ~kCompactBit];
    const bool compact = (word & kCompactBit) != 0;
    float firstX = 0, firstY = 0;
    uint16_t period = 0;
    // All ones is an item without a timestamp (-1): the writer stores such items, so they must read back.
    ok = r.getLe(timestamp) &&
         (!compact || (r.getLe(firstX) && r.getLe(firstY) && r.getLe(period) && period != 0)) && r.getLe(type);
    if (ok && compact) {
      // Only strokes have a compact form: 5 bytes a sample, decoded into a block of the stroke's format.
      ok = type == QE_PrimitiveItem && r.getLe(count) && count != 0 && uint64_t{count} * 5 <= r.left();
      std::vector<unsigned char> planes(ok ? size_t{count} * 5 : 0);
      ok = ok && r.get(planes.data(), static_cast<uint32_t>(planes.size()));
      void* item = ok ? hold(context, items(context)->createItem(context, 0, format, count,
                                                                 static_cast<int64_t>(timestamp), nullptr))
                      : nullptr;
      SampleBlock* block = item ? itemMethods(item)->getSampleBlock(context, item) : nullptr;
      ok = block && decodeCompact(context, format, firstX, firstY, period, planes.data(), count, block) &&
           Ink_addStrokeImpl(context, ink, item, nullptr, 0, nullptr);
      drop(context, item);
      continue;
    }
    if (ok && (geometryCount(static_cast<int32_t>(type)) || type == QE_Glyph)) {
      // The unit of a two-channel format's first channel goes with the primitive.
      const char* unit = format->channelCount == 2 ? format->channels[0]->unit : nullptr;
      void* item = type == QE_Glyph ? readGlyph(r, static_cast<int64_t>(timestamp), unit)
                                    : readPrimitive(r, static_cast<int32_t>(type), static_cast<int64_t>(timestamp),
                                                    unit, version);
      ok = item && Ink_addStrokeImpl(context, ink, item, nullptr, 0, nullptr);
      drop(context, item);
      continue;
    }
    ok = ok && type == QE_PrimitiveItem && r.getLe(count) && count != 0;
    const uint64_t bytes = ok ? uint64_t{count} * bytesPerSample(format->layout) : 0;
    ok = ok && bytes <= r.left();
    void* item = ok ? hold(context, items(context)->createItem(context, 0, format, count,
                                                               static_cast<int64_t>(timestamp), nullptr))
                    : nullptr;
    SampleBlock* block = item ? itemMethods(item)->getSampleBlock(context, item) : nullptr;
    ok = block && r.get(block->data, static_cast<uint32_t>(bytes)) &&
         Ink_addStrokeImpl(context, ink, item, nullptr, 0, nullptr);
    drop(context, item);
  }
  for (uint32_t f = 0; f < formatCount; ++f) drop(context, formats[f]);
  release(context, formats);
  while (ok) {
    TransformRun run{};
    ok = readRanges(r, &run.ranges, &run.count);
    if (!ok || !run.count) break;
    bool usable = true;
    for (double& value : run.matrix) {
      ok = ok && r.getLe(value);
      usable = usable && std::isfinite(value) && std::fabs(value) <= 1e20;
    }
    if (ok && !usable) std::memcpy(run.matrix, kIdentity, sizeof run.matrix);
    ok = ok && growArray(context, runs.runs, runs.capacity, runs.count + 1);
    if (!ok) {
      release(context, run.ranges);
      break;
    }
    runs.runs[runs.count++] = run;
  }
  uint32_t tags = 0;
  ok = ok && r.getLe(tags);
  uint8_t indexEmpty = 0;
  if (ok && tags) ok = r.getLe(indexEmpty);
  const bool records = ok && tags && !indexEmpty;
  for (uint32_t k = 0; ok && records && k < tags; ++k) ok = readTag(r, ink, version);
  int64_t nextTagId = 0;
  if (ok && (version >= 2 || records)) {
    ok = r.getLe(nextTagId) && nextTagId >= 0;
    int64_t given = 0;
    ok = ok && Ink_reserveTagId(context, ink, nextTagId, &given);
  }
  InkSegment* active = nullptr;
  uint32_t activeCount = 0;
  ok = ok && readRanges(r, &active, &activeCount);
  while (ok) {
    uint32_t tag = 0, chunkVersion = 0;
    const int32_t next = services(context)->files->chunkNext(context, r.holder, &tag, &chunkVersion);
    if (next == 0) break;
    ok = next > 0;
    if (ok && tag == kOriginChunk && chunkVersion == 0) ok = readOriginBody(r);
    ok = ok && services(context)->files->chunkSkipRest(context, r.holder);
  }
  if (ok && activeCount) {
    // What the list does not name is erased, so the active strokes read back as they were written.
    if (!eraseUnlisted(context, ink, active, activeCount)) ok = r.fail("error: fail to read bink\n");
    // The last run first.
    for (uint32_t k = runs.count; ok && k-- > 0;) {
      const TransformRun& run = runs.runs[k];
      if (std::memcmp(run.matrix, kIdentity, sizeof kIdentity) == 0) continue;
      const QeInkSegmentParameters block{ink, run.ranges, run.count, 0};
      void* segment = hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block,
                                                                                     sizeof block));
      if (!segment || !Ink_transformImpl(context, ink, segment, run.matrix, 0))
        ok = r.fail("error: fail apply tranforms on the active strokes\n");
      drop(context, segment);
    }
  }
  release(context, active);
  return ok;
}

void* readBytes(Context* context, void*, const QeCodecInput* input, const char* options, void* log, uint8_t* handled) {
  if (!input || !input->stream) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  const bool noFail = hasOption(context, options, "nofail");
  const QeInkModuleParameters block{nullptr, 0};
  Ink* ink = static_cast<Ink*>(
      hold(context, services(context)->types->createObjectWithParams(context, QE_Ink, &block, sizeof block)));
  if (!ink) return nullptr;
  if (handled) *handled = 1;
  Reader r{{context, services(context)->files->newStreamHolder(context, input->stream), log},
           input->stream, input->byteCount};
  bool versionRefused = false;
  bool ok = r.holder && readInk(r, ink, versionRefused);
  drop(context, r.holder);
  if (ok && !hasOption(context, options, "nohist")) {
    // Attached once everything is in, so loading leaves no change entries.
    void* changeLog = hold(context, services(context)->types->createObject(context, QE_InkChangeLog));
    ok = changeLog && Ink_addListenerImpl(context, ink, changeLog, kChangeLogPriority, 1) != 0;
    drop(context, changeLog);
  }
  if (ok) return ink;
  if (noFail) {
    // The caller gets what was read, and a line that tells it the read failed. A newer version gives an
    // empty ink.
    if (log) services(context)->output->print(context, log, "%s", "error: fail to read bink\n");
    if (!versionRefused) {
      clearError(context);
      return ink;
    }
    drop(context, ink);
    const QeInkModuleParameters empty{nullptr, 0};
    clearError(context);
    return hold(context, services(context)->types->createObjectWithParams(context, QE_Ink, &empty, sizeof empty));
  }
  if (!errorCode(context)) report(context, QE_IO_FAILURE);
  drop(context, ink);
  return nullptr;
}

const QeCodecMethods kMethods = {destroy, nullptr, describe,   complete, targetType, nullptr, nullptr,
                                 nullptr, nullptr, nullptr,    readBytes, {},        writeBytes, nullptr,
                                 nullptr, {}};

uint32_t instanceSize() { return sizeof(QeObjectHeader); }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};

}  // namespace

const QeClassRecord kBinkCodecClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace ink
