// Putting stored content back: a raw stroke at its raw index, or a new item for a retained piece.
#include "ink_store.h"

namespace ink {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;

// Grows the raw strokes to `count` entries; the new ones are empty and keep their raw index reserved.
bool reserveRawStrokes(Context* context, Ink* ink, uint32_t count) {
  if (!growArray(context, ink->rawStrokes, ink->rawStrokeCapacity, count)) return false;
  while (ink->rawStrokeCount < count) ink->rawStrokes[ink->rawStrokeCount++] = {nullptr, kNotShown, kMaxStoredSamples};
  return true;
}

// The item index of raw stroke r among the raw strokes that the active intervals cover.
int32_t strokeOrdinal(const IntervalList& active, uint32_t rawIndex) {
  const uint32_t n = countStrokes(active.segments, active.count);
  for (uint32_t k = 0; k < n; ++k) {
    StrokeSlice slice;
    getStrokeSlice(active.segments, active.count, k, &slice);
    if (slice.stroke == rawIndex) return static_cast<int32_t>(k);
  }
  return -1;
}

// The item in one of the ink's formats: the item itself, pointed at the registry's format, or a converted copy.
void* inRegisteredFormat(Context* context, Ink* ink, void* item) {
  auto* format = static_cast<StrokeFormat*>(itemMethods(item)->stroke.getFormat(context, item, nullptr));
  if (!format) return nullptr;
  auto* registry = static_cast<FormatRegistry*>(ink->formatRegistry);
  uint8_t flags[2] = {0, 0};
  StrokeFormat* registered = methodsOf<FormatRegistryMethods>(registry)->registerFormat(context, registry, format, flags);
  if (!registered) return nullptr;
  if (flags[0]) return items(context)->convertItemFormat(context, item, registered);
  if (registered != format) {
    uint8_t previousOwned = 0;
    void* previous = itemMethods(item)->replaceFormat(context, item, registered, 0, &previousOwned);
    if (previousOwned && previous != registered) drop(context, previous);
  }
  return item;
}

// Restoring onto an index the ink has already used, whose entry was left empty.
int32_t restoreInPlace(Context* context, Ink* ink, uint32_t r, void* item) {
  const uint32_t n = itemMethods(item)->stroke.getSampleCount(context, item);
  if (n == 0 || n > kMaxStoredSamples) {
    services(context)->memory->reportError(context, QE_LIMIT_EXCEEDED, "a stroke holds 1 to %u samples",
                                           kMaxStoredSamples);
    return 0;
  }
  if (!hold(context, item)) return 0;
  void* stored = inRegisteredFormat(context, ink, item);
  if (!stored) {
    drop(context, item);
    return 0;
  }
  const InkSegment whole = wholeStrokeRange(r, n);
  Ink_beginNotification(context, ink);
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preAddStroke) e.table->preAddStroke(context, e.listener, ink, stored);
  });
  int32_t index = -1;
  bool ok = addInterval(context, &ink->activeIntervals, fromOf(whole), toOf(whole));
  if (ok) {
    index = strokeOrdinal(ink->activeIntervals, r);
    ok = index >= 0 && hold(context, stored);
  }
  if (ok) {
    ink->rawStrokes[r] = {stored, static_cast<uint32_t>(index), n};
    static_cast<ItemBase*>(stored)->rawIndex = static_cast<int32_t>(r);
    ok = growArray(context, ink->items, ink->itemCapacity, ink->itemCount + 1) && hold(context, stored);
    if (!ok) {
      drop(context, ink->rawStrokes[r].stroke);
      ink->rawStrokes[r] = {nullptr, kNotShown, n};
    }
  }
  if (ok) {
    const uint32_t at = static_cast<uint32_t>(index);
    std::memmove(ink->items + at + 1, ink->items + at, sizeof *ink->items * (ink->itemCount - at));
    ink->items[at] = {stored, r, 0};
    ++ink->itemCount;
    // Later items moved up: their raw strokes' first items follow.
    if (at + 1 < ink->itemCount) Ink_purgeRawStrokes(context, ink, nullptr);
  } else {
    removeInterval(context, &ink->activeIntervals, ink, fromOf(whole), toOf(whole));
  }
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postAddStroke)
      e.table->postAddStroke(context, e.listener, ink, ok, r, static_cast<uint32_t>(index));
  });
  Ink_endNotification(context, ink);
  if (!ok && stored != item) services(context)->types->discardObject(context, stored);
  drop(context, item);
  return ok;
}

