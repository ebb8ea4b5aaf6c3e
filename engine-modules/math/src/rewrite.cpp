// Rewrite passes of a parse tree before clients see it.
#include "tables.h"

namespace math {

int32_t rewriteParseTree(Context*, void*, void*) { return 1; }

}  // namespace math
