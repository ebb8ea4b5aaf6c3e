// Where a page's ink came from, kept as tags of the page's own ink: keyboard or external input, the author
// (with the author id as data) and the writing position. Nothing is stored anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "atk/core/model/layout.h"
#include "atk/core/model/selection.h"

class DataCollect {
 public:
  static const std::string INPUT_KEYBOARD;                // "keyboard-input"
  static const std::string INPUT_EXTERNAL;                // "external-input"
  static const std::string AUTHOR_TAG;                    // "author"
  static const std::string WRITING_POSITION;              // "writing-position"
  static const std::string WRITING_POSITION_UNDEFINED;    // "writing-position-undefined"
  static const std::string WRITING_POSITION_TOP_LEFT;     // "writing-position-top-left"
  static const std::string WRITING_POSITION_TOP_RIGHT;    // "writing-position-top-right"
  static const std::string WRITING_POSITION_MIDDLE_LEFT;  // "writing-position-middle-left"
  static const std::string WRITING_POSITION_MIDDLE_RIGHT; // "writing-position-middle-right"
  static const std::string WRITING_POSITION_BOTTOM_LEFT;  // "writing-position-bottom-left"
  static const std::string WRITING_POSITION_BOTTOM_RIGHT; // "writing-position-bottom-right"

  explicit DataCollect(const atk::core::Page& page);
  virtual ~DataCollect() = default;

  // The page's first "keyboard-input" and "external-input" tags, where it has them.
  void initTags();
  std::string author() const { return mAuthor; }
  // The stored id of one of the four known names; -1 for any other.
  int64_t tagIdFromTag(const std::string& tag) const;
  // A new author or position without a tag on the page resets its id, so the next update makes its own tag.
  void setAuthor(const std::string& author);
  void setWritingPosition(const std::string& position);
  // Each named tag grows by the selection, made (again) when the page has none; an empty selection does nothing.
  void update(const std::vector<std::string>& tags, atk::core::Selection selection);

 private:
  int64_t* storedId(const std::string& tag);

  atk::core::Layout mLayout;
  int64_t mKeyboardInputTagId = -1;
  int64_t mExternalInputTagId = -1;
  int64_t mAuthorTagId = -1;
  int64_t mWritingPositionTagId = -1;
  std::string mAuthor;
  std::string mWritingPosition;
};
