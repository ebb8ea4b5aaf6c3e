// Chopping and joining the ink's items, un-erasing ink and removing a raw stroke. Each edit changes the active
// intervals first and then rebuilds the items: one item per raw-stroke part of the active intervals, in order,
// reusing the item of every part that did not change.
#include <utility>

#include "geometry.h"
#include "intervals.h"
#include "change_log.h"
#include "ink_store.h"

namespace ink {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;

uint8_t rounded(float f) { return static_cast<uint8_t>(saturate<uint32_t>(200.0 * f + 0.5)); }
int64_t lastOf(const StrokeSlice& s) { return s.lastPoint < 0 ? 2147483647 : s.lastPoint; }

bool sameSlice(const StrokeSlice& a, const StrokeSlice& b) {
  return a.stroke == b.stroke && a.firstPoint == b.firstPoint && lastOf(a) == lastOf(b) &&
         rounded(a.firstFraction) == rounded(b.firstFraction) && rounded(a.lastFraction) == rounded(b.lastFraction) &&
         a.firstInclusive == b.firstInclusive && a.lastInclusive == b.lastInclusive;
}
// Old slices before a new one: by stroke, then by start.
bool sortsBefore(const StrokeSlice& a, const StrokeSlice& b) {
  if (a.stroke != b.stroke) return a.stroke < b.stroke;
  const uint64_t ka = uint64_t{a.firstPoint} << 8 | rounded(a.firstFraction);
  const uint64_t kb = uint64_t{b.firstPoint} << 8 | rounded(b.firstFraction);
  if (ka != kb) return ka < kb;
  return lastOf(a) < lastOf(b);
}

struct Decomposition {
  StrokeSlices slices{};
  void free(Context* context) {
    release(context, slices.slices);
    slices = {};
  }
};
bool decompose(Context* context, const IntervalList& list, Decomposition* out) {
  out->slices.count = 0;
  return appendStrokeSlices(context, list.segments, list.count, &out->slices) != 0;
}

// The interval form of an intervals object, and whether it was made for the call.
// A segment made for the call is held for its length: listeners told of it may take and release a
// reference of their own, which would otherwise free an object that no one holds.
Segment* segmentFor(Context* context, void* intervals, uint8_t* made) {
  *made = 0;
  void* segment = intervals ? methodsOf<IntervalsMethods>(intervals)->toSegment(context, intervals, made) : nullptr;
  if (*made && segment) hold(context, segment);
  return static_cast<Segment*>(segment);
}
void discardIfMade(Context* context, void* segment, uint8_t made) {
  if (made && segment) drop(context, segment);
}

// A copy of the ink's active intervals taken before an edit, put back when the edit fails.
struct Saved {
  Context* context;
  Ink* ink;
  IntervalList copy;
  bool ok;
  Saved(Context* c, Ink* i) : context(c), ink(i) {
    initIntervals(&copy);
    ok = appendIntervals(c, &copy, i->activeIntervals.segments, i->activeIntervals.count) != 0;
  }
  void restore() {
    if (!ok) return;
    std::swap(ink->activeIntervals, copy);
  }
  void keepNew() {}
  ~Saved() { freeIntervals(context, &copy); }
};

// The items as they are, with holds of their own, to put back when an edit fails after rebuilding them.
struct ItemSnapshot {
  ItemEntry* entries = nullptr;
  uint32_t count = 0;
  bool take(Context* context, const Ink* ink) {
    if (!ink->itemCount) return true;
    entries = static_cast<ItemEntry*>(services(context)->memory->allocateArray(context, sizeof(ItemEntry), ink->itemCount));
    if (!entries) return false;
    for (uint32_t k = 0; k < ink->itemCount; ++k) entries[k] = {hold(context, ink->items[k].item), ink->items[k].rawIndex, ink->items[k].reserved};
    count = ink->itemCount;
    return true;
  }
  // The snapshot's items replace the ink's; the raw strokes that were dropped meanwhile come back.
  void putBack(Context* context, Ink* ink, DroppedStrokes* dropped) {
    for (uint32_t k = 0; k < dropped->count; ++k) {
      DroppedStroke& d = dropped->entries[k];
      if (d.rawIndex < ink->rawStrokeCount && !ink->rawStrokes[d.rawIndex].stroke)
        ink->rawStrokes[d.rawIndex].stroke = hold(context, d.stroke);
    }
    for (uint32_t k = 0; k < ink->itemCount; ++k) drop(context, ink->items[k].item);
    release(context, ink->items);
    ink->items = entries;
    ink->itemCount = ink->itemCapacity = count;
    for (uint32_t k = 0; k < count; ++k) static_cast<ItemBase*>(entries[k].item)->rawIndex = static_cast<int32_t>(entries[k].rawIndex);
    entries = nullptr;
    count = 0;
    Ink_purgeRawStrokes(context, ink, nullptr);
  }
  void free(Context* context) {
    for (uint32_t k = 0; k < count; ++k) drop(context, entries[k].item);
    release(context, entries);
    entries = nullptr;
    count = 0;
  }
};

}  // namespace

