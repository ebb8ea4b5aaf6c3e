/* The gesture module `libVelinorGesture`: its enumerations, the stored fields of the recognizer settings
 * object and the function tables that other modules and the kit reach through the engine. */
#ifndef QE_GESTURE_H
#define QE_GESTURE_H

#include <stdarg.h>
#include <stddef.h>

#include "qe/ink.h"
#include "qe/module.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stands for every value in context, intent, type and geometry arguments. */
#define QE_GESTURE_ALL 0x7ffffffeu

enum QeGestureGeometry {
  QE_GESTURE_GEOMETRY_UNDEFINED = 0,
  QE_GESTURE_GEOMETRY_LEFT = 1,
  QE_GESTURE_GEOMETRY_RIGHT = 2,
  QE_GESTURE_GEOMETRY_UP = 3,
  QE_GESTURE_GEOMETRY_DOWN = 4,
  QE_GESTURE_GEOMETRY_SLASH = 5,
  QE_GESTURE_GEOMETRY_BACKSLASH = 6,
  QE_GESTURE_GEOMETRY_DOWN_THEN_LEFT = 7,
  QE_GESTURE_GEOMETRY_DOWN_THEN_RIGHT = 8,
  QE_GESTURE_GEOMETRY_V_TO_RIGHT = 9,
  QE_GESTURE_GEOMETRY_V_TO_LEFT = 10,
  QE_GESTURE_GEOMETRY_CROSS = 11,
  QE_GESTURE_GEOMETRY_SCRATCH = 12,
  QE_GESTURE_GEOMETRY_ELLIPSE = 13,
  QE_GESTURE_GEOMETRY_FREE_FORM = 14,
  QE_GESTURE_GEOMETRY_PIGTAIL = 15,
  QE_GESTURE_GEOMETRY_BOTTOM_ARC = 16,
  QE_GESTURE_GEOMETRY_POINT = 17,
  QE_GESTURE_GEOMETRY_ARROW = 18,
  QE_GESTURE_GEOMETRY_LENGTH = 19,
  QE_GESTURE_GEOMETRY_PERP = 20,
  QE_GESTURE_GEOMETRY_ANGLE = 21,
  QE_GESTURE_GEOMETRY_COUNT = 22
};

enum QeGestureType {
  QE_GESTURE_TYPE_NONE = 0,
  QE_GESTURE_TYPE_SCRATCH_OUT = 1,
  QE_GESTURE_TYPE_STRIKE_THROUGH = 2,
  QE_GESTURE_TYPE_DOUBLE_STRIKE_THROUGH = 3,
  QE_GESTURE_TYPE_CROSS_OUT = 4,
  QE_GESTURE_TYPE_PIGTAIL_OUT = 5,
  QE_GESTURE_TYPE_ELLIPSE = 6,
  QE_GESTURE_TYPE_FREE_FORM = 7,
  QE_GESTURE_TYPE_UNDERLINE = 8,
  QE_GESTURE_TYPE_DOUBLE_UNDERLINE = 9,
  QE_GESTURE_TYPE_I_BEAM = 10,
  QE_GESTURE_TYPE_V_INSERT = 11,
  QE_GESTURE_TYPE_RETURN = 12,
  QE_GESTURE_TYPE_ARC_JOIN = 13,
  QE_GESTURE_TYPE_TAP = 14,
  QE_GESTURE_TYPE_DOUBLE_TAP = 15,
  QE_GESTURE_TYPE_LONG_PRESS = 16,
  QE_GESTURE_TYPE_OVERWRITE_STROKES = 17,
  QE_GESTURE_TYPE_INSERT_STROKES = 18,
  QE_GESTURE_TYPE_PARALLEL = 19,
  QE_GESTURE_TYPE_LENGTH = 20,
  QE_GESTURE_TYPE_PERP = 21,
  QE_GESTURE_TYPE_JUNCTION = 22,
  QE_GESTURE_TYPE_ANGLE = 23,
  QE_GESTURE_TYPE_COUNT = 24
};

