// Change and action records of the ink's history: initialising, releasing, building by hand and comparing.
#include "change_log.h"
#include "qe/json.h"

namespace ink {
namespace {

bool segmentsEqual(Context* context, void* a, void* b) {
  if (!a || !b) return a == b;
  const InkSegment *ra = nullptr, *rb = nullptr;
  uint32_t na = 0, nb = 0;
  methodsOf<IntervalsMethods>(a)->getSegments(context, a, &ra, &na);
  methodsOf<IntervalsMethods>(b)->getSegments(context, b, &rb, &nb);
  const void* inkA = methodsOf<IntervalsMethods>(a)->getInk(context, a);
  const void* inkB = methodsOf<IntervalsMethods>(b)->getInk(context, b);
  if (inkA != inkB || na != nb) return false;
  return na == 0 || std::memcmp(ra, rb, sizeof(InkSegment) * na) == 0;
}

bool sameTransformIndexes(const Array<TransformEntry>& a, const Array<TransformEntry>& b) {
  if (a.count != b.count) return false;
  for (uint32_t k = 0; k < a.count; ++k)
    if (a.items[k].strokeIndex != b.items[k].strokeIndex) return false;
  return true;
}

bool actionsMatch(Context* context, const Action& a, const Action& b) {
  if ((a.header.kind & 0xFF) != (b.header.kind & 0xFF)) return false;
  switch (a.header.kind & 0xFF) {
    case kActionAddStroke:
    case kActionRemoveStroke:
      if (a.index != b.index) return false;
      if (!a.stroke || !b.stroke) return a.stroke == b.stroke;
      return items(context)->itemsEqual(context, a.stroke, b.stroke) != 0;
    case kActionErase:
    case kActionUnerase:
    case kActionChop:
      return segmentsEqual(context, a.segment, b.segment) && sameTransformIndexes(a.transforms, b.transforms);
    case kActionTransform:
      return segmentsEqual(context, a.segment, b.segment);
    case kActionAddTag:
    case kActionDeleteTag:
      return a.nameOwned == b.nameOwned && ((!a.name && !b.name) || sameText(a.name, b.name)) && a.id == b.id &&
             segmentsEqual(context, a.segment, b.segment) && a.category == b.category;
    case kActionUpdateTag:
      return a.id == b.id && a.flags == b.flags && segmentsEqual(context, a.newSegment, b.newSegment) &&
             segmentsEqual(context, a.oldSegment, b.oldSegment);
    case kActionSetNewTagId:
      return a.newId == b.newId && a.oldId == b.oldId;
    default:
      return true;
  }
}

}  // namespace

void releaseActionPayload(Context* context, Action* action, void*) {
  if (!action) return;
  const auto dropAll = [&](Array<DroppedStroke>& array) {
    for (uint32_t k = 0; k < array.count; ++k) drop(context, array.items[k].stroke);
    release(context, array.items);
    array = {};
  };
  drop(context, action->stroke);
  drop(context, action->segment);
  release(context, action->transforms.items);
  dropAll(action->strokes);
  release(context, action->positions.items);
  if (action->nameOwned) release(context, action->name);
  drop(context, action->data);
  drop(context, action->oldSegment);
  drop(context, action->newSegment);
  drop(context, action->oldData);
  drop(context, action->newData);
  drop(context, action->oldStroke);
  drop(context, action->newStroke);
  dropAll(action->origins);
  const uint16_t kind = action->header.kind;
  QeHistoryAction* next = action->header.next;
  std::memset(static_cast<void*>(action), 0, sizeof *action);
  action->header.kind = kind;
  action->header.next = next;
}

Action* newBuiltAction(Context* context, uint16_t kind) {
  auto* action = static_cast<Action*>(allocate(context, sizeof(Action)));
  if (action && !initAction(action, kind)) {
    release(context, action);
    return nullptr;
  }
  return action;
}

void appendBuilt(ChangeBuilder* builder, Action* action) {
  if (builder->tail)
    builder->tail->header.next = &action->header;
  else
    builder->change->actions = &action->header;
  builder->tail = action;
}

void* inklessSegmentOf(Context* context, const InkSegment* ranges, uint32_t count) {
  const QeInkSegmentParameters block = {nullptr, count ? ranges : nullptr, count, 0};
  return hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
}

void* inklessSegment(Context* context, void* source) {
  const InkSegment* ranges = nullptr;
  uint32_t count = 0;
  if (source) methodsOf<IntervalsMethods>(source)->getSegments(context, source, &ranges, &count);
  return inklessSegmentOf(context, ranges, count);
}

namespace {

int32_t appendTagAction(Context* context, ChangeBuilder* builder, uint16_t kind, int64_t id, const char* name,
                        void* segmentSource, void* data, int32_t category) {
  Action* action = newBuiltAction(context, kind);
  if (!action) return 0;
  action->id = id;
  action->category = category;
  action->name = name ? duplicateText(context, name) : nullptr;
  action->nameOwned = 1;
  action->segment = inklessSegment(context, segmentSource);
  if (!builder->skipData && data) action->data = hold(context, data);
  if ((name && !action->name) || !action->segment || (!builder->skipData && data && !action->data)) {
    releaseActionPayload(context, action, nullptr);
    release(context, action);
    return 0;
  }
  appendBuilt(builder, action);
  return 1;
}

}  // namespace

int32_t appendAddTagAction(Context* context, ChangeBuilder* builder, int64_t id, const char* name,
                           void* segmentSource, uintptr_t, void* data, int32_t category) {
  return appendTagAction(context, builder, kActionAddTag, id, name, segmentSource, data, category);
}

int32_t appendDeleteTagAction(Context* context, ChangeBuilder* builder, int64_t id, const char* name,
                              void* segmentSource, void* data, int32_t category) {
  if (!segmentSource) return 0;
  return appendTagAction(context, builder, kActionDeleteTag, id, name, segmentSource, data, category);
}

int32_t appendSetNextTagIdAction(Context* context, ChangeBuilder* builder, int64_t oldId, int64_t newId) {
  Action* action = newBuiltAction(context, kActionSetNewTagId);
  if (!action) return 0;
  action->oldId = oldId;
  action->newId = newId;
  appendBuilt(builder, action);
  return 1;
}

// Tag data is held by the actions themselves; the owner is a data store of the change's own, kept with it.
QeHistoryChange* createChangeSet(Context* context, void* owner) {
  auto* change = static_cast<QeHistoryChange*>(allocate(context, sizeof(QeHistoryChange)));
  if (!change) return nullptr;
  void* store = owner ? hold(context, owner) : hold(context, services(context)->types->createObject(context, QE_JsonDocument));
  if (!store) {
    release(context, change);
    return nullptr;
  }
  change->owner = reinterpret_cast<uintptr_t>(store);
  change->kind = kChangeSet;
  change->actions = nullptr;
  change->next = nullptr;
  return change;
}

void freeChange(Context* context, QeHistoryChange* change) {
  if (!change) return;
  void* owner = reinterpret_cast<void*>(change->owner);
  for (QeHistoryAction* at = change->actions; at;) {
    QeHistoryAction* next = at->next;
    releaseActionPayload(context, reinterpret_cast<Action*>(at), owner);
    release(context, at);
    at = next;
  }
  drop(context, owner);
  release(context, change);
}

int32_t changesEqual(Context* context, const QeHistoryChange* a, const QeHistoryChange* b) {
  if (!a || !b) return a == b;
  if (a->kind != b->kind) return 0;
  const QeHistoryAction *x = a->actions, *y = b->actions;
  for (; x && y; x = x->next, y = y->next)
    if (!actionsMatch(context, *reinterpret_cast<const Action*>(x), *reinterpret_cast<const Action*>(y))) return 0;
  return !x && !y;
}

}  // namespace ink
