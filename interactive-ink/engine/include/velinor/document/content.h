// A page's content, its fields, its processor and typeset data. Only the handles so far: their own
// interfaces come with the module's content.
#pragma once

#include "velinor/engine/managed_object.h"

namespace velinor::document {

class Content : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Content() noexcept = default;
};

class ContentField : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ContentField() noexcept = default;
};

class ContentProcessor : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ContentProcessor() noexcept = default;
};

class TypesetData : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  TypesetData() noexcept = default;
};

}  // namespace velinor::document

namespace velinor::document {

// The fields a check or a query lists. Only the handle so far.
class ContentFieldIterator : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ContentFieldIterator() noexcept = default;
};

}  // namespace velinor::document
