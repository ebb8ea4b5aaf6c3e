#include "velinor/document/layout.h"

#include <cstring>

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Truth;

namespace {
detail::InterfaceSlot<QeIObjectIterator>& objectIteratorApi() noexcept {
  static detail::InterfaceSlot<QeIObjectIterator> slot{QE_IObjectIterator};
  return slot;
}
detail::InterfaceSlot<QeIPenIterator>& penIteratorApi() noexcept {
  static detail::InterfaceSlot<QeIPenIterator> slot{QE_IPenIterator};
  return slot;
}
detail::InterfaceSlot<QeIFontIterator>& fontIteratorApi() noexcept {
  static detail::InterfaceSlot<QeIFontIterator> slot{QE_IFontIterator};
  return slot;
}

// One slot for 3225 serves Layout, ILayout and the page selection's layout questions.
auto& layoutApi() noexcept { return detail::interface_slot<QeILayout, QE_ILayout>(); }
auto& layerIteratorApi() noexcept { return detail::interface_slot<QeILayerIteratorPriv, QE_ILayerIteratorPriv>(); }

detail::InterfaceSlot<QeILayoutItemIterator>& itemIteratorApi() noexcept {
  static detail::InterfaceSlot<QeILayoutItemIterator> slot{QE_ILayoutItemIterator};
  return slot;
}

// Pens and fonts share one table shape over their own records.
template <typename Data>
Expected<Data> read_data(detail::InterfaceSlot<QeIPenIterator>& slot, _qeReference* iterator) noexcept {
  Data data{};
  const auto done = safe_call<Action>(slot, "getData_", &QeIPenIterator::getData, iterator, static_cast<void*>(&data));
  if (!done.valid) return Expected<Data>::fromErrorCode(done.engineError);
  return engine::success<Data>(data);
}
template <typename Data>
Expected<void> write_data(detail::InterfaceSlot<QeIPenIterator>& slot, _qeReference* iterator,
                          const Data& data) noexcept {
  return safe_call<Action>(slot, "setData_", &QeIPenIterator::setData, iterator, static_cast<const void*>(&data));
}

}  // namespace

Expected<bool> ObjectIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(objectIteratorApi(), "isAtEnd_", &QeIObjectIterator::isAtEnd, reference());
}
Expected<void> ObjectIterator::next_() const noexcept {
  return safe_call<Action>(objectIteratorApi(), "next_", &QeIObjectIterator::next, reference());
}
Expected<bool> ObjectIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(objectIteratorApi(), "equals_", &QeIObjectIterator::equals, reference(), other.reference());
}
Expected<std::string> ObjectIterator::getUrl_() const noexcept {
  return detail::safe_text(objectIteratorApi(), "getUrl_", &QeIObjectIterator::getUrl, reference(), kCharset);
}
Expected<int> ObjectIterator::getReferenceCount_() const noexcept {
  return safe_call<Count<int>>(objectIteratorApi(), "getReferenceCount_", &QeIObjectIterator::getReferenceCount,
                               reference());
}

bool ObjectIterator::isAtEnd() const { return isAtEnd_().get(); }
void ObjectIterator::next() const { next_().get(); }
bool ObjectIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
std::string ObjectIterator::getUrl() const { return getUrl_().get(); }
int ObjectIterator::getReferenceCount() const { return getReferenceCount_().get(); }

// ---- LayoutItemIterator

Expected<bool> LayoutItemIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(itemIteratorApi(), "isAtEnd_", &QeILayoutItemIterator::isAtEnd, reference());
}
Expected<void> LayoutItemIterator::next_() const noexcept {
  return safe_call<Action>(itemIteratorApi(), "next_", &QeILayoutItemIterator::next, reference());
}
Expected<bool> LayoutItemIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(itemIteratorApi(), "equals_", &QeILayoutItemIterator::equals, reference(),
                          other.reference());
}
Expected<LayoutItemData> LayoutItemIterator::getData_() const noexcept {
  LayoutItemData data{};
  const auto done = safe_call<Action>(itemIteratorApi(), "getData_", &QeILayoutItemIterator::getData, reference(),
                                      &data);
  if (!done.valid) return Expected<LayoutItemData>::fromErrorCode(done.engineError);
  return engine::success<LayoutItemData>(data);
}
Expected<ink::Extent> LayoutItemIterator::getExtent_() const noexcept { return detail::extent_of(reference()); }
bool LayoutItemIterator::isAtEnd() const { return isAtEnd_().get(); }
void LayoutItemIterator::next() const { next_().get(); }
bool LayoutItemIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
LayoutItemData LayoutItemIterator::getData() const { return getData_().get(); }
ink::Extent LayoutItemIterator::getExtent() const { return getExtent_().get(); }