using MakeItem = void* (*)(Context*, Ink*, uint32_t itemIndex, const StrokeSlice* range, void* data);

int32_t Ink_rebuildItems(Context* context, Ink* ink, const StrokeSlices& before, const StrokeSlices& after,
                         MakeItem make, void* data, DroppedStrokes* dropped) {
  ItemEntry* items = nullptr;
  uint32_t capacity = 0, count = 0;
  if (after.count && !growArray(context, items, capacity, after.count)) return 0;
  bool ok = true;
  uint32_t old = 0;
  for (uint32_t k = 0; ok && k < after.count; ++k) {
    const StrokeSlice& range = after.slices[k];
    while (old < before.count && old < ink->itemCount && sortsBefore(before.slices[old], range)) ++old;
    ItemEntry entry{};
    if (old < before.count && old < ink->itemCount && sameSlice(before.slices[old], range)) {
      entry = ink->items[old];
      ok = hold(context, entry.item) != nullptr;
    } else {
      uint8_t created = 0;
      int32_t index = -1;
      void* item = make ? make(context, ink, k, &range, data) : Ink_getItemForRange(context, ink, &range, &created, &index);
      entry = {item, range.stroke, 0};
      ok = item && hold(context, item);
      if (!ok && item && created) services(context)->types->discardObject(context, item);
    }
    if (ok) items[count++] = entry;
  }
  if (!ok) {
    for (uint32_t k = 0; k < count; ++k) drop(context, items[k].item);
    release(context, items);
    return 0;
  }
  ItemEntry* previous = ink->items;
  const uint32_t previousCount = ink->itemCount;
  ink->items = items;
  ink->itemCount = count;
  ink->itemCapacity = capacity;
  for (uint32_t k = 0; k < count; ++k) static_cast<ItemBase*>(items[k].item)->rawIndex = static_cast<int32_t>(items[k].rawIndex);
  const int32_t result = Ink_purgeRawStrokes(context, ink, dropped);
  for (uint32_t k = 0; k < previousCount; ++k) drop(context, previous[k].item);
  release(context, previous);
  return result;
}

int32_t Ink_chopImpl(Context* context, Ink* ink, void* intervals, int32_t forceRetag, int32_t retag, BoundList* cutsOut) {
  uint8_t made = 0;
  Segment* segment = segmentFor(context, intervals, &made);
  if (!segment) return 0;
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preChop) e.table->preChop(context, e.listener, ink, segment);
  });
  BoundList cuts{};
  Decomposition before, after;
  int32_t result = 0;
  // The active intervals as they were: a failure anywhere puts them back, so every item keeps its one range.
  Saved saved(context, ink);
  ItemSnapshot snapshot;
  if (saved.ok && (!retag || snapshot.take(context, ink)) && decompose(context, ink->activeIntervals, &before) &&
      cutIntervals(context, &ink->activeIntervals, segment->ranges, segment->count, &cuts) &&
      decompose(context, ink->activeIntervals, &after) &&
      Ink_rebuildItems(context, ink, before.slices, after.slices, nullptr, nullptr, nullptr)) {
    result = 1;
    if (retag && cuts.count) {
      IntervalList points;
      initIntervals(&points);
      bool ok = reserveIntervals(context, &points, cuts.count) != 0;
      for (uint32_t k = 0; ok && k < cuts.count; ++k)
        ok = pushInterval(context, &points, withKind(cuts.bounds[k], 3), withKind(cuts.bounds[k], 5)) != 0;
      ok = ok && normalizeIntervals(context, &points) &&
           Ink_retagAfterEdit(context, ink, points.segments, points.count, ink->activeIntervals.segments,
                              ink->activeIntervals.count, forceRetag ? 3 : 1);
      freeIntervals(context, &points);
      result = ok ? 1 : 0;
    }
    // A chop whose tags could not follow is taken back: the ink stays as it was.
    if (!result) {
      saved.restore();
      DroppedStrokes none{};
      snapshot.putBack(context, ink, &none);
    }
  } else {
    saved.restore();
  }
  snapshot.free(context);
  before.free(context);
  after.free(context);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postChop) e.table->postChop(context, e.listener, ink, result, &cuts, segment);
  });
  Ink_endNotification(context, ink);
  if (cutsOut && result) {
    *cutsOut = cuts;
  } else {
    release(context, cuts.bounds);
  }
  discardIfMade(context, segment, made);
  return result;
}

