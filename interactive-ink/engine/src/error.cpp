#include "velinor/engine/error.h"

#include <stdexcept>

#include "velinor/engine/context.h"
#include "velinor/engine/expected.h"

extern "C" QE_API const char* strVelinorError(int code) {
  switch (code) {
#define QORVI_ERROR_NAME_(name, value) \
  case static_cast<int>(value):        \
    return #name;
    QE_ERROR_CODES(QORVI_ERROR_NAME_)
#undef QORVI_ERROR_NAME_
  }
  return "<<UNKNOWN>>";
}

namespace velinor::engine {

EngineError::EngineError(int32_t code) : code(code) {
  if (code != 0) message = strVelinorError(code);
}

EngineError::EngineError(int32_t code, const char* text) : EngineError(code) {
  if (code != 0 && text) message.append(": ").append(text);
}

EngineError::EngineError(int32_t code, const std::string& text) : EngineError(code, text.c_str()) {}

const char* EngineError::what() const noexcept { return message.c_str(); }

int32_t get_error() {
  _qeReference* engine = Context::raw_engine();
  if (!engine) return QE_NO_SUCH_ENGINE;
  return qeGetError(engine);
}

void throw_last_error() { throw EngineError(get_error()); }

namespace detail {
void throw_expected_is_valid() { throw std::runtime_error("Expected<> is valid"); }
}  // namespace detail

}  // namespace velinor::engine
