// C API of strokes, stroke builders, stroke formats and format builders (interfaces 3122-3125, 3128).
#include "api.h"

namespace ink {
namespace {

// The target's table of the interface, or null (reported) when its type does not implement it.
template <typename Impl>
const Impl* targetOf(_qeReference* engine, _qeReference* reference, int32_t interfaceId, Target& target) {
  return enterInterface(engine, reference, interfaceId, target) ? static_cast<const Impl*>(target.impl) : nullptr;
}

// ---- QE_ZOreStroke (3124)

const StrokeImpl* strokeTarget(_qeReference* engine, _qeReference* stroke, Target& target) {
  return targetOf<StrokeImpl>(engine, stroke, QE_ZOreStroke, target);
}

_qeReference* strokeGetFormat(_qeReference* engine, _qeReference* stroke) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  if (!s) return nullptr;
  void* format = s->getFormat(t.context, t.object, nullptr);
  return format ? services(t.context)->references->newReference(t.context, format, 0) : nullptr;
}

int64_t strokeGetTimestamp(_qeReference* engine, _qeReference* stroke) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  return s ? s->getTimestamp(t.context, t.object) : -1;
}

template <int32_t (*const StrokeImpl::*Query)(Context*, const void*)>
int32_t strokeQuery(_qeReference* engine, _qeReference* stroke) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  return s ? ((s->*Query)(t.context, t.object) ? 1 : 0) : -1;
}

int32_t strokeGetSampleCount(_qeReference* engine, _qeReference* stroke) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  return s ? static_cast<int32_t>(s->getSampleCount(t.context, t.object)) : -1;
}

const QeInkPoint* strokeGetPointArray(_qeReference* engine, _qeReference* stroke) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  if (!s) return nullptr;
  if (!s->isPointArrayCompatible(t.context, t.object)) {
    report(t.context, QE_INVALID_STATE);
    return nullptr;
  }
  return s->getPointArray(t.context, t.object);
}

bool checkRange(Context* context, const StrokeImpl* s, const void* object, int32_t first, int32_t count,
                const void* buffer) {
  const int64_t samples = s->getSampleCount(context, object);
  if (first < 0 || count < 0 || first >= samples || int64_t{first} + count > samples) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  if (!buffer) {
    report(context, QE_INVALID_USER_BUFFER);
    return false;
  }
  return true;
}

bool checkChannel(Context* context, const StrokeImpl* s, const void* object, int32_t channel) {
  if (channel < 0) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  void* format = s->getFormat(context, object, nullptr);
  const auto* impl = static_cast<const StrokeFormatImpl*>(implementation(context, format, QE_ZOreStrokeFormat));
  if (!impl || impl == QE_INTERFACE_API_TABLE || static_cast<uint32_t>(channel) >= impl->getChannelCount(context, format)) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  return true;
}

int32_t strokeGetPoints(_qeReference* engine, _qeReference* stroke, int32_t first, int32_t count, QeInkPoint* out) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  if (!s || !checkRange(t.context, s, t.object, first, count, out)) return 0;
  // A failure of the item is a failure of the entry.
  return s->getPoints(t.context, t.object, static_cast<uint32_t>(first), static_cast<uint32_t>(count), out) ? 1 : 0;
}

template <int32_t (*const StrokeImpl::*Query)(Context*, const void*, uint32_t)>
int32_t strokeChannelQuery(_qeReference* engine, _qeReference* stroke, int32_t channel) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  if (!s || !checkChannel(t.context, s, t.object, channel)) return -1;
  return (s->*Query)(t.context, t.object, static_cast<uint32_t>(channel)) ? 1 : 0;
}

template <typename T, int32_t (*const StrokeImpl::*Query)(Context*, const void*, uint32_t),
          const T* (*const StrokeImpl::*Array)(Context*, const void*, uint32_t)>
const T* strokeArray(_qeReference* engine, _qeReference* stroke, int32_t channel) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  if (!s || !checkChannel(t.context, s, t.object, channel)) return nullptr;
  if (!(s->*Query)(t.context, t.object, static_cast<uint32_t>(channel))) {
    report(t.context, QE_INVALID_STATE);
    return nullptr;
  }
  return (s->*Array)(t.context, t.object, static_cast<uint32_t>(channel));
}

