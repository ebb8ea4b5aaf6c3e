// JSON value objects (QE_Json 3000): one node each, seen through QE_IJson (3002); their object-member
// cursors (3001, interfaces 150 and 3003); and the printed form behind "%!p".
#include <charconv>
#include <random>

#include "json_part.h"
#include "kernel/entry.h"
#include "text/text_core.h"
#include "text/utf8.h"
#include "text_form.h"

namespace qecore {
namespace {

using json::Lock;
using json::jsonLock;

struct JsonValue {
  QeObjectHeader header;
  void* document;  // held; may be null
  QeJsonNode* node;  // held
};

struct MemberCursor {
  QeObjectHeader header;
  QeJsonNode* object;  // held
  uint32_t index;
};

extern const QeTypeDescriptor kValueDescriptor;
extern const QeTypeDescriptor kCursorDescriptor;

JsonValue* valueOf(ObjectRecord* record) { return static_cast<JsonValue*>(record->instance()); }

// ---- value objects

int32_t adoptParts(QeModuleContext* context, JsonValue* self, void* document, QeJsonNode* node) {
  if (document) {
    ObjectRecord* record = ObjectRecord::of(document);
    if (!record || !isA(record->type, QE_JsonDocument)) {
      setError(Engine::fromContext(context), QE_INVALID_OBJECT, "document is not a qeJsonDocument");
      return 0;
    }
    retain(record);
  }
  self->document = document;
  self->node = json::retainNode(node);
  return 1;
}

int32_t constructValue(QeModuleContext* context, void* object) {
  QeJsonNode* node = json::newNode(QE_JSON_NULL);
  if (!node) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "no memory for a JSON value");
    return 0;
  }
  const int32_t done = adoptParts(context, static_cast<JsonValue*>(object), nullptr, node);
  json::releaseNode(node);
  return done;
}

int32_t constructValueWithParams(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeJsonParameters)) || !parameters) {
    setError(Engine::fromContext(context), QE_NO_SUCH_CONSTRUCTOR, "a qeJson takes a block of %zu bytes",
             sizeof(QeJsonParameters));
    return 0;
  }
  const auto* block = static_cast<const QeJsonParameters*>(parameters);
  if (!block->node) {
    setError(Engine::fromContext(context), QE_INVALID_ARGUMENT, "a qeJson needs a node");
    return 0;
  }
  return adoptParts(context, static_cast<JsonValue*>(object), block->document, block->node);
}

// A clone is a deep copy: changing it leaves the original alone.
int32_t copyValue(QeModuleContext* context, void* object, const void* source) {
  const auto* other = static_cast<const JsonValue*>(source);
  QeJsonNode* copy;
  {
    Lock lock(jsonLock());
    copy = json::copyNode(other->node);
  }
  if (!copy) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "no memory for a copy of a JSON value");
    return 0;
  }
  const int32_t done = adoptParts(context, static_cast<JsonValue*>(object), other->document, copy);
  json::releaseNode(copy);
  return done;
}

void destroyValue(QeModuleContext* context, void* object) {
  auto* self = static_cast<JsonValue*>(object);
  json::releaseNode(self->node);
  if (self->document) release(ObjectRecord::of(self->document));
  baseDestroy(context, object);
}

int32_t printValue(QeModuleContext* context, void* object, void* formatter) {
  Engine& engine = *Engine::fromContext(context);
  std::string text;
  return json::writeValue(engine, ObjectRecord::of(object), false, text) &&
         text::writeToFormatter(engine, formatter, text);
}

const QePrintableImpl kPrintable = {printValue};

const void* valueInterface(QeModuleContext*, int32_t interfaceId) {
  if (interfaceId == QE_IJson) return QE_INTERFACE_API_TABLE;
  if (interfaceId == QE_IPrintable) return &kPrintable;
  return nullptr;
}

// ---- member cursors

MemberCursor* cursorOf(void* object) { return static_cast<MemberCursor*>(object); }

int32_t constructCursor(QeModuleContext* context, void* object, void* argument) {
  auto* self = cursorOf(object);
  if (!argument) {
    setError(Engine::fromContext(context), QE_INVALID_ARGUMENT, "a cursor needs an object");
    return 0;
  }
  self->object = json::retainNode(static_cast<QeJsonNode*>(argument));
  self->index = 0;
  return 1;
}

int32_t copyCursor(QeModuleContext*, void* object, const void* source) {
  const auto* other = static_cast<const MemberCursor*>(source);
  cursorOf(object)->object = json::retainNode(other->object);
  cursorOf(object)->index = other->index;
  return 1;
}

