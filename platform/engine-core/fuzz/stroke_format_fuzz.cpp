// The stroke-format text reader of the ink module: a text that reads gives a format whose channels can
// be read back.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "qe/ink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine(true);
  static const auto* builders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(e.engine, QE_ZOreStrokeFormatBuilder));
  static const auto* formats = static_cast<const QeZOreStrokeFormatApi*>(qeGetInterface(e.engine, QE_ZOreStrokeFormat));
  FUZZ_CHECK(builders && formats);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const _qeString text = fuzz::text(input);
  _qeReference* format = builders->parseStrokeFormat(e.engine, nullptr, &text);
  if (!format) {
    FUZZ_CHECK(qeGetError(e.engine) != 0);
    return 0;
  }
  const int32_t count = formats->getChannelCount(e.engine, format);
  FUZZ_CHECK(count >= 0);
  for (int32_t i = 0; i < count; ++i) {
    char buffer[128];
    _qeString name{buffer, sizeof buffer};
    FUZZ_CHECK(formats->getChannelNameAt(e.engine, format, i, nullptr, &name));
  }
  // A stroke builder reads the same text.
  const QeInkStrokeBuilderTextParameters block{nullptr, input.data(), static_cast<int32_t>(input.size())};
  _qeReference* builder = qeCreateObjectEx(e.engine, QE_InkStrokeBuilder, &block, sizeof block);
  FUZZ_CHECK(builder != nullptr);
  qeReleaseObject(e.engine, builder);
  qeReleaseObject(e.engine, format);
  return 0;
}
