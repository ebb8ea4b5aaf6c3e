// Small facts about ink items and the ink that intervals cover: space glyphs, glyph shares, time spans, extents.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "content_queries.h"
#include "names.h"
#include "near_items.h"
#include "qe/ink.h"

namespace gesture {
namespace {

// The first words of every ink item's method table: slot 3 is the time stamp of one sample.
struct ItemSlots {
  QeDestroyFn destroy;                                                // 0
  const QeTypeDescriptor* descriptor;                                 // 1
  const void* getSampleBlock;                                         // 2
  int64_t (*sampleTimestamp)(Context*, const void*, uint32_t index);  // 3
};

template <typename Api>
const Api* api(Context* context, int32_t id) {
  return static_cast<const Api*>(functionTable(context, id));
}

// A reference held for the length of one question.
class Held {
 public:
  Held(Context* context, _qeReference* reference) : context_(context), reference_(reference) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (reference_) services(context_)->references->releaseReference(context_, reference_, 0);
  }
  _qeReference* get() const { return reference_; }
  void* object() const {
    return reference_ ? services(context_)->references->resolveReference(context_, reference_) : nullptr;
  }

 private:
  Context* context_;
  _qeReference* reference_;
};

Held referenceTo(Context* context, void* item) {
  return Held(context, item ? services(context)->references->newReference(context, item, 0) : nullptr);
}

// Calls visit(item reference, item object, first point, last point) for every covered stroke portion; false when
// the ink or a stroke cannot be read (or visit says stop).
template <typename Visit>
bool forEachCovered(Context* context, _qeReference* intervals, Visit&& visit) {
  if (!intervals) return false;
  const auto* reader = api<QeZOreIntervalsApi>(context, QE_ZOreIntervals);
  const auto* selections = api<QeZOreSelectionApi>(context, QE_ZOreSelection);
  const auto* sets = api<QeZOreStrokeSetApi>(context, QE_ZOreStrokeSet);
  const auto* strokes = api<QeZOreStrokeApi>(context, QE_ZOreStroke);
  if (!reader || !selections || !sets || !strokes) return false;
  const int32_t n = reader->getIntervalCount(context->engine, intervals);
  if (n < 0) return false;
  if (n == 0) return true;
  Held ink(context, selections->getInk(context->engine, intervals));
  if (!ink.get()) return false;
  for (int32_t k = 0; k < n; ++k) {
    QeInkInterval interval;
    if (!reader->getIntervalAt(context->engine, intervals, k, &interval)) return false;
    for (int32_t s = interval.firstStroke; s <= interval.lastStroke; ++s) {
      Held stroke(context, sets->getStrokeAt(context->engine, ink.get(), s));
      void* object = stroke.object();
      if (!object) return false;
      const int32_t count = strokes->getSampleCount(context->engine, stroke.get());
      if (count <= 0) continue;
      auto pointAt = [count](float position) {
        const double p = std::floor(static_cast<double>(position));
        return static_cast<uint32_t>(std::clamp(std::isfinite(p) ? p : 0.0, 0.0, static_cast<double>(count - 1)));
      };
      const uint32_t first = s == interval.firstStroke ? pointAt(interval.firstPoint) : 0;
      const uint32_t last = s == interval.lastStroke ? pointAt(interval.lastPoint) : static_cast<uint32_t>(count - 1);
      if (!visit(stroke.get(), object, first, std::max(first, last))) return false;
    }
  }
  return true;
}

int32_t spaceGlyph(Context* context, _qeReference* item) {
  const auto* glyphs = api<QeIGlyphApi>(context, QE_IGlyph);
  if (!glyphs) return 0;
  char bytes[4] = {};
  _qeString label{bytes, sizeof bytes};
  // A glyph without labels answers an error; that glyph is not a space, and the question reports nothing.
  const int32_t saved = errorCode(context);
  const int32_t ok = glyphs->getLabel(context->engine, item, nullptr, &label);
  if (!ok) report(context, saved);
  return ok && label.byteCount == 1 && bytes[0] == ' ';
}

bool itemBox(Context* context, void* item, float box[4]) {
  Held reference = referenceTo(context, item);
  if (!reference.get()) return false;
  float b[4] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  auto add = [&b](float x, float y) {
    b[0] = std::min(b[0], x), b[1] = std::min(b[1], y), b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
  };
  if (isA(context, item, QE_Glyph)) {
    QeParallelogram p;
    if (!api<QeIGlyphApi>(context, QE_IGlyph)->getParallelogram(context->engine, reference.get(), &p)) return false;
    add(p.x, p.y), add(p.x + p.ux, p.y + p.uy), add(p.x + p.vx, p.y + p.vy);
    add(p.x + p.ux + p.vx, p.y + p.uy + p.vy);
  } else {
    const auto* strokes = api<QeZOreStrokeApi>(context, QE_ZOreStroke);
    const int32_t count = strokes->getSampleCount(context->engine, reference.get());
    if (count <= 0) return false;
    QeInkPoint point;
    for (int32_t k = 0; k < count; ++k) {
      if (!strokes->getPoints(context->engine, reference.get(), k, 1, &point)) return false;
      add(point.x, point.y);
    }
  }
  std::copy(b, b + 4, box);
  return true;
}

}  // namespace

int32_t isSpaceGlyph(Context* context, void* item) {
  if (!isA(context, item, QE_Glyph)) return 0;
  Held reference = referenceTo(context, item);
  return reference.get() ? spaceGlyph(context, reference.get()) : 0;
}

