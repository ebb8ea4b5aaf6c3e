// The preprocessing pipeline: built from a JSON description, it runs its preprocessors over the strokes,
// keeps the mapping, computes the features and joins points into frames. Stored through interface 17 as
// its description's JSON text.
#include <cmath>
#include <cstdio>
#include <new>

#include "ink_object.h"
#include "pipeline.h"
#include "qe/io.h"
#include "qe/text.h"

namespace preprocessing {
namespace {

const QeJsonDocumentMethods* docMethods(Context* c) {
  return static_cast<const QeJsonDocumentMethods*>(qeServices(c)->types->getMethodTable(c, QE_JsonDocument));
}

// ---- parameter readers

// The member's value read as the parameter's type; *found 0 when the object has no such member.
int32_t readParameter(Context* c, void* doc, const QeJsonNode* object, PreprocessorParameter& param, int32_t* found) {
  *found = 0;
  const QeJsonDocumentMethods* m = docMethods(c);
  if (!object || m->getType(c, doc, object) != QE_JSON_OBJECT) return 0;
  const QeJsonNode* value = m->findMember(c, doc, object, param.name, -1);
  if (!value) return 1;
  switch (param.type) {
    case QE_PARAMETER_INT: {
      int64_t v = 0;
      if (!m->getInteger(c, doc, value, &v)) return 0;
      param.value.integer = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
      break;
    }
    case QE_PARAMETER_FLOAT: {
      double v = 0;
      if (!m->getReal(c, doc, value, &v)) return 0;
      param.value.real = static_cast<float>(v);
      break;
    }
    case QE_PARAMETER_BOOL: {
      int32_t v = 0;
      if (!m->getBoolean(c, doc, value, &v)) {
        double number = 0;  // a number reads through the boolean getter as well
        if (!m->getReal(c, doc, value, &number)) return 0;
        v = number != 0;
      }
      param.value.boolean = v ? 1 : 0;
      break;
    }
    default: return 0;
  }
  *found = 1;
  return 1;
}

template <typename T>
int32_t readMandatory(Context* c, void* doc, const QeJsonNode* object, const char* name, uint32_t type, T* out) {
  PreprocessorParameter param{name, type, {}};
  int32_t found = 0;
  const int32_t ok = readParameter(c, doc, object, param, &found);
  if (ok && found) {
    if constexpr (sizeof(T) == 1) *out = param.value.boolean;
    else if (type == QE_PARAMETER_INT) *out = static_cast<T>(param.value.integer);
    else *out = static_cast<T>(param.value.real);
    return 1;
  }
  // The reader's own error (a member that is not the type) is replaced by the plain message.
  fail(c, "could not read mandatory param %s", name);
  return 0;
}
int32_t readFloat(Context* c, void* d, const QeJsonNode* o, const char* n, float* out) {
  return readMandatory(c, d, o, n, QE_PARAMETER_FLOAT, out);
}
int32_t readInt(Context* c, void* d, const QeJsonNode* o, const char* n, int32_t* out) {
  return readMandatory(c, d, o, n, QE_PARAMETER_INT, out);
}
template <typename T>
int32_t readOptional(Context* c, void* doc, const QeJsonNode* object, const char* name, uint32_t type, T* out, T fallback) {
  PreprocessorParameter param{name, type, {}};
  int32_t found = 0;
  const int32_t ok = readParameter(c, doc, object, param, &found);
  if (ok && found) {
    if constexpr (sizeof(T) == 1) *out = param.value.boolean;
    else if (type == QE_PARAMETER_INT) *out = static_cast<T>(param.value.integer);
    else *out = static_cast<T>(param.value.real);
    return 1;
  }
  *out = fallback;
  return ok;
}

// ---- description

bool isObject(Context* c, void* doc, const QeJsonNode* node) {
  return node && docMethods(c)->getType(c, doc, node) == QE_JSON_OBJECT;
}

// Member i of an object: its name, and its value through *value.
const char* member(Context* c, void* doc, const QeJsonNode* object, int32_t i, const QeJsonNode** value) {
  const QeJsonDocumentMethods* m = docMethods(c);
  int32_t length = 0;
  const char* name = m->getMemberName(c, doc, object, i, &length);
  *value = name ? m->findMember(c, doc, object, name, length) : nullptr;
  return name;
}

int32_t parseDescriptionNode(Context* c, void* doc, const QeJsonNode* root, uint32_t* results,
                             PreprocessorCallback callback, void* user) {
  const QeJsonDocumentMethods* m = docMethods(c);
  if (!isObject(c, doc, root)) {
    fail(c, "ill formed pipeline: descriptor is not a json object");
    return 0;
  }
  // Exactly one member, "input_processing_pipeline"; anything else fails without a message.
  const char* first = m->getCount(c, doc, root) == 1 ? m->getMemberName(c, doc, root, 0, nullptr) : nullptr;
  if (!first || std::strcmp(first, "input_processing_pipeline") != 0) return 0;
  const QeJsonNode* body = nullptr;
  member(c, doc, root, 0, &body);
  const int32_t members = body && isObject(c, doc, body) ? m->getCount(c, doc, body) : 0;
  if (members <= 0) return 0;
  for (int32_t i = 0; i < members; ++i) {
    const QeJsonNode* value = nullptr;
    const char* key = member(c, doc, body, i, &value);
    if (!key || !value) return 0;
    if (std::strcmp(key, "features") == 0) {
      if (!isObject(c, doc, value)) {
        fail(c, "ill formed pipeline: features is not a json object");
        return 0;
      }
      const int32_t n = m->getCount(c, doc, value);
      if (n <= 0) return 0;
      uint32_t scheme = results ? results[0] : 0;
      int64_t concat = results ? results[1] : 1;
      for (int32_t k = 0; k < n; ++k) {
        const QeJsonNode* v = nullptr;
        const char* name = member(c, doc, value, k, &v);
        if (!name || !v) return 0;
        if (std::strcmp(name, "scheme") == 0) {
          const char* text = nullptr;
          int32_t length = 0;
          if (m->getType(c, doc, v) != QE_JSON_STRING || !m->getString(c, doc, v, &text, &length)) {
            fail(c, "ill formed pipeline: features scheme is not a string");
            return 0;
          }
          scheme = findScheme(text);
          if (!scheme) {
            fail(c, "ill formed pipeline: features scheme not recognized: %s", text);
            return 0;
          }
          if (results) results[0] = scheme;
        } else if (std::strcmp(name, "concat") == 0) {
          if (m->getType(c, doc, v) != QE_JSON_NUMBER || !m->getInteger(c, doc, v, &concat)) {
            fail(c, "ill formed pipeline: optional features concat is not a number");
            return 0;
          }
          if (concat < 0 || concat > INT32_MAX) {
            fail(c, "ill formed pipeline: optional features concat is out of range");
            return 0;
          }
          if (results) results[1] = static_cast<uint32_t>(concat);
        } else {
          fail(c, "ill formed pipeline: features has unknown entry %s", name);
          return 0;
        }
      }
      // Frames hold concat x features values, counted in 32 bits.
      const int32_t features = getDimension(scheme);
      if (concat * (features > 0 ? features : 1) > INT32_MAX) {
        fail(c, "ill formed pipeline: optional features concat is out of range");
        return 0;
      }
    } else if (std::strcmp(key, "preprocessor_array") == 0) {
      if (m->getType(c, doc, value) != QE_JSON_ARRAY) {
        fail(c, "ill formed pipeline: preprocessors must be filled as a json array");
        return 0;
      }
      const int32_t n = m->getCount(c, doc, value);
      for (int32_t k = 0; k < n; ++k) {
        const QeJsonNode* element = m->getElement(c, doc, value, k);
        const int32_t entries = element && isObject(c, doc, element) ? m->getCount(c, doc, element) : 0;
        if (entries <= 0) return 0;
        for (int32_t e = 0; e < entries; ++e) {
          const QeJsonNode* parameters = nullptr;
          const char* name = member(c, doc, element, e, &parameters);
          if (!name) return 0;
          if (callback && !callback(c, name, doc, parameters, user)) return 0;
        }
      }
    } else {
      fail(c, "ill formed pipeline: unknown element %s", key);
      return 0;
    }
  }
  return 1;
}

int32_t parseDescription(Context* c, void* description, uint32_t* results, PreprocessorCallback callback, void* user) {
  void* doc = nullptr;
  QeJsonNode* node = nullptr;
  if (!description || !qeServices(c)->json->unwrap(c, description, &doc, &node)) return 0;
  return parseDescriptionNode(c, doc, node, results, callback, user);
}

PipelineObject* self(void* object) { return static_cast<PipelineObject*>(object); }

const PreprocessorMethods* methodsOf(void* preprocessor) {
  return static_cast<const PreprocessorMethods*>(static_cast<QeObjectHeader*>(preprocessor)->methods);
}

int32_t createPreprocessor(Context* c, const char* name, void* doc, const QeJsonNode* parameters, void* user) {
  PipelineObject* p = self(user);
  Kind kind;
  if (!kindOfName(name, &kind)) {
    fail(c, "unknown Preprocessor %s", name);
    return 0;
  }
  const QeServiceDirectory* s = qeServices(c);
  void* made = s->types->createObject(c, typeOfKind(kind));
  if (made) s->holds->retainObject(c, made);
  bool ok = made && s->objects->isInstanceOf(c, made, QE_Preprocessor);
  // The parameters as the preprocessor's configure reads them.
  if (ok && parameters) ok = configure(c, static_cast<PreprocessorObject*>(made)->p, doc, parameters);
  if (!ok) {
    if (made) s->holds->releaseObject(c, made);
    if (!s->memory->getErrorCode(c)) fail(c, "ill formed pipeline: unknown preprocessor: %s", name);
    return 0;
  }
  if (p->count == p->capacity) {
    auto* grown = static_cast<void**>(s->memory->reallocateArray(c, p->preprocessors, sizeof(void*), p->count + 1));
    if (!grown) {
      s->holds->releaseObject(c, made);
      return 0;
    }
    p->preprocessors = grown;
    p->capacity = p->count + 1;
  }
  p->preprocessors[p->count++] = made;
  return 1;
}

void freePreprocessors(Context* c, PipelineObject* p) {
  for (uint32_t i = 0; i < p->count; ++i) qeServices(c)->holds->releaseObject(c, p->preprocessors[i]);
  freeBytes(c, p->preprocessors);
  p->preprocessors = nullptr;
  p->count = p->capacity = 0;
}

// A JSON value over the shared context's root object, held for the caller.
void* contextValue(Context* c, PipelineObject* p) {
  void* value = qeServices(c)->json->wrapNode(c, p->contextDocument, p->contextRoot);
  return value ? qeServices(c)->holds->retainObject(c, value) : nullptr;
}

// The chain is prepared on an empty context: producers declare "Scale", consumers check it.
int32_t prepare(Context* c, PipelineObject* p) {
  docMethods(c)->removeMember(c, p->contextDocument, p->contextRoot, "Scale", -1);
  void* value = contextValue(c, p);
  if (!value) return 0;
  int32_t result = 1;
  for (uint32_t i = 0; i < p->count && result; ++i) {
    const PreprocessorMethods* m = methodsOf(p->preprocessors[i]);
    if (m->prepareContext) result = m->prepareContext(c, p->preprocessors[i], value);
  }
  qeServices(c)->holds->releaseObject(c, value);
  return result;
}

// Builds the chain from a held description; on failure the chain is emptied.
int32_t build(Context* c, PipelineObject* p) {
  uint32_t results[2] = {p->scheme, p->concat};
  if (!parseDescription(c, p->description, results, createPreprocessor, p) || !prepare(c, p)) {
    freePreprocessors(c, p);
    return 0;
  }
  p->scheme = results[0];
  p->concat = results[1];
  return 1;
}

// ---- the type

uint32_t pipelineSize() { return sizeof(PipelineObject); }

bool baseConstruct(Context* c, void* object) {
  const QeConstructorTable* base = qeServices(c)->types->getConstructorTable(c, QE_UserObjectBase);
  return base && base->construct && base->construct(c, object);
}
void baseDestroy(Context* c, void* object) {
  const auto* base = static_cast<const QeMethodTableHeader*>(qeServices(c)->types->getMethodTable(c, QE_UserObjectBase));
  if (base && base->destroy) base->destroy(c, object);
}

void releaseContext(Context* c, PipelineObject* p) {
  if (p->contextRoot) docMethods(c)->releaseNode(c, p->contextDocument, p->contextRoot);
  if (p->contextDocument) qeServices(c)->holds->releaseObject(c, p->contextDocument);
  p->contextRoot = nullptr;
  p->contextDocument = nullptr;
}

// Every constructor starts with an empty shared context; without it nothing is constructed.
int32_t construct(Context* c, void* object) {
  if (!baseConstruct(c, object)) return 0;
  PipelineObject* p = self(object);
  p->description = nullptr;
  p->scheme = 0;
  p->concat = 1;
  p->preprocessors = nullptr;
  p->count = p->capacity = 0;
  p->contextDocument = qeServices(c)->json->createDocument(c);
  p->contextRoot = p->contextDocument ? docMethods(c)->createObject(c, p->contextDocument) : nullptr;
  if (!p->contextRoot) {
    releaseContext(c, p);
    baseDestroy(c, object);
    return 0;
  }
  return 1;
}

void destroy(Context* c, void* object) {
  PipelineObject* p = self(object);
  freePreprocessors(c, p);
  if (p->description) qeServices(c)->holds->releaseObject(c, p->description);
  p->description = nullptr;
  releaseContext(c, p);
  baseDestroy(c, object);
}

int32_t copyConstruct(Context* c, void* object, const void* source) {
  if (!construct(c, object)) return 0;
  self(object)->scheme = self(const_cast<void*>(source))->scheme;
  self(object)->concat = self(const_cast<void*>(source))->concat;
  return 1;
}

int32_t constructWithParams(Context* c, void* object, const void* block, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(PipelineParameters)) || !block) return 0;
  if (!construct(c, object)) return 0;
  PipelineParameters parameters;
  std::memcpy(&parameters, block, sizeof parameters);
  PipelineObject* p = self(object);
  void* description =
      parameters.description ? qeServices(c)->references->resolveReference(c, parameters.description) : nullptr;
  if (!description) {
    if (!parameters.description) fail(c, "pipelineDescription is NULL");
    destroy(c, object);
    return 0;
  }
  p->description = qeServices(c)->holds->retainObject(c, description);
  if (!build(c, p)) {
    destroy(c, object);
    return 0;
  }
  return 1;
}