template <typename T, int32_t (*const StrokeImpl::*Values)(Context*, const void*, uint32_t, uint32_t, uint32_t, T*,
                                                           uint32_t)>
int32_t strokeValues(_qeReference* engine, _qeReference* stroke, int32_t channel, int32_t first, int32_t count,
                     T* out, uint32_t stride) {
  Target t;
  const StrokeImpl* s = strokeTarget(engine, stroke, t);
  if (!s || !checkChannel(t.context, s, t.object, channel) || !checkRange(t.context, s, t.object, first, count, out))
    return 0;
  return (s->*Values)(t.context, t.object, static_cast<uint32_t>(channel), static_cast<uint32_t>(first),
                      static_cast<uint32_t>(count), out, stride)
             ? 1
             : 0;
}

// A new stroke holding the item; the item is dropped when no stroke can be made.
_qeReference* wrapItem(Context* context, void* item) {
  const QeInkStrokeParameters parameters = {item};
  void* stroke = services(context)->types->createObjectWithParams(context, QE_InkStroke, &parameters,
                                                                  sizeof parameters);
  if (!stroke) {
    services(context)->types->discardObject(context, item);
    return nullptr;
  }
  return handOut(context, stroke);
}

_qeReference* strokeCopy(_qeReference* engine, _qeReference* stroke) {
  Context* context = entryContext(engine);
  if (!context) return nullptr;
  void* object = services(context)->references->resolveReference(context, stroke);
  if (!object) return nullptr;
  void* item = itemOf(context, object);
  if (!item) {
    report(context, QE_INVALID_OPERATION);
    return nullptr;
  }
  const ItemServices* services = items(context);
  void* copy = services->copyItem ? services->copyItem(context, item, 1) : nullptr;
  if (!copy) {
    if (errorCode(context) == 0) report(context, QE_INVALID_OPERATION);
    return nullptr;
  }
  return wrapItem(context, copy);
}

int32_t strokeGetTransform(_qeReference* engine, _qeReference* stroke, float* transform) {
  Context* context = entryContext(engine);
  if (!context) return 0;
  void* object = services(context)->references->resolveReference(context, stroke);
  if (!object) return 0;
  void* item = itemOf(context, object);
  if (!item && !implementation(context, object, QE_ZOreStroke)) {
    report(context, QE_INVALID_OPERATION);
    return 0;
  }
  if (!transform) {
    report(context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const double* m = item ? itemMethods(item)->getTransform(context, item) : nullptr;
  const float identity[6] = {1, 0, 0, 0, 1, 0};
  for (int k = 0; k < 6; ++k) transform[k] = m ? static_cast<float>(m[k]) : identity[k];
  return 1;
}

// ---- QE_ZOreStrokeBuilder (3125)

const StrokeBuilderImpl* builderTarget(_qeReference* engine, _qeReference* builder, Target& target) {
  return targetOf<StrokeBuilderImpl>(engine, builder, QE_ZOreStrokeBuilder, target);
}

int32_t builderClear(_qeReference* engine, _qeReference* builder) {
  Target t;
  const StrokeBuilderImpl* b = builderTarget(engine, builder, t);
  if (!b) return 0;
  b->clear(t.context, t.object);
  return 1;
}

int32_t builderAddSample(_qeReference* engine, _qeReference* builder, const char* types, va_list values) {
  Target t;
  const StrokeBuilderImpl* b = builderTarget(engine, builder, t);
  if (!b) return 0;
  if (!types) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  va_list copy;
  va_copy(copy, values);
  const int32_t result = b->addSampleV(t.context, t.object, types, copy);
  va_end(copy);
  return result;
}

int32_t builderAddSampleVariadic(_qeReference* engine, _qeReference* builder, const char* types, ...) {
  va_list values;
  va_start(values, types);
  const int32_t result = builderAddSample(engine, builder, types, values);
  va_end(values);
  return result;
}

int32_t builderAddSampleA_f(_qeReference* engine, _qeReference* builder, const float* values, int32_t count) {
  Target t;
  const StrokeBuilderImpl* b = builderTarget(engine, builder, t);
  if (!b) return 0;
  if (!values) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (count <= 0) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  return b->addSampleA_f(t.context, t.object, values, static_cast<uint32_t>(count));
}

_qeReference* builderCreateStroke(_qeReference* engine, _qeReference* builder) {
  Target t;
  const StrokeBuilderImpl* b = builderTarget(engine, builder, t);
  if (!b) return nullptr;
  void* item = b->createStroke(t.context, t.object, 0, nullptr);
  return item ? wrapItem(t.context, item) : nullptr;
}

int32_t builderAddSampleXY(_qeReference* engine, _qeReference* builder, float x, float y) {
  return builderAddSampleVariadic(engine, builder, "FF", static_cast<double>(x), static_cast<double>(y));
}
int32_t builderAddSampleXYT(_qeReference* engine, _qeReference* builder, float x, float y, int64_t time) {
  return builderAddSampleVariadic(engine, builder, "FFJ", static_cast<double>(x), static_cast<double>(y), time);
}
int32_t builderAddSampleXYFT(_qeReference* engine, _qeReference* builder, float x, float y, float f, int64_t time) {
  return builderAddSampleVariadic(engine, builder, "FFFJ", static_cast<double>(x), static_cast<double>(y),
                                  static_cast<double>(f), time);
}

int32_t builderGetDifferentialExtent(_qeReference* engine, _qeReference* builder, _qeExtent* extent) {
  Target t;
  const StrokeBuilderImpl* b = builderTarget(engine, builder, t);
  if (!b) return 0;
  if (!extent) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return b->getDifferentialExtent(t.context, t.object, extent);
}

// ---- QE_ZOreStrokeFormat (3122)

const StrokeFormatImpl* formatTarget(_qeReference* engine, _qeReference* format, Target& target) {
  return targetOf<StrokeFormatImpl>(engine, format, QE_ZOreStrokeFormat, target);
}

bool checkIndex(Context* context, const StrokeFormatImpl* f, const void* object, int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= f->getChannelCount(context, object)) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return false;
  }
  return true;
}

