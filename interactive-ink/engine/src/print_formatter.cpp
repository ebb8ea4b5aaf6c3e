#include "velinor/io/print_formatter.h"

#include <new>

#include "qe/fs.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/func_stub.h"
#include "velinor/engine/user_object.h"
#include "velinor/io/file_system.h"

namespace velinor::engine {

unsigned int WriteFuncStub(void const* data, unsigned int size, void* context) {
  const auto* record = static_cast<const FuncStubData<io::WriteFunction>*>(context);
  return guarded<unsigned int>(0xFFFFFFFFu, [&] { return record->callback(data, size, record->userParam); });
}

}  // namespace velinor::engine

namespace velinor::io {

namespace {

engine::InterfaceSlot<QeIPrintFormatter> printFormatterApi{QE_IPrintFormatter};
engine::InterfaceSlot<QeIStringPrintFormatter> stringPrintFormatterApi{QE_IStringPrintFormatter};

using WriteRecord = engine::FuncStubData<WriteFunction>;

void freeWriteRecord(_qeReference* engine, _qeReference* userObject) {
  delete static_cast<WriteRecord*>(engine::registered_user_param(engine, userObject));
}

// The engine reads the record at every write, for as long as the formatter lives: a user object bound to
// the formatter owns it and frees it after the formatter's last write.
_qeReference* createWriter(WriteFunction write, void* userParam, EolType eolType) {
  auto* record = new WriteRecord{userParam, write};
  QePrintFormatterWriteParameters block{write ? &engine::WriteFuncStub : nullptr, record, 0,
                                        static_cast<int32_t>(eolType)};
  engine::EngineObject formatter;
  engine::UserObject owner;
  try {
    formatter = engine::EngineObject(engine::adopt_reference,
                                     engine::create_object("PrintFormatter", QE_PrintFormatter, block));
    owner = engine::UserObject(record, freeWriteRecord);
  } catch (...) {
    delete record;  // no engine object owns it yet
    throw;
  }
  engine::IUserObjectHost(formatter).bind_(owner).get();
  return engine::acquire_reference(formatter.reference());
}

}  // namespace

std::string to_string(EolType type) {
  switch (type) {
    case EolType::UNIX: return "EolType::UNIX";
    case EolType::WINDOWS: return "EolType::WINDOWS";
    case EolType::MAC: return "EolType::MAC";
  }
  return "Failure is not an option, yet here we are.";
}

PrintFormatter::PrintFormatter(WriteFunction write, void* userParam, EolType eolType)
    : ManagedObject(engine::adopt_reference, createWriter(write, userParam, eolType)) {}

PrintFormatter::PrintFormatter(const FileStream& stream, EolType eolType)
    : ManagedObject(engine::adopt_reference,
                    engine::create_object("PrintFormatter", QE_PrintFormatter,
                                          QeStreamPrintFormatterParameters{stream.reference(), 0,
                                                                           static_cast<int32_t>(eolType)})) {}

void PrintFormatter::print(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  engine::Expected<void> printed = printV_(format, arguments);
  va_end(arguments);
  printed.get();
}

engine::Expected<void> PrintFormatter::print_(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  engine::Expected<void> printed = engine::call<engine::Action>(printFormatterApi, "print_",
                                                                &QeIPrintFormatter::printV, reference(), format,
                                                                arguments);
  va_end(arguments);
  return printed;
}

engine::Expected<void> PrintFormatter::printV_(const char* format, va_list arguments) const {
  return engine::call<engine::Action>(printFormatterApi, "printV_", &QeIPrintFormatter::printV, reference(), format,
                                      arguments);
}

engine::Expected<void> PrintFormatter::flush_() const {
  return engine::call<engine::Action>(printFormatterApi, "flush_", &QeIPrintFormatter::flush, reference());
}

engine::Expected<void> PrintFormatter::successful_() const {
  return engine::call<engine::Action>(printFormatterApi, "successful_", &QeIPrintFormatter::successful, reference());
}

StringPrintFormatter::StringPrintFormatter(EolType eolType)
    : PrintFormatter(engine::adopt_reference,
                     engine::create_object("StringPrintFormatter", QE_StringPrintFormatter,
                                           QeStringPrintFormatterParameters{0, static_cast<int32_t>(eolType)})) {}

engine::Expected<void> StringPrintFormatter::clear_() const {
  return engine::call<engine::Action>(stringPrintFormatterApi, "clear_", &QeIStringPrintFormatter::clear,
                                      reference());
}

engine::Expected<std::string> StringPrintFormatter::toString_() const {
  engine::Expected<const char*> text = engine::call<engine::Pointer<const char*>>(
      stringPrintFormatterApi, "toString_", &QeIStringPrintFormatter::toString, reference());
  if (!text.valid) return engine::Expected<std::string>::fromErrorCode(text.engineError);
  return engine::success<std::string>(text.value ? text.value : "");
}

}  // namespace velinor::io
