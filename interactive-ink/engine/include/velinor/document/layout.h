// The iterators of a document's layouts and objects. Each stands on its first element (or the one asked
// for by id) or is already at its end; a missing id gives an ended iterator, not an error.
#pragma once

#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/iterator.h"

namespace velinor::document {

// The objects (embedded files) of a document, or of one of its pages (interface 3234).
class ObjectIterator : public engine::Iterator {
 public:
  using Iterator::Iterator;
  ObjectIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const noexcept;
  engine::Expected<void> next_() const noexcept;
  // True when both are at their end (a null iterator counts as ended) or on the same object.
  engine::Expected<bool> equals_(const engine::Iterator& other) const noexcept;
  engine::Expected<std::string> getUrl_() const noexcept;
  // The object's reference count as the document keeps it.
  engine::Expected<int> getReferenceCount_() const noexcept;

  bool isAtEnd() const;
  void next() const;
  bool equals(const engine::Iterator& other) const;
  std::string getUrl() const;
  int getReferenceCount() const;
};

}  // namespace velinor::document