enum QeGestureIntent {
  QE_GESTURE_INTENT_ADD = 0,
  QE_GESTURE_INTENT_ERASE = 1,
  QE_GESTURE_INTENT_SELECT = 2,
  QE_GESTURE_INTENT_INSERT = 3,
  QE_GESTURE_INTENT_JOIN = 4,
  QE_GESTURE_INTENT_DECORATE = 5,
  QE_GESTURE_INTENT_TAP = 6,
  QE_GESTURE_INTENT_COUNT = 7
};

/* Output classes of the gesture network; -1 where a record holds no class. */
enum QeGestureNNClass {
  QE_GESTURE_NN_CLASS_TYPE_ELLIPSE_GEOMETRY_ELLIPSE = 0,
  QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_DOWN = 1,
  QE_GESTURE_NN_CLASS_TYPE_I_BEAM_GEOMETRY_UP = 2,
  QE_GESTURE_NN_CLASS_TYPE_NONE_GEOMETRY_UNDEFINED = 3,
  QE_GESTURE_NN_CLASS_TYPE_SCRATCH_OUT_GEOMETRY_SCRATCH = 4,
  QE_GESTURE_NN_CLASS_TYPE_STRIKE_THROUGH_GEOMETRY_RIGHT = 5,
  QE_GESTURE_NN_CLASS_TYPE_UNDERLINE_GEOMETRY_RIGHT = 6,
  QE_GESTURE_NN_CLASS_COUNT = 7
};

enum QeGestureContext {
  QE_GESTURE_CONTEXT_INK = 0,
  QE_GESTURE_CONTEXT_TEXT = 1,
  QE_GESTURE_CONTEXT_SHAPE = 2,
  QE_GESTURE_CONTEXT_MATH = 3,
  QE_GESTURE_CONTEXT_MUSIC = 4,
  QE_GESTURE_CONTEXT_DRAWING = 5,
  QE_GESTURE_CONTEXT_COUNT = 6
};

enum QeGestureDeviceType {
  QE_GESTURE_DEVICE_UNKNOWN = 0,
  QE_GESTURE_DEVICE_MOUSE = 1,
  QE_GESTURE_DEVICE_TOUCH_SCREEN = 2,
  QE_GESTURE_DEVICE_GRAPHICS_TABLET = 3,
  QE_GESTURE_DEVICE_DIGITAL_PEN = 4
};

enum QeGesturePointerType {
  QE_GESTURE_POINTER_UNKNOWN = 0,
  QE_GESTURE_POINTER_CURSOR = 1,
  QE_GESTURE_POINTER_PEN = 2,
  QE_GESTURE_POINTER_ERASER = 3,
  QE_GESTURE_POINTER_TOUCH = 4
};

/* Kinds of content a selection candidate covers, named "TEXT" ... "MUSIC_ELEMENT". */
enum QeGestureTargetKind {
  QE_GESTURE_TARGET_TEXT = 0,
  QE_GESTURE_TARGET_WORD = 1,
  QE_GESTURE_TARGET_CHAR = 2,
  QE_GESTURE_TARGET_SHAPE = 3,
  QE_GESTURE_TARGET_PRIMITIVE = 4,
  QE_GESTURE_TARGET_MATH_SYMBOL = 5,
  QE_GESTURE_TARGET_MATH_NODE = 6,
  QE_GESTURE_TARGET_MUSIC_ELEMENT = 7,
  QE_GESTURE_TARGET_KIND_COUNT = 8
};

/* ---- Recognizer settings object (QE_GestureType3304) -------------------------------------------- */

#define QE_GESTURE_SETTINGS_VERSION 261
#define QE_GESTURE_ANALYSIS_PARAMETER_COUNT 54

