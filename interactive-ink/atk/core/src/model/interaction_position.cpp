#include "atk/core/model/interaction_position.h"

#include <chrono>
#include <ostream>
#include <sstream>

namespace atk::core {

InteractionPosition::InteractionPosition(PositionState state, const std::string& parentBoxId,
                                         const std::string& boxId, int value)
    : mState(state), mBoxId(boxId), mParentBoxId(parentBoxId),
      mValue(state == InsideText || state == OutOfText || state == EmptyPage ? value : 0) {}

InteractionPosition::InteractionPosition(PositionState state, const std::string& parentBoxId, const Point& relativePos)
    : mState(state), mParentBoxId(parentBoxId), mRelativePos(relativePos) {}

std::ostream& operator<<(std::ostream& stream, const InteractionPosition& position) {
  switch (position.state()) {
    case InteractionPosition::InsideText:
      return stream << "[State:InsideText|Box:" << position.boxId() << "|Grapheme:" << position.graphemeIndex() << "]";
    case InteractionPosition::OutOfText:
      return stream << "[State:OutOfText|Box:" << position.boxId() << "|Step:" << position.cursorStep() << "]";
    case InteractionPosition::EmptyPage:
      return stream << "[State:EmptyPage|Line:" << position.line() << "]";
    default:
      return stream << "[State:Unset]";
  }
}

void TextContentFieldFactory::setDefaultLanguage(const std::string& bundle, const std::string& extendedConfiguration) {
  mBundle = bundle;
  mExtendedConfiguration = extendedConfiguration;
}

std::string TextContentFieldFactory::generateContentFieldName(const Content& content, const std::string& prefix) {
  return generateContentFieldName(content, prefix, std::chrono::system_clock::now().time_since_epoch().count());
}

std::string TextContentFieldFactory::generateContentFieldName(const Content& content, const std::string& prefix,
                                                              int64_t t) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << t;
  std::string name = prefix + stream.str();
  for (int64_t i = 0; content.hasContentField(name); ++i) {
    stream.clear();
    stream << t + i;
    name = prefix + stream.str();
  }
  return name;
}

}  // namespace atk::core
