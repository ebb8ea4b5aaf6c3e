// The content element of a page: its table (QE_IContentPriv) and the guide operations.
#pragma once

#include "module/context.h"
#include "qe/document.h"

namespace doc::content {

// Undoes an open page transaction; the error being reported stays (a rollback clears it).
void rollbackKeepingError(Context* c, void* history);
// Commits; a refused commit is rolled back with its error kept. True when committed.
bool commitOrUndo(Context* c, void* history);

// The history that records the page tree's changes (the page's), or null.
void* pageHistory(Context* c, QeDomNode* node);

int32_t addGuideEx(Context* c, void* content, const char* id, const QeGuideData* data,
                   const QeGuidePositioning* positioning);
int32_t transformGuide(Context* c, void* content, const char* id, const QeInkTransform* transform);
// A new guide iterator (held for the caller) standing on the guide with that id, or at its end.
void* getGuide(Context* c, void* content, const char* id);

int32_t setGestureConfiguration(Context* c, void* content, const char* fieldId, const QeGestureConfiguration* record);
int32_t getGestureConfiguration(Context* c, void* content, const char* fieldId, QeGestureConfiguration* record);

extern const QeContentElementTable kContentTable;
extern const QeActiveAreaTable kActiveAreaTable;
extern const QeLayoutGroupTable kLayoutGroupTable;
extern const QeContentFieldImpl kDrawingFieldTable;

// The content element that owns a field: the field's parent, or the parent's parent when the parent is an
// "activeArea"; null when the field or its parent is missing.
QeDomNode* contentOfField(Context* c, const QeDomNode* field);

// An entry of three words whose third holds a reference.
struct HeldEntry {
  void* first;
  void* second;
  void* held;
};
// Lets the entry's reference go and moves the later entries down; an index at or past the count does nothing.
void eraseEntry(Context* c, HeldEntry* entries, uint32_t* count, uint32_t index);

// The input ink of an area's fields applied to an ink selection (QE_IActiveArea word 7).
int32_t selectFieldsInput(Context* c, void* area, void* inkSelection, int32_t modifier);

}  // namespace doc::content
