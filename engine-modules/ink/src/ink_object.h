// The ink object (QE_Ink, 3104): its record, its listener entries and the listener tables it calls.
#pragma once

#include "records.h"

namespace ink {

// QE_ZOreChangeListener (3139) as the ink calls it: (context, listener, ink, the notification's arguments).
// A null slot is skipped.
using Notify = void (*)(Context*, void* listener, void* ink);
using NotifyIntervals = void (*)(Context*, void* listener, void* ink, void* intervals);
using NotifyResultIntervals = void (*)(Context*, void* listener, void* ink, int32_t result, void* intervals);
using NotifyExtra = void (*)(Context*, void* listener, void* ink, const void* arguments);
struct ChangeListenerTable {
  Notify attached;                                                                        // 0
  Notify detached;                                                                        // 1
  void (*preAddStroke)(Context*, void*, void*, void* item);                               // 2
  void (*postAddStroke)(Context*, void*, void*, int32_t success, uint32_t rawIndex, uint32_t itemIndex);
  void (*preAddNewStroke)(Context*, void*, void*, void* item, const int64_t* ids, int32_t count);  // 4
  void (*postAddNewStroke)(Context*, void*, void*, int32_t result, void* item, const int64_t* ids, int32_t count);
  NotifyIntervals preErase;                                                               // 6
  NotifyResultIntervals postErase;                                                        // 7
  NotifyIntervals preChop;                                                                // 8
  void (*postChop)(Context*, void*, void*, int32_t result, const void* cuts, void* intervals);
  void (*preTransform)(Context*, void*, void*, void* intervals, const double* transform);  // 10
  void (*postTransform)(Context*, void*, void*, int32_t success, void* intervals, const double* transform);
  void (*preRemoveStroke)(Context*, void*, void*, uint32_t rawIndex, uint32_t firstItem);  // 12
  void (*postRemoveStroke)(Context*, void*, void*, uint32_t flags, void* stroke);
  NotifyIntervals preUnerase;                                                             // 14
  NotifyResultIntervals postUnerase;
  void (*preUnchop)(Context*, void*, void*, const void* cuts, void* intervals);           // 16
  void (*postUnchop)(Context*, void*, void*, int32_t result, const void* cuts, void* intervals);
  void (*preAddTag)(Context*, void*, void*, const char* name, void* intervals, void* data, int32_t category);  // 18
  void (*postAddTag)(Context*, void*, void*, int32_t success, int64_t tagId, const void* record, uint8_t inserted,
                     uint8_t kept);
  void (*preUpdateTag)(Context*, void*, void*, int64_t tagId, const void* record, void* intervals, int32_t mode);
  void (*postUpdateTag)(Context*, void*, void*, int32_t result, int64_t tagId, const void* record, void* previous,
                        uint8_t kept, int32_t mode);
  void (*preDeleteTag)(Context*, void*, void*, int64_t tagId, const void* record);       // 22
  void (*postDeleteTag)(Context*, void*, void*, int32_t result, int64_t tagId, const char* name, void* intervals,
                        void* data, int32_t category);
  Notify reset;                                                                           // 24
  void (*value)(Context*, void*, void*, int32_t value);                                  // 25
  NotifyExtra extra[8];                                                                   // 26-33
};
static_assert(sizeof(ChangeListenerTable) == 34 * sizeof(void*), "34 slots");

// QE_ISelectionChangeListener (3120) as a selection calls it; the last entry is optional.
struct SelectionListenerTable {
  void (*added)(Context*, void* listener, void* selection);
  void (*removed)(Context*, void* listener, void* selection);
  void (*changed)(Context*, void* listener, void* selection, uint32_t flags);
  void (*changedWithIntervals)(Context*, void* listener, void* selection, uint32_t flags, const void* intervals);
};

// QE_ZOreUpdateListener (3132) as the update hub calls it.
struct UpdateListenerTable {
  Notify slot0;
  Notify slot1;
  void (*onInkUpdate)(Context*, void* listener, void* ink, const _qeExtent* extent, const void* tags, int32_t count);
};

// QE_QorviClientCallback (3137): the callbacks of a derived-property provider, provider last.
struct ClientCallbackTable {
  int32_t (*initValue)(Context*, void* value, void* provider);
  void (*releaseValue)(Context*, void* value, void* provider);
  int32_t (*computeStrokeProperty)(Context*, void* item, void* value, void* store, void* provider);
  int32_t (*computeTagProperty)(Context*, void* intervals, void* value, int64_t tagId, void* store, void* provider);
};

struct ListenerEntry {
  int32_t priority;
  uint8_t owned;
  uint8_t removed;
  void* listener;
  const ChangeListenerTable* table;
};

struct RawStroke {
  void* stroke;  // held; none once purged
  uint32_t firstItem;
  uint32_t sampleCount;
};

struct ItemEntry {
  void* item;  // held
  uint32_t rawIndex;
  uint32_t reserved;
};

struct Piece {
  Piece* left;
  Piece* right;
  int8_t balance;
  uint64_t from;
  uint64_t to;
  void* item;  // held
  uint32_t rawIndex;
  uint32_t reserved;
};

struct Ink {
  QeObjectHeader header;
  RawStroke* rawStrokes;
  uint32_t rawStrokeCount;
  uint32_t rawStrokeCapacity;
  IntervalList activeIntervals;
  ItemEntry* items;
  uint32_t itemCount;
  uint32_t itemCapacity;
  void* rangeIndex;
  ListenerEntry* listeners;
  uint32_t listenerCount;
  uint32_t listenerCapacity;
  void* changeLog;
  void* derivedProperties;
  int32_t notifyDepth;
  ListenerEntry* pendingListeners;
  uint32_t pendingCount;
  uint32_t pendingCapacity;
  ListenerEntry* removedListeners;
  uint32_t removedCount;
  uint32_t removedCapacity;
  QeLock lock;
  void* formatRegistry;
  void* jsonDocument;
  void* metadata;
  IntervalList* selectionFilter;
  IntervalList retainedIntervals;
  Piece* pieceTree;
  uint32_t pieceTreeSize;
};

// Method table of QE_Ink. Words whose Parts a later issue builds are null until then.
struct StrokeSlice;
struct ExpandedRange;
struct ExpandedRanges;
struct DroppedStrokes;
struct BoundList;
struct Ink;
// Makes the item of a new part of the active intervals (the history takes them from its pieces).
using MakeItem = void* (*)(Context*, Ink*, uint32_t itemIndex, const StrokeSlice* range, void* data);
struct InkMethods {
  QeDestroyFn destroy;                                                               // 0
  const QeTypeDescriptor* descriptor;                                                // 1
  int32_t (*checkConsistency)(Context*, Ink*);                                       // 2
  int32_t (*addListener)(Context*, Ink*, void* listener, int32_t priority, uint8_t owned);  // 3
  int32_t (*removeListener)(Context*, Ink*, void* listener);                         // 4
  int32_t (*addStroke)(Context*, Ink*, void* item, const int64_t* tagIds, int32_t count, void** stored);  // 5
  int32_t (*restoreStrokes)(Context*, Ink*, uint32_t rawIndex, void* item);          // 6
  int32_t (*removeStroke)(Context*, Ink*, uint32_t rawIndex, void* expected);        // 7
  int32_t (*hasNonItemStroke)(Context*, Ink*, void* set);                            // 8
  int32_t (*paste)(Context*, Ink*, void* strokeSet, void* tagRuns);                 // 9
  int32_t (*erase)(Context*, Ink*, void* intervals, int32_t retag);                 // 10
  int32_t (*unerase)(Context*, Ink*, void* intervals, MakeItem make, void* data);   // 11
  int32_t (*chop)(Context*, Ink*, void* intervals, int32_t forceRetag, int32_t retag);  // 12
  int32_t (*unchop)(Context*, Ink*, const BoundList* cuts, void* intervals, MakeItem make, void* data);  // 13
  int32_t (*transform)(Context*, Ink*, void* intervals, const double* transform, int32_t tag);  // 14
  void* (*getRawStrokes)(Context*, Ink*);                                            // 15
  void* (*getItemForRange)(Context*, Ink*, const StrokeSlice*, uint8_t* created, int32_t* itemIndex);  // 16
  void* (*getItemForExpandedRange)(Context*, Ink*, const ExpandedRange*, uint8_t* created);           // 17
  int32_t (*findItemIndex)(Context*, Ink*, uint32_t rawIndex, QeInkItemRange range);                  // 18
  int32_t (*getItemInterval)(Context*, Ink*, uint32_t itemIndex, QeInkItemRange* range, InkSegment* out);  // 19
  int32_t (*getStrokeInterval)(Context*, Ink*, void* item, InkSegment* out);         // 20
  int32_t (*getStrokeId)(Context*, Ink*, void* item, uint8_t id[10]);                // 21
  void* (*getStrokeFromId)(Context*, Ink*, const uint8_t id[10], uint8_t* created);  // 22
  int64_t (*getTimestampAt)(Context*, Ink*, InkPosition cursor, uint32_t rawIndex);  // 23
  int32_t (*hasTag)(Context*, Ink*, int64_t tagId);                                  // 24
  int64_t (*addTag)(Context*, Ink*, const char* name, void* intervals, void* data, uint8_t* first, uint8_t* kept,
                    int64_t requestedId, uint32_t category);                         // 25
  int32_t (*deleteTag)(Context*, Ink*, int64_t tagId);                               // 26
  int32_t (*updateTag)(Context*, Ink*, int64_t tagId, void* intervals, uint8_t* changed, int32_t mode, void* data,
                       int32_t dataGiven);                                           // 27
  int32_t (*reserveTagId)(Context*, Ink*, int64_t wanted, int64_t* next);            // 28
  int32_t (*setTagData)(Context*, Ink*, int64_t tagId, void* data);                  // 29
  void* (*getTagData)(Context*, Ink*, int64_t tagId);                                // 30
  int32_t (*tagLookupCount)(Context*, Ink*, const void* query);                      // 31
  void* (*tagLookup)(Context*, Ink*, const void* query);                            // 32
  void* (*getTagSegment)(Context*, Ink*, int64_t tagId);                             // 33
  const char* (*getTagName)(Context*, Ink*, int64_t tagId);                          // 34
  int32_t (*getTagCategory)(Context*, Ink*, int64_t tagId);                          // 35
  int32_t (*expandIntervals)(Context*, Ink*, const InkSegment*, uint32_t count, ExpandedRanges* out);  // 36
  InkPosition (*mapCursorToOrigin)(Context*, Ink*, InkPosition cursor);             // 37
  int32_t (*getOriginIntervals)(Context*, Ink*, const InkSegment*, uint32_t count, IntervalList* out,
                                uint8_t* changed);                                   // 38
  int32_t (*intersectByOrigin)(Context*, Ink*, const InkSegment* a, uint32_t aCount, const InkSegment* b,
                               uint32_t bCount, IntervalList* out);                  // 39
  int32_t (*getXUnitsPerInch)(Context*, Ink*, float* out);                           // 40
  void* (*extract)(Context*, Ink*, int32_t copyAll, int64_t tagId, uint8_t includeEmpty, uint8_t withoutHistory);  // 41
  QeHistoryChange* (*createDiffChange)(Context*, Ink*, int64_t tagId, Ink* other, int64_t otherTagId);  // 42
  int32_t (*checkChange)(Context*, Ink*, const QeHistoryChange* change, uint8_t* ok, uint8_t* tagsTouched,
                         Ink* other, uint8_t skipTags);                                      // 43
  int32_t (*applyChange)(Context*, Ink*, QeHistoryChange* change, struct TagIdMap* map, uint8_t skipTags);  // 44
  void* (*getMetadata)(Context*, Ink*);                                              // 45
  int32_t (*setMetadata)(Context*, Ink*, void* metadata);                            // 46
  int32_t (*setSelectionFilter)(Context*, Ink*, void* intervals);                    // 47
  int32_t (*groupByTransform)(Context*, Ink*, const InkSegment*, uint32_t, struct TransformGroups* out);  // 48
  int32_t (*containsStroke)(Context*, Ink*, void* item);                             // 49
  int32_t (*purgeRawStrokes)(Context*, Ink*, DroppedStrokes* dropped);               // 50
  int32_t (*notifyReset)(Context*, Ink*);                                            // 51
  int32_t (*notifyValue)(Context*, Ink*, int32_t value);                             // 52
  int32_t (*retainIntervals)(Context*, Ink*, void* intervals);                      // 53
  int32_t (*getItemsForIntervals)(Context*, Ink*, const InkSegment*, uint32_t, struct HeldItems* out);  // 54
  int32_t (*restoreIntervals)(Context*, Ink*, const InkSegment* segments, uint32_t count);  // 55
  int32_t (*replaceStroke)(Context*, Ink*, const InkSegment* segment, void* item);   // 56
  int32_t (*releaseRetained)(Context*, Ink*, void* intervals, DroppedStrokes* dropped);  // 57
  int32_t (*unreleaseRetained)(Context*, Ink*, void* intervals, const DroppedStrokes* pieces);  // 58
  void* (*compact)(Context*, Ink*);                                                  // 59
  void* (*registerInkStrokeFormat)(Context*, Ink*, void* format);                    // 60
  const void* word61;
};
static_assert(sizeof(InkMethods) == 62 * sizeof(void*), "62 method words");
inline const InkMethods* inkMethods(const Ink* ink) { return methodsOf<InkMethods>(ink); }

// The listener table of an object: its type's own, or the module's invokers for a client's user object.
const ChangeListenerTable* changeListenerTable(Context* context, void* object);
const UpdateListenerTable* updateListenerTable(Context* context, void* object);

// Listener registration and notification (the ink's lock is taken inside).
int32_t Ink_addListenerImpl(Context* context, Ink* ink, void* listener, int32_t priority, uint8_t owned);
int32_t Ink_removeListenerImpl(Context* context, Ink* ink, void* listener);
int32_t Ink_removeChangeListener(Context* context, Ink* ink, void* listener);
void* Ink_findListenerOfType(Context* context, Ink* ink, int32_t typeId);
void Ink_beginNotification(Context* context, Ink* ink);
int32_t Ink_endNotification(Context* context, Ink* ink);
int32_t Ink_notifyReset(Context* context, Ink* ink);
int32_t Ink_notifyValue(Context* context, Ink* ink, int32_t value);
// Detaches and drops every listener entry; for destruction.
void Ink_detachAllListeners(Context* context, Ink* ink);

// Update notifier (QE_InkIndexQuery, 3158): one batch of changes at a time, reported to its clients.
struct UpdateNotifier {
  QeObjectHeader header;
  void* ink;  // not held: the ink holds the notifier
  struct Client {
    uint8_t owned;
    void* client;
    const UpdateListenerTable* table;
  }* clients;
  uint32_t clientCount;
  uint32_t clientCapacity;
  int32_t batchKind;  // -1 when idle
  _qeExtent extent;
  QeInkUpdateTagInfo* tags;
  uint32_t tagCount;
  uint32_t tagCapacity;
};
struct UpdateNotifierMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  int32_t (*addClient)(Context*, UpdateNotifier*, void* client, uint8_t owned);
  int32_t (*removeClient)(Context*, UpdateNotifier*, void* client);
};
using IndexQuery = UpdateNotifier;
using IndexQueryMethods = UpdateNotifierMethods;

