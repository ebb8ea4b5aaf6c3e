// A fuzzed bundle file read by a configuration manager: its configurations are listed, their scripts read
// and run.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_engine.h"
#include "qe/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine();
  static const auto* api = static_cast<const QeIConfigurationManager*>(qeGetInterface(e.engine, QE_IConfigurationManager));
  static _qeReference* manager = [] {
    _qeReference* made = qeCreateObject(fuzz::engine().engine, QE_ConfigurationManager);
    FUZZ_CHECK(made != nullptr);
    const std::string folder = fuzz::engine().root.string();
    const _qeString dir = fuzz::text(folder);
    FUZZ_CHECK(api->addSearchDir(fuzz::engine().engine, made, nullptr, &dir));
    return made;
  }();
  fuzz::spit(e.root / "fuzz.conf", data, size);
  const std::string bundleName = "fuzz";
  const _qeString bundle = fuzz::text(bundleName);
  std::vector<std::string> names;
  const int32_t listed = api->listConfigurations(
      e.engine, manager, nullptr, &bundle,
      [](_qeReference*, _qeReference*, const _qeString* name, void* user) {
        static_cast<std::vector<std::string>*>(user)->emplace_back(name->bytes, static_cast<size_t>(name->byteCount));
        return int32_t{1};
      },
      &names);
  if (!listed) return 0;
  for (size_t i = 0; i < names.size() && i < 8; ++i) {
    const _qeString name = fuzz::text(names[i]);
    const int32_t type = api->getConfigurationType(e.engine, manager, nullptr, &bundle, &name);
    FUZZ_CHECK(type >= QE_UNTYPED_CONF && type <= QE_GESTURE_CONF);
    char buffer[256];
    _qeString script{buffer, sizeof buffer};
    FUZZ_CHECK(api->getConfigurationScript(e.engine, manager, nullptr, &bundle, &name, &script));
    api->configure(e.engine, manager, nullptr, &bundle, &name, manager);
  }
  return 0;
}
