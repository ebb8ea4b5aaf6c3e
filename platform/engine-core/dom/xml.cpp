// XML text in and out. The text is parsed by pugixml; the tree and the writer are ours.
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "dom_core.h"
#include "kernel/alloc_seam.h"

namespace qecore::dom {
namespace {

// Element nesting is limited like JSON's, so that no later walk meets a tree deeper than the device's stack
// allows.
constexpr size_t kMaxDepth = 512;

// The atoms of the names met last: a page repeats a few names many times, and a hit costs no lookup in the
// tree's atom table.
class RecentAtoms {
 public:
  explicit RecentAtoms(Tree& tree) : tree_(tree) {}
  const char* operator()(const char* name) {
    for (size_t i = 0; i < count_; ++i) {
      const Entry& entry = entries_[i];
      if (entry.atom[0] == name[0] && std::strncmp(entry.atom, name, entry.length) == 0 &&
          name[entry.length] == '\0')
        return entry.atom;
    }
    const char* atom = intern(tree_, name);
    entries_[next_] = Entry{atom, std::strlen(atom)};
    next_ = (next_ + 1) % kEntries;
    count_ = std::min(count_ + 1, kEntries);
    return atom;
  }

 private:
  struct Entry {
    const char* atom;
    size_t length;
  };
  static constexpr size_t kEntries = 16;
  Tree& tree_;
  Entry entries_[kEntries];
  size_t count_ = 0;
  size_t next_ = 0;
};

// A node named from the recent atoms (newNode interns a name itself; an empty one it leaves unset).
Node* namedNode(Tree& tree, uint32_t type, const char* name, RecentAtoms& atoms) {
  Node* node = newNode(tree, type, "");
  if (node && *name) node->name = atoms(name);
  return node;
}

Node* buildOne(Tree& tree, const pugi::xml_node& child, RecentAtoms& atoms) {
  if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
    Node* node = newNode(tree, QE_DOM_TEXT_NODE, "");
    if (node) node->text = child.value();
    return node;
  }
  Node* node = namedNode(tree, QE_DOM_ELEMENT_NODE, child.name(), atoms);
  if (!node) return nullptr;
  size_t attributes = 0;
  for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) ++attributes;
  node->attributes.reserve(attributes);
  for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
    Node* attribute = namedNode(tree, QE_DOM_ATTRIBUTE_NODE, a.name(), atoms);
    if (!attribute) return deleteSubtree(tree, node), nullptr;
    attribute->text = a.value();
    attribute->value.valueType = QE_DOM_VALUE_TEXT;
    attribute->value.value.text = attribute->text.c_str();
    attribute->parent = node;
    node->attributes.push_back(attribute);
  }
  return node;
}

bool kept(const pugi::xml_node& node) {
  // comments, declarations and processing instructions are not kept
  const pugi::xml_node_type type = node.type();
  return type == pugi::node_element || type == pugi::node_pcdata || type == pugi::node_cdata;
}

// The document's children, built unlinked and without recursion; nothing is added to the tree on failure.
bool build(Engine& engine, Tree& tree, const pugi::xml_document& source, std::vector<Node*>& built) {
  Node* holder = newNode(tree, QE_DOM_ELEMENT_NODE, "");  // stands for the document while building
  if (!holder) return false;
  pugi::xml_node from = source.first_child();
  Node* into = holder;
  size_t depth = 1;
  bool ok = true;
  RecentAtoms atoms(tree);
  while (from) {
    // Character data outside the root element is not XML's: it is dropped like comments.
    if (kept(from) && (into != holder || from.type() == pugi::node_element)) {
      if (depth > kMaxDepth && from.type() == pugi::node_element) {
        setError(&engine, QE_INVALID_ARGUMENT, "XML nesting deeper than %zu levels", kMaxDepth);
        ok = false;
        break;
      }
      Node* node = buildOne(tree, from, atoms);
      if (!node) {
        ok = false;
        break;
      }
      link(into, node, nullptr);
      if (from.type() == pugi::node_element && from.first_child()) {
        from = from.first_child();
        into = node;
        ++depth;
        continue;
      }
    }
    while (!from.next_sibling() && into != holder) {
      from = from.parent();
      into = into->parent;
      --depth;
    }
    from = from.next_sibling();
  }
  if (ok) {
    while (Node* child = holder->first) {
      unlink(child);
      built.push_back(child);
    }
  }
  deleteSubtree(tree, holder);
  return ok;
}

