// JSON text: writing nodes, and reading text as the events of interface 3010 or as a new tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../kernel/core.h"
#include "node.h"

namespace qecore::json {

// Appends the node's JSON text; the caller holds jsonLock. Reals that are not finite are written as null.
void writeNode(const QeJsonNode* node, bool pretty, std::string& out);
// The same text in pieces appended to the list (about a megabyte each), for texts too long to grow in one.
void writeNodePieces(const QeJsonNode* node, bool pretty, std::vector<std::string>& pieces);
// A text as a JSON string literal, quotes included.
void writeString(std::string_view text, std::string& out);

// Why an event parse ended.
enum class ParseEnd { Complete, BadText, Stopped };

// Feeds the events of the text to the handler's table, in the order the interface promises. Nesting deeper
// than QE_JSON_MAX_DEPTH is bad text. `problem` describes bad text ("line 1, column 3: ...").
ParseEnd parseEvents(std::string_view text, const QeIJsonEventHandler& events, QeModuleContext* context,
                     void* handler, std::string& problem);

// A new tree (one hold for the caller) from JSON text; bad text is reported INVALID_ARGUMENT.
QeJsonNode* parseTree(Engine& engine, std::string_view text);

}  // namespace qecore::json
