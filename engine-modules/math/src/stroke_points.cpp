// Stroke point lists: all points of all strokes in one array, cut into strokes by their end indices;
// boxes and mean points over them.
#include <limits>

#include "tables.h"

namespace math {

void initStrokePointList(Context*, QeStrokePointList* list) { *list = {}; }

void freeStrokePointList(Context* context, QeStrokePointList* list) {
  release(context, list->points);
  release(context, list->strokeEnds);
}

// Stroke ends grow in steps of 8, points by 10 % in steps of 64; stroke ends first.
int32_t reserveStrokePointList(Context* context, QeStrokePointList* list, uint32_t points, uint32_t strokes) {
  const uint64_t ends = (uint64_t{strokes} + 7) / 8 * 8;
  if (list->strokeEndCapacity < ends) {
    if (ends > 0x7FFFFFFFu / sizeof(int32_t)) return 0;
    void* block = services(context)->memory->reallocateArray(context, list->strokeEnds, sizeof(int32_t),
                                                             static_cast<uint32_t>(ends));
    if (!block) return 0;
    list->strokeEnds = static_cast<int32_t*>(block);
    list->strokeEndCapacity = static_cast<uint32_t>(ends);
  }
  if (list->pointCapacity >= points) return 1;
  const uint64_t wanted = static_cast<uint64_t>(static_cast<double>(points) * 1.1);
  const uint64_t capacity = (wanted + 63) / 64 * 64;
  if (capacity > 0x7FFFFFFFu / sizeof(Qe2DPoint)) return 0;
  void* block =
      services(context)->memory->reallocateArray(context, list->points, sizeof(Qe2DPoint), static_cast<uint32_t>(capacity));
  if (!block) return 0;
  list->points = static_cast<Qe2DPoint*>(block);
  list->pointCapacity = static_cast<uint32_t>(capacity);
  return 1;
}

int32_t beginStroke(Context* context, QeStrokePointList* list) {
  if (!reserveStrokePointList(context, list, 0, static_cast<uint32_t>(list->strokeCount) + 1)) return 0;
  list->strokeEnds[list->strokeCount] = list->strokeCount ? list->strokeEnds[list->strokeCount - 1] : 0;
  ++list->strokeCount;
  return 1;
}

int32_t appendStrokePoint(Context* context, QeStrokePointList* list, Qe2DPoint point) {
  if (list->strokeCount == 0) {
    report(context, QE_INVALID_OPERATION);
    return 0;
  }
  const int32_t end = list->strokeEnds[list->strokeCount - 1];
  if (!reserveStrokePointList(context, list, static_cast<uint32_t>(end) + 1, 0)) return 0;
  list->points[end] = point;
  ++list->strokeEnds[list->strokeCount - 1];
  return 1;
}

int32_t appendStrokePoints(Context* context, QeStrokePointList* list, const Qe2DPoint* source, uint32_t n) {
  if (list->strokeCount == 0) {
    report(context, QE_INVALID_OPERATION);
    return 0;
  }
  const int32_t end = list->strokeEnds[list->strokeCount - 1];
  // A source inside the list's own array moves with it when the array grows.
  const Qe2DPoint* before = list->points;
  const bool own = source && before && source >= before && source < before + list->pointCapacity;
  const ptrdiff_t offset = own ? source - before : 0;
  if (!reserveStrokePointList(context, list, static_cast<uint32_t>(end) + n, 0)) return 0;
  if (own) source = list->points + offset;
  if (n && source != list->points + end) std::memmove(list->points + end, source, sizeof(Qe2DPoint) * n);
  list->strokeEnds[list->strokeCount - 1] = end + static_cast<int32_t>(n);
  return 1;
}

void clearStrokePointList(Context*, QeStrokePointList* list) { list->strokeCount = 0; }

Qe2DPoint* strokeFirstPoint(Context*, const QeStrokePointList* list, int32_t stroke) {
  return stroke == 0 ? list->points : list->points + list->strokeEnds[stroke - 1];
}

Qe2DPoint* strokePointOffset(Context*, const QeStrokePointList* list, int32_t stroke) {
  return list->points + list->strokeEnds[stroke];
}

void pointRangeBox(Context*, const QeStrokePointList*, const Qe2DPoint* begin, const Qe2DPoint* end, QeBoundingBox* out) {
  if (begin == end) {
    *out = {0, 0, 0, 0};
    return;
  }
  QeBoundingBox box = {begin->x, begin->y, begin->x, begin->y};
  for (const Qe2DPoint* p = begin + 1; p < end; ++p) {
    if (p->x < box.minX) box.minX = p->x;
    if (p->y < box.minY) box.minY = p->y;
    if (p->x >= box.maxX) box.maxX = p->x;
    if (p->y >= box.maxY) box.maxY = p->y;
  }
  *out = box;
}

void unionBox(Context*, QeBoundingBox* box, const QeBoundingBox* other) {
  if (other->minX < box->minX) box->minX = other->minX;
  if (other->minY < box->minY) box->minY = other->minY;
  if (other->maxX > box->maxX) box->maxX = other->maxX;
  if (other->maxY > box->maxY) box->maxY = other->maxY;
}

namespace {
const Qe2DPoint* meanOf(const Qe2DPoint* begin, const Qe2DPoint* end, Qe2DPoint* out) {
  *out = {0, 0};
  for (const Qe2DPoint* p = begin; p < end; ++p) {
    out->x += p->x;
    out->y += p->y;
  }
  const float n = static_cast<float>(static_cast<uint32_t>(end - begin));
  out->x /= n;
  out->y /= n;
  return end;
}
}  // namespace

const Qe2DPoint* strokeMeanPoint(Context* context, const QeStrokePointList* list, int32_t stroke, Qe2DPoint* out) {
  return meanOf(strokeFirstPoint(context, list, stroke), strokePointOffset(context, list, stroke), out);
}

const Qe2DPoint* strokeRunMeanPoint(Context* context, const QeStrokePointList* list, int32_t first, int32_t limit,
                                    Qe2DPoint* out) {
  return meanOf(strokeFirstPoint(context, list, first), strokePointOffset(context, list, limit - 1), out);
}

}  // namespace math
