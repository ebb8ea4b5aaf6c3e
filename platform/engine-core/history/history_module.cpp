// The history part's descriptors, registered by the core's built-in module.
#include "history_core.h"
#include "kernel/builtin/builtin.h"

namespace qecore {

const DescriptorList kHistoryDescriptors = {history::kHistoryDescriptors, history::kHistoryDescriptorCount};

}  // namespace qecore
