// C API of intervals objects (QE_ZOreIntervals, 3127): the entries check their arguments and call the
// published interval operations.
#include "api.h"
#include "intervals.h"

namespace ink {
namespace {

struct IntervalsTarget {
  Target t;
  const IntervalsOps* ops = nullptr;
  explicit operator bool() const { return ops != nullptr; }
};
IntervalsTarget enter(_qeReference* engine, _qeReference* reference) {
  IntervalsTarget target;
  if (enterType(engine, reference, QE_InkIntervals, target.t)) {
    target.ops = moduleTable<IntervalsOps>(target.t.context, kSlotIntervals);
    if (!target.ops) report(target.t.context, QE_INVALID_OPERATION);
  }
  return target;
}

_qeReference* toSegment(_qeReference* engine, _qeReference* intervals) {
  IntervalsTarget target = enter(engine, intervals);
  if (!target) return nullptr;
  uint8_t made = 0;
  void* segment = methodsOf<IntervalsMethods>(target.t.object)->toSegment(target.t.context, target.t.object, &made);
  if (!segment) return nullptr;
  return made ? handOut(target.t.context, segment)
              : services(target.t.context)->references->newReference(target.t.context, segment, 0);
}

int32_t getIntervalCount(_qeReference* engine, _qeReference* intervals) {
  IntervalsTarget target = enter(engine, intervals);
  return target ? static_cast<int32_t>(target.ops->getIntervalCount(target.t.context, target.t.object)) : -1;
}

// The operation's own answer is the result: a failure is not reported as success.
int32_t getIntervalAt(_qeReference* engine, _qeReference* intervals, int32_t index, QeInkInterval* out) {
  IntervalsTarget target = enter(engine, intervals);
  if (!target) return 0;
  if (index < 0 || static_cast<uint32_t>(index) >= target.ops->getIntervalCount(target.t.context, target.t.object)) {
    report(target.t.context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  if (!out) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return target.ops->getIntervalAt(target.t.context, target.t.object, static_cast<uint32_t>(index), out) ? 1 : 0;
}

int32_t lookup(_qeReference* engine, _qeReference* intervals, const QeInkCursor* cursor, int32_t* index) {
  IntervalsTarget target = enter(engine, intervals);
  if (!target) return -1;
  if (!cursor || !index) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return -1;
  }
  uint32_t at = 0;
  const int32_t found = target.ops->lookup(target.t.context, target.t.object, cursor, &at);
  *index = static_cast<int32_t>(at);
  return found;
}

// Two intervals objects of the same ink can be compared; the out value tells whether they meet.
int32_t intersects(_qeReference* engine, _qeReference* intervals, _qeReference* otherReference, bool* out) {
  IntervalsTarget target = enter(engine, intervals);
  if (!target) return -1;
  Context* context = target.t.context;
  void* other = services(context)->references->resolveReference(context, otherReference);
  if (!other) return -1;
  if (!isA(context, other, QE_InkIntervals)) {
    report(context, QE_INVALID_OPERATION);
    return -1;
  }
  if (!out) {
    report(context, QE_INVALID_USER_BUFFER);
    return -1;
  }
  const auto* methods = methodsOf<IntervalsMethods>(target.t.object);
  const bool comparable =
      methods->getInk(context, target.t.object) == methodsOf<IntervalsMethods>(other)->getInk(context, other);
  *out = comparable && target.ops->intersects(context, target.t.object, other);
  return comparable ? 1 : 0;
}

float getLength(_qeReference* engine, _qeReference* intervals) {
  IntervalsTarget target = enter(engine, intervals);
  return target ? target.ops->getLength(target.t.context, target.t.object) : -1.0f;
}

int32_t getExtent(_qeReference* engine, _qeReference* intervals, _qeExtent* out) {
  IntervalsTarget target = enter(engine, intervals);
  if (!target) return 0;
  if (!out) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return target.ops->getExtent(target.t.context, target.t.object, out) ? 1 : 0;
}

}  // namespace

const QeZOreIntervalsApi kIntervalsApi = {toSegment, getIntervalCount, getIntervalAt, lookup,
                                          intersects, getLength,        getExtent};

}  // namespace ink
