// What the content processor and the page's entries read of typeset data, and the typeset internal
// interface's table (QE_ITypesetInternal).
#pragma once

#include "module/context.h"

namespace doc::typeset {

uint32_t itemCount(const void* data);
void* fieldOf(const void* data);
void* pageOf(const void* data);
int64_t requestCounterOf(const void* data);
int64_t appliedStampOf(const void* data);

// New typeset data (held for the caller) of a field over a page selection.
void* create(Context* c, void* field, void* selection, void* processor, int64_t requestCounter, int64_t appliedStamp,
             int32_t mode);

struct InternalFunctions {
  // 0: typeset data of a field as the page makes it (no processor, no stamps); held for the caller.
  void* (*getTypesetData)(Context* c, void* page, void* field, void* selection, int32_t mode);
  // 1: the page's typeset application (not built: null).
  const void* apply;
};

}  // namespace doc::typeset