void destroyCursor(QeModuleContext* context, void* object) {
  json::releaseNode(cursorOf(object)->object);
  baseDestroy(context, object);
}

int32_t cursorAtEnd(QeModuleContext*, void* object) {
  Lock lock(jsonLock());
  return cursorOf(object)->index >= cursorOf(object)->object->members.size() ? 1 : 0;
}

int32_t cursorNext(QeModuleContext* context, void* object) {
  Lock lock(jsonLock());
  MemberCursor* self = cursorOf(object);
  if (self->index >= self->object->members.size()) {
    setError(Engine::fromContext(context), QE_INVALID_STATE, "the cursor is past the last member");
    return 0;
  }
  ++self->index;
  return 1;
}

int32_t cursorEquals(QeModuleContext* context, void* object, void* other) {
  ObjectRecord* record = ObjectRecord::of(other);
  if (!record || !isA(record->type, QE_JsonObjectIterator)) {
    setError(Engine::fromContext(context), QE_INVALID_OBJECT, "target is not a qeJsonObjectIterator");
    return -1;
  }
  return cursorOf(object)->object == cursorOf(other)->object && cursorOf(object)->index == cursorOf(other)->index;
}

const QeIteratorImpl kCursorIterator = {cursorAtEnd, cursorNext, cursorEquals};

const void* cursorInterface(QeModuleContext*, int32_t interfaceId) {
  if (interfaceId == QE_IIterator) return &kCursorIterator;
  if (interfaceId == QE_IJsonObjectIterator) return QE_INTERFACE_API_TABLE;
  return nullptr;
}

// ---- QE_IJson as clients call it

// The engine and the node of a client's value; null (reported) when either is not there.
QeJsonNode* clientNode(_qeReference* engineHandle, _qeReference* value, Engine*& engine) {
  engine = enter(engineHandle);
  if (!engine) return nullptr;
  ObjectRecord* record = resolveAs(*engine, value, QE_Json, "qeJson");
  return record ? valueOf(record)->node : nullptr;
}

void* documentOf(_qeReference* value, Engine& engine) {
  ObjectRecord* record = resolve(engine, value);
  return record ? valueOf(record)->document : nullptr;
}

// A new client reference to a new value object over the node; drops the caller's hold on the node.
_qeReference* handOut(Engine& engine, void* document, QeJsonNode* node) {
  if (!node) {
    if (errorCode(&engine) == 0) setError(&engine, QE_OUT_OF_MEMORY, "no memory for a JSON value");
    return nullptr;
  }
  ObjectRecord* record = json::wrapNode(engine, document, node);
  json::releaseNode(node);
  if (!record) return nullptr;
  _qeReference* reference = newReference(engine, record, false);
  if (!reference) discardObject(record);
  return reference;
}

bool wrongType(Engine& engine, const QeJsonNode* node, QeJsonType wanted, const char* what) {
  if (node->type == wanted) return false;
  setError(&engine, QE_INVALID_OPERATION, "the value is not %s", what);
  return true;
}

int32_t getType(_qeReference* engineHandle, _qeReference* value) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  if (!node) return -1;
  Lock lock(jsonLock());
  return node->type;
}

_qeReference* createWith(_qeReference* engineHandle, QeJsonNode* (*make)()) {
  Engine* engine = enter(engineHandle);
  return engine ? handOut(*engine, nullptr, make()) : nullptr;
}

_qeReference* createNull(_qeReference* engine) {
  return createWith(engine, [] { return json::newNode(QE_JSON_NULL); });
}
_qeReference* createObject(_qeReference* engine) {
  return createWith(engine, [] { return json::newNode(QE_JSON_OBJECT); });
}
_qeReference* createArray(_qeReference* engine) {
  return createWith(engine, [] { return json::newNode(QE_JSON_ARRAY); });
}

_qeReference* createNumber(_qeReference* engineHandle, double number) {
  Engine* engine = enter(engineHandle);
  return engine ? handOut(*engine, nullptr, json::newReal(number)) : nullptr;
}

_qeReference* createInteger(_qeReference* engineHandle, int64_t number) {
  Engine* engine = enter(engineHandle);
  return engine ? handOut(*engine, nullptr, json::newInteger(number)) : nullptr;
}

_qeReference* createBoolean(_qeReference* engineHandle, bool flag) {
  Engine* engine = enter(engineHandle);
  return engine ? handOut(*engine, nullptr, json::newBoolean(flag)) : nullptr;
}

