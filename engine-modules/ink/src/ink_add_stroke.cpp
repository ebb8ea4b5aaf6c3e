// Adding a stroke: the item becomes a new raw stroke and an item of the ink, and tags that ask widen.
#include "ink_store.h"

namespace ink {
namespace {

FormatRegistry* registryOf(Ink* ink) { return static_cast<FormatRegistry*>(ink->formatRegistry); }

// The item the ink stores: the item itself, or a copy or conversion of it; null on failure.
void* itemToStore(Context* context, Ink* ink, void* item, StrokeFormat** registered) {
  auto* format = static_cast<StrokeFormat*>(itemMethods(item)->stroke.getFormat(context, item, nullptr));
  if (!format) return nullptr;
  uint8_t flags[2] = {0, 0};
  *registered = methodsOf<FormatRegistryMethods>(registryOf(ink))->registerFormat(context, registryOf(ink), format, flags);
  if (!*registered) return nullptr;
  if (flags[0]) return items(context)->convertItemFormat(context, item, *registered);
  if (static_cast<ItemBase*>(item)->rawIndex != -1) return items(context)->copyItem(context, item, 0);
  return item;
}

// Widens one tag by the new raw stroke; answers the update's result.
int32_t widenTag(Context* context, Ink* ink, int64_t id, uint32_t rawIndex, uint32_t sampleCount, int32_t result) {
  const RangeIndexOps& index = kRangeIndexOps;
  TagRecord* record = index.findTag(context, ink->rangeIndex, id);
  if (!record) return result;
  IntervalList list;
  initIntervals(&list);
  const InkSegment whole = wholeStrokeRange(rawIndex, sampleCount);
  const InkSegment* current;
  uint32_t count;
  intervalsOf(context, record->segment, &current, &count);
  if (!pushInterval(context, &list, fromOf(whole), toOf(whole)) || !addIntervals(context, &list, current, count)) {
    freeIntervals(context, &list);
    return 0;
  }
  const QeInkSegmentParameters block = {ink, list.segments, list.count, 0};
  void* widened = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  freeIntervals(context, &list);
  if (!widened) return 0;  // the tag could not be widened: the addition does not report success
  notifyBefore(ink, [&](const ListenerEntry& e) {
    if (e.table->preUpdateTag) e.table->preUpdateTag(context, e.listener, ink, id, record, widened, 1);
  });
  void* previous = hold(context, record->segment);
  uint8_t kept = 0;
  result = index.setTagSegment(context, ink->rangeIndex, id, record, widened, &kept);
  notifyAfter(ink, [&](const ListenerEntry& e) {
    if (e.table->postUpdateTag) e.table->postUpdateTag(context, e.listener, ink, result, id, record, previous, kept, 1);
  });
  drop(context, previous);
  if (!kept) services(context)->types->discardObject(context, widened);
  return result;
}

}  // namespace

InkSegment wholeStrokeRange(uint32_t rawIndex, uint32_t sampleCount) {
  const InkPosition from = {QE_INK_START_INCLUSIVE, static_cast<uint8_t>(sampleCount == 1 ? 255 : 0), 0, rawIndex};
  const InkPosition to = {QE_INK_END_INCLUSIVE, 255, static_cast<uint16_t>(sampleCount - 1), rawIndex};
  return {from, to};
}

int32_t Ink_addStrokeImpl(Context* context, Ink* ink, void* item, const int64_t* tagIds, int32_t tagIdCount,
                          void** storedOut) {
  if (ink->rawStrokeCount >= 0xFFFFFFFEu) {
    report(context, QE_LIMIT_EXCEEDED);
    return 0;
  }
  if (!hold(context, item)) return 0;
  Ink_beginNotification(context, ink);
  if (tagIds)
    notifyBefore(ink, [&](const ListenerEntry& e) {
      if (e.table->preAddNewStroke) e.table->preAddNewStroke(context, e.listener, ink, item, tagIds, tagIdCount);
    });
  auto announceFailure = [&](void* stored) {
    notifyBefore(ink, [&](const ListenerEntry& e) {
      if (e.table->preAddStroke) e.table->preAddStroke(context, e.listener, ink, stored);
    });
  };
  auto announceResult = [&](int32_t success, uint32_t rawIndex, uint32_t itemIndex) {
    notifyAfter(ink, [&](const ListenerEntry& e) {
      if (e.table->postAddStroke) e.table->postAddStroke(context, e.listener, ink, success, rawIndex, itemIndex);
    });
  };
  int32_t result = 0;
  StrokeFormat* registered = nullptr;
  void* stored = itemToStore(context, ink, item, &registered);
  const uint32_t sampleCount = stored ? itemMethods(stored)->stroke.getSampleCount(context, stored) : 0;
  if (stored && (sampleCount == 0 || sampleCount > kMaxStoredSamples)) {
    services(context)->memory->reportError(context, QE_LIMIT_EXCEEDED, "a stroke holds 1 to %u samples",
                                           kMaxStoredSamples);
    if (stored != item) services(context)->types->discardObject(context, stored);
    stored = nullptr;
  }
  if (stored) {
    uint8_t previousOwned = 0;
    void* previous = itemMethods(stored)->replaceFormat(context, stored, registered, 0, &previousOwned);
    if (previousOwned && previous != registered) drop(context, previous);
  }
  if (!stored) {
    announceFailure(nullptr);
    announceResult(0, ink->rawStrokeCount, ink->itemCount);
  } else {
    notifyBefore(ink, [&](const ListenerEntry& e) {
      if (e.table->preAddStroke) e.table->preAddStroke(context, e.listener, ink, stored);
    });
    const uint32_t r = ink->rawStrokeCount, c = ink->itemCount;
    const InkSegment whole = wholeStrokeRange(r, sampleCount);
    bool ok = addInterval(context, &ink->activeIntervals, fromOf(whole), toOf(whole));
    bool rawAdded = false;
    if (ok && growArray(context, ink->rawStrokes, ink->rawStrokeCapacity, r + 1) && hold(context, stored)) {
      ink->rawStrokes[ink->rawStrokeCount++] = {stored, c, sampleCount};
      rawAdded = true;
    }
    if (rawAdded && growArray(context, ink->items, ink->itemCapacity, c + 1) && hold(context, stored)) {
      ink->items[ink->itemCount++] = {stored, r, 0};
      static_cast<ItemBase*>(stored)->rawIndex = static_cast<int32_t>(r);
      result = 1;
    } else if (ok) {
      if (rawAdded) drop(context, ink->rawStrokes[--ink->rawStrokeCount].stroke);
      removeInterval(context, &ink->activeIntervals, ink, fromOf(whole), toOf(whole));
    }
    announceResult(result, r, c);
    if (result && tagIds)
      for (int32_t k = 0; k < tagIdCount; ++k) result = widenTag(context, ink, tagIds[k], r, sampleCount, result);
    if (!rawAdded && stored != item) services(context)->types->discardObject(context, stored);
  }
  if (tagIds)
    notifyAfter(ink, [&](const ListenerEntry& e) {
      if (e.table->postAddNewStroke)
        e.table->postAddNewStroke(context, e.listener, ink, result, stored, tagIds, tagIdCount);
    });
  if (result && storedOut) *storedOut = stored;
  Ink_endNotification(context, ink);
  drop(context, item);
  return result;
}

}  // namespace ink
