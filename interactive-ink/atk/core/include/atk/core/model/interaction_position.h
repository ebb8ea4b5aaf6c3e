// Where a text interaction takes place, and the factory of text content fields and their unique names.
#pragma once

#include <iosfwd>
#include <string>

#include "atk/core/geometry.h"
#include "atk/core/model/content.h"

namespace atk::core {

class InteractionPosition {
 public:
  enum PositionState : int32_t { Unset = 0, InsideText = 1, Inside2DBlock = 2, OutOfText = 3, EmptyPage = 4 };

  InteractionPosition() = default;
  // The value is kept for InsideText, OutOfText and EmptyPage; 0 otherwise.
  InteractionPosition(PositionState state, const std::string& parentBoxId, const std::string& boxId, int value);
  InteractionPosition(PositionState state, const std::string& parentBoxId, const Point& relativePos);

  PositionState state() const { return mState; }
  std::string boxId() const { return mBoxId; }
  std::string parentBoxId() const { return mParentBoxId; }
  int graphemeIndex() const { return mValue; }
  int cursorStep() const { return mValue; }
  int line() const { return mValue; }
  Point relativePos() const { return mRelativePos; }
  bool wasInside2DBlock() const { return !mParentBoxId.empty() && mParentBoxId != mBoxId; }

 private:
  PositionState mState = Unset;
  std::string mBoxId;
  std::string mParentBoxId;
  // Kept apart rather than overlaid: each reading returns what was stored for it.
  int mValue = 0;
  Point mRelativePos{};
};

std::ostream& operator<<(std::ostream& stream, const InteractionPosition& position);

class TextContentFieldFactory {
 public:
  TextContentFieldFactory() = default;
  virtual ~TextContentFieldFactory() = default;

  void setDefaultLanguage(const std::string& bundle, const std::string& extendedConfiguration);
  const std::string& bundle() const { return mBundle; }
  const std::string& extendedConfiguration() const { return mExtendedConfiguration; }
  // The prefix and the clock's tick count; on a collision the count is appended again (t, t + 1, …).
  std::string generateContentFieldName(const Content& content, const std::string& prefix);
  // The same with the tick count given.
  static std::string generateContentFieldName(const Content& content, const std::string& prefix, int64_t ticks);

 private:
  std::string mBundle;
  std::string mExtendedConfiguration;
};

}  // namespace atk::core
