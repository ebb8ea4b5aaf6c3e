// The range index (QE_InkRangeIndex, 3153): tags by id, their names, categories and segments, and the
// interval tree over the segments' intervals.
#include "ink_object.h"
#include "range_index.h"

#include "tables.h"

namespace ink {
namespace {

constexpr int64_t kNoTag = INT64_MIN;

struct TagEntry {
  int64_t id;
  TagRecord record;
};

// One distinct interval list that tags share: the segment object (held) and the ids of its tags.
struct SegmentNode {
  void* segment;
  IdSet ids;
};

struct RangeIndex {
  QeObjectHeader header;
  void* ink;  // not held: the ink holds the index
  int64_t nextTagId;
  int64_t maxTagId;
  uint8_t maxStale;
  TagEntry* tags;  // by id
  uint32_t tagCount;
  uint32_t tagCapacity;
  char** names;  // interned names
  uint32_t nameCount;
  uint32_t nameCapacity;
  SegmentNode** segments;  // by compareIntervals
  uint32_t segmentCount;
  uint32_t segmentCapacity;
  IntervalTree tree;
};

RangeIndex* indexOf(void* object) { return static_cast<RangeIndex*>(object); }

// ---- id sets

uint32_t lowerBound(const int64_t* ids, uint32_t count, int64_t id) {
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (ids[middle] < id) low = middle + 1;
    else high = middle;
  }
  return low;
}
bool insertId(Context* context, IdSet& set, int64_t id) {
  const uint32_t at = lowerBound(set.ids, set.count, id);
  if (at < set.count && set.ids[at] == id) return true;
  if (!growArray(context, set.ids, set.capacity, set.count + 1)) return false;
  std::memmove(set.ids + at + 1, set.ids + at, sizeof(int64_t) * (set.count - at));
  set.ids[at] = id;
  ++set.count;
  return true;
}
void eraseId(IdSet& set, int64_t id) {
  const uint32_t at = lowerBound(set.ids, set.count, id);
  if (at >= set.count || set.ids[at] != id) return;
  std::memmove(set.ids + at, set.ids + at + 1, sizeof(int64_t) * (set.count - at - 1));
  --set.count;
}
bool insertAll(Context* context, IdSet& set, const IdSet& other) {
  for (uint32_t i = 0; i < other.count; ++i)
    if (!insertId(context, set, other.ids[i])) return false;
  return true;
}
template <typename Keep>
void retain(IdSet& set, Keep keep) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < set.count; ++i)
    if (keep(set.ids[i])) set.ids[kept++] = set.ids[i];
  set.count = kept;
}

// ---- tags, names, segments

uint32_t tagPlace(const RangeIndex* index, int64_t id) {
  uint32_t low = 0, high = index->tagCount;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (index->tags[middle].id < id) low = middle + 1;
    else high = middle;
  }
  return low;
}
TagEntry* entryOf(RangeIndex* index, int64_t id) {
  const uint32_t at = tagPlace(index, id);
  return at < index->tagCount && index->tags[at].id == id ? &index->tags[at] : nullptr;
}

const char* findName(RangeIndex* index, const char* name) {
  for (uint32_t i = 0; i < index->nameCount; ++i)
    if (std::strcmp(index->names[i], name) == 0) return index->names[i];
  return nullptr;
}
const char* internName(Context* context, RangeIndex* index, const char* name, uint8_t* isNew) {
  if (const char* known = findName(index, name)) return known;
  if (!growArray(context, index->names, index->nameCapacity, index->nameCount + 1)) return nullptr;
  char* copy = duplicateText(context, name);
  if (!copy) return nullptr;
  index->names[index->nameCount++] = copy;
  if (isNew) *isNew = 1;
  return copy;
}

