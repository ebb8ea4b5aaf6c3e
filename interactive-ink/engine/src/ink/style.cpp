#include "velinor/ink/style.h"

#include "../detail.h"
#include "velinor/engine/binding.h"
#include "velinor/engine/error.h"

namespace velinor::ink {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeIStyleManagerApi> managerApi{QE_IStyleManager};
InterfaceSlot<QeIStyleSelectorIteratorApi> selectorApi{QE_IStyleSelectorIterator};
InterfaceSlot<QeIStyleIteratorApi> iteratorApi{QE_IStyleIterator};

constexpr _qeReference* kDefaultCharset = nullptr;

int32_t priorityWord(InkStyleSheetPriority priority) { return static_cast<int32_t>(priority); }

}  // namespace

std::string to_string(InkStyleSheetPriority priority) {
  switch (priority) {
    case InkStyleSheetPriority::DOCUMENT: return "InkStyleSheetPriority::DOCUMENT";
    case InkStyleSheetPriority::PAGE: return "InkStyleSheetPriority::PAGE";
    case InkStyleSheetPriority::USER_AGENT: return "InkStyleSheetPriority::USER_AGENT";
    case InkStyleSheetPriority::CUSTOM: return "InkStyleSheetPriority::CUSTOM";
  }
  return engine::detail::kUnnamedValue;
}

// ---- selectors

Expected<bool> IStyleSelectorIterator::isAtEnd_() const {
  return call<Truth>(selectorApi, "isAtEnd_", &QeIStyleSelectorIteratorApi::isAtEnd, reference());
}
Expected<void> IStyleSelectorIterator::next_() const {
  return call<Action>(selectorApi, "next_", &QeIStyleSelectorIteratorApi::next, reference());
}
Expected<bool> IStyleSelectorIterator::equals_(const Iterator& other) const {
  return call<Truth>(selectorApi, "equals_", &QeIStyleSelectorIteratorApi::equals, reference(), other.reference());
}
Expected<std::string> IStyleSelectorIterator::getSelector_() const {
  return call_text(selectorApi, "getSelector_", &QeIStyleSelectorIteratorApi::getSelector, reference(),
                   kDefaultCharset);
}
Expected<InkStyle> IStyleSelectorIterator::getResolvedStyle_() const {
  return call_out<InkStyle>(selectorApi, "getResolvedStyle_", &QeIStyleSelectorIteratorApi::getResolvedStyle,
                            reference());
}

// ---- style iterator

Expected<bool> IStyleIterator::isAtEnd_(const Iterator& iterator) {
  return call_static<Truth>(iteratorApi, "isAtEnd_", &QeIStyleIteratorApi::isAtEnd, iterator.reference());
}
Expected<void> IStyleIterator::next_(const Iterator& iterator) {
  return call_static<Action>(iteratorApi, "next_", &QeIStyleIteratorApi::next, iterator.reference());
}
Expected<bool> IStyleIterator::equals_(const Iterator& a, const Iterator& b) {
  return call_static<Truth>(iteratorApi, "equals_", &QeIStyleIteratorApi::equals, a.reference(), b.reference());
}
Expected<InkStroke> IStyleIterator::getStroke_(const StyleIterator& iterator) {
  return call_static<Created<InkStroke>>(iteratorApi, "getStroke_", &QeIStyleIteratorApi::getStroke,
                                         iterator.reference());
}
Expected<InkStyle> IStyleIterator::getStrokeStyle_(const StyleIterator& iterator) {
  InkStyle style{};
  Expected<void> done = call_static<Action>(iteratorApi, "getStrokeStyle_", &QeIStyleIteratorApi::getStrokeStyle,
                                            iterator.reference(), &style);
  if (!done.valid) return Expected<InkStyle>::fromErrorCode(done.engineError);
  return success<InkStyle>(style);
}
Expected<bool> IStyleIterator::styleChanged_(const StyleIterator& iterator) {
  return call_static<Truth>(iteratorApi, "styleChanged_", &QeIStyleIteratorApi::styleChanged, iterator.reference());
}
Expected<InkInterval> IStyleIterator::getInterval_(const StyleIterator& iterator) {
  InkInterval interval{};
  Expected<void> done = call_static<Action>(iteratorApi, "getInterval_", &QeIStyleIteratorApi::getInterval,
                                            iterator.reference(), &interval);
  if (!done.valid) return Expected<InkInterval>::fromErrorCode(done.engineError);
  return success<InkInterval>(interval);
}

// ---- manager

StyleManager::StyleManager() : IStyleManager(adopt_reference, create_object("StyleManager", QE_StyleManager)) {}

Expected<void> IStyleManager::loadStyleSheetFromString_(const std::string& text, InkStyleSheetPriority priority) const {
  const _qeString record = engine::detail::engine_text(text);
  return call<Action>(managerApi, "loadStyleSheetFromString_", &QeIStyleManagerApi::loadStyleSheetFromString,
                      reference(), kDefaultCharset, &record, priorityWord(priority));
}
Expected<void> IStyleManager::loadStyleSheetFromFile_(const std::string& path, InkStyleSheetPriority priority) const {
  const _qeString record = engine::detail::engine_text(path);
  return call<Action>(managerApi, "loadStyleSheetFromFile_", &QeIStyleManagerApi::loadStyleSheetFromFile,
                      reference(), kDefaultCharset, &record, priorityWord(priority));
}
Expected<void> IStyleManager::clear_(InkStyleSheetPriority priority) const {
  return call<Action>(managerApi, "clear_", &QeIStyleManagerApi::clear, reference(), priorityWord(priority));
}
Expected<StyleSelectorIterator> IStyleManager::getSelectors_() const {
  return call<Created<StyleSelectorIterator>>(managerApi, "getSelectors_", &QeIStyleManagerApi::getSelectors,
                                              reference());
}
Expected<void> IStyleManager::resolveStyle_(int typeId, const std::string& styleClass, const std::string& style,
                                            InkStyle* result) const {
  const _qeString classes = engine::detail::engine_text(styleClass);
  const _qeString inlineStyle = engine::detail::engine_text(style);
  return call<Action>(managerApi, "resolveStyle_", &QeIStyleManagerApi::resolveStyle, reference(),
                      static_cast<int32_t>(typeId), kDefaultCharset, &classes, &inlineStyle, result);
}
Expected<void> IStyleManager::setExtraStylingCategory_(InkTagCategory category) const {
  return call<Action>(managerApi, "setExtraStylingCategory_", &QeIStyleManagerApi::setExtraStylingCategory,
                      reference(), static_cast<int32_t>(category));
}
Expected<void> IStyleManager::setInk_(const Ink& ink) const {
  return call<Action>(managerApi, "setInk_", &QeIStyleManagerApi::setInk, reference(), ink.reference());
}
Expected<StyleIterator> IStyleManager::getIterator_(const InkIntervals& intervals) const {
  return call<Created<StyleIterator>>(managerApi, "getIterator_", &QeIStyleManagerApi::getIterator, reference(),
                                      intervals.reference());
}
Expected<void> IStyleManager::ignoreOverrideStyle_(bool ignore) const {
  return call<Action>(managerApi, "ignoreOverrideStyle_", &QeIStyleManagerApi::ignoreOverrideStyle, reference(),
                      ignore);
}

}  // namespace velinor::ink
