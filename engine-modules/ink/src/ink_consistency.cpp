// The ink's invariants, and the purge of raw strokes that nothing shows or keeps any more.
#include "ink_store.h"

namespace ink {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;

bool retained(const Ink* ink, uint32_t rawIndex) {
  const InkSegment whole = wholeStrokeRange(rawIndex, ink->rawStrokes[rawIndex].sampleCount);
  return intersectsInterval(ink->retainedIntervals.segments, ink->retainedIntervals.count, fromOf(whole), toOf(whole));
}

bool piecesSound(const Ink* ink, const Piece* piece) {
  for (; piece; piece = piece->right) {
    if (!piece->item || piece->rawIndex >= ink->rawStrokeCount || !ink->rawStrokes[piece->rawIndex].stroke) return false;
    if (!piecesSound(ink, piece->left)) return false;
  }
  return true;
}

bool rawEntriesSound(const Ink* ink) {
  for (uint32_t r = 0; r < ink->rawStrokeCount; ++r) {
    const RawStroke& entry = ink->rawStrokes[r];
    const bool shown = entry.firstItem != kNotShown;
    if (entry.stroke && static_cast<const ItemBase*>(entry.stroke)->rawIndex != static_cast<int32_t>(r)) return false;
    if (ink->retainedIntervals.count == 0) {
      if ((entry.stroke != nullptr) != shown) return false;
    } else if (!shown && entry.stroke && !retained(ink, r)) {
      return false;
    }
    if (shown && (entry.firstItem >= ink->itemCount || ink->items[entry.firstItem].rawIndex != r)) return false;
  }
  // The items of one raw stroke follow one another from its first item on.
  for (uint32_t k = 0; k < ink->itemCount; ++k) {
    const uint32_t r = ink->items[k].rawIndex;
    if (r >= ink->rawStrokeCount) return false;
    const uint32_t first = ink->rawStrokes[r].firstItem;
    if (first == kNotShown || k < first) return false;
    if (k != first && ink->items[k - 1].rawIndex != r) return false;
  }
  return true;
}

}  // namespace

int32_t Ink_purgeRawStrokes(Context* context, Ink* ink, DroppedStrokes* dropped) {
  for (uint32_t r = 0; r < ink->rawStrokeCount; ++r) ink->rawStrokes[r].firstItem = kNotShown;
  if (ink->rawStrokeCount == 0 && ink->itemCount == 0) return 1;
  for (uint32_t k = 0; k < ink->itemCount; ++k) {
    const uint32_t r = ink->items[k].rawIndex;
    if (r < ink->rawStrokeCount && ink->rawStrokes[r].firstItem == kNotShown) ink->rawStrokes[r].firstItem = k;
  }
  for (uint32_t r = 0; r < ink->rawStrokeCount; ++r) {
    RawStroke& entry = ink->rawStrokes[r];
    if (!entry.stroke || entry.firstItem != kNotShown || retained(ink, r)) continue;
    bool kept = true;
    if (dropped) {
      kept = growArray(context, dropped->entries, dropped->capacity, dropped->count + 1) &&
             hold(context, entry.stroke) == entry.stroke;
      if (kept) dropped->entries[dropped->count++] = {entry.stroke, r, entry.sampleCount};
    }
    drop(context, entry.stroke);
    entry.stroke = nullptr;
    if (!kept) return 0;
  }
  return 1;
}

int32_t Ink_checkConsistency(Context*, Ink* ink) {
  const IntervalList& active = ink->activeIntervals;
  if (countStrokes(active.segments, active.count) != ink->itemCount) return 0;
  if (!rawEntriesSound(ink)) return 0;
  if (intersectsIntervals(ink->retainedIntervals.segments, ink->retainedIntervals.count, active.segments, active.count))
    return 0;
  return piecesSound(ink, ink->pieceTree);
}

}  // namespace ink
