// Undo, redo and replay of recorded changes: each action becomes a call of the ink's own editing operations.
#include "change_log.h"
#include "geometry.h"

namespace ink {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;

const InkMethods* m(Ink* ink) { return inkMethods(ink); }

// The item to put back for part `itemIndex` of the ink: raw strokes an erase dropped come back first, and a
// stroke whose transform went with the change gets it again.
void* restoreItem(Context* context, Ink* ink, uint32_t itemIndex, const StrokeSlice* range, void* data) {
  const auto* action = static_cast<const Action*>(data);
  const uint16_t kind = action ? action->header.kind : 0xFF;
  const uint32_t raw = range->stroke;
  if (kind == kActionErase && raw < ink->rawStrokeCount && !ink->rawStrokes[raw].stroke) {
    for (uint32_t k = 0; k < action->strokes.count; ++k) {
      const DroppedStroke& d = action->strokes.items[k];
      if (d.rawIndex != raw) continue;
      ink->rawStrokes[raw] = {hold(context, d.stroke), kNotShown, d.sampleCount};
      break;
    }
  }
  uint8_t created = 0;
  void* item = Ink_getItemForRange(context, ink, range, &created, nullptr);
  if (!item || !action || (kind != kActionErase && kind != kActionChop && kind != kActionUnerase)) return item;
  for (uint32_t k = 0; k < action->transforms.count; ++k) {
    const TransformEntry& t = action->transforms.items[k];
    if (t.strokeIndex != static_cast<int32_t>(itemIndex)) continue;
    void* moved = items(context)->transformItem(context, item, t.matrix, nullptr);
    // A view made for the call is not what the transformed one refers to.
    if (created && moved != item) services(context)->types->discardObject(context, item);
    return moved;
  }
  return item;
}

// A segment for the ink from a recorded one: the record itself, or with `rebase` one made on the ink.
void* segmentFor(Context* context, Ink* ink, void* recorded, int32_t rebase) {
  if (!recorded) return nullptr;
  if (!rebase) return hold(context, recorded);
  const InkSegment* ranges = nullptr;
  uint32_t count = 0;
  methodsOf<IntervalsMethods>(recorded)->getSegments(context, recorded, &ranges, &count);
  const QeInkSegmentParameters block = {ink, count ? ranges : nullptr, count, 0};
  return hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
}

const InkSegment* rangesOf(Context* context, void* segment, uint32_t* count) {
  const InkSegment* ranges = nullptr;
  *count = 0;
  if (segment) methodsOf<IntervalsMethods>(segment)->getSegments(context, segment, &ranges, count);
  return ranges;
}

int64_t translated(const TagIdMap* map, int64_t id) {
  if (!map) return id;
  for (uint32_t k = 0; k < map->input.count; ++k)
    if (map->input.items[k].from == id) return map->input.items[k].to;
  return id;
}

// A retained piece's item, by the first interval of a recorded segment; an empty segment fails the step.
int32_t updateOrigin(Context* context, Ink* ink, void* segment, void* stroke) {
  uint32_t count = 0;
  const InkSegment* ranges = rangesOf(context, segment, &count);
  if (!ranges || !count) return 0;
  return m(ink)->replaceStroke(context, ink, &ranges[0], stroke);
}

int32_t undoOne(Context* context, Ink* ink, Action* a) {
  switch (a->header.kind & 0xFF) {
    case kActionAddStroke:
      return a->index >= 0 && m(ink)->removeStroke(context, ink, static_cast<uint32_t>(a->index), a->stroke);
    case kActionErase:
      return m(ink)->unerase(context, ink, a->segment, restoreItem, a);
    case kActionChop: {
      const BoundList cuts = {a->positions.items, a->positions.count, a->positions.capacity};
      return m(ink)->unchop(context, ink, &cuts, a->segment, restoreItem, a);
    }
    case kActionTransform: {
      TransformMatrix inverse = {a->matrix[0], a->matrix[1], a->matrix[2], a->matrix[3], a->matrix[4], a->matrix[5]};
      // A singular matrix has no inverse: the step fails.
      if (!transforms(context)->invert(context, &inverse)) return 0;
      const double values[6] = {inverse.a, inverse.b, inverse.c, inverse.d, inverse.e, inverse.f};
      return m(ink)->transform(context, ink, a->segment, values, 1);
    }
    case kActionAddTag:
      return m(ink)->deleteTag(context, ink, a->id);
    case kActionUpdateTag:
      return m(ink)->updateTag(context, ink, a->id, a->oldSegment, nullptr, 1, a->oldData, 1);
    case kActionDeleteTag: {
      uint8_t first = 0, kept = 0;
      return m(ink)->addTag(context, ink, a->name, a->segment, a->data, &first, &kept, a->id,
                            static_cast<uint32_t>(a->category)) == a->id;
    }
    case kActionSetNewTagId: {
      if (a->newId == -1 || a->oldId == -1) return 0;
      if (kRangeIndexOps.getMaxTagId(context, ink->rangeIndex) < a->oldId)
        kRangeIndexOps.setNextTagId(context, ink->rangeIndex, a->oldId);
      return 1;
    }
    case kActionRemoveStroke:
      return a->index >= 0 && m(ink)->restoreStrokes(context, ink, static_cast<uint32_t>(a->index), a->stroke);
    case kActionMoveToOrigins: {
      uint32_t count = 0;
      const InkSegment* ranges = rangesOf(context, a->segment, &count);
      return m(ink)->restoreIntervals(context, ink, ranges, count);
    }
    case kActionRestoreFromOrigins:
      return m(ink)->retainIntervals(context, ink, a->segment);
    case kActionUpdateOrigin:
      return updateOrigin(context, ink, a->oldSegment, a->oldStroke);
    case kActionEraseOrigins: {
      const DroppedStrokes pieces = {a->origins.items, a->origins.count, a->origins.capacity};
      return a->segment && m(ink)->unreleaseRetained(context, ink, a->segment, &pieces);
    }
    default:  // an unerase cannot be undone
      return 0;
  }
}

}  // namespace

