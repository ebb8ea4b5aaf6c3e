// C API of the ink: channel units and the selection filter (QE_ZOrePriv, 3126), and client-defined
// derived properties (QE_ZOreDerivedPropertyManager, 3138).
#include "api.h"
#include "capi_ink_store.h"
#include "ink_store.h"

namespace ink {
namespace {

constexpr int32_t kFirstClientProperty = 1000, kLastClientProperty = 10000;

Ink* enterInk(_qeReference* engine, _qeReference* reference, Target& target) {
  return enterType(engine, reference, QE_Ink, target) ? static_cast<Ink*>(target.object) : nullptr;
}

bool clientPropertyId(Context* context, int32_t propertyId) {
  if (propertyId >= kFirstClientProperty && propertyId <= kLastClientProperty) return true;
  report(context, QE_INVALID_ARGUMENT);
  return false;
}

DerivedProperties* storeOf(Ink* ink) { return static_cast<DerivedProperties*>(ink->derivedProperties); }

bool registered(const DerivedProperties* store, const void* provider) {
  for (uint32_t k = 0; k < store->definitionCount; ++k)
    if (store->definitions[k].owned && store->definitions[k].provider == provider) return true;
  return false;
}

}  // namespace

int32_t Ink_getChannelUnit(_qeReference* engine, _qeReference* inkReference, _qeReference* charset,
                           const _qeString* channel, _qeString* unit) {
  Target t;
  Ink* ink = enterInk(engine, inkReference, t);
  if (!ink) return 0;
  if (!channel || !unit) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char* name = importText(t.context, charset, channel);
  if (!name) return 0;
  auto* registry = static_cast<FormatRegistry*>(ink->formatRegistry);
  const auto* methods = methodsOf<FormatRegistryMethods>(registry);
  const char* text = methods->findChannelByName(t.context, registry, name)
                         ? methods->getChannelUnitByName(t.context, registry, name, nullptr)
                         : nullptr;
  release(t.context, name);
  return text ? exportText(t.context, text, charset, unit) : 0;
}

int32_t Ink_setSelectionFilter(_qeReference* engine, _qeReference* inkReference, _qeReference* intervalsReference) {
  Target t;
  Ink* ink = enterInk(engine, inkReference, t);
  if (!ink) return 0;
  void* intervals = nullptr;
  if (intervalsReference && !(intervals = argumentOfType(t.context, intervalsReference, QE_InkIntervals))) return 0;
  return Ink_setSelectionFilterImpl(t.context, ink, intervals);
}

namespace {

int32_t registerProperty(_qeReference* engine, _qeReference* inkReference, int32_t propertyId,
                         _qeReference* providerReference, uint32_t valueSize) {
  Target t;
  Ink* ink = enterInk(engine, inkReference, t);
  if (!ink) return 0;
  Context* context = t.context;
  if (!clientPropertyId(context, propertyId)) return 0;
  void* provider = services(context)->references->resolveReference(context, providerReference);
  if (!provider) return 0;
  QeClientBinding binding{};
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  const bool client = isA(context, provider, QE_UserObject) &&
                      qeClientServices(context)->getClientInterface(context, provider, QE_QorviClientCallback) &&
                      qeClientServices(context)->getClientBinding(context, provider, &binding);
  services(context)->memory->exchangeError(context, saved);
  if (!client) {
    report(context, QE_INVALID_OBJECT);
    return 0;
  }
  if (registered(storeOf(ink), provider)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  // The provider's callbacks are reached through the module's invokers of its client table.
  const ClientCallbackTable* callbacks = &kClientCallbackInvokers;
  auto* record = static_cast<DerivedPropertyRecord*>(
      services(context)->memory->allocateArray(context, sizeof(DerivedPropertyRecord), 1));
  if (!record) return 0;
  *record = {propertyId,
             valueSize,
             nullptr,
             callbacks->computeStrokeProperty,
             callbacks->computeTagProperty,
             callbacks->releaseValue,
             callbacks->initValue};
  if (!hold(context, provider)) {
    release(context, record);
    return 0;
  }
  DerivedProperties* store = storeOf(ink);
  if (methodsOf<DerivedPropertiesMethods>(store)->registerProperty(context, store, record, provider, 1)) return 1;
  // Refused: nothing of the registration stays behind, so the provider can register again.
  release(context, record);
  drop(context, provider);
  return 0;
}

int32_t unregisterProperty(_qeReference* engine, _qeReference* inkReference, int32_t propertyId) {
  Target t;
  Ink* ink = enterInk(engine, inkReference, t);
  if (!ink || !clientPropertyId(t.context, propertyId)) return 0;
  DerivedProperties* store = storeOf(ink);
  return methodsOf<DerivedPropertiesMethods>(store)->unregisterProperty(t.context, store, propertyId);
}

const void* getStrokeProperty(_qeReference* engine, _qeReference* inkReference, int32_t propertyId,
                              _qeReference* stroke) {
  Target t;
  Ink* ink = enterInk(engine, inkReference, t);
  if (!ink) return nullptr;
  void* item = argumentOfType(t.context, stroke, QE_InkItem);
  if (!item) return nullptr;
  DerivedProperties* store = storeOf(ink);
  return methodsOf<DerivedPropertiesMethods>(store)->getStrokeProperty(t.context, store, item, propertyId);
}

const void* getTagProperty(_qeReference* engine, _qeReference* inkReference, int32_t propertyId, int64_t tagId) {
  Target t;
  Ink* ink = enterInk(engine, inkReference, t);
  if (!ink) return nullptr;
  DerivedProperties* store = storeOf(ink);
  return methodsOf<DerivedPropertiesMethods>(store)->getTagProperty(t.context, store, tagId, propertyId);
}

}  // namespace

const QeZOreDerivedPropertyManagerApi kDerivedPropertyManagerApi = {registerProperty, unregisterProperty,
                                                                    getStrokeProperty, getTagProperty};

}  // namespace ink
