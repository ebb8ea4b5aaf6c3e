#include "../detail.h"
#include "binding.h"
#include "velinor/document/items.h"
#include "velinor/document/page_selection.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Neighbour;
using engine::Truth;
using Api = QeILayoutGroup;

namespace {
detail::InterfaceSlot<Api>& groupApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_ILayoutGroup};
  return slot;
}
}  // namespace

template <typename Base>
Expected<bool> LayoutGroupOperations<Base>::isLayer_() const noexcept {
  return safe_call<Truth>(groupApi(), "isLayer_", &Api::isLayer, this->reference());
}
template <typename Base>
Expected<int> LayoutGroupOperations<Base>::getChildGroupCount_() const noexcept {
  return safe_call<Count<int>>(groupApi(), "getChildGroupCount_", &Api::getChildGroupCount, this->reference());
}
template <typename Base>
Expected<LayoutGroup> LayoutGroupOperations<Base>::getChildGroupAt_(int index) const noexcept {
  return safe_call<Created<LayoutGroup>>(groupApi(), "getChildGroupAt_", &Api::getChildGroupAt, this->reference(),
                                         index);
}
template <typename Base>
Expected<LayoutGroup> LayoutGroupOperations<Base>::getParentGroup_() const noexcept {
  return safe_call<Neighbour<LayoutGroup>>(groupApi(), "getParentGroup_", &Api::getParentGroup, this->reference());
}
template <typename Base>
Expected<int> LayoutGroupOperations<Base>::getIndexInParentGroup_() const noexcept {
  return safe_call<Count<int>>(groupApi(), "getIndexInParentGroup_", &Api::getIndexInParentGroup, this->reference());
}
template <typename Base>
Expected<void> LayoutGroupOperations<Base>::removeChildGroupAt_(int index) const noexcept {
  return safe_call<Action>(groupApi(), "removeChildGroupAt_", &Api::removeChildGroupAt, this->reference(), index);
}
template <typename Base>
Expected<void> LayoutGroupOperations<Base>::removeChildGroup_(const LayoutGroup& child) const noexcept {
  return safe_call<Action>(groupApi(), "removeChildGroup_", &Api::removeChildGroup, this->reference(),
                           child.reference());
}
template <typename Base>
Expected<LayoutGroup> LayoutGroupOperations<Base>::appendChildGroup_() const noexcept {
  return safe_call<Created<LayoutGroup>>(groupApi(), "appendChildGroup_", &Api::appendChildGroup, this->reference());
}
template <typename Base>
Expected<void> LayoutGroupOperations<Base>::appendInto_(const engine::ManagedObject& target) const noexcept {
  return safe_call<Action>(groupApi(), "appendInto_", &Api::appendInto, this->reference(), target.reference());
}
template <typename Base>
Expected<void> LayoutGroupOperations<Base>::setChildGroupIndex_(const LayoutGroup& child, int index) const noexcept {
  return safe_call<Action>(groupApi(), "setChildGroupIndex_", &Api::setChildGroupIndex, this->reference(),
                           child.reference(), index);
}
template <typename Base>
Expected<void> LayoutGroupOperations<Base>::addToGroup_(const PageSelection& selection) const noexcept {
  return safe_call<Action>(groupApi(), "addToGroup_", &Api::addToGroup, this->reference(), selection.reference());
}
template <typename Base>
Expected<void> LayoutGroupOperations<Base>::removeFromGroup_(const PageSelection& selection) const noexcept {
  return safe_call<Action>(groupApi(), "removeFromGroup_", &Api::removeFromGroup, this->reference(),
                           selection.reference());
}
template <typename Base>
Expected<ink::Rectangle> LayoutGroupOperations<Base>::getBox_() const noexcept {
  return detail::read_record<ink::Rectangle>(groupApi(), "getBox_", &Api::getBox, this->reference());
}
template <typename Base>
Expected<void> LayoutGroupOperations<Base>::setBox_(const ink::Rectangle* box) const noexcept {
  return safe_call<Action>(groupApi(), "setBox_", &Api::setBox, this->reference(), box);
}
template <typename Base>
Expected<std::string> LayoutGroupOperations<Base>::getId_() const noexcept {
  return detail::safe_text(groupApi(), "getId_", &Api::getId, this->reference(), kCharset);
}

template <typename Base>
bool LayoutGroupOperations<Base>::isLayer() const { return isLayer_().get(); }
template <typename Base>
int LayoutGroupOperations<Base>::getChildGroupCount() const { return getChildGroupCount_().get(); }
template <typename Base>
LayoutGroup LayoutGroupOperations<Base>::getChildGroupAt(int index) const { return getChildGroupAt_(index).get(); }
template <typename Base>
LayoutGroup LayoutGroupOperations<Base>::getParentGroup() const { return getParentGroup_().get(); }
template <typename Base>
int LayoutGroupOperations<Base>::getIndexInParentGroup() const { return getIndexInParentGroup_().get(); }
template <typename Base>
void LayoutGroupOperations<Base>::removeChildGroupAt(int index) const { removeChildGroupAt_(index).get(); }
template <typename Base>
void LayoutGroupOperations<Base>::removeChildGroup(const LayoutGroup& child) const { removeChildGroup_(child).get(); }
template <typename Base>
LayoutGroup LayoutGroupOperations<Base>::appendChildGroup() const { return appendChildGroup_().get(); }
template <typename Base>
void LayoutGroupOperations<Base>::appendInto(const engine::ManagedObject& target) const { appendInto_(target).get(); }
template <typename Base>
void LayoutGroupOperations<Base>::setChildGroupIndex(const LayoutGroup& child, int index) const {
  setChildGroupIndex_(child, index).get();
}
template <typename Base>
void LayoutGroupOperations<Base>::addToGroup(const PageSelection& selection) const { addToGroup_(selection).get(); }
template <typename Base>
void LayoutGroupOperations<Base>::removeFromGroup(const PageSelection& selection) const {
  removeFromGroup_(selection).get();
}
template <typename Base>
ink::Rectangle LayoutGroupOperations<Base>::getBox() const { return getBox_().get(); }
template <typename Base>
void LayoutGroupOperations<Base>::setBox(const ink::Rectangle* box) const { setBox_(box).get(); }
template <typename Base>
std::string LayoutGroupOperations<Base>::getId() const { return getId_().get(); }

Expected<ink::Extent> LayoutGroup::getExtent_() const noexcept { return detail::extent_of(reference()); }
ink::Extent LayoutGroup::getExtent() const { return getExtent_().get(); }

template class LayoutGroupOperations<engine::ManagedObject>;
template class LayoutGroupOperations<CustomAttributeOperations<engine::ManagedObject>>;

}  // namespace velinor::document
