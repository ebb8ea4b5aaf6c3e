// Change sets made by comparing two inks, and the check whether a change applies to an ink.
#include "change_log.h"

namespace ink {

QeHistoryChange* createDiffChange(Context* context, Ink*, int64_t, Ink*, int64_t, uint8_t) {
  report(context, QE_INVALID_OPERATION);
  return nullptr;
}

int32_t checkChange(Context* context, Ink*, const QeHistoryChange*) {
  report(context, QE_INVALID_OPERATION);
  return 0;
}

}  // namespace ink
