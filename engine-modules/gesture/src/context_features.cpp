#include "context_features.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content_queries.h"
#include "names.h"
#include "near_items.h"
#include "qe/document.h"
#include "scorer.h"
#include "task.h"

namespace gesture::features {
namespace {

using geometry::Point;

bool asksForText(const QeGestureFeatureConfig* c) {
  return c->flags[kAddTextBoxes] || c->flags[kSearchText] || c->flags[kAddTextBaseline];
}
bool asksForShapes(const QeGestureFeatureConfig* c) { return c->flags[kAddShapeBoxes] || c->flags[kSearchShapes]; }
bool asksForMath(const QeGestureFeatureConfig* c) { return c->flags[kAddMathBoxes] || c->flags[kSearchMath]; }

// The reference glyph standing for typeset content (a k; x-height band y 0 to 10, ascender at -3.929036).
constexpr Point kReferenceGlyph[13] = {{9.506836f, 10},         {7.295735f, 10},         {3.562825f, 5.174967f},
                                       {2.900391f, 5.819499f},  {2.900391f, 10},         {1.217448f, 10},
                                       {1.217448f, -3.929036f}, {2.900391f, -3.929036f}, {2.900391f, 4.226074f},
                                       {6.857096f, 0.000814f},  {8.951822f, 0.000814f},  {4.842936f, 4.181315f},
                                       {9.506836f, 10}};
constexpr float kReferenceGlyphHeight = 13.929036f;

// The math group around p: typeset math as the reference glyph's outline scaled into the item's box, other
// math strokes (whose ink is not of the gesture's own time) as directional items. Each stroke is measured
// once in the scratch selection.
bool gatherMath(Context* context, void* page, Point p, float s, int64_t start, Selection& scratch,
                nearby::NearItems& directional, nearby::NearPoints& glyphPoints, bool& typeset) {
  const auto* zore = static_cast<const QeZOreSelectionApi*>(functionTable(context, QE_ZOreSelection));
  if (!zore) return false;
  int64_t previous = 0;
  bool any = false;
  return forEachMathEntry(context, page, [&](int64_t id, const float* box) {
    if (id == -1 || (any && id == previous)) return true;
    previous = id, any = true;
    if (!zore->selectTag(context->engine, scratch.reference, id, kSelectSet)) return true;  // not measurable
    if (isTypesetSelection(context, scratch.reference)) {
      typeset = true;
      const float k = (box[3] - box[1]) / kReferenceGlyphHeight;
      for (int v = 1; v < 13; ++v) {
        const Point a{k * kReferenceGlyph[v - 1].x + box[0], k * kReferenceGlyph[v - 1].y + box[1]};
        const Point b{k * kReferenceGlyph[v].x + box[0], k * kReferenceGlyph[v].y + box[1]};
        nearby::offerNearPoint(p, a, b, glyphPoints, true);
      }
      return true;
    }
    const bool near = box[0] <= p.x + s && box[2] >= p.x - s && box[1] <= p.y + s && box[3] >= p.y - s;
    const bool earlierOrLater =
        latestTimestamp(context, scratch.reference) < start || earliestTimestamp(context, scratch.reference) > start;
    const float noBaseline[4] = {0, 0, 0, 0};
    if (near && earlierOrLater) nearby::offerNearItem(0, 0, p, id, box, noBaseline, directional);
    return true;
  });
}

void* pageInk(Context* context, void* page) {
  return isA(context, page, QE_Page)
             ? static_cast<const QeGesturePageMethods*>(static_cast<const QeObjectHeader*>(page)->methods)
                   ->getInk(context, page)
             : nullptr;
}

// The page's content root with its field interface, held for one call.
class Content {
 public:
  Content(Context* context, void* page) : context_(context) {
    // The page hands the content out held for us.
    object_ = static_cast<const QeGesturePageMethods*>(static_cast<const QeObjectHeader*>(page)->methods)
                  ->getContent(context, page);
    if (!object_) return;
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    table_ = object_ ? services(context)->objects->queryInterface(context, object_, QE_IContentPriv) : nullptr;
    services(context)->memory->exchangeError(context, saved);
  }
  ~Content() {
    if (object_) services(context_)->holds->releaseObject(context_, object_);
  }
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;
  explicit operator bool() const { return object_ && table_ && table_ != QE_INTERFACE_API_TABLE; }

