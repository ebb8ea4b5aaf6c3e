// XML text in and out. The text is parsed by pugixml; the tree and the writer are ours.
#include <pugixml.hpp>

#include "dom_core.h"

namespace qecore::dom {
namespace {

// Element nesting is limited like JSON's, so that no later walk meets a tree deeper than the device's stack
// allows.
constexpr size_t kMaxDepth = 512;

Node* buildOne(Tree& tree, const pugi::xml_node& child) {
  if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
    Node* node = newNode(tree, QE_DOM_TEXT_NODE, "");
    if (node) node->text = child.value();
    return node;
  }
  Node* node = newNode(tree, QE_DOM_ELEMENT_NODE, child.name());
  if (!node) return nullptr;
  size_t attributes = 0;
  for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) ++attributes;
  node->attributes.reserve(attributes);
  for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
    Node* attribute = newNode(tree, QE_DOM_ATTRIBUTE_NODE, a.name());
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
  while (from) {
    // Character data outside the root element is not XML's: it is dropped like comments.
    if (kept(from) && (into != holder || from.type() == pugi::node_element)) {
      if (depth > kMaxDepth && from.type() == pugi::node_element) {
        setError(&engine, QE_INVALID_ARGUMENT, "XML nesting deeper than %zu levels", kMaxDepth);
        ok = false;
        break;
      }
      Node* node = buildOne(tree, from);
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

// Document order without recursion: a start tag on the way down, an end tag on the way up.
void write(std::string& out, Node* root) {
  Node* node = root;
  for (;;) {
    bool descend = false;
    switch (node->type) {
      case QE_DOM_DOCUMENT_NODE: descend = node->first != nullptr; break;
      case QE_DOM_TEXT_NODE: appendEscaped(out, node->text, false); break;
      case QE_DOM_ATTRIBUTE_NODE: appendEscaped(out, valueText(node), true); break;
      default:
        out.append("<").append(node->name);
        for (Node* attribute : node->attributes) {
          out.append(" ").append(attribute->name).append("=\"");
          appendEscaped(out, valueText(attribute), true);
          out.append("\"");
        }
        if (node->first) {
          out.append(">");
          descend = true;
        } else {
          out.append("/>");
        }
        break;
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
      if (node->type != QE_DOM_DOCUMENT_NODE) out.append("</").append(node->name).append(">");
    }
  }
}

}  // namespace

// Control characters and, in attributes, white space other than the blank are written as character
// references so that they survive being read back.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
  size_t plain = 0;  // start of the run of bytes written as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const char* entity = nullptr;
    switch (c) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = attribute ? "&quot;" : nullptr; break;
      default: break;
    }
    const bool control = byte < 0x20 && (attribute || (c != '\n' && c != '\t'));
    if (!entity && !control) continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    if (entity) {
      out.append(entity);
      continue;
    }
    static const char digits[] = "0123456789ABCDEF";
    out.append("&#x");
    if (byte >= 16) out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
    out.push_back(';');
  }
  out.append(text.data() + plain, text.size() - plain);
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

std::string writeXml(const Node* node) {
  std::string out;
  write(out, const_cast<Node*>(node));
  return out;
}

}  // namespace qecore::dom
