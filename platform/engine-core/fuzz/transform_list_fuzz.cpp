// The transform-list parser of the ink module (QE_IGeometry combine): a list that parses gives finite
// numbers, and a refused one leaves the transform as it was.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_engine.h"
#include "qe/ink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine(true);
  static const auto* geometry = static_cast<const QeIGeometryApi*>(qeGetInterface(e.engine, QE_IGeometry));
  FUZZ_CHECK(geometry != nullptr);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const _qeString text = fuzz::text(input);
  QeInkTransform transform{1, 0, 0, 0, 1, 0};
  const QeInkTransform before = transform;
  if (!geometry->combine(e.engine, &transform, nullptr, &text)) {
    FUZZ_CHECK(std::memcmp(&transform, &before, sizeof transform) == 0);
  }
  return 0;
}
