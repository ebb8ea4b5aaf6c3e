#include "test_module.h"

namespace testmodule {
namespace {

const QeEngineCoreTable* gCore = nullptr;

struct Thing {
  QeObjectHeader header;
  int32_t value;
};

struct SubThing {
  Thing thing;
  int32_t extra;
};

struct Host {
  QeObjectHeader header;
};

const QeServiceDirectory* services(QeModuleContext* context) { return qeServices(context); }

int32_t parentConstruct(QeModuleContext* context, void* object, int32_t parentId) {
  return services(context)->types->getConstructorTable(context, parentId)->construct(context, object);
}

void parentDestroy(QeModuleContext* context, void* object, int32_t parentId) {
  auto* methods = static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, parentId));
  methods->destroy(context, object);
}

// ---- kThing
int32_t thingConstruct(QeModuleContext* context, void* object) {
  if (!parentConstruct(context, object, kBase)) return 0;
  static_cast<Thing*>(object)->value = 7;
  return 1;
}
int32_t thingCopy(QeModuleContext* context, void* object, const void* source) {
  if (!parentConstruct(context, object, kBase)) return 0;
  static_cast<Thing*>(object)->value = static_cast<const Thing*>(source)->value;
  return 1;
}
int32_t thingConstructWith(QeModuleContext* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(ThingParameters))) {
    services(context)->memory->reportError(context, QE_NO_SUCH_CONSTRUCTOR, "qeThing takes %zu bytes",
                                           sizeof(ThingParameters));
    return 0;
  }
  if (!parentConstruct(context, object, kBase)) return 0;
  static_cast<Thing*>(object)->value = static_cast<const ThingParameters*>(parameters)->value;
  return 1;
}
void thingDestroy(QeModuleContext* context, void* object) {
  destroyLog().push_back(kThing);
  parentDestroy(context, object, kBase);
}

int32_t getValueProperty(QeModuleContext*, void* holder, void* buffer) {
  *static_cast<int32_t*>(buffer) = static_cast<Thing*>(holder)->value;
  return 1;
}
int32_t setValueProperty(QeModuleContext*, void* holder, const void* buffer) {
  static_cast<Thing*>(holder)->value = *static_cast<const int32_t*>(buffer);
  return 1;
}
int32_t getConstantProperty(QeModuleContext*, void*, void* buffer) {
  *static_cast<int32_t*>(buffer) = 42;
  return 1;
}
const QePropertyDescriptor kValueProperty = {kThingValueProperty, sizeof(int32_t), getValueProperty,
                                             setValueProperty, 1};
const QePropertyDescriptor kConstantProperty = {kThingConstantProperty, sizeof(int32_t), getConstantProperty,
                                                nullptr, 1};
int32_t thingProperty(QeModuleContext*, void* object, int32_t key, const QePropertyDescriptor** descriptor,
                      void** holder) {
  *holder = object;
  if (key == kThingValueProperty) *descriptor = &kValueProperty;
  else if (key == kThingConstantProperty) *descriptor = &kConstantProperty;
  else return 0;
  return 1;
}

// ---- kSubThing
int32_t subConstruct(QeModuleContext* context, void* object) {
  if (!thingConstruct(context, object)) return 0;
  static_cast<SubThing*>(object)->extra = 1;
  return 1;
}
void subDestroy(QeModuleContext* context, void* object) {
  destroyLog().push_back(kSubThing);
  parentDestroy(context, object, kThing);
}
int32_t subReportedType(QeModuleContext*, void*) { return kThing; }

// ---- kBase answers the value interface through its API table
const void* baseInterface(QeModuleContext*, int32_t id) { return id == kValueInterface ? QE_INTERFACE_API_TABLE : nullptr; }
void baseDestroy(QeModuleContext* context, void* object) { parentDestroy(context, object, QE_UserObjectBase); }
int32_t baseConstruct(QeModuleContext* context, void* object) {
  return parentConstruct(context, object, QE_UserObjectBase);
}

// ---- kHost
int32_t hostConstruct(QeModuleContext* context, void* object) { return parentConstruct(context, object, QE_UserObjectBase); }
void hostDestroy(QeModuleContext* context, void* object) {
  destroyLog().push_back(kHost);
  parentDestroy(context, object, QE_UserObjectBase);
}
const void* hostInterface(QeModuleContext*, int32_t id) {
  return id == QE_IUserObjectHost ? QE_INTERFACE_API_TABLE : nullptr;
}

// ---- the value interface, as clients call it
Thing* thingOf(_qeReference* engine, _qeReference* reference, QeModuleContext** context) {
  *context = gCore->getContext(engine, 0);
  if (!*context) return nullptr;
  void* object = services(*context)->references->resolveReference(*context, reference);
  if (!object) return nullptr;
  if (!services(*context)->objects->queryInterface(*context, object, kValueInterface)) return nullptr;
  return static_cast<Thing*>(object);
}
int32_t getValue(_qeReference* engine, _qeReference* reference) {
  QeModuleContext* context;
  Thing* thing = thingOf(engine, reference, &context);
  return thing ? thing->value : -1;
}
int32_t setValue(_qeReference* engine, _qeReference* reference, int32_t value) {
  QeModuleContext* context;
  Thing* thing = thingOf(engine, reference, &context);
  if (!thing) return 0;
  thing->value = value;
  return 1;
}
const ValueInterface kValueApi = {getValue, setValue};

