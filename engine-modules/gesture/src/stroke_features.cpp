#include "stroke_features.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

namespace gesture::features {
namespace {

bool on(const QeGestureFeatureConfig* c, Flag f) { return c && c->flags[f] != 0; }
int32_t bit(const QeGestureFeatureConfig* c, Flag f) { return on(c, f) ? 1 : 0; }
int32_t offsets(const QeGestureFeatureConfig* c) {
  return bit(c, kAddOffsetFromFirst) + bit(c, kAddOffsetFromLast) + bit(c, kAddOffsetFromCentre) +
         bit(c, kAddOffsetFromAnchor);
}

// Writes up to the width; counts every value asked for.
struct Row {
  float* out;
  int32_t width;
  int32_t written = 0;
  void put(float v) {
    if (written < width) out[written] = v;
    ++written;
  }
};

// A growable list of floats in the context's memory, with its extremes.
struct Values {
  Context* context;
  float* data = nullptr;
  uint32_t count = 0, capacity = 0;
  float lo = FLT_MAX, hi = -FLT_MAX;
  bool add(float v) {
    if (count == capacity) {
      const uint32_t next = capacity ? capacity + capacity / 2 + 1 : 8;
      void* block = services(context)->memory->reallocateArray(context, data, sizeof(float), next);
      if (!block) return false;
      data = static_cast<float*>(block);
      capacity = next;
    }
    data[count++] = v;
    lo = std::fmin(lo, v);
    hi = std::fmax(hi, v);
    return true;
  }
  // The element at floor((n - 1) / 2 + 0.5) of the sorted list: the upper middle one; 0 for none.
  float median() {
    if (!count) return 0;
    for (uint32_t i = 1; i < count; ++i)  // insertion sort: segments are short
      for (uint32_t j = i; j > 0 && data[j - 1] > data[j]; --j) std::swap(data[j - 1], data[j]);
    return data[static_cast<uint32_t>(std::floor((count - 1) * 0.5 + 0.5))];
  }
  void release() {
    if (data) services(context)->memory->freeMemory(context, data);
    data = nullptr;
  }
};

float bitsAsFloat(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

}  // namespace

int32_t pointFeatureCount(Context*, const QeGestureFeatureConfig* c) {
  return 7 + bit(c, kAddMarker) + bit(c, kAddPointValue) + bit(c, kAddElapsedTime) + 2 * offsets(c) +
         4 * bit(c, kAddPointKind) + 5 * bit(c, kAddAuxiliary);
}

int32_t segmentFeatureCount(Context*, const QeGestureFeatureConfig* c) {
  return 17 + bit(c, kAddMarker) + 3 * bit(c, kAddPointValue) + bit(c, kAddElapsedTime) + 6 * offsets(c) +
         4 * bit(c, kAddPointKind) + 15 * bit(c, kAddAuxiliary);
}

int32_t contextFeatureCount(Context*, const QeGestureFeatureConfig* c) {
  return 9 + 20 * bit(c, kAddTextBoxes) + 10 * bit(c, kAddTextBaseline) + 16 * bit(c, kAddMathBoxes) +
         20 * bit(c, kAddShapeBoxes);
}

int32_t neutralContextFeatures(Context* context, const QeGestureFeatureConfig* c, float* out, int32_t width) {
  if (!out) return 0;
  const int32_t needed = contextFeatureCount(context, c);
  static constexpr float kNothing[9] = {0, 1, 0, 0, 1, -1, 0, 0, -1};
  Row row{out, width > 9 ? width : 9};
  for (float v : kNothing) row.put(v);  // written in every case
  if (needed != width) return 0;
  row.width = width;
  for (int k = 0; k < 5; ++k) {
    if (on(c, kAddTextBoxes))
      for (int i = 0; i < 4; ++i) row.put(1.0f);
    if (on(c, kAddTextBaseline))
      for (int i = 0; i < 2; ++i) row.put(1.0f);
  }
  for (int k = 0; k < 4; ++k)
    if (on(c, kAddMathBoxes))
      for (int i = 0; i < 4; ++i) row.put(1.0f);
  for (int k = 0; k < 5; ++k)
    if (on(c, kAddShapeBoxes))
      for (int i = 0; i < 4; ++i) row.put(1.0f);
  return row.written == width;
}

int32_t fillPointFeatures(Context* context, const PointRecord* r, const PointRelation* rel, const void*,
                          int64_t startTime, int32_t marker, const QeGestureFeatureConfig* c, float* out,
                          int32_t width) {
  if (!r || !rel || !out || pointFeatureCount(context, c) != width) return 0;
  Row row{out, width};
  if (on(c, kAddMarker)) row.put(marker ? 1.0f : 0.0f);
  if (on(c, kAddPointValue)) row.put(r->value);
  if (on(c, kAddElapsedTime)) row.put(static_cast<float>(static_cast<double>(r->time - startTime) / 1000));
  row.put(r->dx / 10);
  row.put(r->dy / 10);
  row.put(static_cast<float>(r->step / 10));
  row.put(static_cast<float>(r->arcLength / 10));
  row.put(static_cast<float>(r->cosine));
  row.put(static_cast<float>(r->sine));
  row.put(static_cast<float>(r->angle));
  const float* blocks[4] = {rel->first, rel->last, rel->centre, rel->anchor};
  for (int k = 0; k < 4; ++k)
    if (on(c, static_cast<Flag>(kAddOffsetFromFirst + k))) {
      row.put(blocks[k][0] / 10);
      row.put(blocks[k][1] / 10);
    }
  if (on(c, kAddPointKind))
    for (int32_t kind : {0, 1, 3, 4}) row.put(rel->kind == kind ? 1.0f : 0.0f);
  if (on(c, kAddAuxiliary))
    for (int k : {4, 0, 1, 2, 3}) row.put(bitsAsFloat(rel->aux[k]));
  return row.written == width;
}

int32_t fillSegmentFeatures(float scale, float minX, float minY, float maxX, float maxY, Context* context,
                            const PointRecord* records, const PointRelation* relations, const void*, int32_t first,
                            int32_t last, int32_t marker, const QeGestureFeatureConfig* c, float* out,
                            int32_t width) {
  if (!records || !relations || !out || last < first || segmentFeatureCount(context, c) != width) return 0;
  enum { kValue, kDx, kDy, kStep, kCos, kSin, kA0, kA1, kA2, kA3, kA4, kFirstX, kFirstY, kLastX, kLastY, kCentreX,
         kCentreY, kAnchorX, kAnchorY, kLists };
  Values lists[kLists];
  for (Values& v : lists) v.context = context;
  double sumDx = 0, sumDy = 0, path = 0;
  int32_t kinds[4] = {0, 0, 0, 0};
  bool ok = true;
  for (int32_t i = first; ok && i <= last; ++i) {
    const PointRecord& r = records[i];
    const PointRelation& rel = relations[i - first];
    const float values[kLists] = {r.value,
                                  r.dx,
                                  r.dy,
                                  static_cast<float>(r.step),
                                  static_cast<float>(r.cosine),
                                  static_cast<float>(r.sine),
                                  bitsAsFloat(rel.aux[0]),
                                  bitsAsFloat(rel.aux[1]),
                                  bitsAsFloat(rel.aux[2]),
                                  bitsAsFloat(rel.aux[3]),
                                  bitsAsFloat(rel.aux[4]),
                                  rel.first[0],
                                  rel.first[1],
                                  rel.last[0],
                                  rel.last[1],
                                  rel.centre[0],
                                  rel.centre[1],
                                  rel.anchor[0],
                                  rel.anchor[1]};
    for (int k = 0; ok && k < kLists; ++k) ok = lists[k].add(values[k]);
    sumDx += r.dx;
    sumDy += r.dy;
    path += r.step;
    const int32_t order[4] = {0, 1, 3, 4};
    for (int k = 0; k < 4; ++k) kinds[k] += rel.kind == order[k];
  }
  int32_t result = 0;
  if (ok) {
    // An empty box leaves the offsets at 0 rather than dividing by 0.
    const float ext = std::fmax(std::fabs(maxY - minY), std::fabs(maxX - minX));
    auto byExt = [&](float v) { return ext > 0 ? v / ext : 0.0f; };
    auto byScale = [&](float v) { return scale != 0 ? v / scale : 0.0f; };
    Row row{out, width};
    auto triple = [&](Values& v, auto f) {
      row.put(f(v.median()));
      row.put(f(v.lo));
      row.put(f(v.hi));
    };
    auto same = [](float v) { return v; };
    if (on(c, kAddMarker)) row.put(marker ? 1.0f : 0.0f);
    if (on(c, kAddPointValue)) triple(lists[kValue], same);
    if (on(c, kAddElapsedTime)) row.put(static_cast<float>(static_cast<double>(records[first].time - records[0].time) / 1000));
    triple(lists[kDx], byScale);
    triple(lists[kDy], byScale);
    triple(lists[kStep], byScale);
    row.put(byScale(static_cast<float>(path)));
    const double displacement = std::hypot(sumDx, sumDy);
    row.put(sumDx == 0 && sumDy == 0 ? 6.9077554f
                                      : static_cast<float>(path > 0 ? std::log(path / displacement) : 0.0));
    row.put(lists[kCos].median());
    row.put(lists[kCos].hi);
    row.put(lists[kCos].lo);
    triple(lists[kSin], same);
    for (int k = 0; k < 4; ++k)
      if (on(c, static_cast<Flag>(kAddOffsetFromFirst + k))) {
        triple(lists[kFirstX + 2 * k], byExt);
        triple(lists[kFirstY + 2 * k], byExt);
      }
    if (on(c, kAddPointKind))
      for (int32_t n : kinds) row.put(static_cast<float>(n));
    if (on(c, kAddAuxiliary))
      for (int k : {kA4, kA0, kA1, kA2, kA3}) triple(lists[k], same);
    result = row.written == width;
  }
  for (Values& v : lists) v.release();
  return result;
}

const ClassifierTable kClassifier = {pointFeatureCount,      pointRows,           contextFeatureCount,
                                     neutralContextFeatures, contextFeaturesAtPoint, segmentFeatureCount,
                                     segmentRows,            contextFeaturesOfRange, fillPointFeatures,
                                     fillSegmentFeatures,    computeContextFeatures, nearestTextItems};

}  // namespace gesture::features