bool importUtf8(Engine& engine, _qeReference* charset, const _qeString* string, std::string& text) {
  if (!text::importClientString(engine, charset, string, text)) return false;
  if (utf8::valid(text)) return true;
  setError(&engine, QE_INVALID_ARGUMENT, "the text is not valid UTF-8");
  return false;
}

_qeReference* createString(_qeReference* engineHandle, _qeReference* charset, const _qeString* string) {
  Engine* engine = enter(engineHandle);
  std::string text;
  if (!engine || !importUtf8(*engine, charset, string, text)) return nullptr;
  return handOut(*engine, nullptr, json::newString(text));
}

_qeReference* parse(_qeReference* engineHandle, _qeReference* charset, const _qeString* string) {
  Engine* engine = enter(engineHandle);
  std::string text;
  if (!engine || !text::importClientString(*engine, charset, string, text)) return nullptr;
  ObjectRecord* record = json::parseValue(*engine, text);
  if (!record) return nullptr;
  _qeReference* reference = newReference(*engine, record, false);
  if (!reference) discardObject(record);
  return reference;
}

// Export of a string node's text, read under the lock and handed out after it.
int32_t exportNodeText(Engine& engine, _qeReference* charset, const QeJsonNode* node, _qeString* result) {
  std::string text;
  {
    Lock lock(jsonLock());
    if (wrongType(engine, node, QE_JSON_STRING, "a string")) return 0;
    text = node->text;
  }
  return text::exportClientString(engine, charset, text, result) ? 1 : 0;
}

int32_t getStringValue(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, _qeString* result) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  return node ? exportNodeText(*engine, charset, node, result) : 0;
}

template <typename Out>
bool checkOut(Engine& engine, Out* out) {
  if (out) return true;
  setError(&engine, QE_INVALID_USER_BUFFER, "null result buffer");
  return false;
}

int32_t readNumber(Engine& engine, const QeJsonNode* node, double* out) {
  if (!checkOut(engine, out)) return 0;
  Lock lock(jsonLock());
  if (wrongType(engine, node, QE_JSON_NUMBER, "a number")) return 0;
  *out = json::realOf(node);
  return 1;
}

int32_t readInteger(Engine& engine, const QeJsonNode* node, int64_t* out) {
  if (!checkOut(engine, out)) return 0;
  Lock lock(jsonLock());
  if (wrongType(engine, node, QE_JSON_NUMBER, "a number")) return 0;
  *out = json::integerOf(node);
  return 1;
}

int32_t readBoolean(Engine& engine, const QeJsonNode* node, bool* out) {
  if (!checkOut(engine, out)) return 0;
  Lock lock(jsonLock());
  if (wrongType(engine, node, QE_JSON_BOOLEAN, "a boolean")) return 0;
  *out = node->boolean;
  return 1;
}

int32_t readTimestamp(Engine& engine, const QeJsonNode* node, int64_t* out) {
  if (!checkOut(engine, out)) return 0;
  Lock lock(jsonLock());
  if (wrongType(engine, node, QE_JSON_STRING, "a string")) return 0;
  int64_t stamp;
  if (text::parseTimestamp(node->text, stamp) != node->text.size() || node->text.empty()) {
    setError(&engine, QE_INVALID_ARGUMENT, "\"%s\" is not a timestamp", node->text.c_str());
    return 0;
  }
  *out = stamp;
  return 1;
}

int32_t getNumberValue(_qeReference* engineHandle, _qeReference* value, double* result) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  return node ? readNumber(*engine, node, result) : 0;
}

int32_t getIntegerValue(_qeReference* engineHandle, _qeReference* value, int64_t* result) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  return node ? readInteger(*engine, node, result) : 0;
}

int32_t getBooleanValue(_qeReference* engineHandle, _qeReference* value, bool* result) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  return node ? readBoolean(*engine, node, result) : 0;
}

int32_t getStringValueAsTimestamp(_qeReference* engineHandle, _qeReference* value, int64_t* result) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  return node ? readTimestamp(*engine, node, result) : 0;
}

_qeReference* createStringFromTimestamp(_qeReference* engineHandle, int64_t timestamp) {
  Engine* engine = enter(engineHandle);
  return engine ? handOut(*engine, nullptr, json::newString(text::formatTimestamp(timestamp))) : nullptr;
}