// The node whose segment holds the same intervals; `at` receives its place or where it would go.
SegmentNode* findSegment(Context* context, RangeIndex* index, void* segment, uint32_t* at) {
  const InkSegment* segments;
  uint32_t count;
  intervalsOf(context, segment, &segments, &count);
  uint32_t low = 0, high = index->segmentCount;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    const InkSegment* other;
    uint32_t otherCount;
    intervalsOf(context, index->segments[middle]->segment, &other, &otherCount);
    const int32_t order = compareIntervals(other, otherCount, segments, count);
    if (order == 0) {
      if (at) *at = middle;
      return index->segments[middle];
    }
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  if (at) *at = low;
  return nullptr;
}

// The node of the segment's intervals, made when there is none (the index then holds the segment).
SegmentNode* segmentNode(Context* context, RangeIndex* index, void* segment, uint8_t* segmentNew) {
  uint32_t at = 0;
  if (SegmentNode* node = findSegment(context, index, segment, &at)) return node;
  if (!growArray(context, index->segments, index->segmentCapacity, index->segmentCount + 1)) return nullptr;
  auto* node = static_cast<SegmentNode*>(allocate(context, sizeof(SegmentNode)));
  if (!node) return nullptr;
  *node = {segment, {}};
  const InkSegment* segments;
  uint32_t count;
  intervalsOf(context, segment, &segments, &count);
  if (!treeAdd(context, &index->tree, segments, count, node) || !hold(context, segment)) {
    treeRemove(context, &index->tree, segments, count, node);
    release(context, node);
    return nullptr;
  }
  // The ink holds the index: a segment kept by the index must not hold the ink back.
  if (isA(context, segment, QE_InkSegment)) methodsOf<IntervalsMethods>(segment)->dropInkReference(context, segment);
  std::memmove(index->segments + at + 1, index->segments + at, sizeof(SegmentNode*) * (index->segmentCount - at));
  index->segments[at] = node;
  ++index->segmentCount;
  if (segmentNew) *segmentNew = 1;
  return node;
}

// Takes the id from the segment's node, dropping the node when no tag is left on it.
void leaveSegment(Context* context, RangeIndex* index, void* segment, int64_t id) {
  uint32_t at = 0;
  SegmentNode* node = findSegment(context, index, segment, &at);
  if (!node) return;
  eraseId(node->ids, id);
  if (node->ids.count) return;
  const InkSegment* segments;
  uint32_t count;
  intervalsOf(context, node->segment, &segments, &count);
  treeRemove(context, &index->tree, segments, count, node);
  std::memmove(index->segments + at, index->segments + at + 1, sizeof(SegmentNode*) * (index->segmentCount - at - 1));
  --index->segmentCount;
  freeIdSet(context, &node->ids);
  drop(context, node->segment);
  release(context, node);
}

void dropTagEntry(Context* context, RangeIndex* index, TagEntry* entry) {
  drop(context, entry->record.data);
  const uint32_t at = static_cast<uint32_t>(entry - index->tags);
  std::memmove(index->tags + at, index->tags + at + 1, sizeof(TagEntry) * (index->tagCount - at - 1));
  --index->tagCount;
}

// ---- operations

void reset(Context* context, void* object) {
  RangeIndex* index = indexOf(object);
  treeFree(context, &index->tree);
  for (uint32_t i = 0; i < index->segmentCount; ++i) {
    freeIdSet(context, &index->segments[i]->ids);
    drop(context, index->segments[i]->segment);
    release(context, index->segments[i]);
  }
  index->segmentCount = 0;
  for (uint32_t i = 0; i < index->tagCount; ++i) drop(context, index->tags[i].record.data);
  index->tagCount = 0;
  index->nextTagId = 0;
  index->maxTagId = kNoTag;
  index->maxStale = 0;
}

int32_t isEmpty(Context*, void* object) { return indexOf(object)->tagCount == 0; }
uint32_t getTagCount(Context*, void* object) { return indexOf(object)->tagCount; }

int64_t getMaxTagId(Context*, void* object) {
  RangeIndex* index = indexOf(object);
  if (index->maxStale) {
    index->maxTagId = index->tagCount ? index->tags[index->tagCount - 1].id : kNoTag;
    index->maxStale = 0;
  }
  return index->maxTagId;
}

