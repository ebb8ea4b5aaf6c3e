// Print formatters: QE_PrintFormatter writes formatted text through a caller's write function,
// QE_StringPrintFormatter keeps it as a text. Formats are printf's, locale-independent, plus the engine's
// own directives: "%!p" and "%vp" (the text of an engine object), "%q" (quoted), "%jq" (JSON string),
// "%T" (timestamp) and "%b" (JSON boolean). Lines start at the formatter's indentation.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <new>
#include <string>

#include "kernel/alloc_seam.h"
#include "kernel/entry.h"
#include "kernel/builtin/builtin.h"
#include "io/io.h"
#include "json/text_form.h"
#include "qe/text.h"
#include "text_core.h"
#include "text_part.h"

namespace qecore {
namespace {

constexpr size_t kWriteChunk = 4096;

struct PrintFormatter {
  QeObjectHeader header;
  QeWriteFn write;  // null for a string formatter
  void* parameter;
  int32_t eolType;
  bool failed;
  std::string* text;  // pending output, or the whole text of a string formatter
  int32_t indent;     // levels of two spaces
  bool atLineStart;
};

constexpr int32_t kMaxIndent = 64;

PrintFormatter* formatterOf(ObjectRecord* record) { return static_cast<PrintFormatter*>(record->instance()); }

bool construct(QeModuleContext* context, void* object, QeWriteFn write, void* parameter, int32_t eolType) {
  if (eolType < QE_EOL_UNIX || eolType > QE_EOL_MAC) {
    setError(Engine::fromContext(context), QE_INVALID_ARGUMENT, "unknown end-of-line type %d", eolType);
    return false;
  }
  if (!baseConstruct(context, object)) return false;
  auto* self = static_cast<PrintFormatter*>(object);
  self->write = write;
  self->parameter = parameter;
  self->eolType = eolType;
  self->indent = 0;
  self->atLineStart = true;
  self->text = new (qecore::seamed) std::string;
  if (!self->text) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate a print formatter");
    return false;
  }
  return true;
}

int32_t constructWriter(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  // Over an open file: the stream is held until the formatter goes.
  if (byteSize == static_cast<int32_t>(sizeof(QeStreamPrintFormatterParameters)) && parameters) {
    const auto* block = static_cast<const QeStreamPrintFormatterParameters*>(parameters);
    QeWriteFn write;
    void* stream;
    if (!streamWriter(*Engine::fromContext(context), block->stream, &write, &stream)) return 0;
    if (construct(context, object, write, stream, block->eolType)) return 1;
    releaseStreamWriter(stream);
    return 0;
  }
  if (byteSize != static_cast<int32_t>(sizeof(QePrintFormatterWriteParameters)) || !parameters) {
    setError(Engine::fromContext(context), QE_NO_SUCH_CONSTRUCTOR, "no print formatter takes a block of %d bytes",
             byteSize);
    return 0;
  }
  const auto* block = static_cast<const QePrintFormatterWriteParameters*>(parameters);
  if (!block->write) {
    setError(Engine::fromContext(context), QE_INVALID_ARGUMENT, "a print formatter needs a write function");
    return 0;
  }
  return construct(context, object, block->write, block->parameter, block->eolType);
}

int32_t constructString(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeStringPrintFormatterParameters)) || !parameters) {
    setError(Engine::fromContext(context), QE_NO_SUCH_CONSTRUCTOR,
             "a string print formatter takes a block of %zu bytes", sizeof(QeStringPrintFormatterParameters));
    return 0;
  }
  return construct(context, object, nullptr, nullptr,
                   static_cast<const QeStringPrintFormatterParameters*>(parameters)->eolType);
}

int32_t constructStringDefault(QeModuleContext* context, void* object) {
  return construct(context, object, nullptr, nullptr, QE_EOL_UNIX);
}