_qeReference* generateUUID(_qeReference* engineHandle) {
  Engine* engine = enter(engineHandle);
  if (!engine) return nullptr;
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  uint8_t bytes[16];
  for (size_t i = 0; i < sizeof bytes; i += 8) {
    const uint64_t word = generator();
    for (size_t k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4, random
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < sizeof bytes; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 15]);
  }
  return handOut(*engine, nullptr, json::newString(text));
}

// ---- objects and arrays

// A value given to be stored: its node, checked against the container. Null (reported) when refused.
QeJsonNode* storable(Engine& engine, const QeJsonNode* container, _qeReference* entry) {
  ObjectRecord* record = resolveAs(engine, entry, QE_Json, "qeJson");
  if (!record) return nullptr;
  QeJsonNode* value = valueOf(record)->node;
  if (const char* refusal = json::refusalToInsert(container, value)) {
    setError(&engine, QE_INVALID_ARGUMENT, "%s", refusal);
    return nullptr;
  }
  QeJsonNode* stored = json::nodeToStore(value);
  if (!stored) setError(&engine, QE_OUT_OF_MEMORY, "no memory for a copy of the value");
  return stored;
}

_qeReference* getObjectEntries(_qeReference* engineHandle, _qeReference* value) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  if (!node) return nullptr;
  {
    Lock lock(jsonLock());
    if (wrongType(*engine, node, QE_JSON_OBJECT, "an object")) return nullptr;
  }
  ObjectRecord* cursor = qecore::createObject(*engine, QE_JsonObjectIterator, Construction::WithArgument, nullptr, 0,
                                              node);
  if (!cursor) return nullptr;
  _qeReference* reference = newReference(*engine, cursor, false);
  if (!reference) discardObject(cursor);
  return reference;
}

_qeReference* getObjectEntryValue(_qeReference* engineHandle, _qeReference* value, _qeReference* charset,
                                  const _qeString* key) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  std::string name;
  if (!node || !text::importClientString(*engine, charset, key, name)) return nullptr;
  QeJsonNode* found;
  {
    Lock lock(jsonLock());
    if (wrongType(*engine, node, QE_JSON_OBJECT, "an object")) return nullptr;
    found = json::retainNode(json::findMember(node, name));
  }
  // A missing key is no failure: null with no error.
  return found ? handOut(*engine, documentOf(value, *engine), found) : nullptr;
}

int32_t putObjectEntry(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, const _qeString* key,
                       _qeReference* entry) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  std::string name;
  if (!node || !importUtf8(*engine, charset, key, name)) return 0;
  Lock lock(jsonLock());
  if (wrongType(*engine, node, QE_JSON_OBJECT, "an object")) return 0;
  QeJsonNode* stored = storable(*engine, node, entry);
  if (!stored) return 0;
  json::setMember(node, name, stored);
  return 1;
}

int32_t removeObjectEntry(_qeReference* engineHandle, _qeReference* value, _qeReference* charset,
                          const _qeString* key) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  std::string name;
  if (!node || !text::importClientString(*engine, charset, key, name)) return 0;
  Lock lock(jsonLock());
  if (wrongType(*engine, node, QE_JSON_OBJECT, "an object")) return 0;
  if (!json::removeMember(node, name)) {
    setError(engine, QE_NO_SUCH_ELEMENT, "the object has no member \"%s\"", name.c_str());
    return 0;
  }
  return 1;
}

int32_t getArrayLength(_qeReference* engineHandle, _qeReference* value) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  if (!node) return -1;
  Lock lock(jsonLock());
  if (wrongType(*engine, node, QE_JSON_ARRAY, "an array")) return -1;
  return static_cast<int32_t>(node->elements.size());
}

_qeReference* getArrayValueAt(_qeReference* engineHandle, _qeReference* value, int32_t index) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  if (!node) return nullptr;
  QeJsonNode* found;
  {
    Lock lock(jsonLock());
    if (wrongType(*engine, node, QE_JSON_ARRAY, "an array")) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= node->elements.size()) {
      setError(engine, QE_INDEX_OUT_OF_BOUNDS, "index %d is outside the array of %zu", index, node->elements.size());
      return nullptr;
    }
    found = json::retainNode(node->elements[static_cast<size_t>(index)]);
  }
  return handOut(*engine, documentOf(value, *engine), found);
}

