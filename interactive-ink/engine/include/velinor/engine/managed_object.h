// Value handles on engine objects: each holds one counted engine reference.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "qe/qe.h"

namespace velinor::engine {

// Marks a reference that the new handle takes over without a further acquisition (a reference that an
// engine function has just returned).
struct AdoptReference {
  explicit AdoptReference() = default;
};
inline constexpr AdoptReference adopt_reference{};

// Base of every binding class. Binding classes add no fields; copying acquires, destruction releases.
// There are no move operations: passing a handle on copies it.
class ManagedObject {
 public:
  ManagedObject() noexcept = default;
  ManagedObject(AdoptReference, _qeReference* reference) noexcept : reference_(reference) {}
  // Throws the engine's last error when the acquisition fails.
  ManagedObject(const ManagedObject& other);
  // Acquires before it releases, so self-assignment is safe. A failed acquisition or release throws the
  // engine's last error and leaves the target as it was.
  ManagedObject& operator=(const ManagedObject& other);
  // Never throws: a failed release is dropped.
  ~ManagedObject();

  // The engine type id of the object.
  int32_t type() const;

  _qeReference* reference() const noexcept { return reference_; }
  bool isNull() const noexcept { return reference_ == nullptr; }

  // Two null handles are equal without an engine call; otherwise the engine decides.
  friend bool operator==(const ManagedObject& first, const ManagedObject& second);

 private:
  _qeReference* reference_ = nullptr;
};

// A handle of type T on an object whose reference the caller does not own. A null reference gives a
// null handle.
_qeReference* acquire_reference(_qeReference* reference);
template <typename T>
T acquire(_qeReference* reference) {
  return T(adopt_reference, acquire_reference(reference));
}

// Writes the engine's printed form of the object.
std::ostream& operator<<(std::ostream& stream, const ManagedObject& object);

// A handle on an engine object of any type.
class EngineObject : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  EngineObject() noexcept = default;

  // Counts and size of the object; a refused read throws the engine's error code alone.
  int getUserReferenceCount() const;
  int getAttachReferenceCount() const;
  int getMemoryUsage() const;

  // The limit (0: none) and the number of live objects that clients created.
  static unsigned int getUserObjLimit();
  static void setUserObjLimit(unsigned int limit);
  static unsigned int getUserObjCount();
};

}  // namespace velinor::engine
