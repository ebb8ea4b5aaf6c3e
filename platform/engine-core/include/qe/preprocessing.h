/* Recognition-input preprocessing of the ink module: the records that recognizers and the pipeline share
 * (feature tensor, mapping entries, preprocessor parameters) and the ids of the pipeline's types. */
#ifndef QE_PREPROCESSING_H
#define QE_PREPROCESSING_H

#include "qe/ids.h"
#include "qe/ink.h"
#include "qe/module.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Type ids (QE_PreprocessingPipeline 3181 ... QE_InkMapping 3193) are in qe/ids.h. */

enum { QE_FEATURE_TEXT7 = 1, QE_FEATURE_TEXT13 = 2, QE_FEATURE_MATH7 = 3 };
enum { QE_TENSOR_FLOAT32 = 7 };

/* A tensor the caller owns: dimensions outermost first, row-major data. */
typedef struct FeatureTensor {
  int32_t dimensionCount;
  int32_t dimensions[10];
  uint8_t ownsData;
  uint32_t elementType;
  void* data;
  int32_t strides[10];
  int32_t reserved[3];
  int32_t further[4];
} FeatureTensor;

/* Where a processed point lies on the ink before processing: the layout of InkPosition, with its stroke
 * and point naming the strokes being processed. Kind 3 a point on the stroke, 4 between strokes, 5 the
 * stroke's end. */
typedef InkPosition MappingEntry;

/* Parameter types of a preprocessor's JSON parameters. */
enum { QE_PARAMETER_BOOL = 6, QE_PARAMETER_INT = 7, QE_PARAMETER_FLOAT = 10 };

typedef struct PreprocessorParameter {
  const char* name;
  uint32_t type;
  union {
    uint8_t boolean;
    int32_t integer;
    float real;
    uint8_t bytes[8];
  } value;
} PreprocessorParameter;

/* Type API of QE_Preprocessor (3188): what every preprocessor uses. `json` is a JSON value object (3000)
 * that must be an object; every entry answers 0 at once, without a message, for any other value. */
typedef struct QePreprocessorApi {
  int32_t (*hasAllParameters)(QeModuleContext* context, void* json, const PreprocessorParameter* params, uint32_t count);
  /* Writes the defaults when none of the names is there yet; 0 (nothing written) when one is. */
  int32_t (*declareParameters)(QeModuleContext* context, void* json, const PreprocessorParameter* params,
                               uint32_t count);
  /* 1 for an ink (QE_Ink) without strokes or whose first stroke has X then Y; 0 for an empty first slot. */
  int32_t (*checkXYInk)(QeModuleContext* context, void* ink);
  int32_t (*readParameter)(QeModuleContext* context, void* json, PreprocessorParameter* param, int32_t* found);
  int32_t (*readFloat)(QeModuleContext* context, void* json, const char* name, float* out);
  int32_t (*readFloatOr)(QeModuleContext* context, void* json, const char* name, float* out, float fallback);
  int32_t (*readInt)(QeModuleContext* context, void* json, const char* name, int32_t* out);
  int32_t (*readIntOr)(QeModuleContext* context, void* json, const char* name, int32_t* out, int32_t fallback);
  int32_t (*readBool)(QeModuleContext* context, void* json, const char* name, uint8_t* out);
  int32_t (*readBoolOr)(QeModuleContext* context, void* json, const char* name, uint8_t* out, uint8_t fallback);
  int32_t (*writeParameter)(QeModuleContext* context, void* json, const PreprocessorParameter* param);
  int32_t (*writeFloat)(QeModuleContext* context, void* json, const char* name, float value);
  int32_t (*writeInt)(QeModuleContext* context, void* json, const char* name, int32_t value);
  int32_t (*writeBool)(QeModuleContext* context, void* json, const char* name, uint8_t value);
  /* Null here: the pipeline prepares copies of the ink's points and does not rewrite the ink. */
  void* (*createXYStrokeBuilder)(QeModuleContext* context);
  int32_t (*replaceStroke)(QeModuleContext* context, void* ink, int32_t index, void* builder, void* expected);
} QePreprocessorApi;
QE_ASSERT_SLOT(QePreprocessorApi, replaceStroke, 15);

QE_STATIC_ASSERT(sizeof(MappingEntry) == 8, "a mapping entry is 8 bytes");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(PreprocessorParameter) == 16, "a preprocessor parameter is 16 bytes on the device");
#endif

#ifdef __cplusplus
}
#endif

#endif