int32_t insertArrayValueAt(_qeReference* engineHandle, _qeReference* value, int32_t index, _qeReference* element) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  if (!node) return 0;
  Lock lock(jsonLock());
  if (wrongType(*engine, node, QE_JSON_ARRAY, "an array")) return 0;
  if (index < -1 || index > static_cast<int64_t>(node->elements.size())) {
    setError(engine, QE_INDEX_OUT_OF_BOUNDS, "index %d is outside the array of %zu", index, node->elements.size());
    return 0;
  }
  QeJsonNode* stored = storable(*engine, node, element);
  if (!stored) return 0;
  json::insertElement(node, index, stored);
  return 1;
}

int32_t removeArrayValueAt(_qeReference* engineHandle, _qeReference* value, int32_t index) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  if (!node) return 0;
  Lock lock(jsonLock());
  if (wrongType(*engine, node, QE_JSON_ARRAY, "an array")) return 0;
  if (!json::removeElement(node, index)) {
    setError(engine, QE_INDEX_OUT_OF_BOUNDS, "index %d is outside the array of %zu", index, node->elements.size());
    return 0;
  }
  return 1;
}

int32_t equals(_qeReference* engineHandle, _qeReference* value, _qeReference* other) {
  Engine* engine;
  QeJsonNode* node = clientNode(engineHandle, value, engine);
  if (!node) return -1;
  ObjectRecord* otherRecord = resolveAs(*engine, other, QE_Json, "qeJson");
  if (!otherRecord) return -1;
  Lock lock(jsonLock());
  return json::equalNodes(node, valueOf(otherRecord)->node) ? 1 : 0;
}

// ---- paths: keys joined by "."

// The keys of a path; false (reported) for an empty path or an empty key.
bool splitPath(Engine& engine, const std::string& path, std::vector<std::string>& keys) {
  size_t start = 0;
  while (true) {
    const size_t dot = path.find('.', start);
    keys.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (keys.back().empty()) {
      setError(&engine, QE_INVALID_ARGUMENT, "\"%s\" is not a path", path.c_str());
      return false;
    }
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

// The node at the path, or null when the path leads nowhere; the caller holds the lock.
QeJsonNode* walk(QeJsonNode* node, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    node = json::findMember(node, key);
    if (!node) return nullptr;
  }
  return node;
}

struct PathTarget {
  Engine* engine = nullptr;
  QeJsonNode* root = nullptr;
  std::vector<std::string> keys;
};

bool pathTarget(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, const _qeString* path,
                PathTarget& target) {
  target.root = clientNode(engineHandle, value, target.engine);
  std::string text;
  return target.root && text::importClientString(*target.engine, charset, path, text) &&
         splitPath(*target.engine, text, target.keys);
}

// The stored node at the path with a hold for the caller, or null: reported only when something failed.
QeJsonNode* findAtPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, const _qeString* path,
                       Engine*& engine) {
  PathTarget target;
  const bool ok = pathTarget(engineHandle, value, charset, path, target);
  engine = target.engine;
  if (!ok) return nullptr;
  Lock lock(jsonLock());
  return json::retainNode(walk(target.root, target.keys));
}

// Stores the node (held by the caller, who keeps its hold) at the path, making the objects missing on the way.
int32_t storeAtPath(PathTarget& target, QeJsonNode* value) {
  Engine& engine = *target.engine;
  Lock lock(jsonLock());
  // Checked before anything is made, so a refused path leaves no objects behind.
  if (const char* refusal = json::refusalToNest(json::depthOf(target.root) + target.keys.size(), value)) {
    setError(&engine, QE_INVALID_ARGUMENT, "%s", refusal);
    return 0;
  }
  QeJsonNode* node = target.root;
  for (size_t i = 0; i + 1 < target.keys.size(); ++i) {
    if (node->type != QE_JSON_OBJECT) break;
    QeJsonNode* next = json::findMember(node, target.keys[i]);
    if (!next) {
      next = json::newNode(QE_JSON_OBJECT);
      if (!next) {
        setError(&engine, QE_OUT_OF_MEMORY, "no memory for a JSON object");
        return 0;
      }
      json::setMember(node, target.keys[i], next);
    }
    node = next;
  }
  if (node->type != QE_JSON_OBJECT) {
    setError(&engine, QE_INVALID_OPERATION, "the path goes through a value that is not an object");
    return 0;
  }
  if (const char* refusal = json::refusalToInsert(node, value)) {
    setError(&engine, QE_INVALID_ARGUMENT, "%s", refusal);
    return 0;
  }
  QeJsonNode* stored = json::nodeToStore(value);
  if (!stored) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for a copy of the value");
    return 0;
  }
  json::setMember(node, target.keys.back(), stored);
  return 1;
}