/* Analysis parameters 34 to 53 are floats; the fields keep the order of the stored form. */
typedef struct QeGestureSettingsFields {
  uint8_t intentEnabled[QE_GESTURE_CONTEXT_COUNT][QE_GESTURE_INTENT_COUNT];
  uint8_t typeEnabled[QE_GESTURE_CONTEXT_COUNT][QE_GESTURE_TYPE_COUNT];
  float detectionSensitivity[QE_GESTURE_GEOMETRY_COUNT];
  int32_t gestureDecisionDelay;
  int32_t gestureFastDecisionDelay;
  int32_t overwriteAndInsertGestureDecisionDelay;
  int32_t tapGestureDecisionDelay;
  int32_t eraseGestureDecisionDelay;
  int32_t eraseGestureDelay;
  int32_t tapContextGestureDelay;
  int32_t tapGestureDelay;
  int32_t longPressGestureDelay;
  float tapSpacing;
  float tapRadius;
  uint8_t tapWithoutContext;
  uint8_t doubleTapWithoutContext;
  uint8_t longPressWithoutContext;
  uint8_t option112;
  uint8_t unselectedShapes;
  uint8_t option116;
  uint8_t option120;
  uint8_t tapOnWord;
  float undefinedGeometryScore;
  float option107;
  int32_t addStrokesCooldownGestureDecisionDelay;
  int32_t option115;
  float analysisParameter[QE_GESTURE_ANALYSIS_PARAMETER_COUNT];
} QeGestureSettingsFields;

typedef struct QeGestureSettings {
  QeObjectHeader header;
  QeGestureSettingsFields fields;
} QeGestureSettings;

/* Function table of type 3304. */
typedef struct QeGestureSettingsFunctions {
  void (*reset)(QeModuleContext* context, QeGestureSettings* settings);
  void (*copy)(QeModuleContext* context, QeGestureSettings* destination, const QeGestureSettings* source);
  /* Rows of one context, or of all with QE_GESTURE_ALL; either output may be null. Answers 0 for an
   * unknown context. */
  int32_t (*defaultRules)(QeModuleContext* context, uint32_t gestureContext,
                          uint8_t enabledIntents[][QE_GESTURE_INTENT_COUNT],
                          uint8_t fixedIntents[][QE_GESTURE_INTENT_COUNT],
                          uint8_t enabledTypes[][QE_GESTURE_TYPE_COUNT], uint8_t fixedTypes[][QE_GESTURE_TYPE_COUNT]);
} QeGestureSettingsFunctions;


/* ---- Client listeners: tables a client registers on a user object ------------------------------ */

/* QE_IGestureListener (3325). onResults answers the index of the chosen result. */
typedef struct QeIGestureListenerClient {
  void (*added)(void* user, _qeReference* self, _qeReference* recognizer);
  void (*removed)(void* user, _qeReference* self, _qeReference* recognizer);
  int32_t (*onResults)(void* user, _qeReference* self, _qeReference* results);
  void (*onConfigured)(void* user, _qeReference* self, _qeReference* configuration);
  void (*onError)(void* user, _qeReference* self, int32_t code);
} QeIGestureListenerClient;

/* QE_ZOreSamplerListener (3321). */
typedef struct QeZOreSamplerListenerClient {
  void (*added)(void* user, _qeReference* self, _qeReference* sampler);
  void (*removed)(void* user, _qeReference* self, _qeReference* sampler);
  void (*onSampleAdded)(void* user, _qeReference* self, int32_t first, int32_t second);
  void (*onStrokeDone)(void* user, _qeReference* self, int32_t strokeIndex);
  void (*onStrokeDetached)(void* user, _qeReference* self, int32_t strokeIndex);
} QeZOreSamplerListenerClient;

/* Invoker tables: how module code calls a listener object. The engine's error is the same after a
 * call as before it; onResults answers -1 when the client was not called. */
typedef struct QeGestureListenerInvokers {
  void (*added)(QeModuleContext* context, void* listener, void* recognizer);
  void (*removed)(QeModuleContext* context, void* listener, void* recognizer);
  int32_t (*onResults)(QeModuleContext* context, void* listener, void* recognizer, void* results);
  void (*onConfigured)(QeModuleContext* context, void* listener, void* recognizer, void* configuration);
  void (*onError)(QeModuleContext* context, void* listener, void* recognizer, int32_t code);
} QeGestureListenerInvokers;

