// Small pieces that the binding families of the engine core share.
#pragma once

#include <cstdint>
#include <string>

#include "qe/qe.h"

namespace velinor::engine::detail {

// The text of an enumeration value that has no name.
inline constexpr const char* kUnnamedValue = "Failure is not an option, yet here we are.";

// A text argument: the string's bytes, passed with a null (default) charset.
inline _qeString engine_text(const std::string& text) {
  return _qeString{text.data(), static_cast<int32_t>(text.size())};
}

}  // namespace velinor::engine::detail
