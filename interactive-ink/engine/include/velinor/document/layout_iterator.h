// A page selection's layout items one at a time, in drawing order (type 3273, interface 3286, and the
// current item's extent through 3235).
#pragma once

#include "velinor/document/items.h"
#include "velinor/document/page_selection.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"
#include "velinor/ink/geometry.h"

namespace velinor::document {

class LayoutIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  LayoutIterator() noexcept = default;
  // Stands on the selection's first item, or at its end; throws "<CODE>: LayoutIterator: <text>" when refused.
  explicit LayoutIterator(const PageSelection& selection);

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  // The current item; its engine type (qeGetType) tells its kind (3264-3271).
  engine::Expected<LayoutItem> getItem_() const noexcept;
  engine::Expected<bool> styleChanged_() const noexcept;
  engine::Expected<bool> groupChanged_() const noexcept;
  engine::Expected<ink::Extent> getExtent_() const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  LayoutItem getItem() const;
  bool styleChanged() const;
  bool groupChanged() const;
  ink::Extent getExtent() const;
};

}  // namespace velinor::document
