// Interval objects: the abstract intervals type and the ink segment, a list of intervals of one ink.
#include "tables.h"

namespace ink {
namespace {

// ---- QE_InkIntervals (3105), abstract

int32_t intervalsConstruct(Context* context, void* object) {
  return constructBase(context, object, QE_UserObjectBase) ? 1 : 0;
}
void intervalsDestroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }
uint32_t intervalsSize() { return sizeof(QeObjectHeader); }
const QeConstructorTable kIntervalsConstructors = {intervalsConstruct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kIntervalsMethods = {intervalsDestroy, descriptorAt(kIntervalsIndex)};

// ---- QE_InkSegment (3106)

Segment* segmentOf(void* object) { return static_cast<Segment*>(object); }

void* getInk(Context*, const void* object) { return static_cast<const Segment*>(object)->ink; }

const InkSegment* getSegments(Context*, const void* object, const InkSegment** out, uint32_t* count) {
  const auto* segment = static_cast<const Segment*>(object);
  if (out) *out = segment->ranges;
  if (count) *count = segment->count;
  return segment->ranges;
}

void* toSegment(Context*, void* object, uint8_t* isNew) {
  if (isNew) *isNew = 0;
  return object;
}

void dropInkReference(Context* context, void* object) {
  Segment* segment = segmentOf(object);
  if (!segment->ownsInk) return;
  drop(context, segment->ink);
  segment->ownsInk = 0;
}

int32_t takeInkReference(Context* context, void* object) {
  Segment* segment = segmentOf(object);
  if (segment->ownsInk) return 1;
  if (!segment->ink || hold(context, segment->ink) != segment->ink) return 0;
  segment->ownsInk = 1;
  return 1;
}

int32_t setInkIfNone(Context*, void* object, void* ink) {
  if (!segmentOf(object)->ink) segmentOf(object)->ink = ink;
  return 1;
}

bool constructFrom(Context* context, Segment* segment, const QeInkSegmentParameters& block) {
  if (!intervalsConstruct(context, segment)) return false;
  segment->ink = nullptr;
  segment->ownsInk = 0;
  segment->ranges = nullptr;
  segment->count = 0;
  if (block.ink) {
    if (!hold(context, block.ink)) {
      intervalsDestroy(context, segment);
      return false;
    }
    segment->ink = block.ink;
    segment->ownsInk = 1;
  }
  if (block.count == 0) return true;
  if (block.adopt) {
    segment->ranges = const_cast<InkSegment*>(block.segments);
  } else {
    segment->ranges = static_cast<InkSegment*>(
        services(context)->memory->allocateArray(context, sizeof(InkSegment), block.count));
    if (!segment->ranges) {
      dropInkReference(context, segment);
      intervalsDestroy(context, segment);
      return false;
    }
    std::memcpy(segment->ranges, block.segments, sizeof(InkSegment) * block.count);
  }
  segment->count = block.count;
  return true;
}

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (!parameters || size != static_cast<int32_t>(sizeof(QeInkSegmentParameters))) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto& block = *static_cast<const QeInkSegmentParameters*>(parameters);
  if (block.count && !block.segments) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return constructFrom(context, segmentOf(object), block) ? 1 : 0;
}

int32_t copy(Context* context, void* object, const void* from) {
  const auto* source = static_cast<const Segment*>(from);
  const QeInkSegmentParameters block = {source->ink, source->ranges, source->count, 0};
  return constructFrom(context, segmentOf(object), block) ? 1 : 0;
}

void destroy(Context* context, void* object) {
  dropInkReference(context, object);
  release(context, segmentOf(object)->ranges);
  segmentOf(object)->ranges = nullptr;
  intervalsDestroy(context, object);
}

uint32_t instanceSize() { return sizeof(Segment); }
const QeConstructorTable kConstructors = {nullptr, copy, construct, nullptr};
const IntervalsMethods kMethods = {destroy,          descriptorAt(kSegmentIndex), getInk,      getSegments,
                                   toSegment,        dropInkReference,            takeInkReference, setInkIfNone};

}  // namespace

static const void* intervalsInterface(Context*, int32_t id) { return id == QE_IPrintable ? &kInkPrintable : nullptr; }
const QeClassRecord kIntervalsClass = {intervalsSize, &kIntervalsMethods, &kIntervalsConstructors,
                                       intervalsInterface, nullptr,       nullptr};
const QeClassRecord kSegmentClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace ink