typedef struct QeSamplerListenerInvokers {
  void (*added)(QeModuleContext* context, void* listener, void* sampler);
  void (*removed)(QeModuleContext* context, void* listener, void* sampler);
  void (*onSampleAdded)(QeModuleContext* context, void* listener, int32_t first, int32_t second);
  void (*onStrokeDone)(QeModuleContext* context, void* listener, int32_t strokeIndex);
  void (*onStrokeDetached)(QeModuleContext* context, void* listener, int32_t strokeIndex);
} QeSamplerListenerInvokers;

/* ---- Gesture recognizer (QE_GestureRecognizer 3301) ---------------------------------------------- */

/* QE_IGestureRecognizerPriv (3322). Failure values: 0, -1 for tri-state queries and counts, -1.0 for
 * the sensitivity, null for the extent. Debug entries fail with INVALID_STATE until debug info is on. */
typedef struct QeIGestureRecognizerPriv {
  int32_t (*setHandler)(_qeReference* engine, _qeReference* recognizer, _qeReference* handler);
  int32_t (*setDetectionSensitivity)(_qeReference* engine, _qeReference* recognizer, uint32_t geometry, float value);
  float (*getDetectionSensitivity)(_qeReference* engine, _qeReference* recognizer, uint32_t geometry);
  int32_t (*enableIntent)(_qeReference* engine, _qeReference* recognizer, uint32_t intent, uint32_t gestureContext);
  int32_t (*disableIntent)(_qeReference* engine, _qeReference* recognizer, uint32_t intent, uint32_t gestureContext);
  int32_t (*isIntentEnabled)(_qeReference* engine, _qeReference* recognizer, uint32_t intent,
                             uint32_t gestureContext);
  int32_t (*enableType)(_qeReference* engine, _qeReference* recognizer, uint32_t type, uint32_t gestureContext);
  int32_t (*disableType)(_qeReference* engine, _qeReference* recognizer, uint32_t type, uint32_t gestureContext);
  int32_t (*isTypeEnabled)(_qeReference* engine, _qeReference* recognizer, uint32_t type, uint32_t gestureContext);
  _qeReference* (*getConfigurationManager)(_qeReference* engine, _qeReference* recognizer);
  int32_t (*setConfigurationManager)(_qeReference* engine, _qeReference* recognizer, _qeReference* manager);
  int32_t (*timeOut)(_qeReference* engine, _qeReference* recognizer);
  int32_t (*sync)(_qeReference* engine, _qeReference* recognizer);
  int32_t (*enableDebugInfo)(_qeReference* engine, _qeReference* recognizer);
  /* Point counts; with a buffer the points are copied (two floats each). */
  int32_t (*getDebugInfo_convexHull)(_qeReference* engine, _qeReference* recognizer, float* points);
  int32_t (*getDebugInfo_concaveHull)(_qeReference* engine, _qeReference* recognizer, float* points);
  int32_t (*getDebugInfo_polyline)(_qeReference* engine, _qeReference* recognizer, float* points);
  /* xmin, ymin, xmax, ymax into the rectangle; answers it. */
  float* (*getDebugInfo_extent)(_qeReference* engine, _qeReference* recognizer, float* rectangle);
  int32_t (*getDebugInfo_zigzagHullsCount)(_qeReference* engine, _qeReference* recognizer);
  int32_t (*getDebugInfo_zigzagHull)(_qeReference* engine, _qeReference* recognizer, int32_t index, float* points);
} QeIGestureRecognizerPriv;

