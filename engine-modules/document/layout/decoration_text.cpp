// Text decorations: hand-drawn looking outlines along (underline, strike-through), around (circle) or
// framing decorated text, one entry per line. The jitter comes from the decorated ink, so a rebuild of the
// same ink draws the same outline; typeset text gets exact outlines.
#include "layout/decoration_text.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "qe/ink.h"

namespace doc::layout {
namespace {

constexpr uint32_t kTypesetFlag = 1u << 21;
constexpr uint32_t kSeparatorFlags = 0xC00u;
constexpr float kTolerance = 0.005f;

struct V {
  float x, y;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(V a, float k) { return {a.x * k, a.y * k}; }
float length(V a) { return std::sqrt(a.x * a.x + a.y * a.y); }
float dot(V a, V b) { return a.x * b.x + a.y * b.y; }
V point(const QeInkPoint& p) { return {p.x, p.y}; }
// A length the builders divide by: finite and above zero.
bool usable(float l) { return std::isfinite(l) && l > 0.0f; }

// A polyline built from path commands: cubic curves flattened at a fixed tolerance as they come.
class Outline {
 public:
  void moveTo(V p) {
    points_.push_back(p);
    current_ = control_ = p;
  }
  void cubicTo(V c1, V c2, V end) {
    flatten(current_, c1, c2, end, 0);
    current_ = end;
    control_ = c2;
  }
  // The first control point mirrors the previous curve's second one.
  void smoothCubicTo(V c2, V end) { cubicTo(current_ * 2.0f - control_, c2, end); }
  // The points, with straight pieces longer than 4 cut into pieces of at most 4; false when a piece
  // cannot be cut.
  bool finish(std::vector<V>& out) const {
    if (points_.empty()) return true;
    out.push_back(points_[0]);
    for (size_t k = 1; k < points_.size(); ++k) {
      const V q = points_[k - 1], p = points_[k];
      const V d = p - q;
      if (dot(d, d) > 16.0f) {
        const float m = std::ceil(0.25f * length(d));
        const float step = 1.0f / m;
        if (!(std::fabs(step) > std::fmax(2.3841858e-7f * std::fabs(step), 1.1920929e-7f))) return false;
        for (float t = step; t < 1.0f; t += step) out.push_back(q + d * t);
      }
      out.push_back(p);
    }
    return true;
  }

