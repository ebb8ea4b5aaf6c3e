#include "scratch.h"

#include <algorithm>
#include <cmath>

namespace gesture::scratch {
namespace {

using geometry::Point;

struct Node {
  Point p;
  uint32_t pointIndex;
  int32_t kind, alternate;
};

struct Hypothesis {
  int32_t parent = -1;
  float probability = 0;
  int32_t pieces = 0;
  int8_t kind = -1, inRun = -1;
  float factor = 0, closing = 0;
};

constexpr size_t kBeam = 20;

float squared(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

bool samePosition(Point a, Point b) {
  auto near = [](float u, float v) {
    const float scale = std::max(std::fabs(u), std::fabs(v));
    return std::fabs(u - v) <= std::max(scale * 0x1p-22f, 0x1p-23f);
  };
  return near(a.x, b.x) && near(a.y, b.y);
}

float polygonArea(const std::vector<Point>& polygon) {
  double twice = 0;
  for (size_t k = 0; k < polygon.size(); ++k) {
    const Point& a = polygon[k];
    const Point& b = polygon[(k + 1) % polygon.size()];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(std::fabs(twice) / 2);
}

// |angle at b| between a and c.
float angleAt(Point a, Point b, Point c) {
  const float ux = a.x - b.x, uy = a.y - b.y, vx = c.x - b.x, vy = c.y - b.y;
  return std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
}

}  // namespace

void ScratchAnalysis::analyze(const Point* points, const double* cumulative, uint32_t n, const events::StrokeEvents& e,
                              float hullPerimeter, bool scratchOption, bool calibrate) {
  kind = 0;
  score = hullsArea = 0;
  runs.clear();
  hulls.clear();
  if (n == 0) return;
  const double total = cumulative[n - 1];

  // Nodes: the ends and the turning points.
  std::vector<Node> nodes;
  auto addNode = [&](Node node) {
    if (!nodes.empty() && samePosition(nodes.back().p, node.p)) return;
    nodes.push_back(node);
  };
  addNode({points[0], 0, -1, -1});
  int32_t previousTurn = -1;
  for (const events::StrokeEvent& ev : e.events) {
    if (ev.kind != events::kTurnNegative && ev.kind != events::kTurnPositive) continue;
    int32_t alternate = -1;
    if (ev.kind == previousTurn && ev.pointIndex < e.turning.size() && std::fabs(e.turning[ev.pointIndex]) >= 2.8f)
      alternate = ev.kind == events::kTurnNegative ? events::kTurnPositive : events::kTurnNegative;
    previousTurn = ev.kind;
    addNode({{ev.x, ev.y}, ev.pointIndex, ev.kind, alternate});
  }
  addNode({points[n - 1], n - 1, -1, -1});

  auto lengthAt = [&](size_t node) { return cumulative[nodes[node].pointIndex]; };
  auto closingFactor = [&](const Hypothesis& h, size_t atNode) {
    if (h.inRun == 1) return static_cast<float>(1 / (std::exp(-2.0 * (h.pieces - 4)) + 1));
    const size_t from = atNode >= static_cast<size_t>(h.pieces) ? atNode - static_cast<size_t>(h.pieces) : 0;
    const double s = lengthAt(atNode) - lengthAt(from);
    const double exponent = total <= 0 ? -4.0 : 40.0 * (s / total - 0.1);
    return static_cast<float>(1 / (std::exp(exponent) + 1));
  };

  std::vector<std::vector<Hypothesis>> beams(nodes.size());
  if (!nodes.empty()) beams[0].push_back({-1, 1.0f, 0, -1, -1, 0, 0});
  if (nodes.size() >= 2) {
    beams[1].push_back({0, 1.0f, 1, static_cast<int8_t>(nodes[1].kind), 1, 0, 0});
    beams[1].push_back({0, 1.0f, 1, -1, 0, 0, 0});
  }
  float previousAngle = 0;
  for (size_t m = 2; m < nodes.size(); ++m) {
    const float d = squared(nodes[m - 1].p, nodes[m].p), dPrevious = squared(nodes[m - 2].p, nodes[m - 1].p);
    const float theta = angleAt(nodes[m - 2].p, nodes[m - 1].p, nodes[m].p);
    std::vector<Hypothesis>& parents = beams[m - 1];
    std::vector<Hypothesis> next;
    for (size_t k = 0; k < parents.size() && k < kBeam; ++k) {
      Hypothesis& h = parents[k];
      if (h.pieces == 0 && m - 1 > 0) break;
      const float c = closingFactor(h, m - 1);
      h.closing = c;
      next.push_back({static_cast<int32_t>(k), h.probability * c * 0.45f, 1, -1, 1, 0.45f, 0});
      if (h.inRun == 1) next.push_back({static_cast<int32_t>(k), h.probability * c * 0.45f, 1, -1, 0, 0.45f, 0});
      if (h.kind != 0) {
        float factor = 0.45f;
        if (h.inRun == 1) {
          const float lo = std::min(d, dPrevious), hi = std::max(d, dPrevious);
          const float ratio = hi > 0 ? lo / hi : 1.0f;
          const bool second = h.pieces + 1 == 2;
          const float theta0 = second ? 1.1780972669518675f : previousAngle + 0.39269908169872414f;
          const float steep = second ? 4.0f : 20.0f;
          factor = static_cast<float>(1 / (std::exp(-10.0 * (ratio - 0.2)) + 1) *
                                      (1 / (std::exp(steep * (theta - theta0)) + 1)));
        }
        const int8_t kindHere = static_cast<int8_t>(nodes[m].kind);
        const int8_t newKind = h.inRun == 1 && kindHere == h.kind ? 0 : kindHere;
        next.push_back({static_cast<int32_t>(k), h.probability * factor, h.pieces + 1, newKind, h.inRun, factor, 0});
        if (h.inRun == 1 && nodes[m].alternate >= 0) {
          const int8_t alt = static_cast<int8_t>(nodes[m].alternate);
          next.push_back({static_cast<int32_t>(k), h.probability * factor, h.pieces + 1,
                          alt == h.kind ? static_cast<int8_t>(0) : alt, h.inRun, factor, 0});
        }
      }
    }
    if (m + 1 == nodes.size())
      for (Hypothesis& s : next) {
        s.closing = closingFactor(s, m);
        s.probability *= s.closing;
      }
    std::stable_sort(next.begin(), next.end(),
                     [](const Hypothesis& a, const Hypothesis& b) { return a.probability > b.probability; });
    if (next.size() > kBeam) next.resize(kBeam);
    beams[m] = std::move(next);
    previousAngle = theta;
  }

  // Traceback, stretch by stretch.
  double weighted = 0, runLength = 0, traced = 0;
  int32_t piecesSum = 0, accepted = 0;
  if (nodes.size() >= 2 && !beams.back().empty()) {
    size_t m = nodes.size() - 1;
    int32_t index = 0;
    while (m > 0 && index >= 0) {
      const Hypothesis& g = beams[m][static_cast<size_t>(index)];
      const int32_t f = std::max(g.pieces, 1);
      const size_t start = m >= static_cast<size_t>(f) ? m - static_cast<size_t>(f) : 0;
      const double stretch = lengthAt(m) - lengthAt(start);
      // Length-weighted mean factor of the pieces after the first.
      double factorSum = 0, factorLength = 0;
      int32_t walk = index;
      for (size_t j = m; j > start; --j) {
        const Hypothesis& h = beams[j][static_cast<size_t>(walk)];
        if (j > start + 1) {
          const double piece = lengthAt(j) - lengthAt(j - 1);
          factorSum += piece * h.factor;
          factorLength += piece;
        }
        walk = h.parent;
        if (walk < 0) break;
      }
      const double meanFactor = factorLength > 0 ? factorSum / factorLength : 0;
      if (g.inRun == 1 && f >= 3) {
        std::vector<Point> outline;
        for (size_t j = start; j <= m; j += 2) outline.push_back(nodes[j].p);
        for (size_t j = ((m - start) % 2 == 0) ? m - 1 : m; j > start && j <= m; j -= 2) outline.push_back(nodes[j].p);
        runs.push_back({nodes[start].pointIndex, nodes[m].pointIndex, static_cast<uint32_t>(hulls.size())});
        hulls.push_back(std::move(outline));
        weighted += stretch * g.closing * meanFactor;
        runLength += stretch;
        piecesSum += f;
        ++accepted;
      } else {
        weighted += stretch * g.closing;
      }
      traced += stretch;
      index = walk;
      m = start;
    }
  }
  float coverage = 0, quality = 0;
  int32_t pieceExcess = 0;
  if (accepted > 0) {
    coverage = total > 0 ? static_cast<float>(runLength / total) : 0.0f;
    quality = traced > 0 ? static_cast<float>(weighted / traced) : 0.0f;
    pieceExcess = piecesSum - accepted;
  }

  // Loops: many self-crossings enclosing several turns.
  float loops = 0;
  int32_t firstPassages = 0;
  for (const events::StrokeEvent& ev : e.events) firstPassages += ev.kind == events::kFirstPassage;
  if (firstPassages > 10) {
    int32_t turnyLoops = 0;
    for (size_t k = 0; k < e.events.size(); ++k) {
      if (e.events[k].kind != events::kFirstPassage) continue;
      int32_t turns = 0;
      for (size_t j = k + 1; j < e.events.size(); ++j) {
        if (e.events[j].kind == events::kSecondPassage && e.events[j].id == e.events[k].id) break;
        turns += e.events[j].kind == events::kTurnNegative || e.events[j].kind == events::kTurnPositive;
      }
      turnyLoops += turns > 4;
    }
    if (turnyLoops > 2) {
      const double exponent = hullPerimeter > 0 ? -10.0 * (total / hullPerimeter - 2.5) : 25.0;
      loops = static_cast<float>(1 / (std::exp(exponent) + 1));
    }
  }

  if (scratchOption ? (coverage < 0.75f || (quality < 0.5f && pieceExcess < 4))
                    : (coverage < 0.5f || (quality < 0.3f && pieceExcess < 4)))
    quality = 0;
  if (loops < quality) {
    kind = 1;
    score = calibrate ? static_cast<float>(1 / (std::exp(-25.0 * (quality - 0.1)) + 1)) : quality;
    for (const std::vector<Point>& hull : hulls) hullsArea += polygonArea(hull);
  } else {
    runs.clear();
    hulls.clear();
    if (loops > 0) {
      kind = 2;
      score = calibrate ? static_cast<float>(1 / (std::exp(-20.0 * (loops - 0.1)) + 1)) : loops;
    }
  }
}

}  // namespace gesture::scratch
