// The seven preprocessors: resamplers, scale estimators, the normalizer and the stroke reorderer.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "preprocessing.h"

namespace preprocessing {
namespace {

constexpr float kBig = 3.4028235e38f;
constexpr float kEpsilon = 1.1920929e-07f;
constexpr double kMaxSteps = 32767;

struct Entry {
  static MappingEntry make(uint8_t kind, uint8_t fraction, uint32_t point, uint32_t stroke) {
    return MappingEntry{kind, fraction, static_cast<uint16_t>(point), stroke};
  }
};

struct NameRow {
  const char* name;
  Kind kind;
  int32_t type;
  const char* message;
};
constexpr NameRow kNames[] = {
    {"normalizer", Kind::Normalizer, QE_Normalizer, nullptr},
    {"scaler_group_extrema", Kind::ScalerGroupExtrema, QE_ScalerGroupExtrema, "ScalerGroupExtrema"},
    {"resampler", Kind::Resampler, QE_Resampler, "Resampler"},
    {"resampler_discard_close_point", Kind::DiscardClosePoint, QE_ResamplerDiscardClosePoint,
     "ResamplerDiscardClosePoint"},
    {"resampler_discard_point_in_line", Kind::DiscardPointInLine, QE_ResamplerDiscardPointInLine,
     "ResamplerDiscardPointInLine"},
    {"scaler_group_extrema_2D", Kind::ScalerGroupExtrema2D, QE_ScalerGroupExtrema2D, "ScalerGroupExtrema2D"},
    {"stroke_reorder", Kind::StrokeReorder, QE_StrokeReorder, "StrokeReorder"},
};
const NameRow& rowOf(Kind kind) {
  for (const NameRow& r : kNames)
    if (r.kind == kind) return r;
  return kNames[0];
}

bool inOpen(float v, float low, float high) { return v > low && v < high; }  // NaN fails

bool extent(const InkStrokes& ink, _qeExtent& box) {
  box = {kBig, kBig, -kBig, -kBig};
  bool any = false;
  for (uint32_t s = 0; s < ink.strokes.count; ++s)
    for (uint32_t j = 0; j < ink.strokes.items[s].count; ++j) {
      const QeInkPoint& p = ink.strokes.items[s].items[j];
      box.xMin = std::min(box.xMin, p.x);
      box.yMin = std::min(box.yMin, p.y);
      box.xMax = std::max(box.xMax, p.x);
      box.yMax = std::max(box.yMax, p.y);
      any = true;
    }
  return any;
}

_qeExtent strokeBox(const Stroke& s) {
  _qeExtent box{kBig, kBig, -kBig, -kBig};
  for (uint32_t j = 0; j < s.count; ++j) {
    box.xMin = std::min(box.xMin, s.items[j].x);
    box.yMin = std::min(box.yMin, s.items[j].y);
    box.xMax = std::max(box.xMax, s.items[j].x);
    box.yMax = std::max(box.yMax, s.items[j].y);
  }
  return box;
}

// Emits a point and its entry.
struct Emitter {
  Context* context;
  Stroke out;
  Array<MappingEntry>& entries;
  bool ok = true;
  void emit(float x, float y, const MappingEntry& e) {
    ok = ok && push(context, out, QeInkPoint{x, y}) && push(context, entries, e);
  }
};

// Puts the builder's points in place of stroke i.
void replace(Context* context, InkStrokes& ink, uint32_t i, Stroke& built) {
  freeArray(context, ink.strokes.items[i]);
  ink.strokes.items[i] = built;
  built = {};
}

int32_t resample(Context* context, Preprocessor& p, InkStrokes& ink, Mapping* mapping) {
  if (!validate(context, p)) return 0;
  _qeExtent box;
  extent(ink, box);
  const float xShift = box.xMax;
  const int32_t minSteps = std::max(p.minResamplingCount - 1, 0);
  Array<MappingEntry> entries;
  QeInkPoint prev{0, 0};
  bool ok = true;
  for (uint32_t i = 0; i < ink.strokes.count && ok; ++i) {
    const Stroke& stroke = ink.strokes.items[i];
    const uint32_t n = stroke.count;
    if (n == 0) continue;  // an empty stroke stays as it is, with no entries
    const QeInkPoint* P = stroke.items;
    float L = 0, dmin = FLT_MAX;
    for (uint32_t j = 1; j < n; ++j) {
      const float dx = P[j].x - P[j - 1].x, dy = P[j].y - P[j - 1].y, d = std::sqrt(dx * dx + dy * dy);
      L += d;
      dmin = std::min(dmin, d);
    }
    if (n >= 2 && dmin < 1) dmin = 1;
    if (n <= 1) L = 0;
    float step = dmin * p.resampling;
    if (!(step >= 0.001f)) step = 0.001f;
    if (L > 0) {
      // The count in double precision; refused above 32767 before anything is reserved.
      const double exact = static_cast<double>(L) / step - 0.5;
      if (!(exact < kMaxSteps)) {
        qeServices(context)->memory->reportError(context, QE_LIMIT_EXCEEDED, "a stroke would take more than %d points",
                                                 static_cast<int>(kMaxSteps));
        ok = false;
        break;
      }
      uint32_t count = static_cast<uint32_t>(static_cast<int32_t>(exact) + 1);
      if (count < static_cast<uint32_t>(minSteps)) count = static_cast<uint32_t>(minSteps);
      step = L / count;
      if (!reserve(context, entries, entries.count + count + 2)) {
        ok = false;
        break;
      }
    }
    Emitter em{context, {}, entries};
    if (p.hasInterstrokes)
      em.emit(prev.x + (P[0].x - prev.x) * 0.5f - xShift, prev.y + (P[0].y - prev.y) * 0.5f, Entry::make(4, 0, 0, i));
    em.emit(P[0].x - xShift, P[0].y, n >= 2 ? Entry::make(3, 0, 0, i) : Entry::make(5, 255, 0, i));
    float carry = 0;
    for (uint32_t j = 1; j < n && em.ok; ++j) {
      const QeInkPoint A = P[j - 1], B = P[j];
      const float dx = B.x - A.x, dy = B.y - A.y, d = std::sqrt(dx * dx + dy * dy);
      float acc = carry + d;
      if (acc > step && d > kEpsilon) {
        float t = (step - carry) / d;
        while (t < 1 && em.ok) {
          acc = acc - step;
          const float pos = static_cast<float>(j - 1) + t;
          const float kf = static_cast<float>(std::floor(static_cast<double>(pos)));
          const float f = pos - kf;
          uint16_t k = static_cast<uint16_t>(static_cast<uint32_t>(kf));
          uint8_t fraction;
          if (f == 0 && k == n - 1) {
            fraction = 255;
          } else {
            fraction = static_cast<uint8_t>(static_cast<uint32_t>(f * 200 + 0.5f));
            if (fraction == 200) {
              k = static_cast<uint16_t>(k + 1);
              fraction = k == n - 1 ? 255 : 0;
            }
          }
          em.emit((1 - t) * A.x + t * B.x - xShift, (1 - t) * A.y + t * B.y, Entry::make(3, fraction, k, i));
          t = t + step / d;
        }
      }
      carry = acc;
    }
    const uint32_t m = em.out.count;
    const MappingEntry last = Entry::make(5, 255, n - 1, i);
    const uint32_t minimum = static_cast<uint32_t>(std::max(p.minResamplingCount, 0));
    if (2 * carry > step) {
      em.emit(P[n - 1].x - xShift, P[n - 1].y, last);
      for (uint32_t k = m; k < minimum && em.ok; ++k) em.emit(P[n - 1].x - xShift, P[n - 1].y, last);
    } else {
      for (uint32_t k = m; k < minimum && em.ok; ++k) em.emit(P[n - 1].x - xShift, P[n - 1].y, last);
    }
    if (entries.count) entries.items[entries.count - 1] = last;
    ok = em.ok;
    prev = P[n - 1];
    if (ok) replace(context, ink, i, em.out);
    freeArray(context, em.out);
  }
  const int32_t result = ok ? (mapping ? resampleMapping(context, *mapping, entries) : 1) : 0;
  freeArray(context, entries);
  return result;
}

int32_t discard(Context* context, Preprocessor& p, InkStrokes& ink, Mapping* mapping) {
  if (!validate(context, p)) return 0;
  const float T = p.parameter * p.parameter;
  Array<MappingEntry> entries;
  bool replaced = false, ok = true;
  const bool closePoint = p.kind == Kind::DiscardClosePoint;
  for (uint32_t i = 0; i < ink.strokes.count && ok; ++i) {
    const Stroke& stroke = ink.strokes.items[i];
    const uint32_t n = stroke.count;
    if (n == 0) continue;
    if (!reserve(context, entries, entries.count + n)) {
      ok = false;
      break;
    }
    const QeInkPoint* P = stroke.items;
    Emitter em{context, {}, entries};
    em.emit(P[0].x, P[0].y, Entry::make(3, n == 1 ? 255 : 0, 0, i));
    if (n == 1) {
      if (!closePoint) entries.items[entries.count - 1] = Entry::make(5, 255, 0, i);
    } else if (n == 2) {
      em.emit(P[1].x, P[1].y, Entry::make(5, 255, 1, i));
    } else if (closePoint) {
      uint32_t last = 0, kept = 1;
      for (uint32_t j = 1; j < n && em.ok; ++j) {
        const float dx = P[j].x - P[last].x, dy = P[j].y - P[last].y;
        if (dx * dx + dy * dy >= T) {
          em.emit(P[j].x, P[j].y, Entry::make(3, j == n - 1 ? 255 : 0, j, i));
          last = j;
          ++kept;
        }
      }
      if (kept == 1)
        em.emit(P[n - 1].x, P[n - 1].y, Entry::make(5, 255, n - 1, i));
      else
        entries.items[entries.count - 1] = Entry::make(5, 255, n - 1, i);
    } else {
      auto zero = [](float v) { return std::fabs(v) <= std::max(kEpsilon, 2 * kEpsilon * std::fabs(v)); };
      uint32_t last = 0;
      for (uint32_t j = 1; j + 1 < n && em.ok; ++j) {
        const QeInkPoint A = P[last], B = P[j], C = P[j + 1];
        const float dx1 = B.x - A.x, dy1 = B.y - A.y, dx2 = C.x - B.x, dy2 = C.y - B.y;
        if (zero(dx1) && zero(dy1)) continue;
        if (zero(dx2) && zero(dy2)) continue;
        const float dot = dx1 * dx2 + dy1 * dy2;
        const float q = dot * dot / ((dx1 * dx1 + dy1 * dy1) * (dx2 * dx2 + dy2 * dy2));
        if (q > T || std::isnan(q)) continue;
        em.emit(B.x, B.y, Entry::make(3, 0, j, i));
        last = j;
      }
      em.emit(P[n - 1].x, P[n - 1].y, Entry::make(5, 255, n - 1, i));
    }
    ok = em.ok;
    if (ok && em.out.count != n) {
      replace(context, ink, i, em.out);
      replaced = true;
    }
    freeArray(context, em.out);
  }
  int32_t result = ok ? 1 : 0;
  if (ok && replaced && mapping) result = resampleMapping(context, *mapping, entries);
  freeArray(context, entries);
  return result;
}

int32_t normalize(Context* context, InkStrokes& ink, SharedContext& shared) {
  if (!shared.hasScale) return 0;
  const float s = shared.scale;
  if (std::isnan(s) || std::fabs(s) <= std::max(std::fabs(s) * 2.3841858e-07f, kEpsilon)) {
    fail(context, "divide by zero");
    return 0;
  }
  float sumX = 0, sumY = 0;
  uint64_t total = 0;
  for (uint32_t i = 0; i < ink.strokes.count; ++i)
    for (uint32_t j = 0; j < ink.strokes.items[i].count; ++j) {
      sumX += ink.strokes.items[i].items[j].x;
      sumY += ink.strokes.items[i].items[j].y;
      ++total;
    }
  if (total == 0) return 1;
  const float cx = sumX / static_cast<float>(total), cy = sumY / static_cast<float>(total), k = 1 / s;
  for (uint32_t i = 0; i < ink.strokes.count; ++i)
    for (uint32_t j = 0; j < ink.strokes.items[i].count; ++j) {
      QeInkPoint& pt = ink.strokes.items[i].items[j];
      pt = {(pt.x - cx) * k, (pt.y - cy) * k};
    }
  return 1;
}

// The value at trunc(count x quantil), clamped to the last one.
float quantile(float* values, uint32_t count, float q) {
  std::sort(values, values + count);
  uint32_t index = static_cast<uint32_t>(std::max(0.0f, static_cast<float>(count) * q));
  return values[std::min(index, count - 1)];
}

int32_t scaleExtrema(Context* context, Preprocessor& p, const InkStrokes& ink, SharedContext& shared) {
  if (!validate(context, p)) return 0;
  float scale = 1.0f;
  _qeExtent box;
  const uint32_t N = ink.strokes.count;
  if (N && extent(ink, box) && box.yMax - box.yMin != 0) {
    const float H = box.yMax - box.yMin;
    p.values.count = 0;
    if (!reserve(context, p.values, N)) return 0;
    const float D = (0.01f * H) * (0.01f * H);
    for (uint32_t i = 0; i < N; ++i) {
      const Stroke& s = ink.strokes.items[i];
      if (s.count == 0) continue;
      QeInkPoint A = s.items[0];
      float prevDy = 0;
      for (uint32_t j = 1; j < s.count; ++j) {
        const float dy = s.items[j].y - s.items[j - 1].y;
        float d2 = 0;
        if (dy * prevDy < 0) {
          const QeInkPoint& T = s.items[j - 1];
          d2 = (T.x - A.x) * (T.x - A.x) + (T.y - A.y) * (T.y - A.y);
          A = T;
        }
        if (dy != 0) prevDy = dy;
        if (d2 > D && !push(context, p.values, std::sqrt(d2))) return 0;
      }
      const QeInkPoint& E = s.items[s.count - 1];
      const float d2 = (E.x - A.x) * (E.x - A.x) + (E.y - A.y) * (E.y - A.y);
      if (d2 > D && !push(context, p.values, std::sqrt(d2))) return 0;
    }
    scale = p.values.count ? quantile(p.values.items, p.values.count, p.quantil) : H;
  }
  shared.scale = scale;
  shared.hasScale = true;
  return 1;
}

float shrunkQuantile(float* v, uint32_t c, float q, float W, float sum) {
  const float mean = sum / static_cast<float>(c);
  std::sort(v, v + c);
  uint32_t index = static_cast<uint32_t>(2 * std::nearbyint(static_cast<float>(c - 1) * q * 0.5f));
  index = std::min(index, c - 1);
  const float w = W / (W - 1 + static_cast<float>(c));
  return v[index] * (1 - w) + w * mean;
}

int32_t scaleExtrema2D(Context* context, Preprocessor& p, const InkStrokes& ink, SharedContext& shared) {
  if (!validate(context, p)) return 0;
  const uint32_t N = ink.strokes.count;
  p.values.count = p.groupSizes.count = p.turns.count = 0;
  float scale = 1.0f;
  if (N) {
    if (!reserve(context, p.values, N)) return 0;
    float sum = 0;
    for (uint32_t i = 0; i < N; ++i) {
      const _qeExtent b = strokeBox(ink.strokes.items[i]);
      const float size = b.xMax - b.xMin >= b.yMax - b.yMin ? b.xMax - b.xMin : b.yMax - b.yMin;
      if (size > 0) {
        p.values.items[p.values.count++] = size;
        sum += size;
      }
    }
    const float s1 = p.values.count ? shrunkQuantile(p.values.items, p.values.count, p.quantil, p.meanWeight, sum) : 1.0f;
    const float minSize = p.extremaSizeMin * s1, maxSize = p.extremaSizeMax * s1;
    float sum2 = 0;
    for (uint32_t i = 0; i < N; ++i) {
      const Stroke& s = ink.strokes.items[i];
      const uint32_t n = s.count;
      p.turns.count = 0;
      if (n <= 1) continue;
      p.values.count = 0;
      if (!reserve(context, p.values, n)) return 0;
      for (uint32_t k = 0; k + 1 < n; ++k) p.values.items[k] = s.items[k].y - s.items[k + 1].y;
      p.values.items[n - 1] = 0;
      p.values.count = n;
      if (!push(context, p.turns, s.items[0])) return 0;
      float prevStep = p.values.items[0], xRef = s.items[0].x;
      for (uint32_t j = 1; j + 1 < n; ++j) {
        const float v = p.values.items[j];
        if (v * prevStep < 0 && !push(context, p.turns, QeInkPoint{(xRef + s.items[j].x) * 0.5f, s.items[j].y}))
          return 0;
        if (v != 0) {
          prevStep = v;
          xRef = s.items[j].x;
        }
      }
      if (!push(context, p.turns, s.items[n - 1])) return 0;
      const uint32_t m = p.turns.count, J = p.snippetJoin;
      uint32_t start = 0, e = 0;
      do {
        e = start + J;
        const uint32_t stop = std::min(e, m - 1);
        _qeExtent b{kBig, kBig, -kBig, -kBig};
        for (uint32_t t = start; t <= stop; ++t) {
          b.xMin = std::min(b.xMin, p.turns.items[t].x);
          b.yMin = std::min(b.yMin, p.turns.items[t].y);
          b.xMax = std::max(b.xMax, p.turns.items[t].x);
          b.yMax = std::max(b.yMax, p.turns.items[t].y);
        }
        const float size = b.xMax - b.xMin >= b.yMax - b.yMin ? b.xMax - b.xMin : b.yMax - b.yMin;
        if (size > minSize && size < maxSize) {
          if (!push(context, p.groupSizes, size)) return 0;
          sum2 += size;
        }
        start = e;
      } while (e < m);
    }
    scale = p.groupSizes.count ? shrunkQuantile(p.groupSizes.items, p.groupSizes.count, p.quantil2, p.meanWeight, sum2) *
                                     p.scaleRatio
                               : s1;
  }
  shared.scale = scale;
  shared.hasScale = true;
  return 1;
}

int32_t reorder(Context* context, Preprocessor& p, const InkStrokes& ink, Mapping* mapping, SharedContext& shared) {
  if (!shared.hasScale) return 0;
  const uint32_t N = ink.strokes.count;
  if (N == 0) return 1;
  Array<_qeExtent> boxes;
  Array<int32_t> order;
  if (!reserve(context, boxes, N) || !reserve(context, order, N)) {
    freeArray(context, boxes);
    freeArray(context, order);
    return 0;
  }
  for (uint32_t k = 0; k < N; ++k) boxes.items[k] = strokeBox(ink.strokes.items[k]);
  const float margin = p.reorderScaleFactor * shared.scale;
  bool moved = false;
  auto insertAt = [&](uint32_t at, int32_t value) {
    std::memmove(order.items + at + 1, order.items + at, sizeof(int32_t) * (order.count - at));
    order.items[at] = value;
    ++order.count;
  };
  for (uint32_t k = 0; k < N; ++k) {
    if (k == 0) {
      order.items[order.count++] = 0;
      continue;
    }
    const _qeExtent& B = boxes.items[k];
    const float right = B.xMax + margin;
    if (boxes.items[order.items[0]].xMin > right) {
      insertAt(0, static_cast<int32_t>(k));
      moved = true;
      continue;
    }
    uint32_t j = 1;
    while (j < k && !(boxes.items[order.items[j]].xMin > right)) ++j;
    if (j >= k) {
      order.items[order.count++] = static_cast<int32_t>(k);
      continue;
    }
    const float left = B.xMin + (p.computeCjkWidth ? 0 : margin);
    int64_t q = -1;
    for (int64_t at = static_cast<int64_t>(j) - 1; at >= 0; --at)
      if (boxes.items[order.items[at]].xMin <= left) {
        q = at;
        break;
      }
    if (q < 0) {
      insertAt(0, static_cast<int32_t>(k));
      moved = true;
      continue;
    }
    const float e = boxes.items[order.items[q]].xMax;
    uint32_t at = static_cast<uint32_t>(q) + 1;
    while (at <= k - 1 && boxes.items[order.items[at]].xMin < e) ++at;
    insertAt(at, static_cast<int32_t>(k));
    moved = true;
  }
  const int32_t result = moved && mapping ? reorderStrokes(context, *mapping, order) : 1;
  freeArray(context, boxes);
  freeArray(context, order);
  return result;
}

}  // namespace

bool kindOfName(const char* name, Kind* kind) {
  for (const NameRow& r : kNames)
    if (name && std::strcmp(r.name, name) == 0) {
      *kind = r.kind;
      return true;
    }
  return false;
}
const char* nameOfKind(Kind kind) { return rowOf(kind).name; }
int32_t typeOfKind(Kind kind) { return rowOf(kind).type; }

void initPreprocessor(Preprocessor& p, Kind kind) {
  p = Preprocessor{};
  p.kind = kind;
}

void freePreprocessor(Context* context, Preprocessor& p) {
  freeArray(context, p.values);
  freeArray(context, p.groupSizes);
  freeArray(context, p.turns);
}

int32_t validate(Context* context, const Preprocessor& p) {
  bool ok = true;
  switch (p.kind) {
    case Kind::Normalizer: return 1;
    case Kind::Resampler: ok = p.minResamplingCount > 0 && inOpen(p.resampling, 0, 100000); break;
    case Kind::DiscardClosePoint:
    case Kind::DiscardPointInLine: ok = inOpen(p.parameter, 0, 100000); break;
    case Kind::ScalerGroupExtrema: ok = inOpen(p.quantil, 0, 1); break;
    case Kind::ScalerGroupExtrema2D:
      ok = inOpen(p.quantil, 0, 1) && inOpen(p.quantil2, 0, 1) && p.extremaSizeMin > 0 && p.extremaSizeMax > 0 &&
           p.meanWeight > 0 && p.scaleRatio > 0 && p.snippetJoin != 0;
      break;
    case Kind::StrokeReorder: ok = inOpen(p.reorderScaleFactor, 0, 1); break;
  }
  if (!ok) fail(context, "configuration error for preprocessor %s", rowOf(p.kind).message);
  return ok ? 1 : 0;
}

int32_t prepareContext(Context*, const Preprocessor& p, SharedContext& shared) {
  switch (p.kind) {
    case Kind::ScalerGroupExtrema:
    case Kind::ScalerGroupExtrema2D:
      if (shared.hasScale) return 0;
      shared.hasScale = true;
      shared.scale = 1.0f;
      return 1;
    case Kind::Normalizer:
    case Kind::StrokeReorder: return shared.hasScale ? 1 : 0;
    default: return 1;
  }
}

int32_t process(Context* context, Preprocessor& p, InkStrokes& ink, Mapping* mapping, SharedContext& shared) {
  switch (p.kind) {
    case Kind::Resampler: return resample(context, p, ink, mapping);
    case Kind::DiscardClosePoint:
    case Kind::DiscardPointInLine: return discard(context, p, ink, mapping);
    case Kind::Normalizer: return normalize(context, ink, shared);
    case Kind::ScalerGroupExtrema: return scaleExtrema(context, p, ink, shared);
    case Kind::ScalerGroupExtrema2D: return scaleExtrema2D(context, p, ink, shared);
    case Kind::StrokeReorder: return reorder(context, p, ink, mapping, shared);
  }
  return 0;
}

}  // namespace preprocessing
