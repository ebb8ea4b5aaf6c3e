// The preprocessing pipeline type (3181) and the feature extractor table (3174) that the ink module
// registers.
#pragma once

#include "preprocessing.h"
#include "qe/json.h"

namespace preprocessing {

struct PipelineObject {
  QeObjectHeader header;
  void* description;  // a JSON value object (held), or null
  uint32_t scheme;
  uint32_t concat;
  void** preprocessors;  // preprocessor objects, held
  uint32_t count;
  uint32_t capacity;
  void* contextDocument;    // the shared context: a JSON document (held) ...
  QeJsonNode* contextRoot;  // ... and its root object (held), where "Scale" lives
};

// The ink mapping as an engine object (3193).
struct MappingObject {
  QeObjectHeader header;
  Mapping m;
};

// The mapping type's API table.
struct InkMappingFunctions {
  int32_t (*clear)(Context* context, void* self);
  int32_t (*reset)(Context* context, void* self, const InkStrokes* ink);
  int32_t (*checkMapping)(Context* context, void* self);
  int32_t (*resample)(Context* context, void* self, Array<MappingEntry>* entries);
  int32_t (*reorderStrokes)(Context* context, void* self, const Array<int32_t>* order);
  int32_t (*toInkIntervals)(Context* context, void* self, uint32_t first, uint32_t last, Array<InkSegment>* out);
};

// A preprocessor as an engine object.
struct PreprocessorObject {
  QeObjectHeader header;
  Preprocessor p;
};

// Method table of every preprocessor type: destroy, descriptor, then these.
struct PreprocessorMethods {
  QeMethodTableHeader header;
  // sharedContext: a JSON value over the pipeline's shared context object.
  int32_t (*process)(Context* context, void* self, InkStrokes* ink, Mapping* mapping, void* sharedContext);
  int32_t (*prepareContext)(Context* context, void* self, void* sharedContext);
  // json: a JSON value object.
  int32_t (*configure)(Context* context, void* self, void* json);
  int32_t (*writeParameters)(Context* context, void* self, void* json);
  int32_t (*validate)(Context* context, void* self);
};

// Method table: destroy, descriptor, then these.
struct PipelineMethods {
  QeMethodTableHeader header;
  // Rewrites the strokes; *mapping (a QE_InkMapping object; null: one is made for the caller, who releases
  // it, when concat < 2) is rebuilt from them.
  int32_t (*process)(Context* context, PipelineObject* self, InkStrokes* ink, void** mapping, FeatureTensor* tensor);
  int32_t (*prepareContext)(Context* context, PipelineObject* self);
  int32_t (*applyConcat)(Context* context, PipelineObject* self, void* mapping, FeatureTensor* tensor);
  // process over the points of a QE_Ink's strokes (read in slot order); the ink is not changed.
  int32_t (*processInk)(Context* context, PipelineObject* self, void* ink, void** mapping, FeatureTensor* tensor);
};

// Callback of parseDescription for each preprocessor element: (name, parameters node of the document).
using PreprocessorCallback = int32_t (*)(Context* context, const char* name, void* document, const QeJsonNode* parameters,
                                         void* user);

// The type's API table.
struct PipelineFunctions {
  int32_t (*reshapeIntoFrames)(Context* context, FeatureTensor* tensor, uint32_t concat, int32_t featureCount);
  int32_t (*parseDescription)(Context* context, void* description, uint32_t* results, PreprocessorCallback callback,
                              void* user);
};

// The feature extractor's table.
struct FeatureExtractorFunctions {
  int32_t (*computeFeatures)(Context* context, const InkStrokes* ink, uint32_t scheme, FeatureTensor* tensor);
  int32_t (*getDimension)(Context* context, uint32_t scheme);
  const char* (*getSchemeName)(Context* context, uint32_t scheme);
  uint32_t (*findScheme)(Context* context, const char* name);
};

// Parameter block of construct-with-parameters: the description, a JSON value reference.
struct PipelineParameters {
  _qeReference* description;
};

extern const QeClassRecord kPipelineClass;
extern const PipelineFunctions kPipelineFunctions;
extern const FeatureExtractorFunctions kFeatureExtractor;
extern const QePreprocessorApi kPreprocessorApi;
// Class records of the seven preprocessor types, in the order of Kind.
extern const QeClassRecord kPreprocessorClasses[7];
extern const QeClassRecord kMappingClass;
extern const InkMappingFunctions kMappingFunctions;

// Reading a preprocessor's parameters from a JSON object node (what configure does).
int32_t configure(Context* context, Preprocessor& p, void* document, const QeJsonNode* parameters);

}  // namespace preprocessing
