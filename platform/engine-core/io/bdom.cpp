// The ".bdom" form of DOM trees: our own binary form, written field by field, little-endian.
//
//   "QBDM", version (u32, 1), count of the document node's children (u32), then each node:
//   element: type 1 (u8), name, attribute count (u32), attributes, child count (u32), children;
//   text:    type 3 (u8), text.
//   A text or name is its byte count (u32) and its bytes. An attribute is its name, its value type
//   (u8, the QE_DOM_VALUE_* code) and its value: a text, or 1, 4 or 8 bytes.
// Namespace declarations are attributes and stay as they are. Reading checks every count and length
// against the bytes left and nesting against 512 levels; binary forms of other makers are not read.
#include <cstring>
#include <string>

#include "kernel/entry.h"
#include "objects.h"
#include "qe/dom.h"

namespace qecore::io {

void* newLoadedTree(QeModuleContext* context, const char* options);  // handlers.cpp

namespace {

constexpr int32_t kDomTree = 3020;
constexpr uint32_t kVersion = 1;
constexpr int kMaxDepth = 512;

void put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void putText(std::string& out, const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  put(out, length, 4);
  if (length) out.append(text, length);
}

bool writeNode(QeModuleContext* c, const QeDomServices* dom, const QeDomNode* node, std::string& out, int depth) {
  if (depth > kMaxDepth) return false;
  const int32_t type = dom->nodeType(c, node);
  if (type == QE_DOM_TEXT_NODE) {
    put(out, QE_DOM_TEXT_NODE, 1);
    putText(out, dom->nodeText(c, node));
    return true;
  }
  if (type != QE_DOM_ELEMENT_NODE) return true;  // nothing else is kept by the tree's text form either
  put(out, QE_DOM_ELEMENT_NODE, 1);
  putText(out, dom->nodeName(c, node));
  const int32_t attributes = dom->attributeCount(c, node);
  put(out, static_cast<uint32_t>(attributes < 0 ? 0 : attributes), 4);
  for (int32_t i = 0; i < attributes; ++i) {
    QeDomNode* attribute = dom->attributeAt(c, node, i);
    const char* name = dom->nodeName(c, attribute);
    const QeDomValue* value = dom->getAttribute(c, node, name);
    putText(out, name);
    const uint32_t kind = value ? value->valueType : static_cast<uint32_t>(QE_DOM_VALUE_TEXT);
    put(out, kind, 1);
    switch (kind) {
      case QE_DOM_VALUE_INT64: put(out, static_cast<uint64_t>(value->value.int64Value), 8); break;
      case QE_DOM_VALUE_UINT64: put(out, value->value.uint64Value, 8); break;
      case QE_DOM_VALUE_DOUBLE: {
        uint64_t bits;
        std::memcpy(&bits, &value->value.doubleValue, 8);
        put(out, bits, 8);
        break;
      }
      case QE_DOM_VALUE_FLOAT: {
        uint32_t bits;
        std::memcpy(&bits, &value->value.floatValue, 4);
        put(out, bits, 4);
        break;
      }
      case QE_DOM_VALUE_INT32: put(out, static_cast<uint32_t>(value->value.int32Value), 4); break;
      case QE_DOM_VALUE_UINT32: put(out, value->value.uint32Value, 4); break;
      case QE_DOM_VALUE_BOOL: put(out, value->value.boolValue ? 1 : 0, 1); break;
      default:
        out.back() = static_cast<char>(QE_DOM_VALUE_TEXT);
        putText(out, dom->nodeText(c, attribute));
        break;
    }
  }
  uint32_t children = 0;
  for (QeDomNode* child = dom->firstChild(c, node); child; child = dom->nextSibling(c, child)) ++children;
  put(out, children, 4);
  for (QeDomNode* child = dom->firstChild(c, node); child; child = dom->nextSibling(c, child))
    if (!writeNode(c, dom, child, out, depth + 1)) return false;
  return true;
}

struct Reader {
  const unsigned char* at;
  const unsigned char* end;
  bool take(uint64_t& value, int bytes) {
    if (end - at < bytes) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t{at[i]} << (8 * i);
    at += bytes;
    return true;
  }
  bool text(std::string& out) {
    uint64_t length = 0;
    if (!take(length, 4) || length > static_cast<uint64_t>(end - at)) return false;
    out.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
    at += length;
    return true;
  }
  size_t left() const { return static_cast<size_t>(end - at); }
};

bool readNode(QeModuleContext* c, const QeDomServices* dom, void* tree, QeDomNode* parent, Reader& r, int depth) {
  if (depth > kMaxDepth) return false;
  uint64_t type = 0;
  std::string text;
  if (!r.take(type, 1)) return false;
  if (type == QE_DOM_TEXT_NODE) {
    if (!r.text(text)) return false;
    QeDomNode* node = dom->createText(c, tree, text.c_str());
    if (!node) return false;
    if (!dom->appendChild(c, parent, node)) {
      dom->freeNode(c, node);
      return false;
    }
    return true;
  }
  if (type != QE_DOM_ELEMENT_NODE || !r.text(text) || text.empty() || text.find('\0') != std::string::npos)
    return false;
  QeDomNode* element = dom->createElement(c, tree, text.c_str());
  if (!element) return false;
  if (!dom->appendChild(c, parent, element)) {
    dom->freeNode(c, element);
    return false;
  }
  uint64_t attributes = 0;
  // Every attribute takes at least 6 bytes.
  if (!r.take(attributes, 4) || attributes > r.left() / 6) return false;
  for (uint64_t i = 0; i < attributes; ++i) {
    std::string name;
    uint64_t kind = 0, raw = 0;
    if (!r.text(name) || name.empty() || name.find('\0') != std::string::npos || !r.take(kind, 1)) return false;
    QeDomValue value{};
    value.valueType = static_cast<uint32_t>(kind);
    switch (kind) {
      case QE_DOM_VALUE_INT64:
        if (!r.take(raw, 8)) return false;
        value.value.int64Value = static_cast<int64_t>(raw);
        break;
      case QE_DOM_VALUE_UINT64:
        if (!r.take(raw, 8)) return false;
        value.value.uint64Value = raw;
        break;
      case QE_DOM_VALUE_DOUBLE:
        if (!r.take(raw, 8)) return false;
        std::memcpy(&value.value.doubleValue, &raw, 8);
        break;
      case QE_DOM_VALUE_FLOAT: {
        if (!r.take(raw, 4)) return false;
        const uint32_t bits = static_cast<uint32_t>(raw);
        std::memcpy(&value.value.floatValue, &bits, 4);
        break;
      }
      case QE_DOM_VALUE_INT32:
        if (!r.take(raw, 4)) return false;
        value.value.int32Value = static_cast<int32_t>(static_cast<uint32_t>(raw));
        break;
      case QE_DOM_VALUE_UINT32:
        if (!r.take(raw, 4)) return false;
        value.value.uint32Value = static_cast<uint32_t>(raw);
        break;
      case QE_DOM_VALUE_BOOL:
        if (!r.take(raw, 1) || raw > 1) return false;
        value.value.boolValue = static_cast<uint8_t>(raw);
        break;
      case QE_DOM_VALUE_TEXT:
        if (!r.text(text) || text.find('\0') != std::string::npos) return false;
        if (!dom->setTextAttribute(c, element, name.c_str(), text.c_str())) return false;
        continue;
      default: return false;
    }
    if (!dom->setAttribute(c, element, name.c_str(), &value)) return false;
  }
  uint64_t children = 0;
  // Every child takes at least 5 bytes.
  if (!r.take(children, 4) || children > r.left() / 5) return false;
  for (uint64_t i = 0; i < children; ++i)
    if (!readNode(c, dom, tree, element, r, depth + 1)) return false;
  return true;
}

void* loadBdom(QeModuleContext* context, const void* bytes, uint32_t byteCount, const char* options, void*) {
  const QeServiceDirectory* services = qeServices(context);
  Engine& engine = *Engine::fromContext(context);
  Reader r{static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + byteCount};
  uint64_t version = 0, count = 0;
  if (byteCount < 12 || std::memcmp(bytes, "QBDM", 4) != 0) {
    setError(&engine, QE_IO_FAILURE, "not a binary DOM of this engine");
    return nullptr;
  }
  r.at += 4;
  if (!r.take(version, 4) || version != kVersion || !r.take(count, 4) || count > r.left() / 5) {
    setError(&engine, QE_IO_FAILURE, "a binary DOM of another version or a damaged one");
    return nullptr;
  }
  void* tree = newLoadedTree(context, options);
  if (!tree) return nullptr;
  QeDomNode* top = services->dom->documentNode(context, tree);
  bool ok = top != nullptr;
  for (uint64_t i = 0; i < count && ok; ++i) ok = readNode(context, services->dom, tree, top, r, 1);
  if (!ok || r.left() != 0) {
    services->types->discardObject(context, tree);
    if (!errorCode(&engine) || errorCode(&engine) == QE_INVALID_ARGUMENT)
      setError(&engine, QE_IO_FAILURE, "a damaged binary DOM");
    return nullptr;
  }
  return services->holds->retainObject(context, tree);
}

int32_t storeBdom(QeModuleContext* context, void* object, void* stream, const char*, void*) {
  const QeServiceDirectory* services = qeServices(context);
  Engine& engine = *Engine::fromContext(context);
  QeDomNode* top = services->dom->documentNode(context, object);
  if (!top) return 0;
  std::string out = "QBDM";
  put(out, kVersion, 4);
  uint32_t count = 0;
  for (QeDomNode* child = services->dom->firstChild(context, top); child;
       child = services->dom->nextSibling(context, child))
    ++count;
  put(out, count, 4);
  for (QeDomNode* child = services->dom->firstChild(context, top); child;
       child = services->dom->nextSibling(context, child))
    if (!writeNode(context, services->dom, child, out, 1)) {
      setError(&engine, QE_LIMIT_EXCEEDED, "the tree is nested deeper than %d levels", kMaxDepth);
      return 0;
    }
  return writeAll(engine, streamOf(ObjectRecord::of(stream)), out.data(), out.size()) ? 1 : 0;
}

}  // namespace

extern const QeMediaHandlerSpec kBdomHandler = {"Binary DOM", "application/vnd.velinor.bdom", ".bdom", kDomTree, 0,
                                                loadBdom, storeBdom};

}  // namespace qecore::io
