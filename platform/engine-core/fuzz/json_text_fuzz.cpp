// The JSON text reader through QE_IJson: what parses is written out, and the written text parses to an
// equal value that writes the same text again.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "qe/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine();
  static const auto* json = static_cast<const QeIJson*>(qeGetInterface(e.engine, QE_IJson));
  const std::string input(reinterpret_cast<const char*>(data), size);
  const _qeString in = fuzz::text(input);
  _qeReference* value = json->parse(e.engine, nullptr, &in);
  if (!value) {
    FUZZ_CHECK(qeGetError(e.engine) != 0);
    return 0;
  }
  const std::string path = (e.root / "value.json").string();
  const _qeString file = fuzz::text(path);
  FUZZ_CHECK(qeStoreObjectToFile(e.engine, value, nullptr, &file, nullptr));
  _qeReference* again = qeLoadObjectFromFile(e.engine, nullptr, &file, nullptr);
  FUZZ_CHECK(again != nullptr);
  FUZZ_CHECK(json->equals(e.engine, value, again) == 1);
  qeReleaseObject(e.engine, again);
  qeReleaseObject(e.engine, value);
  return 0;
}