// Hands pending text to the write function; a string formatter keeps it.
bool drain(PrintFormatter* self) {
  if (!self->write || self->failed) return !self->failed;
  size_t offset = 0;
  while (offset < self->text->size()) {
    const uint32_t count = static_cast<uint32_t>(std::min(self->text->size() - offset, size_t{1} << 30));
    const uint32_t taken = self->write(self->text->data() + offset, count, self->parameter);
    if (taken == 0 || taken > count) {
      self->failed = true;
      return false;
    }
    offset += taken;
  }
  self->text->clear();
  return true;
}

void destroy(QeModuleContext* context, void* object) {
  auto* self = static_cast<PrintFormatter*>(object);
  drain(self);
  if (isStreamWriter(self->write)) releaseStreamWriter(self->parameter);
  delete self->text;
  self->text = nullptr;
  baseDestroy(context, object);
}

void append(PrintFormatter* self, const char* bytes, size_t count) {
  const char* eol = self->eolType == QE_EOL_WINDOWS ? "\r\n" : self->eolType == QE_EOL_MAC ? "\r" : "\n";
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == '\n') {
      self->text->append(eol);
      self->atLineStart = true;
      continue;
    }
    if (self->atLineStart && self->indent > 0) self->text->append(static_cast<size_t>(self->indent) * 2, ' ');
    self->atLineStart = false;
    self->text->push_back(bytes[i]);
  }
}

// One printf conversion: the spec text (from '%' to the conversion letter) and its argument.
bool formatOne(std::string& out, const std::string& spec, char conversion, const std::string& length,
               va_list* arguments, int starCount) {
  int stars[2] = {0, 0};
  for (int i = 0; i < starCount; ++i) stars[i] = va_arg(*arguments, int);
  char buffer[512];
  int written = -1;
  auto print = [&](auto value) {
    if (starCount == 2)
      written = std::snprintf(buffer, sizeof buffer, spec.c_str(), stars[0], stars[1], value);
    else if (starCount == 1)
      written = std::snprintf(buffer, sizeof buffer, spec.c_str(), stars[0], value);
    else
      written = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (written >= static_cast<int>(sizeof buffer)) {
      std::string big(static_cast<size_t>(written) + 1, '\0');
      if (starCount == 2)
        std::snprintf(big.data(), big.size(), spec.c_str(), stars[0], stars[1], value);
      else if (starCount == 1)
        std::snprintf(big.data(), big.size(), spec.c_str(), stars[0], value);
      else
        std::snprintf(big.data(), big.size(), spec.c_str(), value);
      out.append(big.data(), static_cast<size_t>(written));
      written = -2;
    }
  };
  switch (conversion) {
    case 'd': case 'i':
      if (length == "ll" || length == "j") print(va_arg(*arguments, long long));
      else if (length == "l" || length == "z" || length == "t") print(va_arg(*arguments, long));
      else print(va_arg(*arguments, int));
      break;
    case 'u': case 'x': case 'X': case 'o':
      if (length == "ll" || length == "j") print(va_arg(*arguments, unsigned long long));
      else if (length == "l" || length == "z" || length == "t") print(va_arg(*arguments, unsigned long));
      else print(va_arg(*arguments, unsigned int));
      break;
    case 'c': print(va_arg(*arguments, int)); break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      if (length == "L") print(va_arg(*arguments, long double));
      else print(va_arg(*arguments, double));
      break;
    case 's': {
      const char* text = va_arg(*arguments, const char*);
      print(text ? text : "(null)");
      break;
    }
    case 'p': print(va_arg(*arguments, void*)); break;
    default: return false;
  }
  if (written >= 0) out.append(buffer, static_cast<size_t>(written));
  return written != -1;
}

