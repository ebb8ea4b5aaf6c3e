// Stroke formats, strokes and stroke builders of the ink module.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/ink/geometry.h"

namespace velinor::ink {

// Reads of a format's channels (interface 3122): formats and format builders alike.
class ZOreStrokeFormat : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreStrokeFormat() noexcept = default;
  explicit ZOreStrokeFormat(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<int> getChannelCount_() const;
  engine::Expected<std::string> getChannelNameAt_(int index) const;
  engine::Expected<std::string> getChannelUnitAt_(int index) const;
  engine::Expected<float> getChannelQuantizationAt_(int index) const;
  engine::Expected<float> getChannelMinAt_(int index) const;
  engine::Expected<float> getChannelMaxAt_(int index) const;
  engine::Expected<float> getSampleRate_() const;
  engine::Expected<bool> isSampleRateUniform_() const;
  // -1 is the valid answer that no channel has that name.
  engine::Expected<int> lookupChannel_(const std::string& name) const;
};

class InkStrokeFormat : public ZOreStrokeFormat {
 public:
  using ZOreStrokeFormat::ZOreStrokeFormat;
  InkStrokeFormat() noexcept = default;
};

// Collects channels and settings (interface 3123) and makes formats of them.
class InkStrokeFormatBuilder : public ZOreStrokeFormat {
 public:
  using ZOreStrokeFormat::ZOreStrokeFormat;
  // A new, empty builder; a refusal throws "<CODE>: InkStrokeFormatBuilder: <text>".
  InkStrokeFormatBuilder();

  engine::Expected<void> clear_() const;
  engine::Expected<void> addChannel_(const std::string& name) const;
  engine::Expected<void> setChannelUnit_(const std::string& name, const std::string& unit) const;
  engine::Expected<void> setChannelQuantization_(const std::string& name, float quantization) const;
  engine::Expected<void> setChannelMin_(const std::string& name, float min) const;
  engine::Expected<void> setChannelMax_(const std::string& name, float max) const;
  engine::Expected<void> setSampleRate_(float sampleRate, bool uniform) const;
  engine::Expected<InkStrokeFormat> createStrokeFormat_() const;
  engine::Expected<InkStrokeFormat> parseStrokeFormat_(const std::string& text) const;
};

// Reads of strokes, builders and fitters (interface 3124, entries 0-18).
class ZOreStroke : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreStroke() noexcept = default;
  explicit ZOreStroke(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<InkStrokeFormat> getFormat_() const;
  // -1 without a pending engine error is a valid "no time stamp".
  engine::Expected<long long> getTimestamp_() const;
  engine::Expected<bool> isFirstPointIncluded_() const;
  engine::Expected<bool> isLastPointIncluded_() const;
  engine::Expected<bool> isFirstPointPenDown_() const;
  engine::Expected<bool> isLastPointPenUp_() const;
  engine::Expected<int> getSampleCount_() const;
  engine::Expected<bool> isPointArrayCompatible_() const;
  engine::Expected<const Point*> getPointArray_() const;
  engine::Expected<void> getPoints_(int start, int count, Point* points) const;
  engine::Expected<bool> isFloatArrayCompatible_(int channel) const;
  engine::Expected<const float*> getFloatArray_(int channel) const;
  engine::Expected<void> getValuesAsFloat_(int channel, int start, int count, float* values, unsigned int stride) const;
  engine::Expected<bool> isInt32ArrayCompatible_(int channel) const;
  engine::Expected<const int*> getInt32Array_(int channel) const;
  engine::Expected<void> getValuesAsInt32_(int channel, int start, int count, int* values, unsigned int stride) const;
  engine::Expected<bool> isInt64ArrayCompatible_(int channel) const;
  engine::Expected<const long long*> getInt64Array_(int channel) const;
  engine::Expected<void> getValuesAsInt64_(int channel, int start, int count, long long* values,
                                           unsigned int stride) const;
};

class InkStroke : public ZOreStroke {
 public:
  using ZOreStroke::ZOreStroke;
  InkStroke() noexcept = default;
};

// Interface 3124, entries 19-20.
class ZOreStrokePriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreStrokePriv() noexcept = default;
  explicit ZOreStrokePriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<InkStroke> copy_() const;
  engine::Expected<Transform> getTransform_() const;
};

// Adding samples and taking strokes (interface 3125, entries 0 and 2-4).
class ZOreStrokeBuilder : public ZOreStroke {
 public:
  using ZOreStroke::ZOreStroke;
  ZOreStrokeBuilder() noexcept = default;

  engine::Expected<void> clear_() const;
  // One sample: a signature of "F" (double), "I" (int32) and "J" (int64) letters, then the values.
  engine::Expected<void> addSample_(const char* signature, ...) const;
  engine::Expected<void> addSampleV_(const char* signature, va_list values) const;
  engine::Expected<void> addSampleA_f_(const float* values, int count) const;
  engine::Expected<InkStroke> createStroke_() const;
  // Throws the error of addSampleV_.
  void addSample(const char* signature, ...) const;
};

class InkStrokeBuilder : public ZOreStrokeBuilder {
 public:
  using ZOreStrokeBuilder::ZOreStrokeBuilder;
  InkStrokeBuilder() noexcept = default;
  // A builder for the format; a refusal throws "<CODE>: InkStrokeBuilder: <text>".
  explicit InkStrokeBuilder(const InkStrokeFormat& format);
  // A builder for a format description in the engine's text form.
  explicit InkStrokeBuilder(const std::string& formatText);
};

// Interface 3125, entries 5-8.
class ZOreStrokeBuilderPriv : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZOreStrokeBuilderPriv() noexcept = default;
  explicit ZOreStrokeBuilderPriv(const ManagedObject& object)
      : ManagedObject(engine::adopt_reference, engine::acquire_reference(object.reference())) {}

  engine::Expected<void> addSampleXY_(float x, float y) const;
  engine::Expected<void> addSampleXYT_(float x, float y, long long t) const;
  engine::Expected<void> addSampleXYFT_(float x, float y, float f, long long t) const;
  engine::Expected<Extent> getDifferentialExtent_() const;
};

}  // namespace velinor::ink