int64_t getNextTagId(Context*, void* object) { return indexOf(object)->nextTagId; }

int32_t setNextTagId(Context* context, void* object, int64_t id) {
  if (getMaxTagId(context, object) >= id) return 0;
  indexOf(object)->nextTagId = id;
  return 1;
}

TagRecord* findTag(Context*, void* object, int64_t id) {
  TagEntry* entry = entryOf(indexOf(object), id);
  return entry && entry->record.name ? &entry->record : nullptr;
}

// A failed insertion takes back every step it made: no id is consumed and no half-registered tag stays.
int64_t insertTag(Context* context, void* object, int64_t id, const char* name, void* segment, void* data,
                  uint8_t* nameNew, uint8_t* segmentNew, uint32_t category, TagRecord** recordOut) {
  RangeIndex* index = indexOf(object);
  if (nameNew) *nameNew = 0;
  if (segmentNew) *segmentNew = 0;
  if (recordOut) *recordOut = nullptr;
  const bool automatic = id == -1;
  if (automatic) id = index->nextTagId;
  if (id < 0 || !name || entryOf(index, id)) return -1;
  const char* interned = internName(context, index, name, nameNew);
  if (!interned) return -1;
  void* created = nullptr;
  if (!segment) {
    const QeInkSegmentParameters block = {index->ink, nullptr, 0, 0};
    segment = created = services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block);
    if (!segment) return -1;
  }
  uint8_t madeNode = 0;
  SegmentNode* node = segmentNode(context, index, segment, &madeNode);
  if (created) services(context)->types->discardObject(context, created);  // a new node holds its own
  if (!node) return -1;
  if (segmentNew) *segmentNew = madeNode;
  const uint32_t at = tagPlace(index, id);
  if (!insertId(context, node->ids, id) ||
      !growArray(context, index->tags, index->tagCapacity, index->tagCount + 1)) {
    leaveSegment(context, index, node->segment, id);
    return -1;
  }
  if (data && !hold(context, data)) {
    leaveSegment(context, index, node->segment, id);
    return -1;
  }
  std::memmove(index->tags + at + 1, index->tags + at, sizeof(TagEntry) * (index->tagCount - at));
  index->tags[at] = {id, {interned, node->segment, data, category}};
  ++index->tagCount;
  if (!index->maxStale && id >= index->maxTagId) index->maxTagId = id;
  if (automatic) ++index->nextTagId;
  else if (id >= index->nextTagId) index->nextTagId = id + 1;
  if (recordOut) *recordOut = &index->tags[at].record;
  return id;
}

TagRecord* recordFor(Context* context, void* object, int64_t id, TagRecord* record) {
  return record ? record : findTag(context, object, id);
}

int32_t setTagData(Context* context, void* object, int64_t id, TagRecord* record, void* data) {
  record = recordFor(context, object, id, record);
  if (!record || !record->name) return 0;
  if (data && !hold(context, data)) return 0;
  drop(context, record->data);
  record->data = data;
  return 1;
}

// The ink's cached values of a segment go before the index gives the segment up.
void forgetValues(Context* context, RangeIndex* index, void* segment) {
  if (index->ink) DerivedProperties_dropTagValues(context, static_cast<Ink*>(index->ink)->derivedProperties, segment);
}

int32_t removeTag(Context* context, void* object, int64_t id, TagRecord* record) {
  RangeIndex* index = indexOf(object);
  record = recordFor(context, object, id, record);
  if (!record || !record->name) return record ? 1 : 0;
  forgetValues(context, index, record->segment);
  leaveSegment(context, index, record->segment, id);
  if (TagEntry* entry = entryOf(index, id)) dropTagEntry(context, index, entry);
  if (id == index->maxTagId) index->maxStale = 1;
  return 1;
}

