// JSON documents (QE_JsonDocument 3013): the node service of modules; the text reader (3007) and the event
// parser (3012); the JSON service table; the part's descriptor list.
#include <cstddef>
#include <cstring>

#include "kernel/alloc_seam.h"
#include "json_part.h"
#include "kernel/entry.h"
#include "text/text_core.h"
#include "text/utf8.h"
#include "text_form.h"

namespace qecore {

extern const QeTypeDescriptor kJsonInterfaceDescriptor;
extern const QeTypeDescriptor kJsonIteratorInterfaceDescriptor;
extern const QeTypeDescriptor* const kJsonValueDescriptor;
extern const QeTypeDescriptor* const kJsonCursorDescriptor;

namespace {

using json::Lock;
using json::jsonLock;

Engine& engineOf(QeModuleContext* context) { return *Engine::fromContext(context); }

QeJsonNode* made(QeModuleContext* context, QeJsonNode* node) {
  if (!node) setError(&engineOf(context), QE_OUT_OF_MEMORY, "no memory for a JSON value");
  return node;
}

std::string_view textOf(const char* text, int32_t byteCount) {
  if (!text) return {};
  return byteCount < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(byteCount));
}

// ---- document methods

QeJsonNode* docCreateNull(QeModuleContext* c, void*) { return c ? made(c, json::newNode(QE_JSON_NULL)) : nullptr; }
QeJsonNode* docCreateBoolean(QeModuleContext* c, void*, int32_t value) {
  return c ? made(c, json::newBoolean(value != 0)) : nullptr;
}
QeJsonNode* docCreateInteger(QeModuleContext* c, void*, int64_t value) {
  return c ? made(c, json::newInteger(value)) : nullptr;
}
QeJsonNode* docCreateReal(QeModuleContext* c, void*, double value) {
  return c ? made(c, json::newReal(value)) : nullptr;
}
QeJsonNode* docCreateString(QeModuleContext* c, void*, const char* text, int32_t byteCount) {
  if (!c || !text) return nullptr;
  const std::string_view view = textOf(text, byteCount);
  if (!utf8::valid(view)) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "a JSON string must be UTF-8");
    return nullptr;
  }
  return made(c, json::newString(view));
}
QeJsonNode* docCreateObject(QeModuleContext* c, void*) { return c ? made(c, json::newNode(QE_JSON_OBJECT)) : nullptr; }
QeJsonNode* docCreateArray(QeModuleContext* c, void*) { return c ? made(c, json::newNode(QE_JSON_ARRAY)) : nullptr; }

QeJsonNode* docCreateValue(QeModuleContext* c, void* d, int32_t typeCode, const void* value) {
  if (!c) return nullptr;
  if (!value) return docCreateNull(c, d);
  switch (typeCode) {
    case QE_VALUE_INT8: return docCreateInteger(c, d, *static_cast<const int8_t*>(value));
    case QE_VALUE_INT16: return docCreateInteger(c, d, *static_cast<const int16_t*>(value));
    case QE_VALUE_INT32: return docCreateInteger(c, d, *static_cast<const int32_t*>(value));
    case QE_VALUE_INT64: return docCreateInteger(c, d, *static_cast<const int64_t*>(value));
    case QE_VALUE_UINT8: return docCreateInteger(c, d, *static_cast<const uint8_t*>(value));
    case QE_VALUE_UINT16: return docCreateInteger(c, d, *static_cast<const uint16_t*>(value));
    case QE_VALUE_UINT32: return docCreateInteger(c, d, *static_cast<const uint32_t*>(value));
    case QE_VALUE_UINT64: {
      const uint64_t number = *static_cast<const uint64_t*>(value);
      return number <= static_cast<uint64_t>(INT64_MAX) ? docCreateInteger(c, d, static_cast<int64_t>(number))
                                                         : docCreateReal(c, d, static_cast<double>(number));
    }
    case QE_VALUE_FLOAT32: return docCreateReal(c, d, *static_cast<const float*>(value));
    case QE_VALUE_FLOAT64: return docCreateReal(c, d, *static_cast<const double*>(value));
    case QE_VALUE_BOOLEAN: return docCreateBoolean(c, d, *static_cast<const uint8_t*>(value));
    case QE_VALUE_CHARACTER: return docCreateString(c, d, static_cast<const char*>(value), 1);
    case QE_VALUE_STRING:
    case QE_VALUE_STRING_COPY: {
      const auto* record = static_cast<const _qeString*>(value);
      return docCreateString(c, d, record->bytes ? record->bytes : "", record->bytes ? record->byteCount : 0);
    }
    default:
      setError(&engineOf(c), QE_INVALID_ARGUMENT, "no JSON value of type code 0x%x", static_cast<unsigned>(typeCode));
      return nullptr;
  }
}

