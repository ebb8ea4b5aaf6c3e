// Memory helpers of the preprocessing and the ink mapping: where every processed point lies on the ink as
// it was before processing, and the ink intervals of a range of processed points.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "preprocessing.h"

namespace preprocessing {

bool reserveBytes(Context* context, void** items, uint32_t* capacity, uint32_t needed, uint32_t itemSize) {
  if (needed <= *capacity) return true;
  const double grown = static_cast<double>(*capacity) * 1.5;
  uint64_t wanted = grown > needed ? static_cast<uint64_t>(grown) : needed;
  if (wanted * itemSize > UINT32_MAX) wanted = needed;
  if (uint64_t{needed} * itemSize > UINT32_MAX) {
    qeServices(context)->memory->reportError(context, QE_LIMIT_EXCEEDED, "%u items do not fit", needed);
    return false;
  }
  void* block = qeServices(context)->memory->reallocateArray(context, *items, itemSize, static_cast<uint32_t>(wanted));
  if (!block) return false;
  *items = block;
  *capacity = static_cast<uint32_t>(wanted);
  return true;
}

void freeBytes(Context* context, void* items) {
  if (items) qeServices(context)->memory->freeMemory(context, items);
}

void freeInk(Context* context, InkStrokes& ink) {
  for (uint32_t i = 0; i < ink.strokes.count; ++i) freeArray(context, ink.strokes.items[i]);
  freeArray(context, ink.strokes);
}

bool addStroke(Context* context, InkStrokes& ink, const QeInkPoint* points, uint32_t count) {
  Stroke stroke;
  if (count && (!reserve(context, stroke, count))) return false;
  if (count) std::memcpy(stroke.items, points, sizeof(QeInkPoint) * count);
  stroke.count = count;
  if (!push(context, ink.strokes, stroke)) {
    freeArray(context, stroke);
    return false;
  }
  return true;
}

void fail(Context* context, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  qeServices(context)->memory->reportErrorV(context, QE_INTERNAL_ERROR, format, arguments);
  va_end(arguments);
}

// ---- mapping

namespace {

InkPosition position(uint8_t kind, uint8_t fraction, uint16_t point, uint32_t stroke) {
  return InkPosition{kind, fraction, point, stroke};
}
bool beginsStroke(const InkPosition& p) { return p.sampleIndex == 0 && (p.fraction == 0 || p.fraction == 255); }
bool endsStroke(const InkPosition& p) { return p.fraction == 255 && (p.kind == 3 || p.kind == 5); }

uint32_t coveredStrokes(const Mapping& m) {
  uint64_t n = 0;
  for (uint32_t i = 0; i < m.sourceIntervals.count; ++i)
    n += int64_t{static_cast<int32_t>(m.sourceIntervals.items[i].to.rawIndex)} -
         static_cast<int32_t>(m.sourceIntervals.items[i].from.rawIndex) + 1;
  return static_cast<uint32_t>(n);
}

void install(Context* context, Mapping& m, Array<InkPosition>& positions, Array<uint32_t>& ends) {
  freeArray(context, m.positions);
  freeArray(context, m.strokeEnds);
  m.positions = positions;
  m.strokeEnds = ends;
  positions = {};
  ends = {};
}

}  // namespace

void clearMapping(Mapping& m) {
  m.positions.count = 0;
  m.strokeEnds.count = 0;
  m.sourceIntervals.count = 0;
}

void freeMapping(Context* context, Mapping& m) {
  freeArray(context, m.positions);
  freeArray(context, m.strokeEnds);
  freeArray(context, m.sourceIntervals);
}

int32_t resetMapping(Context* context, Mapping& m, const InkStrokes& ink) {
  clearMapping(m);
  const uint32_t n = ink.strokes.count;
  if (n && !reserve(context, m.sourceIntervals, n)) return 0;
  for (uint32_t s = 0; s < n; ++s) {
    const uint32_t points = ink.strokes.items[s].count;
    const uint16_t last = static_cast<uint16_t>(points ? points - 1 : 0);
    m.sourceIntervals.items[m.sourceIntervals.count++] = {position(3, 0, 0, s), position(5, 255, last, s)};
  }
  for (uint32_t s = 0; s < n; ++s) {
    const uint32_t points = ink.strokes.items[s].count;
    if (!reserve(context, m.positions, m.positions.count + points)) return 0;
    for (uint32_t j = 0; j < points; ++j) {
      InkPosition p;
      if (j == 0 && points >= 2)
        p = position(3, 0, 0, s);
      else if (j + 1 < points)
        p = position(5, 0, static_cast<uint16_t>(j), s);
      else
        p = position(5, 255, static_cast<uint16_t>(j), s);
      m.positions.items[m.positions.count++] = p;
    }
    if (!push(context, m.strokeEnds, m.positions.count)) return 0;
  }
  return 1;
}

int32_t checkMapping(Context* context, const Mapping& m) {
  const uint32_t strokes = coveredStrokes(m);
  if (m.strokeEnds.count != strokes) {
    fail(context, "invalid InkMapping");
    return 0;
  }
  const uint32_t n = m.positions.count;
  for (uint32_t k = 0; k < m.strokeEnds.count; ++k) {
    const uint32_t e = m.strokeEnds.items[k];
    const uint32_t start = k ? m.strokeEnds.items[k - 1] : 0;
    if (e == start) continue;  // a stroke without points
    if (e > n || (e < n && !beginsStroke(m.positions.items[e])) || (e > 0 && !endsStroke(m.positions.items[e - 1]))) {
      fail(context, "invalid InkMapping");
      return 0;
    }
  }
  return 1;
}

int32_t resampleMapping(Context* context, Mapping& m, Array<MappingEntry>& entries) {
  if (entries.count == 0) return 1;
  if (m.positions.count == 0 && m.strokeEnds.count == 0) {
    std::swap(m.positions, entries);
    return checkMapping(context, m);
  }
  Array<InkPosition> positions;
  Array<uint32_t> ends;
  const uint32_t room = std::max(m.positions.count, entries.count);
  if (!reserve(context, positions, room) || (m.strokeEnds.count && !reserve(context, ends, m.strokeEnds.count))) {
    freeArray(context, positions);
    freeArray(context, ends);
    install(context, m, positions, ends);
    return 0;
  }
  uint32_t at = 0;  // entries are sorted by stroke
  for (uint32_t k = 0; k < m.strokeEnds.count; ++k) {
    const uint32_t start = k ? m.strokeEnds.items[k - 1] : 0, end = m.strokeEnds.items[k];
    while (at < entries.count && entries.items[at].rawIndex < k) ++at;
    const uint32_t first = at;
    while (at < entries.count && entries.items[at].rawIndex == k) ++at;
    if (first == at && end > start) {
      install(context, m, positions, ends);
      return 0;  // a stroke with positions but no entry
    }
    for (uint32_t i = first; i < at; ++i) {
      const MappingEntry& e = entries.items[i];
      const uint32_t p = e.sampleIndex;
      // Only the stroke's own positions are read.
      if (start + p >= end) {
        install(context, m, positions, ends);
        return 0;
      }
      InkPosition out = m.positions.items[start + p];
      if (e.fraction >= 1 && e.fraction <= 254 && start + p + 1 < end) {
        const InkPosition& a = m.positions.items[start + p];
        const InkPosition& b = m.positions.items[start + p + 1];
        const float posA = a.sampleIndex + (a.fraction == 255 ? 0 : a.fraction) * 0.005f;
        const float posB = b.sampleIndex + (b.fraction == 255 ? 0 : b.fraction) * 0.005f;
        const float pos = posA + (posB - posA) * e.fraction * 0.005f;
        const float whole = std::floor(pos);
        out.sampleIndex = static_cast<uint16_t>(static_cast<uint32_t>(whole));
        out.fraction = static_cast<uint8_t>((pos - whole) * 200);
      }  // a fraction on the stroke's last point counts as that point
      if (!push(context, positions, out)) {
        install(context, m, positions, ends);
        return 0;
      }
    }
    if (!push(context, ends, positions.count)) {
      install(context, m, positions, ends);
      return 0;
    }
  }
  install(context, m, positions, ends);
  return checkMapping(context, m);
}

int32_t reorderStrokes(Context* context, Mapping& m, const Array<int32_t>& order) {
  if (order.count == 0) return 1;
  const uint32_t n = m.strokeEnds.count;
  bool valid = order.count == n;
  // Every index once: anything else would copy positions twice or lose them.
  Array<uint8_t> seen;
  if (valid && n) {
    if (!reserve(context, seen, n)) return 0;
    std::memset(seen.items, 0, n);
    for (uint32_t k = 0; k < n && valid; ++k) {
      const int32_t s = order.items[k];
      valid = s >= 0 && static_cast<uint32_t>(s) < n && !seen.items[s];
      if (valid) seen.items[s] = 1;
    }
  }
  freeArray(context, seen);
  if (!valid) {
    m.positions.count = 0;
    m.strokeEnds.count = 0;
    return 0;
  }
  Array<InkPosition> positions;
  Array<uint32_t> ends;
  if ((m.positions.count && !reserve(context, positions, m.positions.count)) || !reserve(context, ends, n)) {
    freeArray(context, positions);
    freeArray(context, ends);
    return 0;
  }
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t s = static_cast<uint32_t>(order.items[k]);
    const uint32_t from = s ? m.strokeEnds.items[s - 1] : 0, to = m.strokeEnds.items[s];
    for (uint32_t i = from; i < to; ++i) positions.items[positions.count++] = m.positions.items[i];
    ends.items[ends.count++] = positions.count;
  }
  install(context, m, positions, ends);
  return checkMapping(context, m);
}

