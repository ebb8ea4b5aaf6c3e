// Small facts about ink items and the ink that intervals cover: space glyphs, glyph shares, time spans, extents.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// The frame an item is sampled over: a glyph's parallelogram, else its box.
struct Frame {
  float ox, oy, ux, uy, vx, vy;
};
bool frameOf(Context* context, void* item, Frame& frame) {
  if (isA(context, item, QE_Glyph)) {
    Held reference = referenceTo(context, item);
    QeParallelogram p;
    if (!reference.get() || !api<QeIGlyphApi>(context, QE_IGlyph)->getParallelogram(context->engine, reference.get(), &p))
      return false;
    frame = {p.x, p.y, p.ux, p.uy, p.vx, p.vy};
    return true;
  }
  float b[4];
  if (!itemBox(context, item, b)) return false;
  frame = {b[0], b[1], b[2] - b[0], 0, 0, b[3] - b[1]};
  return true;
}

using Polyline = std::vector<QeInkPoint>;

bool pointsOf(Context* context, void* stroke, Polyline& points) {
  Held reference = referenceTo(context, stroke);
  const auto* strokes = api<QeZOreStrokeApi>(context, QE_ZOreStroke);
  const int32_t count = reference.get() && strokes ? strokes->getSampleCount(context->engine, reference.get()) : -1;
  if (count <= 0) return false;
  points.resize(static_cast<size_t>(count));
  return strokes->getPoints(context->engine, reference.get(), 0, count, points.data()) != 0;
}

double squaredDistanceToSegment(double px, double py, const QeInkPoint& a, const QeInkPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
  return ex * ex + ey * ey;
}

bool hits(const std::vector<Polyline>& strokes, double x, double y, double r2) {
  for (const Polyline& line : strokes) {
    if (line.size() == 1 && squaredDistanceToSegment(x, y, line[0], line[0]) <= r2) return true;
    for (size_t k = 1; k < line.size(); ++k)
      if (squaredDistanceToSegment(x, y, line[k - 1], line[k]) <= r2) return true;
  }
  return false;
}

struct GridCounts {
  uint32_t total = 0, inBand = 0, onStroke = 0, onStrokeInBand = 0;
};

// n x n samples at the centres of the frame's cells. A sample is on a stroke when the stroke passes within half
// a cell (the longer side) of it: the hit test leaves the reach open, and a cell's reach keeps the grid's
// answer independent of the item's size.
bool countGrid(Context* context, void* item, const std::vector<Polyline>& strokes, int32_t n, const float* band,
               GridCounts& counts) {
  Frame f;
  if (!frameOf(context, item, f)) return false;
  const double cell = std::max(std::hypot(f.ux, f.uy), std::hypot(f.vx, f.vy)) / n;
  const double r2 = cell * cell / 4;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const double a = (i + 0.5) / n, b = (j + 0.5) / n;
      const double x = f.ox + f.ux * a + f.vx * b, y = f.oy + f.uy * a + f.vy * b;
      const double line = band[1] + band[0] * x;
      const bool in = y <= line && y >= line - band[2];
      const bool on = hits(strokes, x, y, r2);
      ++counts.total;
      counts.inBand += in;
      counts.onStroke += on;
      counts.onStrokeInBand += in && on;
    }
  }
  return true;
}

double ratio(uint32_t part, uint32_t whole) { return whole ? static_cast<double>(part) / whole : 0.0; }

bool readStrokes(Context* context, void* const* strokes, int32_t strokeCount, std::vector<Polyline>& lines) {
  lines.resize(static_cast<size_t>(strokeCount));
  for (int32_t k = 0; k < strokeCount; ++k)
    if (!strokes[k] || !pointsOf(context, strokes[k], lines[static_cast<size_t>(k)])) return false;
  return true;
}

constexpr int32_t kMaxGrid = 1024;  // a larger grid is a caller's mistake, not a finer answer

}  // namespace

int32_t isTypesetSelection(Context* context, _qeReference* intervals) {
  const auto* reader = api<QeZOreIntervalsApi>(context, QE_ZOreIntervals);
  const auto* selections = api<QeZOreSelectionApi>(context, QE_ZOreSelection);
  if (!intervals || !reader || !selections || reader->getIntervalCount(context->engine, intervals) != 1) return 0;
  Held ink(context, selections->getInk(context->engine, intervals));
  return ink.get() && glyphShare(context, intervals) > 0 ? 1 : 0;
}

float coverageOfItem(Context* context, void* item, void* const* strokes, int32_t strokeCount, int32_t gridSize,
                     const float* band) {
  if (!item || !strokes || strokeCount <= 0 || gridSize <= 0 || gridSize > kMaxGrid || !band) return 0;
  std::vector<Polyline> lines;
  GridCounts c;
  if (!readStrokes(context, strokes, strokeCount, lines) || !countGrid(context, item, lines, gridSize, band, c)) return 0;
  return static_cast<float>(std::max(ratio(c.onStroke, c.total), ratio(c.onStrokeInBand, c.inBand)));
}

float coverageOfStrokes(Context* context, _qeReference* strokeSet, void* const* strokes, int32_t strokeCount,
                        int32_t gridSize, const float* band) {
  if (!strokeSet || !strokes || strokeCount <= 0 || gridSize <= 0 || gridSize > kMaxGrid || !band) return 0;
  std::vector<Polyline> lines;
  if (!readStrokes(context, strokes, strokeCount, lines)) return 0;
  uint64_t samples = 0, hitCount = 0;
  void* previous = nullptr;
  const bool ok = forEachCovered(context, strokeSet, [&](_qeReference*, void* item, uint32_t, uint32_t) {
    if (item == previous) return true;  // one item covered by two ranges is sampled once
    previous = item;
    GridCounts c;
    if (!countGrid(context, item, lines, gridSize, band, c)) return false;
    if (ratio(c.onStroke, c.total) <= ratio(c.onStrokeInBand, c.inBand)) samples += c.inBand, hitCount += c.onStrokeInBand;
    else samples += c.total, hitCount += c.onStroke;
    return true;
  });
  return ok && samples ? static_cast<float>(static_cast<double>(hitCount) / static_cast<double>(samples)) : 0.0f;
}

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