int32_t concatInto(Context* c, PipelineObject* p, Mapping* mapping, FeatureTensor* tensor) {
  const uint32_t k = p->concat;
  if (k < 2) return 1;
  const int32_t features = getDimension(p->scheme);
  if (tensor && !reshapeIntoFrames(c, tensor, k, features)) return 0;
  if (mapping) {
    for (uint32_t i = 0; i < mapping->strokeEnds.count; ++i)
      mapping->strokeEnds.items[i] = static_cast<uint32_t>((uint64_t{mapping->strokeEnds.items[i]} + k - 1) / k);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mapping->positions.count; i += k) mapping->positions.items[kept++] = mapping->positions.items[i];
    mapping->positions.count = kept;
  }
  return 1;
}

int32_t applyConcat(Context* c, PipelineObject* p, void* mapping, FeatureTensor* tensor) {
  return concatInto(c, p, mapping ? &static_cast<MappingObject*>(mapping)->m : nullptr, tensor);
}

int32_t processPipeline(Context* c, PipelineObject* p, InkStrokes* ink, void** mappingInOut, FeatureTensor* tensor) {
  if (!ink || !mappingInOut) return 0;
  const QeServiceDirectory* s = qeServices(c);
  Mapping* mapping = *mappingInOut ? &static_cast<MappingObject*>(*mappingInOut)->m : nullptr;
  int32_t result = 1;
  if (!mapping) {
    if (p->concat <= 1) {
      void* made = s->types->createObject(c, QE_InkMapping);
      if (!made) return 0;
      *mappingInOut = s->holds->retainObject(c, made);
      mapping = &static_cast<MappingObject*>(made)->m;
      result = resetMapping(c, *mapping, *ink);
    }
  } else {
    result = resetMapping(c, *mapping, *ink);
  }
  if (p->count && result) {
    void* shared = contextValue(c, p);
    result = shared ? 1 : 0;
    for (uint32_t i = 0; i < p->count && result; ++i)
      result = methodsOf(p->preprocessors[i])->process(c, p->preprocessors[i], ink, mapping, shared);
    if (shared) qeServices(c)->holds->releaseObject(c, shared);
  }
  if (tensor && result) {
    if (p->scheme == 0) {
      freeTensor(c, tensor);
      std::memset(tensor, 0, sizeof *tensor);
      tensor->elementType = QE_TENSOR_FLOAT32;
    } else {
      result = computeFeatures(c, *ink, p->scheme, tensor) && concatInto(c, p, mapping, tensor);
    }
  } else if (result && p->concat > 1 && mapping) {
    result = concatInto(c, p, mapping, nullptr);
  }
  return result;
}