int32_t undoChange(Context* context, void* object, uint32_t* body) {
  auto* log = static_cast<ChangeLog*>(object);
  Ink* ink = static_cast<Ink*>(log->ink);
  if (!ink) return 0;
  log->recording = 0;
  QeHistoryChange* change = qeHistoryChangeOf(body);
  int32_t result = 1;
  // Last to first over a singly linked list.
  for (QeHistoryAction* done = nullptr; result && done != change->actions;) {
    QeHistoryAction* at = change->actions;
    while (at->next != done) at = at->next;
    result = undoOne(context, ink, reinterpret_cast<Action*>(at));
    done = at;
  }
  log->recording = 1;
  return result;
}

int32_t redoChange(Context* context, void* object, uint32_t* body) {
  auto* log = static_cast<ChangeLog*>(object);
  if (!log->ink) return 0;
  log->recording = 0;
  const int32_t result = replayActions(context, static_cast<Ink*>(log->ink), body, 0, nullptr, 0);
  log->recording = 1;
  return result;
}

int32_t replayActions(Context* context, Ink* ink, uint32_t* body, int32_t rebase, TagIdMap* map, uint8_t skipTags) {
  QeHistoryChange* change = qeHistoryChangeOf(body);
  int32_t result = 1;
  for (QeHistoryAction* at = change->actions; result && at; at = at->next) {
    auto* a = reinterpret_cast<Action*>(at);
    const uint16_t kind = a->header.kind & 0xFF;
    const bool tagAction = kind >= kActionAddTag && kind <= kActionSetNewTagId;
    if (skipTags && tagAction) continue;
    void* segment = segmentFor(context, ink, a->segment, kind == kActionUnerase ? 1 : rebase);
    if (a->segment && !segment) return 0;
    const int32_t retag = rebase ? 0 : 1;
    switch (kind) {
      case kActionAddStroke: {
        void* stroke = a->stroke;
        if (stroke && rebase) stroke = items(context)->copyItem(context, stroke, 1);
        result = (!a->stroke || stroke) && a->index >= 0 &&
                 m(ink)->restoreStrokes(context, ink, static_cast<uint32_t>(a->index), stroke);
        break;
      }
      case kActionErase: result = m(ink)->erase(context, ink, segment, retag); break;
      case kActionChop: result = m(ink)->chop(context, ink, segment, 0, retag); break;
      case kActionTransform: result = m(ink)->transform(context, ink, segment, a->matrix, retag); break;
      case kActionAddTag: {
        int64_t wanted = a->id;
        if (map) {
          wanted = -1;
          for (uint32_t k = 0; k < map->input.count; ++k)
            if (map->input.items[k].from == a->id) wanted = map->input.items[k].to;
        }
        uint8_t first = 0, kept = 0;
        const int64_t id = m(ink)->addTag(context, ink, a->name, segment, a->data, &first, &kept, wanted,
                                          static_cast<uint32_t>(a->category));
        if (!map) {
          result = id >= 0 && id == a->id;
        } else if (id < 0) {
          result = 0;
        } else if (id != a->id) {
          result = pushItem(context, map->output, TagIdPair{a->id, id});
        }
        break;
      }
      case kActionUpdateTag:
        result = m(ink)->updateTag(context, ink, translated(map, a->id), a->newSegment, nullptr, 1, a->newData, 1);
        break;
      case kActionDeleteTag: result = m(ink)->deleteTag(context, ink, translated(map, a->id)); break;
      case kActionSetNewTagId:
        if (a->oldId < 0 || a->newId < 0) {
          result = 0;
        } else if (kRangeIndexOps.getNextTagId(context, ink->rangeIndex) < a->newId) {
          result = m(ink)->reserveTagId(context, ink, a->newId, nullptr);
        }
        break;
      case kActionRemoveStroke:
        result = a->index >= 0 &&
                 m(ink)->removeStroke(context, ink, static_cast<uint32_t>(a->index), rebase ? nullptr : a->stroke);
        break;
      case kActionUnerase: result = m(ink)->unerase(context, ink, segment, restoreItem, a); break;
      case kActionMoveToOrigins: result = m(ink)->retainIntervals(context, ink, segment); break;
      case kActionUpdateOrigin: result = updateOrigin(context, ink, a->newSegment, a->newStroke); break;
      case kActionEraseOrigins: result = segment && m(ink)->releaseRetained(context, ink, segment, nullptr); break;
      case kActionRestoreFromOrigins: {
        uint32_t count = 0;
        const InkSegment* ranges = rangesOf(context, segment, &count);
        result = m(ink)->restoreIntervals(context, ink, ranges, count);
        break;
      }
      default: result = 0; break;
    }
    drop(context, segment);
  }
  return result;
}

int32_t applyChange(Context* context, ChangeLog* log, QeHistoryChange* change, TagIdMap* map, uint8_t skipTags) {
  if (!change) return 0;
  const QeHistoryServices* history = services(context)->history;
  // The replayed edits are recorded as one change set, so that the applied change is undone as one entry.
  Ink* ink = static_cast<Ink*>(log->ink);
  if (!ink) return 0;
  history->beginGroup(context, log);
  log->recording = 1;
  m(ink)->notifyReset(context, ink);
  const int32_t result = replayActions(context, ink, &change->kind, 1, map, skipTags);
  m(ink)->notifyValue(context, ink, result);
  log->recording = 1;
  history->endGroup(context, log, 0, 0);
  return result;
}

}  // namespace ink
