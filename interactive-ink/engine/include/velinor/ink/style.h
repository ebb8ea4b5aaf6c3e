// The style manager of an ink: style sheets by priority, resolved styles, the selectors of the sheets, and the
// strokes of ink intervals walked with their resolved styles.
#pragma once

#include <cstdint>
#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/ink.h"

namespace velinor::ink {

enum class InkStyleSheetPriority : int32_t {
  DOCUMENT = 0,
  PAGE = 1,
  USER_AGENT = 2,
  CUSTOM = 3,
};
std::string to_string(InkStyleSheetPriority priority);

// Interface 3178: the selectors of a manager's sheets, in the manager's order.
class IStyleSelectorIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  IStyleSelectorIterator() noexcept = default;
  explicit IStyleSelectorIterator(const ManagedObject& object)
      : Iterator(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<bool> isAtEnd_() const;
  engine::Expected<void> next_() const;
  engine::Expected<bool> equals_(const engine::Iterator& other) const;
  // The selector as printed ("glyph.x", "3269", "#tag42").
  engine::Expected<std::string> getSelector_() const;
  // The default style with the selector's declarations.
  engine::Expected<InkStyle> getResolvedStyle_() const;
};

// QE_StyleSelectorIterator (3114).
class StyleSelectorIterator : public IStyleSelectorIterator {
 public:
  using IStyleSelectorIterator::IStyleSelectorIterator;
  StyleSelectorIterator() noexcept = default;
};

// QE_StyleIterator (3115): runs of ink, each on one stroke, with their resolved styles (read through
// IStyleIterator).
class StyleIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  StyleIterator() noexcept = default;
};

// Interface 3180, static functions over a style iterator. Throw std::runtime_error without a configured context.
struct IStyleIterator {
  static engine::Expected<bool> isAtEnd_(const engine::Iterator& iterator);
  static engine::Expected<void> next_(const engine::Iterator& iterator);
  static engine::Expected<bool> equals_(const engine::Iterator& a, const engine::Iterator& b);
  static engine::Expected<InkStroke> getStroke_(const StyleIterator& iterator);
  static engine::Expected<InkStyle> getStrokeStyle_(const StyleIterator& iterator);
  static engine::Expected<bool> styleChanged_(const StyleIterator& iterator);
  static engine::Expected<InkInterval> getInterval_(const StyleIterator& iterator);
};

// Interface 3177 of any object that answers it.
class IStyleManager : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IStyleManager() noexcept = default;
  explicit IStyleManager(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> loadStyleSheetFromString_(const std::string& text, InkStyleSheetPriority priority) const;
  engine::Expected<void> loadStyleSheetFromFile_(const std::string& path, InkStyleSheetPriority priority) const;
  engine::Expected<void> clear_(InkStyleSheetPriority priority) const;
  engine::Expected<StyleSelectorIterator> getSelectors_() const;
  // An empty class list or style text stands for none.
  engine::Expected<void> resolveStyle_(int typeId, const std::string& styleClass, const std::string& style,
                                       InkStyle* result) const;
  engine::Expected<void> setExtraStylingCategory_(InkTagCategory category) const;
  engine::Expected<void> setInk_(const Ink& ink) const;
  engine::Expected<StyleIterator> getIterator_(const InkIntervals& intervals) const;
  engine::Expected<void> ignoreOverrideStyle_(bool ignore) const;
};

// QE_StyleManager (3113).
class StyleManager : public IStyleManager {
 public:
  using IStyleManager::IStyleManager;
  // A new, empty manager; throws "<CODE>: StyleManager: <text>" when the engine refuses.
  StyleManager();
};

}  // namespace velinor::ink
