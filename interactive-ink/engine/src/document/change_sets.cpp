#include "velinor/document/change_sets.h"

#include "binding.h"

namespace velinor::document {

namespace {
detail::InterfaceSlot<QeIPageChangeSet>& changeSetApi() noexcept {
  static detail::InterfaceSlot<QeIPageChangeSet> slot{QE_IPageChangeSet};
  return slot;
}
}  // namespace

engine::Expected<PageChangeSetResult> PageChangeSet::apply_() const noexcept {
  return detail::safe_call<engine::Count<PageChangeSetResult>>(changeSetApi(), "apply_", &QeIPageChangeSet::apply,
                                                               reference());
}
PageChangeSetResult PageChangeSet::apply() const { return apply_().get(); }

}  // namespace velinor::document
