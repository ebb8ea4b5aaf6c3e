#include "velinor/document/detached_layout.h"

#include "binding.h"

namespace velinor::document {

using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Truth;
using Api = QeIDetachedLayout;
using IteratorApi = QeILayoutIterator;

namespace {
// DetachedLayout and IDetachedLayout share one slot.
detail::InterfaceSlot<Api>& detachedApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_IDetachedLayout};
  return slot;
}

// LayoutIterator and ILayoutIterator share one slot.
detail::InterfaceSlot<IteratorApi>& iteratorApi() noexcept {
  static detail::InterfaceSlot<IteratorApi> slot{QE_ILayoutIterator};
  return slot;
}
detail::InterfaceSlot<QeILayerIteratorPriv>& layerPrivApi() noexcept {
  static detail::InterfaceSlot<QeILayerIteratorPriv> slot{QE_ILayerIteratorPriv};
  return slot;
}

// The two ranges share one shape.
template <typename Range>
Expected<Range> range_at(const char* method, int32_t (*Api::*word)(_qeReference*, _qeReference*, int32_t, int32_t*,
                                                                    int32_t*),
                         _qeReference* layout, int index) noexcept {
  Range range{};
  const auto done = safe_call<Action>(detachedApi(), method, word, layout, static_cast<int32_t>(index),
                                      &range.fromItem, &range.toItem);
  if (!done.valid) return Expected<Range>::fromErrorCode(done.engineError);
  return engine::success<Range>(range);
}
}  // namespace

// ---- LayoutIterator

LayoutIterator::LayoutIterator(const PageSelection& selection)
    : LayoutIteratorOperations(engine::adopt_reference,
                               engine::create_object("LayoutIterator", QE_LayoutIterator,
                                                     QeLayoutIteratorHandleParameters{selection.reference()})) {}
Expected<ink::Extent> LayoutIterator::getExtent_() const noexcept { return detail::extent_of(reference()); }

template <typename Base>
Expected<bool> LayoutIteratorOperations<Base>::isAtEnd_() const noexcept {
  return safe_call<Truth>(iteratorApi(), "isAtEnd_", &IteratorApi::isAtEnd, this->reference());
}
template <typename Base>
Expected<void> LayoutIteratorOperations<Base>::next_() const noexcept {
  return safe_call<Action>(iteratorApi(), "next_", &IteratorApi::next, this->reference());
}
template <typename Base>
Expected<bool> LayoutIteratorOperations<Base>::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(iteratorApi(), "equals_", &IteratorApi::equals, this->reference(), other.reference());
}
template <typename Base>
Expected<LayoutItem> LayoutIteratorOperations<Base>::getItem_() const noexcept {
  return safe_call<Created<LayoutItem>>(iteratorApi(), "getItem_", &IteratorApi::getItem, this->reference());
}
template <typename Base>
Expected<bool> LayoutIteratorOperations<Base>::styleChanged_() const noexcept {
  return safe_call<Truth>(iteratorApi(), "styleChanged_", &IteratorApi::styleChanged, this->reference());
}
template <typename Base>
Expected<bool> LayoutIteratorOperations<Base>::groupChanged_() const noexcept {
  return safe_call<Truth>(iteratorApi(), "groupChanged_", &IteratorApi::groupChanged, this->reference());
}
template <typename Base>
bool LayoutIteratorOperations<Base>::isAtEnd() const {
  return isAtEnd_().get();
}
template <typename Base>
void LayoutIteratorOperations<Base>::next() const {
  next_().get();
}
template <typename Base>
LayoutItem LayoutIteratorOperations<Base>::getItem() const {
  return getItem_().get();
}

template class LayoutIteratorOperations<engine::Iterator>;

Expected<LayoutIterator> ILayerIteratorPriv::getLayoutIterator_() const noexcept {
  return safe_call<Created<LayoutIterator>>(layerPrivApi(), "getLayoutIterator_",
                                            &QeILayerIteratorPriv::getLayoutIterator, reference());
}

// ---- DetachedLayout

DetachedLayout::DetachedLayout(const PageSelection& selection, bool keepStyleClasses, bool hideUnselectedGlyphs,
                               bool splitTypesetStrings)
    : DetachedLayoutOperations(
          engine::adopt_reference,
          engine::create_object("DetachedLayout", QE_DetachedLayout,
                                QeDetachedLayoutParameters{selection.reference(), keepStyleClasses ? uint8_t{1} : uint8_t{0},
                                                           hideUnselectedGlyphs ? uint8_t{1} : uint8_t{0},
                                                           splitTypesetStrings ? uint8_t{1} : uint8_t{0}, 0})) {}