int32_t formatGetChannelCount(_qeReference* engine, _qeReference* format) {
  Target t;
  const StrokeFormatImpl* f = formatTarget(engine, format, t);
  return f ? static_cast<int32_t>(f->getChannelCount(t.context, t.object)) : -1;
}

template <const char* (*const StrokeFormatImpl::*Text)(Context*, const void*, uint32_t)>
int32_t formatChannelText(_qeReference* engine, _qeReference* format, int32_t index, _qeReference* charset,
                          _qeString* out) {
  Target t;
  const StrokeFormatImpl* f = formatTarget(engine, format, t);
  if (!f || !checkIndex(t.context, f, t.object, index)) return 0;
  if (!out) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  const char* text = (f->*Text)(t.context, t.object, static_cast<uint32_t>(index));
  return text ? exportText(t.context, text, charset, out) : 0;
}

template <int32_t (*const StrokeFormatImpl::*Attribute)(Context*, const void*, uint32_t, float*)>
int32_t formatChannelAttribute(_qeReference* engine, _qeReference* format, int32_t index, float* out) {
  Target t;
  const StrokeFormatImpl* f = formatTarget(engine, format, t);
  if (!f || !checkIndex(t.context, f, t.object, index)) return 0;
  if (!out) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return (f->*Attribute)(t.context, t.object, static_cast<uint32_t>(index), out);
}

float formatGetSampleRate(_qeReference* engine, _qeReference* format) {
  Target t;
  const StrokeFormatImpl* f = formatTarget(engine, format, t);
  return f ? f->getSampleRate(t.context, t.object) : -1.0f;
}

int32_t formatIsSampleRateUniform(_qeReference* engine, _qeReference* format) {
  Target t;
  const StrokeFormatImpl* f = formatTarget(engine, format, t);
  return f ? (f->isSampleRateUniform(t.context, t.object) ? 1 : 0) : -1;
}

int32_t formatLookupChannel(_qeReference* engine, _qeReference* format, _qeReference* charset, const _qeString* name) {
  Target t;
  const StrokeFormatImpl* f = formatTarget(engine, format, t);
  if (!f) return -1;
  if (!name) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return -1;
  }
  char* text = importText(t.context, charset, name);
  if (!text) return -1;
  uint32_t index = 0;
  const int32_t found = f->lookupChannel(t.context, t.object, text, &index);
  release(t.context, text);
  return found ? static_cast<int32_t>(index) : -1;
}

// ---- QE_ZOreStrokeFormatBuilder (3123)

