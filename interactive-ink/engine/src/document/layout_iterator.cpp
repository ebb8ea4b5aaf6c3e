#include "velinor/document/layout_iterator.h"

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::safe_call;
using engine::Action;
using engine::Created;
using engine::Expected;
using engine::Truth;

namespace {
detail::InterfaceSlot<QeILayoutIterator>& iteratorApi() noexcept {
  static detail::InterfaceSlot<QeILayoutIterator> slot{QE_ILayoutIterator};
  return slot;
}
}  // namespace

LayoutIterator::LayoutIterator(const PageSelection& selection)
    : Iterator(engine::adopt_reference,
               engine::create_object("LayoutIterator", QE_LayoutIterator,
                                     QeLayoutIteratorHandleParameters{selection.reference()})) {}

Expected<bool> LayoutIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(iteratorApi(), "isAtEnd_", &QeILayoutIterator::isAtEnd, reference());
}
Expected<void> LayoutIterator::next_() const noexcept {
  return safe_call<Action>(iteratorApi(), "next_", &QeILayoutIterator::next, reference());
}
Expected<bool> LayoutIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(iteratorApi(), "equals_", &QeILayoutIterator::equals, reference(), other.reference());
}
Expected<LayoutItem> LayoutIterator::getItem_() const noexcept {
  return safe_call<Created<LayoutItem>>(iteratorApi(), "getItem_", &QeILayoutIterator::getItem, reference());
}
Expected<bool> LayoutIterator::styleChanged_() const noexcept {
  return safe_call<Truth>(iteratorApi(), "styleChanged_", &QeILayoutIterator::styleChanged, reference());
}
Expected<bool> LayoutIterator::groupChanged_() const noexcept {
  return safe_call<Truth>(iteratorApi(), "groupChanged_", &QeILayoutIterator::groupChanged, reference());
}
Expected<ink::Extent> LayoutIterator::getExtent_() const noexcept { return detail::extent_of(reference()); }

bool LayoutIterator::isAtEnd() const { return isAtEnd_().get(); }
void LayoutIterator::next() const { next_().get(); }
bool LayoutIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
LayoutItem LayoutIterator::getItem() const { return getItem_().get(); }
bool LayoutIterator::styleChanged() const { return styleChanged_().get(); }
bool LayoutIterator::groupChanged() const { return groupChanged_().get(); }
ink::Extent LayoutIterator::getExtent() const { return getExtent_().get(); }

}  // namespace velinor::document
