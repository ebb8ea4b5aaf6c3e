// The configuration manager (QE_ConfigurationManager, 256) and its interface 260.
#include <new>

#include "kernel/alloc_seam.h"
#include "config_core.h"
#include "kernel/builtin/builtin.h"
#include "kernel/entry.h"
#include "text/text_core.h"

namespace qecore::config {
namespace {

int32_t construct(QeModuleContext* context, void* object) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<ManagerObject*>(object);
  self->state = new (qecore::seamed) ManagerState;
  if (!self->state) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate a configuration manager");
    return 0;
  }
  return 1;
}

void destroy(QeModuleContext* context, void* object) {
  auto* self = static_cast<ManagerObject*>(object);
  if (self->state) {
    for (auto& [name, resource] : self->state->resources) release(resource);
    delete self->state;
    self->state = nullptr;
  }
  baseDestroy(context, object);
}

const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kManagerDescriptor};
uint32_t instanceSize() { return sizeof(ManagerObject); }
const void* getInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IConfigurationManager ? QE_INTERFACE_API_TABLE : nullptr;
}
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

// The manager of a client reference, with the engine entered and its texts imported.
struct Target {
  Engine* engine = nullptr;
  ObjectRecord* record = nullptr;
  ManagerState* state = nullptr;
  explicit operator bool() const { return state != nullptr; }

  bool text(_qeReference* charset, const _qeString* string, std::string& out) const {
    return importText(*engine, charset, string, out);
  }
  bool bundle(_qeReference* charset, const _qeString* name, Bundle& out) const {
    std::string bundleName;
    return text(charset, name, bundleName) && loadBundle(*engine, searchPath(*state), bundleName, out);
  }
  // The configuration of a bundle, copied out of it.
  bool configuration(_qeReference* charset, const _qeString* bundleName, const _qeString* name,
                     Configuration& out) const {
    Bundle found;
    std::string configName;
    if (!bundle(charset, bundleName, found) || !text(charset, name, configName)) return false;
    const Configuration* configuration = findConfiguration(*engine, found, configName);
    if (configuration) out = *configuration;
    return configuration != nullptr;
  }
};

Target target(_qeReference* engineHandle, _qeReference* reference) {
  Target t;
  t.engine = enter(engineHandle);
  t.record = t.engine ? resolveAs(*t.engine, reference, QE_ConfigurationManager, "qeConfigurationManager") : nullptr;
  t.state = t.record ? managerState(t.record) : nullptr;
  return t;
}

int32_t clearSearchPath(_qeReference* e, _qeReference* m) {
  Target t = target(e, m);
  if (!t) return 0;
  std::lock_guard<std::mutex> lock(t.state->mutex);
  t.state->directories.clear();
  return 1;
}

int32_t addSearchDir(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* directory) {
  Target t = target(e, m);
  std::string path;
  if (!t || !t.text(charset, directory, path)) return 0;
  if (path.empty()) {
    setError(t.engine, QE_INVALID_ARGUMENT, "empty search directory");
    return 0;
  }
  std::lock_guard<std::mutex> lock(t.state->mutex);
  t.state->directories.push_back(std::move(path));
  return 1;
}

_qeReference* createConfigurer(_qeReference* e, _qeReference* m, _qeReference* targetObject) {
  Target t = target(e, m);
  ObjectRecord* configurable = t ? resolve(*t.engine, targetObject) : nullptr;
  ObjectRecord* configurer = configurable ? newConfigurer(*t.engine, t.record, configurable) : nullptr;
  return configurer ? newReference(*t.engine, configurer, false) : nullptr;
}

int32_t configure(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* bundle,
                  const _qeString* name, _qeReference* targetObject) {
  Target t = target(e, m);
  std::string bundleName, configName;
  if (!t || !t.text(charset, bundle, bundleName) || !t.text(charset, name, configName)) return 0;
  ObjectRecord* configurable = resolve(*t.engine, targetObject);
  ObjectRecord* configurer = configurable ? newConfigurer(*t.engine, t.record, configurable) : nullptr;
  if (!configurer) return 0;
  retain(configurer);
  const bool ok = applyConfiguration(*t.engine, *static_cast<ConfigurerObject*>(configurer->instance()), bundleName,
                                     configName);
  release(configurer);
  return ok ? 1 : 0;
}

