// The ink module's style sheets: any text loads as a sheet (or fails with an error set), and as an inline
// declaration list; resolution and the selector walk work on whatever the sheet left.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "qe/ink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine(true);
  static const auto* styles = static_cast<const QeIStyleManagerApi*>(qeGetInterface(e.engine, QE_IStyleManager));
  static const auto* selectors =
      static_cast<const QeIStyleSelectorIteratorApi*>(qeGetInterface(e.engine, QE_IStyleSelectorIterator));
  FUZZ_CHECK(styles && selectors);
  std::string input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, input.find('\0'));  // texts end at their zero byte
  _qeReference* manager = qeCreateObject(e.engine, QE_StyleManager);
  FUZZ_CHECK(manager != nullptr);
  const _qeString sheet = fuzz::text(input);
  for (int32_t priority = 0; priority < 2; ++priority)
    if (!styles->loadStyleSheetFromString(e.engine, manager, nullptr, &sheet, priority))
      FUZZ_CHECK(qeGetError(e.engine) != 0);
  QeInkStyle style{};
  static const std::string kNone, kClasses = "a b";
  const _qeString none = fuzz::text(kNone);
  const _qeString classes = fuzz::text(kClasses);
  FUZZ_CHECK(styles->resolveStyle(e.engine, manager, QE_InkItem, nullptr, &classes, &sheet, &style) ||
             qeGetError(e.engine) != 0);
  FUZZ_CHECK(styles->resolveStyle(e.engine, manager, QE_Glyph, nullptr, &none, &none, &style));
  _qeReference* it = selectors ? styles->getSelectors(e.engine, manager) : nullptr;
  FUZZ_CHECK(it != nullptr);
  for (int n = 0; selectors->isAtEnd(e.engine, it) == 0 && n < 1000; ++n) {
    char buffer[64];
    _qeString text{buffer, sizeof buffer};
    FUZZ_CHECK(selectors->getSelector(e.engine, it, nullptr, &text));
    FUZZ_CHECK(selectors->getResolvedStyle(e.engine, it, &style));
    selectors->next(e.engine, it);
  }
  qeReleaseObject(e.engine, it);
  qeReleaseObject(e.engine, manager);
  return 0;
}