bool isInk(Context* c, void* object) {
  return object && qeServices(c)->objects->isInstanceOf(c, object, QE_Ink);
}

const ink::StrokeImpl& strokeOf(const void* item) {
  return static_cast<const ink::ItemMethods*>(static_cast<const QeObjectHeader*>(item)->methods)->stroke;
}

// The points of the ink's strokes, slot by slot (an empty slot gives a stroke without points).
int32_t readInk(Context* c, void* inkObject, InkStrokes& out) {
  if (!isInk(c, inkObject)) {
    qeServices(c)->memory->reportError(c, QE_INVALID_OBJECT, "not an ink");
    return 0;
  }
  const auto* ink = static_cast<const ink::Ink*>(inkObject);
  if (ink->rawStrokeCount && !reserve(c, out.strokes, ink->rawStrokeCount)) return 0;
  for (uint32_t i = 0; i < ink->rawStrokeCount; ++i) {
    const void* item = ink->rawStrokes[i].stroke;
    Stroke stroke;
    if (item) {
      const ink::StrokeImpl& s = strokeOf(item);
      const uint32_t n = s.getSampleCount(c, item);
      if (n && !reserve(c, stroke, n)) return 0;
      const QeInkPoint* points = s.isPointArrayCompatible(c, item) ? s.getPointArray(c, item) : nullptr;
      if (points)
        std::memcpy(stroke.items, points, sizeof(QeInkPoint) * n);
      else if (n && !s.getPoints(c, item, 0, n, stroke.items)) {
        freeArray(c, stroke);
        return 0;
      }
      stroke.count = n;
    }
    out.strokes.items[out.strokes.count++] = stroke;
  }
  return 1;
}

