// Direction templates matched geometrically against polyline fits.
#include "direction_templates.h"

#include <cmath>

#include "qe/gesture.h"

namespace gesture::directions {
namespace {

using geometry::Point;

// Does the piece a -> b point in the direction of `code` (2 left, 3 down, 4 right, 5 up, 6 down-left,
// 7 down-right, 8 up-right, 9 up-left; y grows downwards)?
bool fitsCode(Point a, Point b, int code, bool strict) {
  float x = b.x - a.x, y = b.y - a.y;
  const float l = std::hypot(x, y);
  if (l > 0) x /= l, y /= l;
  const float H = strict ? 0.98078525f : 0.8819213f, D = strict ? 0.98078525f : 0.95694035f;
  constexpr float V = 0.4713967f, G = 0.2902847f;
  switch (code) {
    case 2: return x <= -H;
    case 3: return y >= 0 && -V <= x && x <= V;
    case 4: return x >= H;
    case 5: return y <= 0 && -V <= x && x <= V;
    case 6: return y >= 0 && -D <= x && x <= -G;
    case 7: return y >= 0 && G <= x && x <= D;
    case 8: return y <= 0 && G <= x && x <= D;
    case 9: return y <= 0 && -D <= x && x <= -G;
    default: return false;
  }
}

struct Template {
  int codes[3];
  int length;
  bool strict;
};

struct GeometryTemplates {
  uint32_t geometry;
  const Template* templates;
  int count;
  float lengthRatio;  // between pieces lengthFirst and lengthSecond; 0 for none
  int lengthFirst, lengthSecond;
  bool crossing;  // pieces 0 and 2 cross in their middle 60 %
};

constexpr Template kLeft[] = {{{2}, 1, true}, {{2, 2}, 2, true}};
constexpr Template kRight[] = {{{4}, 1, true}, {{4, 4}, 2, true}};
constexpr Template kUp[] = {{{5}, 1, false}, {{5, 5}, 2, false}};
constexpr Template kDown[] = {{{3}, 1, false}};
constexpr Template kSlash[] = {{{6}, 1, true}, {{8}, 1, true}, {{6, 6}, 2, true}, {{8, 8}, 2, true}};
constexpr Template kBackslash[] = {{{7}, 1, true}, {{9}, 1, true}, {{7, 7}, 2, true}, {{9, 9}, 2, true}};
constexpr Template kDownLeft[] = {{{3, 2}, 2, false}};
constexpr Template kDownRight[] = {{{3, 4}, 2, false}};
constexpr Template kVRight[] = {{{7, 8, 4}, 3, false}, {{3, 8, 4}, 3, false}, {{7, 5, 4}, 3, false},
                                {{3, 5, 4}, 3, false}, {{7, 8}, 2, false},    {{3, 8}, 2, false},
                                {{7, 5}, 2, false}};
constexpr Template kVLeft[] = {{{6, 9, 2}, 3, false}, {{3, 9, 2}, 3, false}, {{6, 5, 2}, 3, false},
                               {{3, 5, 2}, 3, false}, {{6, 9}, 2, false},    {{3, 9}, 2, false},
                               {{6, 5}, 2, false}};
constexpr Template kCross[] = {
    {{6, 5, 7}, 3, false}, {{9, 3, 8}, 3, false}, {{7, 5, 6}, 3, false}, {{8, 3, 9}, 3, false},
    {{6, 4, 9}, 3, false}, {{7, 2, 8}, 3, false}, {{9, 4, 6}, 3, false}, {{8, 2, 7}, 3, false},
    // geometric matching only
    {{6, 9, 7}, 3, false}, {{6, 8, 7}, 3, false}, {{9, 6, 8}, 3, false}, {{9, 7, 8}, 3, false},
    {{7, 8, 6}, 3, false}, {{7, 9, 6}, 3, false}, {{8, 6, 9}, 3, false}, {{8, 7, 9}, 3, false},
    {{6, 7, 9}, 3, false}, {{6, 8, 9}, 3, false}, {{7, 6, 8}, 3, false}, {{7, 9, 8}, 3, false},
    {{9, 7, 6}, 3, false}, {{9, 8, 6}, 3, false}, {{8, 6, 7}, 3, false}, {{8, 9, 7}, 3, false}};

template <int N>
constexpr int countOf(const Template (&)[N]) {
  return N;
}

const GeometryTemplates kGeometries[] = {
    {QE_GESTURE_GEOMETRY_LEFT, kLeft, countOf(kLeft), 0, 0, 0, false},
    {QE_GESTURE_GEOMETRY_RIGHT, kRight, countOf(kRight), 0, 0, 0, false},
    {QE_GESTURE_GEOMETRY_UP, kUp, countOf(kUp), 0, 0, 0, false},
    {QE_GESTURE_GEOMETRY_DOWN, kDown, countOf(kDown), 0, 0, 0, false},
    {QE_GESTURE_GEOMETRY_SLASH, kSlash, countOf(kSlash), 0, 0, 0, false},
    {QE_GESTURE_GEOMETRY_BACKSLASH, kBackslash, countOf(kBackslash), 0, 0, 0, false},
    {QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, kDownLeft, countOf(kDownLeft), 0.25f, 0, 1, false},
    {QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT, kDownRight, countOf(kDownRight), 0.25f, 0, 1, false},
    {QE_GESTURE_GEOMETRY_CROSS, kCross, countOf(kCross), 0.5f, 0, 2, true},
    {QE_GESTURE_GEOMETRY_V_TO_LEFT, kVLeft, countOf(kVLeft), 0.5f, 0, 1, false},
    {QE_GESTURE_GEOMETRY_V_TO_RIGHT, kVRight, countOf(kVRight), 0.5f, 0, 1, false},
};

// Cost limits per geometry for 1, 2 and 3 segments; -1: never.
struct Limits {
  uint32_t geometry;
  float limit[3];
};
constexpr Limits kLimits[] = {
    {QE_GESTURE_GEOMETRY_LEFT, {0.2f, 0.2f, -1}},        {QE_GESTURE_GEOMETRY_RIGHT, {0.2f, 0.2f, -1}},
    {QE_GESTURE_GEOMETRY_UP, {0.25f, 0.2f, -1}},         {QE_GESTURE_GEOMETRY_DOWN, {0.2f, -1, -1}},
    {QE_GESTURE_GEOMETRY_SLASH, {0.2f, 0.2f, -1}},       {QE_GESTURE_GEOMETRY_BACKSLASH, {0.2f, 0.2f, -1}},
    {QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT, {-1, 0.5f, -1}}, {QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT, {-1, 0.5f, -1}},
    {QE_GESTURE_GEOMETRY_CROSS, {-1, -1, 0.5f}},         {QE_GESTURE_GEOMETRY_V_TO_LEFT, {-1, 0.5f, 0.5f}},
    {QE_GESTURE_GEOMETRY_V_TO_RIGHT, {-1, 0.5f, 0.5f}},
};

float pieceLength(const Point* v, int piece) { return std::hypot(v[piece + 1].x - v[piece].x, v[piece + 1].y - v[piece].y); }

}  // namespace

bool matchGeometry(const Point* v, uint32_t vertexCount, uint32_t geometry) {
  if (vertexCount < 2) return false;
  const int pieces = static_cast<int>(vertexCount) - 1;
  for (const GeometryTemplates& g : kGeometries) {
    if (g.geometry != geometry) continue;
    for (int t = 0; t < g.count; ++t) {
      const Template& tpl = g.templates[t];
      if (tpl.length != pieces) continue;
      bool ok = true;
      for (int k = 0; k < pieces && ok; ++k) ok = fitsCode(v[k], v[k + 1], tpl.codes[k], tpl.strict);
      if (!ok) continue;
      if (g.lengthRatio > 0) {
        if (g.lengthSecond >= pieces) continue;
        const float a = pieceLength(v, g.lengthFirst), b = pieceLength(v, g.lengthSecond);
        const float longer = a > b ? a : b, shorter = a > b ? b : a;
        if ((longer > 0 ? shorter / longer : 0) < g.lengthRatio) continue;
      }
      if (g.crossing && !geometry::segmentsCrossWithin(0.2f, 0.8f, 0.6f, v[0], v[1], v[2], v[3])) continue;
      return true;
    }
    return false;
  }
  return false;
}

bool matchSegments(int32_t mode, const Point* points, uint32_t pointCount, const int32_t* codes,
                   const int32_t* firstVertices, const int32_t* lastVertices, uint32_t segmentCount,
                   int32_t geometry) {
  if (geometry < 1 || geometry > 11 || segmentCount == 0) return false;
  uint32_t s = 0, L = segmentCount;
  if (codes[0] == 1) s = 1, --L;
  if (codes[segmentCount - 1] == 0 && L > 0) --L;
  if (s >= segmentCount || s + L > segmentCount || L == 0) return false;
  // Drawing-order position k of the range is list entry s + L - 1 - k.
  auto entry = [&](int k) { return s + L - 1 - static_cast<uint32_t>(k); };
  auto vertex = [&](int32_t v, Point* out) {
    if (v < 0 || static_cast<uint32_t>(v) >= pointCount) return false;
    *out = points[v];
    return true;
  };
  auto segmentLength = [&](int k) {
    Point a, b;
    if (!vertex(firstVertices[entry(k)], &a) || !vertex(lastVertices[entry(k)], &b)) return 0.0f;
    return std::hypot(b.x - a.x, b.y - a.y);
  };
  for (const GeometryTemplates& g : kGeometries) {
    if (g.geometry != static_cast<uint32_t>(geometry)) continue;
    for (int t = 0; t < g.count; ++t) {
      const Template& tpl = g.templates[t];
      if (g.crossing && t >= 8 && mode != 2) break;  // the later CROSS templates are geometric only
      if (static_cast<uint32_t>(tpl.length) != L) continue;
      bool ok = true;
      for (int k = 0; k < tpl.length && ok; ++k) {
        const uint32_t e = entry(k);
        if (k > 0 && lastVertices[entry(k - 1)] != firstVertices[e]) ok = false;
        else if (mode == 2) {
          Point a, b;
          ok = vertex(firstVertices[e], &a) && vertex(lastVertices[e], &b) && fitsCode(a, b, tpl.codes[k], tpl.strict);
        } else {
          ok = codes[e] == tpl.codes[k];
        }
      }
      if (!ok) continue;
      if (g.lengthRatio > 0) {
        if (g.lengthSecond >= tpl.length) continue;
        const float a = segmentLength(g.lengthFirst), b = segmentLength(g.lengthSecond);
        const float longer = a > b ? a : b, shorter = a > b ? b : a;
        if ((longer > 0 ? shorter / longer : 0) < g.lengthRatio) continue;
      }
      if (g.crossing) {
        Point a, b, c, d;
        if (!vertex(firstVertices[entry(0)], &a) || !vertex(lastVertices[entry(0)], &b) ||
            !vertex(firstVertices[entry(2)], &c) || !vertex(lastVertices[entry(2)], &d) ||
            !geometry::segmentsCrossWithin(0.2f, 0.8f, 0.6f, a, b, c, d))
          continue;
      }
      return true;
    }
    return false;
  }
  return false;
}

void scoreFits(const polyline::Fits& fits, float* scores) {
  for (const Limits& l : kLimits) scores[l.geometry] = 0;
  for (int n = 1; n <= 3; ++n) {
    const polyline::Fit& fit = fits.fits[6 + n];
    if (fit.cost < 0 || fit.points.size() < 2) continue;
    for (const Limits& l : kLimits) {
      const float T = l.limit[n - 1];
      if (!(T > 0) || !matchGeometry(fit.points.data(), static_cast<uint32_t>(fit.points.size()), l.geometry)) continue;
      const float c = fit.cost;
      float b = c <= 0 ? 1 : c < T ? (T - c) / T : 0;
      if (b > 1) b = 1;
      if (b > scores[l.geometry]) scores[l.geometry] = b;
    }
  }
}

}  // namespace gesture::directions
