// The decoration geometry of a page (QE_DecorationGeometry): its entries and what the page asks of it.
#pragma once

#include "module/context.h"

namespace doc::layout {

// One computed decoration: its kind, outline, style, the ink it decorates and two extents.
struct DecorationEntry {
  int32_t type;
  uint32_t pointCount;
  QeInkPoint* points;  // engine block, or null
  QeInkStyle style;
  void* selection;  // held, or null
  QeExtent selectionExtent;
  QeExtent outlineExtent;
};

// A new geometry for the page, held for the caller; null when it cannot be made (reported).
void* newDecorationGeometry(Context* c, void* page);
// Takes the geometry off the page's style manager and lets it go; keeps the caller's error.
void releaseDecorationGeometry(Context* c, void* geometry, void* styleManager);

// The ink's own tag query, as its lookup words take it.
struct InkTagQuery {
  int64_t tagId;     // -1: any
  const char* name;  // null: any
  void* intervals;   // null: anywhere
  uint32_t relation;
  uint32_t category;  // 0xFFFFFFFF: any
};

// Method word `index` of an object of another module (the ink, its selections and tag iterators).
template <typename F>
F methodWord(const void* object, int index) {
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(object)->methods);
  return reinterpret_cast<F>(const_cast<void*>(words[index]));
}

// Whether the ink of an intervals object meets raw strokes first..last.
bool meetsStrokes(Context* c, const void* intervals, int64_t first, int64_t last);

// Visits, in the ink's order, the ids of the ink's "TYPESET_STRING" tags that meet `within`; the visitor
// answers false to fail the walk. False on a failed lookup or step (reported) or visit.
template <typename Visit>
bool forEachTypesetTag(Context* c, void* ink, void* within, Visit visit) {
  using TagLookup = void* (*)(Context*, void*, const void*);
  using Flag = int32_t (*)(Context*, const void*);
  using Step = int32_t (*)(Context*, void*);
  using Id = int64_t (*)(Context*, const void*);
  const InkTagQuery query = {-1, "TYPESET_STRING", within, 2, 0xFFFFFFFFu};
  void* tags = hold(c, methodWord<TagLookup>(ink, 32)(c, ink, &query));
  if (!tags) return false;
  bool ok = true;
  for (;;) {
    const int32_t atEnd = methodWord<Flag>(tags, 3)(c, tags);
    if (atEnd) {
      ok = atEnd == 1;
      break;
    }
    if (!(ok = visit(methodWord<Id>(tags, 8)(c, tags)))) break;
    if (!(ok = methodWord<Step>(tags, 4)(c, tags) != 0)) break;
  }
  drop(c, tags);
  return ok;
}

// A caller's text as zero-terminated UTF-8 (a null text: an empty view); false when it cannot be imported.
bool importClientText(Context* c, _qeReference* charset, const _qeString* text, QeTextView* out);

// Grows an engine array to hold `needed` elements: the larger of that and 1.5 times the capacity. A failed
// growth leaves the array as it was.
template <typename T>
bool growArray(Context* c, T*& data, uint32_t& capacity, uint32_t needed) {
  if (needed <= capacity) return true;
  uint64_t grown = static_cast<uint64_t>(static_cast<double>(capacity) * 1.5);
  if (grown < needed) grown = needed;
  if (grown > 0x7FFFFFFFu / sizeof(T)) {
    report(c, QE_LIMIT_EXCEEDED);
    return false;
  }
  void* block = services(c)->memory->reallocateArray(c, data, sizeof(T), static_cast<uint32_t>(grown));
  if (!block) return false;
  data = static_cast<T*>(block);
  capacity = static_cast<uint32_t>(grown);
  return true;
}

// Sets the outline extent from the points (grown by the decoration width) and the selection extent from
// the selection's ink (grown by the pen width). False when the ink could not be measured (reported).
bool computeEntryExtents(Context* c, DecorationEntry* entry);

// Where the fill areas of an update go.
struct FillAreaBuild {
  void* ink;
  void* manager;  // or null
  DecorationEntry** entries;
  uint32_t* count;
  uint32_t* capacity;
};
// Appends one entry per well-formed "DECORATION_FILL_AREA" tag of the ink; false on an engine failure.
bool buildFillAreas(Context* c, const FillAreaBuild& build);

inline const QeDecorationGeometryMethods* decorationMethods(const void* geometry) {
  return static_cast<const QeDecorationGeometryMethods*>(static_cast<const QeObjectHeader*>(geometry)->methods);
}

}  // namespace doc::layout
