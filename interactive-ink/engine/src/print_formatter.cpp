#include "velinor/io/print_formatter.h"

#include "velinor/engine/binding.h"

namespace velinor::io {

namespace {

engine::InterfaceSlot<QeIPrintFormatter> printFormatterApi{QE_IPrintFormatter};
engine::InterfaceSlot<QeIStringPrintFormatter> stringPrintFormatterApi{QE_IStringPrintFormatter};

}  // namespace

std::string to_string(EolType type) {
  switch (type) {
    case EolType::UNIX: return "EolType::UNIX";
    case EolType::WINDOWS: return "EolType::WINDOWS";
    case EolType::MAC: return "EolType::MAC";
  }
  return "Failure is not an option, yet here we are.";
}

void PrintFormatter::print(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  engine::Expected<void> printed = printV_(format, arguments);
  va_end(arguments);
  printed.get();
}

engine::Expected<void> PrintFormatter::printV_(const char* format, va_list arguments) const {
  return engine::call<engine::Action>(printFormatterApi, "printV_", &QeIPrintFormatter::printV, reference(), format,
                                      arguments);
}

engine::Expected<void> PrintFormatter::flush_() const {
  return engine::call<engine::Action>(printFormatterApi, "flush_", &QeIPrintFormatter::flush, reference());
}

StringPrintFormatter::StringPrintFormatter(EolType eolType)
    : PrintFormatter(engine::adopt_reference,
                     engine::create_object("StringPrintFormatter", QE_StringPrintFormatter,
                                           QeStringPrintFormatterParameters{0, static_cast<int32_t>(eolType)})) {}

engine::Expected<std::string> StringPrintFormatter::toString_() const {
  engine::Expected<const char*> text = engine::call<engine::Pointer<const char*>>(
      stringPrintFormatterApi, "toString_", &QeIStringPrintFormatter::toString, reference());
  if (!text.valid) return engine::Expected<std::string>::fromErrorCode(text.engineError);
  return engine::success<std::string>(text.value ? text.value : "");
}

}  // namespace velinor::io