/* Engine properties of a recognizer: (QE_GestureRecognizer << 16) | n. */
#define QE_GESTURE_PROPERTY(n) ((int32_t)((3301u << 16) | (uint32_t)(n)))
enum QeGestureRecognizerProperty {
  QE_GESTURE_PROPERTY_DECISION_DELAY = QE_GESTURE_PROPERTY(0),
  QE_GESTURE_PROPERTY_ERASE_GESTURE_DELAY = QE_GESTURE_PROPERTY(100),
  QE_GESTURE_PROPERTY_TAP_GESTURE_DELAY = QE_GESTURE_PROPERTY(101),
  QE_GESTURE_PROPERTY_LONG_PRESS_GESTURE_DELAY = QE_GESTURE_PROPERTY(102),
  QE_GESTURE_PROPERTY_TAP_SPACING = QE_GESTURE_PROPERTY(103),
  QE_GESTURE_PROPERTY_TAP_RADIUS = QE_GESTURE_PROPERTY(104),
  QE_GESTURE_PROPERTY_TAP_WITHOUT_CONTEXT = QE_GESTURE_PROPERTY(105),
  QE_GESTURE_PROPERTY_UNDEFINED_GEOMETRY_SCORE = QE_GESTURE_PROPERTY(106),
  QE_GESTURE_PROPERTY_OPTION_107 = QE_GESTURE_PROPERTY(107),
  QE_GESTURE_PROPERTY_ADD_STROKES_COOLDOWN_DECISION_DELAY = QE_GESTURE_PROPERTY(108),
  QE_GESTURE_PROPERTY_OVERWRITE_AND_INSERT_DECISION_DELAY = QE_GESTURE_PROPERTY(109),
  QE_GESTURE_PROPERTY_TAP_DECISION_DELAY = QE_GESTURE_PROPERTY(110),
  QE_GESTURE_PROPERTY_ERASE_DECISION_DELAY = QE_GESTURE_PROPERTY(111),
  QE_GESTURE_PROPERTY_OPTION_112 = QE_GESTURE_PROPERTY(112),
  QE_GESTURE_PROPERTY_UNSELECTED_SHAPES = QE_GESTURE_PROPERTY(113),
  QE_GESTURE_PROPERTY_DOUBLE_TAP_WITHOUT_CONTEXT = QE_GESTURE_PROPERTY(114),
  QE_GESTURE_PROPERTY_OPTION_115 = QE_GESTURE_PROPERTY(115),
  QE_GESTURE_PROPERTY_OPTION_116 = QE_GESTURE_PROPERTY(116),
  QE_GESTURE_PROPERTY_FAST_DECISION_DELAY = QE_GESTURE_PROPERTY(117),
  QE_GESTURE_PROPERTY_LONG_PRESS_WITHOUT_CONTEXT = QE_GESTURE_PROPERTY(118),
  QE_GESTURE_PROPERTY_TAP_ON_WORD = QE_GESTURE_PROPERTY(119),
  QE_GESTURE_PROPERTY_OPTION_120 = QE_GESTURE_PROPERTY(120),
  QE_GESTURE_PROPERTY_TAP_CONTEXT_GESTURE_DELAY = QE_GESTURE_PROPERTY(121)
};

/* The delay that makes a recognizer decide only when timed out. */
#define QE_GESTURE_DECIDE_ON_TIME_OUT (-1337)

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeIGestureListenerClient) == 20, "gesture listener is 5 words on the device");
QE_STATIC_ASSERT(sizeof(QeZOreSamplerListenerClient) == 20, "sampler listener is 5 words on the device");
QE_STATIC_ASSERT(sizeof(QeIGestureRecognizerPriv) == 80, "recognizer API is 20 words on the device");
#endif

/* ---- Gesture results (QE_GestureResults 3302, QE_GestureResult 3303) ------------------------------ */

typedef struct QeGestureScorePair {
  float raw;
  float share;
} QeGestureScorePair;

/* One candidate of a result list. The list holds one reference to each selection and owns the id. */
typedef struct QeGestureResultEntry {
  int64_t deviceId;
  int64_t pointerId;
  int32_t intent;
  int32_t type;
  int32_t geometry;
  int32_t nnClass; /* -1: none */
  QeGestureScorePair geometryScore; /* raw score and its companion value */
  float nnScore;
  QeGestureScorePair selectionScore;
  QeGestureScorePair combinedScore; /* the share is the candidate's score */
  void* selection;
  void* beforeSelection;
  void* afterSelection;
  float length;
  float hotSpotX;
  float hotSpotY;
  int32_t firstStroke;
  int32_t strokeCount;
  char* activeAreaId;
} QeGestureResultEntry;