// ---- PenIterator

Expected<bool> PenIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(penIteratorApi(), "isAtEnd_", &QeIPenIterator::isAtEnd, reference());
}
Expected<void> PenIterator::next_() const noexcept {
  return safe_call<Action>(penIteratorApi(), "next_", &QeIPenIterator::next, reference());
}
Expected<bool> PenIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(penIteratorApi(), "equals_", &QeIPenIterator::equals, reference(), other.reference());
}
Expected<std::string> PenIterator::getId_() const noexcept {
  return detail::safe_text(penIteratorApi(), "getId_", &QeIPenIterator::getId, reference(), kCharset);
}
Expected<PenData> PenIterator::getData_() const noexcept { return read_data<PenData>(penIteratorApi(), reference()); }
Expected<void> PenIterator::setData_(const PenData& data) const noexcept {
  return write_data(penIteratorApi(), reference(), data);
}
bool PenIterator::isAtEnd() const { return isAtEnd_().get(); }
void PenIterator::next() const { next_().get(); }
bool PenIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
std::string PenIterator::getId() const { return getId_().get(); }
PenData PenIterator::getData() const { return getData_().get(); }
void PenIterator::setData(const PenData& data) const { setData_(data).get(); }

// ---- FontIterator

Expected<bool> FontIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(fontIteratorApi(), "isAtEnd_", &QeIPenIterator::isAtEnd, reference());
}
Expected<void> FontIterator::next_() const noexcept {
  return safe_call<Action>(fontIteratorApi(), "next_", &QeIPenIterator::next, reference());
}
Expected<bool> FontIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(fontIteratorApi(), "equals_", &QeIPenIterator::equals, reference(), other.reference());
}
Expected<std::string> FontIterator::getId_() const noexcept {
  return detail::safe_text(fontIteratorApi(), "getId_", &QeIPenIterator::getId, reference(), kCharset);
}
Expected<FontData> FontIterator::getData_() const noexcept { return read_data<FontData>(fontIteratorApi(), reference()); }
Expected<void> FontIterator::setData_(const FontData& data) const noexcept {
  return write_data(fontIteratorApi(), reference(), data);
}
bool FontIterator::isAtEnd() const { return isAtEnd_().get(); }
void FontIterator::next() const { next_().get(); }
bool FontIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
std::string FontIterator::getId() const { return getId_().get(); }
FontData FontIterator::getData() const { return getData_().get(); }
void FontIterator::setData(const FontData& data) const { setData_(data).get(); }

// ---- Layout questions (3225, entries 0-14)

namespace {
using engine::detail::engine_text;
using LayoutApi = QeILayout;

// The table passes the viewport and transforms as float arrays.
static_assert(sizeof(ink::Rectangle) == 4 * sizeof(float), "a rectangle is four floats");
static_assert(sizeof(ink::Transform) == 6 * sizeof(float), "a transform is six floats");
}  // namespace

