// Configuration inside the core: bundles read from the search directories, the manager's state and the
// configuration scripts that configurers run.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/core.h"
#include "qe/config.h"

namespace qecore::config {

struct Configuration {
  std::string name;
  int32_t type = QE_UNTYPED_CONF;
  std::string script;
};

struct Bundle {
  std::string name;
  std::vector<Configuration> configurations;
};

// A client's text (charset null: the engine's default) as UTF-8; a null text is refused. Reported.
bool importText(Engine& engine, _qeReference* charset, const _qeString* string, std::string& out);

// A bundle, configuration or resource name: not empty, no "/", "\\" or "..", no control character.
bool validName(std::string_view name);
// Reports INVALID_ARGUMENT naming `what` when the name is not valid.
bool checkName(Engine& engine, std::string_view name, const char* what);

// The text of a bundle file; reports INVALID_CONFIGURATION with the line of the fault.
bool parseBundle(Engine& engine, std::string_view name, std::string_view text, Bundle& bundle);
// The first bundle of that name on the directories; CONFIGURATION_BUNDLE_NOT_FOUND when none has it.
bool loadBundle(Engine& engine, const std::vector<std::string>& directories, std::string_view name, Bundle& bundle);
// The configuration of the bundle; CONFIGURATION_NOT_FOUND when it has none of that name.
const Configuration* findConfiguration(Engine& engine, const Bundle& bundle, std::string_view name);
// Names of the bundles on the directories, each once, in search order.
std::vector<std::string> bundleNames(const std::vector<std::string>& directories);

struct ManagerState {
  std::mutex mutex;  // never held while a client's function runs
  std::vector<std::string> directories;
  std::map<std::string, std::string> environment;
  std::map<std::string, ObjectRecord*> resources;  // held
};

struct ManagerObject {
  QeObjectHeader header;
  ManagerState* state;
};

struct ConfigurerObject {
  QeObjectHeader header;
  ObjectRecord* manager;  // held
  ObjectRecord* target;   // held
  std::mutex* mutex;
  std::string* messages;
};

ManagerState* managerState(ObjectRecord* manager);
// A snapshot of the directories, taken under the manager's lock.
std::vector<std::string> searchPath(ManagerState& state);

// Runs a configuration script; its messages are appended to `messages`. Reports INVALID_CONFIGURATION.
bool runScript(Engine& engine, ManagerState& state, std::string& messages, std::string_view script);
// Finds the configuration and runs its script for the configurer.
bool applyConfiguration(Engine& engine, ConfigurerObject& configurer, std::string_view bundle, std::string_view name);

// A new configurer of the manager for the target (both held by it); reported on failure.
ObjectRecord* newConfigurer(Engine& engine, ObjectRecord* manager, ObjectRecord* target);

extern const QeTypeDescriptor kManagerDescriptor;
extern const QeTypeDescriptor kConfigurerDescriptor;
extern const QeTypeDescriptor kManagerInterfaceDescriptor;
extern const QeTypeDescriptor kConfigurerInterfaceDescriptor;
extern const QeTypeDescriptor kAnalyzerResultDescriptor;
extern const QeTypeDescriptor kAnalyzerResultInterfaceDescriptor;

}  // namespace qecore::config