// The argument of "%!p" and "%vp": a client's reference, or an object of the engine when a module prints.
bool printObject(Engine& engine, PrintFormatter* self, ObjectRecord* formatter, void* argument, bool fromClient,
                 std::string& out) {
  ObjectRecord* object =
      fromClient ? resolve(engine, static_cast<_qeReference*>(argument)) : ObjectRecord::of(argument);
  if (!object) {
    if (!fromClient) setError(&engine, QE_INVALID_OBJECT, "the argument of %%!p is not an engine object");
    return false;
  }
  const void* table = queryInterface(engine, object, QE_IPrintable);
  if (table && table != QE_INTERFACE_API_TABLE) {
    // The object writes itself; what is pending goes first so the order holds.
    append(self, out.data(), out.size());
    out.clear();
    return static_cast<const QePrintableImpl*>(table)->print(&engine.context, object->instance(),
                                                             formatter->instance()) != 0;
  }
  char text[64];
  const int length = std::snprintf(text, sizeof text, "[object of type %d]", reportedType(engine, object));
  out.append(text, static_cast<size_t>(length));
  return true;
}

void appendQuoted(std::string_view text, std::string& out) {
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// The engine's own conversions; false when the conversion is printf's.
bool formatOwn(std::string& out, char conversion, const std::string& length, va_list* arguments) {
  switch (conversion) {
    case 'q': {
      const char* text = va_arg(*arguments, const char*);
      if (length == "j")
        json::writeString(text ? text : "", out);
      else
        appendQuoted(text ? text : "", out);
      return true;
    }
    case 'T': out += text::formatTimestamp(va_arg(*arguments, int64_t)); return true;
    case 'b': out += va_arg(*arguments, int) ? "true" : "false"; return true;
    default: return false;
  }
}

bool formatInto(Engine& engine, ObjectRecord* formatter, const char* format, va_list arguments,
                bool fromClient = true) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  PrintFormatter* self = formatterOf(formatter);
  std::string out;
  va_list walk;
  va_copy(walk, arguments);
  locale_t previous = uselocale(cLocale);
  bool ok = true;
  for (const char* p = format; *p && ok;) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const size_t count = next ? static_cast<size_t>(next - p) : std::strlen(p);
      out.append(p, count);
      p += count;
      continue;
    }
    if (p[1] == '%') {
      out.push_back('%');
      p += 2;
      continue;
    }
    if ((p[1] == '!' || p[1] == 'v') && p[2] == 'p') {
      ok = printObject(engine, self, formatter, va_arg(walk, void*), fromClient, out);
      p += 3;
      continue;
    }
    const char* start = p++;
    int stars = 0;
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    if (*p == '*') ++stars, ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') ++stars, ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    const char* lengthStart = p;
    while (*p && std::strchr("hlLzjt", *p)) ++p;
    const std::string length(lengthStart, p);
    if (!*p) {
      setError(&engine, QE_INVALID_ARGUMENT, "format ends inside a conversion");
      ok = false;
      break;
    }
    const char conversion = *p++;
    const std::string spec(start, p);
    if (formatOwn(out, conversion, length, &walk)) continue;
    if (!formatOne(out, spec, conversion, length, &walk, stars)) {
      setError(&engine, QE_INVALID_ARGUMENT, "unsupported conversion \"%s\"", spec.c_str());
      ok = false;
    }
  }
  uselocale(previous);
  va_end(walk);
  if (!ok) return false;
  append(self, out.data(), out.size());
  if (self->write && self->text->size() >= kWriteChunk && !drain(self)) {
    setError(&engine, QE_IO_FAILURE, "the write function did not take the text");
    return false;
  }
  return true;
}

ObjectRecord* formatterTarget(_qeReference* engineHandle, _qeReference* reference, Engine** engine,
                              int32_t typeId = QE_PrintFormatter) {
  *engine = enter(engineHandle);
  return *engine ? resolveAs(**engine, reference, typeId,
                             typeId == QE_PrintFormatter ? "qePrintFormatter" : "qeStringPrintFormatter")
                 : nullptr;
}

int32_t printV(_qeReference* engineHandle, _qeReference* formatter, const char* format, va_list arguments) {
  Engine* engine;
  ObjectRecord* record = formatterTarget(engineHandle, formatter, &engine);
  if (!record) return 0;
  if (!format) {
    setError(engine, QE_INVALID_ARGUMENT, "null format");
    return 0;
  }
  return formatInto(*engine, record, format, arguments) ? 1 : 0;
}