template <typename Base>
Expected<ink::Rectangle> LayoutOperations<Base>::getViewport_() const noexcept {
  float v[4] = {};
  const auto done = safe_call<Action>(layoutApi(), "getViewport_", &LayoutApi::getViewport, this->reference(),
                                      static_cast<float*>(v));
  if (!done.valid) return Expected<ink::Rectangle>::fromErrorCode(done.engineError);
  return engine::success<ink::Rectangle>(ink::Rectangle{v[0], v[1], v[2], v[3]});
}
template <typename Base>
Expected<void> LayoutOperations<Base>::setViewport_(const ink::Rectangle* viewport) const noexcept {
  float v[4] = {};
  if (viewport) std::memcpy(v, viewport, sizeof v);
  return safe_call<Action>(layoutApi(), "setViewport_", &LayoutApi::setViewport, this->reference(),
                           viewport ? static_cast<const float*>(v) : nullptr);
}
template <typename Base>
Expected<int> LayoutOperations<Base>::getLayerCount_() const noexcept {
  return safe_call<Count<int>>(layoutApi(), "getLayerCount_", &LayoutApi::getLayerCount, this->reference());
}
template <typename Base>
Expected<LayerIterator> LayoutOperations<Base>::getLayer_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<LayerIterator>>(layoutApi(), "getLayer_", &LayoutApi::getLayer, this->reference(),
                                           kCharset, &text);
}
template <typename Base>
Expected<LayerIterator> LayoutOperations<Base>::getLayers_() const noexcept {
  return safe_call<Created<LayerIterator>>(layoutApi(), "getLayers_", &LayoutApi::getLayers, this->reference());
}
template <typename Base>
Expected<void> LayoutOperations<Base>::addLayer_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(layoutApi(), "addLayer_", &LayoutApi::addLayer, this->reference(), kCharset, &text);
}
template <typename Base>
Expected<int> LayoutOperations<Base>::getPenCount_() const noexcept {
  return safe_call<Count<int>>(layoutApi(), "getPenCount_", &LayoutApi::getPenCount, this->reference());
}
template <typename Base>
Expected<PenIterator> LayoutOperations<Base>::getPen_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<PenIterator>>(layoutApi(), "getPen_", &LayoutApi::getPen, this->reference(), kCharset,
                                         &text);
}
template <typename Base>
Expected<PenIterator> LayoutOperations<Base>::getPens_() const noexcept {
  return safe_call<Created<PenIterator>>(layoutApi(), "getPens_", &LayoutApi::getPens, this->reference());
}
template <typename Base>
Expected<void> LayoutOperations<Base>::addPen_(const std::string& id, const PenData* data) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(layoutApi(), "addPen_", &LayoutApi::addPen, this->reference(), kCharset, &text, data);
}
template <typename Base>
Expected<ink::Transform> LayoutOperations<Base>::getTransform_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  float m[6] = {};
  const auto done = safe_call<Action>(layoutApi(), "getTransform_", &LayoutApi::getTransform, this->reference(),
                                      kCharset, &text, static_cast<float*>(m));
  if (!done.valid) return Expected<ink::Transform>::fromErrorCode(done.engineError);
  return engine::success<ink::Transform>(ink::Transform{m[0], m[1], m[2], m[3], m[4], m[5]});
}
template <typename Base>
Expected<int> LayoutOperations<Base>::getFontCount_() const noexcept {
  return safe_call<Count<int>>(layoutApi(), "getFontCount_", &LayoutApi::getFontCount, this->reference());
}
template <typename Base>
Expected<FontIterator> LayoutOperations<Base>::getFont_(const std::string& id) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Created<FontIterator>>(layoutApi(), "getFont_", &LayoutApi::getFont, this->reference(), kCharset,
                                          &text);
}
template <typename Base>
Expected<FontIterator> LayoutOperations<Base>::getFonts_() const noexcept {
  return safe_call<Created<FontIterator>>(layoutApi(), "getFonts_", &LayoutApi::getFonts, this->reference());
}
template <typename Base>
Expected<void> LayoutOperations<Base>::addFont_(const std::string& id, const FontData* data) const noexcept {
  const _qeString text = engine_text(id);
  return safe_call<Action>(layoutApi(), "addFont_", &LayoutApi::addFont, this->reference(), kCharset, &text, data);
}