const StrokeFormatBuilderImpl* formatBuilderTarget(_qeReference* engine, _qeReference* builder, Target& target) {
  return targetOf<StrokeFormatBuilderImpl>(engine, builder, QE_ZOreStrokeFormatBuilder, target);
}

int32_t formatBuilderClear(_qeReference* engine, _qeReference* builder) {
  Target t;
  const StrokeFormatBuilderImpl* b = formatBuilderTarget(engine, builder, t);
  if (!b) return 0;
  b->clear(t.context, t.object);
  return 1;
}

int32_t formatBuilderAddChannel(_qeReference* engine, _qeReference* builder, _qeReference* charset,
                                const _qeString* name) {
  Target t;
  const StrokeFormatBuilderImpl* b = formatBuilderTarget(engine, builder, t);
  if (!b) return 0;
  if (!name) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char* text = importText(t.context, charset, name);
  if (!text) return 0;
  const auto* format = static_cast<const StrokeFormatImpl*>(implementation(t.context, t.object, QE_ZOreStrokeFormat));
  int32_t result = 0;
  if (format && format != QE_INTERFACE_API_TABLE && format->lookupChannel(t.context, t.object, text, nullptr))
    report(t.context, QE_INVALID_STATE);
  else
    result = b->addChannel(t.context, t.object, text);
  release(t.context, text);
  return result;
}

int32_t formatBuilderSetChannelUnit(_qeReference* engine, _qeReference* builder, _qeReference* charset,
                                    const _qeString* name, const _qeString* unit) {
  Target t;
  const StrokeFormatBuilderImpl* b = formatBuilderTarget(engine, builder, t);
  if (!b) return 0;
  if (!name || !unit) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  char* nameText = importText(t.context, charset, name);
  char* unitText = nameText ? importText(t.context, charset, unit) : nullptr;
  const int32_t result = unitText ? b->setChannelUnit(t.context, t.object, nameText, unitText) : 0;
  release(t.context, nameText);
  release(t.context, unitText);
  return result;
}