 private:
  static float distanceToChord(V p, V a, V b) {
    const V ab = b - a;
    const float l = length(ab);
    if (!(l > 0.0f)) return length(p - a);
    return std::fabs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / l;
  }
  void flatten(V p0, V p1, V p2, V p3, int depth) {
    if (depth >= 16 || (distanceToChord(p1, p0, p3) <= kTolerance && distanceToChord(p2, p0, p3) <= kTolerance)) {
      points_.push_back(p3);
      return;
    }
    const V a = (p0 + p1) * 0.5f, b = (p1 + p2) * 0.5f, c = (p2 + p3) * 0.5f;
    const V ab = (a + b) * 0.5f, bc = (b + c) * 0.5f, mid = (ab + bc) * 0.5f;
    flatten(p0, a, ab, mid, depth + 1);
    flatten(mid, bc, c, p3, depth + 1);
  }
  std::vector<V> points_;
  V current_{0, 0}, control_{0, 0};
};

// Copies the points into the entry (an engine block); `rotateFrom` > 0 starts a closed loop at that point.
bool storePoints(Context* c, DecorationEntry* e, const std::vector<V>& points, size_t rotateFrom) {
  const size_t n = points.size();
  if (n == 0) return true;
  if (n > 0x7FFFFFFFu / sizeof(QeInkPoint)) return report(c, QE_LIMIT_EXCEEDED), false;
  auto* block = static_cast<QeInkPoint*>(services(c)->memory->allocateArray(c, static_cast<uint32_t>(n), sizeof(QeInkPoint)));
  if (!block) return false;
  for (size_t k = 0; k < n; ++k) {
    // A loop's first point repeats its last one: it is left out and the loop runs from point s round to s.
    const size_t from = rotateFrom ? (k < n - rotateFrom ? rotateFrom + k : k - (n - rotateFrom) + 1) : k;
    block[k] = {points[from].x, points[from].y};
  }
  e->points = block;
  e->pointCount = static_cast<uint32_t>(n);
  return true;
}

struct LineEnds {
  int32_t first, last;  // character indices of the line's part of the run
  TextCharacterRecord a, c;
  TextBaselineRecord b, d;
  TextLineRecord line;
};

// The line's part of the run and the records of its first and last character.
bool readLine(Context* c, const TextDecorationRun& run, int32_t lineIndex, int32_t firstLine, int32_t lastLine,
              LineEnds* out) {
  const TextSource* t = run.text;
  if (!t->line(c, t->user, lineIndex, &out->line)) return false;
  out->first = lineIndex == firstLine ? run.begin : out->line.first;
  out->last = lineIndex == lastLine ? run.end - 1 : out->line.end - 1;
  return t->character(c, t->user, out->first, &out->a, &out->b) &&
         t->character(c, t->user, out->last, &out->c, &out->d);
}
bool degenerate(const TextBaselineRecord& r) { return nearlyEqual(r.x0, r.x1); }

bool referenceSize(Context* c, const TextDecorationRun& run, const LineEnds& ends, float* u) {
  const TextSource* t = run.text;
  float field = 0.0f;
  if (run.cache && run.cache->key == run.fieldId) {
    field = run.cache->value;
  } else {
    if (!t->fieldSize(c, t->user, run.fieldId, &field)) return false;
    if (run.cache) *run.cache = {run.fieldId, field};
  }
  if (field != 0.0f) {
    *u = field;
    return true;
  }
  const float fontSize = run.style.fontSize, lineHeight = run.style.fontLineHeight;
  if (ends.a.flags & kTypesetFlag) {
    *u = fontSize * lineHeight;
    return true;
  }
  bool typeset = (ends.c.flags & kTypesetFlag) != 0;
  for (int32_t k = ends.first + 1; !typeset && k < ends.last; ++k) {
    TextCharacterRecord r{};
    if (!t->character(c, t->user, k, &r, nullptr)) return false;
    typeset = (r.flags & kTypesetFlag) != 0;
  }
  *u = typeset ? fontSize * lineHeight : 2.0f * ends.line.nominalHeight * lineHeight;
  return true;
}

// The left and right baselines and the box the directions across the line come from.
struct Sides {
  const TextBaselineRecord* p;
  const TextBaselineRecord* r;
  const TextCharacterRecord* q;
  V dl, dr;  // unit directions across the line, left and right
  float lp, lr;
};
bool sidesOf(const LineEnds& ends, Sides* s) {
  const bool firstIsLeft = ends.b.x0 < ends.d.x0;
  s->p = firstIsLeft ? &ends.b : &ends.d;
  s->r = firstIsLeft ? &ends.d : &ends.b;
  s->q = firstIsLeft ? &ends.a : &ends.c;
  const V left = point(s->q->q[3]) - point(s->q->q[0]), right = point(s->q->q[2]) - point(s->q->q[1]);
  const float ll = length(left), lr = length(right);
  s->lp = length(V{s->p->x1 - s->p->x0, s->p->y1 - s->p->y0});
  s->lr = length(V{s->r->x1 - s->r->x0, s->r->y1 - s->r->y0});
  if (!usable(ll) || !usable(lr) || !usable(s->lp) || !usable(s->lr)) return false;
  s->dl = left * (1.0f / ll);
  s->dr = right * (1.0f / lr);
  return true;
}
V along(const TextBaselineRecord& r, float t) { return V{r.x0, r.y0} + V{r.x1 - r.x0, r.y1 - r.y0} * t; }
// The baseline ends of the line's run, `left` and `right` beyond the characters' spread.
void baselineEnds(const Sides& s, float left, float right, V* pl, V* pr) {
  *pl = along(*s.p, std::fmax(s.p->s - 2.0f * s.p->w, 0.0f) - left / s.lp);
  *pr = along(*s.r, std::fmin(s.r->s + 2.0f * s.r->w, 1.0f) + right / s.lr);
}

class Jitter {
 public:
  Jitter(uint64_t seed, float amplitude) : random_{seed}, amplitude_(amplitude) {}
  V next() {
    const float x = random_.nextUnit(), y = random_.nextUnit();
    return {amplitude_ * (x - 0.5f), amplitude_ * (y - 0.5f)};
  }

