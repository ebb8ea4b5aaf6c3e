// Engine failures as one exception type, and the name table of the engine's error codes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "qe/errors.h"
#include "qe/qe.h"

extern "C" {
// The static name of an error code ("INVALID_ARGUMENT"), "<<UNKNOWN>>" for any other value. Never null.
QE_API const char* strVelinorError(int code);
}

namespace velinor::engine {

// An engine failure: its code and a message made of the code's name and, when given, ": " and a text.
// Code 0 always has an empty message.
class EngineError : public std::exception {
 public:
  explicit EngineError(int32_t code);
  // A null text counts as no text; an empty one still adds ": ".
  EngineError(int32_t code, const char* text);
  EngineError(int32_t code, const std::string& text);

  const char* what() const noexcept override;

  int32_t code;
  std::string message;
};

// The last error of the context's engine on this thread; NO_SUCH_ENGINE, without an engine call, when
// there is no engine.
int32_t get_error();

// Throws EngineError(get_error()): the engine's last failure, named by its code alone.
[[noreturn]] void throw_last_error();

}  // namespace velinor::engine
