#include "velinor/engine/configuration_manager.h"

#include "detail.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/func_stub.h"

namespace velinor::configurationmanager {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeIConfigurationManager> managerApi{QE_IConfigurationManager};
InterfaceSlot<QeIConfigurer> configurerApi{QE_IConfigurer};

_qeReference* const kDefaultCharset = nullptr;

template <typename Kind, typename Function, typename... Arguments>
ResultOf<Kind> manager(const ManagedObject& self, const char* method, Function QeIConfigurationManager::*word,
                       Arguments... arguments) {
  return call<Kind>(managerApi, method, word, self.reference(), arguments...);
}

template <typename Kind, typename Function, typename... Arguments>
ResultOf<Kind> configurer(const ManagedObject& self, const char* method, Function QeIConfigurer::*word,
                          Arguments... arguments) {
  return call<Kind>(configurerApi, method, word, self.reference(), arguments...);
}

using ListData = FuncStubData<StringListCallback>;

}  // namespace

std::string to_string(ConfigurationType type) {
  switch (type) {
    case ConfigurationType::INVALID_CONF: return "ConfigurationType::INVALID_CONF";
    case ConfigurationType::UNTYPED_CONF: return "ConfigurationType::UNTYPED_CONF";
    case ConfigurationType::TEXT_CONF: return "ConfigurationType::TEXT_CONF";
    case ConfigurationType::SHAPE_CONF: return "ConfigurationType::SHAPE_CONF";
    case ConfigurationType::MATH_CONF: return "ConfigurationType::MATH_CONF";
    case ConfigurationType::MUSIC_CONF: return "ConfigurationType::MUSIC_CONF";
    case ConfigurationType::ANALYZER_CONF: return "ConfigurationType::ANALYZER_CONF";
    case ConfigurationType::GESTURE_CONF: return "ConfigurationType::GESTURE_CONF";
  }
  return detail::kUnnamedValue;
}

int32_t StringListCallbackStub(_qeReference*, _qeReference*, const _qeString* name, void* data) noexcept {
  const auto* record = static_cast<const ListData*>(data);
  return guarded<int32_t>(0, [&]() -> int32_t {
    const std::string value = name && name->bytes ? std::string(name->bytes, static_cast<size_t>(name->byteCount))
                                                  : std::string();
    return record->callback(value, record->userParam) ? 1 : 0;
  });
}

// ---- ConfigurationManager

ConfigurationManager::ConfigurationManager()
    : ManagedObject(adopt_reference, create_object("ConfigurationManager", QE_ConfigurationManager)) {}

Expected<void> ConfigurationManager::clearSearchPath_() const {
  return manager<Action>(*this, "clearSearchPath_", &QeIConfigurationManager::clearSearchPath);
}
Expected<void> ConfigurationManager::addSearchDir_(const std::string& directory) const {
  const _qeString d = detail::engine_text(directory);
  return manager<Action>(*this, "addSearchDir_", &QeIConfigurationManager::addSearchDir, kDefaultCharset, &d);
}
Expected<void> ConfigurationManager::configure_(const std::string& bundle, const std::string& name,
                                                const EngineObject& target) const {
  const _qeString b = detail::engine_text(bundle), n = detail::engine_text(name);
  return manager<Action>(*this, "configure_", &QeIConfigurationManager::configure, kDefaultCharset, &b, &n,
                         target.reference());
}
Expected<Configurer> ConfigurationManager::createConfigurer_(const EngineObject& target) const {
  return manager<Created<Configurer>>(*this, "createConfigurer_", &QeIConfigurationManager::createConfigurer,
                                      target.reference());
}
Expected<void> ConfigurationManager::listBundles_(StringListCallback callback, void* userParam) const {
  ListData record{userParam, callback};
  return manager<Action>(*this, "listBundles_", &QeIConfigurationManager::listBundles,
                         callback ? &StringListCallbackStub : nullptr, static_cast<void*>(&record));
}
Expected<void> ConfigurationManager::listConfigurations_(const std::string& bundle, StringListCallback callback,
                                                         void* userParam) const {
  ListData record{userParam, callback};
  const _qeString b = detail::engine_text(bundle);
  return manager<Action>(*this, "listConfigurations_", &QeIConfigurationManager::listConfigurations,
                         kDefaultCharset, &b, callback ? &StringListCallbackStub : nullptr,
                         static_cast<void*>(&record));
}
Expected<ConfigurationType> ConfigurationManager::getConfigurationType_(const std::string& bundle,
                                                                        const std::string& name) const {
  const _qeString b = detail::engine_text(bundle), n = detail::engine_text(name);
  return manager<FailsOn<ConfigurationType, -1>>(*this, "getConfigurationType_",
                                                 &QeIConfigurationManager::getConfigurationType, kDefaultCharset, &b,
                                                 &n);
}
Expected<std::string> ConfigurationManager::getConfigurationScript_(const std::string& bundle,
                                                                    const std::string& name) const {
  const _qeString b = detail::engine_text(bundle), n = detail::engine_text(name);
  return call_text(managerApi, "getConfigurationScript_", &QeIConfigurationManager::getConfigurationScript,
                   reference(), kDefaultCharset, &b, &n);
}
Expected<void> ConfigurationManager::setEnv_(const std::string& name, const std::string& value) const {
  const _qeString n = detail::engine_text(name), v = detail::engine_text(value);
  return manager<Action>(*this, "setEnv_", &QeIConfigurationManager::setEnv, kDefaultCharset, &n, &v);
}
Expected<std::string> ConfigurationManager::getEnv_(const std::string& name) const {
  const _qeString n = detail::engine_text(name);
  return call_text(managerApi, "getEnv_", &QeIConfigurationManager::getEnv, reference(), kDefaultCharset, &n);
}
Expected<void> ConfigurationManager::replaceMutableResource_(const std::string& name,
                                                             const EngineObject& resource) const {
  const _qeString n = detail::engine_text(name);
  return manager<Action>(*this, "replaceMutableResource_", &QeIConfigurationManager::replaceMutableResource,
                         kDefaultCharset, &n, resource.reference());
}

// ---- Configurer

Expected<ConfigurationManager> Configurer::getConfigurationManager_() const {
  return configurer<Created<ConfigurationManager>>(*this, "getConfigurationManager_",
                                                   &QeIConfigurer::getConfigurationManager);
}
Expected<EngineObject> Configurer::getConfigurable_() const {
  return configurer<Created<EngineObject>>(*this, "getConfigurable_", &QeIConfigurer::getConfigurable);
}
Expected<void> Configurer::apply_(const std::string& first, const std::string& second) const {
  const _qeString a = detail::engine_text(first), b = detail::engine_text(second);
  return configurer<Action>(*this, "apply_", &QeIConfigurer::apply, kDefaultCharset, &a, &b);
}
Expected<void> Configurer::exec_(const std::string& script) const {
  const _qeString s = detail::engine_text(script);
  return configurer<Action>(*this, "exec_", &QeIConfigurer::exec, kDefaultCharset, &s);
}
Expected<std::string> Configurer::getMessages_() const {
  return call_text(configurerApi, "getMessages_", &QeIConfigurer::getMessages, reference());
}
Expected<void> Configurer::clearMessages_() const {
  return configurer<Action>(*this, "clearMessages_", &QeIConfigurer::clearMessages);
}

}  // namespace velinor::configurationmanager
