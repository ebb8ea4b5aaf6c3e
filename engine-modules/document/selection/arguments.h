// Selection arguments of interface entries: a page selection or an ink selection handle that must belong to
// the caller's page or ink.
#pragma once

#include "module/context.h"

namespace doc::selection {

// The ink selection to work on, or null with the engine error set ("selection does not belong to the same
// page" / "... ink" for a selection of another page or ink; a handle that does not resolve keeps the
// resolution's error; an object that is no selection is INVALID_OBJECT; another kind of selection: null and
// no error).
void* validateSelectionArgument(Context* c, _qeReference* selection, void* page, void* ink);
// The same checks, reported without messages.
void* resolveSelectionArgument(Context* c, _qeReference* selection, void* page, void* ink);

}  // namespace doc::selection
