// The base through which the iterator bindings of every family derive.
#pragma once

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

// Any engine iterator, through the generic iterator interface. Families hide these with the entries of
// their own interface.
class Iterator : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Iterator() noexcept = default;

  Expected<bool> isAtEnd_() const;
  Expected<void> next_() const;
  Expected<bool> equals_(const Iterator& other) const;
};

// Any engine object seen as an iterator.
class IIterator : public Iterator {
 public:
  using Iterator::Iterator;
  IIterator() noexcept = default;
  explicit IIterator(const ManagedObject& object) : Iterator(adopt_reference, acquire_reference(object.reference())) {}
};

}  // namespace velinor::engine
