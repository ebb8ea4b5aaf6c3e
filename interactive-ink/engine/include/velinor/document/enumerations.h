// Enumerations of the document bindings: the engine's numbers, unchanged, and their printed names.
#pragma once

#include <cstdint>
#include <string>

namespace velinor::document {

// The commands that report through a completion callback.
enum class DocumentAsyncCommand : int32_t {
  SAVE = 0,
  SAVE_AS = 1,
  SAVE_TO_TEMP = 2,
  DISCARD_CHANGES = 3,
  GET_METADATA = 4,
  SET_METADATA = 5,
  GET_INK = 6,
  GET_LAYOUT = 7,
  GET_CONTENT = 8,
  PASTE = 9,
  ADD_OBJECT = 10,
  EXTRACT_OBJECT_TO = 11,
  IMPORT_PAGE = 12,
};

// The style-sheet commands go on from the public ones.
enum class DocumentAsyncCommandPriv : int32_t { SET_STYLE = 13, GET_STYLE = 14 };

// A page has one style sheet per priority.
enum class PageStyleSheetPriority : int32_t { LOW = 0, HIGH = 1 };

// "<Enumeration>::<VALUE>", or the one fallback text for a value without a name.
const char* to_string(DocumentAsyncCommand value) noexcept;
const char* to_string(DocumentAsyncCommandPriv value) noexcept;
const char* to_string(PageStyleSheetPriority value) noexcept;

}  // namespace velinor::document
