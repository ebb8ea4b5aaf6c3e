// Selecting a page selection's contents by shape (rectangle, circle, polygon) and the single topmost thing
// under a circle, with the shape tests that decide whether a layout item is touched or contained.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "module/tables.h"
#include "page/page.h"
#include "selection/page_selection.h"

namespace doc::selection {
namespace {

struct Point {
  double x, y;
};

bool inRectangle(const QeRectangle& r, Point p) {
  const double x0 = std::min<double>(r.x, r.x + r.width), x1 = std::max<double>(r.x, r.x + r.width);
  const double y0 = std::min<double>(r.y, r.y + r.height), y1 = std::max<double>(r.y, r.y + r.height);
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}
bool inCircle(const QeCircle& k, Point p) {
  const double dx = p.x - k.cx, dy = p.y - k.cy;
  return dx * dx + dy * dy <= static_cast<double>(k.r) * k.r;
}
// Even-odd rule; points on the outline count as inside.
bool onSegment(Point a, Point b, Point p) {
  const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  if (std::fabs(cross) > 1e-9 * (std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + 1)) return false;
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}
template <typename At>
bool inPolygon(At at, uint32_t n, Point p) {
  bool inside = false;
  for (uint32_t i = 0, j = n - 1; i < n; j = i++) {
    const Point a = at(i), b = at(j);
    if (onSegment(a, b, p)) return true;
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}
double orient(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }
bool segmentsMeet(Point a, Point b, Point c, Point d) {
  const double d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return onSegment(c, d, a) || onSegment(c, d, b) || onSegment(a, b, c) || onSegment(a, b, d);
}
bool segmentMeetsCircle(Point a, Point b, const QeCircle& k) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((k.cx - a.x) * dx + (k.cy - a.y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  return inCircle(k, {a.x + t * dx, a.y + t * dy});
}
template <typename At>
bool segmentMeetsPolygon(Point a, Point b, At at, uint32_t n) {
  for (uint32_t i = 0, j = n - 1; i < n; j = i++)
    if (segmentsMeet(a, b, at(j), at(i))) return true;
  return false;
}

}  // namespace

void testBox(const Shape& shape, const float box[4], const double* t, bool* touched, bool* contained) {
  *touched = *contained = false;
  Point corners[4] = {{box[0], box[1]},
                      {static_cast<double>(box[0]) + box[2], box[1]},
                      {static_cast<double>(box[0]) + box[2], static_cast<double>(box[1]) + box[3]},
                      {box[0], static_cast<double>(box[1]) + box[3]}};
  if (t)
    for (Point& p : corners) p = {t[0] * p.x + t[1] * p.y + t[2], t[3] * p.x + t[4] * p.y + t[5]};
  double bx0 = corners[0].x, by0 = corners[0].y, bx1 = bx0, by1 = by0;
  for (const Point& p : corners) {
    bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
  }
  auto corner = [&](uint32_t i) { return corners[i]; };
  if (shape.kind == 0) {
    const QeRectangle& r = shape.rectangle;
    if (bx0 > r.x + r.width || r.x > bx1 || r.y + r.height < by0 || r.y > by1) return;
    *contained = std::all_of(corners, corners + 4, [&](Point p) { return inRectangle(r, p); });
    if (*contained) {
      *touched = true;
      return;
    }
    const Point rc[4] = {{r.x, r.y}, {static_cast<double>(r.x) + r.width, r.y},
                         {static_cast<double>(r.x) + r.width, static_cast<double>(r.y) + r.height},
                         {r.x, static_cast<double>(r.y) + r.height}};
    const Point centre{(bx0 + bx1) / 2, (by0 + by1) / 2};
    const Point rectangleCentre{r.x + r.width / 2.0, r.y + r.height / 2.0};
    *touched = inRectangle(r, centre) ||
               (rectangleCentre.x >= bx0 && rectangleCentre.x <= bx1 && rectangleCentre.y >= by0 && rectangleCentre.y <= by1);
    for (uint32_t i = 0; !*touched && i < 4; ++i) *touched = segmentMeetsPolygon(rc[i], rc[(i + 1) % 4], corner, 4);
    return;
  }
  const Point centre{(corners[0].x + corners[2].x) / 2, (corners[1].y + corners[3].y) / 2};
  if (shape.kind == 1) {
    const QeCircle& k = shape.circle;
    if (k.cx + k.r < bx0 || k.cx - k.r > bx1 || k.cy + k.r < by0 || k.cy - k.r > by1) return;
    bool edgeMeets = false;
    for (uint32_t i = 0; i < 4 && !edgeMeets; ++i) edgeMeets = segmentMeetsCircle(corners[i], corners[(i + 1) % 4], k);
    const bool allInside = std::all_of(corners, corners + 4, [&](Point p) { return inCircle(k, p); });
    // The edges of a box inside the circle meet its disc too: "meets" is read as crossing the outline.
    *contained = allInside;
    *touched = allInside || inCircle(k, centre) || inPolygon(corner, 4, {k.cx, k.cy}) || edgeMeets;
    return;
  }
  auto vertex = [&](uint32_t i) { return Point{shape.points[i].x, shape.points[i].y}; };
  double px0 = shape.points[0].x, py0 = shape.points[0].y, px1 = px0, py1 = py0;
  for (uint32_t i = 0; i < shape.count; ++i) {
    px0 = std::min<double>(px0, shape.points[i].x), py0 = std::min<double>(py0, shape.points[i].y);
    px1 = std::max<double>(px1, shape.points[i].x), py1 = std::max<double>(py1, shape.points[i].y);
  }
  if (bx1 < px0 || bx0 > px1 || by1 < py0 || by0 > py1) return;
  bool edgeMeets = false;
  for (uint32_t i = 0; i < 4 && !edgeMeets; ++i)
    edgeMeets = segmentMeetsPolygon(corners[i], corners[(i + 1) % 4], vertex, shape.count);
  const bool allInside = std::all_of(corners, corners + 4, [&](Point p) { return inPolygon(vertex, shape.count, p); });
  *contained = allInside && !edgeMeets;
  bool pointInside = false;
  for (uint32_t i = 0; i < shape.count && !pointInside; ++i) pointInside = inPolygon(corner, 4, vertex(i));
  *touched = *contained || pointInside || inPolygon(vertex, shape.count, centre) || edgeMeets;
}

namespace {

// The line set a guide item refers to: the guide iterator's record of the content guide named by "ref".
struct LineSet {
  int32_t orientation;  // 0 horizontal
  double origin, spacing;
  int64_t count, first;
  double begin, end;
};

bool lineSetOf(Context* c, PageSelection* s, const char* ref, LineSet* out) {
  QeDomNode* top = ref ? dom(c)->documentNode(c, s->tree) : nullptr;
  QeDomNode* root = top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
  QeDomNode* content = root ? dom(c)->firstChildElement(c, root, "content") : nullptr;
  if (!content) return false;
  const QeGuideIteratorParameters block{s->tree, content, nullptr, ref};
  void* it = hold(c, services(c)->types->createObjectWithParams(c, QE_GuideIterator, &block, static_cast<int32_t>(sizeof block)));
  QeGuideLineSet set{};
  const bool ok = it && static_cast<const QeGuideIteratorMethods*>(static_cast<const QeObjectHeader*>(it)->methods)
                            ->getLineSet(c, it, &set, 0);
  drop(c, it);
  if (!ok) return false;
  *out = {set.orientation, set.origin, set.spacing, set.count, set.first, set.begin, set.end};
  return true;
}

void guideTest(const Shape& shape, const LineSet& g, int32_t mode, bool* touched, bool* contained) {
  *touched = *contained = false;
  double bx0, bx1, by0, by1;
  if (shape.kind == 0) {
    const QeRectangle& r = shape.rectangle;
    bx0 = std::min<double>(r.x, r.x + r.width), bx1 = std::max<double>(r.x, r.x + r.width);
    by0 = std::min<double>(r.y, r.y + r.height), by1 = std::max<double>(r.y, r.y + r.height);
  } else if (shape.kind == 1) {
    bx0 = shape.circle.cx - shape.circle.r, bx1 = shape.circle.cx + shape.circle.r;
    by0 = shape.circle.cy - shape.circle.r, by1 = shape.circle.cy + shape.circle.r;
  } else {
    bx0 = bx1 = shape.points[0].x, by0 = by1 = shape.points[0].y;
    for (uint32_t i = 0; i < shape.count; ++i) {
      bx0 = std::min<double>(bx0, shape.points[i].x), bx1 = std::max<double>(bx1, shape.points[i].x);
      by0 = std::min<double>(by0, shape.points[i].y), by1 = std::max<double>(by1, shape.points[i].y);
    }
  }
  const bool horizontal = g.orientation == 0;
  const double acrossLow = horizontal ? by0 : bx0, acrossHigh = horizontal ? by1 : bx1;
  const bool open = g.begin <= -FLT_MAX && g.end >= FLT_MAX;
  auto position = [&](double k) { return g.origin + k * g.spacing; };
  if (mode == QE_GEOMETRIC_INTERSECTION) {
    const double firstLine = position(static_cast<double>(g.first));
    const double lastLine = g.count < 1 ? (g.spacing > 0 ? FLT_MAX : -FLT_MAX)
                                        : position(static_cast<double>(g.first + g.count - 1));
    const double a0 = std::clamp(std::min(g.begin, g.end), -double(FLT_MAX), double(FLT_MAX));
    const double a1 = std::clamp(std::max(g.begin, g.end), -double(FLT_MAX), double(FLT_MAX));
    const double c0 = std::clamp(std::min(firstLine, lastLine), -double(FLT_MAX), double(FLT_MAX));
    const double c1 = std::clamp(std::max(firstLine, lastLine), -double(FLT_MAX), double(FLT_MAX));
    const double rx0 = horizontal ? a0 : c0, rx1 = horizontal ? a1 : c1, ry0 = horizontal ? c0 : a0, ry1 = horizontal ? c1 : a1;
    if (shape.kind == 0 || (open && shape.kind == 2)) {
      *touched = bx0 <= rx1 && rx0 <= bx1 && by0 <= ry1 && ry0 <= by1;
    } else if (shape.kind == 1 && open) {
      *touched = acrossLow <= (horizontal ? ry1 : rx1) && (horizontal ? ry0 : rx0) <= acrossHigh;
    } else {
      const float box[4] = {static_cast<float>(rx0), static_cast<float>(ry0), static_cast<float>(rx1 - rx0),
                            static_cast<float>(ry1 - ry0)};
      bool ignored = false;
      testBox(shape, box, nullptr, touched, &ignored);
    }
    return;
  }
  int64_t lo, hi;
  if (g.spacing == 0) {
    lo = hi = g.first;
  } else {
    double l = std::floor((acrossLow - g.origin) / g.spacing), h = std::ceil((acrossHigh - g.origin) / g.spacing);
    if (g.spacing < 0) std::swap(l, h);
    lo = static_cast<int64_t>(std::clamp(l, -9e15, 9e15));
    hi = static_cast<int64_t>(std::clamp(h, -9e15, 9e15));
    lo = std::max(lo, g.first);
    if (g.count >= 1) {
      lo = std::min(lo, g.first + g.count - 1);
      hi = std::min(hi, g.first + g.count - 1);
    }
    if (hi < g.first) hi = g.first;
  }
  if (open) {
    const double pl = position(static_cast<double>(lo)), ph = position(static_cast<double>(hi));
    *touched = pl <= acrossHigh && ph >= acrossLow && (lo + 1 < hi || pl >= acrossLow || ph <= acrossHigh);
    return;
  }
  for (int64_t k = lo; k <= hi && k - lo < 100000; ++k) {
    const double p = position(static_cast<double>(k));
    const Point a = horizontal ? Point{g.begin, p} : Point{p, g.begin};
    const Point b = horizontal ? Point{g.end, p} : Point{p, g.end};
    bool lineTouched = false, lineContained = false;
    if (shape.kind == 1) {
      const bool ia = inCircle(shape.circle, a), ib = inCircle(shape.circle, b);
      lineTouched = ia || ib || segmentMeetsCircle(a, b, shape.circle);
      lineContained = ia && ib;
    } else {
      const QeRectangle& r = shape.rectangle;
      const Point rc[4] = {{r.x, r.y}, {static_cast<double>(r.x) + r.width, r.y},
                           {static_cast<double>(r.x) + r.width, static_cast<double>(r.y) + r.height},
                           {r.x, static_cast<double>(r.y) + r.height}};
      auto rect = [&](uint32_t i) { return rc[i]; };
      auto poly = [&](uint32_t i) { return Point{shape.points[i].x, shape.points[i].y}; };
      const bool isRect = shape.kind == 0;
      const uint32_t n = isRect ? 4 : shape.count;
      const bool ia = isRect ? inPolygon(rect, n, a) : inPolygon(poly, n, a);
      const bool ib = isRect ? inPolygon(rect, n, b) : inPolygon(poly, n, b);
      const bool meets = isRect ? segmentMeetsPolygon(a, b, rect, n) : segmentMeetsPolygon(a, b, poly, n);
      lineTouched = ia || ib || meets;
      lineContained = ia && ib && (isRect || !meets);
    }
    if (lineTouched) {
      *touched = true;
      *contained = lineContained;
      return;
    }
  }
}

// Whether an item is touched and contained by the shape; false when it cannot be read.
bool testItem(Context* c, PageSelection* s, const Shape& shape, QeDomNode* item, void* scratch, bool* touched,
              bool* contained, bool* strokes) {
  QeLayoutItemData data{};
  kLayoutMethods.readLayoutItem(c, s->tree, item, &data);
  *touched = *contained = *strokes = false;
  switch (data.kind) {
    case QE_LAYOUT_ITEM_STROKES:
      *strokes = true;
      *touched = tagTouches(c, s, data.u.strokes.tag, scratch);
      return true;
    case QE_LAYOUT_ITEM_OBJECT: {
      double transform[6];
      const bool transformed =
          data.u.object.transform && kLayoutMethods.getTransform(c, s->page, s->layoutNode, data.u.object.transform, transform);
      const float box[4] = {data.u.object.x, data.u.object.y, data.u.object.width, data.u.object.height};
      testBox(shape, box, transformed ? transform : nullptr, touched, contained);
      return true;
    }
    case QE_LAYOUT_ITEM_GUIDE: {
      LineSet set{};
      if (!lineSetOf(c, s, data.u.guide.ref, &set)) return false;
      guideTest(shape, set, s->geometricMode, touched, contained);
      return true;
    }
    default: return false;
  }
}

// The ink module's client entries for the hit and snapping operations of its selections.
int32_t onInkSelection(Context* c, void* selection,
                       int32_t (*call)(const QeZOreSelectionApi*, _qeReference* engine, _qeReference*)) {
  const auto* api = static_cast<const QeZOreSelectionApi*>(services(c)->types->getFunctionTable(c, QE_ZOreSelection));
  _qeReference* reference = api ? services(c)->references->newReference(c, selection, 0) : nullptr;
  if (!reference) return 0;
  const int32_t result = call(api, c->engine, reference);
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  services(c)->references->releaseReference(c, reference, 0);
  services(c)->memory->exchangeError(c, code);
  return result;
}

}  // namespace

int32_t selectShape(Context* c, void* object, const Shape& shape, uint32_t modifier) {
  PageSelection* s = self(object);
  Busy busy(s);
  void* scratch = s->scratchSelection;
  const QeInkSelectionImpl* ink = inkImpl(c, scratch);
  if (inkEmpty(c, s->inkSelection) && (modifier == kIntersection || modifier == kDifference)) {
    ink->selectNone(c, scratch);
  } else if (shape.kind == 1) {
    if (!ink->selectCircle(c, scratch, &shape.circle, kSet)) return 0;
  } else if (shape.kind == 2) {
    if (!ink->selectPolygon(c, scratch, shape.points, shape.count, kSet)) return 0;
  } else {
    QeRectangle r = shape.rectangle;
    void* manager = page::recordOf(s->page)->styleManager;
    if (s->geometricMode == QE_GEOMETRIC_INTERSECTION && manager && !inkEmpty(c, s->inkSelection)) {
      const auto* styles = static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
      const float half = styles->maxStrokeWidth(c, manager, s->inkSelection, 0) / 2;
      clearError(c);
      if (half > 0) r = {r.x - half, r.y - half, r.width + 2 * half, r.height + 2 * half};
    }
    if (!ink->selectRectangle(c, scratch, &r, kSet)) return 0;
  }
  const bool walked = forEachLayer(c, s, [&](QeDomNode* layer, uint32_t index) {
    NodeList* list = s->layers[index];
    uint32_t running = 0;
    return forEachItem(c, s, layer, [&](QeDomNode* item) {
      uint32_t at = 0;
      bool was = false;
      for (uint32_t k = 0; k < list->count && !was; ++k)
        if (list->data[k] == item) {
          was = true;
          at = k;
        }
      if (was) running = at;
      bool touched = false, contained = false, strokes = false;
      if (!testItem(c, s, shape, item, scratch, &touched, &contained, &strokes)) return false;
      const bool matched = s->geometricMode == QE_GEOMETRIC_INTERSECTION ? touched : (contained || (strokes && touched));
      bool remove = false, insert = false;
      switch (modifier) {
        case kSet: insert = !was && matched, remove = was && !matched; break;
        case kUnion: insert = !was && matched; break;
        case kIntersection: remove = was && !matched; break;
        default: remove = was && matched && !strokes; break;
      }
      if (remove) {
        listRemoveAt(list, at);
        return true;
      }
      if (insert) {
        if (!listInsert(c, list, running, item)) return false;
        ++running;
        return true;
      }
      if (was) running = at + 1;
      return true;
    });
  });
  if (!walked) return 0;
  clearError(c);
  if (!inkImpl(c, s->inkSelection)->combine(c, s->inkSelection, scratch, modifier)) return 0;
  // A strokes entry kept by DIFFERENCE leaves once none of its ink is selected any more.
  if (modifier == kDifference) resyncStrokesItems(c, s, 0);
  s->changeFlags = kDataChanged;
  notify(c, s);
  return 1;
}

int32_t hit(Context* c, void* object, const QeCircle* circle, void* layerIterator, uint32_t modifier) {
  PageSelection* s = self(object);
  if (!circle) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  QeDomNode* givenLayer = nullptr;
  int32_t givenIndex = -1;
  if (layerIterator && !layerOfIterator(c, s, layerIterator, &givenLayer, &givenIndex)) return 0;
  Busy busy(s);
  if (modifier == kSet) emptyLists(s);
  static thread_local QeCircle given;
  static thread_local int32_t givenModifier;
  given = *circle;
  givenModifier = static_cast<int32_t>(modifier);
  if (!layerIterator && s->layerCount == 0) {
    const int32_t ok = onInkSelection(c, s->inkSelection, [](const QeZOreSelectionApi* api, _qeReference* e, _qeReference* r) {
      return api->hitStroke(e, r, &given, givenModifier);
    });
    if (!ok) return 0;
    s->changeFlags = kDataChanged;
    notify(c, s);
    return ok;
  }
  void* scratch = s->scratchSelection;
  if (!inkImpl(c, scratch)->selectCircle(c, scratch, circle, kSet)) return 0;
  Shape shape{};
  shape.kind = 1;
  shape.circle = *circle;
  QeDomNode* found = nullptr;
  int32_t foundLayer = -1;
  QeDomNode* layers = layersElement(c, s);
  // The given layer, or topmost first; in a layer the last touched item in document order.
  const int32_t highest = layerIterator ? givenIndex : static_cast<int32_t>(s->layerCount) - 1;
  const int32_t lowest = layerIterator ? givenIndex : 0;
  for (int32_t l = highest; l >= lowest && l >= 0 && !found; --l) {
    QeDomNode* layer = layerIterator ? givenLayer : layers ? dom(c)->childElementAt(c, layers, "layer", l) : nullptr;
    if (!layer) continue;
    const bool ok = forEachItem(c, s, layer, [&](QeDomNode* item) {
      bool touched = false, contained = false, strokes = false;
      if (!testItem(c, s, shape, item, scratch, &touched, &contained, &strokes)) return false;
      if (touched) found = item;
      return true;
    });
    if (!ok) return 0;
    if (found) foundLayer = l;
  }
  clearError(c);
  if (found) {
    bool same = true;
    if (isNamed(c, found, s->names.strokes)) {
      void* segment = tagSegment(c, s, tagOf(c, s, found));
      void* temporary = newInkSelection(c, s);
      bool ok = segment && temporary && inkMethods(scratch)->selectIntervals(c, scratch, segment, kIntersection);
      ok = ok && onInkSelection(c, scratch, [](const QeZOreSelectionApi* api, _qeReference* e, _qeReference* r) {
             return api->hitStroke(e, r, &given, QE_SELECT_INTERSECTION);
           });
      ok = ok && onInkSelection(c, scratch, [](const QeZOreSelectionApi* api, _qeReference* e, _qeReference* r) {
             return api->adjustToStrokeBoundaries(e, r, 0.0f);
           });
      ok = ok && inkImpl(c, temporary)->combine(c, temporary, s->inkSelection, kSet) &&
           inkMethods(temporary)->selectIntervals(c, temporary, segment, kIntersection);
      same = ok && inkImpl(c, temporary)->equals(c, temporary, scratch);
      drop(c, temporary);
      if (!ok) return 0;
    } else {
      inkImpl(c, scratch)->selectNone(c, scratch);
    }
    int32_t where = -1;
    uint32_t at = 0;
    const bool listed = isListed(s, found, &where, &at);
    QeDomNode* layer = enclosingLayer(c, s, found);
    NodeList* list = s->layers[foundLayer];
    switch (modifier) {
      case kSet:
        emptyLists(s);
        if (!listInsert(c, list, 0, found)) return 0;
        break;
      case kUnion:
        if (!listed && !listInsert(c, list, insertionPosition(c, s, layer, static_cast<uint32_t>(foundLayer), found), found))
          return 0;
        break;
      case kIntersection:
        emptyLists(s);
        if (listed && !listInsert(c, list, 0, found)) return 0;
        break;
      default:
        if (listed && same) listRemoveAt(s->layers[where], at);
        break;
    }
  } else {
    inkImpl(c, scratch)->selectNone(c, scratch);
    if (modifier == kIntersection) emptyLists(s);
  }
  const int32_t result = inkImpl(c, s->inkSelection)->combine(c, s->inkSelection, scratch, modifier);
  if (!result) return 0;
  s->changeFlags = kDataChanged;
  notify(c, s);
  return result;
}

}  // namespace doc::selection
