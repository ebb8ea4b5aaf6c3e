// The engine's configuration manager, which finds configurations in bundles on search directories and
// applies them to engine objects, and its configurers.
#pragma once

#include <cstdint>
#include <string>

#include "qe/config.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/engine/null_on_failure.h"

namespace velinor::configurationmanager {

using velinor::engine::EngineObject;
using velinor::engine::Expected;

enum class ConfigurationType : int32_t {
  INVALID_CONF = -1,
  UNTYPED_CONF = 0,
  TEXT_CONF = 1,
  SHAPE_CONF = 2,
  MATH_CONF = 3,
  MUSIC_CONF = 4,
  ANALYZER_CONF = 5,
  GESTURE_CONF = 6,
};

std::string to_string(ConfigurationType type);

// Called once per name; answering false ends the listing. An exception counts as false.
using StringListCallback = bool (*)(const std::string& name, void* userParam);

// What the engine calls: the record holds the caller's user pointer, then its function.
int32_t StringListCallbackStub(_qeReference* engine, _qeReference* unused, const _qeString* name,
                               void* data) noexcept;

class Configurer;

class ConfigurationManager : public velinor::engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  // A new manager of type 256.
  ConfigurationManager();

  Expected<void> clearSearchPath_() const;
  Expected<void> addSearchDir_(const std::string& directory) const;
  Expected<void> configure_(const std::string& bundle, const std::string& name, const EngineObject& target) const;
  Expected<Configurer> createConfigurer_(const EngineObject& target) const;
  Expected<void> listBundles_(StringListCallback callback, void* userParam) const;
  Expected<void> listConfigurations_(const std::string& bundle, StringListCallback callback, void* userParam) const;
  Expected<ConfigurationType> getConfigurationType_(const std::string& bundle, const std::string& name) const;
  Expected<std::string> getConfigurationScript_(const std::string& bundle, const std::string& name) const;
  Expected<void> setEnv_(const std::string& name, const std::string& value) const;
  Expected<std::string> getEnv_(const std::string& name) const;
  Expected<void> replaceMutableResource_(const std::string& name, const EngineObject& resource) const;
};

}  // namespace velinor::configurationmanager

VELINOR_NULL_ON_FAILURE(velinor::configurationmanager::ConfigurationManager);

namespace velinor::configurationmanager {

class Configurer : public velinor::engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Configurer() noexcept = default;

  Expected<ConfigurationManager> getConfigurationManager_() const;
  Expected<EngineObject> getConfigurable_() const;
  Expected<void> apply_(const std::string& first, const std::string& second) const;
  Expected<void> exec_(const std::string& script) const;
  Expected<std::string> getMessages_() const;
  Expected<void> clearMessages_() const;
};

}  // namespace velinor::configurationmanager
