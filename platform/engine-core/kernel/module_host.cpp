// The module host: finds module libraries, checks their descriptors and dependencies, and registers them.
// Modules are never unloaded: their tables are handed out for the life of the process.
#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core.h"

namespace qecore {
namespace {

const char* const kModuleSymbols[] = QE_MODULE_SYMBOL_NAMES;

bool compatible(uint32_t have, uint32_t want) {
  // Same major and minor version; 0 asks for any version.
  return want == 0 || (have >> 16) == (want >> 16);
}

bool isRegistered(Engine& engine, const char* name) {
  std::lock_guard<std::mutex> lock(engine.modulesMutex);
  return std::find(engine.registeredModules.begin(), engine.registeredModules.end(), name) !=
         engine.registeredModules.end();
}

const QeModuleDependency* missingDependency(Engine& engine, const QeModuleDescriptor* module) {
  for (const QeModuleDependency* d = module->dependencies; d; d = d->next) {
    if (!d->name) return d;
    if (std::strcmp(d->name, kEngineModule.name) == 0) {
      if (!compatible(QE_MODULE_VERSION, d->version)) return d;
      continue;
    }
    if (!isRegistered(engine, d->name)) return d;
  }
  return nullptr;
}

bool checkDescriptor(Engine& engine, const QeModuleDescriptor* module) {
  if (!module) {
    setError(&engine, QE_INVALID_ARGUMENT, "null module descriptor");
    return false;
  }
  if (module->magic != QE_MODULE_MAGIC || !module->name || !module->registerModule) {
    setError(&engine, QE_INVALID_OBJECT, "not a module descriptor");
    return false;
  }
  if (!compatible(QE_MODULE_VERSION, module->version) || module->version != module->version2) {
    setError(&engine, QE_INVALID_VERSION, "module \"%s\" has version 0x%08x, the engine 0x%08x", module->name,
             module->version, QE_MODULE_VERSION);
    return false;
  }
  if (isRegistered(engine, module->name)) {
    setError(&engine, QE_INVALID_STATE, "module \"%s\" is already registered", module->name);
    return false;
  }
  if (const QeModuleDependency* missing = missingDependency(engine, module)) {
    setError(&engine, QE_INVALID_STATE, "module \"%s\" needs module \"%s\" version 0x%08x", module->name,
             missing->name ? missing->name : "", missing->version);
    return false;
  }
  return true;
}

std::string defaultSearchPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&qeCreateEngine), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash);
  }
  return ".";
}

// Descriptors found in the module libraries of one folder, in file-name order.
std::vector<const QeModuleDescriptor*> findModules(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.rfind("libVelinor", 0) == 0 && name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 &&
          name != "libVelinorEngine.so")
        files.push_back(name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  std::vector<const QeModuleDescriptor*> found;
  for (const std::string& file : files) {
    const std::string path = folder + "/" + file;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) continue;
    bool any = false;
    for (const char* symbol : kModuleSymbols)
      if (auto* descriptor = static_cast<const QeModuleDescriptor*>(dlsym(library, symbol))) {
        found.push_back(descriptor);
        any = true;
      }
    if (!any) dlclose(library);  // not a module: nothing of it was handed out
  }
  return found;
}

}  // namespace

int32_t registerModule(Engine& engine, const QeModuleDescriptor* module, QeRegistrationFilter filter, void* user) {
  if (!checkDescriptor(engine, module)) return 0;
  {
    std::lock_guard<std::mutex> lock(engine.modulesMutex);
    engine.registeredModules.push_back(module->name);
  }
  const int32_t result = module->registerModule(coreTable(), engine.handle, filter, user);
  if (!result) {
    // What was registered stays registered; the module itself does not count as present.
    {
      std::lock_guard<std::mutex> lock(engine.modulesMutex);
      auto& names = engine.registeredModules;
      names.erase(std::find(names.begin(), names.end(), module->name));
    }
    if (errorCode(&engine) == 0)
      setError(&engine, QE_INVALID_STATE, "module \"%s\" failed to register", module->name);
  }
  resolveTypes(engine);
  return result;
}

bool loadModules(Engine& engine, const QeEngineParameters* parameters) {
  std::vector<const QeModuleDescriptor*> pending;
  if (parameters)
    for (int32_t i = 0; i < parameters->linkedModuleCount; ++i) pending.push_back(parameters->linkedModules[i]);
  if (!parameters || !(parameters->flags & QE_ENGINE_NO_MODULE_SEARCH)) {
    std::string path = parameters && parameters->moduleSearchPath ? parameters->moduleSearchPath : defaultSearchPath();
    size_t start = 0;
    while (start <= path.size()) {
      const size_t end = std::min(path.find(':', start), path.size());
      if (end > start)
        for (const QeModuleDescriptor* found : findModules(path.substr(start, end - start))) {
          // The first folder that has a module wins.
          const bool known = std::any_of(pending.begin(), pending.end(), [&](const QeModuleDescriptor* m) {
            return m == found || (m && m->name && found->name && std::strcmp(m->name, found->name) == 0);
          });
          if (!known) pending.push_back(found);
        }
      start = end + 1;
    }
  }
  // Dependencies first: each pass registers what it can until nothing is left or nothing moves. A module
  // found on the search path whose dependency is not there is left out; the others still register.
  const size_t linked = parameters ? static_cast<size_t>(std::max(parameters->linkedModuleCount, 0)) : 0;
  std::vector<bool> found(pending.size(), false);
  for (size_t i = linked; i < pending.size(); ++i) found[i] = true;
  while (!pending.empty()) {
    const size_t before = pending.size();
    for (auto it = pending.begin(); it != pending.end();) {
      if (*it && (*it)->magic == QE_MODULE_MAGIC && missingDependency(engine, *it)) {
        ++it;
        continue;
      }
      if (!registerModule(engine, *it, nullptr, nullptr)) return false;
      found.erase(found.begin() + (it - pending.begin()));
      it = pending.erase(it);
    }
    if (pending.size() == before) {
      // Nothing moved: what is left lacks a dependency. Linked modules were asked for by the caller.
      for (size_t i = 0; i < pending.size(); ++i)
        if (!found[i]) return registerModule(engine, pending[i], nullptr, nullptr) != 0;
      return true;
    }
  }
  return true;
}

}  // namespace qecore