 private:
  Context* context_;
  void* object_ = nullptr;
  const void* table_ = nullptr;
};

struct Selections {
  explicit Selections(Context* context) : context(context) {}
  ~Selections() {
    freeSelection(context, a);
    freeSelection(context, b);
  }
  Selections(const Selections&) = delete;
  Selections& operator=(const Selections&) = delete;
  Context* context;
  Selection a{}, b{};
};

}  // namespace

int32_t computeContextFeatures(float scale, Context* context, void* page, const Point* points,
                               const PointRecord* records, const float* box, uint32_t count, uint32_t first,
                               uint32_t last, int32_t, const QeGestureFeatureConfig* config, float* out,
                               int32_t expectedWidth, int64_t) {
  if (!points || !records || !box || !config || !out) return 0;
  const float ext = std::max(std::fabs(box[2] - box[0]), std::fabs(box[3] - box[1]));
  void* ink = count ? pageInk(context, page) : nullptr;
  if (!ink) return 0;
  Selections sel(context);
  if (!makeSelection(context, ink, sel.a) || !makeSelection(context, ink, sel.b)) return 0;
  if (first >= count || last >= count) return 0;
  Point p = points[first];
  if (first != last) {
    double x = 0, y = 0;
    const uint32_t lo = std::min(first, last), hi = std::max(first, last);
    for (uint32_t k = lo; k <= hi; ++k) x += points[k].x, y += points[k].y;
    p = {static_cast<float>(x / (hi - lo + 1)), static_cast<float>(y / (hi - lo + 1))};
  }
  if (expectedWidth != contextFeatureCount(context, config)) return 0;
  Content content(context, page);
  if (!content) return 0;
  // The text and shape groups read recognized text and shape fields: not reached yet.
  if (asksForText(config) || asksForShapes(config)) return 0;
  const QeISelectionApi* selections = selectionApi(context);
  const auto* zore = static_cast<const QeZOreSelectionApi*>(functionTable(context, QE_ZOreSelection));
  const int64_t start = records[0].time;

  // Crossings: steps whose thin box holds earlier ink.
  int32_t crossings = 0;
  clearSelection(context, sel.a);
  clearSelection(context, sel.b);
  const QeRectangle grown{box[0] - 0.2f, box[1] - 0.2f, (box[2] + 0.2f) - (box[0] - 0.2f),
                          (box[3] + 0.2f) - (box[1] - 0.2f)};
  bool ok = selections->selectRectangle(context->engine, sel.a.reference, &grown, kSelectSet) != 0;
  for (uint32_t k = first; ok && k < last; ++k) {
    Point corners[4];
    geometry::orientedStepBox(0.1f, points[k], points[k + 1], corners);
    ok = selections->combine(context->engine, sel.b.reference, sel.a.reference, kSelectSet) &&
         selectPolygon(context, sel.b, corners, 4, kSelectIntersection) &&
         zore->adjustToStrokeBoundaries(context->engine, sel.b.reference, 0.01f);
    if (ok && !selections->isEmpty(context->engine, sel.b.reference) &&
        earliestTimestamp(context, sel.b.reference) != start)
      ++crossings;
  }
  out[0] = static_cast<float>(crossings);
  if (!ok) return 0;

  // The nearest earlier ink in the square P +- s, or the unit vectors.
  const float s = scale;
  clearSelection(context, sel.a);
  const QeRectangle square{p.x - s, p.y - s, 2 * s, 2 * s};
  nearby::NearPoints near{};
  int32_t seeded = 0;
  nearby::seedNearPoints(p, s, near, seeded);
  const bool squared = selections->selectRectangle(context->engine, sel.a.reference, &square, kSelectSet) != 0;
  const bool empty = !squared || selections->isEmpty(context->engine, sel.a.reference);
  const bool read = empty || offerEarlierInk(context, sel.a.reference, start, p, near);
  nearby::nearestPointValues(p, empty || !read ? 0.0f : ext, near, out + 1);
  if (!squared || !read) return 0;
  uint32_t k = 9;
  if (asksForMath(config)) {
    nearby::NearItem entries[4];
    nearby::NearItems directional{entries, 4, 4};
    nearby::resetNearItems(directional);
    nearby::NearPoints glyphPoints{};
    int32_t counter = 0;
    nearby::seedNearPoints(p, s, glyphPoints, counter);
    bool typeset = false;
    gatherMath(context, page, p, s, start, sel.b, directional, glyphPoints, typeset);
    if (typeset && s != 0) nearby::mergeNearPoints(p, s, glyphPoints, out + 1);
    if (config->flags[kAddMathBoxes])
      for (const nearby::NearItem& e : entries) {
        if (e.id == -1) {
          std::fill(out + k, out + k + 4, 1.0f);
          k += 4;
        } else {
          k = nearby::boxRelation(s, out, k, {e.box[0], e.box[1]}, {e.box[2], e.box[3]}, p);
        }
      }
  }
  return static_cast<int32_t>(k) == expectedWidth ? 1 : 0;
}

int32_t contextFeaturesOfRange(Context* context, void* page, void* scorer, uint32_t first, uint32_t last, int32_t mode,
                               const QeGestureFeatureConfig* config, float* out, int32_t expectedWidth, int64_t window,
                               float scale) {
  const ScorerState* s = scorer ? static_cast<Scorer*>(scorer)->state : nullptr;
  if (!s || s->resampledPoints.empty() || s->resampledSamples.size() != s->resampledPoints.size()) return 0;
  std::vector<PointRecord> records;
  try {
    records.reserve(s->resampledSamples.size());
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (const GestureSample& g : s->resampledSamples)
    records.push_back({g.pressure, g.time, g.time, g.dx, g.dy, g.length, g.cumulative, g.directionX, g.directionY,
                       g.angle, g.label});
  const geometry::Box& b = s->resampledStats.box;
  const float box[4] = {b.minX, b.minY, b.maxX, b.maxY};
  return computeContextFeatures(scale, context, page, s->resampledPoints.data(), records.data(), box,
                                static_cast<uint32_t>(s->resampledPoints.size()), first, last, mode, config, out,
                                expectedWidth, window);
}

int32_t contextFeaturesAtPoint(Context* context, void* page, void* scorer, uint32_t index, int32_t mode,
                               const QeGestureFeatureConfig* config, float* out, int32_t expectedWidth) {
  return contextFeaturesOfRange(context, page, scorer, index, index, mode, config, out, expectedWidth, 1000, 10.0f);
}

int32_t nearestTextItems(Context* context, void* page, void* scorer, uint32_t first, uint32_t last, int32_t,
                         const QeGestureFeatureConfig* config, float* out4) {
  if (!out4 || !config) return 0;
  std::fill(out4, out4 + 4, 0.0f);
  const ScorerState* s = scorer ? static_cast<Scorer*>(scorer)->state : nullptr;
  if (!s || s->resampledPoints.empty() || first >= s->resampledPoints.size() || last >= s->resampledPoints.size())
    return 0;
  void* ink = pageInk(context, page);
  if (!ink) return 0;
  Selections sel(context);
  if (!makeSelection(context, ink, sel.a) || !makeSelection(context, ink, sel.b)) return 0;
  // The spacing of text lines needs the page's recognized text: not reached yet.
  return asksForText(config) ? 0 : 1;
}

}  // namespace gesture::features
