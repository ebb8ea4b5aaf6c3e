// Sample blocks: every read and write of a sample value, with the conversions between the value types.
#include "tables.h"

namespace ink {
namespace {

const ChannelLayout& channel(const SampleBlock* block, uint32_t c) { return block->layout->channels[c]; }

const unsigned char* valueAt(const SampleBlock* block, uint32_t c, uint32_t i) {
  const ChannelLayout& l = channel(block, c);
  return blockBytes(block) + l.offset + size_t{l.planeOffset} * block->sampleCount + size_t{l.stride} * i;
}
unsigned char* valueAt(SampleBlock* block, uint32_t c, uint32_t i) {
  return const_cast<unsigned char*>(valueAt(const_cast<const SampleBlock*>(block), c, i));
}

template <typename T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

int32_t isPointArrayCompatible(Context*, const SampleBlock* block, uint32_t x, uint32_t y) {
  if (channel(block, x).valueType != QE_VALUE_TYPE_FLOAT32 || channel(block, y).valueType != QE_VALUE_TYPE_FLOAT32)
    return 0;
  // Sample 1 of X at data + 8 and of Y at data + 12: the XY pair at the start of the data area.
  const ChannelLayout& lx = channel(block, x);
  const ChannelLayout& ly = channel(block, y);
  return lx.offset == 0 && lx.planeOffset == 0 && lx.stride == 8 && ly.offset == 4 && ly.planeOffset == 0 &&
         ly.stride == 8;
}

template <uint32_t Type, uint32_t Stride>
int32_t isArrayCompatible(Context*, const SampleBlock* block, uint32_t c) {
  return channel(block, c).valueType == Type && channel(block, c).stride == Stride;
}

// Single reads: float32 read as an integer is truncated toward zero (saturating).
double readDouble(const SampleBlock* block, uint32_t c, uint32_t i) {
  const unsigned char* p = valueAt(block, c, i);
  switch (channel(block, c).valueType) {
    case QE_VALUE_TYPE_FLOAT32: return load<float>(p);
    case QE_VALUE_TYPE_INT32: return load<int32_t>(p);
    case QE_VALUE_TYPE_INT64: return static_cast<double>(load<int64_t>(p));
    default: return 0;
  }
}

float getValueAsFloat(Context*, const SampleBlock* block, uint32_t c, uint32_t i) {
  const unsigned char* p = valueAt(block, c, i);
  switch (channel(block, c).valueType) {
    case QE_VALUE_TYPE_FLOAT32: return load<float>(p);
    case QE_VALUE_TYPE_INT32: return static_cast<float>(load<int32_t>(p));
    case QE_VALUE_TYPE_INT64: return static_cast<float>(load<int64_t>(p));
    default: return 0;
  }
}
double getValueAsDouble(Context*, const SampleBlock* block, uint32_t c, uint32_t i) { return readDouble(block, c, i); }

int32_t getValueAsInt32(Context*, const SampleBlock* block, uint32_t c, uint32_t i) {
  const unsigned char* p = valueAt(block, c, i);
  switch (channel(block, c).valueType) {
    case QE_VALUE_TYPE_FLOAT32: return saturate<int32_t>(load<float>(p));
    case QE_VALUE_TYPE_INT32: return load<int32_t>(p);
    case QE_VALUE_TYPE_INT64: return static_cast<int32_t>(static_cast<uint32_t>(load<int64_t>(p)));
    default: return 0;
  }
}

int64_t getValueAsInt64(Context*, const SampleBlock* block, uint32_t c, uint32_t i) {
  const unsigned char* p = valueAt(block, c, i);
  switch (channel(block, c).valueType) {
    case QE_VALUE_TYPE_FLOAT32: return saturate<int64_t>(load<float>(p));
    case QE_VALUE_TYPE_INT32: return load<int32_t>(p);
    case QE_VALUE_TYPE_INT64: return load<int64_t>(p);
    default: return 0;
  }
}

// Writes of a floating value: integers take it rounded half away from zero (saturating).
void writeFloating(SampleBlock* block, uint32_t c, uint32_t i, double v) {
  unsigned char* p = valueAt(block, c, i);
  switch (channel(block, c).valueType) {
    case QE_VALUE_TYPE_FLOAT32: store<float>(p, static_cast<float>(v)); break;
    case QE_VALUE_TYPE_INT32: store<int32_t>(p, roundHalfAway<int32_t>(v)); break;
    case QE_VALUE_TYPE_INT64: store<int64_t>(p, roundHalfAway<int64_t>(v)); break;
    default: break;
  }
}
void setValueFromFloat(Context*, SampleBlock* block, uint32_t c, uint32_t i, float v) { writeFloating(block, c, i, v); }
void setValueFromDouble(Context*, SampleBlock* block, uint32_t c, uint32_t i, double v) {
  writeFloating(block, c, i, v);
}

void writeInteger(SampleBlock* block, uint32_t c, uint32_t i, int64_t v) {
  unsigned char* p = valueAt(block, c, i);
  switch (channel(block, c).valueType) {
    case QE_VALUE_TYPE_FLOAT32: store<float>(p, static_cast<float>(v)); break;
    case QE_VALUE_TYPE_INT32: store<int32_t>(p, static_cast<int32_t>(static_cast<uint32_t>(v))); break;
    case QE_VALUE_TYPE_INT64: store<int64_t>(p, v); break;
    default: break;
  }
}
void setValueFromInt32(Context*, SampleBlock* block, uint32_t c, uint32_t i, int32_t v) { writeInteger(block, c, i, v); }
void setValueFromInt64(Context*, SampleBlock* block, uint32_t c, uint32_t i, int64_t v) { writeInteger(block, c, i, v); }

// Runs: float32 read as an integer is rounded half away from zero here (not truncated).
template <typename Out>
Out runValue(const SampleBlock* block, uint32_t c, uint32_t i) {
  const unsigned char* p = valueAt(block, c, i);
  switch (channel(block, c).valueType) {
    case QE_VALUE_TYPE_FLOAT32:
      if constexpr (std::is_same_v<Out, float>)
        return load<float>(p);
      else
        return roundHalfAway<Out>(load<float>(p));
    case QE_VALUE_TYPE_INT32: return static_cast<Out>(load<int32_t>(p));
    case QE_VALUE_TYPE_INT64:
      if constexpr (std::is_same_v<Out, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(load<int64_t>(p)));
      else
        return static_cast<Out>(load<int64_t>(p));
    default: return 0;
  }
}

template <typename Out>
Out addTo(Out value, Out addend) {
  if constexpr (std::is_same_v<Out, float>)
    return value + addend;
  else  // wraps, as the device's integer addition does
    return static_cast<Out>(static_cast<std::make_unsigned_t<Out>>(value) +
                            static_cast<std::make_unsigned_t<Out>>(addend));
}

template <typename Out>
void* getValues(Context*, const SampleBlock* block, uint32_t c, uint32_t first, uint32_t count, void* out,
                uint32_t stride, Out addend) {
  if (valueSize(channel(block, c).valueType) == 1 || valueSize(channel(block, c).valueType) == 0) return out;
  auto* cursor = static_cast<unsigned char*>(out);
  for (uint32_t k = 0; k < count; ++k, cursor += stride)
    store<Out>(cursor, addTo<Out>(runValue<Out>(block, c, first + k), addend));
  return cursor;
}

void copySamples(Context*, SampleBlock* dst, const SampleBlock* src, uint32_t dstFirst, uint32_t srcFirst,
                 uint32_t count) {
  if (!count) return;
  const SampleLayout* layout = dst->layout;
  for (uint32_t c = 0; c < layout->channelCount; ++c) {
    const ChannelLayout& l = layout->channels[c];
    if (l.offset != 0) continue;
    std::memcpy(blockBytes(dst) + size_t{l.planeOffset} * dst->sampleCount + size_t{l.stride} * dstFirst,
                blockBytes(src) + size_t{src->layout->channels[c].planeOffset} * src->sampleCount +
                    size_t{src->layout->channels[c].stride} * srcFirst,
                size_t{l.stride} * count);
  }
}

int32_t equals(Context*, const SampleBlock* a, const SampleBlock* b) {
  if (a->sampleCount != b->sampleCount) return 0;
  const SampleLayout* la = a->layout;
  const SampleLayout* lb = b->layout;
  if (la != lb) {
    if (la->channelCount != lb->channelCount) return 0;
    for (uint32_t c = 0; c < la->channelCount; ++c) {
      const ChannelLayout &x = la->channels[c], &y = lb->channels[c];
      if (x.offset != y.offset || x.planeOffset != y.planeOffset || x.stride != y.stride || x.valueType != y.valueType)
        return 0;
    }
  }
  for (uint32_t c = 0; c < la->channelCount; ++c) {
    const ChannelLayout& l = la->channels[c];
    if (l.offset != 0) continue;
    const size_t start = size_t{l.planeOffset} * a->sampleCount;
    if (std::memcmp(blockBytes(a) + start, blockBytes(b) + start, size_t{l.stride} * a->sampleCount) != 0) return 0;
  }
  return 1;
}

}  // namespace

uint32_t bytesPerSample(const SampleLayout* layout) {
  uint32_t bytes = 0;
  for (uint32_t c = 0; layout && c < layout->channelCount; ++c) {
    const ChannelLayout& l = layout->channels[c];
    if (l.offset == 0 && l.planeOffset + l.stride > bytes) bytes = l.planeOffset + l.stride;
  }
  return bytes;
}

const SampleBlockOps kSampleBlockOps = {
    isPointArrayCompatible,
    isArrayCompatible<QE_VALUE_TYPE_FLOAT32, 4>,
    isArrayCompatible<QE_VALUE_TYPE_INT32, 4>,
    isArrayCompatible<QE_VALUE_TYPE_INT64, 8>,
    getValueAsFloat,
    setValueFromFloat,
    getValueAsDouble,
    setValueFromDouble,
    getValueAsInt32,
    setValueFromInt32,
    getValueAsInt64,
    setValueFromInt64,
    getValues<float>,
    getValues<int32_t>,
    getValues<int64_t>,
    copySamples,
    equals,
};

}  // namespace ink
