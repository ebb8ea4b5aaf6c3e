// The ink object: construction, destruction, its interfaces, and the live list of its raw strokes.
#include "change_log.h"
#include "ink_object.h"
#include "ink_store.h"
#include "tables.h"

namespace ink {
namespace {

constexpr int32_t kJsonDocumentType = 3013;
constexpr int32_t kChangeLogPriority = 110;
constexpr int32_t kDerivedPropertiesPriority = 120;

Ink* inkOf(void* object) { return static_cast<Ink*>(object); }

void freePieces(Context* context, Ink* ink) {
  Piece* current = ink->pieceTree;
  while (current) {
    if (Piece* left = current->left) {
      current->left = left->right;
      left->right = current;
      current = left;
      continue;
    }
    Piece* right = current->right;
    drop(context, current->item);
    release(context, current);
    current = right;
  }
  ink->pieceTree = nullptr;
  ink->pieceTreeSize = 0;
}

void freeList(Context* context, IntervalList& list) {
  release(context, list.segments);
  list = {};
}

void destroy(Context* context, void* object) {
  Ink* ink = inkOf(object);
  if (ink->selectionFilter && ink->selectionFilter != &ink->activeIntervals) {
    freeList(context, *ink->selectionFilter);
    release(context, ink->selectionFilter);
  }
  ink->selectionFilter = &ink->activeIntervals;
  // Listeners are detached before the ink lets go of its own holds on them, so that no detach call
  // reaches a listener that is already gone. A client's detach call gets a reference to the ink: the hold
  // taken here keeps the end of that reference from destroying the ink a second time (the core frees the
  // ink's memory after this function, whatever its counts).
  if (ink->lock.impl) {
    hold(context, ink);
    Ink_detachAllListeners(context, ink);
    services(context)->locks->destroyLock(&ink->lock);
  }
  drop(context, ink->changeLog);
  ink->changeLog = nullptr;
  drop(context, ink->derivedProperties);
  ink->derivedProperties = nullptr;
  drop(context, ink->rangeIndex);
  ink->rangeIndex = nullptr;
  for (uint32_t k = 0; k < ink->itemCount; ++k) drop(context, ink->items[k].item);
  release(context, ink->items);
  ink->items = nullptr;
  ink->itemCount = ink->itemCapacity = 0;
  freeList(context, ink->activeIntervals);
  for (uint32_t k = 0; k < ink->rawStrokeCount; ++k) drop(context, ink->rawStrokes[k].stroke);
  release(context, ink->rawStrokes);
  ink->rawStrokes = nullptr;
  ink->rawStrokeCount = ink->rawStrokeCapacity = 0;
  if (ink->formatRegistry) services(context)->types->discardObject(context, ink->formatRegistry);
  ink->formatRegistry = nullptr;
  drop(context, ink->metadata);
  drop(context, ink->jsonDocument);
  ink->metadata = ink->jsonDocument = nullptr;
  freeList(context, ink->retainedIntervals);
  freePieces(context, ink);
  destroyBase(context, object, QE_UserObjectBase);
}

// Every failure after the lock exists destroys the half-built ink.
int32_t initialize(Context* context, Ink* ink, void* format, bool withChangeLog) {
  if (!constructBase(context, ink, QE_UserObjectBase)) return 0;
  const QeObjectHeader header = ink->header;
  std::memset(ink, 0, sizeof *ink);
  ink->header = header;
  ink->selectionFilter = &ink->activeIntervals;
  if (!services(context)->locks->initLock(&ink->lock)) {
    report(context, QE_OUT_OF_MEMORY);
    destroyBase(context, ink, QE_UserObjectBase);
    return 0;
  }
  const QeTypeServices* types = services(context)->types;
  auto fail = [&] {
    destroy(context, ink);
    return 0;
  };
  // The tag-data store is the core's JSON document; until the core has it, an ink keeps no tag data.
  if (types->lookupType(context, kJsonDocumentType)) {
    ink->jsonDocument = hold(context, types->createObject(context, kJsonDocumentType));
    if (!ink->jsonDocument) return fail();
  }
  void* const block[1] = {ink};
  ink->rangeIndex = hold(context, types->createObjectWithParams(context, QE_InkRangeIndex, block, sizeof block));
  if (!ink->rangeIndex) return fail();
  if (withChangeLog) {
    // Held while it is added: a registration that fails lets go of the log again.
    void* changeLog = hold(context, types->createObject(context, QE_InkChangeLog));
    if (!changeLog) return fail();
    const bool added = Ink_addListenerImpl(context, ink, changeLog, kChangeLogPriority, 1) != 0;
    drop(context, changeLog);
    if (!added) return fail();
  }
  // The store takes no parameter block: it learns its ink when it is attached as a listener.
  ink->derivedProperties = hold(context, types->createObject(context, QE_InkDerivedProperties));
  if (!ink->derivedProperties ||
      !Ink_addListenerImpl(context, ink, ink->derivedProperties, kDerivedPropertiesPriority, 0))
    return fail();
  ink->formatRegistry = types->createObject(context, QE_InkRangeTree);
  if (!ink->formatRegistry) return fail();
  if (format) {
    auto* registry = static_cast<FormatRegistry*>(ink->formatRegistry);
    uint8_t flags[2];
    if (!methodsOf<FormatRegistryMethods>(registry)->registerFormat(context, registry,
                                                                   static_cast<StrokeFormat*>(format), flags))
      return fail();
  }
  return 1;
}

int32_t constructDefault(Context* context, void* object) { return initialize(context, inkOf(object), nullptr, true); }

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (parameters && size == static_cast<int32_t>(sizeof(QeInkModuleParameters))) {
    const auto* block = static_cast<const QeInkModuleParameters*>(parameters);
    if (block->format && !isA(context, block->format, QE_InkStrokeFormat)) {
      report(context, QE_INVALID_OBJECT);
      return 0;
    }
    return initialize(context, inkOf(object), block->format, block->withChangeLog != 0);
  }
  if (parameters && size == static_cast<int32_t>(sizeof(QeInkParameters))) {
    _qeReference* reference = static_cast<const QeInkParameters*>(parameters)->format;
    const int32_t saved = services(context)->memory->exchangeError(context, 0);
    void* format = services(context)->references->resolveReference(context, reference);
    services(context)->memory->exchangeError(context, saved);
    if (format && isA(context, format, QE_InkStrokeFormat)) return initialize(context, inkOf(object), format, true);
  }
  report(context, QE_NO_SUCH_CONSTRUCTOR);
  return 0;
}

// ---- interfaces

// The core's versioning works on a history manager: the one the change log records into, none while
// the ink has no change log or its log is attached to no history.
void* getHistory(Context*, void* object) {
  const auto* log = static_cast<const ChangeLog*>(inkOf(object)->changeLog);
  return log ? log->base.history : nullptr;
}
const QeVersionableImpl kVersionable = {getHistory};

uint32_t getItemCount(Context*, void* object) { return inkOf(object)->itemCount; }
void* getItemAt(Context*, void* object, uint32_t index, uint8_t* handedOver) {
  if (handedOver) *handedOver = 0;
  return inkOf(object)->items[index].item;
}
const StrokeSetImpl kInkStrokeSet = {getItemCount, getItemAt};

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_ZOrePriv:
    case QE_ZOreDerivedPropertyManager: return QE_INTERFACE_API_TABLE;
    case QE_IVersionable: return &kVersionable;
    case QE_ZOreStrokeSet: return &kInkStrokeSet;
    case QE_IPrintable: return &kInkPrintable;
    default: return nullptr;
  }
}

