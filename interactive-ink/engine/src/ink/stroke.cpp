#include "velinor/ink/stroke.h"

#include "../detail.h"
#include "velinor/engine/binding.h"

namespace velinor::ink {

using namespace velinor::engine;

namespace {

InterfaceSlot<QeZOreStrokeFormatApi> formatApi{QE_ZOreStrokeFormat};
InterfaceSlot<QeZOreStrokeFormatBuilderApi> formatBuilderApi{QE_ZOreStrokeFormatBuilder};
InterfaceSlot<QeZOreStrokeApi> strokeApi{QE_ZOreStroke};
InterfaceSlot<QeZOreStrokeBuilderApi> strokeBuilderApi{QE_ZOreStrokeBuilder};

_qeReference* const kDefaultCharset = nullptr;

}  // namespace

// ---- Formats

Expected<int> ZOreStrokeFormat::getChannelCount_() const {
  return call<Count<int>>(formatApi, "getChannelCount_", &QeZOreStrokeFormatApi::getChannelCount, reference());
}
Expected<std::string> ZOreStrokeFormat::getChannelNameAt_(int index) const {
  return call_text(formatApi, "getChannelNameAt_", &QeZOreStrokeFormatApi::getChannelNameAt, reference(), index,
                   kDefaultCharset);
}
Expected<std::string> ZOreStrokeFormat::getChannelUnitAt_(int index) const {
  return call_text(formatApi, "getChannelUnitAt_", &QeZOreStrokeFormatApi::getChannelUnitAt, reference(), index,
                   kDefaultCharset);
}
Expected<float> ZOreStrokeFormat::getChannelQuantizationAt_(int index) const {
  return call_out<float>(formatApi, "getChannelQuantizationAt_", &QeZOreStrokeFormatApi::getChannelQuantizationAt,
                         reference(), index);
}
Expected<float> ZOreStrokeFormat::getChannelMinAt_(int index) const {
  return call_out<float>(formatApi, "getChannelMinAt_", &QeZOreStrokeFormatApi::getChannelMinAt, reference(), index);
}
Expected<float> ZOreStrokeFormat::getChannelMaxAt_(int index) const {
  return call_out<float>(formatApi, "getChannelMaxAt_", &QeZOreStrokeFormatApi::getChannelMaxAt, reference(), index);
}
Expected<float> ZOreStrokeFormat::getSampleRate_() const {
  return call<Measure>(formatApi, "getSampleRate_", &QeZOreStrokeFormatApi::getSampleRate, reference());
}
Expected<bool> ZOreStrokeFormat::isSampleRateUniform_() const {
  return call<Truth>(formatApi, "isSampleRateUniform_", &QeZOreStrokeFormatApi::isSampleRateUniform, reference());
}
Expected<int> ZOreStrokeFormat::lookupChannel_(const std::string& name) const {
  const _qeString record = detail::engine_text(name);
  return call<ValueOrNone<int>>(formatApi, "lookupChannel_", &QeZOreStrokeFormatApi::lookupChannel, reference(),
                                kDefaultCharset, &record);
}

InkStrokeFormatBuilder::InkStrokeFormatBuilder()
    : ZOreStrokeFormat(adopt_reference, create_object("InkStrokeFormatBuilder", QE_InkStrokeFormatBuilder)) {}

Expected<void> InkStrokeFormatBuilder::clear_() const {
  return call<Action>(formatBuilderApi, "clear_", &QeZOreStrokeFormatBuilderApi::clear, reference());
}
Expected<void> InkStrokeFormatBuilder::addChannel_(const std::string& name) const {
  const _qeString record = detail::engine_text(name);
  return call<Action>(formatBuilderApi, "addChannel_", &QeZOreStrokeFormatBuilderApi::addChannel, reference(),
                      kDefaultCharset, &record);
}
Expected<void> InkStrokeFormatBuilder::setChannelUnit_(const std::string& name, const std::string& unit) const {
  const _qeString nameRecord = detail::engine_text(name);
  const _qeString unitRecord = detail::engine_text(unit);
  return call<Action>(formatBuilderApi, "setChannelUnit_", &QeZOreStrokeFormatBuilderApi::setChannelUnit,
                      reference(), kDefaultCharset, &nameRecord, &unitRecord);
}
Expected<void> InkStrokeFormatBuilder::setChannelQuantization_(const std::string& name, float quantization) const {
  const _qeString record = detail::engine_text(name);
  return call<Action>(formatBuilderApi, "setChannelQuantization_",
                      &QeZOreStrokeFormatBuilderApi::setChannelQuantization, reference(), kDefaultCharset, &record,
                      quantization);
}
Expected<void> InkStrokeFormatBuilder::setChannelMin_(const std::string& name, float min) const {
  const _qeString record = detail::engine_text(name);
  return call<Action>(formatBuilderApi, "setChannelMin_", &QeZOreStrokeFormatBuilderApi::setChannelMin, reference(),
                      kDefaultCharset, &record, min);
}
Expected<void> InkStrokeFormatBuilder::setChannelMax_(const std::string& name, float max) const {
  const _qeString record = detail::engine_text(name);
  return call<Action>(formatBuilderApi, "setChannelMax_", &QeZOreStrokeFormatBuilderApi::setChannelMax, reference(),
                      kDefaultCharset, &record, max);
}
Expected<void> InkStrokeFormatBuilder::setSampleRate_(float sampleRate, bool uniform) const {
  return call<Action>(formatBuilderApi, "setSampleRate_", &QeZOreStrokeFormatBuilderApi::setSampleRate, reference(),
                      sampleRate, uniform);
}
Expected<InkStrokeFormat> InkStrokeFormatBuilder::createStrokeFormat_() const {
  return call<Created<InkStrokeFormat>>(formatBuilderApi, "createStrokeFormat_",
                                        &QeZOreStrokeFormatBuilderApi::createStrokeFormat, reference());
}
// The entry reads a charset where the builder might be expected: the default one is passed.
Expected<InkStrokeFormat> InkStrokeFormatBuilder::parseStrokeFormat_(const std::string& text) const {
  const _qeString record = detail::engine_text(text);
  return call<Created<InkStrokeFormat>>(formatBuilderApi, "parseStrokeFormat_",
                                        &QeZOreStrokeFormatBuilderApi::parseStrokeFormat, kDefaultCharset, &record);
}

// ---- Strokes

Expected<InkStrokeFormat> ZOreStroke::getFormat_() const {
  return call<Created<InkStrokeFormat>>(strokeApi, "getFormat_", &QeZOreStrokeApi::getFormat, reference());
}
Expected<long long> ZOreStroke::getTimestamp_() const {
  return call<ValueOrNone<long long>>(strokeApi, "getTimestamp_", &QeZOreStrokeApi::getTimestamp, reference());
}
Expected<bool> ZOreStroke::isFirstPointIncluded_() const {
  return call<Truth>(strokeApi, "isFirstPointIncluded_", &QeZOreStrokeApi::isFirstPointIncluded, reference());
}
Expected<bool> ZOreStroke::isLastPointIncluded_() const {
  return call<Truth>(strokeApi, "isLastPointIncluded_", &QeZOreStrokeApi::isLastPointIncluded, reference());
}
Expected<bool> ZOreStroke::isFirstPointPenDown_() const {
  return call<Truth>(strokeApi, "isFirstPointPenDown_", &QeZOreStrokeApi::isFirstPointPenDown, reference());
}
Expected<bool> ZOreStroke::isLastPointPenUp_() const {
  return call<Truth>(strokeApi, "isLastPointPenUp_", &QeZOreStrokeApi::isLastPointPenUp, reference());
}
Expected<int> ZOreStroke::getSampleCount_() const {
  return call<Count<int>>(strokeApi, "getSampleCount_", &QeZOreStrokeApi::getSampleCount, reference());
}
Expected<bool> ZOreStroke::isPointArrayCompatible_() const {
  return call<Truth>(strokeApi, "isPointArrayCompatible_", &QeZOreStrokeApi::isPointArrayCompatible, reference());
}
Expected<const Point*> ZOreStroke::getPointArray_() const {
  return call<Held<const Point*>>(strokeApi, "getPointArray_", &QeZOreStrokeApi::getPointArray, reference());
}
Expected<void> ZOreStroke::getPoints_(int start, int count, Point* points) const {
  return call<Action>(strokeApi, "getPoints_", &QeZOreStrokeApi::getPoints, reference(), start, count, points);
}
Expected<bool> ZOreStroke::isFloatArrayCompatible_(int channel) const {
  return call<Truth>(strokeApi, "isFloatArrayCompatible_", &QeZOreStrokeApi::isFloatArrayCompatible, reference(),
                     channel);
}
Expected<const float*> ZOreStroke::getFloatArray_(int channel) const {
  return call<Held<const float*>>(strokeApi, "getFloatArray_", &QeZOreStrokeApi::getFloatArray, reference(),
                                     channel);
}
Expected<void> ZOreStroke::getValuesAsFloat_(int channel, int start, int count, float* values,
                                             unsigned int stride) const {
  return call<Action>(strokeApi, "getValuesAsFloat_", &QeZOreStrokeApi::getValuesAsFloat, reference(), channel,
                      start, count, values, stride);
}
Expected<bool> ZOreStroke::isInt32ArrayCompatible_(int channel) const {
  return call<Truth>(strokeApi, "isInt32ArrayCompatible_", &QeZOreStrokeApi::isInt32ArrayCompatible, reference(),
                     channel);
}
Expected<const int*> ZOreStroke::getInt32Array_(int channel) const {
  return call<Held<const int*>>(strokeApi, "getInt32Array_", &QeZOreStrokeApi::getInt32Array, reference(),
                                   channel);
}
Expected<void> ZOreStroke::getValuesAsInt32_(int channel, int start, int count, int* values,
                                             unsigned int stride) const {
  return call<Action>(strokeApi, "getValuesAsInt32_", &QeZOreStrokeApi::getValuesAsInt32, reference(), channel,
                      start, count, values, stride);
}
Expected<bool> ZOreStroke::isInt64ArrayCompatible_(int channel) const {
  return call<Truth>(strokeApi, "isInt64ArrayCompatible_", &QeZOreStrokeApi::isInt64ArrayCompatible, reference(),
                     channel);
}
Expected<const long long*> ZOreStroke::getInt64Array_(int channel) const {
  Expected<const int64_t*> array = call<Held<const int64_t*>>(strokeApi, "getInt64Array_",
                                                                 &QeZOreStrokeApi::getInt64Array, reference(), channel);
  if (!array.valid) return Expected<const long long*>::fromErrorCode(array.engineError);
  static_assert(sizeof(long long) == sizeof(int64_t));
  return success<const long long*>(reinterpret_cast<const long long*>(array.value));
}
Expected<void> ZOreStroke::getValuesAsInt64_(int channel, int start, int count, long long* values,
                                             unsigned int stride) const {
  return call<Action>(strokeApi, "getValuesAsInt64_", &QeZOreStrokeApi::getValuesAsInt64, reference(), channel,
                      start, count, reinterpret_cast<int64_t*>(values), stride);
}

Expected<InkStroke> ZOreStrokePriv::copy_() const {
  return call<Created<InkStroke>>(strokeApi, "copy_", &QeZOreStrokeApi::copy, reference());
}
Expected<Transform> ZOreStrokePriv::getTransform_() const {
  Transform transform{};
  Expected<void> done = call<Action>(strokeApi, "getTransform_", &QeZOreStrokeApi::getTransform, reference(),
                                     &transform.a);
  if (!done.valid) return Expected<Transform>::fromErrorCode(done.engineError);
  return success<Transform>(transform);
}

// ---- Builders

InkStrokeBuilder::InkStrokeBuilder(const InkStrokeFormat& format)
    : ZOreStrokeBuilder(adopt_reference, create_object("InkStrokeBuilder", QE_InkStrokeBuilder,
                                                       QeInkStrokeBuilderParameters{format.reference()})) {}
InkStrokeBuilder::InkStrokeBuilder(const std::string& formatText)
    : ZOreStrokeBuilder(adopt_reference,
                        create_object("InkStrokeBuilder", QE_InkStrokeBuilder,
                                      QeInkStrokeBuilderTextParameters{nullptr, formatText.data(),
                                                                       static_cast<int32_t>(formatText.size())})) {}

Expected<void> ZOreStrokeBuilder::clear_() const {
  return call<Action>(strokeBuilderApi, "clear_", &QeZOreStrokeBuilderApi::clear, reference());
}
Expected<void> ZOreStrokeBuilder::addSample_(const char* signature, ...) const {
  va_list values;
  va_start(values, signature);
  Expected<void> done = addSampleV_(signature, values);
  va_end(values);
  return done;
}
Expected<void> ZOreStrokeBuilder::addSampleV_(const char* signature, va_list values) const {
  return call<Action>(strokeBuilderApi, "addSampleV_", &QeZOreStrokeBuilderApi::addSample, reference(), signature,
                      values);
}
Expected<void> ZOreStrokeBuilder::addSampleA_f_(const float* values, int count) const {
  return call<Action>(strokeBuilderApi, "addSampleA_f_", &QeZOreStrokeBuilderApi::addSampleA_f, reference(), values,
                      count);
}
Expected<InkStroke> ZOreStrokeBuilder::createStroke_() const {
  return call<Created<InkStroke>>(strokeBuilderApi, "createStroke_", &QeZOreStrokeBuilderApi::createStroke,
                                  reference());
}
void ZOreStrokeBuilder::addSample(const char* signature, ...) const {
  va_list values;
  va_start(values, signature);
  Expected<void> done = addSampleV_(signature, values);
  va_end(values);
  done.get();
}

Expected<void> ZOreStrokeBuilderPriv::addSampleXY_(float x, float y) const {
  return call<Action>(strokeBuilderApi, "addSampleXY_", &QeZOreStrokeBuilderApi::addSampleXY, reference(), x, y);
}
Expected<void> ZOreStrokeBuilderPriv::addSampleXYT_(float x, float y, long long t) const {
  return call<Action>(strokeBuilderApi, "addSampleXYT_", &QeZOreStrokeBuilderApi::addSampleXYT, reference(), x, y,
                      static_cast<int64_t>(t));
}
Expected<void> ZOreStrokeBuilderPriv::addSampleXYFT_(float x, float y, float f, long long t) const {
  return call<Action>(strokeBuilderApi, "addSampleXYFT_", &QeZOreStrokeBuilderApi::addSampleXYFT, reference(), x, y,
                      f, static_cast<int64_t>(t));
}
Expected<Extent> ZOreStrokeBuilderPriv::getDifferentialExtent_() const {
  return call_out<Extent>(strokeBuilderApi, "getDifferentialExtent_", &QeZOreStrokeBuilderApi::getDifferentialExtent,
                          reference());
}

}  // namespace velinor::ink