// The node, when it is of the type; reported otherwise.
bool nodeIs(QeModuleContext* c, const QeJsonNode* node, QeJsonType type, const char* what) {
  if (!c || !node) return false;
  if (node->type == type) return true;
  setError(&engineOf(c), QE_INVALID_OPERATION, "the node is not %s", what);
  return false;
}

int32_t docGetType(QeModuleContext* c, void*, const QeJsonNode* node) {
  if (!c || !node) return -1;
  Lock lock(jsonLock());
  return node->type;
}
int32_t docGetBoolean(QeModuleContext* c, void*, const QeJsonNode* node, int32_t* value) {
  Lock lock(jsonLock());
  if (!value || !nodeIs(c, node, QE_JSON_BOOLEAN, "a boolean")) return 0;
  *value = node->boolean;
  return 1;
}
int32_t docGetInteger(QeModuleContext* c, void*, const QeJsonNode* node, int64_t* value) {
  Lock lock(jsonLock());
  if (!value || !nodeIs(c, node, QE_JSON_NUMBER, "a number")) return 0;
  *value = json::integerOf(node);
  return 1;
}
int32_t docGetReal(QeModuleContext* c, void*, const QeJsonNode* node, double* value) {
  Lock lock(jsonLock());
  if (!value || !nodeIs(c, node, QE_JSON_NUMBER, "a number")) return 0;
  *value = json::realOf(node);
  return 1;
}
int32_t docGetString(QeModuleContext* c, void*, const QeJsonNode* node, const char** text, int32_t* byteCount) {
  Lock lock(jsonLock());
  if (!text || !nodeIs(c, node, QE_JSON_STRING, "a string")) return 0;
  *text = node->text.c_str();
  if (byteCount) *byteCount = static_cast<int32_t>(node->text.size());
  return 1;
}
int32_t docGetCount(QeModuleContext* c, void*, const QeJsonNode* node) {
  if (!c || !node) return -1;
  Lock lock(jsonLock());
  if (node->type == QE_JSON_OBJECT) return static_cast<int32_t>(node->members.size());
  if (node->type == QE_JSON_ARRAY) return static_cast<int32_t>(node->elements.size());
  setError(&engineOf(c), QE_INVALID_OPERATION, "the node is neither an object nor an array");
  return -1;
}

bool indexIn(QeModuleContext* c, int32_t index, size_t count) {
  if (index >= 0 && static_cast<size_t>(index) < count) return true;
  setError(&engineOf(c), QE_INDEX_OUT_OF_BOUNDS, "index %d is outside %zu entries", index, count);
  return false;
}

QeJsonNode* docGetElement(QeModuleContext* c, void*, const QeJsonNode* node, int32_t index) {
  Lock lock(jsonLock());
  if (!nodeIs(c, node, QE_JSON_ARRAY, "an array") || !indexIn(c, index, node->elements.size())) return nullptr;
  return node->elements[static_cast<size_t>(index)];
}
const char* docGetMemberName(QeModuleContext* c, void*, const QeJsonNode* node, int32_t index, int32_t* byteCount) {
  Lock lock(jsonLock());
  if (!nodeIs(c, node, QE_JSON_OBJECT, "an object") || !indexIn(c, index, node->members.size())) return nullptr;
  const std::string& name = node->members[static_cast<size_t>(index)].first;
  if (byteCount) *byteCount = static_cast<int32_t>(name.size());
  return name.c_str();
}
QeJsonNode* docFindMember(QeModuleContext* c, void*, const QeJsonNode* node, const char* name, int32_t byteCount) {
  Lock lock(jsonLock());
  if (!name || !nodeIs(c, node, QE_JSON_OBJECT, "an object")) return nullptr;
  return json::findMember(node, textOf(name, byteCount));
}

// The node to store for a value going into the container; null (reported) when refused.
QeJsonNode* storable(QeModuleContext* c, const QeJsonNode* container, QeJsonNode* value) {
  if (!value) return nullptr;
  if (const char* refusal = json::refusalToInsert(container, value)) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "%s", refusal);
    return nullptr;
  }
  return made(c, json::nodeToStore(value));
}