const Piece* findPiece(const Ink* ink, uint64_t from, uint64_t to) {
  for (const Piece* piece = ink->pieceTree; piece;) {
    if (piece->from <= to && from <= piece->to) return piece;
    piece = from >= piece->from ? piece->right : piece->left;
  }
  return nullptr;
}

}  // namespace

int32_t Ink_restoreStrokes(Context* context, Ink* ink, uint32_t r, void* item) {
  if (r < ink->rawStrokeCount && ink->rawStrokes[r].stroke) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (!item) return r < ink->rawStrokeCount || reserveRawStrokes(context, ink, r + 1);
  if (r < ink->rawStrokeCount) return restoreInPlace(context, ink, r, item);
  if (r > ink->rawStrokeCount && !reserveRawStrokes(context, ink, r)) return 0;
  return Ink_addStrokeImpl(context, ink, item, nullptr, 0, nullptr);
}

int32_t Ink_replaceStroke(Context* context, Ink* ink, const InkSegment* segment, void* item) {
  const uint64_t from = positionKey(segment->from), to = positionKey(segment->to);
  const Piece* found = findPiece(ink, from, to);
  if (!found) return 0;
  Ink_beginNotification(context, ink);
  InkSegment pieceInterval;
  std::memcpy(&pieceInterval.from, &found->from, sizeof pieceInterval.from);
  std::memcpy(&pieceInterval.to, &found->to, sizeof pieceInterval.to);
  const ReplaceNotice before = {1, &pieceInterval, found->item};
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->extra[kPreReplaceSlot]) e.table->extra[kPreReplaceSlot](context, e.listener, ink, &before);
  });
  const auto finish = [&](const ReplaceNotice& notice) {
    notifyBefore(ink, [&](const ListenerEntry& e) {
      if (e.table->extra[kPostReplaceSlot]) e.table->extra[kPostReplaceSlot](context, e.listener, ink, &notice);
    });
    Ink_endNotification(context, ink);
    return notice.success;
  };
  const ReplaceNotice failed = {0, nullptr, nullptr};
  void* next = hold(context, item);
  if (!item) {
    StrokeSlice slice;
    getStrokeSlice(segment, 1, 0, &slice);
    const QeInkItemRange range = rangeOfSlice(slice);
    const uint32_t raw = segment->from.rawIndex;
    void* source = raw < ink->rawStrokeCount ? ink->rawStrokes[raw].stroke : nullptr;
    if (source)
      next = hold(context, items(context)->deriveItem(context, source, &range,
                                                      itemMethods(found->item)->getTransform(context, found->item)));
  }
  if (!next) return finish(failed);
  const uint32_t rawIndex = found->rawIndex;
  if (!removeInterval(context, &ink->retainedIntervals, ink, found->from, found->to) ||
      !addInterval(context, &ink->retainedIntervals, from, to)) {
    drop(context, next);
    return finish(failed);
  }
  Piece* old = PieceTree_remove(context, ink, found->from, found->to);
  if (old) {
    drop(context, old->item);
    release(context, old);
  }
  uint8_t created = 0;
  Piece* piece = PieceTree_findOrInsert(context, ink, from, to, &created);
  if (!piece || !created) {
    drop(context, next);
    return finish(failed);
  }
  piece->item = next;
  piece->rawIndex = rawIndex;
  piece->reserved = 0;
  const ReplaceNotice after = {1, segment, next};
  return finish(after);
}

}  // namespace ink
