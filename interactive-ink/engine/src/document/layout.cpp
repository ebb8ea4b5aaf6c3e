#include "velinor/document/layout.h"

#include "binding.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Count;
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

}  // namespace velinor::document