int32_t Ink_unchopImpl(Context* context, Ink* ink, const BoundList* cuts, void* intervals, MakeItem make, void* data) {
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preUnchop) e.table->preUnchop(context, e.listener, ink, cuts, intervals);
  });
  Decomposition before, after;
  int32_t result = 0;
  Saved saved(context, ink);
  if (saved.ok && decompose(context, ink->activeIntervals, &before) &&
      addPositions(context, &ink->activeIntervals, cuts->bounds, cuts->count) &&
      decompose(context, ink->activeIntervals, &after) &&
      Ink_rebuildItems(context, ink, before.slices, after.slices, make, data, nullptr)) {
    result = 1;
    saved.keepNew();
  } else {
    saved.restore();
  }
  before.free(context);
  after.free(context);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postUnchop) e.table->postUnchop(context, e.listener, ink, result, cuts, intervals);
  });
  Ink_endNotification(context, ink);
  return result;
}

int32_t Ink_uneraseImpl(Context* context, Ink* ink, void* intervals, MakeItem make, void* data) {
  uint8_t made = 0;
  Segment* segment = segmentFor(context, intervals, &made);
  if (!segment) return 0;
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preUnerase) e.table->preUnerase(context, e.listener, ink, segment);
  });
  Decomposition before, after;
  int32_t result = 0;
  Saved saved(context, ink);
  if (saved.ok && decompose(context, ink->activeIntervals, &before) &&
      addIntervals(context, &ink->activeIntervals, segment->ranges, segment->count) &&
      decompose(context, ink->activeIntervals, &after) &&
      Ink_rebuildItems(context, ink, before.slices, after.slices, make, data, nullptr)) {
    result = 1;
    saved.keepNew();
  } else {
    saved.restore();
  }
  before.free(context);
  after.free(context);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postUnerase) e.table->postUnerase(context, e.listener, ink, result, segment);
  });
  Ink_endNotification(context, ink);
  discardIfMade(context, segment, made);
  return result;
}

int32_t Ink_removeStroke(Context* context, Ink* ink, uint32_t rawIndex, void* expected) {
  if (rawIndex >= ink->rawStrokeCount || !ink->rawStrokes[rawIndex].stroke ||
      (expected && ink->rawStrokes[rawIndex].stroke != expected)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  RawStroke& entry = ink->rawStrokes[rawIndex];
  void* stroke = hold(context, entry.stroke);
  if (!stroke) return 0;
  Ink_beginNotification(context, ink);
  const uint32_t first = entry.firstItem;
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preRemoveStroke) e.table->preRemoveStroke(context, e.listener, ink, rawIndex, first);
  });
  bool ok = true;
  if (first != kNotShown && first < ink->itemCount) {
    uint32_t end = first;
    while (end < ink->itemCount && ink->items[end].rawIndex == rawIndex) ++end;
    const InkSegment whole = wholeStrokeRange(rawIndex, entry.sampleCount);
    ok = removeInterval(context, &ink->activeIntervals, ink, fromOf(whole), toOf(whole)) != 0;
    if (ok) {
      for (uint32_t k = first; k < end; ++k) drop(context, ink->items[k].item);
      std::memmove(ink->items + first, ink->items + end, sizeof(ItemEntry) * (ink->itemCount - end));
      ink->itemCount -= end - first;
      Ink_purgeRawStrokes(context, ink, nullptr);
    }
  }
  if (ok) {
    RawStroke& raw = ink->rawStrokes[rawIndex];
    drop(context, raw.stroke);
    raw.stroke = nullptr;
    raw.firstItem = kNotShown;
  }
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postRemoveStroke) e.table->postRemoveStroke(context, e.listener, ink, ok ? 1u : 0u, ok ? stroke : nullptr);
  });
  Ink_endNotification(context, ink);
  drop(context, stroke);
  return ok ? 1 : 0;
}

