#include "velinor/document/items.h"

#include <cstring>

#include "binding.h"
#include "velinor/document/decorations.h"
#include "velinor/document/primitive_items.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Expected;
using engine::Neighbour;

namespace {
detail::InterfaceSlot<QeILayoutItem>& itemApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItem> slot{QE_ILayoutItem};
  return slot;
}
detail::InterfaceSlot<QeILayoutItemObject>& objectItemApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItemObject> slot{QE_ILayoutItemObject};
  return slot;
}
detail::InterfaceSlot<QeILayoutItemStyle>& styleApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItemStyle> slot{QE_ILayoutItemStyle};
  return slot;
}
detail::InterfaceSlot<QeILayoutItemInkElement>& inkElementApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItemInkElement> slot{QE_ILayoutItemInkElement};
  return slot;
}
detail::InterfaceSlot<QeIExtentProvider>& extentApi() noexcept {
  static detail::InterfaceSlot<QeIExtentProvider> slot{QE_IExtentProvider};
  return slot;
}
}  // namespace

Expected<ink::Extent> detail::extent_of(_qeReference* object) noexcept {
  const auto read = detail::read_record<QeExtent>(extentApi(), "getExtent_", &QeIExtentProvider::getExtent, object);
  if (!read.valid) return Expected<ink::Extent>::fromErrorCode(read.engineError);
  return engine::success<ink::Extent>(ink::Extent{read.value.xmin, read.value.ymin, read.value.xmax, read.value.ymax});
}

namespace {

Expected<ink::Transform> transform_of(_qeReference* item) noexcept {
  float matrix[6] = {};
  const auto done = safe_call<Action>(objectItemApi(), "getTransform_", &QeILayoutItemObject::getTransform, item,
                                      static_cast<float*>(matrix));
  if (!done.valid) return Expected<ink::Transform>::fromErrorCode(done.engineError);
  static_assert(sizeof(ink::Transform) == sizeof matrix, "a transform is six floats");
  ink::Transform transform{};
  std::memcpy(&transform, matrix, sizeof matrix);
  return engine::success<ink::Transform>(transform);
}
}  // namespace

Expected<LayoutGroup> ILayoutItem::getParentGroup_() const noexcept {
  return safe_call<Neighbour<LayoutGroup>>(itemApi(), "getParentGroup_", &QeILayoutItem::getParentGroup, reference());
}
Expected<std::string> ILayoutItem::getId_() const noexcept {
  return detail::safe_text(itemApi(), "getId_", &QeILayoutItem::getId, reference(), kCharset);
}
LayoutGroup ILayoutItem::getParentGroup() const { return getParentGroup_().get(); }
std::string ILayoutItem::getId() const { return getId_().get(); }

Expected<ink::Extent> LayoutItem::getExtent_() const noexcept { return detail::extent_of(reference()); }
ink::Extent LayoutItem::getExtent() const { return getExtent_().get(); }

Expected<ink::Extent> IExtentProvider::getExtent_() const noexcept { return detail::extent_of(reference()); }
ink::Extent IExtentProvider::getExtent() const { return getExtent_().get(); }

Expected<std::string> ILayoutItemObject::getUrl_() const noexcept {
  return detail::safe_text(objectItemApi(), "getUrl_", &QeILayoutItemObject::getUrl, reference(), kCharset);
}
Expected<LayoutItemObjectData> ILayoutItemObject::getData_() const noexcept {
  return detail::read_record<LayoutItemObjectData>(objectItemApi(), "getData_", &QeILayoutItemObject::getData, reference());
}
Expected<ink::Transform> ILayoutItemObject::getTransform_() const noexcept { return transform_of(reference()); }

Expected<std::string> LayoutItemObject::getUrl_() const noexcept {
  return detail::safe_text(objectItemApi(), "getUrl_", &QeILayoutItemObject::getUrl, reference(), kCharset);
}
Expected<LayoutItemObjectData> LayoutItemObject::getData_() const noexcept {
  return detail::read_record<LayoutItemObjectData>(objectItemApi(), "getData_", &QeILayoutItemObject::getData, reference());
}
Expected<ink::Transform> LayoutItemObject::getTransform_() const noexcept { return transform_of(reference()); }
std::string LayoutItemObject::getUrl() const { return getUrl_().get(); }
LayoutItemObjectData LayoutItemObject::getData() const { return getData_().get(); }
ink::Transform LayoutItemObject::getTransform() const { return getTransform_().get(); }

// ---- Style and ink element

template <typename Base>
Expected<ink::InkStyle> ItemStyleOperations<Base>::getStyle_() const noexcept {
  return detail::read_record<ink::InkStyle>(styleApi(), "getStyle_", &QeILayoutItemStyle::getStyle, this->reference());
}
template <typename Base>
Expected<std::string> ItemStyleOperations<Base>::getClasses_() const noexcept {
  return detail::safe_text(styleApi(), "getClasses_", &QeILayoutItemStyle::getClasses, this->reference(), kCharset);
}
template <typename Base>
Expected<std::string> ItemStyleOperations<Base>::getOverrideStyle_() const noexcept {
  return detail::safe_text(styleApi(), "getOverrideStyle_", &QeILayoutItemStyle::getOverrideStyle, this->reference(),
                           kCharset);
}
template <typename Base>
ink::InkStyle ItemStyleOperations<Base>::getStyle() const {
  return getStyle_().get();
}
template <typename Base>
std::string ItemStyleOperations<Base>::getClasses() const {
  return getClasses_().get();
}
template <typename Base>
std::string ItemStyleOperations<Base>::getOverrideStyle() const {
  return getOverrideStyle_().get();
}

template <typename Base>
Expected<ink::InkStroke> InkElementOperations<Base>::getInkStroke_() const noexcept {
  return safe_call<engine::Created<ink::InkStroke>>(inkElementApi(), "getInkStroke_",
                                                    &QeILayoutItemInkElement::getInkStroke, this->reference());
}
template <typename Base>
ink::InkStroke InkElementOperations<Base>::getInkStroke() const {
  return getInkStroke_().get();
}

template class ItemStyleOperations<engine::ManagedObject>;
template class ItemStyleOperations<LayoutItem>;
template class ItemStyleOperations<StrokeSampleOperations<LayoutItem>>;
template class InkElementOperations<engine::ManagedObject>;
template class InkElementOperations<ItemStyleOperations<LayoutItem>>;
template class InkElementOperations<ItemStyleOperations<StrokeSampleOperations<LayoutItem>>>;

}  // namespace velinor::document
