// Page change sets: a batch of changes the content processor prepared from a recognition result, applied
// by the kit once.
#pragma once

#include "velinor/document/enumerations.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::document {

// Only the engine makes them (interface 3239).
class PageChangeSet : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  PageChangeSet() noexcept = default;

  // -1 is the failure; INVALID_STATE is the refusal callers treat as harmless.
  engine::Expected<PageChangeSetResult> apply_() const noexcept;
  PageChangeSetResult apply() const;
};

}  // namespace velinor::document
