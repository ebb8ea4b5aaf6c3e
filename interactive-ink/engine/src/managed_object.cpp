#include "velinor/engine/managed_object.h"

#include <ostream>

#include "velinor/engine/context.h"
#include "velinor/engine/error.h"
#include "velinor/io/print_formatter.h"

namespace velinor::engine {

_qeReference* acquire_reference(_qeReference* reference) {
  if (!reference) return nullptr;
  _qeReference* acquired = qeAcquireObject(Context::raw_engine(), reference);
  if (!acquired) throw_last_error();
  return acquired;
}

ManagedObject::ManagedObject(const ManagedObject& other) : reference_(acquire_reference(other.reference_)) {}

ManagedObject& ManagedObject::operator=(const ManagedObject& other) {
  _qeReference* acquired = acquire_reference(other.reference_);
  if (reference_ && !qeReleaseObject(Context::raw_engine(), reference_)) {
    // The target keeps what it had; the new reference must not outlive this call.
    if (acquired) qeReleaseObject(Context::raw_engine(), acquired);
    throw_last_error();
  }
  reference_ = acquired;
  return *this;
}

ManagedObject::~ManagedObject() {
  if (reference_) qeReleaseObject(Context::raw_engine(), reference_);  // a failed release is dropped
}

int32_t ManagedObject::type() const {
  const int32_t type = qeGetType(Context::raw_engine(), reference_);
  if (type == -1) throw_last_error();
  return type;
}

bool operator==(const ManagedObject& first, const ManagedObject& second) {
  if (!first.reference_ || !second.reference_) return first.reference_ == second.reference_;
  const int32_t same = qeIsSame(Context::raw_engine(), first.reference_, second.reference_);
  if (same == -1) throw_last_error();
  return same == 1;
}

std::ostream& operator<<(std::ostream& stream, const ManagedObject& object) {
  io::StringPrintFormatter formatter(io::EolType::UNIX);
  formatter.print("%!p", object.reference());
  formatter.flush_().get();
  return stream << formatter.toString_().get();
}

}  // namespace velinor::engine
