// Binary JSON (QE_BinaryJson, 3009): one JSON value over a stream holder, field by field, little-endian.
// Counts and lengths from the stream never allocate ahead of the bytes actually read.
#include <cstring>

#include "json/json_part.h"
#include "json/node.h"
#include "kernel/builtin/builtin.h"
#include "kernel/entry.h"
#include "qe/codec.h"
#include "qe/json.h"

namespace qecore::io {
namespace {

constexpr uint32_t kStringStep = 64 * 1024;  // a hostile length fails at the stream's end, not in malloc

struct Holder {
  QeModuleContext* context;
  void* holder;

  bool read(void* buffer, uint32_t size) {
    return qeServices(context)->files->holderRead(context, holder, buffer, 1, size) != 0;
  }
  bool write(const void* buffer, uint32_t size) {
    return qeServices(context)->files->holderWrite(context, holder, buffer, 1, size) != 0;
  }
  bool readU32(uint32_t& out) {
    unsigned char b[4];
    if (!read(b, 4)) return false;
    out = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return true;
  }
  bool readU64(uint64_t& out) {
    unsigned char b[8];
    if (!read(b, 8)) return false;
    out = 0;
    for (int i = 7; i >= 0; --i) out = out << 8 | b[i];
    return true;
  }
  bool writeU32(uint32_t value) {
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return write(b, 4);
  }
  bool writeU64(uint64_t value) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
    return write(b, 8);
  }
  bool readText(std::string& out) {
    uint32_t length;
    if (!readU32(length)) return false;
    out.clear();
    while (out.size() < length) {
      const uint32_t step = std::min<uint32_t>(kStringStep, length - static_cast<uint32_t>(out.size()));
      const size_t at = out.size();
      out.resize(at + step);
      if (!read(out.data() + at, step)) return false;
    }
    if (qeServices(context)->text->countCodePoints(context, out.data(), static_cast<int32_t>(out.size())) < 0) {
      setError(Engine::fromContext(context), QE_INVALID_ARGUMENT, "a binary JSON text is not UTF-8");
      return false;
    }
    return true;
  }
  bool writeText(const std::string& text) {
    if (text.size() > UINT32_MAX) {
      setError(Engine::fromContext(context), QE_LIMIT_EXCEEDED, "a JSON text too long for binary JSON");
      return false;
    }
    return writeU32(static_cast<uint32_t>(text.size())) && write(text.data(), static_cast<uint32_t>(text.size()));
  }
};

// A new node (one hold for the caller), or null (reported).
QeJsonNode* readNode(Holder& h, size_t depth) {
  Engine& engine = *Engine::fromContext(h.context);
  if (depth > QE_JSON_MAX_DEPTH) {
    setError(&engine, QE_LIMIT_EXCEEDED, "binary JSON nests deeper than %d levels", QE_JSON_MAX_DEPTH);
    return nullptr;
  }
  unsigned char tag;
  if (!h.read(&tag, 1)) return nullptr;
  QeJsonNode* node = nullptr;
  switch (tag) {
    case QE_BJSON_NULL:
      node = json::newNode(QE_JSON_NULL);
      break;
    case QE_BJSON_STRING: {
      std::string text;
      if (!h.readText(text)) return nullptr;
      node = json::newString(text);
      break;
    }
    case QE_BJSON_REAL: {
      uint64_t bits;
      if (!h.readU64(bits)) return nullptr;
      double value;
      std::memcpy(&value, &bits, sizeof value);
      node = json::newReal(value);
      break;
    }
    case QE_BJSON_BOOLEAN: {
      unsigned char value;
      if (!h.read(&value, 1)) return nullptr;
      node = json::newBoolean(value != 0);
      break;
    }
    case QE_BJSON_INTEGER: {
      uint64_t bits;
      if (!h.readU64(bits)) return nullptr;
      node = json::newInteger(static_cast<int64_t>(bits));
      break;
    }
    case QE_BJSON_OBJECT:
    case QE_BJSON_ARRAY: {
      uint32_t count;
      if (!h.readU32(count)) return nullptr;
      node = json::newNode(tag == QE_BJSON_OBJECT ? QE_JSON_OBJECT : QE_JSON_ARRAY);
      if (!node) break;
      // Grows one entry per value read: the count is never trusted ahead of the bytes.
      for (uint32_t k = 0; k < count; ++k) {
        std::string name;
        if (tag == QE_BJSON_OBJECT && !h.readText(name)) {
          json::releaseNode(node);
          return nullptr;
        }
        QeJsonNode* child = readNode(h, depth + 1);
        if (!child) {
          json::releaseNode(node);
          return nullptr;
        }
        json::Lock lock(json::jsonLock());
        if (tag == QE_BJSON_OBJECT)
          json::setMember(node, name, child);
        else
          json::insertElement(node, -1, child);
      }
      break;
    }
    default:
      setError(&engine, QE_INVALID_ARGUMENT, "unknown binary JSON tag %u", tag);
      return nullptr;
  }
  if (!node) setError(&engine, QE_OUT_OF_MEMORY, "cannot allocate a JSON node");
  return node;
}

bool writeNode(Holder& h, const QeJsonNode* node, size_t depth) {
  Engine& engine = *Engine::fromContext(h.context);
  if (depth > QE_JSON_MAX_DEPTH) {
    setError(&engine, QE_LIMIT_EXCEEDED, "JSON nests deeper than %d levels", QE_JSON_MAX_DEPTH);
    return false;
  }
  auto tag = [&](unsigned char t) { return h.write(&t, 1); };
  switch (node ? node->type : QE_JSON_NULL) {
    case QE_JSON_NULL:
      return tag(QE_BJSON_NULL);
    case QE_JSON_STRING:
      return tag(QE_BJSON_STRING) && h.writeText(node->text);
    case QE_JSON_BOOLEAN: {
      const unsigned char value = node->boolean ? 1 : 0;
      return tag(QE_BJSON_BOOLEAN) && h.write(&value, 1);
    }
    case QE_JSON_NUMBER: {
      if (node->integer) return tag(QE_BJSON_INTEGER) && h.writeU64(static_cast<uint64_t>(node->integerValue));
      uint64_t bits;
      std::memcpy(&bits, &node->realValue, sizeof bits);
      return tag(QE_BJSON_REAL) && h.writeU64(bits);
    }
    case QE_JSON_OBJECT:
      if (!tag(QE_BJSON_OBJECT) || !h.writeU32(static_cast<uint32_t>(node->members.size()))) return false;
      for (const auto& [name, value] : node->members)
        if (!h.writeText(name) || !writeNode(h, value, depth + 1)) return false;
      return true;
    case QE_JSON_ARRAY:
      if (!tag(QE_BJSON_ARRAY) || !h.writeU32(static_cast<uint32_t>(node->elements.size()))) return false;
      for (const QeJsonNode* value : node->elements)
        if (!writeNode(h, value, depth + 1)) return false;
      return true;
  }
  setError(&engine, QE_INVALID_ARGUMENT, "unknown JSON node type");
  return false;
}

void* read(QeModuleContext* context, void*, void* holder) {
  if (!context) return nullptr;
  Holder h{context, holder};
  QeJsonNode* node = readNode(h, 0);
  if (!node) return nullptr;
  ObjectRecord* value = json::wrapNode(*Engine::fromContext(context), nullptr, node);
  json::releaseNode(node);
  return value ? value->instance() : nullptr;
}

int32_t write(QeModuleContext* context, void*, void* holder, void* value) {
  if (!context) return 0;
  Engine& engine = *Engine::fromContext(context);
  const QeJsonNode* node = nullptr;
  if (value && !(node = json::nodeOfValue(engine, ObjectRecord::of(value)))) return 0;
  Holder h{context, holder};
  json::Lock lock(json::jsonLock());
  return writeNode(h, node, 0) ? 1 : 0;
}

uint32_t instanceSize() { return sizeof(QeObjectHeader); }
const QeConstructorTable kConstructors = {baseConstruct, nullptr, nullptr, nullptr};
const QeBinaryJsonMethods kMethods = {{baseDestroy, nullptr}, read, write};
const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, nullptr, nullptr, nullptr};

}  // namespace

extern const QeTypeDescriptor kBinaryJsonDescriptor = {
    QE_KIND_TYPE, 0, QE_BinaryJson, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace qecore::io