int32_t docSetMember(QeModuleContext* c, void*, QeJsonNode* object, const char* name, int32_t byteCount,
                     QeJsonNode* value) {
  Lock lock(jsonLock());
  if (!name || !nodeIs(c, object, QE_JSON_OBJECT, "an object")) return 0;
  const std::string_view key = textOf(name, byteCount);
  if (!utf8::valid(key)) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "a member name must be UTF-8");
    return 0;
  }
  QeJsonNode* stored = storable(c, object, value);
  if (!stored) return 0;
  json::setMember(object, key, stored);
  return 1;
}
int32_t docRemoveMember(QeModuleContext* c, void*, QeJsonNode* object, const char* name, int32_t byteCount) {
  Lock lock(jsonLock());
  if (!name || !nodeIs(c, object, QE_JSON_OBJECT, "an object")) return 0;
  return json::removeMember(object, textOf(name, byteCount)) ? 1 : 0;
}
int32_t docInsertElement(QeModuleContext* c, void*, QeJsonNode* array, int32_t index, QeJsonNode* value) {
  Lock lock(jsonLock());
  if (!nodeIs(c, array, QE_JSON_ARRAY, "an array")) return 0;
  if (index < -1 || index > static_cast<int64_t>(array->elements.size())) {
    indexIn(c, -1, array->elements.size());
    return 0;
  }
  QeJsonNode* stored = storable(c, array, value);
  if (!stored) return 0;
  json::insertElement(array, index, stored);
  return 1;
}
int32_t docRemoveElement(QeModuleContext* c, void*, QeJsonNode* array, int32_t index) {
  Lock lock(jsonLock());
  if (!nodeIs(c, array, QE_JSON_ARRAY, "an array") || !indexIn(c, index, array->elements.size())) return 0;
  return json::removeElement(array, index) ? 1 : 0;
}
int32_t docEquals(QeModuleContext* c, void*, const QeJsonNode* first, const QeJsonNode* second) {
  if (!c || !first || !second) return 0;
  Lock lock(jsonLock());
  return json::equalNodes(first, second) ? 1 : 0;
}
uint64_t docGetVersion(QeModuleContext* c, void*, const QeJsonNode* node) {
  if (!c || !node) return 0;
  Lock lock(jsonLock());
  return node->version;
}
QeJsonNode* docCopyNode(QeModuleContext* c, void*, const QeJsonNode* node) {
  if (!c || !node) return nullptr;
  Lock lock(jsonLock());
  return made(c, json::copyNode(node));
}
QeJsonNode* docGetParent(QeModuleContext* c, void*, const QeJsonNode* node) {
  if (!c || !node) return nullptr;
  Lock lock(jsonLock());
  return node->parent;
}
QeJsonNode* docParse(QeModuleContext* c, void*, const char* text, int32_t byteCount) {
  if (!c || !text) return nullptr;
  return json::parseTree(engineOf(c), textOf(text, byteCount));
}
int32_t docWrite(QeModuleContext* c, void*, const QeJsonNode* node, void* formatter, int32_t pretty) {
  if (!c || !node || !formatter) return 0;
  std::string text;
  {
    Lock lock(jsonLock());
    json::writeNode(node, pretty != 0, text);
  }
  return text::writeToFormatter(engineOf(c), formatter, text) ? 1 : 0;
}
QeJsonNode* docImportNode(QeModuleContext* c, void* d, const QeJsonNode* node) { return docCopyNode(c, d, node); }
void docRemoveNode(QeModuleContext* c, void*, QeJsonNode* node) {
  if (c && node) json::releaseNode(node);
}
QeJsonNode* docRetainNode(QeModuleContext* c, void*, QeJsonNode* node) {
  return c && node ? json::retainNode(node) : nullptr;
}
void docReleaseNode(QeModuleContext* c, void*, QeJsonNode* node) {
  if (c && node) json::releaseNode(node);
}

extern const QeTypeDescriptor kDocumentDescriptor;