// A stroke builder for X/Y strokes, held for the caller; null when any step fails.
void* createXYStrokeBuilder(Context* c) {
  const QeServiceDirectory* s = qeServices(c);
  void* formatBuilder = s->types->createObject(c, QE_InkStrokeFormatBuilder);
  if (!formatBuilder) return nullptr;
  s->holds->retainObject(c, formatBuilder);
  void* format = nullptr;
  if (ink::kStrokeFormatBuilderImpl.addChannel(c, formatBuilder, "X") &&
      ink::kStrokeFormatBuilderImpl.addChannel(c, formatBuilder, "Y"))
    format = ink::kStrokeFormatBuilderImpl.createStrokeFormat(c, formatBuilder);
  s->holds->releaseObject(c, formatBuilder);
  if (!format) return nullptr;
  s->holds->retainObject(c, format);
  void* builder = s->types->createObjectWithArgument(c, QE_InkStrokeBuilder, format);
  if (builder) s->holds->retainObject(c, builder);
  s->holds->releaseObject(c, format);
  return builder;
}

const ink::StrokeBuilderMethods* builderMethods(void* builder) {
  return static_cast<const ink::StrokeBuilderMethods*>(static_cast<QeObjectHeader*>(builder)->methods);
}

// The builder's points take the place of the stroke in slot index (which must be `expected` unless that is
// null); the builder is cleared in every case.
int32_t replaceStroke(Context* c, void* inkObject, int32_t index, void* builder, void* expected) {
  if (!isInk(c, inkObject) || !builder || index < 0) return 0;
  const ink::StrokeBuilderMethods* b = builderMethods(builder);
  void* item = b->createStroke(c, builder, 0, nullptr);
  b->clear(c, builder);
  if (!item) return 0;
  const QeServiceDirectory* s = qeServices(c);
  s->holds->retainObject(c, item);
  auto* ink = static_cast<ink::Ink*>(inkObject);
  const ink::InkMethods* m = ink::inkMethods(ink);
  const int32_t ok = m->removeStroke(c, ink, static_cast<uint32_t>(index), expected) &&
                     m->restoreStrokes(c, ink, static_cast<uint32_t>(index), item);
  s->holds->releaseObject(c, item);
  return ok ? 1 : 0;
}

