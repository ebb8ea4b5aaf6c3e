// Process-wide switches of the kit, and small stateless utilities: thread names, character classes, UTF-8 to
// wide strings through the engine, the undo stack of a history manager, and printers of the selection
// state machine's and the keyboard's enumerations.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "velinor/engine/history.h"

namespace atk::core {

class Settings {
 public:
  static Settings& instance();

  void enableGestureNN(bool on) { gestureNN_ = on; }
  bool isGestureNNEnabled() const { return gestureNN_; }
  void enableEventLogger(bool on) { eventLogger_ = on; }
  bool isEventLoggerEnabled() const { return eventLogger_; }
  void enableFontCaching(bool on) { fontCaching_ = on; }
  bool isFontCachingEnabled() const { return fontCaching_; }
  void enableFreeformTypeset(bool on) { freeformTypeset_ = on; }
  bool isFreeformTypesetEnabled() const { return freeformTypeset_; }
  void setAssertOnError(bool on) { assertOnError_ = on; }
  bool assertOnError() const { return assertOnError_; }
  // The indent factor of structured text, from the engine; throws its EngineError when refused.
  static float indentFactor();

  Settings() = default;

 private:
  bool gestureNN_ = false;
  bool eventLogger_ = false;
  bool fontCaching_ = false;
  bool freeformTypeset_ = false;
  bool assertOnError_ = true;
};

// Names the calling thread with at most the first 15 characters.
void setThreadName(const char* name);

enum class CharacterType : int32_t {
  ASCII_DIGITS = 0,
  CONTROL = 1,
  EAST_ASIAN = 2,
  FULL_WIDTH_AND_CJK_PUNCTUATION = 3,
  CHINESE_AND_JAPANESE = 4,
  CHINESE = 5,
  KOREAN = 6,
  ARABIC_LETTERS = 7,
  ARABIC_DIGITS = 8,
  ARABIC_PUNCTUATION = 9,
  LATIN_LETTERS = 10,
  LATIN_PUNCTUATION_AND_SYMBOLS = 11,
  CYRILLIC = 12,
  GREEK = 13,
  HEBREW = 14,
  THAI = 15,
  THAI_PUNCTUATION = 16,
  THAI_DIGITS = 17,
  ASCII_PUNCTUATION = 18,
  ASCII_GRAPHIC_BUT_AT = 19,
  SPACES = 20,
  ENCLOSED_ALPHANUMERICS = 21,
  BRACKETS = 22,
  GENERAL_PUNCTUATION_AND_OPERATORS = 23,
  LATIN_LETTERS_DIGITS_AND_SIGNS = 24,
  RIGHT_TO_LEFT = 25,
  NEITHER_SEPARATOR_NOR_RIGHT_TO_LEFT = 26,
  SEPARATORS = 27,
  LINE_ENDINGS = 28,
  EMOTICONS = 29,
  DINGBATS = 30,
  MISCELLANEOUS_SYMBOLS = 31,
  SYMBOLS_AND_PICTOGRAPHS = 32,
  SUPPLEMENTAL_SYMBOLS_AND_PICTOGRAPHS = 33,
  TRANSPORT_AND_MAP_SYMBOLS = 34,
};

bool utf8_class(char32_t codePoint, CharacterType type);
// One wide character per UTF-16 code unit; empty when the engine converts nothing.
std::wstring utf8_to_wstring(const std::string& utf8);
// The undo entries of the history; throws the EngineError of a refused read.
std::vector<velinor::engine::HistoryCommitInfo> getUndoInfo(const velinor::engine::HistoryManager& history);

// The selection state machine's and the keyboard's enumerations, by index.
enum class SelectionState : int32_t {
  Idle = 0,
  Writing = 1,
  Lassoing = 2,
  HoldPreview = 3,
  Selection = 4,
  SelectionDrag = 5,
  SelectionDragWithHold = 6,
  SelectionGrab = 7,
  SelectionResize = 8,
  MultiSelection = 9,
  MultiSelectionDrag = 10,
  InlineSelection = 11,
  InlineSelectionResize = 12,
  LassoInlineSelection = 13,
  Cursor = 14,
  CursorDrag = 15,
  GoCursorOrInlineSelection = 16,
  GoInlineSelectionOrIdle = 17,
  GoSelectionOrIdle = 18,
  SubBlockState = 19,
  GoSubBlockSelectionOrIdle = 20,
  GoSubBlockSelectionOrSelection = 21,
  SectionResize = 22,
  SpaceManagement = 23,
  TableSelection = 24,
  TableSelectionExtend = 25,
};
enum class SelectionEvent : int32_t {
  None = 0,
  Down = 1,
  Move = 2,
  Up = 3,
  Abort = 4,
  Tap = 5,
  DoubleTap = 6,
  LongPress = 7,
  Hold = 8,
  Swipe = 9,
  KeyboardWord = 10,
  KeyboardAction = 11,
  KeyboardCursor = 12,
  DragBegin = 13,
  DragMove = 14,
  DragEnd = 15,
  DragAbort = 16,
  Select = 17,
  LassoDown = 18,
  LassoMove = 19,
  LassoUp = 20,
  Delete = 21,
  Copy = 22,
  GoTo = 23,
  Remove = 24,
  HasFocus = 25,
  AddSpace = 26,
};
enum class SelectionDataType : int32_t {
  None = 0,
  Capture = 1,
  KeyboardWord = 2,
  KeyboardAction = 3,
  CursorIndex = 4,
  CursorPosition = 5,
  BoxId = 6,
  FullCursorIndex = 7,
  MimeType = 8,
  Lasso = 9,
  HistoryPosition = 10,
  SwipeGestureInfo = 11,
  Selection = 12,
  AddSpace = 13,
};
enum class KeyboardModifier : int32_t {
  None = 0,
  Shift = 1,
  Control = 2,
  Alt = 3,
  System = 4,
  All = 5,
};
enum class KeyboardAction : int32_t {
  Backspace = 0,
  BackspaceWord = 1,
  Enter = 2,
  Escape = 3,
  Delete = 4,
  Up = 5,
  Down = 6,
  Left = 7,
  Right = 8,
  Home = 9,
  End = 10,
  Bold = 11,
  Close = 12,
  UnsetCursor = 13,
  SelectWordAtCursor = 14,
  StartDictationSession = 15,
  EndDictationSession = 16,
  StartCompositionSession = 17,
  EndCompositionSession = 18,
  Tabulation = 19,
  Highlight = 20,
};
// A value past its table prints as its number.
std::ostream& operator<<(std::ostream& stream, const SelectionState& value);
std::ostream& operator<<(std::ostream& stream, const SelectionEvent& value);
std::ostream& operator<<(std::ostream& stream, const SelectionDataType& value);
std::ostream& operator<<(std::ostream& stream, const KeyboardModifier& value);
std::ostream& operator<<(std::ostream& stream, const KeyboardAction& value);

}  // namespace atk::core
