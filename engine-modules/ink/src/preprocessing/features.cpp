// Feature extraction: one vector of floats per point of an ink ("text7", "text13", "math7"), and the
// tensor that carries them.
#include <cmath>

#include "preprocessing.h"

namespace preprocessing {
namespace {

struct Scheme {
  uint32_t id;
  int32_t features;
  const char* name;
};
constexpr Scheme kSchemes[] = {{QE_FEATURE_TEXT7, 7, "text7"}, {QE_FEATURE_TEXT13, 13, "text13"}, {QE_FEATURE_MATH7, 7, "math7"}};

float direction(float d, float v) { return d > 0 ? v / d : 0.0f; }  // NaN compares false: 0

}  // namespace

int32_t getDimension(uint32_t scheme) {
  for (const Scheme& s : kSchemes)
    if (s.id == scheme) return s.features;
  return -1;
}

const char* getSchemeName(uint32_t scheme) {
  for (const Scheme& s : kSchemes)
    if (s.id == scheme) return s.name;
  return nullptr;
}

uint32_t findScheme(const char* name) {
  if (!name) return 0;
  for (const Scheme& s : kSchemes)
    if (std::strcmp(s.name, name) == 0) return s.id;
  return 0;
}

int64_t setShape(FeatureTensor* t, int32_t d0, int32_t d1, int32_t d2) {
  t->dimensionCount = 3;
  const int32_t d[3] = {d0, d1, d2};
  for (int i = 0; i < 3; ++i) {
    if (d[i] < 0) return -1;
    t->dimensions[i] = d[i];
  }
  t->strides[0] = static_cast<int32_t>(std::min<int64_t>(int64_t{d1} * d2, INT32_MAX));
  t->strides[1] = d2;
  t->strides[2] = 1;
  t->reserved[0] = t->reserved[1] = t->reserved[2] = 0;
  const int64_t count = int64_t{d0} * d1 * d2;
  return count > INT32_MAX ? -1 : count;
}

void freeTensor(Context* context, FeatureTensor* tensor) {
  if (tensor && tensor->ownsData) freeBytes(context, tensor->data);
  if (tensor) {
    tensor->data = nullptr;
    tensor->ownsData = 0;
  }
}

int32_t computeFeatures(Context* context, const InkStrokes& ink, uint32_t scheme, FeatureTensor* tensor) {
  const int32_t F = getDimension(scheme);
  if (F < 0) {
    fail(context, "unimplemented feature Scheme");
    return 0;
  }
  if (!tensor) return 0;
  uint64_t total = 0;
  for (uint32_t s = 0; s < ink.strokes.count; ++s) total += ink.strokes.items[s].count;
  // N x F must fit the tensor's 32-bit counts.
  if (total * static_cast<uint64_t>(F) > INT32_MAX) {
    qeServices(context)->memory->reportError(context, QE_LIMIT_EXCEEDED, "%llu points are too many for features",
                                             static_cast<unsigned long long>(total));
    return 0;
  }
  const uint32_t N = static_cast<uint32_t>(total);
  float* out = nullptr;
  if (N) {
    out = static_cast<float*>(qeServices(context)->memory->allocateArray(context, sizeof(float), N * static_cast<uint32_t>(F)));
    if (!out) return 0;
    std::memset(out, 0, sizeof(float) * N * F);
  }
  uint32_t i = 0;
  float prevX = 0, prevY = 0;
  for (uint32_t s = 0; s < ink.strokes.count; ++s) {
    const Stroke& stroke = ink.strokes.items[s];
    for (uint32_t j = 0; j < stroke.count; ++j, ++i) {
      const float x = stroke.items[j].x, y = stroke.items[j].y;
      float* v = out + uint64_t{i} * F;
      const bool begins = j == 0, ends = j + 1 == stroke.count;
      if (scheme == QE_FEATURE_TEXT7) {
        v[0] = y;
        if (i > 0) {
          const float dx = x - prevX, dy = y - prevY, d = std::sqrt(dx * dx + dy * dy);
          v[1] = begins ? 0.0f : 1.0f;
          v[2] = dx;
          v[3] = dy;
          v[4] = d;
          v[5] = direction(d, dx);
          v[6] = direction(d, dy);
        }
      } else if (scheme == QE_FEATURE_TEXT13) {
        const float dx = x - prevX, dy = y - prevY, d = std::sqrt(dx * dx + dy * dy);
        v[0] = begins ? -1.0f : 1.0f;
        v[1] = dx;
        v[2] = dy;
        v[3] = d;
        v[4] = direction(d, dx);
        v[5] = direction(d, dy);
        const float* before = i > 0 ? v - F : v;
        for (int k = 0; k < 6; ++k) v[6 + k] = v[k] - before[k];
        v[12] = y;
      } else {
        v[0] = x;
        v[1] = y;
        v[2] = ends ? 1.0f : 0.0f;
      }
      prevX = x;
      prevY = y;
    }
  }
  if (scheme == QE_FEATURE_TEXT13 && N) {
    for (int k = 1; k <= 5; ++k) out[k] = 0;
    if (N > 1)
      for (int k = 7; k <= 11; ++k) out[F + k] = 0;
  }
  if (scheme == QE_FEATURE_MATH7)
    for (uint32_t k = 0; k < N; ++k) {
      float* v = out + uint64_t{k} * F;
      if (k + 1 < N) {
        v[3] = out[uint64_t{k + 1} * F] - v[0];
        v[4] = out[uint64_t{k + 1} * F + 1] - v[1];
      }
      if (k + 2 < N) {
        v[5] = out[uint64_t{k + 2} * F] - v[0];
        v[6] = out[uint64_t{k + 2} * F + 1] - v[1];
      }
    }
  freeTensor(context, tensor);
  std::memset(tensor, 0, sizeof *tensor);
  tensor->elementType = QE_TENSOR_FLOAT32;
  if (setShape(tensor, static_cast<int32_t>(N), 1, F) < 0) {
    freeBytes(context, out);
    return 0;
  }
  tensor->data = out;
  tensor->ownsData = out ? 1 : 0;
  return 1;
}

int32_t reshapeIntoFrames(Context* context, FeatureTensor* tensor, uint32_t concat, int32_t featureCount) {
  if (!tensor || featureCount <= 0 || concat == 0) return 0;
  const int32_t n = tensor->dimensions[0];
  const float framesF = std::ceil(static_cast<float>(n) / static_cast<float>(concat));
  const int64_t frames = static_cast<int64_t>(framesF);
  const int64_t width = int64_t{concat} * featureCount;
  if (frames > INT32_MAX || width > INT32_MAX) return 0;
  const int64_t count = setShape(tensor, static_cast<int32_t>(frames), 1, static_cast<int32_t>(width));
  if (count <= 0) return 0;
  uint32_t size = 0;
  const uint32_t type = tensor->elementType;
  if (type >= 1 && type <= 3) size = 1;
  else if (type >= 4 && type <= 6) size = 2;
  else if (type >= 7 && type <= 9) size = 4;
  else if (type >= 10 && type <= 11) size = 8;
  if (!size) return 1;
  const int64_t had = int64_t{n} * featureCount;
  if (count > had) {
    if (uint64_t(count) * size > UINT32_MAX) return 0;
    void* grown = qeServices(context)->memory->reallocateArray(context, tensor->ownsData ? tensor->data : nullptr, size,
                                                               static_cast<uint32_t>(count));
    if (!grown) return 0;
    if (!tensor->ownsData && tensor->data && had) std::memcpy(grown, tensor->data, static_cast<size_t>(had) * size);
    std::memset(static_cast<char*>(grown) + had * size, 0, static_cast<size_t>(count - had) * size);
    tensor->data = grown;
    tensor->ownsData = 1;
  }
  return 1;
}

}  // namespace preprocessing
