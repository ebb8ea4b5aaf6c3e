// Recognition inputs: what the kit hands the recognizers, and the consumers that read them.
#pragma once

#include <cstdint>
#include <string>

#include "qe/input.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

enum class InputUnitType : int32_t {
  CHAR = QE_INPUT_UNIT_CHAR,
  WORD = QE_INPUT_UNIT_WORD,
  SINGLE_LINE_TEXT = QE_INPUT_UNIT_SINGLE_LINE_TEXT,
  MULTI_LINE_TEXT = QE_INPUT_UNIT_MULTI_LINE_TEXT,
};

const char* to_string(InputUnitType type);

// Candidate labels of one character, with scores.
class InputCharacter : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  InputCharacter();

  Expected<void> clear_() const;
  Expected<void> addAlternate_(const std::string& label, float score) const;
};

class IInputCharacterPriv : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IInputCharacterPriv() noexcept = default;
  explicit IInputCharacterPriv(const ManagedObject& object) : ManagedObject(object) {}

  Expected<void> addAlternate2_(const std::string& label, float score) const;
};

// Candidate labels of a whole string, with scores.
class InputString : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  InputString();

  Expected<void> clear_() const;
  Expected<void> addAlternate_(const std::string& label, float score) const;
};

// Any input; `clear_(true)` also forgets its settings.
class Input : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  Input() noexcept = default;

  Expected<void> clear_(bool all) const;
};

class IInput : public Input {
 public:
  using Input::Input;
  IInput() noexcept = default;
  explicit IInput(const ManagedObject& object) : Input(adopt_reference, acquire_reference(object.reference())) {}
};

// An input of units (characters, words, lines) that hold strings.
class StructuredInput : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  StructuredInput() noexcept = default;

  Expected<void> clear_(bool all) const;
  Expected<void> startInputUnit_(InputUnitType type) const;
  Expected<void> endInputUnit_(InputUnitType type) const;
  Expected<void> addString_(const std::string& text) const;
};

class IStructuredInput : public StructuredInput {
 public:
  using StructuredInput::StructuredInput;
  IStructuredInput() noexcept = default;
  explicit IStructuredInput(const ManagedObject& object)
      : StructuredInput(adopt_reference, acquire_reference(object.reference())) {}
};

// A structured input that also holds strokes and characters in float coordinates, with guides.
class FloatStructuredInput : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  FloatStructuredInput();

  Expected<void> clear_(bool all) const;
  Expected<void> startInputUnit_(InputUnitType type) const;
  Expected<void> endInputUnit_(InputUnitType type) const;
  Expected<void> addString_(const std::string& text) const;
  Expected<void> setCoordinateResolution_(float resolution) const;
  Expected<void> setGuideBox_(float x, float y, float width, float height) const;
  Expected<void> setGuideLines_1_(float baseline) const;
  Expected<void> setGuideLines_2_(float baseline, float xHeight) const;
  Expected<void> setGuideLines_3_(float ascender, float xHeight, float baseline, float descender) const;
  Expected<void> setMultipleGuideLines_1_(int count, float baseline, float gap) const;
  Expected<void> setMultipleGuideLines_2_(int count, float baseline, float xHeight, float gap) const;
  Expected<void> setMultipleGuideLines_3_(int count, float ascender, float xHeight, float baseline, float descender,
                                          float gap) const;
  // Point i is at x + i * xStride bytes and y + i * yStride bytes (a stride of 0: packed floats).
  Expected<void> addStroke_(const float* x, unsigned int xStride, const float* y, unsigned int yStride,
                            int pointCount) const;
  Expected<void> addStroke2_(const float* x, unsigned int xStride, const float* y, unsigned int yStride,
                             int pointCount, int pointerId) const;
  Expected<void> addCharacter_(const InputCharacter& character, float x, float y, float width, float height) const;
  Expected<void> addString2_(const InputString& inputString) const;
};

class IFloatStructuredInput : public FloatStructuredInput {
 public:
  using FloatStructuredInput::FloatStructuredInput;
  IFloatStructuredInput() noexcept : FloatStructuredInput(adopt_reference, nullptr) {}
  explicit IFloatStructuredInput(const ManagedObject& object)
      : FloatStructuredInput(adopt_reference, acquire_reference(object.reference())) {}
};

class IFloatStructuredInputPriv : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IFloatStructuredInputPriv() noexcept = default;
  explicit IFloatStructuredInputPriv(const ManagedObject& object) : ManagedObject(object) {}

  Expected<void> addCharacter2_(const InputCharacter& character, float x, float y, float width, float height,
                                float baseline, float xHeight) const;
};

// An object that reads an input: a recognizer, for one.
class IInputConsumer : public ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IInputConsumer() noexcept = default;
  explicit IInputConsumer(const ManagedObject& object) : ManagedObject(object) {}

  Expected<void> clear_(bool all) const;
  Expected<void> setSource_(const ManagedObject& source) const;
  // A valid null handle when the consumer has no source.
  Expected<EngineObject> getSource_() const;
};

}  // namespace velinor::engine
