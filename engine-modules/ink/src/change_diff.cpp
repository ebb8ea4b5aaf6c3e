// Change sets made by comparing a part of one ink with a part of another (their replay with rebase turns the
// first into the second), and the check whether a change set applies to an ink.
#include <cmath>

#include "change_log.h"

namespace ink {
namespace {

using Matrix = double[6];  // x' = a x + b y + c, y' = d x + e y + f

bool sameMatrix(const double* a, const double* b) {
  for (int k = 0; k < 6; ++k)
    if (!(a[k] == b[k])) return false;
  return true;
}

// out = s after the inverse of t; false when t has no inverse.
bool difference(const double* s, const double* t, double* out) {
  const double det = t[0] * t[4] - t[1] * t[3];
  if (!(det != 0) || !std::isfinite(det)) return false;
  const double ia = t[4] / det, ib = -t[1] / det, id = -t[3] / det, ie = t[0] / det;
  const double ic = -(ia * t[2] + ib * t[5]), iff = -(id * t[2] + ie * t[5]);
  out[0] = s[0] * ia + s[1] * id;
  out[1] = s[0] * ib + s[1] * ie;
  out[2] = s[0] * ic + s[1] * iff + s[2];
  out[3] = s[3] * ia + s[4] * id;
  out[4] = s[3] * ib + s[4] * ie;
  out[5] = s[3] * ic + s[4] * iff + s[5];
  return true;
}

const double kIdentity[6] = {1, 0, 0, 0, 1, 0};

uint32_t samplesOf(const Ink* ink, uint32_t stroke) {
  return stroke < ink->rawStrokeCount ? ink->rawStrokes[stroke].sampleCount : kMaxStoredSamples;
}

InkSegment strokeRange(const Ink* ink, uint32_t stroke) {
  const uint32_t n = samplesOf(ink, stroke);
  return wholeStrokeRange(stroke, n ? n : kMaxStoredSamples);
}

// A list that frees itself.
struct List {
  Context* context;
  IntervalList list;
  explicit List(Context* c) : context(c) { initIntervals(&list); }
  ~List() { freeIntervals(context, &list); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
};

// The region of an ink: its live ink, or the segment of one of its tags.
bool regionOf(Context* context, Ink* ink, int64_t tagId, IntervalList* out, void** tagSegment) {
  *tagSegment = nullptr;
  if (tagId < 0) return appendIntervals(context, out, ink->activeIntervals.segments, ink->activeIntervals.count) != 0;
  TagRecord* record = kRangeIndexOps.findTag(context, ink->rangeIndex, tagId);
  if (!record) return false;
  *tagSegment = record->segment;
  const InkSegment* ranges = nullptr;
  uint32_t count = 0;
  intervalsOf(context, record->segment, &ranges, &count);
  return appendIntervals(context, out, ranges, count) != 0;
}

bool present(const Ink* ink, uint32_t i, const IntervalList* region, bool regional) {
  if (i >= ink->rawStrokeCount || !ink->rawStrokes[i].stroke) return false;
  if (!regional) return true;
  const InkSegment whole = strokeRange(ink, i);
  return intersectsInterval(region->segments, region->count, fromOf(whole), toOf(whole)) != 0;
}

bool appendStrokeAction(Context* context, ChangeBuilder* b, uint16_t kind, int32_t index, void* stroke) {
  Action* action = newBuiltAction(context, kind);
  if (!action) return false;
  action->index = index;
  if (stroke) {
    // An addition carries a copy of its own; a removal the target's stroke itself.
    void* held = kind == kActionAddStroke ? items(context)->copyItem(context, stroke, 1) : stroke;
    action->stroke = hold(context, held);
    if (!action->stroke) {
      release(context, action);
      return false;
    }
  }
  appendBuilt(b, action);
  return true;
}

// The item index of the item that shows a slice, or -1.
int32_t pieceIndex(Context* context, Ink* ink, const StrokeSlice& slice) {
  uint8_t created = 0;
  int32_t index = -1;
  void* item = Ink_getItemForRange(context, ink, &slice, &created, &index);
  if (item && created) services(context)->types->discardObject(context, item);
  return index;
}

const double* transformOfSlice(Context* context, Ink* ink, const StrokeSlice& slice, double* out) {
  uint8_t created = 0;
  void* item = Ink_getItemForRange(context, ink, &slice, &created, nullptr);
  std::memcpy(out, kIdentity, sizeof kIdentity);
  if (!item) return nullptr;
  if (const double* t = itemMethods(item)->getTransform(context, item)) std::memcpy(out, t, sizeof kIdentity);
  if (created) services(context)->types->discardObject(context, item);
  return out;
}

// An erase or unerase action over `set` on `ink`, with the transforms of its pieces.
bool appendPiecesAction(Context* context, ChangeBuilder* b, uint16_t kind, Ink* ink, const IntervalList& set) {
  Action* action = newBuiltAction(context, kind);
  if (!action) return false;
  bool ok = (action->segment = inklessSegmentOf(context, set.segments, set.count)) != nullptr;
  StrokeSlices slices{};
  ok = ok && appendStrokeSlices(context, set.segments, set.count, &slices);
  for (uint32_t k = 0; ok && k < slices.count; ++k) {
    double t[6];
    uint8_t created = 0;
    void* item = Ink_getItemForRange(context, ink, &slices.slices[k], &created, nullptr);
    const double* own = item ? itemMethods(item)->getTransform(context, item) : nullptr;
    if (own) std::memcpy(t, own, sizeof t);
    if (item && created) services(context)->types->discardObject(context, item);
    if (!own) continue;
    TransformEntry entry{pieceIndex(context, ink, slices.slices[k]), {}};
    if (entry.strokeIndex < 0) entry.strokeIndex = static_cast<int32_t>(k);
    std::memcpy(entry.matrix, t, sizeof t);
    ok = pushItem(context, action->transforms, entry);
  }
  release(context, slices.slices);
  if (!ok) {
    releaseActionPayload(context, action, nullptr);
    release(context, action);
    return false;
  }
  appendBuilt(b, action);
  return true;
}

struct Group {
  IntervalList intervals;
  double matrix[6];
  uint8_t partial;
};

// A bound strictly inside its stroke: not at its start, not at a sample's end mark.
bool insideStroke(Bound b) { return !(pointOf(b) == 0 && (fractionOf(b) == 0 || fractionOf(b) == 255)) && fractionOf(b) != 255; }

// A partial piece stays in its group only where an edge of the source region cuts it.
bool trim(Context* context, Group& g, const IntervalList& rs, const Ink* source) {
  List copy(context);
  if (!appendIntervals(context, &copy.list, g.intervals.segments, g.intervals.count)) return false;
  for (uint32_t k = 0; k < copy.list.count; ++k) {
    const Bound from = fromOf(copy.list.segments[k]), to = toOf(copy.list.segments[k]);
    const bool oneStroke = strokeOf(from) == strokeOf(to);
    if (oneStroke && pointOf(from) == pointOf(to) && fractionOf(from) == fractionOf(to)) continue;
    uint32_t at = 0;
    if (insideStroke(from) && findInterval(rs.segments, rs.count, from, &at) &&
        fromOf(rs.segments[at]) < from && from < toOf(rs.segments[at])) {
      Bound x = to;
      if (!oneStroke) {
        const uint32_t n = samplesOf(source, strokeOf(from));
        x = makeBound(strokeOf(from), (n >= kMaxStoredSamples ? 32767 : n - 1), 255, QE_INK_END_INCLUSIVE);
      }
      if (!removeInterval(context, &g.intervals, source, from, x)) return false;
    }
    if (insideStroke(to) && findInterval(rs.segments, rs.count, to, &at) && fromOf(rs.segments[at]) < to &&
        to < toOf(rs.segments[at])) {
      Bound y = from;
      if (!oneStroke) {
        const uint32_t n = samplesOf(source, strokeOf(to));
        y = makeBound(strokeOf(to), 0, n == 1 ? 255 : 0, QE_INK_START_INCLUSIVE);
      }
      if (!removeInterval(context, &g.intervals, source, y, to)) return false;
    }
  }
  return true;
}

// Cuts the list at the bounds of the ink's items.
bool cutAtItems(Context* context, Ink* ink, IntervalList* list) {
  if (!ink->itemCount || !list->count) return true;
  List bounds(context);
  if (!reserveIntervals(context, &bounds.list, ink->itemCount)) return false;
  for (uint32_t k = 0; k < ink->itemCount; ++k) {
    QeInkItemRange whole = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
    InkSegment interval{};
    if (!Ink_getItemInterval(context, ink, k, &whole, &interval)) continue;
    if (!pushInterval(context, &bounds.list, fromOf(interval), toOf(interval))) return false;
  }
  BoundList cuts{};
  const bool ok = cutIntervals(context, list, bounds.list.segments, bounds.list.count, &cuts) != 0;
  release(context, cuts.bounds);
  return ok;
}

bool compareTransforms(Context* context, ChangeBuilder* b, Ink* target, Ink* source, const IntervalList& common,
                       const IntervalList& rs) {
  Group* groups = nullptr;
  uint32_t groupCount = 0, groupCapacity = 0;
  // The pieces: the common part cut at the bounds of every item of both inks, so that each piece lies in one
  // item of each.
  List cut(context);
  bool ok = appendIntervals(context, &cut.list, common.segments, common.count) &&
            cutAtItems(context, target, &cut.list) && cutAtItems(context, source, &cut.list);
  const IntervalList& pieceList = cut.list;
  const uint32_t pieces = ok ? countStrokes(pieceList.segments, pieceList.count) : 0;
  for (uint32_t k = 0; ok && k < pieces; ++k) {
    StrokeSlice slice;
    getStrokeSlice(pieceList.segments, pieceList.count, k, &slice);
    double t[6], s[6], d[6];
    transformOfSlice(context, target, slice, t);
    transformOfSlice(context, source, slice, s);
    if (sameMatrix(t, s)) continue;
    if (!difference(s, t, d)) {
      ok = false;
      break;
    }
    InkSegment interval;
    if (!getStrokeSliceInterval(pieceList.segments, pieceList.count, k, source, &interval)) continue;
    const InkSegment whole = strokeRange(source, slice.stroke);
    const uint8_t partial = !(fromOf(interval) == fromOf(whole) && toOf(interval) == toOf(whole));
    uint32_t g = 0;
    while (g < groupCount && !sameMatrix(groups[g].matrix, d)) ++g;
    if (g == groupCount) {
      if (!growArray(context, groups, groupCapacity, groupCount + 1)) {
        ok = false;
        break;
      }
      Group& fresh = groups[groupCount++];
      initIntervals(&fresh.intervals);
      std::memcpy(fresh.matrix, d, sizeof d);
      fresh.partial = 0;
    }
    groups[g].partial |= partial;
    ok = addInterval(context, &groups[g].intervals, fromOf(interval), toOf(interval)) != 0;
  }
  for (uint32_t g = 0; ok && g < groupCount; ++g) {
    if (groups[g].partial) ok = trim(context, groups[g], rs, source);
    if (!ok || !groups[g].intervals.count) continue;
    Action* action = newBuiltAction(context, kActionTransform);
    ok = action && (action->segment = inklessSegmentOf(context, groups[g].intervals.segments, groups[g].intervals.count));
    if (!ok) {
      if (action) release(context, action);
      break;
    }
    std::memcpy(action->matrix, groups[g].matrix, sizeof action->matrix);
    appendBuilt(b, action);
  }
  for (uint32_t g = 0; g < groupCount; ++g) freeIntervals(context, &groups[g].intervals);
  release(context, groups);
  return ok;
}

bool tagIds(Context* context, Ink* ink, void* regionSegment, IdSet* out) {
  const TagQuery query = {-1, nullptr, regionSegment, 2, kCategoryAny};
  return kRangeIndexOps.queryTags(context, ink->rangeIndex, &query, out) != 0;
}

bool contains(const IdSet& set, int64_t id) {
  uint32_t lo = 0, hi = set.count;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (set.ids[mid] < id) lo = mid + 1;
    else hi = mid;
  }
  return lo < set.count && set.ids[lo] == id;
}

// A tag's intervals, restricted to a region when there is one.
bool tagIntervals(Context* context, void* segment, const IntervalList* region, IntervalList* out) {
  const InkSegment* ranges = nullptr;
  uint32_t count = 0;
  intervalsOf(context, segment, &ranges, &count);
  if (!appendIntervals(context, out, ranges, count)) return false;
  return !region || intersectIntervals(context, out, region->segments, region->count);
}

bool appendUpdate(Context* context, ChangeBuilder* b, int64_t id, const IntervalList& oldList,
                  const IntervalList& newList, void* oldData, void* newData) {
  Action* action = newBuiltAction(context, kActionUpdateTag);
  if (!action) return false;
  action->id = id;
  action->flags = 1;
  action->oldSegment = inklessSegmentOf(context, oldList.segments, oldList.count);
  action->newSegment = inklessSegmentOf(context, newList.segments, newList.count);
  if (!b->skipData) {
    if (oldData) action->oldData = hold(context, oldData);
    if (newData) action->newData = hold(context, newData);
  }
  if (!action->oldSegment || !action->newSegment) {
    releaseActionPayload(context, action, nullptr);
    release(context, action);
    return false;
  }
  appendBuilt(b, action);
  return true;
}

bool compareTags(Context* context, ChangeBuilder* b, Ink* target, Ink* source, void* targetRegion,
                 void* sourceRegion, const IntervalList* sourceRegionList) {
  IdSet inTarget{}, inSource{};
  bool ok = tagIds(context, target, targetRegion, &inTarget) && tagIds(context, source, sourceRegion, &inSource);
  const auto segmentObject = [&](const IntervalList& list, Ink* ink) {
    const QeInkSegmentParameters block = {ink, list.segments, list.count, 0};
    return services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
  };
  const auto add = [&](TagRecord* s, int64_t id) {
    List list(context);
    if (!tagIntervals(context, s->segment, sourceRegionList, &list.list)) return false;
    void* seg = segmentObject(list.list, source);
    if (!seg) return false;
    hold(context, seg);
    const bool done = appendAddTagAction(context, b, id, s->name, seg, 0, s->data, static_cast<int32_t>(s->category));
    drop(context, seg);
    return done != 0;
  };
  const auto remove = [&](TagRecord* t, int64_t id) {
    return appendDeleteTagAction(context, b, id, t->name, t->segment, t->data, static_cast<int32_t>(t->category)) != 0;
  };
  for (uint32_t k = 0; ok && k < inSource.count; ++k) {
    const int64_t id = inSource.ids[k];
    TagRecord* s = kRangeIndexOps.findTag(context, source->rangeIndex, id);
    if (!s) continue;
    if (!contains(inTarget, id)) {
      ok = add(s, id);
      continue;
    }
    TagRecord* t = kRangeIndexOps.findTag(context, target->rangeIndex, id);
    if (!t) continue;
    if (t->category != s->category) {
      ok = remove(t, id) && add(s, id);
      continue;
    }
    List oldList(context), newList(context);
    ok = tagIntervals(context, t->segment, nullptr, &oldList.list) &&
         tagIntervals(context, s->segment, sourceRegionList, &newList.list);
    if (!ok) break;
    const bool segmentsDiffer = !intervalsEqual(oldList.list.segments, oldList.list.count, newList.list.segments,
                                                newList.list.count);
    const bool dataDiffer = !b->skipData && t->data != s->data;
    if (segmentsDiffer || dataDiffer) ok = appendUpdate(context, b, id, oldList.list, newList.list, t->data, s->data);
  }
  for (uint32_t k = 0; ok && k < inTarget.count; ++k) {
    const int64_t id = inTarget.ids[k];
    if (contains(inSource, id)) continue;
    if (TagRecord* t = kRangeIndexOps.findTag(context, target->rangeIndex, id)) ok = remove(t, id);
  }
  freeIdSet(context, &inTarget);
  freeIdSet(context, &inSource);
  if (!ok) return false;
  const int64_t targetNext = kRangeIndexOps.getNextTagId(context, target->rangeIndex);
  const int64_t sourceNext = kRangeIndexOps.getNextTagId(context, source->rangeIndex);
  return targetNext >= sourceNext || appendSetNextTagIdAction(context, b, targetNext, sourceNext);
}

bool compare(Context* context, ChangeBuilder* b, Ink* target, int64_t targetTag, Ink* source, int64_t sourceTag) {
  List rt(context), rs(context);
  void *targetRegion = nullptr, *sourceRegion = nullptr;
  if (!regionOf(context, target, targetTag, &rt.list, &targetRegion) ||
      !regionOf(context, source, sourceTag, &rs.list, &sourceRegion))
    return false;
  // Strokes at the same index are the same stroke.
  const uint32_t targetCount = target->rawStrokeCount, sourceCount = source->rawStrokeCount;
  for (uint32_t i = 0; i < targetCount; ++i) {
    const bool inTarget = present(target, i, &rt.list, targetTag >= 0);
    const bool inSource = present(source, i, &rs.list, sourceTag >= 0);
    const InkSegment whole = strokeRange(target, i);
    if (inTarget && !inSource) {
      if (!appendStrokeAction(context, b, kActionRemoveStroke, static_cast<int32_t>(i), target->rawStrokes[i].stroke) ||
          !removeInterval(context, &rt.list, target, fromOf(whole), toOf(whole)))
        return false;
    } else if (inSource && !inTarget) {
      const InkSegment sourceWhole = strokeRange(source, i);
      if (!appendStrokeAction(context, b, kActionAddStroke, static_cast<int32_t>(i), source->rawStrokes[i].stroke) ||
          !addInterval(context, &rt.list, fromOf(sourceWhole), toOf(sourceWhole)))
        return false;
    }
  }
  for (uint32_t i = targetCount; i < sourceCount; ++i) {
    void* stroke = source->rawStrokes[i].stroke;
    if (!appendStrokeAction(context, b, kActionAddStroke, static_cast<int32_t>(i), stroke)) return false;
    if (stroke) {
      const InkSegment whole = strokeRange(source, i);
      if (!addInterval(context, &rt.list, fromOf(whole), toOf(whole))) return false;
    }
  }
  List unerased(context), erased(context), common(context);
  bool ok = appendIntervals(context, &unerased.list, rs.list.segments, rs.list.count) &&
            removeIntervals(context, &unerased.list, source, rt.list.segments, rt.list.count) &&
            appendIntervals(context, &erased.list, rt.list.segments, rt.list.count) &&
            removeIntervals(context, &erased.list, target, rs.list.segments, rs.list.count) &&
            appendIntervals(context, &common.list, rt.list.segments, rt.list.count) &&
            intersectIntervals(context, &common.list, rs.list.segments, rs.list.count);
  if (ok && unerased.list.count) ok = appendPiecesAction(context, b, kActionUnerase, source, unerased.list);
  if (ok && erased.list.count) ok = appendPiecesAction(context, b, kActionErase, target, erased.list);
  ok = ok && compareTransforms(context, b, target, source, common.list, rs.list);
  ok = ok && compareTags(context, b, target, source, targetRegion, sourceRegion, sourceTag >= 0 ? &rs.list : nullptr);
  return ok;
}

bool strokeRangeOfAction(Context* context, const Action* a, InkSegment* out) {
  if (!a->stroke || a->index < 0) return false;
  void* item = a->stroke;
  const uint32_t n = itemMethods(item)->stroke.getSampleCount(context, item);
  *out = wholeStrokeRange(static_cast<uint32_t>(a->index), n ? n : kMaxStoredSamples);
  return true;
}

}  // namespace

QeHistoryChange* createDiffChange(Context* context, Ink* target, int64_t targetTag, Ink* source, int64_t sourceTag,
                                  uint8_t skipData) {
  if (!target || !source) return nullptr;
  if (targetTag >= 0 && !kRangeIndexOps.findTag(context, target->rangeIndex, targetTag)) {
    report(context, QE_INVALID_STATE);
    return nullptr;
  }
  QeHistoryChange* change = createChangeSet(context, nullptr);
  if (!change) return nullptr;
  ChangeBuilder builder{change, nullptr, target, source, skipData};
  if (compare(context, &builder, target, targetTag, source, sourceTag)) return change;
  freeChange(context, change);
  return nullptr;
}

int32_t checkChange(Context* context, Ink* ink, const QeHistoryChange* change, uint8_t* ok, uint8_t* tagsTouched,
                    Ink* other, uint8_t skipTags) {
  if (tagsTouched) *tagsTouched = 0;
  if (!ink || !change) {
    if (ok) *ok = 0;
    return 1;
  }
  bool good = true;
  // Tags of ink that the other ink lacks must exist there by id.
  if (other) {
    List extra(context);
    if (!appendIntervals(context, &extra.list, ink->activeIntervals.segments, ink->activeIntervals.count) ||
        !removeIntervals(context, &extra.list, ink, other->activeIntervals.segments, other->activeIntervals.count))
      return 0;
    IdSet ids{};
    if (extra.list.count &&
        !kRangeIndexOps.collectOverlappingTags(context, ink->rangeIndex, extra.list.segments, extra.list.count, &ids))
      return 0;
    for (uint32_t k = 0; good && k < ids.count; ++k)
      good = kRangeIndexOps.findTag(context, other->rangeIndex, ids.ids[k]) != nullptr;
    freeIdSet(context, &ids);
  }
  List live(context);
  if (!appendIntervals(context, &live.list, ink->activeIntervals.segments, ink->activeIntervals.count)) return 0;
  const uint32_t slots = ink->rawStrokeCount;
  uint8_t* occupied = nullptr;
  if (slots) {
    occupied = static_cast<uint8_t*>(allocate(context, slots));
    if (!occupied) return 0;
    for (uint32_t k = 0; k < slots; ++k) occupied[k] = ink->rawStrokes[k].stroke ? 1 : 0;
  }
  int32_t result = 1;
  for (const QeHistoryAction* at = change->actions; good && result && at; at = at->next) {
    const auto* a = reinterpret_cast<const Action*>(at);
    const uint16_t kind = a->header.kind & 0xFF;
    const bool tagKind = kind >= kActionAddTag && kind <= kActionDeleteTag;
    if (skipTags && tagKind) continue;
    uint32_t n = 0;
    const InkSegment* ranges = nullptr;
    switch (kind) {
      case kActionAddStroke: {
        if (a->index < 0 || (static_cast<uint32_t>(a->index) < slots && ink->rawStrokes[a->index].stroke)) {
          good = false;
          break;
        }
        InkSegment whole;
        if (strokeRangeOfAction(context, a, &whole)) result = addInterval(context, &live.list, fromOf(whole), toOf(whole));
        break;
      }
      case kActionErase:
        if (a->segment) intervalsOf(context, a->segment, &ranges, &n);
        result = !n || removeIntervals(context, &live.list, ink, ranges, n);
        break;
      case kActionChop: {
        BoundList cuts{};
        IntervalList points;
        initIntervals(&points);
        bool fine = reserveIntervals(context, &points, a->positions.count) != 0;
        for (uint32_t k = 0; fine && k < a->positions.count; ++k)
          fine = pushInterval(context, &points, a->positions.items[k], a->positions.items[k]) != 0;
        fine = fine && (!points.count || cutIntervals(context, &live.list, points.segments, points.count, &cuts));
        release(context, cuts.bounds);
        freeIntervals(context, &points);
        result = fine;
        break;
      }
      case kActionTransform:
      case kActionSetNewTagId: break;
      case kActionAddTag:
        if (a->segment) intervalsOf(context, a->segment, &ranges, &n);
        if (n && !containsIntervals(live.list.segments, live.list.count, ranges, n)) good = false;
        if (good && tagsTouched && a->id >= 0 && kRangeIndexOps.findTag(context, ink->rangeIndex, a->id))
          *tagsTouched = 1;
        break;
      case kActionUpdateTag:
        if (!kRangeIndexOps.findTag(context, ink->rangeIndex, a->id)) {
          good = false;
          break;
        }
        if (a->newSegment) intervalsOf(context, a->newSegment, &ranges, &n);
        if (n && !containsIntervals(live.list.segments, live.list.count, ranges, n)) good = false;
        break;
      case kActionDeleteTag: good = kRangeIndexOps.findTag(context, ink->rangeIndex, a->id) != nullptr; break;
      case kActionRemoveStroke: {
        // A slot beyond the table is empty: nothing to remove there.
        if (a->index < 0 || static_cast<uint32_t>(a->index) >= slots || !occupied[a->index]) {
          good = false;
          break;
        }
        const InkSegment whole = strokeRange(ink, static_cast<uint32_t>(a->index));
        result = removeInterval(context, &live.list, ink, fromOf(whole), toOf(whole));
        occupied[a->index] = 0;
        break;
      }
      case kActionUnerase:
        if (a->segment) intervalsOf(context, a->segment, &ranges, &n);
        result = !n || addIntervals(context, &live.list, ranges, n);
        break;
      default:
        result = 0;
        break;
    }
  }
  release(context, occupied);
  if (ok) *ok = good ? 1 : 0;
  return result;
}

}  // namespace ink

namespace ink {

// The ink's words 42-44: a change set from this ink to another (or a part of itself), its check against this
// ink, and its application (recorded as one history entry when the ink has a log).
QeHistoryChange* Ink_createDiffChange(Context* context, Ink* ink, int64_t tagId, Ink* other, int64_t otherTagId) {
  return createDiffChange(context, ink, tagId, other ? other : ink, otherTagId, 1);
}

int32_t Ink_checkChange(Context* context, Ink* ink, const QeHistoryChange* change, uint8_t* ok, uint8_t* tagsTouched,
                        Ink* other, uint8_t skipTags) {
  if (!change) {
    if (ok) *ok = 1;
    if (tagsTouched) *tagsTouched = 0;
    return 1;
  }
  return checkChange(context, ink, change, ok, tagsTouched, other, skipTags);
}

int32_t Ink_applyChange(Context* context, Ink* ink, QeHistoryChange* change, TagIdMap* map, uint8_t skipTags) {
  if (!change) return 0;
  if (ink->changeLog) return applyChange(context, static_cast<ChangeLog*>(ink->changeLog), change, map, skipTags);
  return replayActions(context, ink, &change->kind, 1, map, skipTags);
}

}  // namespace ink