int32_t toInkIntervals(Context* context, const Mapping& m, uint32_t first, uint32_t last, Array<InkSegment>& out) {
  out.count = 0;
  const InkPosition* C = m.positions.items;
  const uint32_t N = m.positions.count;
  const uint32_t* E = m.strokeEnds.items;
  if (first == 0 && last == N) {
    if (!reserve(context, out, m.sourceIntervals.count)) return 0;
    for (uint32_t i = 0; i < m.sourceIntervals.count; ++i) out.items[out.count++] = m.sourceIntervals.items[i];
    return 1;
  }
  if (first >= last || first >= N) return 1;
  if (last > N) last = N;
  uint32_t a = first;
  if (C[first].fraction == 255 && C[first].sampleIndex != 0) {
    if (last == first + 1) {
      if (last >= N || beginsStroke(C[last])) return 1;
    }
    a = first + 1;
  }
  uint32_t b = last;
  if (last < N && beginsStroke(C[last])) b = last - 1;
  auto strokeOf = [&](uint32_t index) {
    uint32_t k = 0;
    while (k < m.strokeEnds.count && E[k] <= index) ++k;
    return k;
  };
  const uint32_t k1 = strokeOf(a);
  const uint32_t k2 = a == b ? k1 : strokeOf(b);
  if (k1 > k2) return 1;
  int32_t result = 1;
  for (uint32_t k = k1; k <= k2 && k < m.strokeEnds.count; ++k) {
    const uint32_t bi = k == k1 ? a : E[k - 1];
    uint32_t ei = k < k2 ? E[k] - 1 : (b == N ? N - 1 : b);
    if (bi >= N || ei >= N) break;
    InkPosition B = C[bi], Q = C[ei];
    if (B.rawIndex == Q.rawIndex && B.sampleIndex == Q.sampleIndex && B.fraction == Q.fraction) {
      B.kind = 3;
      Q.kind = 5;
    } else {
      if (B.kind == 5) B.kind = 3;
      else if (B.kind == 1) B.kind = 7;
      if (B.kind == 7 && B.fraction == 255) B.fraction = 0;
      if (Q.kind == 3) Q.kind = 1;
      else if (Q.kind == 5) Q.kind = Q.fraction == 255 ? 5 : 1;
      else if (Q.kind == 7) Q.kind = 5;
      if (Q.kind == 1 && Q.fraction == 255) Q.fraction = 0;
    }
    if (!(result = push(context, out, InkSegment{B, Q}) ? 1 : 0)) break;
  }
  return result;
}

}  // namespace preprocessing