// The prepared points go back into the ink: every stroke whose points changed is replaced in its slot.
int32_t writeInk(Context* c, void* inkObject, const InkStrokes& before, const InkStrokes& after) {
  auto* ink = static_cast<ink::Ink*>(inkObject);
  void* builder = nullptr;
  int32_t ok = 1;
  for (uint32_t i = 0; i < after.strokes.count && i < ink->rawStrokeCount && ok; ++i) {
    const Stroke& was = before.strokes.items[i];
    const Stroke& now = after.strokes.items[i];
    void* expected = ink->rawStrokes[i].stroke;
    if (!expected || (was.count == now.count && (!now.count || std::memcmp(was.items, now.items, sizeof(QeInkPoint) * now.count) == 0)))
      continue;
    if (!builder && !(builder = createXYStrokeBuilder(c))) return 0;
    for (uint32_t k = 0; k < now.count && ok; ++k) {
      const float xy[2] = {now.items[k].x, now.items[k].y};
      ok = builderMethods(builder)->addSampleA_f(c, builder, xy, 2);
    }
    ok = ok && replaceStroke(c, inkObject, static_cast<int32_t>(i), builder, expected);
  }
  if (builder) qeServices(c)->holds->releaseObject(c, builder);
  return ok;
}

// 1 when the ink has no strokes or its first stroke's format has X at index 0 and Y at index 1. An empty
// first slot answers 0.
int32_t checkXYInk(Context* c, void* inkObject) {
  if (!inkObject || !qeServices(c)->objects->isInstanceOf(c, inkObject, QE_Ink)) return 0;
  const auto* ink = static_cast<const ink::Ink*>(inkObject);
  if (ink->rawStrokeCount == 0) return 1;
  const void* item = ink->rawStrokes[0].stroke;
  if (!item) return 0;
  const ink::StrokeImpl& s = static_cast<const ink::ItemMethods*>(static_cast<const QeObjectHeader*>(item)->methods)->stroke;
  uint8_t owned = 0;
  auto* format = static_cast<ink::StrokeFormat*>(s.getFormat(c, item, &owned));
  if (!format) return 0;
  const auto* m = static_cast<const ink::StrokeFormatMethods*>(format->header.methods);
  uint32_t x = UINT32_MAX, y = UINT32_MAX;
  const bool ok = m->lookupChannelByKind(c, format, QE_CHANNEL_X, &x) && m->lookupChannelByKind(c, format, QE_CHANNEL_Y, &y) &&
                  x == 0 && y == 1;
  if (owned) qeServices(c)->holds->releaseObject(c, format);
  return ok ? 1 : 0;
}