// Appends to a string, or to a block of the engine's heap, through a pointer: room is made in large steps
// and cut to what was written at the end. Growing the block throws std::bad_alloc when it is refused.
class Out {
 public:
  explicit Out(std::string* string) : string_(string) {
    if (string_) {
      used_ = cap_ = string_->size();
      data_ = string_->data();
    }
  }
  ~Out() {
    if (string_)
      string_->resize(used_);
    else
      std::free(block_);
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  char* room(size_t bytes) {
    if (cap_ - used_ < bytes) [[unlikely]]
      grow(bytes);
    return data_ + used_;
  }
  void wrote(size_t bytes) { used_ += bytes; }
  void put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  // The block, ended by a NUL that `length` does not count; the caller frees it.
  char* release(size_t& length) {
    room(1)[0] = '\0';
    length = used_;
    char* block = block_;
    if (void* fitted = std::realloc(block, used_ + 1)) block = static_cast<char*>(fitted);
    block_ = data_ = nullptr;
    cap_ = used_ = 0;
    return block;
  }

 private:
  [[gnu::noinline]] void grow(size_t bytes) {
    const size_t wanted = std::max(cap_ * 2, used_ + bytes + 4096);
    if (string_) {
      string_->resize(wanted);
      data_ = string_->data();
    } else {
      void* bigger = qecore::seamRealloc(block_, wanted);
      if (!bigger) throw std::bad_alloc();
      block_ = data_ = static_cast<char*>(bigger);
    }
    cap_ = wanted;
  }

  std::string* string_;
  char* block_ = nullptr;
  char* data_ = nullptr;
  size_t cap_ = 0;
  size_t used_ = 0;
};

// What a byte needs: 0 as it is, 1 an entity or reference in attributes only, 2 everywhere.
constexpr auto kEscapes = [] {
  std::array<unsigned char, 256> escapes{};
  for (int byte = 0; byte < 0x20; ++byte) escapes[static_cast<size_t>(byte)] = 2;
  escapes['\n'] = escapes['\t'] = 1;
  escapes['"'] = 1;
  escapes['&'] = escapes['<'] = escapes['>'] = 2;
  return escapes;
}();

void putEscaped(Out& out, std::string_view text, bool attribute) {
  const unsigned char least = attribute ? 1 : 2;
  // At most six bytes a byte ("&quot;", "&#x1F;"), counted in long texts.
  size_t need = text.size() * 6;
  if (text.size() > 256) {
    need = text.size();
    for (const char c : text) need += kEscapes[static_cast<unsigned char>(c)] >= least ? 5 : 0;
  }
  char* const start = out.room(need);
  char* at = start;
  size_t plain = 0;  // start of the run of bytes written as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (kEscapes[byte] < least) continue;
    std::memcpy(at, text.data() + plain, i - plain);
    at += i - plain;
    plain = i + 1;
    const char* entity = nullptr;
    switch (byte) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      default: break;
    }
    if (entity) {
      const size_t length = std::strlen(entity);
      std::memcpy(at, entity, length);
      at += length;
      continue;
    }
    static const char digits[] = "0123456789ABCDEF";
    std::memcpy(at, "&#x", 3);
    at += 3;
    if (byte >= 16) *at++ = digits[byte >> 4];
    *at++ = digits[byte & 15];
    *at++ = ';';
  }
  std::memcpy(at, text.data() + plain, text.size() - plain);
  at += text.size() - plain;
  out.wrote(static_cast<size_t>(at - start));
}

