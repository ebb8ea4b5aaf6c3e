// C API of the ink (QE_ZOrePriv, 3126): strokes, stroke ids, tags and metadata.
#include "api.h"
#include "capi_ink_store.h"
#include "ink_store.h"
#include "qe/json.h"

namespace ink {
namespace {

struct InkTarget {
  Target t;
  Ink* ink = nullptr;
  explicit operator bool() const { return ink != nullptr; }
};
InkTarget enterInk(_qeReference* engine, _qeReference* reference) {
  InkTarget target;
  if (enterType(engine, reference, QE_Ink, target.t)) target.ink = static_cast<Ink*>(target.t.object);
  return target;
}

// A stroke argument: a QE_InkStroke stands for its item; any other ink item for itself.
void* strokeItem(Context* context, _qeReference* reference, Stroke** stroke) {
  *stroke = nullptr;
  void* object = services(context)->references->resolveReference(context, reference);
  if (!object) return nullptr;
  if (isA(context, object, QE_InkStroke)) {
    *stroke = static_cast<Stroke*>(object);
    if (!(*stroke)->item) report(context, QE_INVALID_OBJECT);
    return (*stroke)->item;
  }
  if (isA(context, object, QE_InkItem)) return object;
  report(context, QE_INVALID_OBJECT);
  return nullptr;
}

// An intervals argument of this ink.
void* intervalsArgument(Context* context, Ink* ink, _qeReference* reference) {
  void* object = services(context)->references->resolveReference(context, reference);
  if (!object) return nullptr;
  if (!isA(context, object, QE_InkIntervals)) {
    services(context)->memory->reportError(context, QE_INVALID_OBJECT, "intervals is not a qeInkIntervals");
    return nullptr;
  }
  if (methodsOf<IntervalsMethods>(object)->getInk(context, object) != ink) {
    services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, "intervals does not refer to this ink");
    return nullptr;
  }
  return object;
}

void* dataArgument(Context* context, _qeReference* reference) {
  void* object = services(context)->references->resolveReference(context, reference);
  if (object && !isA(context, object, QE_Json)) {
    services(context)->memory->reportError(context, QE_INVALID_OBJECT, "data is not a qeJson object");
    return nullptr;
  }
  return object;
}

int32_t addStrokeWith(_qeReference* engine, _qeReference* inkReference, _qeReference* strokeReference,
                      const int64_t* tagIds, int32_t count, bool withIds) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  Context* context = target.t.context;
  Stroke* stroke = nullptr;
  void* item = strokeItem(context, strokeReference, &stroke);
  if (!item) return 0;
  // The item must be held by nobody but the stroke that stands for it.
  const uint32_t holds = services(context)->holds->getHoldCount(context, item);
  if (stroke ? holds >= 0x20000u : (holds >> 16) != 0) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (withIds) {
    if (!tagIds && count > 0) {
      report(context, QE_INVALID_USER_BUFFER);
      return 0;
    }
    if (tagIds && count <= 0) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
    for (int32_t k = 0; tagIds && k < count; ++k)
      if (!Ink_hasTag(context, target.ink, tagIds[k])) {
        report(context, QE_INVALID_ARGUMENT);
        return 0;
      }
  }
  void* stored = nullptr;
  if (!Ink_addStrokeImpl(context, target.ink, item, tagIds, tagIds ? count : 0, &stored)) return 0;
  if (stroke && stored != stroke->item) {
    void* previous = stroke->item;
    stroke->item = hold(context, stored);
    drop(context, previous);
  }
  return 1;
}

int64_t addTagWith(_qeReference* engine, _qeReference* inkReference, _qeReference* nameCharset, const _qeString* name,
                   _qeReference* intervalsReference, _qeReference* dataReference, int32_t category) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return -1;
  Context* context = target.t.context;
  void* intervals = nullptr;
  if (intervalsReference && !(intervals = intervalsArgument(context, target.ink, intervalsReference))) return -1;
  void* data = nullptr;
  if (dataReference && !(data = dataArgument(context, dataReference))) return -1;
  if (category == QE_TAG_ANY) {
    report(context, QE_INVALID_ARGUMENT);
    return -1;
  }
  char* text = importText(context, nameCharset, name);
  if (!text) return -1;
  const int64_t id = Ink_addTagImpl(context, target.ink, text, intervals, data, nullptr, nullptr, -1,
                                    static_cast<uint32_t>(category));
  release(context, text);
  return id;
}

}  // namespace

int32_t Ink_addStroke(_qeReference* engine, _qeReference* ink, _qeReference* stroke) {
  return addStrokeWith(engine, ink, stroke, nullptr, 0, false);
}

int32_t Ink_addStrokeEx(_qeReference* engine, _qeReference* ink, _qeReference* stroke, const int64_t* tagIds,
                        int32_t count) {
  return addStrokeWith(engine, ink, stroke, tagIds, count, true);
}