namespace {

Piece* overlappingPiece(Ink* ink, uint64_t from, uint64_t to) {
  for (Piece* piece = ink->pieceTree; piece;) {
    if (piece->from <= to && from <= piece->to) return piece;
    piece = from >= piece->from ? piece->right : piece->left;
  }
  return nullptr;
}

// The cut of a transform's bounds when the ink retains ink: a bound's point inside a retained piece is given
// up by the piece, so that the moved ink and the retained ink do not share it. Shown ink is cut at the
// bounds by the chop that follows (erasing the bound's point would take the moved ink's end samples out of
// view). `out` gets the segments to move: what can be selected inside them (held).
bool cutAtBounds(Context* context, Ink* ink, Segment* segment, Segment** out) {
  *out = nullptr;
  bool ok = true;
  for (uint32_t k = 0; ok && k < segment->count; ++k) {
    const Bound bounds[2] = {fromOf(segment->ranges[k]), toOf(segment->ranges[k])};
    for (const Bound b : bounds) {
      const Bound from = withKind(b, QE_INK_START_INCLUSIVE), to = withKind(b, QE_INK_END_INCLUSIVE);
      const IntervalList& retained = ink->retainedIntervals;
      if (!intersectsInterval(retained.segments, retained.count, from, to) ||
          containsInterval(ink->activeIntervals.segments, ink->activeIntervals.count, from, to) ||
          !containsInterval(retained.segments, retained.count, from, to))
        continue;
      Piece* piece = overlappingPiece(ink, from, to);
      if (!piece) continue;
      if (piece->from == from && piece->to == to) {
        ok = removeInterval(context, &ink->retainedIntervals, ink, from, to) != 0;
        Piece* removed = ok ? PieceTree_remove(context, ink, piece->from, piece->to) : nullptr;
        if (removed) {
          drop(context, removed->item);
          release(context, removed);
        }
      } else {
        Bound pieceFrom = piece->from, pieceTo = piece->to;
        if (placeOf(pieceFrom) == placeOf(from))
          pieceFrom = withKind(pieceFrom, QE_INK_START_EXCLUSIVE);
        else
          pieceTo = withKind(pieceTo, QE_INK_END_EXCLUSIVE);
        const InkSegment shrunk = segmentOf(pieceFrom, pieceTo);
        ok = Ink_replaceStroke(context, ink, &shrunk, nullptr) != 0;
      }
      if (!ok) break;
    }
  }
  IntervalList moved;
  initIntervals(&moved);
  const IntervalList* filter = ink->selectionFilter ? ink->selectionFilter : &ink->activeIntervals;
  ok = ok && appendIntervals(context, &moved, filter->segments, filter->count) &&
       intersectIntervals(context, &moved, segment->ranges, segment->count);
  if (ok) {
    const QeInkSegmentParameters block = {ink, moved.segments, moved.count, 0};
    *out = static_cast<Segment*>(
        hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block)));
    ok = *out != nullptr;
  }
  freeIntervals(context, &moved);
  return ok;
}

}  // namespace