int32_t getProperty(Context*, void*, int32_t, const QePropertyDescriptor**, void**) { return 0; }

void* getRawStrokes(Context* context, Ink* ink) {
  void* const block[1] = {ink};
  return services(context)->types->createObjectWithParams(context, QE_InkStrokeList, block, sizeof block);
}

uint32_t instanceSize() { return sizeof(Ink); }
// A copy of the whole ink: its raw strokes, items, intervals, tags and formats, and a change log when it has one.
int32_t copyConstruct(Context* context, void* object, const void* from) {
  auto* source = const_cast<Ink*>(static_cast<const Ink*>(from));
  if (!initialize(context, inkOf(object), nullptr, source->changeLog != nullptr)) return 0;
  if (Ink_copyContent(context, inkOf(object), source, 1, -1, 1)) return 1;
  destroy(context, object);
  return 0;
}
const QeConstructorTable kConstructors = {constructDefault, copyConstruct, construct, nullptr};

int32_t tagLookupCount(Context* context, Ink* ink, const void* query) {
  return Ink_tagLookupCountImpl(context, ink, static_cast<const TagQuery*>(query));
}

int32_t chop(Context* context, Ink* ink, void* intervals, int32_t forceRetag, int32_t retag) {
  return Ink_chopImpl(context, ink, intervals, forceRetag, retag, nullptr);
}

