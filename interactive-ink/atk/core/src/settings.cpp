#include "atk/core/settings.h"

#include <pthread.h>

#include <cstring>

#include "qe/text.h"
#include "velinor/engine/charset.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

namespace {

constexpr int32_t kIndentFactorProperty = 42;

struct Range {
  char32_t first, last;
};

// Per class, its inclusive code point ranges.
const std::vector<std::vector<Range>> kClasses = {
    {{0x30, 0x39}},
    {{0x0, 0x1F}, {0x7F, 0x9F}},
    {{0x4E00, 0x9FFF}, {0xFF00, 0xFF60}, {0x3000, 0x318F}, {0x3400, 0x4DBF}, {0x20000, 0x2A6DF}, {0x31A0, 0x31BF},
     {0x1100, 0x11FF}, {0xAC00, 0xD7AF}, {0x31F0, 0x31FF}, {0xD800, 0xDBFF}},
    {{0xFF01, 0xFF0F}, {0x3000, 0x303F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}},
    {{0x4E00, 0x9FFF}, {0xFF00, 0xFF60}, {0x3000, 0x312F}, {0x3400, 0x4DBF}, {0x20000, 0x2A6DF}, {0x31A0, 0x31BF},
     {0x31F0, 0x31FF}, {0xD800, 0xDBFF}},
    {{0x4E00, 0x9FFF}, {0xFF00, 0xFF60}, {0x3000, 0x303F}, {0x3400, 0x4DBF}, {0x20000, 0x2A6DF}, {0x3100, 0x312F},
     {0x31A0, 0x31BF}, {0xD800, 0xDBFF}},
    {{0x1100, 0x11FF}, {0xAC00, 0xD7AF}, {0x3130, 0x318F}},
    {{0x600, 0x6FF}, {0x750, 0x77F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFC}},
    {{0x660, 0x669}, {0x6F0, 0x6F9}},
    {{0x608, 0x60F}, {0x61B, 0x61B}, {0x61E, 0x61F}, {0x66A, 0x66D}, {0x6D4, 0x6D4}},
    {{0x41, 0x5A}, {0x61, 0x7A}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2AF}, {0x1E00, 0x1EFF}},
    {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}, {0xA1, 0xBF}, {0xD7, 0xD7}, {0xF7, 0xF7},
     {0x20A0, 0x20BE}},
    {{0x400, 0x525}},
    {{0x370, 0x3FF}},
    {{0x591, 0x5F4}},
    {{0xE00, 0xE7F}},
    {{0xE2F, 0xE2F}, {0xE46, 0xE46}, {0xE4F, 0xE4F}, {0xE5A, 0xE5B}},
    {{0xE50, 0xE59}},
    {{0x21, 0x2F}, {0x3A, 0x3F}, {0x5B, 0x60}, {0x7B, 0x7E}},
    {{0x21, 0x3F}, {0x41, 0x7E}},
    {{0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F},
     {0x3000, 0x3000}},
    {{0x2460, 0x24FF}},
    {{0x28, 0x29}, {0x3C, 0x3C}, {0x3E, 0x3E}, {0x5B, 0x5B}, {0x5D, 0x5D}, {0x7B, 0x7B}, {0x7D, 0x7D}},
    {{0x2001, 0x22FE}, {0xFF5B, 0xFF65}},
    {{0x41, 0x5A}, {0x61, 0x7A}, {0x21, 0x21}, {0x3F, 0x3F}, {0x2A, 0x39}},
    {{0x591, 0x5F4}, {0x600, 0x6FF}, {0x750, 0x77F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFC}},
    {},  // 26: outside classes 25 and 27
    {{0x20, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}, {0xA1, 0xBF}, {0x660, 0x669}, {0x6F0, 0x6F9}, {0xD7, 0xD7},
     {0xF7, 0xF7}, {0x3000, 0x3000}},
    {{0xA, 0xA}, {0xD, 0xD}},
    {{0x1F600, 0x1F64F}},
    {{0x2700, 0x27BF}},
    {{0x2600, 0x26FF}},
    {{0x1F300, 0x1F5FF}},
    {{0x1F900, 0x1F9FF}},
    {{0x1F680, 0x1F6FF}},
};

bool inClass(char32_t c, size_t type) {
  for (const Range& range : kClasses[type])
    if (c >= range.first && c <= range.last) return true;
  return false;
}