// Moves the ink shown inside the intervals: the items are cut at the intervals' bounds and each item inside is
// replaced by a transformed view of the same raw ink. Raw strokes never change.
int32_t Ink_transformImpl(Context* context, Ink* ink, void* intervals, const double* transform, int32_t tag) {
  const TransformMatrix m = {transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]};
  if (!transforms(context)->isValid(context, &m)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const TransformMatrix identity = {1, 0, 0, 0, 1, 0};
  if (transforms(context)->equals(context, &m, &identity)) return 1;
  uint8_t made = 0;
  Segment* segment = segmentFor(context, intervals, &made);
  if (!segment) return 0;
  Segment* const original = segment;
  const bool shown = intersectsIntervals(segment->ranges, segment->count, ink->activeIntervals.segments,
                                         ink->activeIntervals.count) != 0;
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preTransform) e.table->preTransform(context, e.listener, ink, segment, transform);
  });
  bool ok = true;
  // With retained ink, a retained piece gives up the bounds first; the segments become what can be selected
  // inside them.
  Segment* cutSegment = nullptr;
  if (ink->retainedIntervals.count) {
    ok = cutAtBounds(context, ink, segment, &cutSegment);
    if (ok && cutSegment) segment = cutSegment;
  }
  if (ok && shown) {
    ok = Ink_chopImpl(context, ink, segment, 0, tag, nullptr) != 0;
  } else if (ok && tag) {
    ok = Ink_retagAfterEdit(context, ink, segment->ranges, segment->count, ink->activeIntervals.segments,
                            ink->activeIntervals.count, 2) != 0;
  }
  if (ok && shown) {
    IntervalList work;
    initIntervals(&work);
    Decomposition parts;
    ok = appendIntervals(context, &work, segment->ranges, segment->count) &&
         intersectIntervals(context, &work, ink->activeIntervals.segments, ink->activeIntervals.count) &&
         decompose(context, work, &parts);
    for (uint32_t k = 0; ok && k < parts.slices.count; ++k) {
      const StrokeSlice& slice = parts.slices.slices[k];
      const int32_t index = Ink_findItemIndex(context, ink, slice.stroke, rangeOfSlice(slice));
      if (index < 0) continue;
      ItemEntry& entry = ink->items[index];
      void* moved = hold(context, items(context)->transformItem(context, entry.item, transform, nullptr));
      if (!moved) {
        ok = false;
        break;
      }
      static_cast<ItemBase*>(moved)->rawIndex = static_cast<int32_t>(entry.rawIndex);
      void* previous = entry.item;
      entry.item = moved;
      drop(context, previous);
    }
    parts.free(context);
    freeIntervals(context, &work);
  }
  const int32_t result = ok ? 1 : 0;
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postTransform) e.table->postTransform(context, e.listener, ink, result, segment, transform);
  });
  Ink_endNotification(context, ink);
  if (cutSegment) {
    drop(context, cutSegment);
    segment = original;
  }
  discardIfMade(context, segment, made);
  return result;
}

namespace {

void releaseDropped(Context* context, DroppedStrokes* dropped) {
  for (uint32_t k = 0; k < dropped->count; ++k) drop(context, dropped->entries[k].stroke);
  release(context, dropped->entries);
  *dropped = {};
}

// The first piece, in key order, that the retained intervals no longer meet.
Piece* firstUnretainedPiece(Ink* ink) {
  Piece* stack[64];
  int depth = 0;
  Piece* node = ink->pieceTree;
  while (node || depth) {
    while (node && depth < 64) {
      stack[depth++] = node;
      node = node->left;
    }
    node = stack[--depth];
    InkPosition from, to;
    std::memcpy(&from, &node->from, sizeof from);
    std::memcpy(&to, &node->to, sizeof to);
    if (!intersectsInterval(ink->retainedIntervals.segments, ink->retainedIntervals.count, boundOf(from), boundOf(to)))
      return node;
    node = node->right;
  }
  return nullptr;
}

}  // namespace

