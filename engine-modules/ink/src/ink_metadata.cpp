// The ink's selection filter, its stroke formats and the resolution of its X coordinates.
#include "ink_store.h"

namespace ink {
namespace {

void clearFilter(Context* context, Ink* ink) {
  if (ink->selectionFilter == &ink->activeIntervals) return;
  freeIntervals(context, ink->selectionFilter);
  release(context, ink->selectionFilter);
  ink->selectionFilter = &ink->activeIntervals;
}

}  // namespace

// The filter is a copy of the intervals: later changes of the object do not reach it.
int32_t Ink_setSelectionFilterImpl(Context* context, Ink* ink, void* intervals) {
  const InkSegment* segments = nullptr;
  uint32_t count = 0;
  if (intervals) methodsOf<IntervalsMethods>(intervals)->getSegments(context, intervals, &segments, &count);
  if (count == 0) {
    clearFilter(context, ink);
    return 1;
  }
  IntervalList* filter = ink->selectionFilter;
  if (filter == &ink->activeIntervals) {
    filter = static_cast<IntervalList*>(allocate(context, sizeof(IntervalList)));
    if (!filter) {
      clearFilter(context, ink);
      return 0;
    }
    initIntervals(filter);
    ink->selectionFilter = filter;
  } else {
    filter->count = 0;
  }
  if (!addIntervals(context, filter, segments, count)) {
    clearFilter(context, ink);
    return 0;
  }
  return 1;
}

void* Ink_registerInkStrokeFormatImpl(Context* context, Ink* ink, void* format) {
  auto* registry = static_cast<FormatRegistry*>(ink->formatRegistry);
  uint8_t flags[2];
  return methodsOf<FormatRegistryMethods>(registry)->registerFormat(context, registry, static_cast<StrokeFormat*>(format),
                                                                   flags);
}

int32_t Ink_getXUnitsPerInch(Context* context, Ink* ink, float* out) {
  if (ink->itemCount == 0) return 0;
  void* item = hold(context, ink->items[0].item);
  if (!item) return 0;
  // A value that cannot be derived is an answer, not an error: the caller's error stays as it was.
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  int32_t result = 0;
  auto* format = static_cast<StrokeFormat*>(itemMethods(item)->stroke.getFormat(context, item, nullptr));
  uint32_t channel = 0;
  const char* unit = nullptr;
  if (format && formatMethods(format)->lookupChannelByKind(context, format, QE_CHANNEL_X, &channel))
    unit = kChunkMethods.getUnit(context, format->channels[channel]);
  QeMeasurement channelUnit, inch;
  double factor = 0;
  if (unit && units(context)->parse(context, &channelUnit, unit) && units(context)->parse(context, &inch, "in") &&
      units(context)->convert(context, &channelUnit, &inch, &factor) && factor != 0) {
    if (out) *out = static_cast<float>(1.0 / factor);
    result = 1;
  }
  services(context)->memory->exchangeError(context, saved);
  drop(context, item);
  return result;
}

}  // namespace ink