template <typename Base>
Expected<int> DetachedLayoutOperations<Base>::getItemCount_() const noexcept {
  return safe_call<Count<int>>(detachedApi(), "getItemCount_", &Api::getItemCount, this->reference());
}
template <typename Base>
Expected<int> DetachedLayoutOperations<Base>::getItemTypeAt_(int index) const noexcept {
  return safe_call<Count<int>>(detachedApi(), "getItemTypeAt_", &Api::getItemTypeAt, this->reference(),
                               static_cast<int32_t>(index));
}
template <typename Base>
Expected<LayoutItem> DetachedLayoutOperations<Base>::getItemAt_(int index) const noexcept {
  return safe_call<Created<LayoutItem>>(detachedApi(), "getItemAt_", &Api::getItemAt, this->reference(),
                                        static_cast<int32_t>(index));
}
template <typename Base>
Expected<int> DetachedLayoutOperations<Base>::getGroupCount_() const noexcept {
  return safe_call<Count<int>>(detachedApi(), "getGroupCount_", &Api::getGroupCount, this->reference());
}
template <typename Base>
Expected<LayoutGroup> DetachedLayoutOperations<Base>::getGroupAt_(int index) const noexcept {
  return safe_call<Created<LayoutGroup>>(detachedApi(), "getGroupAt_", &Api::getGroupAt, this->reference(),
                                         static_cast<int32_t>(index));
}
template <typename Base>
Expected<IDetachedLayout_getGroupRangeAt_result_t> DetachedLayoutOperations<Base>::getGroupRangeAt_(
    int index) const noexcept {
  return range_at<IDetachedLayout_getGroupRangeAt_result_t>("getGroupRangeAt_", &Api::getGroupRangeAt,
                                                            this->reference(), index);
}
template <typename Base>
Expected<ink::Extent> DetachedLayoutOperations<Base>::getGroupExtentAt_(int index) const noexcept {
  QeExtent box{};
  const auto done = safe_call<Action>(detachedApi(), "getGroupExtentAt_", &Api::getGroupExtentAt, this->reference(),
                                      static_cast<int32_t>(index), &box);
  if (!done.valid) return Expected<ink::Extent>::fromErrorCode(done.engineError);
  return engine::success<ink::Extent>(ink::Extent{box.xmin, box.ymin, box.xmax, box.ymax});
}
template <typename Base>
Expected<int> DetachedLayoutOperations<Base>::getStyleCount_() const noexcept {
  return safe_call<Count<int>>(detachedApi(), "getStyleCount_", &Api::getStyleCount, this->reference());
}
template <typename Base>
Expected<IDetachedLayout_getStyleRangeAt_result_t> DetachedLayoutOperations<Base>::getStyleRangeAt_(
    int index) const noexcept {
  return range_at<IDetachedLayout_getStyleRangeAt_result_t>("getStyleRangeAt_", &Api::getStyleRangeAt,
                                                            this->reference(), index);
}

template <typename Base>
int DetachedLayoutOperations<Base>::getItemCount() const { return getItemCount_().get(); }
template <typename Base>
int DetachedLayoutOperations<Base>::getItemTypeAt(int index) const { return getItemTypeAt_(index).get(); }
template <typename Base>
LayoutItem DetachedLayoutOperations<Base>::getItemAt(int index) const { return getItemAt_(index).get(); }
template <typename Base>
int DetachedLayoutOperations<Base>::getGroupCount() const { return getGroupCount_().get(); }
template <typename Base>
LayoutGroup DetachedLayoutOperations<Base>::getGroupAt(int index) const { return getGroupAt_(index).get(); }
template <typename Base>
IDetachedLayout_getGroupRangeAt_result_t DetachedLayoutOperations<Base>::getGroupRangeAt(int index) const {
  return getGroupRangeAt_(index).get();
}
template <typename Base>
ink::Extent DetachedLayoutOperations<Base>::getGroupExtentAt(int index) const { return getGroupExtentAt_(index).get(); }
template <typename Base>
int DetachedLayoutOperations<Base>::getStyleCount() const { return getStyleCount_().get(); }
template <typename Base>
IDetachedLayout_getStyleRangeAt_result_t DetachedLayoutOperations<Base>::getStyleRangeAt(int index) const {
  return getStyleRangeAt_(index).get();
}

template class DetachedLayoutOperations<engine::ManagedObject>;

}  // namespace velinor::document