int32_t isTagSegmentDifferent(Context* context, void* object, int64_t id, TagRecord* record, void* segment) {
  record = recordFor(context, object, id, record);
  if (!record) return 0;
  const InkSegment *a, *b;
  uint32_t countA, countB;
  intervalsOf(context, record->segment, &a, &countA);
  intervalsOf(context, segment, &b, &countB);
  return !intervalsEqual(a, countA, b, countB);
}

int32_t setTagSegment(Context* context, void* object, int64_t id, TagRecord* record, void* segment,
                      uint8_t* segmentNew) {
  RangeIndex* index = indexOf(object);
  if (segmentNew) *segmentNew = 0;
  record = recordFor(context, object, id, record);
  if (!record || !record->name) return 0;
  if (!isTagSegmentDifferent(context, object, id, record, segment)) return 1;
  SegmentNode* node = segmentNode(context, index, segment, segmentNew);
  if (!node || !insertId(context, node->ids, id)) {
    if (node && !node->ids.count) leaveSegment(context, index, node->segment, id);
    return 0;
  }
  void* previous = record->segment;
  forgetValues(context, index, previous);
  // Re-read the record: the old node may go, the entry does not move.
  record->segment = node->segment;
  leaveSegment(context, index, previous, id);
  return 1;
}

int64_t findTagBySegment(Context* context, void* object, void* segment) {
  SegmentNode* node = findSegment(context, indexOf(object), segment, nullptr);
  return node && node->ids.count ? node->ids.ids[0] : -1;
}

struct MatchVisit {
  Context* context;
  const InkSegment* query;
  uint32_t queryCount;
  uint32_t relation;
  IdSet* result;
};

bool matches(Context* context, const InkSegment* s, uint32_t sCount, const InkSegment* q, uint32_t qCount,
             uint32_t relation) {
  switch (relation) {
    case 0: return containsIntervals(s, sCount, q, qCount);
    case 2: return true;
    case 3: return containsIntervals(q, qCount, s, sCount);
    default: (void)context; return false;
  }
}

int32_t matchVisitor(void* user, void* owner) {
  auto* visit = static_cast<MatchVisit*>(user);
  auto* node = static_cast<SegmentNode*>(owner);
  const InkSegment* s;
  uint32_t count;
  intervalsOf(visit->context, node->segment, &s, &count);
  if (!matches(visit->context, s, count, visit->query, visit->queryCount, visit->relation)) return 1;
  return insertAll(visit->context, *visit->result, node->ids);
}

int32_t addAllVisitor(void* user, void* owner) {
  auto* visit = static_cast<MatchVisit*>(user);
  return insertAll(visit->context, *visit->result, static_cast<SegmentNode*>(owner)->ids);
}

int32_t intervalsMatch(Context* context, RangeIndex* index, void* query, uint32_t relation, IdSet* result) {
  const InkSegment* q;
  uint32_t count;
  intervalsOf(context, query, &q, &count);
  if (relation == 1) {
    SegmentNode* node = findSegment(context, index, query, nullptr);
    return node ? insertAll(context, *result, node->ids) : 1;
  }
  MatchVisit visit = {context, q, count, relation, result};
  for (uint32_t i = 0; i < count; ++i)
    if (!treeVisit(&index->tree, fromOf(q[i]), toOf(q[i]), matchVisitor, &visit)) return 0;
  return 1;
}

// Tags of category ANY belong to every category.
bool inCategory(const TagRecord& record, uint32_t category) {
  return category == kCategoryAny || record.category == category || record.category == kCategoryAny;
}

