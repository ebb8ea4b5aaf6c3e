// C API of glyphs (QE_IGlyph) and primitives (QE_IPrimitive): any object that implements the interface; a
// stroke handle answers for its item when the item is of that kind.
#include "api.h"

namespace ink {
namespace {

// The target's table of the interface and the object to call it with; INVALID_OPERATION without one.
const void* enter(_qeReference* engine, _qeReference* reference, int32_t id, Context** context, void** self) {
  Context* c = entryContext(engine);
  *context = c;
  if (!c) return nullptr;
  void* object = services(c)->references->resolveReference(c, reference);
  if (!object) return nullptr;
  const void* table = nullptr;
  if (isA(c, object, QE_InkStroke)) {
    // A handle is a glyph or a primitive only when its item is one.
    void* item = static_cast<Stroke*>(object)->item;
    const int32_t type = items(c)->getItemType(c, item);
    const bool answers = id == QE_IGlyph ? type == QE_Glyph : (type == QE_ArcPrimitive || type == QE_LinePrimitive);
    if (answers) table = implementation(c, item, id);
    object = item;
  } else {
    table = implementation(c, object, id);
  }
  if (!table) report(c, QE_INVALID_OPERATION);
  *self = object;
  return table;
}

const GlyphImpl* glyphEntry(_qeReference* engine, _qeReference* target, Context** c, void** self) {
  return static_cast<const GlyphImpl*>(enter(engine, target, QE_IGlyph, c, self));
}

int32_t exportLabel(Context* c, const QeGlyphAlternate* alternate, _qeReference* charset, _qeString* out) {
  if (!alternate || !alternate->label) return 0;
  return exportText(c, alternate->label, charset, out);
}

int32_t glyphGetLabel(_qeReference* engine, _qeReference* target, _qeReference* charset, _qeString* out) {
  Context* c;
  void* self;
  const GlyphImpl* g = glyphEntry(engine, target, &c, &self);
  if (!g) return 0;
  if (g->getAlternateCount(c, self) <= 0) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  return exportLabel(c, g->getBestAlternate(c, self), charset, out);
}

int32_t glyphGetParallelogram(_qeReference* engine, _qeReference* target, QeParallelogram* out) {
  if (!out) {
    if (Context* c = entryContext(engine)) report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Context* c;
  void* self;
  const GlyphImpl* g = glyphEntry(engine, target, &c, &self);
  return g ? g->getParallelogram(c, self, out) : 0;
}

template <int32_t (*const GlyphImpl::*Flag)(Context*, const void*, uint8_t*)>
int32_t glyphFlag(_qeReference* engine, _qeReference* target) {
  Context* c;
  void* self;
  const GlyphImpl* g = glyphEntry(engine, target, &c, &self);
  uint8_t value = 0;
  return g && (g->*Flag)(c, self, &value) ? value : -1;
}

int32_t glyphGetLines(_qeReference* engine, _qeReference* target, QeGlyphLines* out) {
  if (!out) {
    if (Context* c = entryContext(engine)) report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Context* c;
  void* self;
  const GlyphImpl* g = glyphEntry(engine, target, &c, &self);
  return g ? g->getLines(c, self, out) : 0;
}

int32_t glyphGetAlternateCount(_qeReference* engine, _qeReference* target) {
  Context* c;
  void* self;
  const GlyphImpl* g = glyphEntry(engine, target, &c, &self);
  return g ? g->getAlternateCount(c, self) : -1;
}

int32_t glyphGetAlternateAt(_qeReference* engine, _qeReference* target, int32_t index, float* score,
                            _qeReference* charset, _qeString* out) {
  Context* c;
  void* self;
  const GlyphImpl* g = glyphEntry(engine, target, &c, &self);
  if (!g) return 0;
  if (!score) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const int32_t count = g->getAlternateCount(c, self);
  if (index < 0 || index >= count) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  const QeGlyphAlternate* alternates = g->getAlternateAt(c, self);
  if (!alternates || !exportLabel(c, &alternates[index], charset, out)) return 0;
  *score = alternates[index].score;
  return 1;
}

int32_t glyphGetSlices(_qeReference* engine, _qeReference* target, QeGlyphSlices* out) {
  if (!out) {
    if (Context* c = entryContext(engine)) report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  Context* c;
  void* self;
  const GlyphImpl* g = glyphEntry(engine, target, &c, &self);
  return g ? g->getSlices(c, self, out) : 0;
}

// ---- QE_IPrimitive: out buffers are checked before the interface

const PrimitiveImpl* primitiveEntry(_qeReference* engine, _qeReference* target, Context** c, void** self) {
  return static_cast<const PrimitiveImpl*>(enter(engine, target, QE_IPrimitive, c, self));
}
bool refuseNull(_qeReference* engine, const void* out) {
  if (out) return false;
  if (Context* c = entryContext(engine)) report(c, QE_INVALID_USER_BUFFER);
  return true;
}

int32_t primitiveGetData(_qeReference* engine, _qeReference* target, void* buffer, uint32_t size) {
  if (refuseNull(engine, buffer)) return 0;
  Context* c;
  void* self;
  const PrimitiveImpl* p = primitiveEntry(engine, target, &c, &self);
  return p ? p->getData(c, self, buffer, size > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(size)) : 0;
}
template <uint32_t (*const PrimitiveImpl::*Decoration)(Context*, const void*)>
int32_t primitiveDecoration(_qeReference* engine, _qeReference* target) {
  Context* c;
  void* self;
  const PrimitiveImpl* p = primitiveEntry(engine, target, &c, &self);
  return p ? static_cast<int32_t>((p->*Decoration)(c, self)) : -1;
}
template <int32_t (*const PrimitiveImpl::*Angle)(Context*, const void*, float*)>
int32_t primitiveAngle(_qeReference* engine, _qeReference* target, float* out) {
  if (refuseNull(engine, out)) return 0;
  Context* c;
  void* self;
  const PrimitiveImpl* p = primitiveEntry(engine, target, &c, &self);
  return p ? (p->*Angle)(c, self, out) : 0;
}

}  // namespace

const QeIGlyphApi kGlyphApi = {
    glyphGetLabel,          glyphGetParallelogram, glyphFlag<&GlyphImpl::hasLines>,  glyphGetLines,
    glyphGetAlternateCount, glyphGetAlternateAt,   glyphFlag<&GlyphImpl::hasSlices>, glyphGetSlices,
};

const QeIPrimitiveApi kPrimitiveApi = {
    primitiveGetData,
    primitiveDecoration<&PrimitiveImpl::getFirstDecoration>,
    primitiveAngle<&PrimitiveImpl::getFirstTangentAngle>,
    primitiveDecoration<&PrimitiveImpl::getLastDecoration>,
    primitiveAngle<&PrimitiveImpl::getLastTangentAngle>,
};

}  // namespace ink