 private:
  SplitMix64 random_;
  float amplitude_;
};

// A straight hand-drawn stroke from x to y: six draws.
void strokeTo(Outline& o, V x, V y, Jitter& jitter) {
  const V m = (x + y) * 0.5f;
  const V c1 = x + jitter.next();
  const V c2 = x + (m - x) * 0.3f + jitter.next();
  o.cubicTo(c1, c2, m);
  o.smoothCubicTo(y + jitter.next(), y);
}

// Entries of one run: reserved zero-filled at the end; the count takes each entry once it holds its ink.
class Entries {
 public:
  Entries(Context* c, const EntryArray& out) : c_(c), out_(out) {}
  bool reserve(uint32_t n) {
    const uint64_t needed = static_cast<uint64_t>(*out_.count) + n;
    if (needed > 0x7FFFFFFFu) return report(c_, QE_LIMIT_EXCEEDED), false;
    if (!growArray(c_, *out_.entries, *out_.capacity, static_cast<uint32_t>(needed))) return false;
    std::memset(*out_.entries + *out_.count, 0, sizeof(DecorationEntry) * n);
    return true;
  }
  DecorationEntry* take(const QeInkStyle& style, int32_t type, void* segment) {
    DecorationEntry* e = *out_.entries + *out_.count;
    *e = DecorationEntry{};
    e->type = type;
    e->style = style;
    e->selection = hold(c_, segment);
    if (!e->selection) return nullptr;
    ++*out_.count;
    return e;
  }

