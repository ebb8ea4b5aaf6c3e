// Stroke builder: gathers the samples of a stroke in blocks of 16 and makes stroke items from them.
#include "tables.h"

namespace ink {
namespace {

StrokeBuilder* builderOf(void* object) { return static_cast<StrokeBuilder*>(object); }
const StrokeBuilder* builderOf(const void* object) { return static_cast<const StrokeBuilder*>(object); }

uint32_t sampleCount(const StrokeBuilder* b) { return kBlockSamples * b->currentBlock + b->fillCount; }

SampleBlock* newBlock(Context* context, const StrokeBuilder* b) {
  const uint32_t bytes = kSampleBlockHeader + kBlockSamples * bytesPerSample(b->format->layout);
  auto* block = static_cast<SampleBlock*>(services(context)->memory->allocate(context, bytes, 0));
  if (!block) return nullptr;
  block->layout = b->format->layout;
  block->sampleCount = kBlockSamples;
  return block;
}

bool appendBlock(Context* context, StrokeBuilder* b) {
  SampleBlock* block = newBlock(context, b);
  if (!block) return false;
  if (!growArray(context, b->blocks, b->blockCapacity, b->blockCount + 1)) {
    release(context, block);
    return false;
  }
  b->blocks[b->blockCount++] = block;
  return true;
}

// The limit of an adding operation, and a block for the sample to come.
bool makeRoomForOne(Context* context, StrokeBuilder* b) {
  if (sampleCount(b) + 1 >= kMaxSamples + 1) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  return b->currentBlock < b->blockCount || appendBlock(context, b);
}

void countSample(StrokeBuilder* b) {
  if (++b->fillCount == kBlockSamples) {
    ++b->currentBlock;
    b->fillCount = 0;
  }
}

// The time channel's value of a sample whose time t (in the channel's unit) was given.
int32_t timeValue(Context* context, StrokeBuilder* b, int64_t t) {
  if (sampleCount(b) == 0) {
    const int64_t factor = b->format->timeFactor > 0 ? b->format->timeFactor : 1;
    b->startTimestamp = __builtin_mul_overflow(t, factor, &b->startTimestamp) ? (t < 0 ? INT64_MIN : INT64_MAX)
                                                                              : b->startTimestamp;
    return 0;
  }
  return formatMethods(b->format)->toRelativeTime(context, b->format, b->startTimestamp, t);
}

// Steps 5 and 6 of an add: zeros for the channels not given, and the clock's time when no time was given.
void completeSample(Context* context, StrokeBuilder* b, uint32_t given, bool timeGiven) {
  SampleBlock* block = b->blocks[b->currentBlock];
  for (uint32_t c = given; c < b->format->channelCount; ++c)
    blocks(context)->setValueFromInt32(context, block, c, b->fillCount, 0);
  if (!timeGiven) {
    const int64_t now = services(context)->clock->currentTime(context);
    if (sampleCount(b) == 0) b->startTimestamp = now;
    formatMethods(b->format)->setTimestampAt(context, b->format, block, b->fillCount, b->startTimestamp, now);
  }
  countSample(b);
}

bool finite(double v) { return !std::isnan(v) && !std::isinf(v); }

int32_t addSampleA_f(Context* context, void* object, const float* values, uint32_t count) {
  StrokeBuilder* b = builderOf(object);
  if (count > b->format->channelCount) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!makeRoomForOne(context, b)) return 0;
  SampleBlock* block = b->blocks[b->currentBlock];
  const int32_t timeChannel = b->format->timeChannel;
  for (uint32_t k = 0; k < count; ++k) {
    const float v = values[k];
    if (!finite(v)) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
    if (static_cast<int32_t>(k) == timeChannel)
      blocks(context)->setValueFromInt32(context, block, k, b->fillCount,
                                         timeValue(context, b, roundHalfAway<int64_t>(v)));
    else
      blocks(context)->setValueFromFloat(context, block, k, b->fillCount, v);
  }
  completeSample(context, b, count, timeChannel >= 0 && static_cast<uint32_t>(timeChannel) < count);
  return 1;
}

int32_t addSampleV(Context* context, void* object, const char* types, va_list values) {
  StrokeBuilder* b = builderOf(object);
  const size_t letters = types ? std::strlen(types) : 0;
  if (letters > b->format->channelCount) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  for (size_t k = 0; k < letters; ++k)
    if (types[k] != 'I' && types[k] != 'J' && types[k] != 'F') {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
  if (!makeRoomForOne(context, b)) return 0;
  SampleBlock* block = b->blocks[b->currentBlock];
  const int32_t timeChannel = b->format->timeChannel;
  va_list walk;
  va_copy(walk, values);
  for (uint32_t k = 0; k < letters; ++k) {
    const bool isTime = static_cast<int32_t>(k) == timeChannel;
    int64_t t = 0;
    if (types[k] == 'F') {
      const float v = static_cast<float>(va_arg(walk, double));
      if (!finite(v)) {
        va_end(walk);
        report(context, QE_INVALID_ARGUMENT);
        return 0;
      }
      if (!isTime) {
        blocks(context)->setValueFromFloat(context, block, k, b->fillCount, v);
        continue;
      }
      t = roundHalfAway<int64_t>(v);
    } else if (types[k] == 'I') {
      t = va_arg(walk, int32_t);
      if (!isTime) {
        blocks(context)->setValueFromInt32(context, block, k, b->fillCount, static_cast<int32_t>(t));
        continue;
      }
    } else {
      t = va_arg(walk, int64_t);
      if (!isTime) {
        blocks(context)->setValueFromInt64(context, block, k, b->fillCount, t);
        continue;
      }
    }
    blocks(context)->setValueFromInt32(context, block, k, b->fillCount, timeValue(context, b, t));
  }
  va_end(walk);
  completeSample(context, b, static_cast<uint32_t>(letters),
                 timeChannel >= 0 && static_cast<size_t>(timeChannel) < letters);
  return 1;
}

int32_t addSample(Context* context, void* object, const char* types, ...) {
  va_list values;
  va_start(values, types);
  const int32_t result = addSampleV(context, object, types, values);
  va_end(values);
  return result;
}

int32_t appendSample(Context* context, void* object, const SampleBlock* source, uint32_t index) {
  StrokeBuilder* b = builderOf(object);
  if (!makeRoomForOne(context, b)) return 0;
  blocks(context)->copySamples(context, b->blocks[b->currentBlock], source, b->fillCount, index, 1);
  countSample(b);
  return 1;
}

// Makes the blocks hold `needed` samples; values are written as they are, without time conversion.
template <typename T, void (*const SampleBlockOps::*Set)(Context*, SampleBlock*, uint32_t, uint32_t, T)>
int32_t setValuesFrom(Context* context, void* object, uint32_t c, uint32_t first, uint32_t count, const void* values,
                      uint32_t stride) {
  StrokeBuilder* b = builderOf(object);
  uint64_t needed = uint64_t{first} + count;
  if (needed > kMaxSamples || c >= b->format->channelCount) {
    report(context, needed > kMaxSamples ? QE_LIMIT_EXCEEDED : QE_INVALID_ARGUMENT);
    return 0;
  }
  const uint32_t held = kBlockSamples * b->blockCount;
  if (held < needed) {
    const uint32_t more = (static_cast<uint32_t>(needed) - held) / kBlockSamples + 1;
    for (uint32_t k = 0; k < more; ++k)
      if (!appendBlock(context, b)) return 0;
  }
  const auto* cursor = static_cast<const unsigned char*>(values);
  for (uint32_t k = 0; k < count; ++k, cursor += stride) {
    T v;
    std::memcpy(&v, cursor, sizeof v);
    if constexpr (std::is_floating_point_v<T>)
      if (!finite(v)) {
        report(context, QE_INVALID_ARGUMENT);
        return 0;
      }
    const uint32_t i = first + k;
    (blocks(context)->*Set)(context, b->blocks[i / kBlockSamples], c, i % kBlockSamples, v);
  }
  if (needed > sampleCount(b)) {
    b->currentBlock = static_cast<uint32_t>(needed) / kBlockSamples;
    b->fillCount = static_cast<uint32_t>(needed) % kBlockSamples;
  }
  return 1;
}

void clear(Context* context, void* object) {
  StrokeBuilder* b = builderOf(object);
  if (b->blockCount > 20) {
    for (uint32_t k = 0; k < b->blockCount; ++k) release(context, b->blocks[k]);
    release(context, b->blocks);
    b->blocks = nullptr;
    b->blockCount = b->blockCapacity = 0;
  }
  b->currentBlock = b->fillCount = b->extentMark = 0;
}

StrokeFormat* getFormat(Context*, const void* object, uint8_t* owned) {
  if (owned) *owned = 1;
  return builderOf(object)->format;
}
uint32_t getSampleCount(Context*, const void* object) { return sampleCount(builderOf(object)); }

int32_t getUnitOfKind(Context* context, const void* object, uint32_t kind, QeMeasurement* out) {
  const StrokeFormat* format = builderOf(object)->format;
  uint32_t index;
  if (!formatMethods(format)->lookupChannelByKind(context, format, kind, &index)) return 0;
  const Chunk* channel = format->channels[index];
  if (!(channel->definedFields & kFieldUnit)) return 0;
  *out = channel->unitExpression;
  return 1;
}

void* createStroke(Context* context, void* object, int32_t itemKind, void* itemParameters) {
  StrokeBuilder* b = builderOf(object);
  const uint32_t n = sampleCount(b);
  if (n == 0) {
    report(context, QE_INVALID_STATE);
    return nullptr;
  }
  void* item = items(context)->createItem(context, itemKind, b->format, n, b->startTimestamp, itemParameters);
  if (!item) return nullptr;
  SampleBlock* target = itemMethods(item)->getSampleBlock(context, item);
  for (uint32_t k = 0; target && k < b->currentBlock; ++k)
    blocks(context)->copySamples(context, target, b->blocks[k], k * kBlockSamples, 0, kBlockSamples);
  if (target && b->fillCount)
    blocks(context)->copySamples(context, target, b->blocks[b->currentBlock], b->currentBlock * kBlockSamples, 0,
                                 b->fillCount);
  b->extentMark = n;
  return item;
}

// ---- reading the samples gathered so far (QE_ZOreStroke)

template <typename T, void* (*const SampleBlockOps::*Run)(Context*, const SampleBlock*, uint32_t, uint32_t, uint32_t,
                                                         void*, uint32_t, T)>
int32_t readRun(Context* context, const StrokeBuilder* b, uint32_t c, uint32_t first, uint32_t count, void* out,
                uint32_t stride, T addend) {
  while (count > 0) {
    const uint32_t block = first / kBlockSamples, offset = first % kBlockSamples;
    const uint32_t n = count < kBlockSamples - offset ? count : kBlockSamples - offset;
    out = (blocks(context)->*Run)(context, b->blocks[block], c, offset, n, out, stride, addend);
    first += n;
    count -= n;
  }
  return 1;
}

int64_t timeOffset(const StrokeBuilder* b, uint32_t c) { return timeOffset(b->format, b->startTimestamp, c); }

int32_t valuesAsFloat(Context* context, const void* o, uint32_t c, uint32_t first, uint32_t count, float* out,
                      uint32_t stride) {
  const StrokeBuilder* b = builderOf(o);
  return readRun<float, &SampleBlockOps::getValuesAsFloat>(context, b, c, first, count, out, stride,
                                                           static_cast<float>(timeOffset(b, c)));
}
int32_t valuesAsInt32(Context* context, const void* o, uint32_t c, uint32_t first, uint32_t count, int32_t* out,
                      uint32_t stride) {
  const StrokeBuilder* b = builderOf(o);
  return readRun<int32_t, &SampleBlockOps::getValuesAsInt32>(
      context, b, c, first, count, out, stride, static_cast<int32_t>(static_cast<uint32_t>(timeOffset(b, c))));
}
int32_t valuesAsInt64(Context* context, const void* o, uint32_t c, uint32_t first, uint32_t count, int64_t* out,
                      uint32_t stride) {
  const StrokeBuilder* b = builderOf(o);
  return readRun<int64_t, &SampleBlockOps::getValuesAsInt64>(context, b, c, first, count, out, stride,
                                                             timeOffset(b, c));
}

int32_t getPoints(Context* context, const void* o, uint32_t first, uint32_t count, QeInkPoint* out) {
  const StrokeBuilder* b = builderOf(o);
  uint32_t x, y;
  if (!formatMethods(b->format)->lookupChannelByKind(context, b->format, QE_CHANNEL_X, &x) ||
      !formatMethods(b->format)->lookupChannelByKind(context, b->format, QE_CHANNEL_Y, &y))
    return 0;
  readRun<float, &SampleBlockOps::getValuesAsFloat>(context, b, x, first, count, &out->x, sizeof(QeInkPoint), 0);
  return readRun<float, &SampleBlockOps::getValuesAsFloat>(context, b, y, first, count, &out->y, sizeof(QeInkPoint),
                                                           0);
}

int32_t getDifferentialExtent(Context* context, const void* o, _qeExtent* out) {
  const StrokeBuilder* b = builderOf(o);
  const uint32_t n = sampleCount(b);
  *out = {kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
  for (uint32_t i = b->extentMark > 4 ? b->extentMark - 4 : 0; i < n; ++i) {
    QeInkPoint p;
    if (!getPoints(context, b, i, 1, &p)) break;
    if (p.x < out->xMin) out->xMin = p.x;
    if (p.x > out->xMax) out->xMax = p.x;
    if (p.y < out->yMin) out->yMin = p.y;
    if (p.y > out->yMax) out->yMax = p.y;
  }
  return 1;
}

void* strokeGetFormat(Context* context, const void* o, uint8_t* owned) { return getFormat(context, o, owned); }
int64_t getTimestamp(Context*, const void* o) {
  return builderOf(o)->startTimestamp == -1 ? 0 : builderOf(o)->startTimestamp;
}
int32_t yes(Context*, const void*) { return 1; }
int32_t no(Context*, const void*) { return 0; }
int32_t noChannel(Context*, const void*, uint32_t) { return 0; }
template <typename T>
const T* noArray(Context*, const void*, uint32_t) {
  return nullptr;
}
const QeInkPoint* noPoints(Context*, const void*) { return nullptr; }

const StrokeImpl kStrokeImpl = {
    strokeGetFormat, getTimestamp, yes,       yes,           yes,       yes,       getSampleCount,
    no,              noPoints,     getPoints, noChannel,     noArray<float>, valuesAsFloat, noChannel,
    noArray<int32_t>, valuesAsInt32, noChannel, noArray<int64_t>, valuesAsInt64,
};

// ---- construction

bool constructFromFormat(Context* context, void* object, StrokeFormat* format) {
  if (!constructBase(context, object, QE_UserObjectBase)) return false;
  StrokeBuilder* b = builderOf(object);
  b->format = nullptr;
  b->blocks = nullptr;
  b->blockCount = b->blockCapacity = b->currentBlock = b->fillCount = b->extentMark = 0;
  b->startTimestamp = -1;
  if (hold(context, format)) {
    b->format = format;
    return true;
  }
  destroyBase(context, object, QE_UserObjectBase);
  return false;
}

int32_t constructWithArgument(Context* context, void* object, void* format) {
  if (!isA(context, format, QE_InkStrokeFormat)) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  return constructFromFormat(context, object, static_cast<StrokeFormat*>(format)) ? 1 : 0;
}

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size == static_cast<int32_t>(sizeof(QeInkStrokeBuilderParameters)) && parameters) {
    _qeReference* reference = static_cast<const QeInkStrokeBuilderParameters*>(parameters)->format;
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    void* format = services(context)->references->resolveReference(context, reference);
    services(context)->memory->exchangeError(context, saved);
    if (!format) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
    return constructWithArgument(context, object, format);
  }
  if (size != static_cast<int32_t>(sizeof(QeInkStrokeBuilderTextParameters)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  // A format's text is read by the JSON ink reader.
  const auto* functions =
      static_cast<const StrokeFormatFunctions*>(services(context)->types->getFunctionTable(context, QE_InkStrokeFormat));
  if (!functions || !functions->parseStrokeFormat) {
    services(context)->memory->reportError(context, QE_UNSUPPORTED_SERIALIZATION,
                                           "stroke formats cannot be read from text yet");
    return 0;
  }
  const auto* block = static_cast<const QeInkStrokeBuilderTextParameters*>(parameters);
  const _qeString text = {block->bytes, block->byteCount};
  void* charset = block->charset ? services(context)->references->resolveReference(context, block->charset) : nullptr;
  if (block->charset && !charset) return 0;
  QeTextView view{};
  if (!services(context)->strings->importString(context, &text, charset, &view, nullptr, 1)) return 0;
  StrokeFormat* format = functions->parseStrokeFormat(context, view.text);
  services(context)->strings->releaseText(context, &view);
  if (!format) return 0;
  const bool ok = constructFromFormat(context, object, format);
  services(context)->types->discardObject(context, format);  // the builder holds its own
  return ok ? 1 : 0;
}

void destroy(Context* context, void* object) {
  StrokeBuilder* b = builderOf(object);
  for (uint32_t k = 0; k < b->blockCount; ++k) release(context, b->blocks[k]);
  release(context, b->blocks);
  drop(context, b->format);
  b->blocks = nullptr;
  b->format = nullptr;
  destroyBase(context, object, QE_UserObjectBase);
}

const StrokeBuilderMethods kMethods = {
    destroy,
    descriptorAt(kStrokeBuilderIndex),
    getFormat,
    clear,
    addSample,
    addSampleV,
    addSampleA_f,
    appendSample,
    getSampleCount,
    getUnitOfKind,
    createStroke,
    setValuesFrom<float, &SampleBlockOps::setValueFromFloat>,
    setValuesFrom<double, &SampleBlockOps::setValueFromDouble>,
    setValuesFrom<int32_t, &SampleBlockOps::setValueFromInt32>,
    setValuesFrom<int64_t, &SampleBlockOps::setValueFromInt64>,
    getDifferentialExtent,
};

const StrokeBuilderImpl kBuilderImpl = {clear, addSample, addSampleV, addSampleA_f, createStroke,
                                        getDifferentialExtent};

const void* getInterface(Context*, int32_t id) {
  if (id == QE_ZOreStroke) return &kStrokeImpl;
  if (id == QE_ZOreStrokeBuilder) return &kBuilderImpl;
  return nullptr;
}

uint32_t instanceSize() { return sizeof(StrokeBuilder); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, constructWithArgument};

}  // namespace

const QeClassRecord kStrokeBuilderClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace ink
