// The JSON part of the core: its types, its service table, and what the rest of the core uses of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kernel/builtin/builtin.h"
#include "node.h"

namespace qecore {

extern const DescriptorList kJsonDescriptors;
extern const QeJsonServices kJsonServices;

namespace json {

// A new value object (type 3000, unheld) over the node, with a hold of its own on it; the document may be
// null. Reports its failures.
ObjectRecord* wrapNode(Engine& engine, void* document, QeJsonNode* node);
// The node of a value object, or null (reported) for another object.
QeJsonNode* nodeOfValue(Engine& engine, ObjectRecord* value);
// The document of a value object (which nodeOfValue has checked), or null.
void* documentOfValue(ObjectRecord* value);

// JSON text as a new value object (unheld): bad text is reported INVALID_ARGUMENT.
ObjectRecord* parseValue(Engine& engine, std::string_view text);
// The JSON text of a value object. Reports its failures.
bool writeValue(Engine& engine, ObjectRecord* value, bool pretty, std::string& text);
// The same in pieces (see writeNodePieces).
bool writeValuePieces(Engine& engine, ObjectRecord* value, bool pretty, std::vector<std::string>& pieces);

}  // namespace json
}  // namespace qecore
