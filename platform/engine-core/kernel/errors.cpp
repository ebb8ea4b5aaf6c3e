// The last error, kept per engine and per thread: two threads that fail different calls each read their own.
#include <clocale>
#include <cstdio>
#include <locale.h>

#include "core.h"

namespace qecore {
namespace {

struct ErrorState {
  uint64_t serial;
  int32_t code;
  std::string message;
};

thread_local std::vector<ErrorState> tErrors;

ErrorState& stateOf(Engine* engine) {
  const uint64_t serial = engine ? engine->serial : 0;
  for (auto& state : tErrors)
    if (state.serial == serial) return state;
  tErrors.push_back({serial, 0, {}});
  return tErrors.back();
}

}  // namespace

void setErrorV(Engine* engine, int32_t code, const char* format, va_list arguments) {
  ErrorState& state = stateOf(engine);
  state.code = code;
  state.message.clear();
  if (code == 0 || !format) return;
  // Messages never depend on the caller's locale.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = uselocale(cLocale);
  va_list copy;
  va_copy(copy, arguments);
  char small[256];
  int length = std::vsnprintf(small, sizeof small, format, arguments);
  if (length >= static_cast<int>(sizeof small)) {
    state.message.resize(static_cast<size_t>(length));
    std::vsnprintf(state.message.data(), static_cast<size_t>(length) + 1, format, copy);
  } else if (length > 0) {
    state.message.assign(small, static_cast<size_t>(length));
  }
  va_end(copy);
  uselocale(previous);
}

void setError(Engine* engine, int32_t code, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  setErrorV(engine, code, format, arguments);
  va_end(arguments);
}

void clearError(Engine* engine) {
  ErrorState& state = stateOf(engine);
  state.code = 0;
  state.message.clear();
}

int32_t errorCode(Engine* engine) { return stateOf(engine).code; }

const char* errorMessage(Engine* engine) { return stateOf(engine).message.c_str(); }

void forgetErrors(Engine* engine) {
  // Only this thread's entry can be removed; entries of other threads are keyed by a serial that is
  // never reused, so they can never be read by a later engine.
  for (auto it = tErrors.begin(); it != tErrors.end(); ++it)
    if (it->serial == engine->serial) {
      tErrors.erase(it);
      return;
    }
}

}  // namespace qecore
