#include "velinor/document/enumerations.h"

#include <array>

#include "../detail.h"

namespace velinor::document {

namespace {
// The name of a value counted from 0 in a dense table, or the fallback.
template <std::size_t N>
const char* named(const std::array<const char*, N>& names, int32_t value, int32_t first = 0) noexcept {
  const int64_t index = static_cast<int64_t>(value) - first;
  if (index < 0 || index >= static_cast<int64_t>(N)) return engine::detail::kUnnamedValue;
  return names[static_cast<std::size_t>(index)];
}
}  // namespace

const char* to_string(DocumentAsyncCommand value) noexcept {
  static constexpr std::array<const char*, 13> names{
      "DocumentAsyncCommand::SAVE",           "DocumentAsyncCommand::SAVE_AS",
      "DocumentAsyncCommand::SAVE_TO_TEMP",   "DocumentAsyncCommand::DISCARD_CHANGES",
      "DocumentAsyncCommand::GET_METADATA",   "DocumentAsyncCommand::SET_METADATA",
      "DocumentAsyncCommand::GET_INK",        "DocumentAsyncCommand::GET_LAYOUT",
      "DocumentAsyncCommand::GET_CONTENT",    "DocumentAsyncCommand::PASTE",
      "DocumentAsyncCommand::ADD_OBJECT",     "DocumentAsyncCommand::EXTRACT_OBJECT_TO",
      "DocumentAsyncCommand::IMPORT_PAGE",
  };
  return named(names, static_cast<int32_t>(value));
}

const char* to_string(DocumentAsyncCommandPriv value) noexcept {
  static constexpr std::array<const char*, 2> names{"DocumentAsyncCommandPriv::SET_STYLE",
                                                    "DocumentAsyncCommandPriv::GET_STYLE"};
  return named(names, static_cast<int32_t>(value), 13);
}

const char* to_string(PageStyleSheetPriority value) noexcept {
  static constexpr std::array<const char*, 2> names{"PageStyleSheetPriority::LOW", "PageStyleSheetPriority::HIGH"};
  return named(names, static_cast<int32_t>(value));
}

}  // namespace velinor::document