// ---- the client interface, called through the client's registered table
int32_t invokeChanged(QeModuleContext* context, void* userObject, int32_t value) {
  const QeClientServices* clients = qeClientServices(context);
  QeClientBinding binding;
  if (!clients->getClientBinding(context, userObject, &binding)) return 0;
  auto* table = static_cast<const ListenerTable*>(clients->getClientInterface(context, userObject, kListenerInterface));
  return table && table->changed ? table->changed(context->engine, binding.userObject, value) : 0;
}
const ListenerInvoker kListenerInvoker = {invokeChanged};

uint32_t thingSize() { return sizeof(Thing); }
uint32_t subSize() { return sizeof(SubThing); }
uint32_t hostSize() { return sizeof(Host); }

const QeConstructorTable kBaseConstructors = {baseConstruct, nullptr, nullptr, nullptr};
const QeConstructorTable kThingConstructors = {thingConstruct, thingCopy, thingConstructWith, nullptr};
const QeConstructorTable kSubConstructors = {subConstruct, nullptr, nullptr, nullptr};
const QeConstructorTable kHostConstructors = {hostConstruct, nullptr, nullptr, nullptr};

extern const QeTypeDescriptor kBaseDescriptor, kSubDescriptor, kHostDescriptor;
const QeMethodTableHeader kBaseMethods = {baseDestroy, &kBaseDescriptor};
const QeMethodTableHeader kThingMethods = {thingDestroy, &thingDescriptor};
const QeMethodTableHeader kSubMethods = {subDestroy, &kSubDescriptor};
const QeMethodTableHeader kHostMethods = {hostDestroy, &kHostDescriptor};

const QeClassRecord kBaseClass = {nullptr, &kBaseMethods, &kBaseConstructors, baseInterface, nullptr, nullptr};
const QeClassRecord kThingClass = {thingSize, &kThingMethods, &kThingConstructors, nullptr, thingProperty, nullptr};
const QeClassRecord kSubClass = {subSize, &kSubMethods, &kSubConstructors, nullptr, nullptr, subReportedType};
const QeClassRecord kHostClass = {hostSize, &kHostMethods, &kHostConstructors, hostInterface, nullptr, nullptr};

const QeTypeDescriptor kInterfaceDescriptor = {QE_KIND_PUBLIC_INTERFACE, 0, kValueInterface, -1, -1, nullptr,
                                               &kValueApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kBaseDescriptor = {QE_KIND_ABSTRACT_TYPE, 0, kBase, QE_UserObjectBase, -1, &kBaseClass,
                                          nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kSubDescriptor = {QE_KIND_TYPE, 0, kSubThing, kThing, -1, &kSubClass,
                                         nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kHostDescriptor = {QE_KIND_TYPE, 0, kHost, QE_UserObjectBase, -1, &kHostClass,
                                          nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kBadParentDescriptor = {QE_KIND_TYPE, 0, kBadParent, 8999, -1, &kHostClass,
                                               nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const QeTypeDescriptor kListenerDescriptor = {QE_KIND_PUBLIC_INTERFACE, 0, kListenerInterface, -1, -1, nullptr,
                                              nullptr, &kListenerInvoker, nullptr, QE_TYPE_FORMAT, 0};

const QeTypeDescriptor* const kAll[] = {&kInterfaceDescriptor, &kBaseDescriptor,    &thingDescriptor,
                                        &kSubDescriptor,       &kHostDescriptor,    &kBadParentDescriptor,
                                        &kListenerDescriptor};

int32_t enumerate(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  int32_t result = 1;
  for (const QeTypeDescriptor* d : kAll)
    if (!(result = callback(context, d, user))) return 0;
  return result;
}

int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter, void* user) {
  gCore = core;
  QeModuleContext* context = core->getContext(engine, 0);
  if (!context) return 0;
  for (const QeTypeDescriptor* d : kAll) {
    const QeTypeDescriptor* chosen = filter ? filter(context, d, 0, user) : d;
    if (chosen && !services(context)->types->registerType(context, chosen)) return 0;
  }
  return 1;
}

const QeModuleDependency kEngineDependency = {"Engine", QE_MODULE_VERSION, nullptr};

}  // namespace

const QeTypeDescriptor thingDescriptor = {QE_KIND_TYPE, 0, kThing, kBase, -1, &kThingClass,
                                          nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

const QeModuleDescriptor descriptor = {QE_MODULE_MAGIC, "Test", QE_MODULE_VERSION, QE_MODULE_VERSION, enumerate,
                                       &kEngineDependency, registerModule, {0, 0}};

QeModuleContext* contextOf(_qeReference* engine) { return gCore ? gCore->getContext(engine, 0) : nullptr; }

std::vector<int32_t>& destroyLog() {
  static std::vector<int32_t> log;
  return log;
}

}  // namespace testmodule
