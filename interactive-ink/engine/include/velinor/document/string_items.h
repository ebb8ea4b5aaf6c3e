// String items: typeset text on a layout, a run of glyphs with a label and styles over ranges of glyphs.
#pragma once

#include <string>

#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/engine/expected.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/glyph.h"

namespace velinor::document {

// The glyphs one style covers, first and last included.
struct ILayoutItemString_getStyleRangeAt_result_t {
  int32_t fromGlyph;
  int32_t toGlyph;
};

// Interface 3283.
template <typename Base>
class StringOperations : public Base {
 public:
  using Base::Base;
  StringOperations() noexcept = default;

  engine::Expected<std::string> getLabel_() const noexcept;
  engine::Expected<int> getGlyphCount_() const noexcept;
  engine::Expected<ink::Glyph> getGlyphAt_(int index) const noexcept;
  engine::Expected<bool> isGlyphSelected_(int index) const noexcept;
  engine::Expected<int> getStyleCount_() const noexcept;
  engine::Expected<ink::InkStyle> getStyleAt_(int index) const noexcept;
  engine::Expected<std::string> getStyleClassesAt_(int index) const noexcept;
  engine::Expected<ILayoutItemString_getStyleRangeAt_result_t> getStyleRangeAt_(int index) const noexcept;
  engine::Expected<std::string> getOverrideStyleAt_(int index) const noexcept;
  // True when a glyph has a transform that scales or skews it.
  engine::Expected<bool> containsStretchedGlyphs_() const noexcept;

  std::string getLabel() const;
  int getGlyphCount() const;
  ink::Glyph getGlyphAt(int index) const;
  int getStyleCount() const;
  ink::InkStyle getStyleAt(int index) const;
  std::string getStyleClassesAt(int index) const;
};

class LayoutItemString : public StringOperations<LayoutItem> {
 public:
  using StringOperations::StringOperations;
  LayoutItemString() noexcept = default;
  // One glyph of a page's ink in the layout; throws "<CODE>: LayoutItemString: <text>" when refused.
  LayoutItemString(const ink::Glyph& glyph, const Layout& layout, const std::string& classes,
                   const std::string& overrideStyle);
  LayoutItemString(const ink::Glyph& glyph, const Layout& layout, const std::string& classes);
};

class ILayoutItemString : public StringOperations<engine::ManagedObject> {
 public:
  using StringOperations::StringOperations;
  ILayoutItemString() noexcept = default;
  explicit ILayoutItemString(const engine::ManagedObject& object)
      : StringOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

extern template class StringOperations<LayoutItem>;
extern template class StringOperations<engine::ManagedObject>;

}  // namespace velinor::document
