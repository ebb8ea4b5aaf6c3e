// Print formatters of the engine: printf-style formats, plus "%!p" for the printed form of an engine object.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "qe/io.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::io {

class FileStream;

enum class EolType : int32_t { UNIX = QE_EOL_UNIX, WINDOWS = QE_EOL_WINDOWS, MAC = QE_EOL_MAC };

std::string to_string(EolType type);

// The destination of a formatter: takes `size` bytes, answers how many it took.
using WriteFunction = unsigned int (*)(void const* data, unsigned int size, void* userParam);

class PrintFormatter : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  PrintFormatter() noexcept = default;
  // Text goes to `write` with `userParam`. A throwing function makes that write fail, nothing more.
  PrintFormatter(WriteFunction write, void* userParam, EolType eolType);
  // Text goes into the open file, which the formatter keeps open.
  PrintFormatter(const FileStream& stream, EolType eolType);

  // Engine objects are passed as their _qeReference pointers. Throws the error of printV_.
  void print(const char* format, ...) const;
  engine::Expected<void> print_(const char* format, ...) const;
  engine::Expected<void> printV_(const char* format, va_list arguments) const;
  engine::Expected<void> flush_() const;
  // Fails with the error of the formatter's first failed write.
  engine::Expected<void> successful_() const;
};

// Any engine object that prints as a formatter.
class IPrintFormatter : public PrintFormatter {
 public:
  using PrintFormatter::PrintFormatter;
  IPrintFormatter() noexcept = default;
  explicit IPrintFormatter(const ManagedObject& object)
      : PrintFormatter(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

// A formatter that keeps what is printed into it as a text.
class StringPrintFormatter : public PrintFormatter {
 public:
  using PrintFormatter::PrintFormatter;
  StringPrintFormatter() noexcept = default;
  explicit StringPrintFormatter(EolType eolType);

  engine::Expected<void> clear_() const;
  // The text printed so far, whether flushed or not.
  engine::Expected<std::string> toString_() const;
};

}  // namespace velinor::io

namespace velinor::engine {
// The adapter between the engine's write function and a caller's: `context` points to a record of the
// caller's parameter and then the caller's function. Answers 0xFFFFFFFF when the function throws.
unsigned int WriteFuncStub(void const* data, unsigned int size, void* context);
}  // namespace velinor::engine
