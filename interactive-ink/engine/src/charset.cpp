#include "velinor/engine/charset.h"

#include "qe/text.h"
#include "velinor/engine/binding.h"

namespace velinor::engine {

namespace {

InterfaceSlot<QeICharsetPriv> charsetApi{QE_ICharsetPriv};
InterfaceSlot<QeICharsetPriv> charsetPrivApi{QE_ICharsetPriv};

// The charset's name is the parameter block; the engine reads it up to its end and is given one word as
// the block's size.
constexpr int32_t kNameBlockSize = 4;

_qeString record_of(const std::string& text, size_t size) {
  return _qeString{text.data(), static_cast<int32_t>(size)};
}

// Fills `output` through `invoke(table, engine, outputRecord)`: the output's size is the room offered,
// the engine answers the size the result needs, and a second call follows when that is more. Inputs must
// be read through records made inside `invoke` with their sizes from before: the output may be one of
// them, and resizing it moves its bytes.
template <typename Invoke>
Expected<void> fill_output(InterfaceSlot<QeICharsetPriv>& slot, const char* method, std::string& output,
                           Invoke&& invoke) {
  _qeReference* engine = Context::raw_engine();
  const QeICharsetPriv* table = slot.table(engine);
  if (!table) return Expected<void>::fromErrorCode(engine_failure(engine, method));
  const size_t offered = output.size();
  _qeString result = record_of(output, offered);
  if (!invoke(*table, engine, &result)) return Expected<void>::fromErrorCode(engine_failure(engine, method));
  const int32_t needed = result.byteCount;
  if (!detail::resize_text(output, needed)) return Expected<void>::fromErrorCode(EngineError(QE_RUNTIME_ERROR));
  if (static_cast<size_t>(needed) > offered) {
    result = record_of(output, output.size());
    if (!invoke(*table, engine, &result)) return Expected<void>::fromErrorCode(engine_failure(engine, method));
    if (!detail::resize_text(output, result.byteCount))
      return Expected<void>::fromErrorCode(EngineError(QE_RUNTIME_ERROR));
  }
  return success<void>();
}

Expected<void> map_case(const char* method, int32_t (*QeICharsetPriv::*word)(_qeReference*, _qeReference*,
                                                                            const _qeString*, const _qeString*,
                                                                            _qeString*),
                        _qeReference* charset, const std::string& first, const std::string& text,
                        std::string& output) {
  const size_t firstSize = first.size();
  const size_t textSize = text.size();
  return fill_output(charsetPrivApi, method, output,
                     [&](const QeICharsetPriv& table, _qeReference* engine, _qeString* result) {
                       const _qeString firstRecord = record_of(first, firstSize);
                       const _qeString textRecord = record_of(text, textSize);
                       return (table.*word)(engine, charset, &firstRecord, &textRecord, result);
                     });
}

}  // namespace

Charset::Charset(const char* name)
    : ManagedObject(adopt_reference, create_object("Charset", QE_Charset, name, kNameBlockSize)) {}

Expected<int> Charset::getDefaultCharacter_() const {
  return call<Count<int>>(charsetApi, "getDefaultCharacter_", &QeICharsetPriv::getDefaultCharacter, reference());
}

Expected<void> Charset::setDefaultCharacter_(int character) const {
  return call<Action>(charsetApi, "setDefaultCharacter_", &QeICharsetPriv::setDefaultCharacter, reference(),
                      character);
}

Expected<void> Charset::convert_(const std::string& input, std::string& output) const {
  const size_t inputSize = input.size();
  return fill_output(charsetApi, "convert_", output,
                     [&](const QeICharsetPriv& table, _qeReference* engine, _qeString* result) {
                       const _qeString inputRecord = record_of(input, inputSize);
                       return table.convert(engine, reference(), &inputRecord, nullptr, result);
                     });
}

Expected<int> ICharsetPriv::getGraphemeClusterBoundaries_(const std::string& text, unsigned int* boundaries,
                                                          int capacity) const {
  const _qeString textRecord = record_of(text, text.size());
  return call<Count<int>>(charsetPrivApi, "getGraphemeClusterBoundaries_",
                          &QeICharsetPriv::getGraphemeClusterBoundaries, reference(), &textRecord, boundaries,
                          capacity);
}

Expected<void> ICharsetPriv::toUppercase_(const std::string& first, const std::string& text,
                                          std::string& output) const {
  return map_case("toUppercase_", &QeICharsetPriv::toUppercase, reference(), first, text, output);
}

Expected<void> ICharsetPriv::toLowercase_(const std::string& first, const std::string& text,
                                          std::string& output) const {
  return map_case("toLowercase_", &QeICharsetPriv::toLowercase, reference(), first, text, output);
}

}  // namespace velinor::engine
