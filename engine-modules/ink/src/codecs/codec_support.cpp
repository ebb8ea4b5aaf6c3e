// What the ink codecs share: empty raw slots, the erase of what a stored active list does not name, and
// the runs of shown items that share one transform.
#include <cstring>

#include "codecs.h"
#include "ink_object.h"
#include "ink_store.h"

namespace ink {
namespace {

constexpr uint32_t kNotShown = 0xFFFFFFFFu;
constexpr double kIdentity[6] = {1, 0, 0, 0, 1, 0};

bool sameMatrix(const double* a, const double* b) {
  for (int k = 0; k < 6; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

const double* shownTransform(Context* context, const Ink* ink, uint32_t k) {
  const double* m = itemMethods(ink->items[k].item)->getTransform(context, ink->items[k].item);
  return m && !sameMatrix(m, kIdentity) ? m : nullptr;
}

}  // namespace

bool addEmptyRawSlot(Context* context, Ink* ink) {
  if (!growArray(context, ink->rawStrokes, ink->rawStrokeCapacity, ink->rawStrokeCount + 1)) return false;
  ink->rawStrokes[ink->rawStrokeCount++] = {nullptr, kNotShown, 0};
  return true;
}

bool addWholeInk(Context* context, const Ink* ink, IntervalList* out) {
  for (uint32_t r = 0; r < ink->rawStrokeCount; ++r) {
    if (!ink->rawStrokes[r].stroke) continue;
    const InkSegment whole = wholeStrokeRange(r, ink->rawStrokes[r].sampleCount);
    if (!addInterval(context, out, fromOf(whole), toOf(whole))) return false;
  }
  return true;
}

bool eraseUnlisted(Context* context, Ink* ink, const InkSegment* active, uint32_t count) {
  IntervalList erased;
  initIntervals(&erased);
  bool ok = addWholeInk(context, ink, &erased) && removeIntervals(context, &erased, ink, active, count);
  if (ok && erased.count) {
    const QeInkSegmentParameters block{ink, erased.segments, erased.count, 0};
    void* segment =
        hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
    ok = segment && Ink_eraseImpl(context, ink, segment, 1);
    drop(context, segment);
  }
  freeIntervals(context, &erased);
  return ok;
}

bool forEachTransformRun(Context* context, Ink* ink, TransformRunVisitor visit, void* user) {
  uint32_t k = 0;
  while (k < ink->itemCount) {
    const double* m = shownTransform(context, ink, k);
    if (!m) {
      ++k;
      continue;
    }
    double matrix[6];
    std::memcpy(matrix, m, sizeof matrix);
    IntervalList run;
    initIntervals(&run);
    bool ok = true;
    for (; ok && k < ink->itemCount; ++k) {
      const double* n = shownTransform(context, ink, k);
      if (!n) continue;
      if (!sameMatrix(matrix, n)) break;
      QeInkItemRange whole = {0, 0xFFFFFFFFu, 0, 0, 1, 1};
      InkSegment interval{};
      if (Ink_getItemInterval(context, ink, k, &whole, &interval))
        ok = addInterval(context, &run, fromOf(interval), toOf(interval)) != 0;
    }
    // An empty run would read as the end of a binary transform section.
    ok = ok && (!run.count || visit(user, run, matrix));
    freeIntervals(context, &run);
    if (!ok) return false;
  }
  return true;
}

}  // namespace ink
