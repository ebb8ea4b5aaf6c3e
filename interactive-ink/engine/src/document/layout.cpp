#include "velinor/document/layout.h"

#include "binding.h"

namespace velinor::document {

using detail::kCharset;
using detail::safe_call;
using engine::Action;
using engine::Count;
using engine::Expected;
using engine::Truth;

namespace {
detail::InterfaceSlot<QeIObjectIterator>& objectIteratorApi() noexcept {
  static detail::InterfaceSlot<QeIObjectIterator> slot{QE_IObjectIterator};
  return slot;
}
}  // namespace

Expected<bool> ObjectIterator::isAtEnd_() const noexcept {
  return safe_call<Truth>(objectIteratorApi(), "isAtEnd_", &QeIObjectIterator::isAtEnd, reference());
}
Expected<void> ObjectIterator::next_() const noexcept {
  return safe_call<Action>(objectIteratorApi(), "next_", &QeIObjectIterator::next, reference());
}
Expected<bool> ObjectIterator::equals_(const engine::Iterator& other) const noexcept {
  return safe_call<Truth>(objectIteratorApi(), "equals_", &QeIObjectIterator::equals, reference(), other.reference());
}
Expected<std::string> ObjectIterator::getUrl_() const noexcept {
  return detail::safe_text(objectIteratorApi(), "getUrl_", &QeIObjectIterator::getUrl, reference(), kCharset);
}
Expected<int> ObjectIterator::getReferenceCount_() const noexcept {
  return safe_call<Count<int>>(objectIteratorApi(), "getReferenceCount_", &QeIObjectIterator::getReferenceCount,
                               reference());
}

bool ObjectIterator::isAtEnd() const { return isAtEnd_().get(); }
void ObjectIterator::next() const { next_().get(); }
bool ObjectIterator::equals(const engine::Iterator& other) const { return equals_(other).get(); }
std::string ObjectIterator::getUrl() const { return getUrl_().get(); }
int ObjectIterator::getReferenceCount() const { return getReferenceCount_().get(); }

}  // namespace velinor::document