int32_t print(_qeReference* engineHandle, _qeReference* formatter, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t result = printV(engineHandle, formatter, format, arguments);
  va_end(arguments);
  return result;
}

int32_t flush(_qeReference* engineHandle, _qeReference* formatter) {
  Engine* engine;
  ObjectRecord* record = formatterTarget(engineHandle, formatter, &engine);
  if (!record) return 0;
  if (!drain(formatterOf(record))) {
    setError(engine, QE_IO_FAILURE, "the write function did not take the text");
    return 0;
  }
  return 1;
}

int32_t successful(_qeReference* engineHandle, _qeReference* formatter) {
  Engine* engine;
  ObjectRecord* record = formatterTarget(engineHandle, formatter, &engine);
  if (!record) return 0;
  if (formatterOf(record)->failed) {
    setError(engine, QE_IO_FAILURE, "a write of the formatter failed");
    return 0;
  }
  return 1;
}

int32_t clear(_qeReference* engineHandle, _qeReference* formatter) {
  Engine* engine;
  ObjectRecord* record = formatterTarget(engineHandle, formatter, &engine, QE_StringPrintFormatter);
  if (!record) return 0;
  formatterOf(record)->text->clear();
  return 1;
}

const char* toString(_qeReference* engineHandle, _qeReference* formatter) {
  Engine* engine;
  ObjectRecord* record = formatterTarget(engineHandle, formatter, &engine, QE_StringPrintFormatter);
  return record ? formatterOf(record)->text->c_str() : nullptr;
}

// ---- table 19: what modules print with, on formatter objects of the engine

// The formatter behind a module's pointer; reported when it is none.
ObjectRecord* moduleFormatter(QeModuleContext* context, void* formatter) {
  if (!context || !formatter) return nullptr;
  ObjectRecord* record = ObjectRecord::of(formatter);
  if (!record || !isA(record->type, QE_PrintFormatter)) {
    setError(Engine::fromContext(context), QE_INVALID_OBJECT, "target is not a qePrintFormatter");
    return nullptr;
  }
  return record;
}

int32_t outPrintV(QeModuleContext* context, void* formatter, const char* format, va_list arguments) {
  ObjectRecord* record = moduleFormatter(context, formatter);
  if (!record || !format) return 0;
  return formatInto(*Engine::fromContext(context), record, format, arguments, false) ? 1 : 0;
}

int32_t outPrint(QeModuleContext* context, void* formatter, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t result = outPrintV(context, formatter, format, arguments);
  va_end(arguments);
  return result;
}

int32_t outWrite(QeModuleContext* context, void* formatter, const void* bytes, uint32_t byteCount) {
  ObjectRecord* record = moduleFormatter(context, formatter);
  if (!record || (!bytes && byteCount)) return 0;
  return text::writeToFormatter(*Engine::fromContext(context), formatter,
                                std::string_view(static_cast<const char*>(bytes), byteCount))
             ? 1
             : 0;
}

int32_t outNewLine(QeModuleContext* context, void* formatter) { return outWrite(context, formatter, "\n", 1); }

int32_t outIndent(QeModuleContext* context, void* formatter) {
  ObjectRecord* record = moduleFormatter(context, formatter);
  if (!record) return 0;
  PrintFormatter* self = formatterOf(record);
  if (self->indent < kMaxIndent) ++self->indent;
  return 1;
}

int32_t outOutdent(QeModuleContext* context, void* formatter) {
  ObjectRecord* record = moduleFormatter(context, formatter);
  if (!record) return 0;
  PrintFormatter* self = formatterOf(record);
  if (self->indent > 0) --self->indent;
  return 1;
}