int32_t areAllSpaceGlyphs(Context* context, _qeReference* intervals) {
  return forEachCovered(context, intervals, [context](_qeReference* reference, void* item, uint32_t, uint32_t) {
           return isA(context, item, QE_Glyph) && spaceGlyph(context, reference);
         })
             ? 1
             : 0;
}

int32_t glyphShare(Context* context, _qeReference* intervals) {
  bool anyGlyph = false, anyOther = false;
  forEachCovered(context, intervals, [&](_qeReference*, void* item, uint32_t, uint32_t) {
    (isA(context, item, QE_Glyph) ? anyGlyph : anyOther) = true;
    return true;
  });
  if (!anyGlyph) return 0;
  return anyOther ? -1 : 1;
}

int64_t earliestTimestamp(Context* context, _qeReference* intervals) {
  int64_t earliest = std::numeric_limits<int64_t>::max();
  forEachCovered(context, intervals, [&](_qeReference*, void* item, uint32_t first, uint32_t) {
    earliest = std::min(earliest, methodSlots<ItemSlots>(item)->sampleTimestamp(context, item, first));
    return true;
  });
  return earliest;
}

int64_t latestTimestamp(Context* context, _qeReference* intervals) {
  int64_t latest = 0;
  forEachCovered(context, intervals, [&](_qeReference*, void* item, uint32_t, uint32_t last) {
    latest = std::max(latest, methodSlots<ItemSlots>(item)->sampleTimestamp(context, item, last));
    return true;
  });
  return latest;
}

int32_t intervalsExtent(Context* context, _qeReference* intervals, float* sumWidth, float* sumHeight, float* box) {
  const float big = std::numeric_limits<float>::max();
  float u[4] = {big, big, -big, -big};
  double w = 0, h = 0;
  const auto* strokes = api<QeZOreStrokeApi>(context, QE_ZOreStroke);
  const bool ok = forEachCovered(context, intervals, [&](_qeReference* reference, void*, uint32_t first, uint32_t last) {
    float b[4] = {big, big, -big, -big};
    QeInkPoint point;
    for (uint32_t k = first; k <= last; ++k) {
      if (!strokes->getPoints(context->engine, reference, static_cast<int32_t>(k), 1, &point)) return false;
      b[0] = std::min(b[0], point.x), b[1] = std::min(b[1], point.y);
      b[2] = std::max(b[2], point.x), b[3] = std::max(b[3], point.y);
    }
    w += b[2] - b[0], h += b[3] - b[1];
    u[0] = std::min(u[0], b[0]), u[1] = std::min(u[1], b[1]), u[2] = std::max(u[2], b[2]), u[3] = std::max(u[3], b[3]);
    return true;
  });
  if (!ok) return 0;
  if (sumWidth) *sumWidth = static_cast<float>(w);
  if (sumHeight) *sumHeight = static_cast<float>(h);
  if (box) std::copy(u, u + 4, box);
  return 1;
}

int32_t boxCoversItem(Context* context, void* item, const float* box, float ratio) {
  float b[4];
  if (!item || !box || !itemBox(context, item, b)) return 0;
  const float r = std::isnan(ratio) ? 0.0f : std::clamp(ratio, 0.0f, 1.0f);
  const float w = b[2] - b[0], h = b[3] - b[1];
  return box[0] <= b[0] + r * w && box[2] >= b[2] - r * w && box[1] <= b[1] + r * h && box[3] >= b[3] - r * h;
}

bool offerEarlierInk(Context* context, _qeReference* selection, int64_t t, geometry::Point p,
                     nearby::NearPoints& points) {
  const auto* strokes = api<QeZOreStrokeApi>(context, QE_ZOreStroke);
  if (!strokes) return false;
  return forEachCovered(context, selection, [&](_qeReference* stroke, void* item, uint32_t first, uint32_t last) {
    const int64_t from = methodSlots<ItemSlots>(item)->sampleTimestamp(context, item, first);
    const int64_t to = methodSlots<ItemSlots>(item)->sampleTimestamp(context, item, last);
    if (!(from > t || to < t)) return true;  // ink of the gesture's own time
    for (uint32_t k = first; k <= last; ++k) {
      QeInkPoint point;
      if (!strokes->getPoints(context->engine, stroke, static_cast<int32_t>(k), 1, &point)) return false;
      nearby::offerNearPoint(p, {point.x, point.y}, {point.x, point.y}, points, false);
    }
    return true;
  });
}

int64_t lastStrokeTimestamp(Context* context, void* ink) {
  const auto* sets = api<QeZOreStrokeSetApi>(context, QE_ZOreStrokeSet);
  const auto* strokes = api<QeZOreStrokeApi>(context, QE_ZOreStroke);
  if (!sets || !strokes || !services(context)->objects->queryInterface(context, ink, QE_ZOreStrokeSet)) return 0;
  Held reference = referenceTo(context, ink);
  const int32_t count = reference.get() ? sets->getStrokeCount(context->engine, reference.get()) : 0;
  if (count <= 0) return 0;
  Held stroke(context, sets->getStrokeAt(context->engine, reference.get(), count - 1));
  void* item = stroke.object();
  const int32_t points = item ? strokes->getSampleCount(context->engine, stroke.get()) : 0;
  return points > 0 ? methodSlots<ItemSlots>(item)->sampleTimestamp(context, item, static_cast<uint32_t>(points - 1)) : 0;
}

}  // namespace gesture