typedef struct QeGesturePointArray {
  float* points; /* two floats a point */
  uint32_t count;
  uint32_t capacity;
} QeGesturePointArray;

/* What a task gives for one new candidate; shares start at 0. */
typedef struct QeGestureResultInput {
  int64_t deviceId;
  int64_t pointerId;
  int32_t intent;
  int32_t type;
  int32_t geometry;
  int32_t nnClass;
  const float* geometryPair; /* two floats or null */
  float nnScore;
  float selectionScore;
  float length;
  void* selection;
  void* beforeSelection;
  void* afterSelection;
  int32_t firstStroke;
  int32_t strokeCount;
  const float* hotSpot; /* two floats or null */
  const char* activeAreaId;
} QeGestureResultInput;

/* Function table of type 3302, the tasks' operations on a list. */
typedef struct QeGestureResultsFunctions {
  void (*clearEntries)(QeModuleContext* context, void* results);
  QeGestureResultEntry* (*addEntry)(QeModuleContext* context, void* results, const QeGestureResultInput* input);
  uint32_t (*entryCount)(QeModuleContext* context, void* results);
  QeGestureResultEntry* (*entryAt)(QeModuleContext* context, void* results, uint32_t index);
  QeGesturePointArray* (*hullPoints)(QeModuleContext* context, void* results);
  int32_t (*setHullPoints)(QeModuleContext* context, void* results, const float* points, uint32_t count);
  /* Shares from the sums of the list's scores, then best combined share first. */
  void (*normalize)(QeModuleContext* context, void* results);
  void (*setBestNNClass)(QeModuleContext* context, void* results, int32_t nnClass, float score);
} QeGestureResultsFunctions;

/* Function table of type 3303: a copy of an entry (null resets the result). */
typedef struct QeGestureResultFunctions {
  int32_t (*assignEntry)(QeModuleContext* context, void* result, const QeGestureResultEntry* entry);
} QeGestureResultFunctions;

/* QE_IGestureResultsPriv (3323). */
typedef struct QeIGestureResultsPriv {
  int32_t (*getCount)(_qeReference* engine, _qeReference* results);
  _qeReference* (*getAt)(_qeReference* engine, _qeReference* results, int32_t index);
  int32_t (*getBestNNClass)(_qeReference* engine, _qeReference* results);
  float (*getBestNNScore)(_qeReference* engine, _qeReference* results);
  int32_t (*getConcaveHullPointCount)(_qeReference* engine, _qeReference* results);
  const float* (*getConcaveHullPointArray)(_qeReference* engine, _qeReference* results);
} QeIGestureResultsPriv;