int32_t storeNewAtPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, const _qeString* path,
                       QeJsonNode* (*make)(const void*), const void* argument) {
  PathTarget target;
  if (!pathTarget(engineHandle, value, charset, path, target)) return 0;
  QeJsonNode* node = make(argument);
  if (!node) {
    if (errorCode(target.engine) == 0) setError(target.engine, QE_OUT_OF_MEMORY, "no memory for a JSON value");
    return 0;
  }
  const int32_t done = storeAtPath(target, node);
  json::releaseNode(node);
  return done;
}

_qeReference* getValueForPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset,
                              const _qeString* path) {
  Engine* engine;
  QeJsonNode* found = findAtPath(engineHandle, value, charset, path, engine);
  return found ? handOut(*engine, documentOf(value, *engine), found) : nullptr;
}

int32_t setValueForPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, const _qeString* path,
                        _qeReference* entry) {
  PathTarget target;
  if (!pathTarget(engineHandle, value, charset, path, target)) return 0;
  ObjectRecord* record = resolveAs(*target.engine, entry, QE_Json, "qeJson");
  return record ? storeAtPath(target, valueOf(record)->node) : 0;
}

int32_t removeValueForPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset,
                           const _qeString* path) {
  PathTarget target;
  if (!pathTarget(engineHandle, value, charset, path, target)) return 0;
  Lock lock(jsonLock());
  const std::string last = target.keys.back();
  target.keys.pop_back();
  QeJsonNode* parent = walk(target.root, target.keys);
  if (!parent || !json::removeMember(parent, last)) {
    setError(target.engine, QE_NO_SUCH_ELEMENT, "nothing at the path");
    return 0;
  }
  return 1;
}

// A typed getter by path: the path must lead to a value.
template <typename Out, typename Read>
int32_t readAtPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, const _qeString* path,
                   Out* result, Read read) {
  Engine* engine;
  QeJsonNode* found = findAtPath(engineHandle, value, charset, path, engine);
  if (!found) {
    if (engine && errorCode(engine) == 0) setError(engine, QE_NO_SUCH_ELEMENT, "nothing at the path");
    return 0;
  }
  const int32_t done = read(*engine, found, result);
  json::releaseNode(found);
  return done;
}

// A typed getter with a default: a path that leads nowhere gives the default.
template <typename Out, typename Read>
int32_t readAtPathOr(_qeReference* engineHandle, _qeReference* value, _qeReference* charset, const _qeString* path,
                     Out* result, Out fallback, Read read) {
  Engine* engine;
  QeJsonNode* found = findAtPath(engineHandle, value, charset, path, engine);
  if (!found) {
    if (!engine || errorCode(engine) != 0 || !checkOut(*engine, result)) return 0;
    *result = fallback;
    return 1;
  }
  const int32_t done = read(*engine, found, result);
  json::releaseNode(found);
  return done;
}

int32_t getNumberValueForPath(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, double* r) {
  return readAtPath(e, v, c, p, r, readNumber);
}
int32_t getBooleanValueForPath(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, bool* r) {
  return readAtPath(e, v, c, p, r, readBoolean);
}
int32_t getIntegerValueForPath(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, int64_t* r) {
  return readAtPath(e, v, c, p, r, readInteger);
}
int32_t getNumberValueForPath2(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, double* r,
                               double d) {
  return readAtPathOr(e, v, c, p, r, d, readNumber);
}
int32_t getBooleanValueForPath2(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, bool* r,
                                bool d) {
  return readAtPathOr(e, v, c, p, r, d, readBoolean);
}
int32_t getIntegerValueForPath2(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, int64_t* r,
                                int64_t d) {
  return readAtPathOr(e, v, c, p, r, d, readInteger);
}

int32_t getStringValueForPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset,
                              const _qeString* path, _qeString* result) {
  Engine* engine;
  QeJsonNode* found = findAtPath(engineHandle, value, charset, path, engine);
  if (!found) {
    if (engine && errorCode(engine) == 0) setError(engine, QE_NO_SUCH_ELEMENT, "nothing at the path");
    return 0;
  }
  const int32_t done = exportNodeText(*engine, charset, found, result);
  json::releaseNode(found);
  return done;
}

int32_t getStringValueForPath2(_qeReference* engineHandle, _qeReference* value, _qeReference* charset,
                               const _qeString* path, _qeString* result, const _qeString* defaultText) {
  Engine* engine;
  QeJsonNode* found = findAtPath(engineHandle, value, charset, path, engine);
  if (found) {
    const int32_t done = exportNodeText(*engine, charset, found, result);
    json::releaseNode(found);
    return done;
  }
  if (!engine || errorCode(engine) != 0) return 0;
  std::string fallback;
  return text::importClientString(*engine, charset, defaultText, fallback) &&
                 text::exportClientString(*engine, charset, fallback, result)
             ? 1
             : 0;
}

