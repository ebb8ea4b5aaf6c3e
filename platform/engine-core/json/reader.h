// JSON text read straight into a tree of nodes (the fast path of parseTree).
#pragma once

#include <string>
#include <string_view>

#include "node.h"

namespace qecore::json {

// A new tree (one hold for the caller), or null: `problem` says what is wrong with the text ("at byte N:
// ..."), or outOfMemory is set.
QeJsonNode* readTree(std::string_view text, std::string& problem, bool& outOfMemory);

}  // namespace qecore::json