// The callback runs without any lock; answering 0 ends the listing.
int32_t callEach(Engine& engine, const std::vector<std::string>& names, QeStringListCallback callback, void* user) {
  for (const std::string& name : names) {
    const _qeString string{name.data(), static_cast<int32_t>(name.size())};
    if (!callback(engine.handle, nullptr, &string, user)) break;
  }
  return 1;
}

bool checkCallback(Engine& engine, QeStringListCallback callback) {
  if (callback) return true;
  setError(&engine, QE_INVALID_CALLBACK, "null list callback");
  return false;
}

int32_t listBundles(_qeReference* e, _qeReference* m, QeStringListCallback callback, void* user) {
  Target t = target(e, m);
  if (!t || !checkCallback(*t.engine, callback)) return 0;
  return callEach(*t.engine, bundleNames(searchPath(*t.state)), callback, user);
}

int32_t listConfigurations(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* bundle,
                           QeStringListCallback callback, void* user) {
  Target t = target(e, m);
  Bundle found;
  if (!t || !checkCallback(*t.engine, callback) || !t.bundle(charset, bundle, found)) return 0;
  std::vector<std::string> names;
  for (const Configuration& configuration : found.configurations) names.push_back(configuration.name);
  return callEach(*t.engine, names, callback, user);
}

int32_t getConfigurationType(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* bundle,
                             const _qeString* name) {
  Target t = target(e, m);
  Configuration found;
  return t && t.configuration(charset, bundle, name, found) ? found.type : QE_INVALID_CONF;
}

int32_t getConfigurationScript(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* bundle,
                               const _qeString* name, _qeString* script) {
  Target t = target(e, m);
  Configuration found;
  if (!t || !t.configuration(charset, bundle, name, found)) return 0;
  return text::exportClientString(*t.engine, charset, found.script, script) ? 1 : 0;
}

int32_t setEnv(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* name,
               const _qeString* value) {
  Target t = target(e, m);
  std::string variable, text;
  if (!t || !t.text(charset, name, variable) || !t.text(charset, value, text)) return 0;
  if (variable.empty()) {
    setError(t.engine, QE_INVALID_ARGUMENT, "empty variable name");
    return 0;
  }
  std::lock_guard<std::mutex> lock(t.state->mutex);
  t.state->environment[variable] = std::move(text);
  return 1;
}

int32_t getEnv(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* name, _qeString* value) {
  Target t = target(e, m);
  std::string variable, text;
  if (!t || !t.text(charset, name, variable)) return 0;
  {
    std::lock_guard<std::mutex> lock(t.state->mutex);
    auto found = t.state->environment.find(variable);
    if (found != t.state->environment.end()) text = found->second;
  }
  return text::exportClientString(*t.engine, charset, text, value) ? 1 : 0;
}

int32_t replaceMutableResource(_qeReference* e, _qeReference* m, _qeReference* charset, const _qeString* name,
                               _qeReference* resource) {
  Target t = target(e, m);
  std::string resourceName;
  if (!t || !t.text(charset, name, resourceName) || !checkName(*t.engine, resourceName, "resource")) return 0;
  ObjectRecord* object = nullptr;
  if (resource && !(object = resolve(*t.engine, resource))) return 0;
  ObjectRecord* previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(t.state->mutex);
    auto found = t.state->resources.find(resourceName);
    if (found != t.state->resources.end()) {
      previous = found->second;
      t.state->resources.erase(found);
    }
    if (object) {
      retain(object);
      t.state->resources.emplace(resourceName, object);
    }
  }
  release(previous);  // outside the lock: its destroy may call back
  return 1;
}

const QeIConfigurationManager kApi = {clearSearchPath,      addSearchDir, configure,     createConfigurer,
                                      listBundles,          listConfigurations,          getConfigurationType,
                                      getConfigurationScript, setEnv,     getEnv,        replaceMutableResource};

}  // namespace

ManagerState* managerState(ObjectRecord* manager) { return static_cast<ManagerObject*>(manager->instance())->state; }

std::vector<std::string> searchPath(ManagerState& state) {
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.directories;
}

const QeTypeDescriptor kManagerDescriptor = {
    QE_KIND_TYPE, 0, QE_ConfigurationManager, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kManagerInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IConfigurationManager, -1, -1, nullptr, &kApi, nullptr, nullptr, QE_TYPE_FORMAT,
    0};

}  // namespace qecore::config