int32_t Ink_getStrokeInterval(_qeReference* engine, _qeReference* inkReference, _qeReference* strokeReference,
                              QeInkInterval* out) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  Stroke* stroke;
  void* item = strokeItem(target.t.context, strokeReference, &stroke);
  if (!item) return 0;
  if (!out) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  InkSegment interval;
  if (!Ink_getStrokeIntervalImpl(target.t.context, target.ink, item, &interval) && errorCode(target.t.context))
    return 0;
  *out = {static_cast<int32_t>(interval.from.rawIndex), positionValue(fromOf(interval)),
          static_cast<uint8_t>(interval.from.kind == QE_INK_START_INCLUSIVE), static_cast<int32_t>(interval.to.rawIndex),
          positionValue(toOf(interval)), static_cast<uint8_t>(interval.to.kind == QE_INK_END_INCLUSIVE)};
  return 1;
}

int64_t Ink_addTag(_qeReference* engine, _qeReference* ink, _qeReference* nameCharset, const _qeString* name,
                   _qeReference* intervals, _qeReference* data) {
  return addTagWith(engine, ink, nameCharset, name, intervals, data, QE_TAG_EXTERNAL);
}

int64_t Ink_addTagWithCategory(_qeReference* engine, _qeReference* ink, _qeReference* nameCharset,
                               const _qeString* name, _qeReference* intervals, _qeReference* data, int32_t category) {
  return addTagWith(engine, ink, nameCharset, name, intervals, data, category);
}

int32_t Ink_updateTag(_qeReference* engine, _qeReference* inkReference, int64_t tagId, _qeReference* intervalsReference,
                      _qeReference* dataReference) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  Context* context = target.t.context;
  if (!intervalsReference && !dataReference) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (tagId < 0 || tagId >= kRangeIndexOps.getNextTagId(context, target.ink->rangeIndex)) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  void* intervals = nullptr;
  if (intervalsReference && !(intervals = intervalsArgument(context, target.ink, intervalsReference))) return 0;
  void* data = nullptr;
  if (dataReference && !(data = dataArgument(context, dataReference))) return 0;
  uint8_t changed = 0;
  return Ink_updateTagImpl(context, target.ink, tagId, intervals, &changed, 1, data, data != nullptr);
}

namespace {

// The module's query of a caller's one; false (reported) when the caller's query cannot be one.
bool readQuery(Context* context, Ink* ink, const QeInkTagQuery* query, TagQuery* out, char** name) {
  *name = nullptr;
  if (!query) {
    report(context, QE_INVALID_ARGUMENT);
    return false;
  }
  if (query->tagId < -1 || query->tagId >= kRangeIndexOps.getNextTagId(context, ink->rangeIndex)) {
    report(context, QE_INVALID_ARGUMENT);
    return false;
  }
  if (query->name.byteCount != 0 && !(*name = importText(context, query->nameCharset, &query->name))) return false;
  void* intervals = nullptr;
  if (query->intervals) {
    if (query->relation < 0 || query->relation > 3 || !(intervals = intervalsArgument(context, ink, query->intervals))) {
      if (query->relation < 0 || query->relation > 3) report(context, QE_INVALID_ARGUMENT);
      release(context, *name);
      *name = nullptr;
      return false;
    }
  }
  *out = {query->tagId, *name, intervals, static_cast<uint32_t>(query->relation), kCategoryAny};
  return true;
}

}  // namespace

int32_t Ink_paste(_qeReference* engine, _qeReference* inkReference, _qeReference* setReference) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  void* set = services(target.t.context)->references->resolveReference(target.t.context, setReference);
  if (!set) return 0;
  return Ink_pasteImpl(target.t.context, target.ink, set, nullptr);
}

int32_t Ink_erase(_qeReference* engine, _qeReference* inkReference, _qeReference* intervalsReference) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  void* intervals = intervalsArgument(target.t.context, target.ink, intervalsReference);
  return intervals ? Ink_eraseImpl(target.t.context, target.ink, intervals, 1) : 0;
}

int32_t Ink_chop(_qeReference* engine, _qeReference* inkReference, _qeReference* intervalsReference) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  void* intervals = intervalsArgument(target.t.context, target.ink, intervalsReference);
  return intervals ? Ink_chopImpl(target.t.context, target.ink, intervals, 0, 1, nullptr) : 0;
}

int32_t Ink_transform(_qeReference* engine, _qeReference* inkReference, _qeReference* intervalsReference,
                      const float* transform) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  Context* context = target.t.context;
  if (!transform) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  void* intervals = intervalsArgument(context, target.ink, intervalsReference);
  if (!intervals) return 0;
  const double values[6] = {transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]};
  return Ink_transformImpl(context, target.ink, intervals, values, 1);
}

_qeReference* Ink_tagLookup(_qeReference* engine, _qeReference* inkReference, const QeInkTagQuery* query) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return nullptr;
  Context* context = target.t.context;
  TagQuery q;
  char* name;
  if (!readQuery(context, target.ink, query, &q, &name)) return nullptr;
  void* iterator = Ink_tagLookupImpl(context, target.ink, &q);
  release(context, name);
  return iterator ? handOut(context, iterator) : nullptr;
}

