// Guide items: a content guide (a set of evenly spaced parallel lines) shown in a layout with style classes and
// an override style (interfaces 3280 and 3282).
#pragma once

#include <string>

#include "velinor/document/content.h"
#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::document {

template <typename Base>
class GuideItemOperations : public Base {
 public:
  using Base::Base;
  GuideItemOperations() noexcept = default;

  engine::Expected<std::string> getContentGuideId_() const noexcept;
  engine::Expected<GuideData> getData_() const noexcept;
  // Sets `first` and `count` of the guide's data.
  engine::Expected<void> setLineRange_(int first, int count) const noexcept;
};

class LayoutItemGuide : public GuideItemOperations<ItemStyleOperations<LayoutItem>> {
 public:
  using GuideItemOperations::GuideItemOperations;
  LayoutItemGuide() noexcept = default;
  // A null positioning places the guide absolutely. A null data pointer is refused (INVALID_USER_BUFFER)
  // before the engine is called; other refusals throw "<CODE>: LayoutItemGuide: <text>".
  LayoutItemGuide(const std::string& contentGuideId, const GuideData* data, const GuidePositioning* positioning,
                  const Layout& layout, const std::string& classes, const std::string& overrideStyle);
  LayoutItemGuide(const std::string& contentGuideId, const GuideData* data, const GuidePositioning* positioning,
                  const Layout& layout, const std::string& classes);
};

class ILayoutItemGuide : public GuideItemOperations<engine::ManagedObject> {
 public:
  using GuideItemOperations::GuideItemOperations;
  ILayoutItemGuide() noexcept = default;
  explicit ILayoutItemGuide(const engine::ManagedObject& object)
      : GuideItemOperations(engine::adopt_reference, engine::acquire_reference(object.reference())) {}
};

extern template class GuideItemOperations<engine::ManagedObject>;
extern template class GuideItemOperations<ItemStyleOperations<LayoutItem>>;

}  // namespace velinor::document
