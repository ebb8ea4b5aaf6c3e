// Upgrade of older page trees to the current page format.
#pragma once

#include "module/context.h"
#include "qe/dom.h"

namespace doc::pageschema {

// Upgrades the tree of a page of format `version` (1 to 4) whose "page" element is `root`, records in the
// document (may be null) what it must know of the page, and sets "version" to the current one. 0 when the
// page cannot be used; no engine error of its own then.
int32_t migratePage(Context* c, QeDomNode* root, void* tree, void* ink, void* document, const char* id, int64_t version);

}  // namespace doc::pageschema