 private:
  Context* c_;
  EntryArray out_;
};

// The lines of a run: firstLine..lastLine, or none.
bool linesOf(Context* c, const TextDecorationRun& run, int32_t* firstLine, int32_t* lastLine) {
  TextCharacterRecord a{}, z{};
  if (!run.text->character(c, run.text->user, run.begin, &a, nullptr) ||
      !run.text->character(c, run.text->user, run.end - 1, &z, nullptr))
    return false;
  *firstLine = a.line;
  *lastLine = z.line;
  return true;
}

template <typename Build>
bool eachLine(Context* c, const TextDecorationRun& run, const EntryArray& out, uint32_t perLine, Build build) {
  if (run.begin >= run.end) return true;
  if (!run.segment) return report(c, QE_INVALID_ARGUMENT), false;
  int32_t firstLine = 0, lastLine = -1;
  if (!linesOf(c, run, &firstLine, &lastLine)) return false;
  const int64_t n = static_cast<int64_t>(lastLine) - firstLine + 1;
  if (n <= 0) return true;
  if (n * perLine > 0x7FFFFFFF) return report(c, QE_LIMIT_EXCEEDED), false;
  Entries entries(c, out);
  if (!entries.reserve(static_cast<uint32_t>(n * perLine))) return false;
  for (int32_t line = firstLine; line <= lastLine; ++line) {
    LineEnds ends{};
    if (!readLine(c, run, line, firstLine, lastLine, &ends)) return false;
    // Degenerate baselines, boxes or sizes would be divided by: such a line is drawn without decoration.
    Sides sides{};
    if (degenerate(ends.b) || degenerate(ends.d) || !sidesOf(ends, &sides)) continue;
    float u = 0.0f;
    if (!referenceSize(c, run, ends, &u)) return false;
    if (!usable(u)) continue;
    if (!build(entries, ends, sides, u)) return false;
  }
  return true;
}

bool finishEntry(Context* c, DecorationEntry* e, const Outline& o, bool loop) {
  std::vector<V> points;
  bool ok = o.finish(points);
  if (!ok) report(c, QE_INVALID_STATE);
  // A loop runs from 7/8 of its way round.
  if (ok) ok = storePoints(c, e, points, loop && points.size() >= 2 ? (7 * points.size()) / 8 : 0);
  return computeEntryExtents(c, e) && ok;
}

QeInkStyle colouredFor(const QeInkStyle& style, int32_t type) {
  QeInkStyle s = style;
  switch (type) {
    case QE_DECORATION_CIRCLED_BACKGROUND:
    case QE_DECORATION_FRAMED_BACKGROUND: s.textDecorationColor = 0; break;
    case QE_DECORATION_CIRCLED_OUTLINE:
    case QE_DECORATION_FRAMED_OUTLINE: s.textDecorationBackgroundColor = 0; break;
    default: break;
  }
  return s;
}

template <typename Build>
bool guarded(Context* c, Build build) {
  try {
    return build();
  } catch (const std::bad_alloc&) {
    report(c, QE_OUT_OF_MEMORY);
    return false;
  }
}

}  // namespace

bool nearlyEqual(float a, float b) {
  return std::fabs(a - b) <= std::fmax(2.3841858e-7f * std::fmax(std::fabs(a), std::fabs(b)), 1.1920929e-7f);
}

uint64_t decorationSeed(Context* c, void* segment) {
  if (!segment) return 0;
  const InkSegment* first = nullptr;
  uint32_t count = 0;
  static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(segment)->methods)
      ->getSegments(c, segment, &first, &count);
  if (!first || !count) return 0;
  unsigned char bytes[sizeof(InkSegment)];
  std::memcpy(bytes, first, sizeof bytes);
  uint64_t seed = 0;
  for (int k = 0; k < 8; ++k) seed |= static_cast<uint64_t>(bytes[8 + k]) << (8 * k);
  return seed;
}

bool buildLineDecorations(Context* c, const TextDecorationRun& run, const EntryArray& out) {
  const bool doubled = run.type == QE_DECORATION_DOUBLE_UNDERLINED;
  const uint64_t seed = decorationSeed(c, run.segment);
  QeInkStyle style = run.style;
  style.textDecorationBackgroundColor = 0;
  return guarded(c, [&] {
    return eachLine(c, run, out, doubled ? 2 : 1, [&](Entries& entries, const LineEnds& ends, const Sides& s, float u) {
      const float j = (ends.a.flags & kTypesetFlag) ? 0.0f : 0.0625f * (0.8f * u);
      const bool strike = run.type == QE_DECORATION_STRIKETHROUGH;
      // The two strokes of a double underline go on with one state; a strike-through draws another pattern.
      Jitter jitter(strike ? ~seed : seed, j);
      const float offsets[2] = {doubled ? 0.125f * u : strike ? -0.28125f * u : 0.15625f * u, 0.25f * u};
      for (int k = 0; k < (doubled ? 2 : 1); ++k) {
        DecorationEntry* e = entries.take(style, run.type, run.segment);
        if (!e) return false;
        V pl{}, pr{};
        baselineEnds(s, 0.0625f * u, 0.0625f * u, &pl, &pr);
        const V left = point(s.q->q[3]) - point(s.q->q[0]), right = point(s.q->q[2]) - point(s.q->q[1]);
        const V start = pl + left * (offsets[k] / length(left));
        const V end = pr + right * (offsets[k] / length(right));
        Outline o;
        o.moveTo(start);
        strokeTo(o, start, end, jitter);
        if (!finishEntry(c, e, o, false)) return false;
      }
      return true;
    });
  });
}

bool buildCircledDecorations(Context* c, const TextDecorationRun& run, const EntryArray& out) {
  const uint64_t seed = decorationSeed(c, run.segment);
  const QeInkStyle style = colouredFor(run.style, run.type);
  return guarded(c, [&] {
    return eachLine(c, run, out, 1, [&](Entries& entries, const LineEnds& ends, const Sides& s, float u) {
      DecorationEntry* e = entries.take(style, run.type, run.segment);
      if (!e) return false;
      const int32_t m = ends.last - ends.first;
      const float f1 = m < 15 ? 1.0f + static_cast<float>(m) / 20.0f : 1.75f;
      const float f2 = m < 50 ? 1.0f + static_cast<float>(m) / 100.0f : 1.5f;
      const float j = (ends.a.flags & kTypesetFlag) ? 0.0f : 0.0625f * (0.8f * u);
      Jitter jitter(seed, j);  // every line draws the same pattern
      const float h = 0.125f * f1 * u;
      V pl{}, pr{};
      baselineEnds(s, h, h, &pl, &pr);
      const V e1 = pr - s.dr * (0.8125f * u), e2 = pl - s.dl * (0.8125f * u);
      const V e3 = pl + s.dl * (0.1875f * u), e4 = pr + s.dr * (0.1875f * u);
      const V centre = (e1 + e3) * 0.5f + jitter.next();
      auto project = [&](V x, V y) {
        const V d = y - x;
        return x + d * (dot(centre - x, d) / dot(d, d));
      };
      const V top = project(e1, e2), left = project(e2, e3), bottom = project(e3, e4), right = project(e4, e1);
      const float k1 = 0.5f * f2 * (1.0f + 1.0f / u), k2 = 0.7f * f2 * (1.0f + 1.0f / u);
      Outline o;
      o.moveTo(top);
      const V c1 = top + (e2 - top) * k1 + jitter.next();
      const V c2 = left + (e2 - left) * k2 + jitter.next();
      o.cubicTo(c1, c2, left);
      o.smoothCubicTo(bottom + (e3 - bottom) * k1 + jitter.next(), bottom);
      o.smoothCubicTo(right + (e4 - right) * k2 + jitter.next(), right);
      o.smoothCubicTo(top + (e1 - top) * k1 + jitter.next(), top);
      return finishEntry(c, e, o, true);
    });
  });
}

bool buildFramedDecorations(Context* c, const TextDecorationRun& run, const EntryArray& out) {
  const uint64_t seed = decorationSeed(c, run.segment);
  const QeInkStyle style = colouredFor(run.style, run.type);
  const TextSource* t = run.text;
  return guarded(c, [&] {
    return eachLine(c, run, out, 1, [&](Entries& entries, const LineEnds& ends, const Sides& s, float u) {
      // A side is closed where the run meets the line's end or a separator.
      bool leftClosed = ends.first == ends.line.first, rightClosed = ends.last == ends.line.end - 1;
      TextCharacterRecord next{};
      if (!leftClosed && ends.first > ends.line.first) {
        if (!t->character(c, t->user, ends.first - 1, &next, nullptr)) return false;
        leftClosed = (next.flags & kSeparatorFlags) != 0;
      }
      if (!rightClosed && ends.last < ends.line.end) {
        if (!t->character(c, t->user, ends.last + 1, &next, nullptr)) return false;
        rightClosed = (next.flags & kSeparatorFlags) != 0;
      }
      DecorationEntry* e = entries.take(style, run.type, run.segment);
      if (!e) return false;
      const float j = (ends.a.flags & kTypesetFlag) ? 0.0f : 0.0625f * (0.8f * u);
      Jitter jitter(seed, j);
      V pl{}, pr{};
      baselineEnds(s, leftClosed ? 0.125f * u : 0.0f, rightClosed ? 0.125f * u : 0.0f, &pl, &pr);
      const V f1 = pr - s.dr * (0.8125f * u), f2 = pl - s.dl * (0.8125f * u);
      const V f3 = pl + s.dl * (0.1875f * u), f4 = pr + s.dr * (0.1875f * u);
      Outline o;
      o.moveTo(f1);
      strokeTo(o, f1, f2, jitter);
      strokeTo(o, f2, f3, jitter);
      strokeTo(o, f3, f4, jitter);
      strokeTo(o, f4, f1, jitter);
      return finishEntry(c, e, o, false);
    });
  });
}

}  // namespace doc::layout
