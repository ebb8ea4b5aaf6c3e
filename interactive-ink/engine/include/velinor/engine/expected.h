// Results of binding methods: a value or the EngineError that prevented it.
#pragma once

#include <stdexcept>
#include <utility>

#include <type_traits>

#include "velinor/engine/error.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

namespace detail {
[[noreturn]] void throw_expected_is_valid();
}

// What every result holds besides its value: whether it is valid, and the error when it is not.
class ExpectedBase {
 public:
  EngineError error() const {
    if (valid) detail::throw_expected_is_valid();
    return engineError;
  }
  [[noreturn]] void rethrow() const {
    if (valid) detail::throw_expected_is_valid();
    throw engineError;
  }

  bool valid;
  EngineError engineError;

 protected:
  ExpectedBase() : valid(true), engineError(0) {}
  explicit ExpectedBase(const EngineError& error) : valid(false), engineError(error) {}
};

// On failure the value is default-built; on success the error has code 0 and an empty message.
template <typename T>
class Expected : public ExpectedBase {
 public:
  // Builds the value in place, so a handle adopts its reference without a further acquisition.
  template <typename... Args>
  explicit Expected(std::in_place_t, Args&&... args) : value(std::forward<Args>(args)...) {}

  static Expected fromErrorCode(const EngineError& error) { return Expected(error); }

  // The value (a copy), or throws a copy of the error.
  T get() const {
    if (!valid) throw engineError;
    return value;
  }

  T value;

 private:
  explicit Expected(const EngineError& error) : ExpectedBase(error), value(empty_value()) {}
  // A handle whose default constructor makes an engine object (an ink, a builder) stays empty here.
  static T empty_value() {
    if constexpr (std::is_constructible_v<T, AdoptReference, _qeReference*>)
      return T(adopt_reference, nullptr);
    else
      return T();
  }
};

template <>
class Expected<void> : public ExpectedBase {
 public:
  explicit Expected(std::in_place_t) {}

  static Expected fromErrorCode(const EngineError& error) { return Expected(error); }

  void get() const {
    if (!valid) throw engineError;
  }

 private:
  explicit Expected(const EngineError& error) : ExpectedBase(error) {}
};

// A successful result: success<T>(args...) builds the value in place; success<void>() holds none.
template <typename T, typename... Args>
Expected<T> success(Args&&... args) {
  return Expected<T>(std::in_place, std::forward<Args>(args)...);
}

}  // namespace velinor::engine
