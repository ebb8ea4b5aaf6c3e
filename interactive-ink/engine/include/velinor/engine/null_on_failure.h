// Results of handle classes whose default constructor creates an engine object (DomTree,
// ConfigurationManager): a failed result must not create one, so it holds a null handle instead.
#pragma once

#include <utility>

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

template <typename T>
class NullOnFailure : public ExpectedBase {
 public:
  template <typename... Args>
  explicit NullOnFailure(std::in_place_t, Args&&... args) : value(std::forward<Args>(args)...) {}

  T get() const {
    if (!valid) throw engineError;
    return value;
  }

  T value;

 protected:
  explicit NullOnFailure(const EngineError& error) : ExpectedBase(error), value(adopt_reference, nullptr) {}
};

}  // namespace velinor::engine

// Declares Expected<T> for such a class T; use it right after T's definition, at global scope.
#define VELINOR_NULL_ON_FAILURE(T)                                                                         \
  template <>                                                                                              \
  class velinor::engine::Expected<T> : public velinor::engine::NullOnFailure<T> {                          \
   public:                                                                                                 \
    using NullOnFailure<T>::NullOnFailure;                                                                 \
    static Expected fromErrorCode(const velinor::engine::EngineError& error) { return Expected(error); }   \
                                                                                                           \
   private:                                                                                                \
    explicit Expected(const velinor::engine::EngineError& error) : NullOnFailure<T>(error) {}              \
  }