int32_t queryTags(Context* context, void* object, const TagQuery* query, IdSet* result) {
  RangeIndex* index = indexOf(object);
  result->count = 0;
  if (query->intervals) {
    const InkSegment* q;
    uint32_t count;
    intervalsOf(context, query->intervals, &q, &count);
    if (count == 0) return 1;
  }
  const char* name = nullptr;
  if (query->name && !(name = findName(index, query->name))) return 1;
  if (query->tagId >= 0) {
    TagRecord* record = findTag(context, object, query->tagId);
    if (!record || (name && record->name != name)) return 1;
    if (query->category != kCategoryAny && record->category != query->category) return 1;
    if (query->intervals) {
      const InkSegment *a, *b;
      uint32_t countA, countB;
      intervalsOf(context, record->segment, &a, &countA);
      intervalsOf(context, query->intervals, &b, &countB);
      if (!intervalsEqual(a, countA, b, countB)) return 1;
    }
    return insertId(context, *result, query->tagId);
  }
  if (query->intervals) {
    if (!intervalsMatch(context, index, query->intervals, query->relation, result)) return 0;
  } else {
    for (uint32_t i = 0; i < index->tagCount; ++i)
      if (index->tags[i].record.name && !insertId(context, *result, index->tags[i].id)) return 0;
  }
  retain(*result, [&](int64_t id) {
    const TagRecord* record = findTag(context, object, id);
    return record && inCategory(*record, query->category) && (!name || record->name == name);
  });
  return 1;
}

int32_t collectUnplacedTags(Context* context, void* object, IdSet* result) {
  RangeIndex* index = indexOf(object);
  for (uint32_t i = 0; i < index->segmentCount; ++i) {
    const InkSegment* s;
    uint32_t count;
    intervalsOf(context, index->segments[i]->segment, &s, &count);
    if (count == 0) return insertAll(context, *result, index->segments[i]->ids);
  }
  return 1;
}

int32_t collectOverlappingTags(Context* context, void* object, const InkSegment* segments, uint32_t count,
                               IdSet* result) {
  MatchVisit visit = {context, segments, count, 2, result};
  for (uint32_t i = 0; i < count; ++i)
    if (!treeVisit(&indexOf(object)->tree, fromOf(segments[i]), toOf(segments[i]), addAllVisitor, &visit)) return 0;
  return 1;
}

// ---- the type

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (!parameters || size != static_cast<int32_t>(sizeof(void*))) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  RangeIndex* index = indexOf(object);
  const QeObjectHeader header = index->header;
  std::memset(index, 0, sizeof *index);
  index->header = header;
  index->ink = *static_cast<void* const*>(parameters);
  index->maxTagId = kNoTag;
  return 1;
}

void destroy(Context* context, void* object) {
  RangeIndex* index = indexOf(object);
  reset(context, object);
  release(context, index->tags);
  release(context, index->segments);
  for (uint32_t i = 0; i < index->nameCount; ++i) release(context, index->names[i]);
  release(context, index->names);
  destroyBase(context, object, QE_UserObjectBase);
}

uint32_t instanceSize() { return sizeof(RangeIndex); }
const QeConstructorTable kConstructors = {nullptr, nullptr, construct, nullptr};
const QeMethodTableHeader kMethods = {destroy, descriptorAt(kRangeIndexIndex)};

}  // namespace

void freeIdSet(Context* context, IdSet* set) {
  release(context, set->ids);
  *set = {};
}

void intervalsOf(Context* context, void* intervals, const InkSegment** segments, uint32_t* count) {
  *segments = nullptr;
  *count = 0;
  if (intervals && isA(context, intervals, QE_InkIntervals))
    methodsOf<IntervalsMethods>(intervals)->getSegments(context, intervals, segments, count);
}

const RangeIndexOps kRangeIndexOps = {
    reset,        isEmpty,     getTagCount,           getMaxTagId,   getNextTagId,     setNextTagId,
    findTag,      insertTag,   setTagData,            removeTag,     isTagSegmentDifferent, setTagSegment,
    findTagBySegment, queryTags, collectUnplacedTags, collectOverlappingTags,
};

static const void* indexInterface(Context*, int32_t id) { return id == QE_IPrintable ? &kInkPrintable : nullptr; }
const QeClassRecord kRangeIndexClass = {instanceSize, &kMethods, &kConstructors, indexInterface, nullptr, nullptr};

}  // namespace ink
