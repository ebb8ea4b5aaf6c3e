// C API of the ink (QE_ZOrePriv, 3126): the entries built so far.
#include "api.h"
#include "capi_ink_store.h"
#include "ink_object.h"

namespace ink {
namespace {

constexpr int32_t kClientPriority = 100;

Ink* inkTarget(_qeReference* engine, _qeReference* reference, Target& target, const char* message = nullptr) {
  return enterType(engine, reference, QE_Ink, target, message) ? static_cast<Ink*>(target.object) : nullptr;
}

int32_t addListener(_qeReference* engine, _qeReference* ink, _qeReference* listener) {
  Target t;
  Ink* target = inkTarget(engine, ink, t);
  if (!target) return 0;
  void* object = services(t.context)->references->resolveReference(t.context, listener);
  return object ? inkMethods(target)->addListener(t.context, target, object, kClientPriority, 1) : 0;
}

int32_t removeListener(_qeReference* engine, _qeReference* ink, _qeReference* listener) {
  Target t;
  Ink* target = inkTarget(engine, ink, t);
  if (!target) return 0;
  void* object = services(t.context)->references->resolveReference(t.context, listener);
  return object ? inkMethods(target)->removeListener(t.context, target, object) : 0;
}

_qeReference* getRawStrokes(_qeReference* engine, _qeReference* ink) {
  Target t;
  Ink* target = inkTarget(engine, ink, t);
  return target ? handOut(t.context, inkMethods(target)->getRawStrokes(t.context, target)) : nullptr;
}

_qeReference* registerInkStrokeFormat(_qeReference* engine, _qeReference* ink, _qeReference* format) {
  Target t;
  Ink* target = inkTarget(engine, ink, t, "target is not a qeInk");
  if (!target) return nullptr;
  void* object = services(t.context)->references->resolveReference(t.context, format);
  if (!object) return nullptr;
  if (!isA(t.context, object, QE_InkStrokeFormat)) {
    services(t.context)->memory->reportError(t.context, QE_INVALID_OBJECT, "reference is not a qeInkStrokeFormat");
    return nullptr;
  }
  auto* registry = static_cast<FormatRegistry*>(target->formatRegistry);
  uint8_t flags[2];
  StrokeFormat* registered = methodsOf<FormatRegistryMethods>(registry)->registerFormat(
      t.context, registry, static_cast<StrokeFormat*>(object), flags);
  return registered ? services(t.context)->references->newReference(t.context, registered, 0) : nullptr;
}

}  // namespace

const QeZOrePrivApi kInkApi = {
    addListener,        removeListener,     Ink_addStroke,   Ink_addStrokeEx, Ink_paste,
    Ink_erase,          Ink_chop,           Ink_transform,
    getRawStrokes,      Ink_getStrokeInterval, Ink_addTag,    Ink_updateTag,   Ink_tagLookupCount,
    Ink_tagLookup,            Ink_getStrokeId,    Ink_getStrokeFromId, Ink_getChannelUnit, Ink_setSelectionFilter,
    Ink_getTagSegment,
    Ink_getTagName,     Ink_getTagData,     Ink_deleteTag,   Ink_addTagWithCategory, Ink_compact,
    Ink_getMetadata,    Ink_setMetadata,    registerInkStrokeFormat, Ink_getTagCategory,
};

}  // namespace ink