// Derived-property store (QE_InkDerivedProperties, 3166): the registered properties and the cached values.
struct DerivedPropertyRecord {
  int32_t propertyId;
  uint32_t valueSize;
  // Over a set of items (a stroke as a one-item set, or a tag's segment); tag id -1 for a stroke.
  int32_t (*aggregate)(Context*, void* object, const StrokeSetImpl* items, void* value, int64_t tagId, void* store,
                       void* provider);
  int32_t (*stroke)(Context*, void* item, void* value, void* store, void* provider);
  int32_t (*tag)(Context*, void* segment, void* value, int64_t tagId, void* store, void* provider);
  void (*release)(Context*, void* value, void* provider);
  int32_t (*init)(Context*, void* value, void* provider);
};
// A cached value: pool cells holding this header and then the value block.
struct ValueEntry {
  ValueEntry* next;
  void* segment;  // tag values: the tag's segment
  int64_t tagId;
  uint8_t key[10];  // stroke values: the stroke's key
  uint16_t propertyId;
  uint8_t cells;
  uint8_t stale;
  uint8_t initialised;
};
struct ValueTable {
  ValueEntry** buckets;
  uint32_t bucketCount;
  uint32_t entryCount;
  uint32_t threshold;
};
struct DerivedProperties {
  QeObjectHeader header;
  void* ink;
  struct Definition {
    const DerivedPropertyRecord* record;
    void* provider;
    uint8_t owned;
  }* definitions;
  uint32_t definitionCount;
  uint32_t definitionCapacity;
  CellPool values;
  ValueTable tags;
  ValueTable strokes;
  IntervalList pendingDrop;
  uint64_t* chopBounds;
  uint32_t chopCount;
  uint32_t chopCapacity;
  IntervalList pendingStale;
};
struct DerivedPropertiesMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  void* (*getInk)(Context*, DerivedProperties*);
  int32_t (*registerProperty)(Context*, DerivedProperties*, const DerivedPropertyRecord*, void* provider,
                              uint8_t owned);
  int32_t (*unregisterProperty)(Context*, DerivedProperties*, int32_t propertyId);
  const void* (*getTagProperty)(Context*, DerivedProperties*, int64_t tagId, int32_t propertyId);
  const void* (*getStrokeProperty)(Context*, DerivedProperties*, void* stroke, int32_t propertyId);
  const void* (*getStrokePropertyByKey)(Context*, DerivedProperties*, void* stroke, const uint8_t key[10],
                                        int32_t propertyId);
};
extern const DerivedPropertyRecord kInkLengthProperty;
extern const DerivedPropertyRecord kInkExtentProperty;
// Forgets the values of a tag segment that the range index gives up.
void DerivedProperties_dropTagValues(Context* context, void* store, void* segment);

// Change log (QE_InkChangeLog, 3149): change_log.h.
struct ChangeLog;

// Piece tree: a position read as a little-endian 64-bit number is a piece key. findOrInsert answers the
// piece that overlaps [from, to] (bounds included) or a new zeroed one (created 1) that the caller fills.
uint64_t positionKey(const InkPosition& position);
Piece* PieceTree_findOrInsert(Context* context, Ink* ink, uint64_t from, uint64_t to, uint8_t* created);
// Unlinks the piece that overlaps [from, to]; the caller releases its item and frees it.
Piece* PieceTree_remove(Context* context, Ink* ink, uint64_t from, uint64_t to);

}  // namespace ink