/* QE_IGestureResultPriv (3324). */
typedef struct QeIGestureResultPriv {
  int32_t (*getIntent)(_qeReference* engine, _qeReference* result);
  int32_t (*getType)(_qeReference* engine, _qeReference* result);
  int32_t (*getGeometry)(_qeReference* engine, _qeReference* result);
  float (*getScore)(_qeReference* engine, _qeReference* result);
  _qeReference* (*getSelection)(_qeReference* engine, _qeReference* result);
  _qeReference* (*getBeforeSelection)(_qeReference* engine, _qeReference* result);
  _qeReference* (*getAfterSelection)(_qeReference* engine, _qeReference* result);
  int32_t (*getFirstStroke)(_qeReference* engine, _qeReference* result);
  int32_t (*getLastStroke)(_qeReference* engine, _qeReference* result);
  int32_t (*getHotSpot)(_qeReference* engine, _qeReference* result, float* point);
  int32_t (*getDeviceId)(_qeReference* engine, _qeReference* result, int64_t* id);
  int32_t (*getPointerId)(_qeReference* engine, _qeReference* result, int64_t* id);
  int32_t (*getGeometryScore)(_qeReference* engine, _qeReference* result, QeGestureScorePair* pair);
  int32_t (*getSelectionScore)(_qeReference* engine, _qeReference* result, QeGestureScorePair* pair);
  int32_t (*getCombinedScore)(_qeReference* engine, _qeReference* result, QeGestureScorePair* pair);
  int32_t (*getLength)(_qeReference* engine, _qeReference* result, float* length);
  int32_t (*getActiveAreaId)(_qeReference* engine, _qeReference* result, _qeReference* charset, _qeString* id);
  int32_t (*getNNClass)(_qeReference* engine, _qeReference* result);
  float (*getNNScore)(_qeReference* engine, _qeReference* result);
} QeIGestureResultPriv;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeIGestureResultsPriv) == 24, "results API is 6 words on the device");
QE_STATIC_ASSERT(sizeof(QeIGestureResultPriv) == 76, "result API is 19 words on the device");
#endif

/* ---- Ink sampler (QE_InkSampler 3300) ------------------------------------------------------------- */

enum QeInkSamplerFittingMode {
  QE_INK_SAMPLER_NO_FITTING = 0,
  QE_INK_SAMPLER_FITTING = 1,
  QE_INK_SAMPLER_INCREMENTAL_INVALIDATE_NO_FITTING = 2
};

/* The two creation forms, told apart by their sizes: a client's reference to an ink or a gesture
 * target, or (inside the module) an object already resolved and a word. */
typedef struct QeInkSamplerParameters {
  _qeReference* target;
} QeInkSamplerParameters;
typedef struct QeInkSamplerObjectParameters {
  void* target;
  uintptr_t reserved;
} QeInkSamplerObjectParameters;

/* Engine properties of a sampler: (QE_InkSampler << 16) | n. */
enum QeInkSamplerProperty {
  QE_INK_SAMPLER_PROPERTY_VIEW_TRANSFORM = 0x0CE40000,  /* six floats */
  QE_INK_SAMPLER_PROPERTY_PEN_WIDTH = 0x0CE40001,       /* float */
  QE_INK_SAMPLER_PROPERTY_AUTO_TIMESTAMP = 0x0CE40064,  /* byte */
  QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED = 0x0CE40065, /* byte */
  QE_INK_SAMPLER_PROPERTY_FITTING_MODE = 0x0CE40066     /* int32 */
};

/* A configuration a gesture target asks for: run as `apply` (bundle, name) then `exec` (script). */
typedef struct QeGestureConfigurationRequest {
  char* bundle;
  char* name;
  char* script;
} QeGestureConfigurationRequest;

/* What a page implements for a sampler made on it (QE_IGestureTarget 3361), answered by its type. */
typedef struct QeIGestureTargetImpl {
  void* (*getInk)(QeModuleContext* context, void* target); /* 0: not held for the caller */
  /* 1: a new page selection of the target (held for the caller), holding the given ink selection if any. */
  void* (*newPageSelection)(QeModuleContext* context, void* target, void* inkSelection);
  /* 2: registers the sampler as the target's update listener; the areas there are announced as added. */
  int32_t (*registerSampler)(QeModuleContext* context, void* target, void* sampler, int32_t flags);
  void (*unregisterSampler)(QeModuleContext* context, void* target, void* sampler); /* 3 */
  /* 4: the id (a new text, freed with the context's memory) of the last active area holding the point {x, y}. */
  char* (*getActiveAreaIdAt)(QeModuleContext* context, void* target, const float* point);
  /* 5: the id (a new text, freed with the context's memory) and rectangle (left, top, right, bottom) of the
   * active area an element stands for, or null. */
  char* (*getActiveArea)(QeModuleContext* context, void* target, void* element, void* owner, float* rectangle);
  /* 6: fills the configuration request of the target's content (texts allocated with the context's memory,
   * freed by the caller; any may stay null). */
  int32_t (*configure)(QeModuleContext* context, void* target, QeGestureConfigurationRequest* request);
} QeIGestureTargetImpl;