const std::vector<std::string> kSelectionStateNames = {"Idle", "Writing", "Lassoing", "Hold Preview", "Selection", "Selection Drag", "Selection Drag with Hold", "Selection Grab", "Selection Resize", "Multi-selection", "Multi-selection Drag", "Inline-selection", "Inline-selection Resize", "Lasso-inline-selection", "Cursor", "Cursor Drag", "Go Cursor or Inline-selection", "Go Inline-selection or Idle", "Go Selection or Idle", "Sub-Block-State", "Go Sub-Block-selection or Idle", "Go Sub-Block-selection or Selection", "Section Resize", "Space-management", "Table Selection", "Table Selection Extend"};
const std::vector<std::string> kSelectionEventNames = {"None", "Down", "Move", "Up", "Abort", "Tap", "Double Tap", "Long-press", "Hold", "Swipe", "Keyboard Word", "Keyboard Action", "Keyboard Cursor", "Drag Begin", "Drag Move", "Drag End", "Drag Abort", "Select", "Lasso Down", "Lasso Move", "Lasso Up", "Delete", "Copy", "Go to", "Remove", "HasFocus", "Add Space"};
const std::vector<std::string> kSelectionDataTypeNames = {"None", "Capture", "Keyboard Word", "Keyboard Action", "Cursor Index", "Cursor Position", "Box Id", "Full Cursor Index", "MimeType", "Lasso", "History position", "Swipe gesture info", "Selection", "Add Space"};
const std::vector<std::string> kKeyboardModifierNames = {"None", "Shift", "Control", "Alt", "System", "All"};
const std::vector<std::string> kKeyboardActionNames = {"Backspace", "BackspaceWord", "Enter", "Escape", "Delete", "Up", "Down", "Left", "Right", "Home", "End", "Bold", "Close", "UnsetCursor", "SelectWordAtCursor", "StartDictationSession", "EndDictationSession", "StartCompositionSession", "EndCompositionSession", "Tabulation", "Highlight"};

template <typename E>
std::ostream& print(std::ostream& stream, E value, const std::vector<std::string>& names) {
  const auto index = static_cast<int32_t>(value);
  if (index >= 0 && static_cast<size_t>(index) < names.size()) return stream << names[static_cast<size_t>(index)];
  return stream << index;
}

}  // namespace

Settings& Settings::instance() {
  static Settings settings;
  return settings;
}

float Settings::indentFactor() {
  _qeReference* engine = velinor::engine::Context::raw_engine();
  unsigned char buffer[12] = {};
  if (!qeGetTypeProperty(engine, QE_TextStructure, kIndentFactorProperty, buffer, sizeof buffer))
    throw velinor::engine::EngineError(qeGetError(engine));
  float factor;
  std::memcpy(&factor, buffer, sizeof factor);
  return factor;
}

void setThreadName(const char* name) {
  char shortened[16] = {};
  std::strncpy(shortened, name, 15);
  (void)pthread_setname_np(pthread_self(), shortened);
}

bool utf8_class(char32_t c, CharacterType type) {
  const auto index = static_cast<size_t>(type);
  if (static_cast<int32_t>(type) < 0 || index >= kClasses.size()) return false;
  if (type == CharacterType::NEITHER_SEPARATOR_NOR_RIGHT_TO_LEFT) return !inClass(c, 25) && !inClass(c, 27);
  return inClass(c, index);
}

std::wstring utf8_to_wstring(const std::string& utf8) {
  _qeReference* engine = velinor::engine::Context::raw_engine();
  const auto* charsets = static_cast<const QeICharsetPriv*>(qeGetInterface(engine, QE_ICharsetPriv));
  if (!charsets || !charsets->convert) return {};
  const velinor::engine::Charset from("UTF-8"), to("UTF-16LE");
  const _qeString input{utf8.data(), static_cast<int32_t>(utf8.size())};
  _qeString output{nullptr, 0};
  const int32_t measured = charsets->convert(engine, from.reference(), &input, to.reference(), &output);
  if (output.byteCount <= 0 || !measured) return {};
  std::string bytes(static_cast<size_t>(output.byteCount), '\0');
  output = _qeString{bytes.data(), static_cast<int32_t>(bytes.size())};
  if (!charsets->convert(engine, from.reference(), &input, to.reference(), &output)) return {};
  std::wstring wide;
  for (size_t i = 0; i + 1 < bytes.size() && i + 1 < static_cast<size_t>(output.byteCount); i += 2)
    wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return wide;
}

std::vector<velinor::engine::HistoryCommitInfo> getUndoInfo(const velinor::engine::HistoryManager& history) {
  const velinor::engine::IHistoryManagerPriv priv(history);
  const int32_t count = priv.getUndoInfo_(nullptr, 0).get();
  std::vector<velinor::engine::HistoryCommitInfo> infos(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) priv.getUndoInfo_(infos.data(), count).get();
  return infos;
}

std::ostream& operator<<(std::ostream& s, const SelectionState& v) { return print(s, v, kSelectionStateNames); }
std::ostream& operator<<(std::ostream& s, const SelectionEvent& v) { return print(s, v, kSelectionEventNames); }
std::ostream& operator<<(std::ostream& s, const SelectionDataType& v) {
  return print(s, v, kSelectionDataTypeNames);
}
std::ostream& operator<<(std::ostream& s, const KeyboardModifier& v) { return print(s, v, kKeyboardModifierNames); }
std::ostream& operator<<(std::ostream& s, const KeyboardAction& v) { return print(s, v, kKeyboardActionNames); }

}  // namespace atk::core
