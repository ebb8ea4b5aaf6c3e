#include "probe_module.h"

#include <cstring>

namespace probe {

Calls& calls() {
  static Calls counters;
  return counters;
}

namespace {

constexpr int32_t kTextCapacity = 128;

struct ProbeInstance {
  QeObjectHeader header;
  int32_t value;
  void* firstChild;  // held
  int32_t textLength;
  char text[kTextCapacity];
};

const QeEngineCoreTable* gCore = nullptr;

QeModuleContext* contextOf(_qeReference* engine) { return gCore ? gCore->getContext(engine, 0) : nullptr; }

const QeServiceDirectory& services(QeModuleContext* context) { return *qeServices(context); }

void report(QeModuleContext* context, int32_t code, const char* message) {
  services(context).memory->reportError(context, code, "%s", message);
}

// Entry of every table function: the probe's instance, with the engine's error cleared so that a null
// answer with no error means "none".
ProbeInstance* enter(_qeReference* engine, _qeReference* probe, QeModuleContext** context) {
  *context = contextOf(engine);
  if (!*context) return nullptr;
  services(*context).memory->reportError(*context, 0, nullptr);
  void* object = services(*context).references->resolveReference(*context, probe);
  if (!object) return nullptr;
  if (!services(*context).objects->isInstanceOf(*context, object, kProbeType)) {
    report(*context, QE_INVALID_OBJECT, "target is not a probe");
    return nullptr;
  }
  return static_cast<ProbeInstance*>(object);
}

// The same, for the functions that a sealed probe refuses.
ProbeInstance* enterUnsealed(_qeReference* engine, _qeReference* probe, QeModuleContext** context) {
  ProbeInstance* self = enter(engine, probe, context);
  if (self && self->value == kSealed) {
    report(*context, QE_INVALID_STATE, "probe is sealed");
    return nullptr;
  }
  return self;
}

// ---- the type

int32_t construct(QeModuleContext*, void* object) {
  static_cast<ProbeInstance*>(object)->value = 1;
  return 1;
}

int32_t constructWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (!parameters || byteSize != static_cast<int32_t>(sizeof(ProbeParameters))) {
    report(context, QE_NO_SUCH_CONSTRUCTOR, "a probe takes one ProbeParameters block");
    return 0;
  }
  const auto* block = static_cast<const ProbeParameters*>(parameters);
  if (block->value < 0) {
    report(context, QE_INVALID_ARGUMENT, "negative value");
    return 0;
  }
  static_cast<ProbeInstance*>(object)->value = block->value;
  return 1;
}

void destroy(QeModuleContext* context, void* object) {
  auto* self = static_cast<ProbeInstance*>(object);
  if (self->firstChild) services(context).holds->releaseObject(context, self->firstChild);
  self->firstChild = nullptr;
  calls().destroyed.fetch_add(1);
}

extern const QeTypeDescriptor kProbeTypeDescriptor;

const QeConstructorTable kConstructors = {construct, nullptr, constructWithParams, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kProbeTypeDescriptor};
uint32_t instanceSize() { return sizeof(ProbeInstance); }

const void* getInterface(QeModuleContext*, int32_t interfaceId) {
  if (interfaceId == kProbeApi || interfaceId == QE_IUserObjectHost) return QE_INTERFACE_API_TABLE;
  return nullptr;
}

const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

// ---- the interface

int32_t setValue(_qeReference* engine, _qeReference* probe, int32_t value) {
  QeModuleContext* context;
  ProbeInstance* self = enter(engine, probe, &context);
  if (!self) return 0;
  if (value < 0) {
    report(context, QE_INVALID_ARGUMENT, "negative value");
    return 0;
  }
  self->value = value;
  return 1;
}

int32_t getValue(_qeReference* engine, _qeReference* probe) {
  QeModuleContext* context;
  ProbeInstance* self = enter(engine, probe, &context);
  return self ? self->value : -1;
}

int32_t isPositive(_qeReference* engine, _qeReference* probe) {
  QeModuleContext* context;
  ProbeInstance* self = enter(engine, probe, &context);
  return self ? (self->value > 0 ? 1 : 0) : -1;
}

_qeReference* getFirstChild(_qeReference* engine, _qeReference* probe) {
  calls().getFirstChild.fetch_add(1);
  QeModuleContext* context;
  ProbeInstance* self = enterUnsealed(engine, probe, &context);
  if (!self) return nullptr;
  if (!self->firstChild) return nullptr;
  return services(context).references->newReference(context, self->firstChild, 0);
}

int32_t setFirstChild(_qeReference* engine, _qeReference* probe, _qeReference* child) {
  QeModuleContext* context;
  ProbeInstance* self = enter(engine, probe, &context);
  if (!self) return 0;
  void* object = nullptr;
  if (child) {
    object = services(context).references->resolveReference(context, child);
    if (!object) return 0;
    services(context).holds->retainObject(context, object);
  }
  if (self->firstChild) services(context).holds->releaseObject(context, self->firstChild);
  self->firstChild = object;
  return 1;
}

_qeReference* createChild(_qeReference* engine, _qeReference* probe) {
  QeModuleContext* context;
  ProbeInstance* self = enterUnsealed(engine, probe, &context);
  if (!self) return nullptr;
  void* child = services(context).types->createObject(context, kProbeType);
  if (!child) return nullptr;
  static_cast<ProbeInstance*>(child)->value = self->value + 1;
  return services(context).references->newReference(context, child, 0);
}

int32_t getText(_qeReference* engine, _qeReference* probe, _qeReference*, _qeString* text) {
  calls().getText.fetch_add(1);
  QeModuleContext* context;
  ProbeInstance* self = enter(engine, probe, &context);
  if (!self) return 0;
  if (!text || (!text->bytes && text->byteCount > 0)) {
    report(context, QE_INVALID_USER_BUFFER, "no room for the text");
    return 0;
  }
  const int32_t room = text->byteCount < self->textLength ? text->byteCount : self->textLength;
  if (room > 0) std::memcpy(const_cast<char*>(text->bytes), self->text, static_cast<size_t>(room));
  text->byteCount = self->textLength;
  return 1;
}

int32_t setText(_qeReference* engine, _qeReference* probe, _qeReference*, const _qeString* text) {
  QeModuleContext* context;
  ProbeInstance* self = enter(engine, probe, &context);
  if (!self) return 0;
  if (!text || text->byteCount < 0 || text->byteCount > kTextCapacity || (!text->bytes && text->byteCount)) {
    report(context, QE_INVALID_ARGUMENT, "text does not fit");
    return 0;
  }
  if (text->byteCount) std::memcpy(self->text, text->bytes, static_cast<size_t>(text->byteCount));
  self->textLength = text->byteCount;
  return 1;
}

int32_t fail(_qeReference* engine, _qeReference* probe, int32_t code) {
  QeModuleContext* context;
  if (!enter(engine, probe, &context)) return 0;
  report(context, code, "forced failure");
  return 0;
}

int32_t visit(_qeReference* engine, _qeReference* probe, ProbeStub stub, void* data) {
  QeModuleContext* context;
  ProbeInstance* self = enter(engine, probe, &context);
  if (!self) return 0;
  return stub ? stub(self->value, data) : 1;
}

int32_t notify(_qeReference* engine, _qeReference* probe, _qeReference* userObject, int32_t value) {
  QeModuleContext* context;
  if (!enter(engine, probe, &context)) return 0;
  void* object = services(context).references->resolveReference(context, userObject);
  if (!object) return 0;
  const QeClientServices& clients = *qeClientServices(context);
  auto* listener = static_cast<const ProbeListener*>(clients.getClientInterface(context, object, kProbeListener));
  QeClientBinding binding{};
  if (!listener || !clients.getClientBinding(context, object, &binding)) return 0;
  return listener->onValue(engine, binding.userObject, value);
}

const ProbeApi kApi = {setValue, getValue,   isPositive, getFirstChild, setFirstChild, createChild,
                       getText,  setText,    fail,       visit,         notify};

const QeTypeDescriptor kProbeTypeDescriptor = {
    QE_KIND_TYPE, 0, kProbeType, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kProbeApiDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, kProbeApi, -1, -1, nullptr, &kApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kProbeListenerDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, kProbeListener, -1, -1, nullptr, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const QeTypeDescriptor* const kDescriptors[] = {&kProbeTypeDescriptor, &kProbeApiDescriptor,
                                                &kProbeListenerDescriptor};

// ---- the module

int32_t enumerateDescriptors(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  for (const QeTypeDescriptor* descriptor : kDescriptors)
    if (!callback(context, descriptor, user)) return 0;
  return 1;
}

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter, void* user) {
  gCore = core;
  QeModuleContext* context = core->getContext(engine, 0);
  if (!context) return 0;
  for (const QeTypeDescriptor* descriptor : kDescriptors) {
    const QeTypeDescriptor* registered = filter ? filter(context, descriptor, 1, user) : descriptor;
    if (registered && !services(context).types->registerType(context, registered)) return 0;
  }
  return 1;
}

}  // namespace

const QeModuleDescriptor kProbeModule = {
    QE_MODULE_MAGIC, "Probe", QE_MODULE_VERSION, QE_MODULE_VERSION, enumerateDescriptors, nullptr, registerModule, {0, 0}};

}  // namespace probe