/* QE_ZOreSamplerPriv (3320). Boolean queries answer 1 or 0 and -1 on failure, the others 0. */
typedef struct QeZOreSamplerPriv {
  int32_t (*addListener)(_qeReference* engine, _qeReference* sampler, _qeReference* listener);
  int32_t (*removeListener)(_qeReference* engine, _qeReference* sampler, _qeReference* listener);
  int32_t (*setHandler)(_qeReference* engine, _qeReference* sampler, _qeReference* recognizer);
  int32_t (*isDeviceRegistered)(_qeReference* engine, _qeReference* sampler, int64_t deviceId);
  int32_t (*registerDevice)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int32_t deviceType,
                            _qeReference* strokeFormat);
  int32_t (*isPointerRegistered)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId);
  int32_t (*registerPointer)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                             int32_t pointerType);
  int32_t (*pointerDownVarArgs)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                                const char* signature, ...);
  int32_t (*pointerDown)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                         const char* signature, va_list values);
  int32_t (*pointerDownA_f)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                            const float* values, int32_t count);
  int32_t (*pointerMoveVarArgs)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                                const char* signature, ...);
  int32_t (*pointerMove)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                         const char* signature, va_list values);
  int32_t (*pointerMoveA_f)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                            const float* values, int32_t count);
  int32_t (*pointerUpVarArgs)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                              const char* signature, ...);
  int32_t (*pointerUp)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                       const char* signature, va_list values);
  int32_t (*pointerUpA_f)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                          const float* values, int32_t count);
  int32_t (*pointerCancel)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId);
  int32_t (*clearStrokes)(_qeReference* engine, _qeReference* sampler);
  _qeReference* (*detachStrokeAt)(_qeReference* engine, _qeReference* sampler, int32_t index);
  int32_t (*hitActiveArea)(_qeReference* engine, _qeReference* sampler, const float* point, _qeString* id);
  _qeReference* (*getStrokeFormat)(_qeReference* engine, _qeReference* sampler, int64_t deviceId);
  int32_t (*isEmpty)(_qeReference* engine, _qeReference* sampler, int32_t* empty);
  int32_t (*getDeviceType)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int32_t* type);
  int32_t (*getPointerType)(_qeReference* engine, _qeReference* sampler, int64_t deviceId, int64_t pointerId,
                            int32_t* type);
} QeZOreSamplerPriv;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeInkSamplerParameters) == 4, "a reference block is one word on the device");
QE_STATIC_ASSERT(sizeof(QeInkSamplerObjectParameters) == 8, "an object block is two words on the device");
QE_STATIC_ASSERT(sizeof(QeZOreSamplerPriv) == 96, "sampler API is 24 words on the device");
#endif

/* ---- Gesture knowledge (QE_GestureType3305) -------------------------------------------------------- */

#define QE_GESTURE_KNOWLEDGE_VERSION 260

typedef struct QeGestureFeatureConfig {
  uint8_t perSegment;
  uint8_t unused[3];
  int32_t reserved0;
  int32_t reserved1;
  uint8_t flags[16];
} QeGestureFeatureConfig;

typedef struct QeGestureLabel {
  const char* text;
  int32_t length;
} QeGestureLabel;

/* Parameter block: the feature configuration, the labels (texts are copied) and the network object,
 * which the knowledge holds. */
typedef struct QeGestureKnowledgeParameters {
  QeGestureFeatureConfig featureConfig;
  const QeGestureLabel* labels;
  int32_t labelCount;
  int32_t reserved;
  void* network;
} QeGestureKnowledgeParameters;

QE_STATIC_ASSERT(sizeof(QeGestureFeatureConfig) == 28, "feature configuration is 28 bytes");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeGestureKnowledgeParameters) == 44, "knowledge block is 44 bytes on the device");
#endif

#ifdef __cplusplus
}
#endif

#endif
