#include "velinor/document/string_items.h"

#include "../detail.h"
#include "binding.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Count;
using engine::Created;
using engine::Expected;
using engine::Truth;
using Api = QeILayoutItemString;
using Range = ILayoutItemString_getStyleRangeAt_result_t;

namespace {
detail::InterfaceSlot<Api>& stringApi() noexcept {
  static detail::InterfaceSlot<Api> slot{QE_ILayoutItemString};
  return slot;
}

}  // namespace

LayoutItemString::LayoutItemString(const ink::Glyph& glyph, const Layout& layout, const std::string& classes,
                                   const std::string& overrideStyle)
    : StringOperations(engine::adopt_reference, detail::create_ink_item<QeStringItemParameters>("LayoutItemString", QE_LayoutItemString,
                                                                        glyph.reference(), layout.reference(),
                                                                        classes, &overrideStyle)) {}
LayoutItemString::LayoutItemString(const ink::Glyph& glyph, const Layout& layout, const std::string& classes)
    : StringOperations(engine::adopt_reference, detail::create_ink_item<QeStringItemParameters>("LayoutItemString", QE_LayoutItemString,
                                                                        glyph.reference(), layout.reference(),
                                                                        classes, nullptr)) {}

template <typename Base>
Expected<std::string> StringOperations<Base>::getLabel_() const noexcept {
  return detail::safe_text(stringApi(), "getLabel_", &Api::getLabel, this->reference(), kCharset);
}
template <typename Base>
Expected<int> StringOperations<Base>::getGlyphCount_() const noexcept {
  return safe_call<Count<int>>(stringApi(), "getGlyphCount_", &Api::getGlyphCount, this->reference());
}
template <typename Base>
Expected<ink::Glyph> StringOperations<Base>::getGlyphAt_(int index) const noexcept {
  return safe_call<Created<ink::Glyph>>(stringApi(), "getGlyphAt_", &Api::getGlyphAt, this->reference(), index);
}
template <typename Base>
Expected<bool> StringOperations<Base>::isGlyphSelected_(int index) const noexcept {
  return safe_call<Truth>(stringApi(), "isGlyphSelected_", &Api::isGlyphSelected, this->reference(), index);
}
template <typename Base>
Expected<int> StringOperations<Base>::getStyleCount_() const noexcept {
  return safe_call<Count<int>>(stringApi(), "getStyleCount_", &Api::getStyleCount, this->reference());
}
template <typename Base>
Expected<ink::InkStyle> StringOperations<Base>::getStyleAt_(int index) const noexcept {
  return detail::read_record<ink::InkStyle>(stringApi(), "getStyleAt_", &Api::getStyleAt, this->reference(), index);
}
template <typename Base>
Expected<std::string> StringOperations<Base>::getStyleClassesAt_(int index) const noexcept {
  return detail::safe_text(stringApi(), "getStyleClassesAt_", &Api::getStyleClassesAt, this->reference(), index,
                           kCharset);
}
template <typename Base>
Expected<Range> StringOperations<Base>::getStyleRangeAt_(int index) const noexcept {
  Range range{};
  const auto done = safe_call<engine::Action>(stringApi(), "getStyleRangeAt_", &Api::getStyleRangeAt,
                                              this->reference(), index, &range.fromGlyph, &range.toGlyph);
  if (!done.valid) return Expected<Range>::fromErrorCode(done.engineError);
  return engine::success<Range>(range);
}
template <typename Base>
Expected<std::string> StringOperations<Base>::getOverrideStyleAt_(int index) const noexcept {
  return detail::safe_text(stringApi(), "getOverrideStyleAt_", &Api::getOverrideStyleAt, this->reference(), index,
                           kCharset);
}
template <typename Base>
Expected<bool> StringOperations<Base>::containsStretchedGlyphs_() const noexcept {
  return safe_call<Truth>(stringApi(), "containsStretchedGlyphs_", &Api::containsStretchedGlyphs, this->reference());
}

template <typename Base>
std::string StringOperations<Base>::getLabel() const { return getLabel_().get(); }
template <typename Base>
int StringOperations<Base>::getGlyphCount() const { return getGlyphCount_().get(); }
template <typename Base>
ink::Glyph StringOperations<Base>::getGlyphAt(int index) const { return getGlyphAt_(index).get(); }
template <typename Base>
int StringOperations<Base>::getStyleCount() const { return getStyleCount_().get(); }
template <typename Base>
ink::InkStyle StringOperations<Base>::getStyleAt(int index) const { return getStyleAt_(index).get(); }
template <typename Base>
std::string StringOperations<Base>::getStyleClassesAt(int index) const { return getStyleClassesAt_(index).get(); }

template class StringOperations<LayoutItem>;
template class StringOperations<engine::ManagedObject>;

}  // namespace velinor::document
