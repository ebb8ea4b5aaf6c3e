// Configurers (QE_Configurer, 257): a manager and the object it configures, with the messages of the
// scripts run for it; interface 261.
#include <new>

#include "kernel/alloc_seam.h"
#include "config_core.h"
#include "kernel/builtin/builtin.h"
#include "kernel/entry.h"
#include "text/text_core.h"

namespace qecore::config {
namespace {

struct Parts {
  ObjectRecord* manager;
  ObjectRecord* target;
};

// Made by the manager only: the argument is a Parts record.
int32_t constructWithArgument(QeModuleContext* context, void* object, void* argument) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<ConfigurerObject*>(object);
  const auto* parts = static_cast<const Parts*>(argument);
  self->mutex = new (qecore::seamed) std::mutex;
  self->messages = new (qecore::seamed) std::string;
  if (!self->mutex || !self->messages) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate a configurer");
    return 0;
  }
  self->manager = parts->manager;
  self->target = parts->target;
  retain(self->manager);
  retain(self->target);
  return 1;
}

void destroy(QeModuleContext* context, void* object) {
  auto* self = static_cast<ConfigurerObject*>(object);
  release(self->manager);
  release(self->target);
  delete self->mutex;
  delete self->messages;
  self->manager = self->target = nullptr;
  self->mutex = nullptr;
  self->messages = nullptr;
  baseDestroy(context, object);
}

const QeConstructorTable kConstructors = {nullptr, nullptr, nullptr, constructWithArgument};
const QeMethodTableHeader kMethods = {destroy, &kConfigurerDescriptor};
uint32_t instanceSize() { return sizeof(ConfigurerObject); }
const void* getInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IConfigurer ? QE_INTERFACE_API_TABLE : nullptr;
}
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

struct Target {
  Engine* engine = nullptr;
  ConfigurerObject* configurer = nullptr;
  explicit operator bool() const { return configurer != nullptr; }
};

Target target(_qeReference* engineHandle, _qeReference* reference) {
  Target t;
  t.engine = enter(engineHandle);
  ObjectRecord* record = t.engine ? resolveAs(*t.engine, reference, QE_Configurer, "qeConfigurer") : nullptr;
  if (record) t.configurer = static_cast<ConfigurerObject*>(record->instance());
  return t;
}

_qeReference* getConfigurationManager(_qeReference* e, _qeReference* c) {
  Target t = target(e, c);
  return t ? newReference(*t.engine, t.configurer->manager, false) : nullptr;
}

_qeReference* getConfigurable(_qeReference* e, _qeReference* c) {
  Target t = target(e, c);
  return t ? newReference(*t.engine, t.configurer->target, false) : nullptr;
}

int32_t apply(_qeReference* e, _qeReference* c, _qeReference* charset, const _qeString* bundle,
              const _qeString* name) {
  Target t = target(e, c);
  std::string bundleName, configName;
  if (!t || !importText(*t.engine, charset, bundle, bundleName) || !importText(*t.engine, charset, name, configName))
    return 0;
  return applyConfiguration(*t.engine, *t.configurer, bundleName, configName) ? 1 : 0;
}

int32_t exec(_qeReference* e, _qeReference* c, _qeReference* charset, const _qeString* script) {
  Target t = target(e, c);
  std::string text;
  if (!t || !importText(*t.engine, charset, script, text)) return 0;
  std::string messages;
  const bool ok = runScript(*t.engine, *managerState(t.configurer->manager), messages, text);
  std::lock_guard<std::mutex> lock(*t.configurer->mutex);
  t.configurer->messages->append(messages);
  return ok ? 1 : 0;
}

int32_t getMessages(_qeReference* e, _qeReference* c, _qeString* out) {
  Target t = target(e, c);
  if (!t) return 0;
  std::string messages;
  {
    std::lock_guard<std::mutex> lock(*t.configurer->mutex);
    messages = *t.configurer->messages;
  }
  return text::exportClientString(*t.engine, nullptr, messages, out) ? 1 : 0;
}

int32_t clearMessages(_qeReference* e, _qeReference* c) {
  Target t = target(e, c);
  if (!t) return 0;
  std::lock_guard<std::mutex> lock(*t.configurer->mutex);
  t.configurer->messages->clear();
  return 1;
}

const QeIConfigurer kApi = {getConfigurationManager, getConfigurable, apply, exec, getMessages, clearMessages};

}  // namespace

bool importText(Engine& engine, _qeReference* charset, const _qeString* string, std::string& out) {
  if (string) return text::importClientString(engine, charset, string, out);
  setError(&engine, QE_INVALID_ARGUMENT, "null text");
  return false;
}

ObjectRecord* newConfigurer(Engine& engine, ObjectRecord* manager, ObjectRecord* target) {
  Parts parts{manager, target};
  return createObject(engine, QE_Configurer, Construction::WithArgument, nullptr, 0, &parts);
}

bool applyConfiguration(Engine& engine, ConfigurerObject& configurer, std::string_view bundleName,
                        std::string_view name) {
  ManagerState& state = *managerState(configurer.manager);
  Bundle bundle;
  if (!loadBundle(engine, searchPath(state), bundleName, bundle)) return false;
  const Configuration* configuration = findConfiguration(engine, bundle, name);
  if (!configuration) return false;
  std::string messages;
  const bool ok = runScript(engine, state, messages, configuration->script);
  std::lock_guard<std::mutex> lock(*configurer.mutex);
  configurer.messages->append(messages);
  return ok;
}

const QeTypeDescriptor kConfigurerDescriptor = {
    QE_KIND_TYPE, 0, QE_Configurer, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kConfigurerInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IConfigurer, -1, -1, nullptr, &kApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace qecore::config
