// The band partitioner: sorts the strokes of an ink into rows two units high, keeps per row the union of the
// intervals of the strokes reaching it, groups rows into named bands, splits a crowded band at its widest gap
// and fills a selection with the ink of one band.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "band_partitioner.h"
#include "ink_store.h"
#include "intervals.h"

namespace ink {
namespace {

constexpr uint32_t kSplitStrokes = 2500;
constexpr uint32_t kMassStop = 749;
constexpr int64_t kMaxRowsPerStroke = 1048576;

struct RowNode {
  RowNode* next;
  int32_t row;
  float minY;
  float maxY;
  IntervalList intervals;
  uint32_t centreCount;
};

struct BandPartitioner {
  QeObjectHeader header;
  Ink* ink;  // held
  RowNode** buckets;
  uint32_t bucketCount;
  uint32_t nodeCount;
  uint32_t growLimit;
  QeInkBand* bands;
  uint32_t bandCount;
  uint32_t bandCapacity;
  uint32_t nameCounter;
  int32_t maxRow;
  float heightSum;
  uint32_t heightCount;
};

BandPartitioner* self(void* o) { return static_cast<BandPartitioner*>(o); }
const BandPartitioner* self(const void* o) { return static_cast<const BandPartitioner*>(o); }

uint32_t mix(int32_t row) {
  uint32_t h = static_cast<uint32_t>(row);
  h = (h ^ h >> 16) * 0x7FEB352Du;
  h = (h ^ h >> 15) * 0x846CA68Bu;
  return h ^ h >> 16;
}

RowNode* findRow(const BandPartitioner* p, int32_t row) {
  if (!p->bucketCount) return nullptr;
  for (RowNode* n = p->buckets[mix(row) & (p->bucketCount - 1)]; n; n = n->next)
    if (n->row == row) return n;
  return nullptr;
}

bool growBuckets(Context* c, BandPartitioner* p) {
  const uint32_t count = p->bucketCount ? p->bucketCount * 2 : 16;
  auto** buckets = static_cast<RowNode**>(services(c)->memory->allocateArray(c, sizeof(RowNode*), count));
  if (!buckets) return false;
  std::memset(buckets, 0, sizeof(RowNode*) * count);
  for (uint32_t b = 0; b < p->bucketCount; ++b) {
    for (RowNode* n = p->buckets[b]; n;) {
      RowNode* next = n->next;
      RowNode*& head = buckets[mix(n->row) & (count - 1)];
      n->next = head;
      head = n;
      n = next;
    }
  }
  release(c, p->buckets);
  p->buckets = buckets;
  p->bucketCount = count;
  p->growLimit = static_cast<uint32_t>(count * 0.75);
  return true;
}

RowNode* addRow(Context* c, BandPartitioner* p, int32_t row, float minY, float maxY) {
  if (!p->bucketCount && !growBuckets(c, p)) return nullptr;
  auto* n = static_cast<RowNode*>(allocate(c, sizeof(RowNode)));
  if (!n) return nullptr;
  n->row = row;
  n->minY = minY;
  n->maxY = maxY;
  initIntervals(&n->intervals);
  n->centreCount = 0;
  RowNode*& head = p->buckets[mix(row) & (p->bucketCount - 1)];
  n->next = head;
  head = n;
  // A failed growth keeps the node in the table as it is, and fails the update.
  if (++p->nodeCount > p->growLimit && !growBuckets(c, p)) return nullptr;
  return n;
}

// The row nodes from `from` to `to`, ascending.
bool rowsBetween(Context* c, const BandPartitioner* p, int64_t from, int64_t to, std::vector<RowNode*>* out) {
  out->clear();
  if (to - from + 1 <= static_cast<int64_t>(p->nodeCount)) {
    for (int64_t r = from; r <= to; ++r)
      if (RowNode* n = findRow(p, static_cast<int32_t>(r))) out->push_back(n);
    return true;
  }
  for (uint32_t b = 0; b < p->bucketCount; ++b)
    for (RowNode* n = p->buckets[b]; n; n = n->next)
      if (n->row >= from && n->row <= to) out->push_back(n);
  std::sort(out->begin(), out->end(), [](const RowNode* a, const RowNode* b) { return a->row < b->row; });
  (void)c;
  return true;
}

int32_t rowOf(float y) { return saturate<int32_t>(static_cast<double>(y * 0.5f)); }

uint32_t bandOf(const BandPartitioner* p, int32_t row) {
  if (p->bandCount == 1 || row < p->bands[1].startRow) return 0;
  uint32_t b = 1;
  while (b + 1 < p->bandCount && p->bands[b + 1].startRow <= row) ++b;
  return b;
}

int64_t lastRowOf(const BandPartitioner* p, uint32_t b) {
  return b + 1 < p->bandCount ? int64_t{p->bands[b + 1].startRow} - 1 : int64_t{p->maxRow};
}

void removeBand(BandPartitioner* p, uint32_t b) {
  std::memmove(p->bands + b, p->bands + b + 1, sizeof(QeInkBand) * (p->bandCount - b - 1));
  --p->bandCount;
}

bool countStroke(Context* c, BandPartitioner* p, void* item) {
  InkSegment interval{};
  if (!inkMethods(p->ink)->getStrokeInterval(c, p->ink, item, &interval)) return false;
  _qeExtent e{};
  items(c)->getItemExtent(c, item, &e);
  const int32_t lo = rowOf(e.yMin), hi = rowOf(e.yMax);
  const int32_t centre = saturate<int32_t>(static_cast<double>((e.yMin + e.yMax) * 0.5f * 0.5f));
  if (int64_t{hi} - lo >= kMaxRowsPerStroke) {
    report(c, QE_LIMIT_EXCEEDED);
    return false;
  }
  for (int64_t r = lo; r <= hi; ++r) {
    RowNode* n = findRow(p, static_cast<int32_t>(r));
    if (!n) {
      n = addRow(c, p, static_cast<int32_t>(r), e.yMin, e.yMax);
      if (!n) return false;
    } else {
      n->minY = std::min(n->minY, e.yMin);
      n->maxY = std::max(n->maxY, e.yMax);
    }
    if (!addIntervals(c, &n->intervals, &interval, 1)) return false;
    if (r == centre) ++n->centreCount;
  }
  const uint32_t low = bandOf(p, lo);
  while (hi >= lo && bandOf(p, hi) > low) {
    QeInkBand& absorbing = p->bands[low];
    absorbing.strokeCount += p->bands[low + 1].strokeCount;
    absorbing.cooldown = 0;
    removeBand(p, low + 1);
  }
  QeInkBand& home = p->bands[bandOf(p, centre)];
  ++home.strokeCount;
  if (home.cooldown >= 1 && home.cooldown <= 99) ++home.cooldown;
  if (lo < p->bands[0].startRow) p->bands[0].startRow = lo;
  if (hi > p->maxRow) p->maxRow = hi;
  const float width = std::max(e.xMax - e.xMin, 1.1920929e-07f), height = e.yMax - e.yMin;
  const float ratio = height / width, area = height * width;
  if (ratio > 0.1f && ratio < 10.0f && area >= 1.0f && area <= 1225.0f && p->heightSum < kFloatMax - height) {
    p->heightSum += height;
    ++p->heightCount;
  }
  return true;
}

// Tries to split band b; -1 on an allocation failure, else 1 when it split.
int32_t trySplit(Context* c, BandPartitioner* p, uint32_t b) {
  const int64_t start = p->bands[b].startRow, end = lastRowOf(p, b);
  std::vector<RowNode*> rows;
  rowsBetween(c, p, start, end, &rows);
  if (rows.empty()) return 0;
  // Median: the walks from both ends meet at m; empty rows weigh nothing, so they are passed over in one step.
  int64_t top = start, bottom = end;
  size_t i = 0, j = rows.size();  // rows[i..j) not yet taken
  uint64_t upper = 0, lower = 0;
  while (top < bottom) {
    if (upper <= lower) {
      if (i < j && rows[i]->row == top) {
        upper += rows[i++]->centreCount;
        ++top;
      } else {
        top = i < j && rows[i]->row < bottom ? rows[i]->row : bottom;
      }
    } else {
      if (i < j && rows[j - 1]->row == bottom) {
        lower += rows[--j]->centreCount;
        --bottom;
      } else {
        bottom = i < j && rows[j - 1]->row > top ? rows[j - 1]->row : top;
      }
    }
  }
  const int64_t m = top;
  if (i < j && rows[i]->row == m) lower += rows[i]->centreCount;
  size_t firstBelow = i;  // the first row node at or after m
  // Upper gap: from m - 1 upwards; the candidate is the previously visited row.
  float bestUp = 0, bestLow = 0;
  int64_t candidateUp = m, candidateLow = m, previousRow = m;
  float previous = static_cast<float>(2 * m);
  uint64_t mass = upper;
  for (size_t k = firstBelow; k-- > 0;) {
    const float gap = previous - rows[k]->maxY;
    if (gap > bestUp * 105 / 100) {
      bestUp = gap;
      candidateUp = previousRow;
    }
    previous = rows[k]->minY;
    previousRow = rows[k]->row;
    mass -= std::min<uint64_t>(mass, rows[k]->centreCount);
    if (mass <= kMassStop) break;
  }
  previous = static_cast<float>(2 * m);
  mass = lower;
  for (size_t k = firstBelow; k < rows.size(); ++k) {
    const float gap = rows[k]->minY - previous;
    if (gap > bestLow * 105 / 100) {
      bestLow = gap;
      candidateLow = rows[k]->row;
    }
    previous = rows[k]->maxY;
    mass -= std::min<uint64_t>(mass, rows[k]->centreCount);
    if (mass <= kMassStop) break;
  }
  float threshold = 2;
  if (p->heightCount > 100 && (bestUp > 0 || bestLow > 0))
    threshold = std::clamp(1.5f * p->heightSum / static_cast<float>(p->heightCount), 2.0f, 15.0f);
  const int64_t split = bestUp >= bestLow ? candidateUp : candidateLow;
  if ((bestUp < threshold && bestLow < threshold) || split <= start || split > end) {
    p->bands[b].cooldown = 1;
    return 0;
  }
  uint64_t below = 0, above = 0;
  for (const RowNode* n : rows) (n->row >= split ? below : above) += n->centreCount;
  char name[16];
  std::snprintf(name, sizeof name, "%u", p->nameCounter + 1);
  if (std::strlen(name) > 10) return 0;
  if (!growArray(c, p->bands, p->bandCapacity, p->bandCount + 1)) return -1;
  ++p->nameCounter;
  std::memmove(p->bands + b + 2, p->bands + b + 1, sizeof(QeInkBand) * (p->bandCount - b - 1));
  ++p->bandCount;
  QeInkBand& added = p->bands[b + 1];
  std::memset(&added, 0, sizeof added);
  std::memcpy(added.name, name, std::strlen(name) + 1);
  added.cooldown = 0;
  added.startRow = static_cast<int32_t>(split);
  added.strokeCount = static_cast<uint32_t>(std::min<uint64_t>(below, 0xFFFFFFFFu));
  p->bands[b].strokeCount = static_cast<uint32_t>(std::min<uint64_t>(above, 0xFFFFFFFFu));
  p->bands[b].cooldown = 0;
  return 1;
}

// ---- methods

uint32_t getBandCount(Context*, const void* o) { return self(o)->bandCount; }

const QeInkBand* getBandAt(Context*, const void* o, uint32_t index) {
  return index < self(o)->bandCount ? &self(o)->bands[index] : nullptr;
}

int32_t findBand(Context*, const void* o, const char* name, uint32_t* index) {
  if (!name) return 0;
  const BandPartitioner* p = self(o);
  for (uint32_t b = 0; b < p->bandCount; ++b) {
    if (std::strcmp(p->bands[b].name, name) == 0) {
      if (index) *index = b;
      return 1;
    }
  }
  return 0;
}

int32_t getBandStrokeCount(Context*, const void* o, uint32_t index, uint32_t* count) {
  if (index >= self(o)->bandCount) return 0;
  if (count) *count = self(o)->bands[index].strokeCount;
  return 1;
}

int32_t selectBand(Context* c, const void* o, uint32_t index, void* selection) {
  const BandPartitioner* p = self(o);
  if (index >= p->bandCount) return 0;
  if (!isA(c, selection, QE_InkSelection)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  selectionSelectNone(c, selection);
  if (index == 0 && p->bands[0].strokeCount == 0) return 1;
  std::vector<RowNode*> rows;
  rowsBetween(c, p, p->bands[index].startRow, lastRowOf(p, index), &rows);
  for (const RowNode* n : rows) {
    const int32_t result = selectionUniteIntervals(c, selection, n->intervals.segments, n->intervals.count);
    if (!result) return result;
  }
  return 1;
}

int32_t updateBands(Context* c, void* o) {
  BandPartitioner* p = self(o);
  const auto* strokes = static_cast<const StrokeSetImpl*>(implementation(c, p->ink, QE_ZOreStrokeSet));
  if (!strokes) return 0;
  const uint32_t count = strokes->getCount(c, p->ink);
  for (uint32_t k = 0; k < count; ++k) {
    uint8_t handedOver = 0;
    void* item = strokes->getAt(c, p->ink, k, &handedOver);
    if (!item) return 0;
    if (handedOver) {
      drop(c, item);
      return 0;
    }
    if (!countStroke(c, p, item)) return 0;
  }
  for (bool split = true; split;) {
    split = false;
    for (uint32_t b = p->bandCount; b-- > 0;) {
      const QeInkBand& band = p->bands[b];
      if (band.strokeCount <= kSplitStrokes || (band.cooldown != 0 && band.cooldown < 100)) continue;
      const int32_t result = trySplit(c, p, b);
      if (result < 0) return 0;
      if (result) split = true;
    }
  }
  return 1;
}

// A change record: {owner, kind, first action, next change}; an action starts {kind (16 bits), next}.
struct ChangeHead {
  void* owner;
  uint32_t kind;
  const void* actions;
};
struct ActionHead {
  uint16_t kind;
  const void* next;
};

int32_t acceptsChange(Context*, const void*, const void* change) {
  if (!change) return 0;
  for (const void* a = static_cast<const ChangeHead*>(change)->actions; a; a = static_cast<const ActionHead*>(a)->next) {
    const uint8_t kind = static_cast<uint8_t>(static_cast<const ActionHead*>(a)->kind);
    if (kind != 0 && kind != 1 && kind != 3 && kind != 8) return 0;
  }
  return 1;
}

void destroy(Context* c, void* o) {
  BandPartitioner* p = self(o);
  release(c, p->bands);
  p->bands = nullptr;
  for (uint32_t b = 0; b < p->bucketCount; ++b) {
    for (RowNode* n = p->buckets[b]; n;) {
      RowNode* next = n->next;
      freeIntervals(c, &n->intervals);
      release(c, n);
      n = next;
    }
  }
  release(c, p->buckets);
  p->buckets = nullptr;
  p->bucketCount = 0;
  drop(c, p->ink);
  p->ink = nullptr;
  destroyBase(c, o, QE_UserObjectBase);
}

const BandPartitionerMethods kMethods = {destroy,  descriptorAt(kBandPartitionerIndex), getBandCount, getBandAt,
                                         findBand, getBandStrokeCount, selectBand, updateBands, acceptsChange};

int32_t construct(Context* c, void* o, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeInkBandPartitionerParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  void* ink = static_cast<const QeInkBandPartitionerParameters*>(parameters)->ink;
  if (!isA(c, ink, QE_Ink)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(c, o, QE_UserObjectBase)) return 0;
  BandPartitioner* p = self(o);
  p->ink = nullptr;
  p->buckets = nullptr;
  p->bucketCount = p->nodeCount = p->growLimit = 0;
  p->bands = nullptr;
  p->bandCount = p->bandCapacity = p->nameCounter = 0;
  p->maxRow = INT32_MIN;
  p->heightSum = 0;
  p->heightCount = 0;
  p->bands = static_cast<QeInkBand*>(allocate(c, sizeof(QeInkBand)));
  if (!p->bands) {
    destroy(c, o);
    return 0;
  }
  std::memset(p->bands, 0, sizeof(QeInkBand));
  p->bands[0].name[0] = '0';
  p->bands[0].startRow = INT32_MAX;
  p->bandCount = p->bandCapacity = 1;
  p->ink = static_cast<Ink*>(hold(c, ink));
  if (!p->ink) {
    destroy(c, o);
    return 0;
  }
  return 1;
}

uint32_t instanceSize() { return sizeof(BandPartitioner); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};

}  // namespace

const QeClassRecord kBandPartitionerClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace ink
