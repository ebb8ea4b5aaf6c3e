// XML text in and out. The text is parsed by pugixml; the tree and the writer are ours.
#include <pugixml.hpp>

#include "dom_core.h"

namespace qecore::dom {
namespace {

bool build(Engine& engine, Tree& tree, Node* parent, const pugi::xml_node& source) {
  for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling()) {
    Node* node = nullptr;
    switch (child.type()) {
      case pugi::node_element: {
        node = newNode(tree, QE_DOM_ELEMENT_NODE, child.name());
        if (!node) return false;
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
          Node* attribute = newNode(tree, QE_DOM_ATTRIBUTE_NODE, a.name());
          if (!attribute) return deleteSubtree(tree, node), false;
          attribute->text = a.value();
          attribute->value.valueType = QE_DOM_VALUE_TEXT;
          attribute->value.value.text = attribute->text.c_str();
          attribute->parent = node;
          node->attributes.push_back(attribute);
        }
        if (!build(engine, tree, node, child)) return deleteSubtree(tree, node), false;
        break;
      }
      case pugi::node_pcdata:
      case pugi::node_cdata:
        node = newNode(tree, QE_DOM_TEXT_NODE, "");
        if (!node) return false;
        node->text = child.value();
        break;
      default: continue;  // comments, declarations and processing instructions are not kept
    }
    if (!insert(engine, parent, node, nullptr)) return deleteSubtree(tree, node), false;
  }
  return true;
}

void write(std::string& out, Node* node) {
  switch (node->type) {
    case QE_DOM_DOCUMENT_NODE:
      for (Node* child = node->first; child; child = child->next) write(out, child);
      return;
    case QE_DOM_TEXT_NODE: appendEscaped(out, node->text, false); return;
    case QE_DOM_ATTRIBUTE_NODE: appendEscaped(out, valueText(node), true); return;
    default: break;
  }
  out.append("<").append(node->name);
  for (Node* attribute : node->attributes) {
    out.append(" ").append(attribute->name).append("=\"");
    appendEscaped(out, valueText(attribute), true);
    out.append("\"");
  }
  if (!node->first) {
    out.append("/>");
    return;
  }
  out.append(">");
  for (Node* child = node->first; child; child = child->next) write(out, child);
  out.append("</").append(node->name).append(">");
}

}  // namespace

// Control characters and, in attributes, white space other than the blank are written as character
// references so that they survive being read back.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out.append("&amp;"); continue;
      case '<': out.append("&lt;"); continue;
      case '>': out.append("&gt;"); continue;
      case '"':
        if (attribute) {
          out.append("&quot;");
          continue;
        }
        break;
      default: break;
    }
    if (byte < 0x20 && (attribute || (c != '\n' && c != '\t')) ) {
      static const char digits[] = "0123456789ABCDEF";
      out.append("&#x");
      if (byte >= 16) out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 15]);
      out.push_back(';');
      continue;
    }
    out.push_back(c);
  }
}

bool parseXml(Engine& engine, Tree& tree, std::string_view xml) {
  pugi::xml_document document;
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
  pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
  if (!parsed) {
    setError(&engine, QE_INVALID_ARGUMENT, "XML error at byte %td: %s", parsed.offset, parsed.description());
    return false;
  }
  while (Node* child = tree.document->first) {
    detach(engine, child);
  }
  return build(engine, tree, tree.document, document);
}

std::string writeXml(const Node* node) {
  std::string out;
  write(out, const_cast<Node*>(node));
  return out;
}

}  // namespace qecore::dom
