// One engine per fuzzing process, with a probe module that lends the targets the module context, and
// a scratch folder. Targets check what they can and abort on a broken promise.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qe/module.h"
#include "qe/qe.h"

namespace fuzz {

inline QeModuleContext*& probeContext() {
  static QeModuleContext* context = nullptr;
  return context;
}

// Types a target registers with the probe module.
inline const QeTypeDescriptor*& probeType() {
  static const QeTypeDescriptor* type = nullptr;
  return type;
}

inline int32_t captureContext(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  probeContext() = core->getContext(engine, 0);
  if (!probeContext()) return 0;
  return !probeType() || qeServices(probeContext())->types->registerType(probeContext(), probeType());
}
inline int32_t noDescriptors(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
inline const QeModuleDescriptor kProbe = {QE_MODULE_MAGIC, "FuzzProbe", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                          noDescriptors,   nullptr,     captureContext,    {0, 0}};

struct Engine {
  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeServiceDirectory* services = nullptr;
  std::filesystem::path root;
};

// withModules: the modules of the build's library folder (the ink module) are loaded too.
inline Engine& engine(bool withModules = false) {
  static Engine e = [withModules] {
    Engine made;
    const QeModuleDescriptor* modules[] = {&kProbe};
    QeEngineParameters parameters{withModules ? QE_MODULE_DIR : nullptr, modules, 1,
                                  withModules ? 0u : QE_ENGINE_NO_MODULE_SEARCH};
    made.engine = qeCreateEngine(QE_API_VERSION, &parameters);
    if (!made.engine) {
      std::fprintf(stderr, "no engine: %s\n", qeGetErrorMessage(nullptr));
      std::abort();
    }
    made.context = probeContext();
    made.services = qeServices(made.context);
    std::string pattern = (std::filesystem::temp_directory_path() / "qe-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    made.root = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(engine().root, ignored);
    });
    return made;
  }();
  return e;
}

inline void spit(const std::filesystem::path& path, const void* bytes, size_t size) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

inline _qeString text(const std::string& value) { return {value.data(), static_cast<int32_t>(value.size())}; }

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

}  // namespace fuzz