template <int32_t (*const StrokeFormatBuilderImpl::*Setter)(Context*, void*, const char*, float), bool NonNegative>
int32_t formatBuilderSetAttribute(_qeReference* engine, _qeReference* builder, _qeReference* charset,
                                  const _qeString* name, float value) {
  Target t;
  const StrokeFormatBuilderImpl* b = formatBuilderTarget(engine, builder, t);
  if (!b) return 0;
  if (!name) {
    report(t.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  if (NonNegative && value < 0) {
    report(t.context, QE_INVALID_ARGUMENT);
    return 0;
  }
  char* text = importText(t.context, charset, name);
  if (!text) return 0;
  const int32_t result = (b->*Setter)(t.context, t.object, text, value);
  release(t.context, text);
  return result;
}

int32_t formatBuilderSetSampleRate(_qeReference* engine, _qeReference* builder, float rate, bool uniform) {
  Target t;
  const StrokeFormatBuilderImpl* b = formatBuilderTarget(engine, builder, t);
  if (!b) return 0;
  b->setSampleRate(t.context, t.object, rate, uniform ? 1 : 0);
  return 1;
}

_qeReference* formatBuilderCreate(_qeReference* engine, _qeReference* builder) {
  Target t;
  const StrokeFormatBuilderImpl* b = formatBuilderTarget(engine, builder, t);
  if (!b) return nullptr;
  return handOut(t.context, b->createStrokeFormat(t.context, t.object));
}

_qeReference* formatBuilderParse(_qeReference* engine, _qeReference* charset, const _qeString* text) {
  Context* context = entryContext(engine);
  if (!context) return nullptr;
  char* imported = importText(context, charset, text);
  if (!imported) return nullptr;
  const auto* functions = static_cast<const StrokeFormatFunctions*>(
      services(context)->types->getFunctionTable(context, QE_InkStrokeFormat));
  StrokeFormat* format = nullptr;
  if (functions && functions->parseStrokeFormat)
    format = functions->parseStrokeFormat(context, imported);
  else
    services(context)->memory->reportError(context, QE_UNSUPPORTED_SERIALIZATION,
                                           "stroke formats cannot be read from text yet");
  release(context, imported);
  return handOut(context, format);
}

// ---- QE_ZOreStrokeSet (3128)

int32_t setGetStrokeCount(_qeReference* engine, _qeReference* set) {
  Target t;
  if (!enterInterface(engine, set, QE_ZOreStrokeSet, t)) return -1;
  return static_cast<int32_t>(static_cast<const StrokeSetImpl*>(t.impl)->getCount(t.context, t.object));
}

_qeReference* setGetStrokeAt(_qeReference* engine, _qeReference* set, int32_t index) {
  Target t;
  if (!enterInterface(engine, set, QE_ZOreStrokeSet, t)) return nullptr;
  const auto* impl = static_cast<const StrokeSetImpl*>(t.impl);
  if (index < 0 || static_cast<uint32_t>(index) >= impl->getCount(t.context, t.object)) {
    report(t.context, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  uint8_t handedOver = 0;
  void* stroke = impl->getAt(t.context, t.object, static_cast<uint32_t>(index), &handedOver);
  if (!stroke) return nullptr;
  if (handedOver) return handOut(t.context, stroke);
  return services(t.context)->references->newReference(t.context, stroke, 0);
}

}  // namespace

const QeZOreStrokeApi kStrokeApi = {
    strokeGetFormat,
    strokeGetTimestamp,
    strokeQuery<&StrokeImpl::isFirstPointIncluded>,
    strokeQuery<&StrokeImpl::isLastPointIncluded>,
    strokeQuery<&StrokeImpl::isFirstPointPenDown>,
    strokeQuery<&StrokeImpl::isLastPointPenUp>,
    strokeGetSampleCount,
    strokeQuery<&StrokeImpl::isPointArrayCompatible>,
    strokeGetPointArray,
    strokeGetPoints,
    strokeChannelQuery<&StrokeImpl::isFloatArrayCompatible>,
    strokeArray<float, &StrokeImpl::isFloatArrayCompatible, &StrokeImpl::getFloatArray>,
    strokeValues<float, &StrokeImpl::getValuesAsFloat>,
    strokeChannelQuery<&StrokeImpl::isInt32ArrayCompatible>,
    strokeArray<int32_t, &StrokeImpl::isInt32ArrayCompatible, &StrokeImpl::getInt32Array>,
    strokeValues<int32_t, &StrokeImpl::getValuesAsInt32>,
    strokeChannelQuery<&StrokeImpl::isInt64ArrayCompatible>,
    strokeArray<int64_t, &StrokeImpl::isInt64ArrayCompatible, &StrokeImpl::getInt64Array>,
    strokeValues<int64_t, &StrokeImpl::getValuesAsInt64>,
    strokeCopy,
    strokeGetTransform,
};

const QeZOreStrokeBuilderApi kStrokeBuilderApi = {
    builderClear,        builderAddSampleVariadic, builderAddSample,   builderAddSampleA_f,          builderCreateStroke,
    builderAddSampleXY,  builderAddSampleXYT,      builderAddSampleXYFT, builderGetDifferentialExtent,
};

const QeZOreStrokeFormatApi kStrokeFormatApi = {
    formatGetChannelCount,
    formatChannelText<&StrokeFormatImpl::getChannelNameAt>,
    formatChannelText<&StrokeFormatImpl::getChannelUnitAt>,
    formatChannelAttribute<&StrokeFormatImpl::getChannelQuantizationAt>,
    formatChannelAttribute<&StrokeFormatImpl::getChannelMinAt>,
    formatChannelAttribute<&StrokeFormatImpl::getChannelMaxAt>,
    formatGetSampleRate,
    formatIsSampleRateUniform,
    formatLookupChannel,
};

const QeZOreStrokeFormatBuilderApi kStrokeFormatBuilderApi = {
    formatBuilderClear,
    formatBuilderAddChannel,
    formatBuilderSetChannelUnit,
    formatBuilderSetAttribute<&StrokeFormatBuilderImpl::setChannelQuantization, true>,
    formatBuilderSetAttribute<&StrokeFormatBuilderImpl::setChannelMin, false>,
    formatBuilderSetAttribute<&StrokeFormatBuilderImpl::setChannelMax, false>,
    formatBuilderSetSampleRate,
    formatBuilderCreate,
    formatBuilderParse,
};

const QeZOreStrokeSetApi kStrokeSetApi = {setGetStrokeCount, setGetStrokeAt};

}  // namespace ink