int32_t Ink_tagLookupCount(_qeReference* engine, _qeReference* inkReference, const QeInkTagQuery* query) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return -1;
  Context* context = target.t.context;
  if (!query) {
    report(context, QE_INVALID_ARGUMENT);
    return -1;
  }
  if (kRangeIndexOps.getTagCount(context, target.ink->rangeIndex) == 0) return 0;
  if (query->tagId < -1 || query->tagId >= kRangeIndexOps.getNextTagId(context, target.ink->rangeIndex)) {
    report(context, QE_INVALID_ARGUMENT);
    return -1;
  }
  char* name = nullptr;
  if (query->name.byteCount != 0 && !(name = importText(context, query->nameCharset, &query->name))) return -1;
  void* intervals = nullptr;
  if (query->intervals) {
    if (query->relation < 0 || query->relation > 3) {
      report(context, QE_INVALID_ARGUMENT);
      release(context, name);
      return -1;
    }
    if (!(intervals = intervalsArgument(context, target.ink, query->intervals))) {
      release(context, name);
      return -1;
    }
  }
  const TagQuery q = {query->tagId, name, intervals, static_cast<uint32_t>(query->relation), kCategoryAny};
  const int32_t count = Ink_tagLookupCountImpl(context, target.ink, &q);
  release(context, name);
  return count;
}

int32_t Ink_getStrokeId(_qeReference* engine, _qeReference* inkReference, _qeReference* strokeReference,
                        QeInkStrokeId* out) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  Stroke* stroke;
  void* item = strokeItem(target.t.context, strokeReference, &stroke);
  if (!item) return 0;
  if (!out) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  uint8_t id[10];
  if (!Ink_getStrokeIdImpl(target.t.context, target.ink, item, id)) return 0;
  std::memcpy(out->bytes, id, sizeof id);
  return 1;
}

_qeReference* Ink_getStrokeFromId(_qeReference* engine, _qeReference* inkReference, const QeInkStrokeId* id) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return nullptr;
  if (!id) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return nullptr;
  }
  uint8_t created = 0;
  void* item = Ink_getStrokeFromIdImpl(target.t.context, target.ink, id->bytes, &created);
  if (!item) return nullptr;
  return created ? handOut(target.t.context, item)
                 : services(target.t.context)->references->newReference(target.t.context, item, 0);
}

// A new reference to the compacted ink; the method's own hold on it is let go.
_qeReference* Ink_compact(_qeReference* engine, _qeReference* inkReference) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return nullptr;
  void* compacted = Ink_compactImpl(target.t.context, target.ink);
  if (!compacted) return nullptr;
  _qeReference* reference = services(target.t.context)->references->newReference(target.t.context, compacted, 0);
  drop(target.t.context, compacted);
  return reference;
}

_qeReference* Ink_getTagSegment(_qeReference* engine, _qeReference* inkReference, int64_t tagId) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return nullptr;
  void* segment = Ink_getTagSegmentImpl(target.t.context, target.ink, tagId);
  return segment ? services(target.t.context)->references->newReference(target.t.context, segment, 0) : nullptr;
}

int32_t Ink_getTagName(_qeReference* engine, _qeReference* inkReference, int64_t tagId, _qeReference* charset,
                       _qeString* out) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  if (!out) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const char* name = Ink_getTagNameImpl(target.t.context, target.ink, tagId);
  return name ? exportText(target.t.context, name, charset, out) : 0;
}

_qeReference* Ink_getTagData(_qeReference* engine, _qeReference* inkReference, int64_t tagId) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return nullptr;
  void* data = Ink_getTagDataImpl(target.t.context, target.ink, tagId);
  return data ? services(target.t.context)->references->newReference(target.t.context, data, 0) : nullptr;
}

int32_t Ink_deleteTag(_qeReference* engine, _qeReference* inkReference, int64_t tagId) {
  InkTarget target = enterInk(engine, inkReference);
  return target ? Ink_deleteTagImpl(target.t.context, target.ink, tagId) : 0;
}

_qeReference* Ink_getMetadata(_qeReference* engine, _qeReference* inkReference) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return nullptr;
  void* metadata = Ink_getMetadataImpl(target.t.context, target.ink);
  return metadata ? services(target.t.context)->references->newReference(target.t.context, metadata, 0) : nullptr;
}

int32_t Ink_setMetadata(_qeReference* engine, _qeReference* inkReference, _qeReference* metadataReference) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  void* metadata = services(target.t.context)->references->resolveReference(target.t.context, metadataReference);
  if (!metadata) return 0;
  if (!isA(target.t.context, metadata, QE_Json)) {
    report(target.t.context, QE_INVALID_OBJECT);
    return 0;
  }
  return Ink_setMetadataImpl(target.t.context, target.ink, metadata);
}

int32_t Ink_getTagCategory(_qeReference* engine, _qeReference* inkReference, int64_t tagId, int32_t* category) {
  InkTarget target = enterInk(engine, inkReference);
  if (!target) return 0;
  if (!category) {
    report(target.t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const int32_t value = Ink_getTagCategoryImpl(target.t.context, target.ink, tagId);
  if (value == -1) return 0;
  *category = value;
  return 1;
}

}  // namespace ink
