// Pasting ink from another ink (or intervals of one) so that this ink shows it as the source does: the raw
// strokes copied whole under new raw indexes, then the source's transforms, retained origins, erasures and
// tags rebuilt with this ink's own edits, all inside one bracket that listeners see as a reset and a value.
#include <algorithm>

#include "intervals.h"
#include "ink_store.h"

namespace ink {
namespace {

struct RawMap {
  uint32_t* sources = nullptr;  // ascending source raw indexes
  uint32_t count = 0;
  uint32_t capacity = 0;
  uint32_t firstNew = 0;
  bool insert(Context* context, uint32_t s) {
    uint32_t at = static_cast<uint32_t>(std::lower_bound(sources, sources + count, s) - sources);
    if (at < count && sources[at] == s) return true;
    if (!growArray(context, sources, capacity, count + 1)) return false;
    std::memmove(sources + at + 1, sources + at, sizeof(uint32_t) * (count - at));
    sources[at] = s;
    ++count;
    return true;
  }
  // The destination raw index of a source raw index: the new ones follow in ascending source order.
  uint32_t destination(uint32_t s) const {
    return firstNew + static_cast<uint32_t>(std::lower_bound(sources, sources + count, s) - sources);
  }
  void renumber(IntervalList* list) const {
    for (uint32_t k = 0; k < list->count; ++k) {
      list->segments[k].from.rawIndex = destination(list->segments[k].from.rawIndex);
      list->segments[k].to.rawIndex = destination(list->segments[k].to.rawIndex);
    }
  }
  void free(Context* context) {
    release(context, sources);
    sources = nullptr;
    count = capacity = 0;
  }
};

// A held segment object over a list (copied), for the edits that take intervals objects; let go with drop.
void* segmentOver(Context* context, Ink* ink, const IntervalList& list) {
  const QeInkSegmentParameters block = {ink, list.segments, list.count, 0};
  return hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
}
void discard(Context* context, void* object) { drop(context, object); }

// What the destination shows and lets be selected.
bool shownInk(Context* context, const Ink* ink, IntervalList* out) {
  out->count = 0;
  if (!appendIntervals(context, out, ink->activeIntervals.segments, ink->activeIntervals.count)) return false;
  if (ink->selectionFilter && ink->selectionFilter != &ink->activeIntervals)
    return intersectIntervals(context, out, ink->selectionFilter->segments, ink->selectionFilter->count) != 0;
  return true;
}

bool sameTransform(const double* a, const double* b) {
  for (int k = 0; k < 6; ++k)
    if (!(a[k] == b[k])) return false;
  return true;
}

// Moves the destination ink of a (source-numbered) list by the transform.
bool moveInk(Context* context, Ink* ink, const RawMap& map, IntervalList* list, const double* transform) {
  map.renumber(list);
  if (!normalizeIntervals(context, list)) return false;
  void* segment = segmentOver(context, ink, *list);
  if (!segment) return false;
  const bool ok = Ink_transformImpl(context, ink, segment, transform, 0) != 0;
  discard(context, segment);
  return ok;
}

bool insertRange(Context* context, RawMap* map, const Ink* source, uint32_t s) {
  if (!map->insert(context, s)) return false;
  if (s >= source->rawStrokeCount || !source->rawStrokes[s].stroke) return true;
  void* stroke = source->rawStrokes[s].stroke;
  const void* origins = nullptr;
  const uint32_t n = itemMethods(stroke)->getMapping(context, stroke, &origins);
  const auto* segments = static_cast<const InkSegment*>(origins);
  for (uint32_t k = 0; k < n; ++k)
    for (uint32_t r = segments[k].from.rawIndex; r <= segments[k].to.rawIndex; ++r)
      if (!map->insert(context, r)) return false;
  return true;
}

}  // namespace

int32_t Ink_pasteImpl(Context* context, Ink* ink, void* strokeSet, void* tagRunsOut) {
  // The source ink and what of it is pasted: an intervals object of an ink, or an ink.
  Ink* source = nullptr;
  const InkSegment* selected = nullptr;
  uint32_t selectedCount = 0;
  if (isA(context, strokeSet, QE_InkIntervals)) {
    source = static_cast<Ink*>(methodsOf<IntervalsMethods>(strokeSet)->getInk(context, strokeSet));
    methodsOf<IntervalsMethods>(strokeSet)->getSegments(context, strokeSet, &selected, &selectedCount);
  } else if (isA(context, strokeSet, QE_Ink)) {
    source = static_cast<Ink*>(strokeSet);
  }
  // Neither: there is no source selection to paste from.
  if (!source) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  // Nothing to paste: no bracket, no notification.
  if (selected ? countStrokes(selected, selectedCount) == 0 : source->itemCount == 0) return 1;

  Ink_beginNotification(context, ink);
  Ink_notifyReset(context, ink);
  IntervalList chosen, kept, run, destinationOrigins, sourceOrigins;
  for (IntervalList* l : {&chosen, &kept, &run, &destinationOrigins, &sourceOrigins}) initIntervals(l);
  RawMap map;
  map.firstNew = ink->rawStrokeCount;
  StrokeSlices ranges{};
  PasteTagRun* runs = nullptr;
  uint32_t runCount = 0, runCapacity = 0;
  IdSet tags{};
  bool ok = selected ? appendIntervals(context, &chosen, selected, selectedCount) != 0 : shownInk(context, source, &chosen);
  // The destination's content before the paste.
  IntervalList before;
  initIntervals(&before);
  ok = ok && shownInk(context, ink, &before);
  ok = ok && appendStrokeSlices(context, chosen.segments, chosen.count, &ranges);
  for (uint32_t k = 0; ok && k < ranges.count; ++k) ok = insertRange(context, &map, source, ranges.slices[k].stroke);

  // The selected raw strokes, copied whole; their origins noted on both sides.
  for (uint32_t k = 0; ok && k < ranges.count; ++k) {
    const uint32_t s = ranges.slices[k].stroke;
    const uint32_t d = map.destination(s);
    if (d < ink->rawStrokeCount && ink->rawStrokes[d].stroke) continue;
    if (s >= source->rawStrokeCount || !source->rawStrokes[s].stroke) continue;
    // Held while it is stored: a store that fails lets go of it again.
    void* copy = hold(context, items(context)->copyItem(context, source->rawStrokes[s].stroke, 1));
    ok = copy != nullptr;
    const void* origins = nullptr;
    const uint32_t n = ok ? itemMethods(copy)->getMapping(context, copy, &origins) : 0;
    if (ok && n) {
      auto* own = const_cast<InkSegment*>(static_cast<const InkSegment*>(origins));
      ok = addIntervals(context, &sourceOrigins, own, n);
      IntervalList renumbered;
      initIntervals(&renumbered);
      ok = ok && appendIntervals(context, &renumbered, own, n);
      map.renumber(&renumbered);
      if (ok) std::memcpy(own, renumbered.segments, sizeof(InkSegment) * n);
      ok = ok && addIntervals(context, &destinationOrigins, renumbered.segments, renumbered.count);
      freeIntervals(context, &renumbered);
    }
    if (ok) ok = Ink_restoreStrokes(context, ink, d, copy) != 0;
    drop(context, copy);
  }
  // The raw strokes the copies derive from.
  StrokeSlices originRanges{};
  ok = ok && appendStrokeSlices(context, sourceOrigins.segments, sourceOrigins.count, &originRanges);
  for (uint32_t k = 0; ok && k < originRanges.count; ++k) {
    const uint32_t s = originRanges.slices[k].stroke;
    const uint32_t d = map.destination(s);
    if (s >= source->rawStrokeCount || !source->rawStrokes[s].stroke) continue;
    if (d < ink->rawStrokeCount && ink->rawStrokes[d].stroke) continue;
    void* copy = hold(context, items(context)->copyItem(context, source->rawStrokes[s].stroke, 1));
    ok = copy && Ink_restoreStrokes(context, ink, d, copy);
    drop(context, copy);
  }
  release(context, originRanges.slices);

  // Retained pieces of the source behind the origins, moved as they are there: one move per transform.
  if (ok && source->pieceTree) {
    struct Group {
      double transform[6];
      IntervalList list;
    };
    Group* groups = nullptr;
    uint32_t groupCount = 0, groupCapacity = 0;
    Piece* stack[64];
    int depth = 0;
    Piece* node = source->pieceTree;
    while (ok && (node || depth)) {
      while (node && depth < 64) {
        stack[depth++] = node;
        node = node->left;
      }
      node = stack[--depth];
      const double* t = itemMethods(node->item)->getTransform(context, node->item);
      InkPosition from, to;
      std::memcpy(&from, &node->from, sizeof from);
      std::memcpy(&to, &node->to, sizeof to);
      if (t && intersectsInterval(sourceOrigins.segments, sourceOrigins.count, boundOf(from), boundOf(to)) &&
          !intersectsInterval(source->activeIntervals.segments, source->activeIntervals.count, boundOf(from), boundOf(to))) {
        uint32_t g = 0;
        while (g < groupCount && !sameTransform(groups[g].transform, t)) ++g;
        if (g == groupCount) {
          ok = growArray(context, groups, groupCapacity, groupCount + 1);
          if (ok) {
            std::memcpy(groups[g].transform, t, sizeof groups[g].transform);
            initIntervals(&groups[g].list);
            ++groupCount;
          }
        }
        ok = ok && addInterval(context, &groups[g].list, boundOf(from), boundOf(to));
      }
      node = node->right;
    }
    for (uint32_t g = 0; ok && g < groupCount; ++g) ok = moveInk(context, ink, map, &groups[g].list, groups[g].transform);
    for (uint32_t g = 0; g < groupCount; ++g) freeIntervals(context, &groups[g].list);
    release(context, groups);
  }
  // The origin ink stays as retained ink.
  if (ok && destinationOrigins.count) {
    ok = intersectIntervals(context, &destinationOrigins, ink->activeIntervals.segments, ink->activeIntervals.count);
    void* segment = ok ? segmentOver(context, ink, destinationOrigins) : nullptr;
    ok = segment && Ink_retainIntervalsImpl(context, ink, segment);
    discard(context, segment);
  }
  // What was not pasted goes: everything shown now but the pasted intervals and the content from before.
  if (ok) {
    ok = appendIntervals(context, &kept, chosen.segments, chosen.count) != 0;
    map.renumber(&kept);
    ok = ok && normalizeIntervals(context, &kept) && addIntervals(context, &kept, before.segments, before.count);
    IntervalList away;
    initIntervals(&away);
    ok = ok && shownInk(context, ink, &away) && removeIntervals(context, &away, ink, kept.segments, kept.count);
    if (ok && away.count) {
      void* segment = segmentOver(context, ink, away);
      ok = segment && Ink_eraseImpl(context, ink, segment, 0);
      discard(context, segment);
    }
    freeIntervals(context, &away);
  }
  // The items' transforms, run by run of equal transforms, on what of them was pasted.
  const double* runTransform = nullptr;
  auto endRun = [&]() {
    if (!runTransform) return true;
    bool done = intersectIntervals(context, &run, chosen.segments, chosen.count) &&
                moveInk(context, ink, map, &run, runTransform);
    run.count = 0;
    runTransform = nullptr;
    return done;
  };
  for (uint32_t j = 0; ok && j < source->itemCount; ++j) {
    void* item = source->items[j].item;
    const double* t = itemMethods(item)->getTransform(context, item);
    if (!t) continue;
    if (runTransform && !sameTransform(runTransform, t)) ok = endRun();
    if (!ok) break;
    runTransform = t;
    QeInkItemRange whole = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
    InkSegment interval;
    if (Ink_getItemInterval(context, source, j, &whole, &interval))
      ok = addInterval(context, &run, fromOf(interval), toOf(interval)) != 0;
  }
  if (ok) ok = endRun();
  // The tags that touch the pasted ink, numbered anew in runs of consecutive source ids.
  if (ok) {
    void* selection = segmentOver(context, source, chosen);
    const TagQuery query = {-1, nullptr, selection, 2, kCategoryAny};
    ok = selection && kRangeIndexOps.queryTags(context, source->rangeIndex, &query, &tags);
    discard(context, selection);
  }
  for (uint32_t k = 0; ok && k < tags.count; ++k) {
    const int64_t id = tags.ids[k];
    if (runCount && id == runs[runCount - 1].sourceLast + 1) {
      ++runs[runCount - 1].sourceLast;
      continue;
    }
    const int64_t first = runCount ? runs[runCount - 1].destinationFirst + (runs[runCount - 1].sourceLast -
                                                                             runs[runCount - 1].sourceFirst + 1)
                                   : kRangeIndexOps.getNextTagId(context, ink->rangeIndex);
    ok = growArray(context, runs, runCapacity, runCount + 1);
    if (ok) runs[runCount++] = {id, id, first};
  }
  for (uint32_t k = 0; ok && k < tags.count; ++k) {
    const TagRecord* record = kRangeIndexOps.findTag(context, source->rangeIndex, tags.ids[k]);
    if (!record || !record->name) continue;
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    if (record->segment) intervalsOf(context, record->segment, &segments, &count);
    IntervalList list;
    initIntervals(&list);
    ok = appendIntervals(context, &list, segments, count) && intersectIntervals(context, &list, chosen.segments, chosen.count);
    map.renumber(&list);
    ok = ok && normalizeIntervals(context, &list);
    void* segment = ok ? segmentOver(context, ink, list) : nullptr;
    // The data object is shared with the source's tag.
    ok = segment && Ink_addTagImpl(context, ink, record->name, segment, record->data, nullptr, nullptr, -1,
                                   record->category) >= 0;
    discard(context, segment);
    freeIntervals(context, &list);
  }
  if (tagRunsOut && ok) {
    auto* out = static_cast<PasteTagRuns*>(tagRunsOut);
    out->runs = runs;
    out->count = runCount;
    runs = nullptr;
    out->strokes = map.sources;
    out->strokeCount = map.count;
    out->firstStroke = map.firstNew;
    map.sources = nullptr;
    map.count = map.capacity = 0;
  }
  release(context, runs);
  freeIdSet(context, &tags);
  release(context, ranges.slices);
  map.free(context);
  for (IntervalList* l : {&chosen, &kept, &run, &destinationOrigins, &sourceOrigins, &before}) freeIntervals(context, l);
  const int32_t result = ok ? 1 : 0;
  Ink_notifyValue(context, ink, result);
  Ink_endNotification(context, ink);
  return result;
}

}  // namespace ink