template <typename Base>
ink::Rectangle LayoutOperations<Base>::getViewport() const { return getViewport_().get(); }
template <typename Base>
void LayoutOperations<Base>::setViewport(const ink::Rectangle* viewport) const { setViewport_(viewport).get(); }
template <typename Base>
int LayoutOperations<Base>::getLayerCount() const { return getLayerCount_().get(); }
template <typename Base>
LayerIterator LayoutOperations<Base>::getLayer(const std::string& id) const { return getLayer_(id).get(); }
template <typename Base>
LayerIterator LayoutOperations<Base>::getLayers() const { return getLayers_().get(); }
template <typename Base>
void LayoutOperations<Base>::addLayer(const std::string& id) const { addLayer_(id).get(); }
template <typename Base>
int LayoutOperations<Base>::getPenCount() const { return getPenCount_().get(); }
template <typename Base>
PenIterator LayoutOperations<Base>::getPen(const std::string& id) const { return getPen_(id).get(); }
template <typename Base>
PenIterator LayoutOperations<Base>::getPens() const { return getPens_().get(); }
template <typename Base>
void LayoutOperations<Base>::addPen(const std::string& id, const PenData* data) const { addPen_(id, data).get(); }
template <typename Base>
ink::Transform LayoutOperations<Base>::getTransform(const std::string& id) const { return getTransform_(id).get(); }
template <typename Base>
int LayoutOperations<Base>::getFontCount() const { return getFontCount_().get(); }
template <typename Base>
FontIterator LayoutOperations<Base>::getFont(const std::string& id) const { return getFont_(id).get(); }
template <typename Base>
FontIterator LayoutOperations<Base>::getFonts() const { return getFonts_().get(); }
template <typename Base>
void LayoutOperations<Base>::addFont(const std::string& id, const FontData* data) const { addFont_(id, data).get(); }

template class LayoutOperations<engine::ManagedObject>;

Expected<ink::Extent> Layout::getExtent_() const noexcept { return detail::extent_of(reference()); }
ink::Extent Layout::getExtent() const { return getExtent_().get(); }

// ---- LayerIterator (3226, entries 0-9)

using LayerApi = QeILayerIteratorPriv;

Expected<bool> LayerIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(layerIteratorApi(), "isAtEnd_", &LayerApi::isAtEnd, reference());
}
Expected<void> LayerIterator::next_() const noexcept {
  return safe_call<Action>(layerIteratorApi(), "next_", &LayerApi::next, reference());
}
Expected<bool> LayerIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(layerIteratorApi(), "equals_", &LayerApi::equals, reference(), other.reference());
}
Expected<std::string> LayerIterator::getId_() const noexcept {
  return detail::safe_text(layerIteratorApi(), "getId_", &LayerApi::getId, reference(), kCharset);
}
Expected<uint32_t> LayerIterator::getBackgroundColor_() const noexcept {
  return detail::read_record<uint32_t>(layerIteratorApi(), "getBackgroundColor_", &LayerApi::getBackgroundColor,
                                       reference());
}
Expected<void> LayerIterator::setBackgroundColor_(uint32_t color) const noexcept {
  return safe_call<Action>(layerIteratorApi(), "setBackgroundColor_", &LayerApi::setBackgroundColor, reference(),
                           color);
}
Expected<void> LayerIterator::remove_() const noexcept {
  return safe_call<Action>(layerIteratorApi(), "remove_", &LayerApi::remove, reference());
}
Expected<int> LayerIterator::getItemCount_() const noexcept {
  return safe_call<Count<int>>(layerIteratorApi(), "getItemCount_", &LayerApi::getItemCount, reference());
}
Expected<LayoutItemIterator> LayerIterator::getItems_() const noexcept {
  return safe_call<Created<LayoutItemIterator>>(layerIteratorApi(), "getItems_", &LayerApi::getItems, reference());
}
Expected<void> LayerIterator::addItem_(const LayoutItemData* data) const noexcept {
  return safe_call<Action>(layerIteratorApi(), "addItem_", &LayerApi::addItem, reference(), data);
}
Expected<ink::Extent> LayerIterator::getExtent_() const noexcept { return detail::extent_of(reference()); }

bool LayerIterator::isAtEnd() const { return isAtEnd_().get(); }
void LayerIterator::next() const { next_().get(); }
bool LayerIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
std::string LayerIterator::getId() const { return getId_().get(); }
uint32_t LayerIterator::getBackgroundColor() const { return getBackgroundColor_().get(); }
void LayerIterator::setBackgroundColor(uint32_t color) const { setBackgroundColor_(color).get(); }
void LayerIterator::remove() const { remove_().get(); }
int LayerIterator::getItemCount() const { return getItemCount_().get(); }
LayoutItemIterator LayerIterator::getItems() const { return getItems_().get(); }
void LayerIterator::addItem(const LayoutItemData* data) const { addItem_(data).get(); }
ink::Extent LayerIterator::getExtent() const { return getExtent_().get(); }

}  // namespace velinor::document