int32_t setStringValueForPath(_qeReference* engineHandle, _qeReference* value, _qeReference* charset,
                              const _qeString* path, const _qeString* string) {
  Engine* engine = enter(engineHandle);
  std::string text;
  if (!engine || !importUtf8(*engine, charset, string, text)) return 0;
  return storeNewAtPath(engineHandle, value, charset, path,
                        [](const void* t) { return json::newString(*static_cast<const std::string*>(t)); }, &text);
}

int32_t setNumberValueForPath(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, double number) {
  return storeNewAtPath(e, v, c, p, [](const void* n) { return json::newReal(*static_cast<const double*>(n)); },
                        &number);
}
int32_t setBooleanValueForPath(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p, bool flag) {
  return storeNewAtPath(e, v, c, p, [](const void* f) { return json::newBoolean(*static_cast<const bool*>(f)); },
                        &flag);
}
int32_t setIntegerValueForPath(_qeReference* e, _qeReference* v, _qeReference* c, const _qeString* p,
                               int64_t number) {
  return storeNewAtPath(e, v, c, p, [](const void* n) { return json::newInteger(*static_cast<const int64_t*>(n)); },
                        &number);
}

const QeIJson kJsonApi = {
    getType,
    createNull,
    createString,
    createNumber,
    createBoolean,
    createObject,
    createArray,
    parse,
    getStringValue,
    getNumberValue,
    getBooleanValue,
    getObjectEntries,
    getObjectEntryValue,
    putObjectEntry,
    removeObjectEntry,
    getArrayLength,
    getArrayValueAt,
    insertArrayValueAt,
    removeArrayValueAt,
    createStringFromTimestamp,
    getStringValueAsTimestamp,
    createInteger,
    getIntegerValue,
    generateUUID,
    getValueForPath,
    setValueForPath,
    removeValueForPath,
    getStringValueForPath,
    setStringValueForPath,
    getNumberValueForPath,
    setNumberValueForPath,
    getBooleanValueForPath,
    setBooleanValueForPath,
    getIntegerValueForPath,
    setIntegerValueForPath,
    getStringValueForPath2,
    getNumberValueForPath2,
    getBooleanValueForPath2,
    getIntegerValueForPath2,
    equals,
};

// ---- QE_IJsonObjectIterator as clients call it

MemberCursor* clientCursor(_qeReference* engineHandle, _qeReference* iterator, Engine*& engine) {
  engine = enter(engineHandle);
  ObjectRecord* record =
      engine ? resolveAs(*engine, iterator, QE_JsonObjectIterator, "qeJsonObjectIterator") : nullptr;
  return record ? cursorOf(record->instance()) : nullptr;
}

int32_t iteratorAtEnd(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  MemberCursor* cursor = clientCursor(engineHandle, iterator, engine);
  return cursor ? cursorAtEnd(&engine->context, cursor) : -1;
}

int32_t iteratorNext(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  MemberCursor* cursor = clientCursor(engineHandle, iterator, engine);
  return cursor ? cursorNext(&engine->context, cursor) : 0;
}

int32_t iteratorEquals(_qeReference* engineHandle, _qeReference* iterator, _qeReference* other) {
  Engine* engine;
  MemberCursor* cursor = clientCursor(engineHandle, iterator, engine);
  ObjectRecord* otherRecord = cursor ? resolve(*engine, other) : nullptr;
  return otherRecord ? cursorEquals(&engine->context, cursor, otherRecord->instance()) : -1;
}

// The member under the cursor, or null (reported) past the end.
const std::pair<std::string, QeJsonNode*>* memberAt(Engine& engine, MemberCursor* cursor) {
  if (cursor->index < cursor->object->members.size()) return &cursor->object->members[cursor->index];
  setError(&engine, QE_INVALID_STATE, "the cursor is past the last member");
  return nullptr;
}

int32_t iteratorKey(_qeReference* engineHandle, _qeReference* iterator, _qeReference* charset, _qeString* result) {
  Engine* engine;
  MemberCursor* cursor = clientCursor(engineHandle, iterator, engine);
  if (!cursor) return 0;
  std::string key;
  {
    Lock lock(jsonLock());
    const auto* member = memberAt(*engine, cursor);
    if (!member) return 0;
    key = member->first;
  }
  return text::exportClientString(*engine, charset, key, result) ? 1 : 0;
}

