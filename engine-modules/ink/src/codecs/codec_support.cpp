// What the ink codecs share: empty raw slots, the erase of what a stored active list does not name, and
// the runs of shown items that share one transform.
#include <cstring>

#include "codecs.h"
#include "geometry.h"
#include "intervals.h"
#include "ink_object.h"
#include "ink_store.h"

namespace ink {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;
constexpr double kIdentity[6] = {1, 0, 0, 0, 1, 0};

bool sameMatrix(const double* a, const double* b) {
  for (int k = 0; k < 6; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

const double* shownTransform(Context* context, const Ink* ink, uint32_t k) {
  const double* m = itemMethods(ink->items[k].item)->getTransform(context, ink->items[k].item);
  return m && !sameMatrix(m, kIdentity) ? m : nullptr;
}

}  // namespace

bool addEmptyRawSlot(Context* context, Ink* ink) {
  if (!growArray(context, ink->rawStrokes, ink->rawStrokeCapacity, ink->rawStrokeCount + 1)) return false;
  ink->rawStrokes[ink->rawStrokeCount++] = {nullptr, kNotShown, 0};
  return true;
}

bool addWholeInk(Context* context, const Ink* ink, IntervalList* out) {
  for (uint32_t r = 0; r < ink->rawStrokeCount; ++r) {
    if (!ink->rawStrokes[r].stroke) continue;
    const InkSegment whole = wholeStrokeRange(r, ink->rawStrokes[r].sampleCount);
    if (!addInterval(context, out, fromOf(whole), toOf(whole))) return false;
  }
  return true;
}

bool eraseUnlisted(Context* context, Ink* ink, const InkSegment* active, uint32_t count) {
  IntervalList erased;
  initIntervals(&erased);
  bool ok = addWholeInk(context, ink, &erased) && removeIntervals(context, &erased, ink, active, count);
  if (ok && erased.count) {
    const QeInkSegmentParameters block{ink, erased.segments, erased.count, 0};
    void* segment =
        hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
    ok = segment && Ink_eraseImpl(context, ink, segment, 1);
    drop(context, segment);
  }
  freeIntervals(context, &erased);
  return ok;
}

bool forEachTransformRun(Context* context, Ink* ink, TransformRunVisitor visit, void* user) {
  uint32_t k = 0;
  while (k < ink->itemCount) {
    const double* m = shownTransform(context, ink, k);
    if (!m) {
      ++k;
      continue;
    }
    double matrix[6];
    std::memcpy(matrix, m, sizeof matrix);
    IntervalList run;
    initIntervals(&run);
    bool ok = true;
    for (; ok && k < ink->itemCount; ++k) {
      const double* n = shownTransform(context, ink, k);
      if (!n) continue;
      if (!sameMatrix(matrix, n)) break;
      QeInkItemRange whole = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
      InkSegment interval{};
      if (Ink_getItemInterval(context, ink, k, &whole, &interval))
        ok = addInterval(context, &run, fromOf(interval), toOf(interval)) != 0;
    }
    // An empty run would read as the end of a binary transform section.
    ok = ok && (!run.count || visit(user, run, matrix));
    freeIntervals(context, &run);
    if (!ok) return false;
  }
  return true;
}

// ---- the origin index

void initOrigins(OriginData* data) { *data = {false, nullptr, 0, nullptr, 0, 0}; }

void freeOrigins(Context* context, OriginData* data) {
  release(context, data->ranges);
  release(context, data->records);
  initOrigins(data);
}

bool setOriginIntervals(Context* context, OriginData* data, const InkSegment* ranges, uint32_t count) {
  release(context, data->ranges);
  data->ranges = nullptr;
  data->rangeCount = 0;
  if (count) {
    data->ranges = static_cast<InkSegment*>(services(context)->memory->allocateArray(context, sizeof(InkSegment), count));
    if (!data->ranges) return false;
    std::memcpy(data->ranges, ranges, size_t{count} * sizeof(InkSegment));
  }
  data->rangeCount = count;
  data->present = true;
  return true;
}

bool addOriginRecord(Context* context, OriginData* data, const InkSegment& key, const double* matrix) {
  if (!growArray(context, data->records, data->capacity, data->count + 1)) return false;
  OriginRecord& record = data->records[data->count++];
  record.from = fromOf(key);
  record.to = toOf(key);
  record.hasMatrix = matrix ? 1 : 0;
  std::memcpy(record.matrix, matrix ? matrix : kIdentity, sizeof record.matrix);
  data->present = true;
  return true;
}

namespace {

bool isIdentity(Context* context, const double* m) {
  const TransformMatrix given = {m[0], m[1], m[2], m[3], m[4], m[5]};
  const TransformMatrix identity = {1, 0, 0, 0, 1, 0};
  return transforms(context)->equals(context, &given, &identity) != 0;
}

// Whether the origin data fits the ink as read: its intervals lie in raw strokes the ink holds and outside
// the active list, and every key lies in one held raw stroke and meets the intervals.
bool originsFit(Context* context, const Ink* ink, const InkSegment* active, uint32_t activeCount,
                const OriginData& origins, bool* fits) {
  *fits = false;
  IntervalList whole;
  initIntervals(&whole);
  if (!addWholeInk(context, ink, &whole)) {
    freeIntervals(context, &whole);
    return false;
  }
  bool ok = true;
  for (uint32_t k = 0; ok && k < origins.rangeCount; ++k) {
    const InkSegment& s = origins.ranges[k];
    ok = fromOf(s) <= toOf(s) && containsInterval(whole.segments, whole.count, fromOf(s), toOf(s));
  }
  ok = ok && !intersectsIntervals(origins.ranges, origins.rangeCount, active, activeCount);
  for (uint32_t k = 0; ok && k < origins.count; ++k) {
    const OriginRecord& r = origins.records[k];
    const TransformMatrix m = {r.matrix[0], r.matrix[1], r.matrix[2], r.matrix[3], r.matrix[4], r.matrix[5]};
    ok = r.from <= r.to && strokeOf(r.from) == strokeOf(r.to) &&
         containsInterval(whole.segments, whole.count, r.from, r.to) &&
         intersectsInterval(origins.ranges, origins.rangeCount, r.from, r.to) &&
         (!r.hasMatrix || transforms(context)->isValid(context, &m));
  }
  freeIntervals(context, &whole);
  *fits = ok;
  return true;
}

// A view of a raw stroke over a key, with the transform or none; held, or none when it cannot be made.
void* viewOverKey(Context* context, Ink* ink, const OriginRecord& r) {
  const uint32_t raw = strokeOf(r.from);
  if (raw >= ink->rawStrokeCount || !ink->rawStrokes[raw].stroke) return nullptr;
  const InkSegment segment = segmentOf(r.from, r.to);
  StrokeSlice slice;
  getStrokeSlice(&segment, 1, 0, &slice);
  const QeInkItemRange range = rangeOfSlice(slice);
  const bool transformed = r.hasMatrix && !isIdentity(context, r.matrix);
  return hold(context,
              items(context)->deriveItem(context, ink->rawStrokes[raw].stroke, &range, transformed ? r.matrix : nullptr));
}

Piece* exactPiece(Ink* ink, uint64_t from, uint64_t to) {
  for (Piece* p = ink->pieceTree; p;) {
    if (p->from <= to && from <= p->to) return p->from == from && p->to == to ? p : nullptr;
    p = from >= p->from ? p->right : p->left;
  }
  return nullptr;
}

}  // namespace

bool settleReadInk(Context* context, Ink* ink, const InkSegment* active, uint32_t activeCount, bool hasActive,
                   const OriginData& origins, MoveShown moveShown, void* user, bool* originRefused,
                   bool* moveFailed) {
  *originRefused = false;
  *moveFailed = false;
  const bool retains = origins.rangeCount != 0;
  if (!retains) {
    // Keys with nothing retained have no piece to name.
    if (origins.count) {
      *originRefused = true;
      return false;
    }
    if (hasActive && !eraseUnlisted(context, ink, active, activeCount)) return false;
    *moveFailed = moveShown && !moveShown(user);
    return !*moveFailed;
  }
  bool fits = false;
  if (!originsFit(context, ink, active, hasActive ? activeCount : 0, origins, &fits)) return false;
  if (!fits) {
    *originRefused = true;
    return false;
  }
  // The pieces' items are made first, so that nothing changes when one cannot be made.
  void** views = nullptr;
  if (origins.count) {
    views = static_cast<void**>(services(context)->memory->allocateArray(context, sizeof(void*), origins.count));
    if (!views) return false;
  }
  bool ok = true;
  for (uint32_t k = 0; k < origins.count; ++k) {
    views[k] = ok ? viewOverKey(context, ink, origins.records[k]) : nullptr;
    ok = ok && views[k];
  }
  IntervalList erased;
  initIntervals(&erased);
  if (ok && hasActive) {
    ok = addWholeInk(context, ink, &erased) && removeIntervals(context, &erased, ink, active, activeCount) &&
         removeIntervals(context, &erased, ink, origins.ranges, origins.rangeCount);
  }
  void* segment = nullptr;
  if (ok && erased.count) {
    const QeInkSegmentParameters block{ink, erased.segments, erased.count, 0};
    segment = hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
    ok = segment && Ink_eraseImpl(context, ink, segment, 1);
    drop(context, segment);
  }
  freeIntervals(context, &erased);
  // Moved before the retained ink goes out of view, as the ink was moved before it was retained: a moved
  // bound then cuts no retained piece.
  if (ok && moveShown && !moveShown(user)) ok = !(*moveFailed = true);
  if (ok) {
    const QeInkSegmentParameters block{ink, origins.ranges, origins.rangeCount, 0};
    segment = hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
    ok = segment && Ink_retainIntervalsImpl(context, ink, segment);
    drop(context, segment);
  }
  // The pieces as read: a key the ink's own piece has already, without a transform, keeps that piece.
  for (uint32_t k = 0; ok && k < origins.count; ++k) {
    const OriginRecord& r = origins.records[k];
    Piece* same = exactPiece(ink, r.from, r.to);
    if (same && (!r.hasMatrix || isIdentity(context, r.matrix)) &&
        !itemMethods(same->item)->getTransform(context, same->item))
      continue;
    if (same) {
      drop(context, same->item);
      same->item = views[k];
      views[k] = nullptr;
      continue;
    }
    while (Piece* p = PieceTree_remove(context, ink, r.from, r.to)) {
      drop(context, p->item);
      release(context, p);
    }
    uint8_t created = 0;
    Piece* fresh = PieceTree_findOrInsert(context, ink, r.from, r.to, &created);
    ok = fresh && created;
    if (ok) {
      fresh->item = views[k];
      fresh->rawIndex = strokeOf(r.from);
      fresh->reserved = 0;
      views[k] = nullptr;
    }
  }
  for (uint32_t k = 0; k < origins.count; ++k) drop(context, views[k]);
  release(context, views);
  return ok;
}

bool forEachOrigin(Context* context, Ink* ink, OriginVisitor visit, void* user) {
  Piece* stack[64];
  int depth = 0;
  Piece* node = ink->pieceTree;
  while (node || depth) {
    while (node) {
      if (depth == 64) return false;
      stack[depth++] = node;
      node = node->left;
    }
    node = stack[--depth];
    const double* m = node->item ? itemMethods(node->item)->getTransform(context, node->item) : nullptr;
    if (m && isIdentity(context, m)) m = nullptr;
    if (!visit(user, segmentOf(node->from, node->to), m)) return false;
    node = node->right;
  }
  return true;
}

}  // namespace ink
