// Print formatters of the engine: printf-style formats, plus "%!p" for the printed form of an engine object.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "qe/io.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::io {

enum class EolType : int32_t { UNIX = QE_EOL_UNIX, WINDOWS = QE_EOL_WINDOWS, MAC = QE_EOL_MAC };

std::string to_string(EolType type);

class PrintFormatter : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  PrintFormatter() noexcept = default;

  // Engine objects are passed as their _qeReference pointers. Throws the error of printV_.
  void print(const char* format, ...) const;
  engine::Expected<void> printV_(const char* format, va_list arguments) const;
  engine::Expected<void> flush_() const;
};

// A formatter that keeps what is printed into it as a text.
class StringPrintFormatter : public PrintFormatter {
 public:
  using PrintFormatter::PrintFormatter;
  StringPrintFormatter() noexcept = default;
  explicit StringPrintFormatter(EolType eolType);

  // The text printed so far.
  engine::Expected<std::string> toString_() const;
};

}  // namespace velinor::io