_qeReference* iteratorValue(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  MemberCursor* cursor = clientCursor(engineHandle, iterator, engine);
  if (!cursor) return nullptr;
  QeJsonNode* node;
  {
    Lock lock(jsonLock());
    const auto* member = memberAt(*engine, cursor);
    if (!member) return nullptr;
    node = json::retainNode(member->second);
  }
  return handOut(*engine, nullptr, node);
}

const QeIJsonObjectIterator kIteratorApi = {iteratorAtEnd, iteratorNext, iteratorEquals, iteratorKey, iteratorValue};

uint32_t valueSize() { return sizeof(JsonValue); }
uint32_t cursorSize() { return sizeof(MemberCursor); }
const QeConstructorTable kValueConstructors = {constructValue, copyValue, constructValueWithParams, nullptr};
const QeConstructorTable kCursorConstructors = {nullptr, copyCursor, nullptr, constructCursor};
const QeMethodTableHeader kValueMethods = {destroyValue, &kValueDescriptor};
const QeMethodTableHeader kCursorMethods = {destroyCursor, &kCursorDescriptor};
const QeClassRecord kValueClass = {valueSize, &kValueMethods, &kValueConstructors, valueInterface, nullptr, nullptr};
const QeClassRecord kCursorClass = {cursorSize,      &kCursorMethods, &kCursorConstructors,
                                    cursorInterface, nullptr,         nullptr};

const QeTypeDescriptor kValueDescriptor = {
    QE_KIND_TYPE, 0, QE_Json, QE_UserObjectBase, -1, &kValueClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kCursorDescriptor = {QE_KIND_TYPE, 0,       QE_JsonObjectIterator, QE_IteratorBase,
                                            -1,           &kCursorClass, nullptr, nullptr, nullptr,
                                            QE_TYPE_FORMAT, 0};

}  // namespace

extern const QeTypeDescriptor kJsonInterfaceDescriptor;
const QeTypeDescriptor kJsonInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IJson, -1, -1, nullptr, &kJsonApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor kJsonIteratorInterfaceDescriptor;
const QeTypeDescriptor kJsonIteratorInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IJsonObjectIterator, -1, -1, nullptr, &kIteratorApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
extern const QeTypeDescriptor* const kJsonValueDescriptor;
const QeTypeDescriptor* const kJsonValueDescriptor = &kValueDescriptor;
extern const QeTypeDescriptor* const kJsonCursorDescriptor;
const QeTypeDescriptor* const kJsonCursorDescriptor = &kCursorDescriptor;

namespace json {

ObjectRecord* wrapNode(Engine& engine, void* document, QeJsonNode* node) {
  const QeJsonParameters block{document, node};
  return createObject(engine, QE_Json, Construction::WithParams, &block, sizeof block, nullptr);
}

QeJsonNode* nodeOfValue(Engine& engine, ObjectRecord* value) {
  if (!value || !isA(value->type, QE_Json)) {
    setError(&engine, QE_INVALID_OBJECT, "target is not a qeJson");
    return nullptr;
  }
  return valueOf(value)->node;
}

void* documentOfValue(ObjectRecord* value) { return valueOf(value)->document; }

ObjectRecord* parseValue(Engine& engine, std::string_view text) {
  QeJsonNode* node = parseTree(engine, text);
  if (!node) return nullptr;
  ObjectRecord* record = wrapNode(engine, nullptr, node);
  releaseNode(node);
  return record;
}

bool writeValue(Engine& engine, ObjectRecord* value, bool pretty, std::string& text) {
  QeJsonNode* node = nodeOfValue(engine, value);
  if (!node) return false;
  try {
    Lock lock(jsonLock());
    writeNode(node, pretty, text);
  } catch (const std::bad_alloc&) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the JSON text");
    return false;
  }
  return true;
}

bool writeValuePieces(Engine& engine, ObjectRecord* value, bool pretty, std::vector<std::string>& pieces) {
  QeJsonNode* node = nodeOfValue(engine, value);
  if (!node) return false;
  try {
    Lock lock(jsonLock());
    writeNodePieces(node, pretty, pieces);
  } catch (const std::bad_alloc&) {
    setError(&engine, QE_OUT_OF_MEMORY, "no memory for the JSON text");
    return false;
  }
  return true;
}

}  // namespace json
}  // namespace qecore