std::string_view attributeText(Node* attribute) {
  if (attribute->value.valueType == QE_DOM_VALUE_TEXT) return attribute->text;
  return valueText(attribute);
}

// Names are atoms of the tree: their lengths are remembered by address while a tree is written.
class NameLengths {
 public:
  std::string_view operator()(const char* name) {
    Slot& slot = slots_[(reinterpret_cast<uintptr_t>(name) >> 3) % kSlots];
    if (slot.name != name) slot = Slot{name, std::strlen(name)};
    return std::string_view(name, slot.length);
  }

 private:
  struct Slot {
    const char* name = nullptr;
    size_t length = 0;
  };
  static constexpr size_t kSlots = 64;
  Slot slots_[kSlots];
};

// Document order without recursion: a start tag on the way down, an end tag on the way up.
void write(Out& out, Node* root) {
  NameLengths nameOf;
  Node* node = root;
  for (;;) {
    bool descend = false;
    switch (node->type) {
      case QE_DOM_DOCUMENT_NODE: descend = node->first != nullptr; break;
      case QE_DOM_TEXT_NODE: putEscaped(out, node->text, false); break;
      case QE_DOM_ATTRIBUTE_NODE: putEscaped(out, attributeText(node), true); break;
      default: {
        const std::string_view name = nameOf(node->name);
        char* at = out.room(name.size() + 1);
        *at = '<';
        std::memcpy(at + 1, name.data(), name.size());
        out.wrote(name.size() + 1);
        for (Node* attribute : node->attributes) {
          const std::string_view attributeName = nameOf(attribute->name);
          at = out.room(attributeName.size() + 3);
          *at = ' ';
          std::memcpy(at + 1, attributeName.data(), attributeName.size());
          std::memcpy(at + 1 + attributeName.size(), "=\"", 2);
          out.wrote(attributeName.size() + 3);
          putEscaped(out, attributeText(attribute), true);
          out.put("\"");
        }
        if (node->first) {
          out.put(">");
          descend = true;
        } else {
          out.put("/>");
        }
        break;
      }
    }
    if (descend) {
      node = node->first;
      continue;
    }
    for (;;) {
      if (node == root) return;
      if (node->next) {
        node = node->next;
        break;
      }
      node = node->parent;
      if (node->type != QE_DOM_DOCUMENT_NODE) {
        const std::string_view name = nameOf(node->name);
        char* at = out.room(name.size() + 3);
        std::memcpy(at, "</", 2);
        std::memcpy(at + 2, name.data(), name.size());
        at[2 + name.size()] = '>';
        out.wrote(name.size() + 3);
      }
    }
  }
}

}  // namespace

// Control characters and, in attributes, white space other than the blank are written as character
// references so that they survive being read back.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
  Out to(&out);
  putEscaped(to, text, attribute);
}

bool parseXml(Engine& engine, Tree& tree, std::string_view xml) {
  pugi::xml_document document;
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
  pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
  if (!parsed) {
    setError(&engine, QE_INVALID_ARGUMENT, "XML error at byte %td: %s", parsed.offset, parsed.description());
    return false;
  }
  std::vector<Node*> built;
  if (!build(engine, tree, document, built)) return false;
  bool ok = true;
  while (Node* child = tree.document->first)
    if (!(ok = detach(engine, child))) break;
  size_t inserted = 0;
  while (ok && inserted < built.size()) {
    ok = insert(engine, tree.document, built[inserted], nullptr);
    if (ok) ++inserted;
  }
  for (size_t i = inserted; i < built.size(); ++i) deleteSubtree(tree, built[i]);
  return ok;
}

char* writeXmlText(const Node* node, size_t& length) {
  try {
    Out out(nullptr);
    write(out, const_cast<Node*>(node));
    return out.release(length);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace qecore::dom
