// The compact stroke form: which strokes fit it, and the way there and back.
#include "compact_stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ink {
namespace {

constexpr float kSteps = 500;  // per unit of X and Y
constexpr int32_t kWindow = 32;

struct Channels {
  int32_t x = -1, y = -1, w = -1, t = -1, f = -1;
};

// Channel indices by kind, when every channel is one of the five and stored as the form expects.
bool channelsOf(Context* context, const StrokeFormat* format, Channels& c) {
  if (format->channelCount > 5) return false;
  const StrokeFormatMethods* methods = formatMethods(format);
  int32_t* slots[] = {&c.x, &c.y, &c.w, &c.t, &c.f};
  uint32_t found = 0;
  for (uint32_t kind = QE_CHANNEL_X; kind <= QE_CHANNEL_F; ++kind) {
    uint32_t index;
    if (!methods->lookupChannelByKind(context, format, kind, &index)) continue;
    const uint32_t want = kind == QE_CHANNEL_T ? QE_VALUE_TYPE_INT32 : QE_VALUE_TYPE_FLOAT32;
    if (index >= format->channelCount || format->channels[index]->type != want) return false;
    *slots[kind - 1] = static_cast<int32_t>(index);
    ++found;
  }
  return found == format->channelCount && c.x >= 0 && c.y >= 0 && c.t >= 0 && c.f >= 0;
}

int32_t roundHalfAway(double v) { return static_cast<int32_t>(std::lround(v)); }

// The regular grid over the sample times: its period and the offset of its first point, in microseconds.
bool analyseTime(Context* context, const StrokeFormat* format, const SampleBlock* block, uint32_t t, int32_t& period,
                 int64_t& offset) {
  const uint32_t n = block->sampleCount;
  const int64_t u = format->timeFactor;
  if (n < 6 || u <= 0) return false;
  std::vector<int32_t> ms(n);
  for (uint32_t i = 0; i < n; ++i) {
    const int64_t micros = int64_t{blocks(context)->getValueAsInt32(context, block, t, i)} * u;
    // Times beyond 32 bits stay plain.
    if (micros > INT32_MAX || micros < INT32_MIN) return false;
    ms[i] = roundHalfAway(static_cast<double>(micros) * 0.001);
  }
  int64_t sum = 0, small = 0, deltas = 0, sumTimes = 0;
  int32_t largest = 0, smallest = INT32_MAX;
  for (uint32_t i = 1; i < n; ++i) {
    const int64_t d = int64_t{ms[i]} - ms[i - 1];
    ++deltas;
    sumTimes += ms[i];
    if (d < 0 || d > 100) return false;
    if (d > 49) continue;
    sum += d;
    ++small;
    largest = std::max<int32_t>(largest, static_cast<int32_t>(d));
    if (d > 0 && d < smallest) smallest = static_cast<int32_t>(d);
    if (small % kWindow == 0) {
      const double average = static_cast<double>(sum) / static_cast<double>(small);
      if (largest > std::ceil(average + 0.5)) {
        largest = 0;
        smallest = INT32_MAX;
      } else if (smallest >= std::floor(average - 0.5)) {
        break;
      } else {
        largest = 0;
        smallest = INT32_MAX;
      }
    }
  }
  if (small <= 4 || small < static_cast<int64_t>(std::floor(0.95 * static_cast<double>(deltas)))) return false;
  period = roundHalfAway(static_cast<double>(sum) / static_cast<double>(small) * 1000);
  if (period < 2000 || period > 20000) return false;
  // The grid i x p that fits the mean time of the samples after the first.
  const double mean = static_cast<double>(sumTimes * 1000 / deltas);
  const int64_t fitted = std::llround(mean - static_cast<double>(period) * static_cast<double>(deltas + 1) / 2);
  offset = std::clamp<int64_t>(fitted, -3 * int64_t{period}, 3 * int64_t{period});
  return true;
}

bool steps(Context* context, const SampleBlock* block, uint32_t c, unsigned char* plane, float& first) {
  const uint32_t n = block->sampleCount;
  int32_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const float v = blocks(context)->getValueAsFloat(context, block, c, i);
    if (!std::isfinite(v) || std::fabs(v) * kSteps > 2e9f) return false;
    const int32_t q = roundHalfAway(static_cast<double>(v * kSteps));
    const int32_t d = i ? q - previous : 0;
    if (d < -32767 || d > 32767) return false;
    if (!i) first = v;
    previous = q;
    plane[2 * i] = static_cast<unsigned char>(d & 0xFF);
    plane[2 * i + 1] = static_cast<unsigned char>((d >> 8) & 0xFF);
  }
  return true;
}

}  // namespace

bool encodeCompact(Context* context, const StrokeFormat* format, const SampleBlock* block, CompactStroke& out) {
  Channels c;
  if (!channelsOf(context, format, c)) return false;
  const uint32_t n = block->sampleCount;
  int32_t period = 0;
  if (!analyseTime(context, format, block, static_cast<uint32_t>(c.t), period, out.timeOffset)) return false;
  for (uint32_t i = 0; c.w >= 0 && i < n; ++i)
    if (blocks(context)->getValueAsFloat(context, block, static_cast<uint32_t>(c.w), i) != 1.0f) return false;
  out.bytes.assign(size_t{5} * n, 0);
  if (!steps(context, block, static_cast<uint32_t>(c.x), out.bytes.data(), out.firstX) ||
      !steps(context, block, static_cast<uint32_t>(c.y), out.bytes.data() + 2 * size_t{n}, out.firstY))
    return false;
  unsigned char* pressure = out.bytes.data() + 4 * size_t{n};
  for (uint32_t i = 0; i < n; ++i) {
    const float f = blocks(context)->getValueAsFloat(context, block, static_cast<uint32_t>(c.f), i);
    // Values the byte cannot hold keep the stroke plain.
    if (!(f >= 0.0f && f <= 1.0f)) return false;
    pressure[i] = static_cast<unsigned char>(roundHalfAway(static_cast<double>(f * 255.0f)));
  }
  out.period = static_cast<uint16_t>(period);
  return true;
}

bool decodeCompact(Context* context, const StrokeFormat* format, float firstX, float firstY, uint16_t period,
                   const unsigned char* planes, uint32_t count, SampleBlock* block) {
  Channels c;
  if (period == 0 || count == 0 || format->timeFactor <= 0 || !channelsOf(context, format, c)) return false;
  const SampleBlockOps* ops = blocks(context);
  auto step = [&](const unsigned char* plane, uint32_t i) {
    return static_cast<int16_t>(static_cast<uint16_t>(plane[2 * i] | plane[2 * i + 1] << 8));
  };
  float x = firstX, y = firstY;
  for (uint32_t i = 0; i < count; ++i) {
    if (i) {
      x += static_cast<float>(step(planes, i)) * 0.002f;
      y += static_cast<float>(step(planes + 2 * size_t{count}, i)) * 0.002f;
    }
    ops->setValueFromFloat(context, block, static_cast<uint32_t>(c.x), i, x);
    ops->setValueFromFloat(context, block, static_cast<uint32_t>(c.y), i, y);
    if (c.w >= 0) ops->setValueFromFloat(context, block, static_cast<uint32_t>(c.w), i, 1.0f);
    const double t = std::round(static_cast<double>(i) * period / static_cast<double>(format->timeFactor));
    ops->setValueFromInt32(context, block, static_cast<uint32_t>(c.t), i,
                           t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t));
    ops->setValueFromFloat(context, block, static_cast<uint32_t>(c.f), i,
                           static_cast<float>(planes[4 * size_t{count} + i] / 255.0));
  }
  return true;
}

}  // namespace ink