// A QE_Ink's strokes are read as points, prepared, and the strokes whose points changed are replaced in
// their slots; a failure leaves the strokes already replaced as they are.
int32_t processInk(Context* c, PipelineObject* p, void* inkObject, void** mappingInOut, FeatureTensor* tensor) {
  if (!checkXYInk(c, inkObject)) return 0;
  InkStrokes before, strokes;
  int32_t result = readInk(c, inkObject, before) && readInk(c, inkObject, strokes) &&
                   processPipeline(c, p, &strokes, mappingInOut, tensor) && writeInk(c, inkObject, before, strokes);
  freeInk(c, before);
  freeInk(c, strokes);
  return result;
}

int32_t prepareMethod(Context* c, PipelineObject* p) { return prepare(c, p); }

// ---- interface 17: the description's JSON text, as a length and bytes, padded to 4

int32_t store(Context* c, void* object, void* stream) {
  PipelineObject* p = self(object);
  if (!p->description) {
    fail(c, "pipelineDescription is NULL");
    return 0;
  }
  const QeStringPrintFormatterParameters block{0, QE_EOL_UNIX};
  void* formatter = qeServices(c)->types->createObjectWithParams(c, QE_StringPrintFormatter, &block, sizeof block);
  if (!formatter) return 0;
  qeServices(c)->holds->retainObject(c, formatter);
  int32_t length = 0;
  const char* text = qeServices(c)->json->writeValue(c, p->description, formatter, 0)
                         ? qeServices(c)->output->text(c, formatter, &length)
                         : nullptr;
  const uint32_t n = static_cast<uint32_t>(length);
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  const int32_t ok = text && qeStreamWrite(c, stream, &n, 4, 1) && qeStreamWrite(c, stream, text, 1, n) &&
                     m->transferPadding(c, stream);
  qeServices(c)->holds->releaseObject(c, formatter);
  return ok ? 1 : 0;
}

int32_t load(Context* c, void* object, void* stream, int32_t) {
  PipelineObject* p = self(object);
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  uint32_t n = 0;
  if (!qeStreamRead(c, stream, &n, 4, 1)) return 0;
  if (n == 0 || n > m->remaining(c, stream)) {
    fail(c, "pipelineDescription is NULL");
    return 0;
  }
  char* text = static_cast<char*>(qeServices(c)->memory->allocateArray(c, 1, n));
  if (!text) return 0;
  void* value = nullptr;
  if (qeStreamRead(c, stream, text, 1, n) && m->transferPadding(c, stream))
    value = qeServices(c)->json->parseValue(c, text, static_cast<int32_t>(n));
  freeBytes(c, text);
  if (!value) return 0;
  qeServices(c)->holds->retainObject(c, value);
  // The loaded description is kept, so that the pipeline stores it again.
  if (p->description) qeServices(c)->holds->releaseObject(c, p->description);
  p->description = value;
  return build(c, p);
}

int32_t storageVersion(Context*) { return 256; }

const QeStoredObjectImpl kStored = {load, storageVersion, store};
const void* pipelineInterface(Context*, int32_t id) { return id == QE_IStoredObject ? &kStored : nullptr; }

const QeConstructorTable kConstructors = {construct, copyConstruct, constructWithParams, nullptr};
const PipelineMethods kPipelineMethods = {{destroy, nullptr}, processPipeline, prepareMethod, applyConcat, processInk};


