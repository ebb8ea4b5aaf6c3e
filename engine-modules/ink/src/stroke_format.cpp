// Stroke formats: the channels of a stroke's samples, their memory layout and the time model.
#include "codecs/codecs.h"
#include "tables.h"

namespace ink {
namespace {

const ChunkMethods* chunkMethods() { return &kChunkMethods; }

// Plane layout: an XY pair of float32 leads when channels 0 and 1 are X and Y; the other channels follow
// in planes, wider values first (stable among equal widths).
SampleLayout* buildLayout(Context* context, Chunk* const* channels, uint32_t count) {
  auto* layout = static_cast<SampleLayout*>(
      allocate(context, static_cast<uint32_t>(sizeof(SampleLayout) + sizeof(ChannelLayout) * count)));
  if (!layout) return nullptr;
  layout->channelCount = count;
  uint32_t running = 0, firstRemaining = 0;
  if (count >= 2 && channels[0]->standardIndex == QE_CHANNEL_X && channels[1]->standardIndex == QE_CHANNEL_Y &&
      channels[0]->type == QE_VALUE_TYPE_FLOAT32 && channels[1]->type == QE_VALUE_TYPE_FLOAT32) {
    layout->channels[0] = {0, 0, 8, QE_VALUE_TYPE_FLOAT32};
    layout->channels[1] = {4, 0, 8, QE_VALUE_TYPE_FLOAT32};
    running = 8;
    firstRemaining = 2;
  }
  uint32_t order[64];
  uint32_t* sorted = count - firstRemaining <= 64 ? order : nullptr;
  if (!sorted) sorted = static_cast<uint32_t*>(allocate(context, (count - firstRemaining) * 4));
  if (!sorted) {
    release(context, layout);
    return nullptr;
  }
  uint32_t n = 0;
  for (uint32_t c = firstRemaining; c < count; ++c) {
    const uint32_t stride = valueSize(channels[c]->type);
    if (stride == 0) {
      if (sorted != order) release(context, sorted);
      release(context, layout);
      report(context, QE_INVALID_ARGUMENT);
      return nullptr;
    }
    layout->channels[c] = {0, 0, stride, channels[c]->type};
    uint32_t at = n++;
    while (at > 0 && layout->channels[sorted[at - 1]].stride < stride) {
      sorted[at] = sorted[at - 1];
      --at;
    }
    sorted[at] = c;
  }
  for (uint32_t k = 0; k < n; ++k) {
    layout->channels[sorted[k]].planeOffset = running;
    running += layout->channels[sorted[k]].stride;
  }
  if (sorted != order) release(context, sorted);
  return layout;
}

int32_t lookupChannel(Context*, const StrokeFormat* format, const char* name, uint32_t* index) {
  for (uint32_t c = 0; c < format->channelCount; ++c)
    if (sameText(format->channels[c]->name, name)) {
      if (index) *index = c;
      return 1;
    }
  return 0;
}

int32_t lookupChannelByKind(Context*, const StrokeFormat* format, uint32_t kind, uint32_t* index) {
  for (uint32_t c = 0; c < format->channelCount; ++c)
    if (format->channels[c]->standardIndex == kind) {
      if (index) *index = c;
      return 1;
    }
  return 0;
}

// The time factor is whole microseconds per time unit; a unit finer than that gives 0, which the
// conversions below treat as 1 rather than divide by it.
void updateTimeChannel(Context* context, StrokeFormat* format) {
  uint32_t index;
  format->timeChannel = -1;
  format->timeFactor = 0;
  if (!lookupChannelByKind(context, format, QE_CHANNEL_T, &index)) return;
  format->timeChannel = static_cast<int32_t>(index);
  const Chunk* t = format->channels[index];
  QeMeasurement microsecond;
  double factor = 1;
  if (t->unit && units(context)->parse(context, &microsecond, "\xC2\xB5s") &&
      units(context)->convert(context, &t->unitExpression, &microsecond, &factor))
    format->timeFactor = saturate<int32_t>(factor);
  else
    format->timeFactor = 1;
}

int64_t factorOf(const StrokeFormat* format) { return format->timeFactor > 0 ? format->timeFactor : 1; }

int64_t getTimestampAt(Context* context, const StrokeFormat* format, const SampleBlock* block, uint32_t i,
                       int64_t start) {
  if (format->timeChannel < 0) return start + int64_t{format->samplePeriod} * i;
  const int32_t v = blocks(context)->getValueAsInt32(context, block, static_cast<uint32_t>(format->timeChannel), i);
  return start + factorOf(format) * v;
}

void setTimestampAt(Context* context, const StrokeFormat* format, SampleBlock* block, uint32_t i, int64_t start,
                    int64_t t) {
  if (format->timeChannel < 0) return;
  const int64_t f = factorOf(format);
  const int64_t d = t - start;
  int64_t q = d / f;
  const int64_t r = d - q * f;
  if (2 * r >= f) ++q;
  if (q > INT32_MAX) q = INT32_MAX;
  blocks(context)->setValueFromInt32(context, block, static_cast<uint32_t>(format->timeChannel), i,
                                     static_cast<int32_t>(static_cast<uint32_t>(q)));
}

int32_t toRelativeTime(Context*, const StrokeFormat* format, int64_t start, int64_t time) {
  int64_t v = time - start / factorOf(format);
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int64_t toAbsoluteTime(Context*, const StrokeFormat* format, int64_t start, int32_t value) {
  return start + factorOf(format) * value;
}

int32_t equals(Context* context, const StrokeFormat* a, const StrokeFormat* b) {
  if (a == b) return 1;
  if (a->channelCount != b->channelCount || a->samplePeriod != b->samplePeriod || a->samplingMode != b->samplingMode)
    return 0;
  for (uint32_t c = 0; c < a->channelCount; ++c)
    if (!chunkMethods()->equals(context, a->channels[c], b->channels[c])) return 0;
  return 1;
}

void hash(Context* context, const StrokeFormat* format, const Hasher* h, void* state) {
  auto* running = static_cast<HashState*>(state);
  h->add(running, &format->channelCount, 4);
  for (uint32_t c = 0; c < format->channelCount; ++c) chunkMethods()->hash(context, format->channels[c], h, state);
  h->add(running, &format->samplePeriod, 4);
  h->add(running, &format->samplingMode, 4);
}

void destroy(Context* context, void* object) {
  auto* format = static_cast<StrokeFormat*>(object);
  for (uint32_t c = 0; format->channels && c < format->channelCount; ++c) drop(context, format->channels[c]);
  release(context, format->channels);
  release(context, format->layout);
  format->channels = nullptr;
  format->layout = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

bool unitsAgree(Context* context, const Chunk* x, const Chunk* y) {
  const bool hasX = x->definedFields & kFieldUnit, hasY = y->definedFields & kFieldUnit;
  if (!hasX && !hasY) return true;
  double factor = 0;
  return hasX && hasY && units(context)->convert(context, &x->unitExpression, &y->unitExpression, &factor) &&
         factor == 1.0;
}

// Fills the channels with clones and the layout; on failure the format is destroyed.
bool fill(Context* context, StrokeFormat* format, Chunk* const* channels, uint32_t count) {
  format->channelCount = 0;
  format->layout = nullptr;
  format->channels = static_cast<Chunk**>(services(context)->memory->allocateArray(context, sizeof(Chunk*), count));
  bool ok = format->channels != nullptr;
  for (uint32_t c = 0; ok && c < count; ++c) {
    auto* clone = static_cast<Chunk*>(services(context)->objects->cloneObject(context, channels[c]));
    ok = hold(context, clone) != nullptr;
    if (ok) format->channels[format->channelCount++] = clone;
  }
  if (ok) ok = (format->layout = buildLayout(context, format->channels, count)) != nullptr;
  if (!ok) destroy(context, format);
  return ok;
}

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeInkStrokeFormatParameters)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeInkStrokeFormatParameters*>(parameters);
  if (block->channelCount == 0 || !block->channels) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  auto* const* given = reinterpret_cast<Chunk* const*>(block->channels);
  const Chunk *x = nullptr, *y = nullptr;
  for (uint32_t c = 0; c < block->channelCount; ++c) {
    if (!isA(context, given[c], QE_InkChunk)) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
    if (!x && given[c]->standardIndex == QE_CHANNEL_X) x = given[c];
    if (!y && given[c]->standardIndex == QE_CHANNEL_Y) y = given[c];
  }
  if (!x || !y || !unitsAgree(context, x, y)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  auto* format = static_cast<StrokeFormat*>(object);
  if (!fill(context, format, given, block->channelCount)) return 0;
  const float period = 1000000.0f / block->sampleRate + 0.5f;
  format->samplePeriod = saturate<int32_t>(period);
  format->samplingMode = block->samplingMode;
  updateTimeChannel(context, format);
  return 1;
}

int32_t copy(Context* context, void* object, const void* from) {
  const auto* source = static_cast<const StrokeFormat*>(from);
  if (!copyBase(context, object, from, QE_UserObjectBase)) return 0;
  auto* format = static_cast<StrokeFormat*>(object);
  if (!fill(context, format, source->channels, source->channelCount)) return 0;
  std::memcpy(format->layout, source->layout, sizeof(SampleLayout) + sizeof(ChannelLayout) * source->channelCount);
  format->samplePeriod = source->samplePeriod;
  format->timeFactor = source->timeFactor;
  format->timeChannel = source->timeChannel;
  format->samplingMode = source->samplingMode;
  return 1;
}

// ---- QE_ZOreStrokeFormat

const StrokeFormat* formatOf(const void* object) { return static_cast<const StrokeFormat*>(object); }

uint32_t getChannelCount(Context*, const void* f) { return formatOf(f)->channelCount; }
const char* getChannelNameAt(Context*, const void* f, uint32_t i) { return formatOf(f)->channels[i]->name; }
const char* getChannelUnitAt(Context* context, const void* f, uint32_t i) {
  return chunkMethods()->getUnit(context, formatOf(f)->channels[i]);
}
int32_t getQuantization(Context* context, const void* f, uint32_t i, float* out) {
  return chunkMethods()->getQuantization(context, formatOf(f)->channels[i], out);
}
int32_t getMin(Context* context, const void* f, uint32_t i, float* out) {
  return chunkMethods()->getMin(context, formatOf(f)->channels[i], out);
}
int32_t getMax(Context* context, const void* f, uint32_t i, float* out) {
  return chunkMethods()->getMax(context, formatOf(f)->channels[i], out);
}
float getSampleRate(Context*, const void* f) {
  return formatOf(f)->samplePeriod == 0 ? -1.0f : 1000000.0f / static_cast<float>(formatOf(f)->samplePeriod);
}
int32_t isSampleRateUniform(Context*, const void* f) { return formatOf(f)->samplingMode == 2; }
int32_t lookupByName(Context* context, const void* f, const char* name, uint32_t* index) {
  return lookupChannel(context, formatOf(f), name, index);
}
int32_t lookupByKind(Context* context, const void* f, uint32_t kind, uint32_t* index) {
  return lookupChannelByKind(context, formatOf(f), kind, index);
}

const void* getInterface(Context*, int32_t id) {
  if (id == QE_ZOreStrokeFormat) return &kStrokeFormatImpl;
  if (id == QE_IPrintable) return &kInkPrintable;
  return nullptr;
}

uint32_t instanceSize() { return sizeof(StrokeFormat); }
const QeConstructorTable kConstructors = {nullptr, copy, construct, nullptr};

}  // namespace

const StrokeFormatImpl kStrokeFormatImpl = {
    getChannelCount, getChannelNameAt, getChannelUnitAt,    getQuantization, getMin,       getMax,
    getSampleRate,   isSampleRateUniform, lookupByName, lookupByKind,
};

const StrokeFormatMethods kStrokeFormatMethods = {
    destroy,        descriptorAt(kStrokeFormatIndex),
    equals,         hash,
    lookupChannel,  lookupChannelByKind,
    updateTimeChannel, getTimestampAt,
    setTimestampAt, toRelativeTime,
    toAbsoluteTime,
};

// Reading a format from its text belongs to the JSON ink reader, which a later issue builds.
const StrokeFormatFunctions kStrokeFormatFunctions = {parseStrokeFormatText, kStrokeFormatImpl};

const QeClassRecord kStrokeFormatClass = {instanceSize, &kStrokeFormatMethods, &kConstructors,
                                          getInterface,  nullptr,               nullptr};

}  // namespace ink
