#include "velinor/engine/iterator.h"

#include "velinor/engine/binding.h"

namespace velinor::engine {

namespace {

InterfaceSlot<QeIIterator> iteratorApi{QE_IIterator};

}  // namespace

Expected<bool> Iterator::isAtEnd_() const {
  return call<Truth>(iteratorApi, "isAtEnd_", &QeIIterator::isAtEnd, reference());
}

Expected<void> Iterator::next_() const { return call<Action>(iteratorApi, "next_", &QeIIterator::next, reference()); }

Expected<bool> Iterator::equals_(const Iterator& other) const {
  return call<Truth>(iteratorApi, "equals_", &QeIIterator::equals, reference(), other.reference());
}

}  // namespace velinor::engine
