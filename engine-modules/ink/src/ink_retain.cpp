// Retaining ink (taken out of view, its items kept as pieces) and restoring it (the pieces become items again).
#include <utility>

#include "intervals.h"
#include "ink_store.h"

namespace ink {
namespace {

constexpr int kPreRetain = 26 - 26, kPostRetain = 27 - 26, kPreRestore = 28 - 26, kPostRestore = 29 - 26;

// A cursor range of one raw stroke: [from, to] as bounds.
struct Cursors {
  Bound from, to;
};
Cursors cursorsOf(const InkSegment& s) { return {fromOf(s), toOf(s)}; }
Cursors sliceCursors(const IntervalList& list, uint32_t k, const Ink* ink) {
  InkSegment s;
  getStrokeSliceInterval(list.segments, list.count, k, ink, &s);
  return cursorsOf(s);
}

bool contains(const Cursors& outer, const Cursors& inner) { return outer.from <= inner.from && inner.to <= outer.to; }
bool equal(const Cursors& a, const Cursors& b) { return a.from == b.from && a.to == b.to; }

// A view of the raw stroke over the range, with the transform; none when it cannot be made.
void* viewOver(Context* context, Ink* ink, const Cursors& c, const double* transform) {
  const uint32_t raw = strokeOf(c.from);
  if (raw >= ink->rawStrokeCount || !ink->rawStrokes[raw].stroke) return nullptr;
  const InkSegment segment = segmentOf(c.from, c.to);
  StrokeSlice slice;
  getStrokeSlice(&segment, 1, 0, &slice);
  const QeInkItemRange range = rangeOfSlice(slice);
  return items(context)->deriveItem(context, ink->rawStrokes[raw].stroke, &range, transform);
}

Piece* findPiece(Ink* ink, const Cursors& c) {
  for (Piece* piece = ink->pieceTree; piece;) {
    if (piece->from <= c.to && c.from <= piece->to) return piece;
    piece = c.from >= piece->from ? piece->right : piece->left;
  }
  return nullptr;
}
void removePieces(Context* context, Ink* ink, const Cursors& c) {
  while (Piece* p = PieceTree_remove(context, ink, c.from, c.to)) {
    drop(context, p->item);
    release(context, p);
  }
}
// A piece over the range with the item (one hold taken here).
bool insertPiece(Context* context, Ink* ink, const Cursors& c, void* item, uint32_t rawIndex, uint32_t reserved) {
  uint8_t created = 0;
  Piece* p = PieceTree_findOrInsert(context, ink, c.from, c.to, &created);
  if (!p || !created) return false;
  p->item = hold(context, item);
  p->rawIndex = rawIndex;
  p->reserved = reserved;
  if (p->item) return true;
  PieceTree_remove(context, ink, c.from, c.to);
  release(context, p);
  return false;
}

bool meetsRetained(const Ink* ink, const Cursors& c) {
  return intersectsInterval(ink->retainedIntervals.segments, ink->retainedIntervals.count, c.from, c.to) != 0;
}

// The part of a range before (or after) a new range inside it: from the old bound to the new one, which it
// includes exactly when the new range does not. Empty parts give nothing.
bool partPiece(Context* context, Ink* ink, Bound outer, Bound inner, bool head, const double* transform) {
  const bool innerIncluded = head ? kindOf(inner) == QE_INK_START_INCLUSIVE : kindOf(inner) == QE_INK_END_INCLUSIVE;
  const Bound edge = head ? withKind(inner, innerIncluded ? QE_INK_END_EXCLUSIVE : QE_INK_END_INCLUSIVE)
                          : withKind(inner, innerIncluded ? QE_INK_START_EXCLUSIVE : QE_INK_START_INCLUSIVE);
  const Cursors part = head ? Cursors{outer, edge} : Cursors{edge, outer};
  const bool outerIncluded = head ? kindOf(outer) == QE_INK_START_INCLUSIVE : kindOf(outer) == QE_INK_END_INCLUSIVE;
  const bool empty = placeOf(part.from) == placeOf(part.to) && !(outerIncluded && !innerIncluded);
  if (empty || placeOf(part.from) > placeOf(part.to) || !meetsRetained(ink, part)) return true;
  void* view = viewOver(context, ink, part, transform);
  if (!view) return false;
  const bool ok = insertPiece(context, ink, part, view, strokeOf(part.from), 0);
  if (!ok) services(context)->types->discardObject(context, view);
  return ok;
}

// The item of a new extent N of a raw stroke whose old extent O was one item; the parts of O outside N that are
// retained become pieces. No hold is taken on the answer.
void* replaceLiveEntry(Context* context, Ink* ink, Cursors o, const Cursors& n, const double* transform, int mode) {
  if (mode == 1) {
    removePieces(context, ink, o);
    removePieces(context, ink, n);
  } else if (Piece* p = findPiece(ink, n)) {
    o = {p->from, p->to};
    removePieces(context, ink, o);
  }
  const uint32_t raw = strokeOf(n.from);
  if (raw >= ink->rawStrokeCount || !ink->rawStrokes[raw].stroke) return nullptr;
  const RawStroke& entry = ink->rawStrokes[raw];
  const InkSegment whole = wholeStrokeRange(raw, entry.sampleCount);
  if (!transform && equal(o, cursorsOf(whole)) && equal(n, o)) return entry.stroke;
  if (n.from > o.from && !partPiece(context, ink, o.from, n.from, true, transform)) return nullptr;
  if (n.to < o.to && !partPiece(context, ink, o.to, n.to, false, transform)) return nullptr;
  return viewOver(context, ink, n, transform);
}

const double* transformOf(Context* context, const void* item) {
  return item ? itemMethods(item)->getTransform(context, item) : nullptr;
}

// One piece per raw-stroke part of the retained intervals, reusing the pieces that have exactly such a part.
bool repairPieces(Context* context, Ink* ink) {
  const IntervalList& kept = ink->retainedIntervals;
  const uint32_t parts = countStrokes(kept.segments, kept.count);
  if (parts == ink->pieceTreeSize) return true;
  Piece* oldRoot = ink->pieceTree;
  const uint32_t oldSize = ink->pieceTreeSize;
  ink->pieceTree = nullptr;
  ink->pieceTreeSize = 0;
  auto findOld = [&](const Cursors& c, bool exact) -> Piece* {
    for (Piece* p = oldRoot; p;) {
      if (p->from <= c.to && c.from <= p->to) return !exact || (p->from == c.from && p->to == c.to) ? p : nullptr;
      p = c.from >= p->from ? p->right : p->left;
    }
    return nullptr;
  };
  auto freeTree = [&](Piece* root) {
    Piece* stack[64];
    int depth = 0;
    if (root) stack[depth++] = root;
    while (depth) {
      Piece* p = stack[--depth];
      if (p->left && depth < 64) stack[depth++] = p->left;
      if (p->right && depth < 64) stack[depth++] = p->right;
      drop(context, p->item);
      release(context, p);
    }
  };
  bool ok = true;
  for (uint32_t k = 0; ok && k < parts; ++k) {
    const Cursors c = sliceCursors(kept, k, ink);
    if (Piece* same = findOld(c, true)) {
      ok = insertPiece(context, ink, c, same->item, same->rawIndex, same->reserved);
      continue;
    }
    Piece* near = findOld(c, false);
    void* view = viewOver(context, ink, c, near ? transformOf(context, near->item) : nullptr);
    ok = view && insertPiece(context, ink, c, view, strokeOf(c.from), 0);
    if (!ok && view) services(context)->types->discardObject(context, view);
  }
  if (!ok) {
    freeTree(ink->pieceTree);
    ink->pieceTree = oldRoot;
    ink->pieceTreeSize = oldSize;
    return false;
  }
  freeTree(oldRoot);
  return true;
}

void* restoreLiveEntry(Context* context, Ink* ink, uint32_t index, const StrokeSlice*, void*) {
  const Cursors n = sliceCursors(ink->activeIntervals, index, ink);
  Piece* p = findPiece(ink, n);
  if (!p) return nullptr;
  double transform[6];
  const double* t = transformOf(context, p->item);
  if (t) std::memcpy(transform, t, sizeof transform);
  return replaceLiveEntry(context, ink, {p->from, p->to}, n, t ? transform : nullptr, 1);
}

void freeSlices(Context* context, StrokeSlices* s) {
  release(context, s->slices);
  *s = {};
}

}  // namespace

int32_t Ink_retainIntervalsImpl(Context* context, Ink* ink, void* intervals) {
  uint8_t made = 0;
  auto* segment = static_cast<Segment*>(methodsOf<IntervalsMethods>(intervals)->toSegment(context, intervals, &made));
  if (!segment) return 0;
  if (!segment->count) {
    if (made) services(context)->types->discardObject(context, segment);
    return 1;
  }
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->extra[kPreRetain])
      e.table->extra[kPreRetain](context, e.listener, ink, segment);
    else if (e.table->preErase)
      e.table->preErase(context, e.listener, ink, segment);
  });
  IntervalList oldActive, oldRetained;
  initIntervals(&oldActive);
  initIntervals(&oldRetained);
  StrokeSlices before{}, after{};
  ItemEntry* fresh = nullptr;
  uint32_t count = 0, capacity = 0;
  bool* gave = nullptr;
  const bool copied =
      appendIntervals(context, &oldActive, ink->activeIntervals.segments, ink->activeIntervals.count) &&
      appendIntervals(context, &oldRetained, ink->retainedIntervals.segments, ink->retainedIntervals.count);
  bool ok = copied &&
            addIntervals(context, &ink->retainedIntervals, segment->ranges, segment->count) &&
            appendStrokeSlices(context, ink->activeIntervals.segments, ink->activeIntervals.count, &before) &&
            removeIntervals(context, &ink->activeIntervals, ink, segment->ranges, segment->count) &&
            appendStrokeSlices(context, ink->activeIntervals.segments, ink->activeIntervals.count, &after) &&
            before.count == ink->itemCount;
  if (ok && after.count) ok = growArray(context, fresh, capacity, after.count);
  if (ok && before.count) {
    gave = static_cast<bool*>(services(context)->memory->allocate(context, before.count, 1));
    ok = gave != nullptr;
  }
  uint32_t i = 0;
  auto pieceOf = [&](uint32_t b) {
    if (gave[b]) return true;
    const ItemEntry& entry = ink->items[b];
    return insertPiece(context, ink, sliceCursors(oldActive, b, ink), entry.item, entry.rawIndex, entry.reserved);
  };
  for (uint32_t j = 0; ok && j < after.count; ++j) {
    const Cursors a = sliceCursors(ink->activeIntervals, j, ink);
    while (ok && i < before.count && !contains(sliceCursors(oldActive, i, ink), a)) ok = pieceOf(i++);
    if (!ok || i >= before.count) {
      ok = false;
      break;
    }
    const Cursors b = sliceCursors(oldActive, i, ink);
    const ItemEntry& entry = ink->items[i];
    if (equal(b, a)) {
      ok = hold(context, entry.item) != nullptr;
      if (ok) fresh[count++] = entry;
      ++i;
    } else {
      void* item = replaceLiveEntry(context, ink, b, a, transformOf(context, entry.item), 0);
      ok = item && hold(context, item);
      if (ok) fresh[count++] = {item, entry.rawIndex, 0};
      gave[i] = true;
    }
  }
  // Entries after the last range that stays active become pieces too, so restoring brings back their items.
  while (ok && i < before.count) ok = pieceOf(i++);
  int32_t result = 0;
  if (ok) {
    ItemEntry* previous = ink->items;
    const uint32_t previousCount = ink->itemCount;
    ink->items = fresh;
    ink->itemCount = count;
    ink->itemCapacity = capacity;
    fresh = nullptr;
    for (uint32_t k = 0; k < count; ++k) static_cast<ItemBase*>(ink->items[k].item)->rawIndex = static_cast<int32_t>(ink->items[k].rawIndex);
    for (uint32_t k = 0; k < previousCount; ++k) drop(context, previous[k].item);
    release(context, previous);
    Ink_purgeRawStrokes(context, ink, nullptr);
    result = Ink_retagAfterEdit(context, ink, segment->ranges, segment->count, ink->activeIntervals.segments,
                                ink->activeIntervals.count, 1);
  } else if (copied) {
    // Nothing half done stays: the lists as they were, and no piece of this call.
    std::swap(ink->activeIntervals, oldActive);
    // Pieces inserted over the new retained parts go again.
    for (uint32_t s = 0; s < segment->count; ++s) {
      const Cursors c = cursorsOf(segment->ranges[s]);
      while (Piece* p = findPiece(ink, c)) {
        if (intersectsInterval(oldRetained.segments, oldRetained.count, p->from, p->to)) break;
        removePieces(context, ink, {p->from, p->to});
      }
    }
    std::swap(ink->retainedIntervals, oldRetained);
  }
  for (uint32_t k = 0; fresh && k < count; ++k) drop(context, fresh[k].item);
  release(context, fresh);
  release(context, gave);
  freeSlices(context, &before);
  freeSlices(context, &after);
  freeIntervals(context, &oldActive);
  freeIntervals(context, &oldRetained);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->extra[kPostRetain]) {
      const struct {
        int32_t result;
        void* segment;
      } notice = {result, segment};
      e.table->extra[kPostRetain](context, e.listener, ink, &notice);
    } else if (e.table->postErase) {
      e.table->postErase(context, e.listener, ink, result, segment);
    }
  });
  Ink_endNotification(context, ink);
  if (made) services(context)->types->discardObject(context, segment);
  return result;
}

