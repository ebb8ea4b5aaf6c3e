#include "velinor/engine/input.h"

#include "detail.h"
#include "velinor/engine/binding.h"

namespace velinor::engine {

namespace {

InterfaceSlot<QeIInput> inputApi{QE_IInput};
InterfaceSlot<QeIStructuredInput> structuredInputApi{QE_IStructuredInput};
InterfaceSlot<QeIFloatStructuredInput> floatInputApi{QE_IFloatStructuredInput};
InterfaceSlot<QeIFloatStructuredInput> floatInputPrivApi{QE_IFloatStructuredInput};
InterfaceSlot<QeIInputConsumer> inputConsumerApi{QE_IInputConsumer};
InterfaceSlot<QeIInputCharacterPriv> inputCharacterApi{QE_IInputCharacterPriv};
InterfaceSlot<QeIInputCharacterPriv> inputCharacterPrivApi{QE_IInputCharacterPriv};
InterfaceSlot<QeIInputString> inputStringApi{QE_IInputString};

int32_t unit(InputUnitType type) { return static_cast<int32_t>(type); }

// An alternate: the label with the default charset, then the score.
template <typename Table, typename Function>
Expected<void> add_alternate(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                             _qeReference* object, const std::string& label, float score) {
  const _qeString text = detail::engine_text(label);
  return call<Action>(slot, method, word, object, nullptr, &text, score);
}

// The words that 154, 159 and 160 share.
template <typename Table>
Expected<void> clear_input(InterfaceSlot<Table>& slot, _qeReference* input, bool all) {
  return call<Action>(slot, "clear_", &Table::clear, input, static_cast<int32_t>(all));
}

template <typename Table>
Expected<void> start_unit(InterfaceSlot<Table>& slot, _qeReference* input, InputUnitType type) {
  return call<Action>(slot, "startInputUnit_", &Table::startInputUnit, input, unit(type));
}

template <typename Table>
Expected<void> end_unit(InterfaceSlot<Table>& slot, _qeReference* input, InputUnitType type) {
  return call<Action>(slot, "endInputUnit_", &Table::endInputUnit, input, unit(type));
}

template <typename Table>
Expected<void> add_string(InterfaceSlot<Table>& slot, _qeReference* input, const std::string& text) {
  const _qeString record = detail::engine_text(text);
  return call<Action>(slot, "addString_", &Table::addString, input, nullptr, &record);
}

}  // namespace

const char* to_string(InputUnitType type) {
  switch (type) {
    case InputUnitType::CHAR: return "InputUnitType::CHAR";
    case InputUnitType::WORD: return "InputUnitType::WORD";
    case InputUnitType::SINGLE_LINE_TEXT: return "InputUnitType::SINGLE_LINE_TEXT";
    case InputUnitType::MULTI_LINE_TEXT: return "InputUnitType::MULTI_LINE_TEXT";
  }
  return detail::kUnnamedValue;
}

// ---- InputCharacter, InputString

InputCharacter::InputCharacter()
    : ManagedObject(adopt_reference, create_object("InputCharacter", QE_InputCharacter)) {}

Expected<void> InputCharacter::clear_() const {
  return call<Action>(inputCharacterApi, "clear_", &QeIInputCharacterPriv::clear, reference());
}

Expected<void> InputCharacter::addAlternate_(const std::string& label, float score) const {
  return add_alternate(inputCharacterApi, "addAlternate_", &QeIInputCharacterPriv::addAlternate, reference(), label,
                       score);
}

Expected<void> IInputCharacterPriv::addAlternate2_(const std::string& label, float score) const {
  return add_alternate(inputCharacterPrivApi, "addAlternate2_", &QeIInputCharacterPriv::addAlternate2, reference(),
                       label, score);
}

InputString::InputString() : ManagedObject(adopt_reference, create_object("InputString", QE_InputString)) {}

Expected<void> InputString::clear_() const {
  return call<Action>(inputStringApi, "clear_", &QeIInputString::clear, reference());
}

Expected<void> InputString::addAlternate_(const std::string& label, float score) const {
  return add_alternate(inputStringApi, "addAlternate_", &QeIInputString::addAlternate, reference(), label, score);
}

// ---- Input, StructuredInput

Expected<void> Input::clear_(bool all) const { return clear_input(inputApi, reference(), all); }

Expected<void> StructuredInput::clear_(bool all) const { return clear_input(structuredInputApi, reference(), all); }

Expected<void> StructuredInput::startInputUnit_(InputUnitType type) const {
  return start_unit(structuredInputApi, reference(), type);
}

Expected<void> StructuredInput::endInputUnit_(InputUnitType type) const {
  return end_unit(structuredInputApi, reference(), type);
}

Expected<void> StructuredInput::addString_(const std::string& text) const {
  return add_string(structuredInputApi, reference(), text);
}

// ---- FloatStructuredInput

FloatStructuredInput::FloatStructuredInput()
    : ManagedObject(adopt_reference, create_object("FloatStructuredInput", QE_FloatStructuredInput)) {}

Expected<void> FloatStructuredInput::clear_(bool all) const { return clear_input(floatInputApi, reference(), all); }

Expected<void> FloatStructuredInput::startInputUnit_(InputUnitType type) const {
  return start_unit(floatInputApi, reference(), type);
}

Expected<void> FloatStructuredInput::endInputUnit_(InputUnitType type) const {
  return end_unit(floatInputApi, reference(), type);
}

Expected<void> FloatStructuredInput::addString_(const std::string& text) const {
  return add_string(floatInputApi, reference(), text);
}

Expected<void> FloatStructuredInput::setCoordinateResolution_(float resolution) const {
  return call<Action>(floatInputApi, "setCoordinateResolution_", &QeIFloatStructuredInput::setCoordinateResolution,
                      reference(), resolution);
}

Expected<void> FloatStructuredInput::setGuideBox_(float x, float y, float width, float height) const {
  return call<Action>(floatInputApi, "setGuideBox_", &QeIFloatStructuredInput::setGuideBox, reference(), x, y, width,
                      height);
}

Expected<void> FloatStructuredInput::setGuideLines_1_(float baseline) const {
  return call<Action>(floatInputApi, "setGuideLines_1_", &QeIFloatStructuredInput::setGuideLines1, reference(),
                      baseline);
}

Expected<void> FloatStructuredInput::setGuideLines_2_(float baseline, float xHeight) const {
  return call<Action>(floatInputApi, "setGuideLines_2_", &QeIFloatStructuredInput::setGuideLines2, reference(),
                      baseline, xHeight);
}

Expected<void> FloatStructuredInput::setGuideLines_3_(float ascender, float xHeight, float baseline,
                                                      float descender) const {
  return call<Action>(floatInputApi, "setGuideLines_3_", &QeIFloatStructuredInput::setGuideLines3, reference(),
                      ascender, xHeight, baseline, descender);
}

Expected<void> FloatStructuredInput::setMultipleGuideLines_1_(int count, float baseline, float gap) const {
  return call<Action>(floatInputApi, "setMultipleGuideLines_1_", &QeIFloatStructuredInput::setMultipleGuideLines1,
                      reference(), count, baseline, gap);
}

Expected<void> FloatStructuredInput::setMultipleGuideLines_2_(int count, float baseline, float xHeight,
                                                              float gap) const {
  return call<Action>(floatInputApi, "setMultipleGuideLines_2_", &QeIFloatStructuredInput::setMultipleGuideLines2,
                      reference(), count, baseline, xHeight, gap);
}

Expected<void> FloatStructuredInput::setMultipleGuideLines_3_(int count, float ascender, float xHeight,
                                                              float baseline, float descender, float gap) const {
  return call<Action>(floatInputApi, "setMultipleGuideLines_3_", &QeIFloatStructuredInput::setMultipleGuideLines3,
                      reference(), count, ascender, xHeight, baseline, descender, gap);
}

Expected<void> FloatStructuredInput::addStroke_(const float* x, unsigned int xStride, const float* y,
                                                unsigned int yStride, int pointCount) const {
  return call<Action>(floatInputApi, "addStroke_", &QeIFloatStructuredInput::addStroke, reference(), x, xStride, y,
                      yStride, pointCount);
}

Expected<void> FloatStructuredInput::addStroke2_(const float* x, unsigned int xStride, const float* y,
                                                 unsigned int yStride, int pointCount, int pointerId) const {
  return call<Action>(floatInputApi, "addStroke2_", &QeIFloatStructuredInput::addStroke2, reference(), x, xStride, y,
                      yStride, pointCount, pointerId);
}

Expected<void> FloatStructuredInput::addCharacter_(const InputCharacter& character, float x, float y, float width,
                                                   float height) const {
  return call<Action>(floatInputApi, "addCharacter_", &QeIFloatStructuredInput::addCharacter, reference(),
                      character.reference(), x, y, width, height);
}

Expected<void> FloatStructuredInput::addString2_(const InputString& inputString) const {
  return call<Action>(floatInputApi, "addString2_", &QeIFloatStructuredInput::addString2, reference(),
                      inputString.reference());
}

Expected<void> IFloatStructuredInputPriv::addCharacter2_(const InputCharacter& character, float x, float y,
                                                         float width, float height, float baseline,
                                                         float xHeight) const {
  return call<Action>(floatInputPrivApi, "addCharacter2_", &QeIFloatStructuredInput::addCharacter2, reference(),
                      character.reference(), x, y, width, height, baseline, xHeight);
}

// ---- IInputConsumer

Expected<void> IInputConsumer::clear_(bool all) const {
  return call<Action>(inputConsumerApi, "clear_", &QeIInputConsumer::clear, reference(), static_cast<int32_t>(all));
}

Expected<void> IInputConsumer::setSource_(const ManagedObject& source) const {
  return call<Action>(inputConsumerApi, "setSource_", &QeIInputConsumer::setSource, reference(), source.reference());
}

Expected<EngineObject> IInputConsumer::getSource_() const {
  return call<Neighbour<EngineObject>>(inputConsumerApi, "getSource_", &QeIInputConsumer::getSource, reference());
}

}  // namespace velinor::engine