// ---- the type API of QE_Preprocessor, over JSON value objects

int32_t checkXYInk(Context* c, void* inkObject);
int32_t checkXYInkEntry(Context* c, void* inkObject) { return checkXYInk(c, inkObject); }
void* createXYStrokeBuilder(Context* c);
void* createBuilderEntry(Context* c) { return createXYStrokeBuilder(c); }
int32_t replaceStroke(Context* c, void* inkObject, int32_t index, void* builder, void* expected);
int32_t replaceEntry(Context* c, void* ink, int32_t index, void* builder, void* expected) {
  return replaceStroke(c, ink, index, builder, expected);
}

bool objectOf(Context* c, void* json, void** doc, QeJsonNode** node) {
  return json && qeServices(c)->json->unwrap(c, json, doc, node) && isObject(c, *doc, *node);
}

int32_t apiHasAll(Context* c, void* json, const PreprocessorParameter* params, uint32_t count) {
  void* doc;
  QeJsonNode* node;
  if (!objectOf(c, json, &doc, &node)) return 0;
  uint32_t found = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (params[i].name && docMethods(c)->findMember(c, doc, node, params[i].name, -1)) ++found;
  return found == count ? 1 : 0;
}

int32_t writeNode(Context* c, void* doc, QeJsonNode* object, const PreprocessorParameter& param) {
  const QeJsonDocumentMethods* m = docMethods(c);
  QeJsonNode* value = nullptr;
  switch (param.type) {
    case QE_PARAMETER_INT: value = m->createInteger(c, doc, param.value.integer); break;
    case QE_PARAMETER_FLOAT: value = m->createReal(c, doc, param.value.real); break;
    case QE_PARAMETER_BOOL: value = m->createBoolean(c, doc, param.value.boolean); break;
    default: return 0;
  }
  if (!value) return 0;
  const int32_t ok = m->setMember(c, doc, object, param.name, -1, value);
  m->releaseNode(c, doc, value);
  return ok ? 1 : 0;
}

int32_t apiWriteParameter(Context* c, void* json, const PreprocessorParameter* param) {
  void* doc;
  QeJsonNode* node;
  return param && objectOf(c, json, &doc, &node) ? writeNode(c, doc, node, *param) : 0;
}

int32_t apiDeclare(Context* c, void* json, const PreprocessorParameter* params, uint32_t count) {
  void* doc;
  QeJsonNode* node;
  if (!objectOf(c, json, &doc, &node)) return 0;
  for (uint32_t i = 0; i < count; ++i)
    if (params[i].name && docMethods(c)->findMember(c, doc, node, params[i].name, -1)) return 0;
  for (uint32_t i = 0; i < count; ++i)
    if (!writeNode(c, doc, node, params[i])) return 0;
  return 1;
}

int32_t apiReadParameter(Context* c, void* json, PreprocessorParameter* param, int32_t* found) {
  void* doc;
  QeJsonNode* node;
  int32_t ignored = 0;
  if (!found) found = &ignored;
  *found = 0;
  return param && objectOf(c, json, &doc, &node) ? readParameter(c, doc, node, *param, found) : 0;
}

template <typename T>
int32_t apiMandatory(Context* c, void* json, const char* name, uint32_t type, T* out) {
  void* doc;
  QeJsonNode* node;
  if (!objectOf(c, json, &doc, &node)) return 0;
  return readMandatory(c, doc, node, name, type, out);
}
template <typename T>
int32_t apiOptional(Context* c, void* json, const char* name, uint32_t type, T* out, T fallback) {
  void* doc;
  QeJsonNode* node;
  if (!objectOf(c, json, &doc, &node)) {
    *out = fallback;
    return 0;
  }
  return readOptional(c, doc, node, name, type, out, fallback);
}
int32_t apiReadFloat(Context* c, void* j, const char* n, float* o) { return apiMandatory(c, j, n, QE_PARAMETER_FLOAT, o); }
int32_t apiReadFloatOr(Context* c, void* j, const char* n, float* o, float f) {
  return apiOptional(c, j, n, QE_PARAMETER_FLOAT, o, f);
}
int32_t apiReadInt(Context* c, void* j, const char* n, int32_t* o) { return apiMandatory(c, j, n, QE_PARAMETER_INT, o); }
int32_t apiReadIntOr(Context* c, void* j, const char* n, int32_t* o, int32_t f) {
  return apiOptional(c, j, n, QE_PARAMETER_INT, o, f);
}
int32_t apiReadBool(Context* c, void* j, const char* n, uint8_t* o) { return apiMandatory(c, j, n, QE_PARAMETER_BOOL, o); }
int32_t apiReadBoolOr(Context* c, void* j, const char* n, uint8_t* o, uint8_t f) {
  return apiOptional(c, j, n, QE_PARAMETER_BOOL, o, f);
}
int32_t apiWriteFloat(Context* c, void* j, const char* n, float v) {
  PreprocessorParameter p{n, QE_PARAMETER_FLOAT, {}};
  p.value.real = v;
  return apiWriteParameter(c, j, &p);
}
int32_t apiWriteInt(Context* c, void* j, const char* n, int32_t v) {
  PreprocessorParameter p{n, QE_PARAMETER_INT, {}};
  p.value.integer = v;
  return apiWriteParameter(c, j, &p);
}
int32_t apiWriteBool(Context* c, void* j, const char* n, uint8_t v) {
  PreprocessorParameter p{n, QE_PARAMETER_BOOL, {}};
  p.value.boolean = v;
  return apiWriteParameter(c, j, &p);
}

}  // namespace

