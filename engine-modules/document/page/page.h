// Pages of a document: the page record shared by a page (QE_Page) and the document pages over it
// (QE_DocumentPage), the page's method table, the page model's listener lists, and the page schema's
// static functions.
#pragma once

#include <string>

#include "module/context.h"
#include "qe/dom.h"

struct QeIGestureTargetImpl;

namespace doc::page {

// ---- listener lists (page model and document pages)

struct ListenerEntry {
  void* object;
  uint8_t strong;  // the list holds a reference
  const void* table;
};
struct ListenerList {
  ListenerEntry* items;
  uint32_t count;
  uint32_t capacity;
};

// ---- the page record

struct Record {
  void* self;      // the page object, not held: its tree names it as owner
  void* document;  // not held
  void* store;     // held; null: detached
  char* id;
  char* indexName;
  char* inkName;
  char* metadataName;
  void* tree;      // held
  void* ink;       // held
  void* metadata;  // held
  void* styleManager;  // held, or null while the ink module has none
  void* userSheet;      // byte buffer, held
  void* detachedSheet;  // byte buffer, held
  void* history;        // the page history, held
  void* inkHistory;     // held: the history the page gave an ink that had none
  uint64_t savedTreeVersion;
  uint64_t savedInkVersion;
  uint64_t savedMetadataVersion;
  uint8_t dirty;
  void* model;  // the page model, held
  int64_t creationStamp;
  void* userObject;
  void* provider;  // held
  void* decorations;  // the decoration geometry, held (the style manager holds it too)
  struct FieldStates* fieldStates;  // words 42-44, made on first use
};

struct Page {
  QeObjectHeader header;
  Record* record;
};

struct DocumentPage {
  QeObjectHeader header;
  Record* record;  // the wrapped page's
  void* page;      // held
  void* document;
  ListenerList update;
  ListenerList direct;
};

using Ctx = Context;
// The method table of QE_Page (words after the header, word 2 first). Unbuilt words are null.
struct PageMethods {
  QeMethodTableHeader header;
  int32_t (*addListener)(Ctx*, void*, void*, int32_t);  // 2
  int32_t (*removeListener)(Ctx*, void*, void*);        // 3
  int32_t (*setTextStructureProvider)(Ctx*, void*, void*);
  void* (*getTextStructureProvider)(Ctx*, void*);
  int32_t (*isModified)(Ctx*, void*);                    // 6
  int32_t (*save)(Ctx*, void*, int32_t);
  int32_t (*saveToTemp)(Ctx*, void*, int32_t);
  int32_t (*saveMetadataToTemp)(Ctx*, void*);
  int32_t (*discardChanges)(Ctx*, void*, int32_t);  // 10
  void* (*getMetadata)(Ctx*, void*);
  int32_t (*setMetadata)(Ctx*, void*, void*);
  void* (*getInk)(Ctx*, void*);
  int32_t (*ensureLoaded)(Ctx*, void*, void**, void**);
  void* (*getLayout)(Ctx*, void*);  // 15
  void* (*getContent)(Ctx*, void*);
  const void* editWords17to24[8];  // 19: PasteFn
  const char* (*getId)(Ctx*, void*);  // 25
  void* (*getDocument)(Ctx*, void*);
  void* (*getPage)(Ctx*, void*);
  int64_t (*getCreationStamp)(Ctx*, void*);
  const void* associationWords29to35[7];
  int32_t (*setStyleSheet)(Ctx*, void*, void*, int32_t);  // 36
  void* (*getStyleSheet)(Ctx*, void*, int32_t);
  void* (*getStyleManager)(Ctx*, void*);
  int32_t (*convertLegacyStyles)(Ctx*, void*, void*, void*);
  void* (*getDecorationGeometry)(Ctx*, void*);  // 40
  int32_t (*setStore)(Ctx*, void*, void*);
  void* (*getFieldState)(Ctx*, void*, QeDomNode*);  // 42: not held for the caller
  int32_t (*updateFieldStateFlags)(Ctx*, void*, QeDomNode*, int32_t, int32_t, int32_t, int32_t);
  int32_t (*removeFieldState)(Ctx*, void*, QeDomNode*);
  int32_t (*noteFieldResultChange)(Ctx*, void*, QeDomNode*);  // 45
  int32_t (*isFieldRemovalPending)(Ctx*, void*, QeDomNode*);
  int32_t (*beginFieldBatch)(Ctx*, void*, QeDomNode* const*, int32_t, int32_t);
  int32_t (*endFieldBatch)(Ctx*, void*, int32_t);
  int32_t (*addFieldToBatch)(Ctx*, void*, QeDomNode*);
  void (*markFieldAspects)(Ctx*, void*, QeDomNode*, int32_t);  // 50
  int32_t (*relayPageNotice)(Ctx*, void*);
  int32_t (*relayPageNoticePair)(Ctx*, void*, intptr_t, intptr_t);
  int32_t (*relayPageNoticeValue)(Ctx*, void*, intptr_t);
  const void* getActiveAreaIdAt;  // 54
  int32_t (*containsObject)(Ctx*, void*, const char*);  // 55
  int32_t (*extractObjectTo)(Ctx*, void*, const char*, const char*);
  int32_t (*detach)(Ctx*, void*);
  int32_t (*isDetached)(Ctx*, void*);  // 58
};
QE_ASSERT_METHOD_SLOT(PageMethods, addListener, 0);
QE_ASSERT_METHOD_SLOT(PageMethods, isModified, 4);
QE_ASSERT_METHOD_SLOT(PageMethods, getLayout, 13);
QE_ASSERT_METHOD_SLOT(PageMethods, getId, 23);
QE_ASSERT_METHOD_SLOT(PageMethods, setStyleSheet, 34);
QE_ASSERT_METHOD_SLOT(PageMethods, setStore, 39);
QE_ASSERT_METHOD_SLOT(PageMethods, noteFieldResultChange, 43);
QE_ASSERT_METHOD_SLOT(PageMethods, relayPageNoticeValue, 51);
QE_ASSERT_METHOD_SLOT(PageMethods, containsObject, 53);
QE_ASSERT_METHOD_SLOT(PageMethods, isDetached, 56);

inline const PageMethods* methodsOf(const void* page) {
  return static_cast<const PageMethods*>(static_cast<const QeObjectHeader*>(page)->methods);
}
inline Record* recordOf(void* page) { return static_cast<Page*>(page)->record; }

// Word 19: pastes what a page selection selects; the target selection, when given, gets what was added
// (page_paste.cpp).
int32_t paste(Ctx* c, void* page, void* source, void* target);
// Word 33: replays a page change set from a start version (change_replay.cpp).
int32_t applyChangeSet(Ctx* c, void* page, int64_t start, void* changeSet, uint8_t* incomplete, uint8_t* remapped);

// Style sheet priorities of the ink module.
enum : int32_t { kDocumentSheet = 0, kPageSheet = 1, kUserAgentSheet = 2, kCustomSheet = 3 };

// ---- field states (words 42-44)

struct FieldStates;
void* getFieldState(Ctx* c, void* self, QeDomNode* field);
int32_t updateFieldStateFlags(Ctx* c, void* self, QeDomNode* field, int32_t f1, int32_t f2, int32_t f3, int32_t f4);
int32_t removeFieldState(Ctx* c, void* self, QeDomNode* field);
void freeFieldStates(Ctx* c, Record* r);
// A content field's key: "area/field" inside an active area, else the field's id; false without id.
bool fieldKey(Ctx* c, const QeDomNode* field, const QeDomNode* parent, std::string& out);

// The gesture target interface of QE_Page (gesture_target.cpp).
extern const ::QeIGestureTargetImpl kGestureTarget;

// ---- page schema static functions (QE_PageSchema's apiTable)

struct PageSchemaFunctions {
  void* (*createPageTree)(Ctx*, int32_t flag);
  int32_t (*bindPage)(Ctx*, QeDomNode* pageElement, void* tree, void* ink, void* document, const char* id);
};
extern const PageSchemaFunctions kPageSchemaFunctions;

// Custom attribute names are XML names ("x-" is one).
bool isXmlName(const char* name);

// ---- page model (QE_PageModel)

// Growable arrays through the engine allocator (max(1.5 x capacity, count + 1)).
template <typename T>
struct Array {
  T* data;
  uint32_t count;
  uint32_t capacity;
};

struct FieldFlags {
  QeDomNode* field;
  uint8_t flags[4];  // aspects of the field to invalidate when its batch ends
};

struct QueueEntry {
  QeDomNode* node;
  QeDomNode* parent;
  uint32_t flags;
};
// What an ink change did to a tag: 0 added, 1 changed, 2 removed, and where its ink was.
struct TagChange {
  int64_t tag;
  int32_t change;  // 0 added, 1 changed, 2 removed
  QeExtent rect;
  int32_t category;  // 11 layout strokes, 12 styled by the page's sheets, -1 none
};
struct AreaChange {
  QeDomNode* area;
  int32_t change;  // 0 added, 1 changed, 2 removed
};

struct PageModel {
  QeObjectHeader header;
  void* page;  // not held: the page holds the model
  QeLock lock;  // recursive; guards the lists here and those of the document pages, held for a dispatch
  ListenerList update;
  ListenerList direct;
  QeLock removalLock;
  void* tree;  // attached tree (not held)
  void* ink;   // attached ink (not held)
  QeDomNode* layout;
  Array<QeExtent> layerRects;
  Array<QueueEntry> inputUpdates, resultUpdates, structureUpdates, resultChanges;
  Array<QueueEntry> batchInputUpdates, batchResultUpdates, batchStructureUpdates;
  Array<QueueEntry> removedFields;
  Array<AreaChange> areaChanges;
  QeExtent dirty;
  int32_t depth;
  int32_t batchDepth;
  int64_t pendingTag;
  int64_t pendingCount;  // a line set's count before the change in progress
  uint8_t suspended;
  int32_t inkNesting;
  Array<TagChange> tagChanges;  // of the ink change in progress, in the order they came
  int64_t currentChange;        // the tag whose update is in progress, -1 when none
  Array<FieldFlags> fieldFlags;     // of the open field batch
  Array<QeDomNode*> batchFields;    // fields in the open batch's scope
};

// Attaching: the tree (registers the model as its listener), the ink, and the history (transaction listener).
bool modelAttachTree(Ctx* c, void* model, void* tree);
void modelDetachTree(Ctx* c, void* model);
void modelSetInk(void* model, void* ink);
bool modelAttachHistory(Ctx* c, void* model, void* history);
void modelDetachHistory(Ctx* c, void* model, void* history);
void beginUpdate(Ctx* c, void* model);
void endUpdate(Ctx* c, void* model);
int32_t noteFieldResultChange(Ctx* c, void* model, QeDomNode* field);
int32_t isFieldRemovalPending(Ctx* c, void* model, QeDomNode* node);
int32_t beginFieldBatch(Ctx* c, void* model, QeDomNode* const* fields, int32_t count, int32_t keepNotifying);
int32_t endFieldBatch(Ctx* c, void* model, int32_t skipPrune);
int32_t addFieldToBatch(Ctx* c, void* model, QeDomNode* field);
void markFieldAspects(Ctx* c, void* model, QeDomNode* field, int32_t mask);
int32_t relayPageNotice(Ctx* c, void* model);
int32_t relayPageNoticePair(Ctx* c, void* model, intptr_t a, intptr_t b);
int32_t relayPageNoticeValue(Ctx* c, void* model, intptr_t value);

void lockModel(Ctx* c, void* model);
void unlockModel(Ctx* c, void* model);
// Registration with the rules of both lists; `owner` is what listeners are told about.
int32_t addListener(Ctx* c, void* model, ListenerList& update, ListenerList& direct, void* owner, void* listener,
                    int32_t strong);
int32_t removeListener(Ctx* c, void* model, ListenerList& update, ListenerList& direct, void* owner, void* listener,
                       bool tellDirect = true);
void clearList(Ctx* c, ListenerList& list);
// Moves both lists of one model to another (the old keeps empty lists).
void moveLists(void* from, void* to);
// The page model's own lists (the page's listeners and its document pages).
int32_t modelAddListener(Ctx* c, void* model, void* listener, int32_t strong);
int32_t modelRemoveListener(Ctx* c, void* model, void* listener);

// The document-page side of the module's document (page cache and hand-outs) lives in document.cpp.

}  // namespace doc::page
