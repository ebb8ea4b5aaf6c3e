// A segment iterator of a text recognition result: the handle the text inspector hands out. Its members
// come with the recognition bindings.
#pragma once

#include "velinor/engine/managed_object.h"

namespace velinor::text {

class TextResultSegmentIterator : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  TextResultSegmentIterator() noexcept = default;
};

}  // namespace velinor::text
