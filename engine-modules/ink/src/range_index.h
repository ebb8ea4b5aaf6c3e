// The range index of an ink (QE_InkRangeIndex, 3153): its tags by id, name, category and intervals.
#pragma once

#include "intervals.h"

namespace ink {

enum : uint32_t { kCategoryAny = 0xFFFFFFFFu };

struct TagRecord {
  const char* name;  // interned; null once the tag is gone
  void* segment;     // the QE_InkSegment of its segment node
  void* data;        // held, or null
  uint32_t category;
};

// A sorted set of tag ids.
struct IdSet {
  int64_t* ids;
  uint32_t count;
  uint32_t capacity;
};
void freeIdSet(Context* context, IdSet* set);

struct TagQuery {
  int64_t tagId;      // negative: any
  const char* name;   // null: any
  void* intervals;    // an intervals object, or null: anywhere
  uint32_t relation;  // INCLUDE 0, EXACT 1, INTERSECT 2, INCLUDED_BY 3
  uint32_t category;  // kCategoryAny: any
};

struct RangeIndexOps {
  void (*reset)(Context*, void* index);
  int32_t (*isEmpty)(Context*, void* index);
  uint32_t (*getTagCount)(Context*, void* index);
  int64_t (*getMaxTagId)(Context*, void* index);
  int64_t (*getNextTagId)(Context*, void* index);
  int32_t (*setNextTagId)(Context*, void* index, int64_t id);
  TagRecord* (*findTag)(Context*, void* index, int64_t id);
  int64_t (*insertTag)(Context*, void* index, int64_t id, const char* name, void* segment, void* data,
                       uint8_t* nameNew, uint8_t* segmentNew, uint32_t category, TagRecord** record);
  int32_t (*setTagData)(Context*, void* index, int64_t id, TagRecord* record, void* data);
  int32_t (*removeTag)(Context*, void* index, int64_t id, TagRecord* record);
  int32_t (*isTagSegmentDifferent)(Context*, void* index, int64_t id, TagRecord* record, void* segment);
  int32_t (*setTagSegment)(Context*, void* index, int64_t id, TagRecord* record, void* segment, uint8_t* segmentNew);
  int64_t (*findTagBySegment)(Context*, void* index, void* segment);
  int32_t (*queryTags)(Context*, void* index, const TagQuery* query, IdSet* result);
  int32_t (*collectUnplacedTags)(Context*, void* index, IdSet* result);
  int32_t (*collectOverlappingTags)(Context*, void* index, const InkSegment* segments, uint32_t count, IdSet* result);
};
extern const RangeIndexOps kRangeIndexOps;

// The intervals an intervals object holds (a segment object's own, lent).
void intervalsOf(Context* context, void* intervals, const InkSegment** segments, uint32_t* count);

// Interval tree over the intervals of the index's segments.
struct TreeNode;
struct IntervalTree {
  TreeNode* root;
  uint32_t nodeCount;
};
int32_t treeAdd(Context* context, IntervalTree* tree, const InkSegment* segments, uint32_t count, void* owner);
void treeRemove(Context* context, IntervalTree* tree, const InkSegment* segments, uint32_t count, void* owner);
void treeFree(Context* context, IntervalTree* tree);
// Calls visit(owner) for every stored interval that overlaps [from, to]; stops (false) when visit does.
int32_t treeVisit(const IntervalTree* tree, Bound from, Bound to, int32_t (*visit)(void* user, void* owner), void* user);

}  // namespace ink
