// A selection of a page's items. Only the handle so far: its own interface comes with the module's page
// selections.
#pragma once

#include "velinor/engine/managed_object.h"

namespace velinor::document {

class PageSelection : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  PageSelection() noexcept = default;
};

}  // namespace velinor::document