int32_t Ink_releaseRetainedImpl(Context* context, Ink* ink, void* intervals, DroppedStrokes* droppedOut) {
  uint8_t made = 0;
  Segment* segment = segmentFor(context, intervals, &made);
  if (!segment) return 0;
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->extra[32 - 26]) e.table->extra[32 - 26](context, e.listener, ink, segment);
  });
  int32_t result = removeIntervals(context, &ink->retainedIntervals, ink, segment->ranges, segment->count);
  for (uint32_t r = 0; result && r < ink->rawStrokeCount; ++r) {
    RawStroke& entry = ink->rawStrokes[r];
    if (!entry.stroke || entry.firstItem != kNotShown) continue;
    const InkSegment whole = wholeStrokeRange(r, entry.sampleCount);
    if (intersectsInterval(ink->retainedIntervals.segments, ink->retainedIntervals.count, fromOf(whole), toOf(whole)))
      continue;
    if (droppedOut) {
      // A stroke that cannot be recorded stays, so that the history does not lose it.
      if (!growArray(context, droppedOut->entries, droppedOut->capacity, droppedOut->count + 1) ||
          !hold(context, entry.stroke)) {
        result = 0;
        break;
      }
      droppedOut->entries[droppedOut->count++] = {entry.stroke, r, entry.sampleCount};
    }
    drop(context, entry.stroke);
    entry.stroke = nullptr;
  }
  DroppedStrokes pieces{};
  while (result) {
    Piece* found = firstUnretainedPiece(ink);
    if (!found) break;
    if (!growArray(context, pieces.entries, pieces.capacity, pieces.count + 1) || !hold(context, found->item)) {
      result = 0;
      break;
    }
    pieces.entries[pieces.count++] = {found->item, found->rawIndex, found->reserved};
    Piece* removed = PieceTree_remove(context, ink, found->from, found->to);
    if (removed) {
      drop(context, removed->item);
      release(context, removed);
    }
  }
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->extra[33 - 26]) e.table->extra[33 - 26](context, e.listener, ink, &pieces);
  });
  Ink_endNotification(context, ink);
  discardIfMade(context, segment, made);
  releaseDropped(context, &pieces);
  return result;
}

int32_t Ink_eraseImpl(Context* context, Ink* ink, void* intervals, int32_t retag) {
  uint8_t made = 0;
  Segment* segment = segmentFor(context, intervals, &made);
  if (!segment) return 0;
  if (!segment->count) {
    discardIfMade(context, segment, made);
    return 1;
  }
  DroppedStrokes dropped{};
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preErase) e.table->preErase(context, e.listener, ink, segment);
  });
  Decomposition before, after;
  ItemSnapshot snapshot;
  Saved saved(context, ink);
  bool rebuilt = false;
  bool ok = saved.ok && snapshot.take(context, ink) && decompose(context, ink->activeIntervals, &before) &&
            removeIntervals(context, &ink->activeIntervals, ink, segment->ranges, segment->count) &&
            decompose(context, ink->activeIntervals, &after) &&
            (rebuilt = Ink_rebuildItems(context, ink, before.slices, after.slices, nullptr, nullptr, &dropped) != 0);
  if (ok && retag)
    ok = Ink_retagAfterEdit(context, ink, segment->ranges, segment->count, ink->activeIntervals.segments,
                            ink->activeIntervals.count, 1) != 0;
  if (ok && dropped.count) {
    // What only the dropped strokes referred to is no longer retained.
    IntervalList origins;
    initIntervals(&origins);
    for (uint32_t k = 0; ok && k < dropped.count; ++k) {
      const void* mapping = nullptr;
      void* stroke = dropped.entries[k].stroke;
      const uint32_t n = itemMethods(stroke)->getMapping(context, stroke, &mapping);
      if (n) ok = addIntervals(context, &origins, static_cast<const InkSegment*>(mapping), n) != 0;
    }
    ok = ok && intersectIntervals(context, &origins, ink->retainedIntervals.segments, ink->retainedIntervals.count);
    if (ok && origins.count) {
      const QeInkSegmentParameters block = {ink, origins.segments, origins.count, 0};
      void* released = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
      ok = released && Ink_releaseRetainedImpl(context, ink, released, &dropped);
      if (released) services(context)->types->discardObject(context, released);
    }
    freeIntervals(context, &origins);
  }
  // A failed erase leaves the active intervals and the items as they were.
  if (!ok) {
    saved.restore();
    if (rebuilt) snapshot.putBack(context, ink, &dropped);
  }
  snapshot.free(context);
  before.free(context);
  after.free(context);
  const int32_t result = ok ? 1 : 0;
  // The ink's own log hears the end of the erase with the raw strokes it dropped, also when its listener
  // entry is marked removed meanwhile.
  if (ink->changeLog)
    changeLogMethods(ink->changeLog)->postErase(context, ink->changeLog, ink, result, segment, dropped.entries,
                                                dropped.count);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postErase) e.table->postErase(context, e.listener, ink, result, segment);
  });
  Ink_endNotification(context, ink);
  releaseDropped(context, &dropped);
  discardIfMade(context, segment, made);
  return result;
}

}  // namespace ink
