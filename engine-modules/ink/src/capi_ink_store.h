// Entries of QE_ZOrePriv (3126) for strokes, stroke ids, tags and metadata.
#pragma once

#include "qe/ink.h"

namespace ink {

int32_t Ink_addStroke(_qeReference* engine, _qeReference* ink, _qeReference* stroke);
int32_t Ink_addStrokeEx(_qeReference* engine, _qeReference* ink, _qeReference* stroke, const int64_t* tagIds,
                        int32_t count);
int32_t Ink_getStrokeInterval(_qeReference* engine, _qeReference* ink, _qeReference* stroke, QeInkInterval* out);
int64_t Ink_addTag(_qeReference* engine, _qeReference* ink, _qeReference* nameCharset, const _qeString* name,
                   _qeReference* intervals, _qeReference* data);
int32_t Ink_updateTag(_qeReference* engine, _qeReference* ink, int64_t tagId, _qeReference* intervals,
                      _qeReference* data);
int32_t Ink_tagLookupCount(_qeReference* engine, _qeReference* ink, const QeInkTagQuery* query);
int32_t Ink_paste(_qeReference* engine, _qeReference* ink, _qeReference* strokeSet);
int32_t Ink_erase(_qeReference* engine, _qeReference* ink, _qeReference* intervals);
int32_t Ink_chop(_qeReference* engine, _qeReference* ink, _qeReference* intervals);
int32_t Ink_transform(_qeReference* engine, _qeReference* ink, _qeReference* intervals, const float* transform);
_qeReference* Ink_tagLookup(_qeReference* engine, _qeReference* ink, const QeInkTagQuery* query);
int32_t Ink_getStrokeId(_qeReference* engine, _qeReference* ink, _qeReference* stroke, QeInkStrokeId* out);
_qeReference* Ink_getStrokeFromId(_qeReference* engine, _qeReference* ink, const QeInkStrokeId* id);
_qeReference* Ink_compact(_qeReference* engine, _qeReference* ink);
_qeReference* Ink_getTagSegment(_qeReference* engine, _qeReference* ink, int64_t tagId);
int32_t Ink_getTagName(_qeReference* engine, _qeReference* ink, int64_t tagId, _qeReference* charset, _qeString* name);
_qeReference* Ink_getTagData(_qeReference* engine, _qeReference* ink, int64_t tagId);
int32_t Ink_deleteTag(_qeReference* engine, _qeReference* ink, int64_t tagId);
int64_t Ink_addTagWithCategory(_qeReference* engine, _qeReference* ink, _qeReference* nameCharset,
                               const _qeString* name, _qeReference* intervals, _qeReference* data, int32_t category);
_qeReference* Ink_getMetadata(_qeReference* engine, _qeReference* ink);
int32_t Ink_setMetadata(_qeReference* engine, _qeReference* ink, _qeReference* metadata);
int32_t Ink_getChannelUnit(_qeReference* engine, _qeReference* ink, _qeReference* charset, const _qeString* channel,
                           _qeString* unit);
int32_t Ink_setSelectionFilter(_qeReference* engine, _qeReference* ink, _qeReference* intervals);
int32_t Ink_getTagCategory(_qeReference* engine, _qeReference* ink, int64_t tagId, int32_t* category);

}  // namespace ink