const QeJsonDocumentMethods kDocumentMethods = {
    .header = {baseDestroy, &kDocumentDescriptor},
    .createNull = docCreateNull,
    .createBoolean = docCreateBoolean,
    .createInteger = docCreateInteger,
    .createReal = docCreateReal,
    .createString = docCreateString,
    .createObject = docCreateObject,
    .createArray = docCreateArray,
    .createValue = docCreateValue,
    .getType = docGetType,
    .getBoolean = docGetBoolean,
    .getInteger = docGetInteger,
    .getReal = docGetReal,
    .getString = docGetString,
    .getCount = docGetCount,
    .getElement = docGetElement,
    .getMemberName = docGetMemberName,
    .findMember = docFindMember,
    .setMember = docSetMember,
    .removeMember = docRemoveMember,
    .insertElement = docInsertElement,
    .removeElement = docRemoveElement,
    .equals = docEquals,
    .getVersion = docGetVersion,
    .copyNode = docCopyNode,
    .getParent = docGetParent,
    .parse = docParse,
    .write = docWrite,
    .reserved27 = {},
    .importNode = docImportNode,
    .removeNode = docRemoveNode,
    .retainNode = docRetainNode,
    .releaseNode = docReleaseNode,
};

uint32_t headerSize() { return sizeof(QeObjectHeader); }
int32_t copyDocument(QeModuleContext*, void*, const void*) { return 1; }
const QeConstructorTable kDocumentConstructors = {baseConstruct, copyDocument, nullptr, nullptr};
const QeClassRecord kDocumentClass = {headerSize, &kDocumentMethods, &kDocumentConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kDocumentDescriptor = {
    QE_KIND_TYPE, 0, QE_JsonDocument, QE_UserObjectBase, -1, &kDocumentClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

// ---- text reader

struct TextReader {
  QeObjectHeader header;
  std::string* text;
  void* errorLog;  // held formatter, or null
  std::string* sourceName;
};

TextReader* readerOf(void* object) { return static_cast<TextReader*>(object); }

bool setLog(void*& slot, void* formatter) {
  ObjectRecord* record = formatter ? ObjectRecord::of(formatter) : nullptr;
  if (formatter && (!record || !isA(record->type, QE_PrintFormatter))) return false;
  if (record) retain(record);
  if (slot) release(ObjectRecord::of(slot));
  slot = formatter;
  return true;
}

int32_t constructReader(QeModuleContext* c, void* object, const void* parameters, int32_t byteSize) {
  TextReader* self = readerOf(object);
  self->text = new (qecore::seamed) std::string;
  self->sourceName = new (qecore::seamed) std::string;
  self->errorLog = nullptr;
  bool ok = self->text && self->sourceName;
  try {
    if (ok && byteSize == static_cast<int32_t>(sizeof(QeJsonTextReaderParameters)) && parameters) {
      const auto* block = static_cast<const QeJsonTextReaderParameters*>(parameters);
      if (block->bytes) self->text->assign(textOf(block->bytes, block->byteCount));
    } else if (ok && byteSize == static_cast<int32_t>(sizeof(QeJsonTextReaderStreamParameters)) && parameters &&
               static_cast<const QeJsonTextReaderStreamParameters*>(parameters)->read) {
      const auto* block = static_cast<const QeJsonTextReaderStreamParameters*>(parameters);
      char chunk[4096];
      for (int32_t got; (got = block->read(chunk, sizeof chunk, block->parameter)) != 0;) {
        if (got < 0 || got > static_cast<int32_t>(sizeof chunk)) {
          setError(&engineOf(c), QE_IO_FAILURE, "the input of the JSON reader failed");
          ok = false;
          break;
        }
        self->text->append(chunk, static_cast<size_t>(got));
      }
    } else if (ok) {
      setError(&engineOf(c), QE_NO_SUCH_CONSTRUCTOR, "no JSON text reader takes a block of %d bytes", byteSize);
      ok = false;
    }
  } catch (const std::bad_alloc&) {
    setError(&engineOf(c), QE_OUT_OF_MEMORY, "no memory for the JSON text");
    ok = false;
  }
  if (!self->text || !self->sourceName) setError(&engineOf(c), QE_OUT_OF_MEMORY, "no memory for a JSON reader");
  if (!ok) {
    delete self->text;
    delete self->sourceName;
    return 0;
  }
  return 1;
}

void destroyReader(QeModuleContext* c, void* object) {
  TextReader* self = readerOf(object);
  setLog(self->errorLog, nullptr);
  delete self->text;
  delete self->sourceName;
  baseDestroy(c, object);
}

int32_t readerSetErrorLog(QeModuleContext* c, void* reader, void* formatter, const char* sourceName) {
  if (!c || !reader) return 0;
  TextReader* self = readerOf(reader);
  if (!setLog(self->errorLog, formatter)) {
    setError(&engineOf(c), QE_INVALID_OBJECT, "the error log is not a qePrintFormatter");
    return 0;
  }
  self->sourceName->assign(sourceName ? sourceName : "");
  return 1;
}

extern const QeTypeDescriptor kReaderDescriptor;
const QeJsonTextReaderMethods kReaderMethods = {{destroyReader, &kReaderDescriptor}, readerSetErrorLog};
uint32_t readerSize() { return sizeof(TextReader); }
const QeConstructorTable kReaderConstructors = {nullptr, nullptr, constructReader, nullptr};
const QeClassRecord kReaderClass = {readerSize, &kReaderMethods, &kReaderConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kReaderDescriptor = {
    QE_KIND_TYPE, 0, QE_JsonTextReader, QE_UserObjectBase, -1, &kReaderClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

// ---- event parser

struct EventParser {
  QeObjectHeader header;
  void* handler;  // held
  void* reader;   // held
  void* errorLog;  // held, or null
  std::string* sourceName;
};

EventParser* parserOf(void* object) { return static_cast<EventParser*>(object); }

bool isInstance(void* object, int32_t typeId) {
  ObjectRecord* record = ObjectRecord::of(object);
  return record && isA(record->type, typeId);
}

int32_t constructParser(QeModuleContext* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeJsonParserParameters)) || !parameters) {
    setError(&engineOf(c), QE_NO_SUCH_CONSTRUCTOR, "a JSON parser takes a block of %zu bytes",
             sizeof(QeJsonParserParameters));
    return 0;
  }
  const auto* block = static_cast<const QeJsonParserParameters*>(parameters);
  if (!ObjectRecord::of(block->handler) || !isInstance(block->reader, QE_JsonTextReader) ||
      (block->errorLog && !isInstance(block->errorLog, QE_PrintFormatter))) {
    setError(&engineOf(c), QE_INVALID_ARGUMENT, "a JSON parser needs a handler, a qeJsonTextReader and a log");
    return 0;
  }
  EventParser* self = parserOf(object);
  self->sourceName = new (qecore::seamed) std::string(block->sourceName ? block->sourceName : "");
  if (!self->sourceName) {
    setError(&engineOf(c), QE_OUT_OF_MEMORY, "no memory for a JSON parser");
    return 0;
  }
  self->handler = block->handler;
  self->reader = block->reader;
  self->errorLog = nullptr;
  retain(ObjectRecord::of(self->handler));
  retain(ObjectRecord::of(self->reader));
  setLog(self->errorLog, block->errorLog);
  return 1;
}

void destroyParser(QeModuleContext* c, void* object) {
  EventParser* self = parserOf(object);
  release(ObjectRecord::of(self->handler));
  release(ObjectRecord::of(self->reader));
  setLog(self->errorLog, nullptr);
  delete self->sourceName;
  baseDestroy(c, object);
}

int32_t parserRun(QeModuleContext* c, void* parser) {
  if (!c || !parser) return 0;
  Engine& engine = engineOf(c);
  EventParser* self = parserOf(parser);
  const void* table = queryInterface(engine, ObjectRecord::of(self->handler), QE_IJsonEventHandler);
  if (!table || table == QE_INTERFACE_API_TABLE) {
    setError(&engine, QE_NO_SUCH_INTERFACE, "the handler does not implement the JSON event interface");
    return 0;
  }
  const TextReader* reader = readerOf(self->reader);
  std::string problem;
  clearError(&engine);
  switch (json::parseEvents(*reader->text, *static_cast<const QeIJsonEventHandler*>(table), c, self->handler,
                            problem)) {
    case json::ParseEnd::Complete: return 1;
    case json::ParseEnd::Stopped:
      if (errorCode(&engine) == 0) setError(&engine, QE_CANCELED, "the JSON handler stopped the parse");
      return 0;
    case json::ParseEnd::BadText: break;
  }
  // Bad text is told to the log of the parser, else to the reader's.
  void* log = self->errorLog ? self->errorLog : reader->errorLog;
  const std::string& source = !self->sourceName->empty() ? *self->sourceName : *reader->sourceName;
  if (log) text::writeToFormatter(engine, log, source + ": error: " + problem + "\n");
  setError(&engine, QE_INVALID_ARGUMENT, "not valid JSON: %s", problem.c_str());
  return 0;
}

extern const QeTypeDescriptor kParserDescriptor;
const QeJsonParserMethods kParserMethods = {{destroyParser, &kParserDescriptor}, parserRun};
uint32_t parserSize() { return sizeof(EventParser); }
const QeConstructorTable kParserConstructors = {nullptr, nullptr, constructParser, nullptr};
const QeClassRecord kParserClass = {parserSize, &kParserMethods, &kParserConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kParserDescriptor = {
    QE_KIND_TYPE, 0, QE_JsonParser, QE_UserObjectBase, -1, &kParserClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kHandlerInterfaceDescriptor = {
    QE_KIND_INTERNAL_INTERFACE, 0, QE_IJsonEventHandler, -1, -1, nullptr, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

// ---- service table 21

void* createDocument(QeModuleContext* c) {
  if (!c) return nullptr;
  ObjectRecord* record = createObject(engineOf(c), QE_JsonDocument, Construction::Default, nullptr, 0, nullptr);
  if (!record) return nullptr;
  retain(record);
  return record->instance();
}

void* serviceWrapNode(QeModuleContext* c, void* document, QeJsonNode* node) {
  if (!c || !node) return nullptr;
  ObjectRecord* record = json::wrapNode(engineOf(c), document, node);
  return record ? record->instance() : nullptr;
}

int32_t serviceUnwrap(QeModuleContext* c, void* value, void** document, QeJsonNode** node) {
  if (!c || !value) return 0;
  QeJsonNode* found = json::nodeOfValue(engineOf(c), ObjectRecord::of(value));
  if (!found) return 0;
  if (document) *document = json::documentOfValue(ObjectRecord::of(value));
  if (node) *node = found;
  return 1;
}

void* serviceParseValue(QeModuleContext* c, const char* text, int32_t byteCount) {
  if (!c || !text) return nullptr;
  ObjectRecord* record = json::parseValue(engineOf(c), textOf(text, byteCount));
  return record ? record->instance() : nullptr;
}

int32_t serviceWriteValue(QeModuleContext* c, void* value, void* formatter, int32_t pretty) {
  if (!c || !value || !formatter) return 0;
  std::string text;
  return json::writeValue(engineOf(c), ObjectRecord::of(value), pretty != 0, text) &&
                 text::writeToFormatter(engineOf(c), formatter, text)
             ? 1
             : 0;
}

const QeTypeDescriptor* const kDescriptors[] = {
    &kJsonInterfaceDescriptor, &kJsonIteratorInterfaceDescriptor, &kHandlerInterfaceDescriptor,
    kJsonValueDescriptor,      kJsonCursorDescriptor,             &kDocumentDescriptor,
    &kReaderDescriptor,        &kParserDescriptor,
};

}  // namespace

const QeJsonServices kJsonServices = {createDocument, serviceWrapNode, serviceUnwrap, serviceParseValue,
                                      serviceWriteValue};
const DescriptorList kJsonDescriptors = {kDescriptors, sizeof kDescriptors / sizeof kDescriptors[0]};

}  // namespace qecore

// Slots that modules call by number.
QE_ASSERT_METHOD_SLOT(QeJsonDocumentMethods, getType, 8);
QE_ASSERT_METHOD_SLOT(QeJsonDocumentMethods, findMember, 16);
QE_ASSERT_METHOD_SLOT(QeJsonDocumentMethods, parse, 25);
QE_ASSERT_METHOD_SLOT(QeJsonDocumentMethods, importNode, 37);
QE_ASSERT_METHOD_SLOT(QeJsonDocumentMethods, removeNode, 38);
QE_ASSERT_METHOD_SLOT(QeJsonDocumentMethods, retainNode, 39);
QE_ASSERT_METHOD_SLOT(QeJsonDocumentMethods, releaseNode, 40);
static_assert(offsetof(QeIJson, equals) == 39 * sizeof(void*), "QeIJson.equals is word 39");
static_assert(offsetof(QeIJson, getStringValueForPath2) == 35 * sizeof(void*), "word 35");
static_assert(offsetof(QeIJsonEventHandler, arrayEnd) == 13 * sizeof(void*), "event 14 is word 13");
