// The preprocessors as engine types (3185-3192 under the abstract 3188): constructors with their parameter
// blocks, copies, and the common method table the pipeline calls them through.
#include <new>

#include "pipeline.h"

namespace preprocessing {
namespace {

PreprocessorObject* self(void* object) { return static_cast<PreprocessorObject*>(object); }

bool baseConstruct(Context* c, void* object) {
  const QeConstructorTable* base = qeServices(c)->types->getConstructorTable(c, QE_UserObjectBase);
  return base && base->construct && base->construct(c, object);
}
void baseDestroy(Context* c, void* object) {
  const auto* base = static_cast<const QeMethodTableHeader*>(qeServices(c)->types->getMethodTable(c, QE_UserObjectBase));
  if (base && base->destroy) base->destroy(c, object);
}

uint32_t instanceSize() { return sizeof(PreprocessorObject); }

template <Kind K>
int32_t construct(Context* c, void* object) {
  if (!baseConstruct(c, object)) return 0;
  new (&self(object)->p) Preprocessor();
  initPreprocessor(self(object)->p, K);
  return 1;
}

void destroy(Context* c, void* object) {
  freePreprocessor(c, self(object)->p);
  self(object)->p.~Preprocessor();
  baseDestroy(c, object);
}

// The parameter fields; buffers are not copied.
void copyParameters(Preprocessor& to, const Preprocessor& from) {
  Array<float> values = to.values, groups = to.groupSizes;
  Array<QeInkPoint> turns = to.turns;
  to = from;
  to.values = values;
  to.groupSizes = groups;
  to.turns = turns;
}

template <Kind K>
int32_t copyConstruct(Context* c, void* object, const void* source) {
  if (!construct<K>(c, object)) return 0;
  copyParameters(self(object)->p, static_cast<const PreprocessorObject*>(source)->p);
  return 1;
}

float floatAt(const unsigned char* b, int offset) {
  uint32_t bits = uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 |
                  uint32_t{b[offset + 3]} << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
int32_t intAt(const unsigned char* b, int offset) {
  return static_cast<int32_t>(uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 |
                              uint32_t{b[offset + 3]} << 24);
}

// Parameter block sizes: 12 resampler, 4 the discarding resamplers and the extrema scaler, 28 the 2D
// scaler, 8 the reorderer; the normalizer takes none.
template <Kind K>
int32_t constructWith(Context* c, void* object, const void* block, int32_t size) {
  constexpr int32_t kSize = K == Kind::Resampler ? 12 : K == Kind::ScalerGroupExtrema2D ? 28 : K == Kind::StrokeReorder ? 8 : 4;
  if (size != kSize || !block) return 0;
  if (!construct<K>(c, object)) return 0;
  const auto* b = static_cast<const unsigned char*>(block);
  Preprocessor& p = self(object)->p;
  switch (K) {
    case Kind::Resampler:
      p.hasInterstrokes = b[0] ? 1 : 0;
      p.minResamplingCount = intAt(b, 4);
      p.resampling = floatAt(b, 8);
      break;
    case Kind::DiscardClosePoint:
    case Kind::DiscardPointInLine: p.parameter = floatAt(b, 0); break;
    case Kind::ScalerGroupExtrema: p.quantil = floatAt(b, 0); break;
    case Kind::ScalerGroupExtrema2D:
      p.quantil = floatAt(b, 0);
      p.quantil2 = floatAt(b, 4);
      p.extremaSizeMin = floatAt(b, 8);
      p.extremaSizeMax = floatAt(b, 12);
      p.meanWeight = floatAt(b, 16);
      p.scaleRatio = floatAt(b, 20);
      p.snippetJoin = static_cast<uint16_t>(intAt(b, 24));
      break;
    case Kind::StrokeReorder:
      p.reorderScaleFactor = floatAt(b, 0);
      p.computeCjkWidth = b[4] ? 1 : 0;
      break;
    case Kind::Normalizer: break;
  }
  return 1;
}

bool producesScale(Kind kind) { return kind == Kind::ScalerGroupExtrema || kind == Kind::ScalerGroupExtrema2D; }
bool needsScale(Kind kind) { return kind == Kind::Normalizer || kind == Kind::StrokeReorder; }

// "Scale" of the shared context, read before and written after the call.
int32_t processMethod(Context* c, void* object, InkStrokes* ink, Mapping* mapping, void* shared) {
  if (!ink) return 0;
  Preprocessor& p = self(object)->p;
  SharedContext values;
  PreprocessorParameter scale{"Scale", QE_PARAMETER_FLOAT, {}};
  scale.value.real = 3.4028235e38f;
  int32_t found = 0;
  if (shared && kPreprocessorApi.readParameter(c, shared, &scale, &found) && found) {
    values.hasScale = true;
    values.scale = scale.value.real;
  }
  if (!process(c, p, *ink, mapping, values)) return 0;
  return producesScale(p.kind) ? kPreprocessorApi.writeFloat(c, shared, "Scale", values.scale) : 1;
}

// Producers declare "Scale" with 1.0 (0 when it is there already); consumers need it declared.
int32_t prepareMethod(Context* c, void* object, void* shared) {
  const Kind kind = self(object)->p.kind;
  PreprocessorParameter scale{"Scale", QE_PARAMETER_FLOAT, {}};
  if (producesScale(kind)) {
    scale.value.real = 1.0f;
    return kPreprocessorApi.declareParameters(c, shared, &scale, 1);
  }
  if (needsScale(kind)) {
    scale.value.real = 3.4028235e38f;
    return kPreprocessorApi.hasAllParameters(c, shared, &scale, 1);
  }
  return 1;
}
int32_t configureMethod(Context* c, void* object, void* json) {
  void* doc = nullptr;
  QeJsonNode* node = nullptr;
  if (!json || !qeServices(c)->json->unwrap(c, json, &doc, &node)) return 0;
  return configure(c, self(object)->p, doc, node);
}
int32_t writeMethod(Context* c, void* object, void* json) {
  const Preprocessor& p = self(object)->p;
  if (!validate(c, p)) return 0;
  const QePreprocessorApi& api = kPreprocessorApi;
  switch (p.kind) {
    case Kind::Normalizer: return 1;
    case Kind::Resampler:
      return api.writeBool(c, json, "has_interstrokes", p.hasInterstrokes) &&
             api.writeInt(c, json, "min_resampling_count", p.minResamplingCount) &&
             api.writeFloat(c, json, "resampling", p.resampling);
    case Kind::DiscardClosePoint: return api.writeFloat(c, json, "point_dist_min", p.parameter);
    case Kind::DiscardPointInLine: return api.writeFloat(c, json, "cos_dist_max", p.parameter);
    case Kind::ScalerGroupExtrema: return api.writeFloat(c, json, "quantil", p.quantil);
    case Kind::ScalerGroupExtrema2D:
      return api.writeFloat(c, json, "quantil", p.quantil) && api.writeFloat(c, json, "quantil_2", p.quantil2) &&
             api.writeFloat(c, json, "extrema_size_min", p.extremaSizeMin) &&
             api.writeFloat(c, json, "extrema_size_max", p.extremaSizeMax) &&
             api.writeFloat(c, json, "mean_vs_quantil_weight", p.meanWeight) &&
             api.writeFloat(c, json, "scale_ratio", p.scaleRatio) && api.writeInt(c, json, "snippet_join", p.snippetJoin);
    case Kind::StrokeReorder:
      return api.writeFloat(c, json, "reorder_scale_factor", p.reorderScaleFactor) &&
             api.writeBool(c, json, "compute_cjk_width", p.computeCjkWidth);
  }
  return 0;
}
int32_t validateMethod(Context* c, void* object) { return validate(c, self(object)->p); }

const PreprocessorMethods kMethods = {
    {destroy, nullptr}, processMethod, prepareMethod, configureMethod, writeMethod, validateMethod};

template <Kind K>
constexpr QeConstructorTable constructors() {
  return {construct<K>, copyConstruct<K>, K == Kind::Normalizer ? nullptr : constructWith<K>, nullptr};
}
const QeConstructorTable kConstructors[] = {
    constructors<Kind::Normalizer>(),          constructors<Kind::ScalerGroupExtrema>(),
    constructors<Kind::Resampler>(),           constructors<Kind::DiscardClosePoint>(),
    constructors<Kind::DiscardPointInLine>(),  constructors<Kind::ScalerGroupExtrema2D>(),
    constructors<Kind::StrokeReorder>()};

}  // namespace

const QeClassRecord kPreprocessorClasses[7] = {
    {instanceSize, &kMethods, &kConstructors[0], nullptr, nullptr, nullptr},
    {instanceSize, &kMethods, &kConstructors[1], nullptr, nullptr, nullptr},
    {instanceSize, &kMethods, &kConstructors[2], nullptr, nullptr, nullptr},
    {instanceSize, &kMethods, &kConstructors[3], nullptr, nullptr, nullptr},
    {instanceSize, &kMethods, &kConstructors[4], nullptr, nullptr, nullptr},
    {instanceSize, &kMethods, &kConstructors[5], nullptr, nullptr, nullptr},
    {instanceSize, &kMethods, &kConstructors[6], nullptr, nullptr, nullptr},
};

}  // namespace preprocessing