const InkMethods kMethods = {
    destroy,
    descriptorAt(kInkIndex),
    Ink_checkConsistency,
    Ink_addListenerImpl,
    Ink_removeListenerImpl,
    Ink_addStrokeImpl,
    Ink_restoreStrokes,
    Ink_removeStroke,
    Ink_hasNonItemStroke,
    Ink_pasteImpl,
    Ink_eraseImpl,
    Ink_uneraseImpl,
    chop,
    Ink_unchopImpl,
    Ink_transformImpl,
    getRawStrokes,
    Ink_getItemForRange,
    Ink_getItemForExpandedRange,
    Ink_findItemIndex,
    Ink_getItemInterval,
    Ink_getStrokeIntervalImpl,
    Ink_getStrokeIdImpl,
    Ink_getStrokeFromIdImpl,
    Ink_getTimestampAt,
    Ink_hasTag,
    Ink_addTagImpl,
    Ink_deleteTagImpl,
    Ink_updateTagImpl,
    Ink_reserveTagId,
    Ink_setTagData,
    Ink_getTagDataImpl,
    tagLookupCount,
    Ink_tagLookupImpl,
    Ink_getTagSegmentImpl,
    Ink_getTagNameImpl,
    Ink_getTagCategoryImpl,
    Ink_expandIntervals,
    Ink_mapCursorToOrigin,
    Ink_getOriginIntervals,
    Ink_intersectByOrigin,
    Ink_getXUnitsPerInch,
    Ink_extractImpl,
    Ink_createDiffChange,
    Ink_checkChange,
    Ink_applyChange,
    Ink_getMetadataImpl,
    Ink_setMetadataImpl,
    Ink_setSelectionFilterImpl,
    Ink_groupByTransform,
    Ink_containsStroke,
    Ink_purgeRawStrokes,
    Ink_notifyReset,
    Ink_notifyValue,
    Ink_retainIntervalsImpl,
    Ink_getItemsForIntervals,
    Ink_restoreIntervalsImpl,
    Ink_replaceStroke,
    Ink_releaseRetainedImpl,
    Ink_unreleaseRetainedImpl,
    Ink_compactImpl,
    Ink_registerInkStrokeFormatImpl,
    nullptr,
};

// ---- the raw-stroke list (QE_InkStrokeList, 3163): a live view of the ink's raw strokes

struct StrokeList {
  QeObjectHeader header;
  Ink* ink;  // held
};

int32_t listConstruct(Context* context, void* object, const void* parameters, int32_t size) {
  if (!parameters || size < static_cast<int32_t>(sizeof(void*))) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  void* ink = *static_cast<void* const*>(parameters);
  if (!isA(context, ink, QE_Ink)) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  if (!constructBase(context, object, QE_UserObjectBase)) return 0;
  static_cast<StrokeList*>(object)->ink = static_cast<Ink*>(hold(context, ink));
  return 1;
}
void listDestroy(Context* context, void* object) {
  drop(context, static_cast<StrokeList*>(object)->ink);
  destroyBase(context, object, QE_UserObjectBase);
}
uint32_t listCount(Context*, void* object) { return static_cast<StrokeList*>(object)->ink->rawStrokeCount; }
void* listAt(Context*, void* object, uint32_t index, uint8_t* handedOver) {
  if (handedOver) *handedOver = 0;
  return static_cast<StrokeList*>(object)->ink->rawStrokes[index].stroke;
}
const StrokeSetImpl kListStrokeSet = {listCount, listAt};
const void* listInterface(Context*, int32_t id) { return id == QE_ZOreStrokeSet ? &kListStrokeSet : nullptr; }
uint32_t listSize() { return sizeof(StrokeList); }
const QeConstructorTable kListConstructors = {nullptr, nullptr, listConstruct, nullptr};
const QeMethodTableHeader kListMethods = {listDestroy, descriptorAt(kStrokeListIndex)};

}  // namespace

const QeClassRecord kInkClass = {instanceSize, &kMethods, &kConstructors, getInterface, getProperty, nullptr};
const QeClassRecord kStrokeListClass = {listSize, &kListMethods, &kListConstructors, listInterface, nullptr, nullptr};

}  // namespace ink