int32_t outFlush(QeModuleContext* context, void* formatter) {
  ObjectRecord* record = moduleFormatter(context, formatter);
  if (!record) return 0;
  if (drain(formatterOf(record))) return 1;
  setError(Engine::fromContext(context), QE_IO_FAILURE, "the write function did not take the text");
  return 0;
}

int32_t outStatus(QeModuleContext* context, void* formatter) {
  ObjectRecord* record = moduleFormatter(context, formatter);
  return record && !formatterOf(record)->failed ? 1 : 0;
}

const char* outText(QeModuleContext* context, void* formatter, int32_t* byteCount) {
  ObjectRecord* record = moduleFormatter(context, formatter);
  if (!record) return nullptr;
  if (!isA(record->type, QE_StringPrintFormatter)) {
    setError(Engine::fromContext(context), QE_INVALID_OBJECT, "target is not a qeStringPrintFormatter");
    return nullptr;
  }
  const std::string& text = *formatterOf(record)->text;
  if (byteCount) *byteCount = static_cast<int32_t>(text.size());
  return text.c_str();
}

const QeIPrintFormatter kPrintFormatterApi = {print, printV, flush, successful};
const QeIStringPrintFormatter kStringPrintFormatterApi = {clear, toString};

// A user object bound to the formatter (170) lives as long as it: callers keep their write function's
// record there.
const void* getInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IPrintFormatter || interfaceId == QE_IUserObjectHost ? QE_INTERFACE_API_TABLE : nullptr;
}
const void* getStringInterface(QeModuleContext*, int32_t interfaceId) {
  return interfaceId == QE_IStringPrintFormatter ? QE_INTERFACE_API_TABLE : nullptr;
}

uint32_t instanceSize() { return sizeof(PrintFormatter); }
const QeConstructorTable kWriterConstructors = {nullptr, nullptr, constructWriter, nullptr};
const QeConstructorTable kStringConstructors = {constructStringDefault, nullptr, constructString, nullptr};
const QeMethodTableHeader kWriterMethods = {destroy, &kPrintFormatterDescriptor};
const QeMethodTableHeader kStringMethods = {destroy, &kStringPrintFormatterDescriptor};
const QeClassRecord kWriterClass = {instanceSize, &kWriterMethods, &kWriterConstructors, getInterface, nullptr,
                                    nullptr};
const QeClassRecord kStringClass = {instanceSize, &kStringMethods, &kStringConstructors, getStringInterface,
                                    nullptr, nullptr};

}  // namespace

const QeOutputServices kOutputServices = {outPrint, outPrintV, outWrite,  outNewLine, outIndent,
                                         outOutdent, outFlush, outStatus, outText};

bool text::writeToFormatter(Engine& engine, void* formatter, std::string_view text) {
  ObjectRecord* record = ObjectRecord::of(formatter);
  if (!record || !isA(record->type, QE_PrintFormatter)) {
    setError(&engine, QE_INVALID_OBJECT, "target is not a qePrintFormatter");
    return false;
  }
  PrintFormatter* self = formatterOf(record);
  try {
    append(self, text.data(), text.size());
  } catch (const std::bad_alloc&) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the formatted text");
    return false;
  }
  if (self->write && self->text->size() >= kWriteChunk && !drain(self)) {
    setError(&engine, QE_IO_FAILURE, "the write function did not take the text");
    return false;
  }
  return true;
}

const QeTypeDescriptor kPrintFormatterDescriptor = {QE_KIND_TYPE, 0, QE_PrintFormatter, QE_UserObjectBase, -1,
                                                    &kWriterClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kStringPrintFormatterDescriptor = {
    QE_KIND_TYPE, 0, QE_StringPrintFormatter, QE_PrintFormatter, -1, &kStringClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kPrintFormatterInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IPrintFormatter, -1, -1, nullptr, &kPrintFormatterApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kStringPrintFormatterInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IStringPrintFormatter, -1, -1, nullptr, &kStringPrintFormatterApi, nullptr,
    nullptr, QE_TYPE_FORMAT, 0};

}  // namespace qecore