int32_t Ink_restoreIntervalsImpl(Context* context, Ink* ink, const InkSegment* segments, uint32_t segmentCount) {
  IntervalList list;
  initIntervals(&list);
  if (!appendIntervals(context, &list, segments, segmentCount) ||
      !intersectIntervals(context, &list, ink->retainedIntervals.segments, ink->retainedIntervals.count)) {
    freeIntervals(context, &list);
    return 0;
  }
  const QeInkSegmentParameters block = {ink, list.segments, list.count, 0};
  void* segment = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  if (!segment || !repairPieces(context, ink)) {
    if (segment) services(context)->types->discardObject(context, segment);
    freeIntervals(context, &list);
    return 0;
  }
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->extra[kPreRestore])
      e.table->extra[kPreRestore](context, e.listener, ink, segment);
    else if (e.table->preUnerase)
      e.table->preUnerase(context, e.listener, ink, segment);
  });
  StrokeSlices before{}, after{};
  IntervalList saved;
  initIntervals(&saved);
  int32_t result = 0;
  if (appendIntervals(context, &saved, ink->activeIntervals.segments, ink->activeIntervals.count) &&
      appendStrokeSlices(context, ink->activeIntervals.segments, ink->activeIntervals.count, &before)) {
    if (addIntervals(context, &ink->activeIntervals, list.segments, list.count) &&
        appendStrokeSlices(context, ink->activeIntervals.segments, ink->activeIntervals.count, &after) &&
        Ink_rebuildItems(context, ink, before, after, restoreLiveEntry, nullptr, nullptr))
      result = removeIntervals(context, &ink->retainedIntervals, ink, list.segments, list.count);
    else
      std::swap(ink->activeIntervals, saved);
  }
  freeIntervals(context, &saved);
  freeSlices(context, &before);
  freeSlices(context, &after);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->extra[kPostRestore]) {
      const struct {
        int32_t result;
        void* segment;
      } notice = {result, segment};
      e.table->extra[kPostRestore](context, e.listener, ink, &notice);
    } else if (e.table->postUnerase) {
      e.table->postUnerase(context, e.listener, ink, result, segment);
    }
  });
  Ink_endNotification(context, ink);
  services(context)->types->discardObject(context, segment);
  freeIntervals(context, &list);
  return result;
}

}  // namespace ink