const QePreprocessorApi kPreprocessorApi = {apiHasAll,      apiDeclare,     checkXYInkEntry,       apiReadParameter,
                                            apiReadFloat,   apiReadFloatOr, apiReadInt,    apiReadIntOr,
                                            apiReadBool,    apiReadBoolOr,  apiWriteParameter, apiWriteFloat,
                                            apiWriteInt,    apiWriteBool,   createBuilderEntry, replaceEntry};

namespace {
// ---- feature extractor table

int32_t computeEntry(Context* c, const InkStrokes* ink, uint32_t scheme, FeatureTensor* tensor) {
  return ink ? computeFeatures(c, *ink, scheme, tensor) : 0;
}
int32_t dimensionEntry(Context*, uint32_t scheme) { return getDimension(scheme); }
const char* nameEntry(Context*, uint32_t scheme) { return getSchemeName(scheme); }
uint32_t findEntry(Context*, const char* name) { return findScheme(name); }

}  // namespace

int32_t configure(Context* c, Preprocessor& p, void* doc, const QeJsonNode* params) {
  if (!isObject(c, doc, params)) return 0;
  bool ok = true;
  switch (p.kind) {
    case Kind::Normalizer: return 1;  // no parameters of its own
    case Kind::Resampler:
      ok = readOptional<uint8_t>(c, doc, params, "has_interstrokes", QE_PARAMETER_BOOL, &p.hasInterstrokes, 0) &&
           readInt(c, doc, params, "min_resampling_count", &p.minResamplingCount) &&
           readFloat(c, doc, params, "resampling", &p.resampling);
      break;
    case Kind::DiscardClosePoint: ok = readFloat(c, doc, params, "point_dist_min", &p.parameter); break;
    case Kind::DiscardPointInLine: ok = readFloat(c, doc, params, "cos_dist_max", &p.parameter); break;
    case Kind::ScalerGroupExtrema: ok = readFloat(c, doc, params, "quantil", &p.quantil); break;
    case Kind::ScalerGroupExtrema2D: {
      int32_t join = 0;
      ok = readFloat(c, doc, params, "quantil", &p.quantil) && readFloat(c, doc, params, "quantil_2", &p.quantil2) &&
           readFloat(c, doc, params, "extrema_size_min", &p.extremaSizeMin) &&
           readFloat(c, doc, params, "extrema_size_max", &p.extremaSizeMax) &&
           readFloat(c, doc, params, "mean_vs_quantil_weight", &p.meanWeight) &&
           readFloat(c, doc, params, "scale_ratio", &p.scaleRatio) && readInt(c, doc, params, "snippet_join", &join);
      p.snippetJoin = static_cast<uint16_t>(join);
      break;
    }
    case Kind::StrokeReorder:
      ok = readOptional<float>(c, doc, params, "reorder_scale_factor", QE_PARAMETER_FLOAT, &p.reorderScaleFactor, 0.25f) &&
           readOptional<uint8_t>(c, doc, params, "compute_cjk_width", QE_PARAMETER_BOOL, &p.computeCjkWidth, 0);
      break;
  }
  return ok ? validate(c, p) : 0;
}

const QeClassRecord kPipelineClass = {pipelineSize, &kPipelineMethods, &kConstructors, pipelineInterface, nullptr, nullptr};
const PipelineFunctions kPipelineFunctions = {reshapeIntoFrames, parseDescription};
const FeatureExtractorFunctions kFeatureExtractor = {computeEntry, dimensionEntry, nameEntry, findEntry};

}  // namespace preprocessing
