// The ink's change log (QE_InkChangeLog, 3149): its action and change records, the log object, and the
// function table that the ink and the codecs reach by the type's id.
#pragma once

#include "ink_object.h"
#include "ink_store.h"
#include "intervals.h"

namespace ink {

enum ChangeKind : uint32_t {
  kChangeAddStroke = 0,
  kChangeErase = 1,
  kChangeChop = 2,
  kChangeTransform = 3,
  kChangeAddTag = 4,
  kChangeUpdateTag = 5,
  kChangeDeleteTag = 6,
  kChangeSet = 7,
  kChangeMoveToOrigins = 8,
  kChangeRestoreFromOrigins = 9,
  kChangeUpdateOrigin = 10,
  kChangeEraseOrigins = 11,
};

enum ActionKind : uint16_t {
  kActionAddStroke = 0,
  kActionErase = 1,
  kActionChop = 2,
  kActionTransform = 3,
  kActionAddTag = 4,
  kActionUpdateTag = 5,
  kActionDeleteTag = 6,
  kActionSetNewTagId = 7,
  kActionRemoveStroke = 8,
  kActionUnerase = 9,
  kActionMoveToOrigins = 10,
  kActionRestoreFromOrigins = 11,
  kActionUpdateOrigin = 12,
  kActionEraseOrigins = 13,
};

struct TransformEntry {
  int32_t strokeIndex;  // the stroke's index before the change
  double matrix[6];
};

template <typename T>
struct Array {
  T* items;
  uint32_t count;
  uint32_t capacity;
};

// One elementary edit. The fields a kind does not use stay zero.
struct Action {
  QeHistoryAction header;  // kind, next
  int32_t index;           // add-stroke, remove-stroke: -1 unset
  void* stroke;            // held
  void* segment;           // held, without an ink
  Array<TransformEntry> transforms;
  Array<DroppedStroke> strokes;  // erase: the raw strokes it dropped, each held
  Array<Bound> positions;        // chop
  double matrix[6];              // transform
  int64_t id;                    // tags: -1 unset
  char* name;
  uint8_t nameOwned;
  void* data;  // held tag data, or null
  int32_t category;
  uint32_t flags;     // update-tag: bit 0 intervals changed, bit 1 transform applied
  void* oldSegment;   // update-tag, update-origin
  void* newSegment;
  void* oldData;
  void* newData;
  int64_t newId;  // set-new-tag-id: -1 unset
  int64_t oldId;
  void* oldStroke;  // update-origin
  void* newStroke;
  Array<DroppedStroke> origins;  // erase-origins
  uint8_t toldParent;            // recorded: the parent log was told a begin-group for it
};

struct ChangeLog {
  QeHistoryLog base;
  void* ink;  // not held
  uint8_t recording;
  uint32_t* openChange;  // body of the change being built
  Action* openTail;
  Array<void*> snapshot;  // the ink's items at the last pre-erase or pre-chop, held
  Action* pending;        // begun by a pre event, not yet completed
  uint32_t parentGroups;  // begin-groups told to the parent log and not yet ended
  CellPool pool;
};

// What builders append through.
struct ChangeBuilder {
  QeHistoryChange* change;
  Action* tail;
  Ink* target;
  Ink* source;
  uint8_t skipData;
};

// Tag id translation of a replay: input pairs are read, output pairs appended.
struct TagIdPair {
  int64_t from;
  int64_t to;
};
struct TagIdMap {
  Array<TagIdPair> input;
  Array<TagIdPair> output;
};

struct ChangeLogMethods {
  QeHistoryLogMethods base;  // freeAction, undoChange, redoChange
  const void* slot3;
  const void* slot4;
  void (*postErase)(Context*, void* log, Ink* ink, int32_t success, void* segment, const DroppedStroke* removed,
                    uint32_t count);
};

// The type's function table (47 slots): 13 operations, then the 34 listener slots.
struct ChangeLogFunctions {
  int32_t (*appendAddTagAction)(Context*, ChangeBuilder*, int64_t id, const char* name, void* segmentSource,
                                uintptr_t unused, void* data, int32_t category);                             // 0
  int32_t (*appendDeleteTagAction)(Context*, ChangeBuilder*, int64_t id, const char* name, void* segmentSource,
                                   void* data, int32_t category);                                            // 1
  int32_t (*appendSetNextTagIdAction)(Context*, ChangeBuilder*, int64_t oldId, int64_t newId);               // 2
  void (*releaseActionPayload)(Context*, Action*, void* owner);                                              // 3
  void* (*getInk)(Context*, ChangeLog*);                                                                     // 4
  QeHistoryChange* (*createDiffChange)(Context*, Ink* target, int64_t targetTag, Ink* source, int64_t sourceTag,
                                       uint8_t skipData);                                                    // 5
  int32_t (*checkChange)(Context*, Ink* ink, const QeHistoryChange* change, uint8_t* ok, uint8_t* tagsTouched,
                         Ink* other, uint8_t skipTags);                                                      // 6
  int32_t (*applyChange)(Context*, ChangeLog*, QeHistoryChange* change, TagIdMap* map, uint8_t skipTags);    // 7
  int32_t (*replayActions)(Context*, Ink* ink, uint32_t* body, int32_t rebase, TagIdMap* map, uint8_t skipTags);  // 8
  QeHistoryChange* (*createChangeSet)(Context*, void* owner);                                                // 9
  void (*freeChange)(Context*, QeHistoryChange*);                                                            // 10
  int32_t (*changesEqual)(Context*, const QeHistoryChange* a, const QeHistoryChange* b);                     // 11
  void (*dumpChange)(Context*, const QeHistoryChange* change, void* output);                                 // 12
  ChangeListenerTable listener;                                                                              // 13-46
};
static_assert(sizeof(ChangeLogFunctions) == 47 * sizeof(void*), "47 slots");
extern const ChangeLogFunctions kChangeLogTable;

// Records (change_records.cpp).
// Clears the action for its kind; kinds above 13 are refused.
inline bool initAction(Action* action, uint16_t kind) {
  if (kind > kActionEraseOrigins) return false;
  std::memset(static_cast<void*>(action), 0, sizeof *action);
  action->header.kind = kind;
  switch (kind) {
    case kActionAddStroke:
    case kActionRemoveStroke: action->index = -1; break;
    case kActionAddTag:
    case kActionUpdateTag:
    case kActionDeleteTag: action->id = -1; break;
    case kActionSetNewTagId: action->newId = action->oldId = -1; break;
    default: break;
  }
  return true;
}
void releaseActionPayload(Context* context, Action* action, void* owner);
Action* newBuiltAction(Context* context, uint16_t kind);
void appendBuilt(ChangeBuilder* builder, Action* action);
QeHistoryChange* createChangeSet(Context* context, void* owner);
void freeChange(Context* context, QeHistoryChange* change);
int32_t changesEqual(Context* context, const QeHistoryChange* a, const QeHistoryChange* b);
int32_t appendAddTagAction(Context*, ChangeBuilder*, int64_t id, const char* name, void* segmentSource, uintptr_t,
                           void* data, int32_t category);
int32_t appendDeleteTagAction(Context*, ChangeBuilder*, int64_t id, const char* name, void* segmentSource, void* data,
                              int32_t category);
int32_t appendSetNextTagIdAction(Context*, ChangeBuilder*, int64_t oldId, int64_t newId);
// A held segment without an ink over the intervals of `source` (empty when none).
void* inklessSegment(Context* context, void* source);
void* inklessSegmentOf(Context* context, const InkSegment* ranges, uint32_t count);
template <typename T>
bool pushItem(Context* context, Array<T>& array, const T& value) {
  if (!growArray(context, array.items, array.capacity, array.count + 1)) return false;
  array.items[array.count++] = value;
  return true;
}

// Undo, redo and replay (change_replay.cpp).
int32_t undoChange(Context* context, void* log, uint32_t* body);
int32_t redoChange(Context* context, void* log, uint32_t* body);
int32_t replayActions(Context* context, Ink* ink, uint32_t* body, int32_t rebase, TagIdMap* map, uint8_t skipTags);
int32_t applyChange(Context* context, ChangeLog* log, QeHistoryChange* change, TagIdMap* map, uint8_t skipTags);

// Differences and checks (change_diff.cpp); dump (change_dump.cpp).
QeHistoryChange* createDiffChange(Context* context, Ink* target, int64_t targetTag, Ink* source, int64_t sourceTag,
                                  uint8_t skipData);
int32_t checkChange(Context* context, Ink* ink, const QeHistoryChange* change, uint8_t* ok, uint8_t* tagsTouched,
                    Ink* other, uint8_t skipTags);
// The ink's words 42-44.
QeHistoryChange* Ink_createDiffChange(Context* context, Ink* ink, int64_t tagId, Ink* other, int64_t otherTagId);
int32_t Ink_checkChange(Context* context, Ink* ink, const QeHistoryChange* change, uint8_t* ok, uint8_t* tagsTouched,
                        Ink* other, uint8_t skipTags);
int32_t Ink_applyChange(Context* context, Ink* ink, QeHistoryChange* change, TagIdMap* map, uint8_t skipTags);
void dumpChange(Context* context, const QeHistoryChange* change, void* output);
// The text of a chop position: "3:17", "3:17.5", "3:17$".
void positionText(Bound bound, char out[32]);

inline const ChangeLogMethods* changeLogMethods(const void* log) { return methodsOf<ChangeLogMethods>(log); }

}  // namespace ink
