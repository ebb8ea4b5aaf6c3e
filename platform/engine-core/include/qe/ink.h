/* The ink module `libVelinorInk` at the engine boundary: the records and tables that cross between the
 * module, the core and libqorvi (positions and intervals of ink, parameter blocks of the ink types, the C API
 * tables that qeGetInterface hands out, and the client tables that the module calls back). */
#ifndef QE_INK_H
#define QE_INK_H

#include <stdarg.h>
#include <stddef.h>

#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Values ------------------------------------------------------------------------------------ */

enum QeInkValueType {
  QE_VALUE_TYPE_FLOAT32 = 0x10420,
  QE_VALUE_TYPE_INT32 = 0x10220,
  QE_VALUE_TYPE_INT64 = 0x10240,
  QE_VALUE_TYPE_BOOL = 0x20308,
};

/* Kinds of the standard channels ("X", "Y", "W", "T", "F", "OTx", "OTy", "OA", "OE", "OR"); 0 for others. */
enum QeInkChannelKind {
  QE_CHANNEL_OTHER = 0,
  QE_CHANNEL_X = 1,
  QE_CHANNEL_Y = 2,
  QE_CHANNEL_W = 3,
  QE_CHANNEL_T = 4,
  QE_CHANNEL_F = 5,
  QE_CHANNEL_OTX = 6,
  QE_CHANNEL_OTY = 7,
  QE_CHANNEL_OA = 8,
  QE_CHANNEL_OE = 9,
  QE_CHANNEL_OR = 10,
};

/* A measurement, or the parsed form of a unit: value, then per base dimension (length, mass, time, current,
 * temperature, luminous intensity, amount of substance) its exponent and its scale. */
#define QE_DIMENSION_COUNT 7
typedef struct QeMeasurement {
  double value;
  int32_t exponents[QE_DIMENSION_COUNT];
  double scales[QE_DIMENSION_COUNT];
} QeMeasurement;

/* {xMin, yMin, xMax, yMax}; the empty extent is {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}. */
typedef struct _qeExtent {
  float xMin, yMin, xMax, yMax;
} _qeExtent;

typedef struct QeInkPoint {
  float x, y;
} QeInkPoint;

/* ---- Positions and intervals of ink ------------------------------------------------------------ */

enum QeInkPositionKind {
  QE_INK_END_EXCLUSIVE = 1,
  QE_INK_START_INCLUSIVE = 3,
  QE_INK_EMPTY = 4,
  QE_INK_END_INCLUSIVE = 5,
  QE_INK_START_EXCLUSIVE = 7,
};

/* Read as a little-endian 64-bit number, positions order by raw stroke, sample, fraction, kind. */
typedef struct InkPosition {
  uint8_t kind;
  uint8_t fraction; /* 1/200 of a sample step; 255: exactly at the last sample */
  uint16_t sampleIndex;
  uint32_t rawIndex;
} InkPosition;

typedef struct InkSegment {
  InkPosition from;
  InkPosition to;
} InkSegment;

/* A part of an item in sample positions; lastPoint 0xFFFFFFFF is the item's last sample. */
typedef struct QeInkItemRange {
  uint32_t firstPoint;
  uint32_t lastPoint;
  float firstFraction;
  float lastFraction;
  uint8_t firstInclusive;
  uint8_t lastInclusive;
} QeInkItemRange;

/* ---- Parameter blocks -------------------------------------------------------------------------- */

/* QE_InkChunk (3143): the channel's name. */
typedef struct QeInkChunkParameters {
  const char* name;
} QeInkChunkParameters;

/* QE_InkStrokeFormat (3100): channels stay the caller's; the format keeps copies. */
typedef struct QeInkStrokeFormatParameters {
  uint32_t channelCount;
  void* const* channels;
  float sampleRate;
  uint32_t samplingMode; /* 0 not stated, 1 not uniform, 2 uniform */
} QeInkStrokeFormatParameters;

/* QE_InkStrokeBuilder (3103): a format reference, or the text of a format. */
typedef struct QeInkStrokeBuilderParameters {
  _qeReference* format;
} QeInkStrokeBuilderParameters;
typedef struct QeInkStrokeBuilderTextParameters {
  _qeReference* charset;
  const char* bytes;
  int32_t byteCount;
} QeInkStrokeBuilderTextParameters;

/* QE_InkStroke (3167): the ink item to hold. */
typedef struct QeInkStrokeParameters {
  void* item;
} QeInkStrokeParameters;

/* QE_Ink (3104): a client's form (a format reference) and the module's own form. */
typedef struct QeInkParameters {
  _qeReference* format;
} QeInkParameters;
typedef struct QeInkModuleParameters {
  void* format; /* an object, or null */
  uint8_t withChangeLog;
} QeInkModuleParameters;

/* QE_InkSegment (3106). */
typedef struct QeInkSegmentParameters {
  void* ink;
  const InkSegment* segments;
  uint32_t count;
  uint8_t adopt; /* nonzero: the segment takes the array over */
} QeInkSegmentParameters;

/* What the ink's paste (method word 9) reports when given a record: the tags it copied, in runs of
 * consecutive source ids numbered anew from `destinationFirst`, and the raw strokes it copied, by ascending
 * source index: the copy of strokes[i] is raw stroke firstStroke + i. Both arrays are the caller's to free
 * with the memory service. */
typedef struct QeInkPasteTagRun {
  int64_t sourceFirst;
  int64_t sourceLast;
  int64_t destinationFirst;
} QeInkPasteTagRun;
typedef struct QeInkPasteMap {
  QeInkPasteTagRun* runs;
  uint32_t count;
  uint32_t strokeCount;
  uint32_t* strokes;
  uint32_t firstStroke;
} QeInkPasteMap;

/* QE_RazuvorHandler (3155): the state of one reading of JSON ink text. Created without parameters or
 * with this block (any other size: NO_SUCH_CONSTRUCTOR). Its function table: QeRazuvorReadContextFunctions. */
typedef struct QeRazuvorReadContextParameters {
  void* messageSink;      /* print formatter for the reader's messages, or null */
  const char* sourceName; /* leads every message; lent, or null */
} QeRazuvorReadContextParameters;
typedef struct QeRazuvorReadContextFunctions {
  /* 2 reads a stroke format object, 20 one item (or an array of them into the target), 0 a document. */
  void (*setState)(struct QeModuleContext* context, void* readContext, int32_t state);
  /* The ink the reading fills (not held); null when it makes a new object. */
  void (*setTarget)(struct QeModuleContext* context, void* readContext, void* ink);
  void (*setSourceName)(struct QeModuleContext* context, void* readContext, const char* name);
  /* The item a single-item reading made (lent), or null. */
  void* (*getResult)(struct QeModuleContext* context, void* readContext);
} QeRazuvorReadContextFunctions;

/* QE_PointPrimitive (3112): the stored form and the binding's form. */
typedef struct QePointPrimitiveStoredParameters {
  int64_t timestamp;
  const float* point;
  const char* unit;
} QePointPrimitiveStoredParameters;
typedef struct QePointPrimitiveParameters {
  float x, y;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QePointPrimitiveParameters;

/* QE_LinePrimitive (3111): the binding's form (end points, decorations, unit text) and the stored form
 * (timestamp, segment, decorations, unit, the ink the line stands for). */
typedef struct QeLinePrimitiveParameters {
  float x1, y1, x2, y2;
  uint32_t firstDecoration, lastDecoration;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeLinePrimitiveParameters;
typedef struct QeLinePrimitiveStoredParameters {
  int64_t timestamp;
  const float* segment; /* x1, y1, x2, y2 */
  uint32_t firstDecoration, lastDecoration;
  const char* unit;
  const InkSegment* mapping;
  uint32_t mappingCount;
  uint32_t reserved[2];
} QeLinePrimitiveStoredParameters;

QE_STATIC_ASSERT(sizeof(InkPosition) == 8, "a position is 8 bytes");
QE_STATIC_ASSERT(sizeof(InkSegment) == 16, "an interval is 16 bytes");
QE_STATIC_ASSERT(sizeof(QeMeasurement) == 92 || sizeof(QeMeasurement) == 96, "measurement record");
#if defined(__arm__)
QE_STATIC_ASSERT(sizeof(QeMeasurement) == 96, "a measurement is 96 bytes on the device");
#endif
QE_STATIC_ASSERT(sizeof(QeInkParameters) != sizeof(QeInkModuleParameters), "ink blocks are told apart by size");
QE_STATIC_ASSERT(sizeof(QeInkStrokeBuilderParameters) != sizeof(QeInkStrokeBuilderTextParameters),
                 "stroke builder blocks are told apart by size");
QE_STATIC_ASSERT(sizeof(QePointPrimitiveStoredParameters) != sizeof(QePointPrimitiveParameters),
                 "point blocks are told apart by size");
QE_STATIC_ASSERT(sizeof(QeLinePrimitiveParameters) != sizeof(QeLinePrimitiveStoredParameters),
                 "line blocks are told apart by size");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeInkStrokeFormatParameters) == 16, "format block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeInkParameters) == 4 && sizeof(QeInkModuleParameters) == 8, "ink blocks");
QE_STATIC_ASSERT(sizeof(QeInkStrokeBuilderTextParameters) == 12, "builder text block is 12 bytes");
QE_STATIC_ASSERT(sizeof(QeInkSegmentParameters) == 16, "segment block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeRazuvorReadContextParameters) == 8, "reading context block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QePointPrimitiveStoredParameters) == 16, "stored point block is 16 bytes");
QE_STATIC_ASSERT(sizeof(QePointPrimitiveParameters) == 20, "binding point block is 20 bytes");
#endif

/* ---- C API tables (qeGetInterface) --------------------------------------------------------------- */

/* QE_ZOreStrokeFormat (3122). */
typedef struct QeZOreStrokeFormatApi {
  int32_t (*getChannelCount)(_qeReference* engine, _qeReference* format);
  int32_t (*getChannelNameAt)(_qeReference* engine, _qeReference* format, int32_t index, _qeReference* charset,
                              _qeString* name);
  int32_t (*getChannelUnitAt)(_qeReference* engine, _qeReference* format, int32_t index, _qeReference* charset,
                              _qeString* unit);
  int32_t (*getChannelQuantizationAt)(_qeReference* engine, _qeReference* format, int32_t index, float* value);
  int32_t (*getChannelMinAt)(_qeReference* engine, _qeReference* format, int32_t index, float* value);
  int32_t (*getChannelMaxAt)(_qeReference* engine, _qeReference* format, int32_t index, float* value);
  float (*getSampleRate)(_qeReference* engine, _qeReference* format);
  int32_t (*isSampleRateUniform)(_qeReference* engine, _qeReference* format);
  int32_t (*lookupChannel)(_qeReference* engine, _qeReference* format, _qeReference* charset, const _qeString* name);
} QeZOreStrokeFormatApi;

/* QE_ZOreStrokeFormatBuilder (3123). */
typedef struct QeZOreStrokeFormatBuilderApi {
  int32_t (*clear)(_qeReference* engine, _qeReference* builder);
  int32_t (*addChannel)(_qeReference* engine, _qeReference* builder, _qeReference* charset, const _qeString* name);
  int32_t (*setChannelUnit)(_qeReference* engine, _qeReference* builder, _qeReference* charset,
                            const _qeString* name, const _qeString* unit);
  int32_t (*setChannelQuantization)(_qeReference* engine, _qeReference* builder, _qeReference* charset,
                                    const _qeString* name, float value);
  int32_t (*setChannelMin)(_qeReference* engine, _qeReference* builder, _qeReference* charset,
                           const _qeString* name, float value);
  int32_t (*setChannelMax)(_qeReference* engine, _qeReference* builder, _qeReference* charset,
                           const _qeString* name, float value);
  int32_t (*setSampleRate)(_qeReference* engine, _qeReference* builder, float rate, bool uniform);
  _qeReference* (*createStrokeFormat)(_qeReference* engine, _qeReference* builder);
  _qeReference* (*parseStrokeFormat)(_qeReference* engine, _qeReference* charset, const _qeString* text);
} QeZOreStrokeFormatBuilderApi;

/* QE_ZOreStroke (3124). */
typedef struct QeZOreStrokeApi {
  _qeReference* (*getFormat)(_qeReference* engine, _qeReference* stroke);
  int64_t (*getTimestamp)(_qeReference* engine, _qeReference* stroke);
  int32_t (*isFirstPointIncluded)(_qeReference* engine, _qeReference* stroke);
  int32_t (*isLastPointIncluded)(_qeReference* engine, _qeReference* stroke);
  int32_t (*isFirstPointPenDown)(_qeReference* engine, _qeReference* stroke);
  int32_t (*isLastPointPenUp)(_qeReference* engine, _qeReference* stroke);
  int32_t (*getSampleCount)(_qeReference* engine, _qeReference* stroke);
  int32_t (*isPointArrayCompatible)(_qeReference* engine, _qeReference* stroke);
  const QeInkPoint* (*getPointArray)(_qeReference* engine, _qeReference* stroke);
  int32_t (*getPoints)(_qeReference* engine, _qeReference* stroke, int32_t first, int32_t count, QeInkPoint* out);
  int32_t (*isFloatArrayCompatible)(_qeReference* engine, _qeReference* stroke, int32_t channel);
  const float* (*getFloatArray)(_qeReference* engine, _qeReference* stroke, int32_t channel);
  int32_t (*getValuesAsFloat)(_qeReference* engine, _qeReference* stroke, int32_t channel, int32_t first,
                              int32_t count, float* out, uint32_t stride);
  int32_t (*isInt32ArrayCompatible)(_qeReference* engine, _qeReference* stroke, int32_t channel);
  const int32_t* (*getInt32Array)(_qeReference* engine, _qeReference* stroke, int32_t channel);
  int32_t (*getValuesAsInt32)(_qeReference* engine, _qeReference* stroke, int32_t channel, int32_t first,
                              int32_t count, int32_t* out, uint32_t stride);
  int32_t (*isInt64ArrayCompatible)(_qeReference* engine, _qeReference* stroke, int32_t channel);
  const int64_t* (*getInt64Array)(_qeReference* engine, _qeReference* stroke, int32_t channel);
  int32_t (*getValuesAsInt64)(_qeReference* engine, _qeReference* stroke, int32_t channel, int32_t first,
                              int32_t count, int64_t* out, uint32_t stride);
  _qeReference* (*copy)(_qeReference* engine, _qeReference* stroke);
  int32_t (*getTransform)(_qeReference* engine, _qeReference* stroke, float* transform);
} QeZOreStrokeApi;

/* QE_ZOreStroke (3124) at the module side: what ink items and builders answer (item method words 9 to 27)
 * and what objects showing an ink stroke forward to. */
typedef struct QeInkStrokeMethods {
  void* (*getFormat)(QeModuleContext*, const void*, uint8_t* owned);
  int64_t (*getTimestamp)(QeModuleContext*, const void*);
  int32_t (*isFirstPointIncluded)(QeModuleContext*, const void*);
  int32_t (*isLastPointIncluded)(QeModuleContext*, const void*);
  int32_t (*isFirstPointPenDown)(QeModuleContext*, const void*);
  int32_t (*isLastPointPenUp)(QeModuleContext*, const void*);
  uint32_t (*getSampleCount)(QeModuleContext*, const void*);
  int32_t (*isPointArrayCompatible)(QeModuleContext*, const void*);
  const QeInkPoint* (*getPointArray)(QeModuleContext*, const void*);
  int32_t (*getPoints)(QeModuleContext*, const void*, uint32_t first, uint32_t count, QeInkPoint* out);
  int32_t (*isFloatArrayCompatible)(QeModuleContext*, const void*, uint32_t c);
  const float* (*getFloatArray)(QeModuleContext*, const void*, uint32_t c);
  int32_t (*getValuesAsFloat)(QeModuleContext*, const void*, uint32_t c, uint32_t first, uint32_t count,
                              float* out, uint32_t stride);
  int32_t (*isInt32ArrayCompatible)(QeModuleContext*, const void*, uint32_t c);
  const int32_t* (*getInt32Array)(QeModuleContext*, const void*, uint32_t c);
  int32_t (*getValuesAsInt32)(QeModuleContext*, const void*, uint32_t c, uint32_t first, uint32_t count,
                              int32_t* out, uint32_t stride);
  int32_t (*isInt64ArrayCompatible)(QeModuleContext*, const void*, uint32_t c);
  const int64_t* (*getInt64Array)(QeModuleContext*, const void*, uint32_t c);
  int32_t (*getValuesAsInt64)(QeModuleContext*, const void*, uint32_t c, uint32_t first, uint32_t count,
                              int64_t* out, uint32_t stride);
} QeInkStrokeMethods;

/* QE_ZOreStrokeBuilder (3125). */
typedef struct QeZOreStrokeBuilderApi {
  int32_t (*clear)(_qeReference* engine, _qeReference* builder);
  int32_t (*addSampleVariadic)(_qeReference* engine, _qeReference* builder, const char* types, ...);
  int32_t (*addSample)(_qeReference* engine, _qeReference* builder, const char* types, va_list values);
  int32_t (*addSampleA_f)(_qeReference* engine, _qeReference* builder, const float* values, int32_t count);
  _qeReference* (*createStroke)(_qeReference* engine, _qeReference* builder);
  int32_t (*addSampleXY)(_qeReference* engine, _qeReference* builder, float x, float y);
  int32_t (*addSampleXYT)(_qeReference* engine, _qeReference* builder, float x, float y, int64_t t);
  int32_t (*addSampleXYFT)(_qeReference* engine, _qeReference* builder, float x, float y, float f, int64_t t);
  int32_t (*getDifferentialExtent)(_qeReference* engine, _qeReference* builder, _qeExtent* extent);
} QeZOreStrokeBuilderApi;

/* QE_ZOreStrokeSet (3128) at the module side, as stroke sets (inks, segments, selections) implement it. A
 * stroke made for the call is handed over (unheld, *handedOver 1); otherwise it is lent. */
typedef struct QeInkStrokeSetImpl {
  uint32_t (*getCount)(QeModuleContext*, void*);
  void* (*getAt)(QeModuleContext*, void*, uint32_t index, uint8_t* handedOver);
} QeInkStrokeSetImpl;

/* QE_ZOreStrokeBuilder (3125) at the module side. createStroke with item kind 0 and no parameters makes a
 * plain ink item of the samples gathered so far (held for the caller). */
typedef struct QeInkStrokeBuilderImpl {
  void (*clear)(QeModuleContext*, void*);
  int32_t (*addSample)(QeModuleContext*, void*, const char* types, ...);
  int32_t (*addSampleV)(QeModuleContext*, void*, const char* types, va_list values);
  int32_t (*addSampleA_f)(QeModuleContext*, void*, const float* values, uint32_t count);
  void* (*createStroke)(QeModuleContext*, void*, int32_t itemKind, void* itemParameters);
  int32_t (*getDifferentialExtent)(QeModuleContext*, const void*, _qeExtent* out);
} QeInkStrokeBuilderImpl;

/* The caller's form of one interval of ink. */
typedef struct QeInkInterval {
  int32_t firstStroke;
  float firstPoint; /* sample index plus fraction */
  uint8_t firstIncluded;
  int32_t lastStroke;
  float lastPoint;
  uint8_t lastIncluded;
} QeInkInterval;

/* The caller's form of one place in an ink, laid out as one half of a QeInkInterval. */
typedef struct QeInkCursor {
  int32_t stroke;
  float point; /* sample index plus fraction */
  uint8_t included;
} QeInkCursor;

/* QE_ZOreIntervals (3127): reading any intervals object of an ink (a segment or a selection). */
typedef struct QeZOreIntervalsApi {
  _qeReference* (*toSegment)(_qeReference* engine, _qeReference* intervals);
  int32_t (*getIntervalCount)(_qeReference* engine, _qeReference* intervals);
  int32_t (*getIntervalAt)(_qeReference* engine, _qeReference* intervals, int32_t index, QeInkInterval* out);
  int32_t (*lookup)(_qeReference* engine, _qeReference* intervals, const QeInkCursor* cursor, int32_t* index);
  int32_t (*intersects)(_qeReference* engine, _qeReference* intervals, _qeReference* other, bool* out);
  float (*getLength)(_qeReference* engine, _qeReference* intervals);
  int32_t (*getExtent)(_qeReference* engine, _qeReference* intervals, _qeExtent* out);
} QeZOreIntervalsApi;

/* A stable id of a stroke of an ink: bytes 0-9 are the ink's, bytes 10-11 stay the caller's. */
typedef struct QeInkStrokeId {
  uint8_t bytes[12];
} QeInkStrokeId;

/* A tag query: id -1 any; a name of byte count 0 any; intervals null anywhere; relation 0..3. */
typedef struct QeInkTagQuery {
  int64_t tagId;
  _qeReference* nameCharset;
  _qeString name;
  _qeReference* intervals;
  int32_t relation;
} QeInkTagQuery;

enum QeInkTagCategory {
  QE_TAG_EXTERNAL = 0,
  QE_TAG_ANNOTATION = 1,
  QE_TAG_DECORATION = 10,
  QE_TAG_LAYOUT = 11,
  QE_TAG_STYLE = 12,
  QE_TAG_TYPESET = 13,
  QE_TAG_STRUCTURE = 14,
  QE_TAG_TEXT = 100,
  QE_TAG_SHAPE = 101,
  QE_TAG_MATH = 102,
  QE_TAG_ANALYZER = 103,
  QE_TAG_MUSIC = 104,
  QE_TAG_DRAWING = 105,
  QE_TAG_ANY = -1,
};

QE_STATIC_ASSERT(sizeof(QeInkInterval) == 24, "an interval record is 24 bytes");
QE_STATIC_ASSERT(sizeof(QeInkStrokeId) == 12, "a stroke id is 12 bytes");
#if UINTPTR_MAX == 0xFFFFFFFF
/* The 28 bytes of fields; ARM's EABI aligns the 64-bit id to 8, so sizeof pads to 32 there. */
QE_STATIC_ASSERT(offsetof(QeInkTagQuery, nameCharset) == 8 && offsetof(QeInkTagQuery, name) == 12 &&
                     offsetof(QeInkTagQuery, intervals) == 20 && offsetof(QeInkTagQuery, relation) == 24 &&
                     sizeof(QeInkTagQuery) >= 28,
                 "a tag query's fields take 28 bytes on the device");
#endif

/* QE_ZOrePriv (3126): the ink. The entries of a later issue are null until then. */
typedef struct QeZOrePrivApi {
  int32_t (*addListener)(_qeReference* engine, _qeReference* ink, _qeReference* listener);
  int32_t (*removeListener)(_qeReference* engine, _qeReference* ink, _qeReference* listener);
  int32_t (*addStroke)(_qeReference* engine, _qeReference* ink, _qeReference* stroke);
  int32_t (*addStrokeEx)(_qeReference* engine, _qeReference* ink, _qeReference* stroke, const int64_t* tagIds,
                         int32_t count);
  /* Copies the ink of a stroke set (an ink, or intervals of one) into the ink, shown as the source shows it. */
  int32_t (*paste)(_qeReference* engine, _qeReference* ink, _qeReference* strokeSet);
  /* Takes the ink inside the intervals out of view; the raw strokes stay while anything refers to them. */
  int32_t (*erase)(_qeReference* engine, _qeReference* ink, _qeReference* intervals);
  /* Splits the ink's strokes at the bounds of the intervals, so that the ink inside them is strokes of its own. */
  int32_t (*chop)(_qeReference* engine, _qeReference* ink, _qeReference* intervals);
  /* Moves the ink inside the intervals by the transform (six floats, QeInkTransform); raw strokes stay. */
  int32_t (*transform)(_qeReference* engine, _qeReference* ink, _qeReference* intervals, const float* transform);
  _qeReference* (*getRawStrokes)(_qeReference* engine, _qeReference* ink);
  int32_t (*getStrokeInterval)(_qeReference* engine, _qeReference* ink, _qeReference* stroke, QeInkInterval* out);
  int64_t (*addTag)(_qeReference* engine, _qeReference* ink, _qeReference* nameCharset, const _qeString* name,
                    _qeReference* intervals, _qeReference* data);
  int32_t (*updateTag)(_qeReference* engine, _qeReference* ink, int64_t tagId, _qeReference* intervals,
                       _qeReference* data);
  int32_t (*tagLookupCount)(_qeReference* engine, _qeReference* ink, const QeInkTagQuery* query);
  _qeReference* (*tagLookup)(_qeReference* engine, _qeReference* ink, const QeInkTagQuery* query);
  int32_t (*getStrokeId)(_qeReference* engine, _qeReference* ink, _qeReference* stroke, QeInkStrokeId* out);
  _qeReference* (*getStrokeFromId)(_qeReference* engine, _qeReference* ink, const QeInkStrokeId* id);
  int32_t (*getChannelUnit)(_qeReference* engine, _qeReference* ink, _qeReference* charset, const _qeString* channel,
                            _qeString* unit);
  int32_t (*setSelectionFilter)(_qeReference* engine, _qeReference* ink, _qeReference* intervals);
  _qeReference* (*getTagSegment)(_qeReference* engine, _qeReference* ink, int64_t tagId);
  int32_t (*getTagName)(_qeReference* engine, _qeReference* ink, int64_t tagId, _qeReference* charset,
                        _qeString* name);
  _qeReference* (*getTagData)(_qeReference* engine, _qeReference* ink, int64_t tagId);
  int32_t (*deleteTag)(_qeReference* engine, _qeReference* ink, int64_t tagId);
  int64_t (*addTagWithCategory)(_qeReference* engine, _qeReference* ink, _qeReference* nameCharset,
                                const _qeString* name, _qeReference* intervals, _qeReference* data, int32_t category);
  _qeReference* (*compact)(_qeReference* engine, _qeReference* ink); /* a new ink of what the ink shows */
  _qeReference* (*getMetadata)(_qeReference* engine, _qeReference* ink);
  int32_t (*setMetadata)(_qeReference* engine, _qeReference* ink, _qeReference* metadata);
  _qeReference* (*registerInkStrokeFormat)(_qeReference* engine, _qeReference* ink, _qeReference* format);
  int32_t (*getTagCategory)(_qeReference* engine, _qeReference* ink, int64_t tagId, int32_t* category);
} QeZOrePrivApi;
QE_STATIC_ASSERT(sizeof(QeZOrePrivApi) == 28 * sizeof(void*), "28 slots");

/* QE_ZOreDerivedPropertyManager (3138): client-defined values per stroke and per tag of an ink. */
typedef struct QeZOreDerivedPropertyManagerApi {
  int32_t (*registerProperty)(_qeReference* engine, _qeReference* ink, int32_t propertyId, _qeReference* provider,
                              uint32_t valueSize);
  int32_t (*unregisterProperty)(_qeReference* engine, _qeReference* ink, int32_t propertyId);
  const void* (*getStrokeProperty)(_qeReference* engine, _qeReference* ink, int32_t propertyId, _qeReference* stroke);
  const void* (*getTagProperty)(_qeReference* engine, _qeReference* ink, int32_t propertyId, int64_t tagId);
} QeZOreDerivedPropertyManagerApi;

/* QE_ZOreStrokeSet (3128). */
typedef struct QeZOreStrokeSetApi {
  int32_t (*getStrokeCount)(_qeReference* engine, _qeReference* set);
  _qeReference* (*getStrokeAt)(_qeReference* engine, _qeReference* set, int32_t index);
} QeZOreStrokeSetApi;

/* QE_IMeasurement (3135). */
typedef struct QeIMeasurementApi {
  int32_t (*parse)(_qeReference* engine, QeMeasurement* out, _qeReference* charset, const _qeString* text);
  int32_t (*isCompatible)(_qeReference* engine, const QeMeasurement* a, const QeMeasurement* b);
  int32_t (*convert)(_qeReference* engine, const QeMeasurement* a, const QeMeasurement* b, double* factor);
  int32_t (*add)(_qeReference* engine, QeMeasurement* a, const QeMeasurement* b);
  int32_t (*subtract)(_qeReference* engine, QeMeasurement* a, const QeMeasurement* b);
  int32_t (*multiply)(_qeReference* engine, QeMeasurement* a, const QeMeasurement* b);
  int32_t (*divide)(_qeReference* engine, QeMeasurement* a, const QeMeasurement* b);
} QeIMeasurementApi;

/* Geometry records of the caller: a transform is six floats a, b, c, d, e, f with x' = a·x + b·y + c and
 * y' = d·x + e·y + f; arcs are in radians. */
typedef struct QeInkTransform {
  float a, b, c, d, e, f;
} QeInkTransform;
typedef struct QeCenterEllipticArc {
  float cx, cy, rx, ry, phi, startAngle, sweepAngle;
} QeCenterEllipticArc;
enum QeTransformDecompositionFlag {
  QE_DECOMPOSITION_TRANSLATE = 1,
  QE_DECOMPOSITION_ROTATE = 2,
  QE_DECOMPOSITION_SCALE = 4,
  QE_DECOMPOSITION_SKEWX = 8,
  QE_DECOMPOSITION_SKEWY = 16,
};
typedef struct QeTransformDecomposition {
  uint32_t flags;
  double tx, ty, rotate, sx, sy, skewX, skewY;
} QeTransformDecomposition;
typedef struct QeEndpointEllipticArc {
  float x1, y1, x2, y2, rx, ry, phi;
  uint32_t largeArc, sweep;
} QeEndpointEllipticArc;
QE_STATIC_ASSERT(sizeof(QeInkTransform) == 24 && sizeof(QeCenterEllipticArc) == 28, "geometry records");
QE_STATIC_ASSERT(sizeof(QeEndpointEllipticArc) == 36, "end-point arc record");

/* QE_ArcPrimitive (3110): the binding's centre and end-point forms (arc, decorations, unit text) and the
 * stored forms (timestamp, arc, decorations, unit, the ink the arc stands for). */
typedef struct QeArcPrimitiveParameters {
  QeCenterEllipticArc arc;
  uint32_t firstDecoration, lastDecoration;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeArcPrimitiveParameters;
typedef struct QeArcPrimitiveEndpointParameters {
  QeEndpointEllipticArc arc;
  uint32_t firstDecoration, lastDecoration;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeArcPrimitiveEndpointParameters;
typedef struct QeArcPrimitiveStoredParameters {
  int64_t timestamp;
  QeCenterEllipticArc arc;
  uint32_t firstDecoration, lastDecoration;
  const char* unit;
  const InkSegment* mapping;
  uint32_t mappingCount;
  uint32_t reserved[4];
} QeArcPrimitiveStoredParameters;
typedef struct QeArcPrimitiveStoredEndpointParameters {
  int64_t timestamp;
  QeEndpointEllipticArc arc;
  uint32_t firstDecoration, lastDecoration;
  const char* unit;
  const InkSegment* mapping;
  uint32_t mappingCount;
  uint32_t reserved[4];
} QeArcPrimitiveStoredEndpointParameters;
QE_STATIC_ASSERT(sizeof(QeArcPrimitiveParameters) != sizeof(QeArcPrimitiveEndpointParameters) &&
                     sizeof(QeArcPrimitiveParameters) != sizeof(QeArcPrimitiveStoredParameters) &&
                     sizeof(QeArcPrimitiveParameters) != sizeof(QeArcPrimitiveStoredEndpointParameters) &&
                     sizeof(QeArcPrimitiveEndpointParameters) != sizeof(QeArcPrimitiveStoredParameters) &&
                     sizeof(QeArcPrimitiveEndpointParameters) != sizeof(QeArcPrimitiveStoredEndpointParameters) &&
                     sizeof(QeArcPrimitiveStoredParameters) != sizeof(QeArcPrimitiveStoredEndpointParameters),
                 "arc blocks are told apart by size");
QE_STATIC_ASSERT(sizeof(QeTransformDecomposition) == 64, "decomposition record");

/* QE_IGeometry (3130): operations on a caller's transform record; the engine is the only reference. */
typedef struct QeIGeometryApi {
  int32_t (*setIdentity)(_qeReference* engine, QeInkTransform* transform);
  int32_t (*translate)(_qeReference* engine, QeInkTransform* transform, float tx, float ty);
  int32_t (*scale)(_qeReference* engine, QeInkTransform* transform, float sx, float sy);
  int32_t (*rotate)(_qeReference* engine, QeInkTransform* transform, float angle, float x0, float y0);
  int32_t (*shearX)(_qeReference* engine, QeInkTransform* transform, float angle, float y0);
  int32_t (*shearY)(_qeReference* engine, QeInkTransform* transform, float angle, float x0);
  int32_t (*multiply)(_qeReference* engine, QeInkTransform* transform, const QeInkTransform* other);
  int32_t (*invert)(_qeReference* engine, QeInkTransform* transform);
  int32_t (*combine)(_qeReference* engine, QeInkTransform* transform, _qeReference* charset, const _qeString* text);
  int32_t (*transformCenterEllipticArc)(_qeReference* engine, const QeInkTransform* transform,
                                        const QeCenterEllipticArc* input, QeCenterEllipticArc* output);
  int32_t (*decompose)(_qeReference* engine, const QeInkTransform* transform, QeTransformDecomposition* out);
  int32_t (*isInvertible)(_qeReference* engine, const QeInkTransform* transform);
} QeIGeometryApi;

/* Glyphs (QE_Glyph, 3109): a typeset character with its candidate labels, the parallelogram it occupies and
 * optional lines and slices. A label byte count of all bits set means a zero-terminated label. */
typedef struct QeGlyphAlternate {
  const char* label;
  uint32_t labelByteCount;
  float score;
} QeGlyphAlternate;
typedef struct QeParallelogram {
  float x, y, ux, uy, vx, vy;
} QeParallelogram;
typedef struct QeGlyphLines {
  float values[2]; /* the first finite, the second finite and not negative */
} QeGlyphLines;
typedef struct QeGlyphSlices {
  float values[4];
} QeGlyphSlices;
/* The binding's forms: an input character (QE_InputCharacter) whose alternates the glyph copies, the box, and the
 * unit text of X and Y. */
typedef struct QeGlyphExtentParameters {
  _qeReference* character;
  _qeExtent extent;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeGlyphExtentParameters;
typedef struct QeGlyphParameters {
  _qeReference* character;
  QeParallelogram parallelogram;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeGlyphParameters;
typedef struct QeGlyphLinesParameters {
  _qeReference* character;
  QeParallelogram parallelogram;
  QeGlyphLines lines;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeGlyphLinesParameters;
typedef struct QeGlyphSlicesParameters {
  _qeReference* character;
  QeParallelogram parallelogram;
  QeGlyphSlices slices;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeGlyphSlicesParameters;
typedef struct QeGlyphLinesSlicesParameters {
  _qeReference* character;
  QeParallelogram parallelogram;
  QeGlyphLines lines;
  QeGlyphSlices slices;
  int32_t unitKind;
  const char* unitBytes;
  int32_t unitByteCount;
} QeGlyphLinesSlicesParameters;
/* The stored form (readers, copies): the alternates are copied from the given records. */
typedef struct QeGlyphStoredParameters {
  int64_t timestamp;
  int32_t alternateCount;
  const QeGlyphAlternate* alternates;
  QeParallelogram parallelogram;
  uint8_t hasLines;
  QeGlyphLines lines;
  const char* unit;
  const InkSegment* mapping;
  uint32_t mappingCount;
  int32_t hasSlices;
  QeGlyphSlices slices;
  uint32_t reserved;
} QeGlyphStoredParameters;
QE_STATIC_ASSERT(sizeof(QeGlyphExtentParameters) != sizeof(QeGlyphParameters) &&
                     sizeof(QeGlyphParameters) != sizeof(QeGlyphLinesParameters) &&
                     sizeof(QeGlyphLinesParameters) != sizeof(QeGlyphSlicesParameters) &&
                     sizeof(QeGlyphSlicesParameters) != sizeof(QeGlyphLinesSlicesParameters) &&
                     sizeof(QeGlyphLinesSlicesParameters) != sizeof(QeGlyphStoredParameters) &&
                     sizeof(QeGlyphExtentParameters) != sizeof(QeGlyphLinesParameters) &&
                     sizeof(QeGlyphExtentParameters) != sizeof(QeGlyphSlicesParameters) &&
                     sizeof(QeGlyphExtentParameters) != sizeof(QeGlyphLinesSlicesParameters) &&
                     sizeof(QeGlyphExtentParameters) != sizeof(QeGlyphStoredParameters) &&
                     sizeof(QeGlyphParameters) != sizeof(QeGlyphSlicesParameters) &&
                     sizeof(QeGlyphParameters) != sizeof(QeGlyphLinesSlicesParameters) &&
                     sizeof(QeGlyphParameters) != sizeof(QeGlyphStoredParameters) &&
                     sizeof(QeGlyphLinesParameters) != sizeof(QeGlyphLinesSlicesParameters) &&
                     sizeof(QeGlyphLinesParameters) != sizeof(QeGlyphStoredParameters) &&
                     sizeof(QeGlyphSlicesParameters) != sizeof(QeGlyphStoredParameters),
                 "glyph blocks are told apart by size");

/* QE_IGlyph (3133): any object that implements it; counts and flags answer -1 on failure. */
typedef struct QeIGlyphApi {
  int32_t (*getLabel)(_qeReference* engine, _qeReference* target, _qeReference* charset, _qeString* label);
  int32_t (*getParallelogram)(_qeReference* engine, _qeReference* target, QeParallelogram* out);
  int32_t (*hasLines)(_qeReference* engine, _qeReference* target);
  int32_t (*getLines)(_qeReference* engine, _qeReference* target, QeGlyphLines* out);
  int32_t (*getAlternateCount)(_qeReference* engine, _qeReference* target);
  int32_t (*getAlternateAt)(_qeReference* engine, _qeReference* target, int32_t index, float* score,
                            _qeReference* charset, _qeString* label);
  int32_t (*hasSlices)(_qeReference* engine, _qeReference* target);
  int32_t (*getSlices)(_qeReference* engine, _qeReference* target, QeGlyphSlices* out);
} QeIGlyphApi;

/* QE_IGlyph (3133) at the module side, as glyphs implement it; slot 8 is the ink module's own. */
typedef struct QeGlyphMethods {
  const QeGlyphAlternate* (*getBestAlternate)(QeModuleContext*, const void*);
  int32_t (*getParallelogram)(QeModuleContext*, const void*, QeParallelogram* out);
  int32_t (*hasLines)(QeModuleContext*, const void*, uint8_t* out);
  int32_t (*getLines)(QeModuleContext*, const void*, QeGlyphLines* out);
  int32_t (*getAlternateCount)(QeModuleContext*, const void*);
  const QeGlyphAlternate* (*getAlternateAt)(QeModuleContext*, const void*);
  int32_t (*hasSlices)(QeModuleContext*, const void*, uint8_t* out);
  int32_t (*getSlices)(QeModuleContext*, const void*, QeGlyphSlices* out);
  int32_t (*copyAlternates)(QeModuleContext*, void*, const void* source);
} QeGlyphMethods;

/* QE_IPrimitive (3134): the geometry of arcs, lines and points (and of the views of them). Decorations answer
 * -1 on failure. */
typedef struct QeIPrimitiveApi {
  int32_t (*getData)(_qeReference* engine, _qeReference* target, void* buffer, uint32_t byteSize);
  int32_t (*getFirstDecoration)(_qeReference* engine, _qeReference* target);
  int32_t (*getFirstTangentAngle)(_qeReference* engine, _qeReference* target, float* out);
  int32_t (*getLastDecoration)(_qeReference* engine, _qeReference* target);
  int32_t (*getLastTangentAngle)(_qeReference* engine, _qeReference* target, float* out);
} QeIPrimitiveApi;
/* The module-side table of QE_IPrimitive, as getInterfaceTable answers it for arcs, lines and points. */
typedef struct QePrimitiveImpl {
  int32_t (*getData)(QeModuleContext*, const void* item, void* out, int32_t size);
  uint32_t (*getFirstDecoration)(QeModuleContext*, const void* item);
  int32_t (*getFirstTangentAngle)(QeModuleContext*, const void* item, float* out);
  uint32_t (*getLastDecoration)(QeModuleContext*, const void* item);
  int32_t (*getLastTangentAngle)(QeModuleContext*, const void* item, float* out);
} QePrimitiveImpl;

/* QE_InkTagIterator (3108): the ink, the module's tag query and the ids it found; the iterator copies them. */
typedef struct QeInkTagIteratorParameters {
  void* ink;
  const void* query;
  const void* result;
} QeInkTagIteratorParameters;

/* QE_ZOreTagIteratorPriv (3131): the accessors fail with NO_SUCH_ELEMENT without a current tag; isAtEnd and
 * equals answer -1 on failure. */
typedef struct QeZOreTagIteratorPrivApi {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  int32_t (*remove)(_qeReference* engine, _qeReference* iterator);
  int64_t (*getId)(_qeReference* engine, _qeReference* iterator);
  int32_t (*getName)(_qeReference* engine, _qeReference* iterator, _qeReference* charset, _qeString* name);
  _qeReference* (*getSegment)(_qeReference* engine, _qeReference* iterator);
  _qeReference* (*getData)(_qeReference* engine, _qeReference* iterator);
  int32_t (*setData)(_qeReference* engine, _qeReference* iterator, _qeReference* data);
  int32_t (*getCategory)(_qeReference* engine, _qeReference* iterator, int32_t* category);
} QeZOreTagIteratorPrivApi;

/* Shapes a selection is made with. */
typedef struct QeRectangle {
  float x, y, width, height;
} QeRectangle;
typedef struct QeCircle {
  float cx, cy, r;
} QeCircle;

/* QE_InkSelection (3107): a client's form (a reference to the ink) and the module's own form (the ink, 0). */
typedef struct QeInkSelectionParameters {
  _qeReference* ink;
} QeInkSelectionParameters;
typedef struct QeInkSelectionModuleParameters {
  void* ink;
  void* reserved;
} QeInkSelectionModuleParameters;

/* QE_SelectionCombiner (3184), the band partitioner: created with the ink; its bands as getBandAt lends them. */
typedef struct QeInkBandPartitionerParameters {
  void* ink;
} QeInkBandPartitionerParameters;
typedef struct QeInkBand {
  char name[12];
  uint32_t cooldown;    /* 0 may be split; 1..99 counting; 100 may be split again */
  int32_t startRow;     /* rows are two units high */
  uint32_t strokeCount; /* strokes whose centre row lies in the band */
} QeInkBand;

/* QE_ISelection (3121): any object that implements it. Counts and tests answer -1 on failure. */
typedef struct QeISelectionApi {
  int32_t (*addChangeListener)(_qeReference* engine, _qeReference* selection, _qeReference* listener);
  int32_t (*removeChangeListener)(_qeReference* engine, _qeReference* selection, _qeReference* listener);
  int32_t (*selectRectangle)(_qeReference* engine, _qeReference* selection, const QeRectangle* rectangle,
                             int32_t modifier);
  int32_t (*selectPolygon)(_qeReference* engine, _qeReference* selection, const QeInkPoint* points, int32_t count,
                           int32_t modifier);
  int32_t (*selectCircle)(_qeReference* engine, _qeReference* selection, const QeCircle* circle, int32_t modifier);
  int32_t (*selectAll)(_qeReference* engine, _qeReference* selection);
  int32_t (*selectNone)(_qeReference* engine, _qeReference* selection);
  int32_t (*combine)(_qeReference* engine, _qeReference* selection, _qeReference* other, int32_t modifier);
  int32_t (*isEmpty)(_qeReference* engine, _qeReference* selection);
  int32_t (*equals)(_qeReference* engine, _qeReference* selection, _qeReference* other);
  int32_t (*intersects)(_qeReference* engine, _qeReference* selection, _qeReference* other);
} QeISelectionApi;

/* QE_ZOreSelection (3129): the ink selection's own entries. */
typedef struct QeZOreSelectionApi {
  _qeReference* (*getInk)(_qeReference* engine, _qeReference* selection);
  int32_t (*parse)(_qeReference* engine, _qeReference* selection, _qeReference* charset, const _qeString* text,
                   int32_t modifier);
  int32_t (*selectInterval)(_qeReference* engine, _qeReference* selection, const QeInkInterval* interval,
                            int32_t modifier);
  int32_t (*selectTag)(_qeReference* engine, _qeReference* selection, int64_t tagId, int32_t modifier);
  int32_t (*selectStroke)(_qeReference* engine, _qeReference* selection, _qeReference* stroke, int32_t modifier);
  int32_t (*selectIntervals)(_qeReference* engine, _qeReference* selection, _qeReference* intervals, int32_t modifier);
  int32_t (*adjustToStrokeBoundaries)(_qeReference* engine, _qeReference* selection, float threshold);
  int32_t (*adjustToTagBoundaries)(_qeReference* engine, _qeReference* selection, _qeReference* charset,
                                   const _qeString* tagName, float threshold);
  int32_t (*hitStroke)(_qeReference* engine, _qeReference* selection, const QeCircle* circle, int32_t modifier);
  int32_t (*hitTag)(_qeReference* engine, _qeReference* selection, _qeReference* charset, const _qeString* tagName,
                    const QeCircle* circle, int64_t* tagId, int32_t modifier);
} QeZOreSelectionApi;

/* QE_IStrokeFitter (3179): feeding a stroke fitter (QE_StrokeFitter, a stroke builder) with the samples of a
 * stroke or stroke builder it does not have yet, and fitting a whole stroke at once. */
typedef struct QeIStrokeFitterApi {
  int32_t (*sync)(_qeReference* engine, _qeReference* fitter, _qeReference* stroke);
  _qeReference* (*fit)(_qeReference* engine, _qeReference* stroke);
} QeIStrokeFitterApi;

/* ---- Client tables: what a client registers on its user object for the module to call ------------ */

/* QE_ZOreChangeListener (3139): every function receives the two words of the client binding and a
 * temporary reference to the ink; a null function is skipped. Intervals arrive as references to copies. */
typedef void (*QeInkClientNotify)(void* user, _qeReference* self, _qeReference* ink);
typedef struct QeZOreChangeListenerClient {
  QeInkClientNotify onAttached;                                                        /* 0 */
  QeInkClientNotify onDetached;                                                        /* 1 */
  void (*onPreAddStroke)(void* user, _qeReference* self, _qeReference* ink, _qeReference* item); /* 2 */
  void (*onPostAddStroke)(void* user, _qeReference* self, _qeReference* ink, bool success, uint32_t rawIndex,
                          uint32_t itemIndex);                                         /* 3 */
  void (*onPreAddNewStroke)(void* user, _qeReference* self, _qeReference* ink, _qeReference* item,
                            const int64_t* tagIds, int32_t count);                     /* 4 */
  void (*onPostAddNewStroke)(void* user, _qeReference* self, _qeReference* ink, int32_t result, _qeReference* item,
                             const int64_t* tagIds, int32_t count);                    /* 5 */
  void (*onPreErase)(void* user, _qeReference* self, _qeReference* ink, _qeReference* intervals);   /* 6 */
  void (*onPostErase)(void* user, _qeReference* self, _qeReference* ink, int32_t result, _qeReference* intervals);
  void (*onPreChop)(void* user, _qeReference* self, _qeReference* ink, _qeReference* intervals);    /* 8 */
  void (*onPostChop)(void* user, _qeReference* self, _qeReference* ink, int32_t result, _qeReference* intervals);
  void (*onPreTransform)(void* user, _qeReference* self, _qeReference* ink, _qeReference* intervals,
                         const float* transform);                                      /* 10 */
  void (*onPostTransform)(void* user, _qeReference* self, _qeReference* ink, int32_t success,
                          _qeReference* intervals, const float* transform);            /* 11 */
  void (*onPreRemoveStroke)(void* user, _qeReference* self, _qeReference* ink, uint32_t rawIndex,
                            uint32_t firstItem);                                       /* 12 */
  void (*onPostRemoveStroke)(void* user, _qeReference* self, _qeReference* ink, uint32_t flags,
                             _qeReference* stroke);                                    /* 13 */
  void (*onPreUnerase)(void* user, _qeReference* self, _qeReference* ink, _qeReference* intervals);  /* 14 */
  void (*onPostUnerase)(void* user, _qeReference* self, _qeReference* ink, int32_t result, _qeReference* intervals);
  void (*onPreUnchop)(void* user, _qeReference* self, _qeReference* ink, _qeReference* intervals);   /* 16 */
  void (*onPostUnchop)(void* user, _qeReference* self, _qeReference* ink, int32_t result, _qeReference* intervals);
  void (*onPreAddTag)(void* user, _qeReference* self, _qeReference* ink, const _qeString* name,
                      _qeReference* intervals);                                        /* 18 */
  void (*onPostAddTag)(void* user, _qeReference* self, _qeReference* ink, int32_t success, int64_t tagId,
                       uint8_t inserted, uint8_t kept);                                /* 19 */
  void (*onPreUpdateTag)(void* user, _qeReference* self, _qeReference* ink, int64_t tagId, _qeReference* intervals,
                         int32_t mode);                                                /* 20 */
  void (*onPostUpdateTag)(void* user, _qeReference* self, _qeReference* ink, int32_t result, int64_t tagId,
                          _qeReference* previous, uint8_t kept);                       /* 21 */
  void (*onPreDeleteTag)(void* user, _qeReference* self, _qeReference* ink, int64_t tagId);          /* 22 */
  void (*onPostDeleteTag)(void* user, _qeReference* self, _qeReference* ink, int32_t result, const _qeString* name,
                          _qeReference* intervals);                                    /* 23 */
  QeInkClientNotify onReset;                                                           /* 24 */
  void (*onValue)(void* user, _qeReference* self, _qeReference* ink, int32_t value);   /* 25 */
} QeZOreChangeListenerClient;

/* QE_ISelectionChangeListener (3120): told of a selection's changes; flags: 1 data changed, 2 transform applied. */
typedef struct QeISelectionChangeListenerClient {
  void (*onSelectionListenerAdded)(void* user, _qeReference* self, _qeReference* selection);
  void (*onSelectionListenerRemoved)(void* user, _qeReference* self, _qeReference* selection);
  void (*onSelectionChanged)(void* user, _qeReference* self, _qeReference* selection, uint32_t flags);
} QeISelectionChangeListenerClient;

/* QE_ZOreUpdateListener (3132). */
/* One tag of an ink update: its id, the change (added, modified, removed) and the flags (bit 0 data changed,
   bit 1 transform applied); 16 bytes. */
typedef struct QeInkUpdateTagInfo {
  int64_t tagId;
  int32_t change;
  uint32_t flags;
} QeInkUpdateTagInfo;
QE_STATIC_ASSERT(sizeof(QeInkUpdateTagInfo) == 16, "an update tag record is 16 bytes");
typedef struct QeZOreUpdateListenerClient {
  QeInkClientNotify slot0;
  QeInkClientNotify slot1;
  void (*onInkUpdate)(void* user, _qeReference* self, _qeReference* ink, const _qeExtent* extent,
                      const QeInkUpdateTagInfo* tags, int32_t count);
} QeZOreUpdateListenerClient;

/* QE_QorviClientCallback (3137): the callbacks of a derived-property provider. */
typedef struct QeQorviClientCallbackClient {
  int32_t (*initValue)(void* user, _qeReference* self, void* value);
  void (*releaseValue)(void* user, _qeReference* self, void* value);
  int32_t (*computeStrokeProperty)(void* user, _qeReference* self, _qeReference* ink, _qeReference* item, void* value);
  int32_t (*computeTagProperty)(void* user, _qeReference* self, _qeReference* ink, _qeReference* intervals,
                                int64_t tagId, void* value);
} QeQorviClientCallbackClient;

/* ---- Records of libqorvi's ink bindings that cross only through the bindings ---------------------- */

typedef struct QeLineSegment {
  float x1, y1, x2, y2;
} QeLineSegment;
/* A resolved style: texts are the engine's, NUL-terminated; colours 0xRRGGBBAA. */
typedef struct QeInkStyle {
  const char* fontFamily;
  const char* fontStyle;
  const char* fontVariant;
  int32_t fontWeight;
  float fontSize;
  float fontLineHeight;
  uint32_t color;
  float width;
  const char* smoothing;
  const char* brush;
  const char* fillStyle;
  uint32_t fillColor;
  const char* textDecorationStyle;
  uint32_t textDecorationColor;
  uint32_t textDecorationBackgroundColor;
  float textDecorationWidth;
  uint32_t backgroundColor;
  const char* beginArrowType;
  float beginArrowSize;
  const char* endArrowType;
  float endArrowSize;
} QeInkStyle;
QE_STATIC_ASSERT(sizeof(QeRectangle) == 16 && sizeof(QeCircle) == 12 && sizeof(QeLineSegment) == 16,
                 "binding geometry records");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeInkStyle) == 84, "a resolved style is 84 bytes on the device");
#endif

/* ---- Style sheets and the style manager (QE_StyleManager 3113) -------------------------------------- */

enum QeInkStyleSheetPriority {
  QE_STYLE_SHEET_DOCUMENT = 0,
  QE_STYLE_SHEET_PAGE = 1,
  QE_STYLE_SHEET_USER_AGENT = 2,
  QE_STYLE_SHEET_CUSTOM = 3,
};

/* Value kinds of a declaration slot. */
enum QeStyleValueKind {
  QE_STYLE_VALUE_TEXT = 0x131200,
  QE_STYLE_VALUE_INTEGER = 0x10220,
  QE_STYLE_VALUE_NUMBER = 0x10420,
  QE_STYLE_VALUE_COLOR = 0x10320,
};

#define QE_STYLE_PROPERTY_COUNT 21

/* One declared property: text null while the property is not declared. */
typedef struct QeStyleDeclaration {
  char* text;
  uint32_t length;
  uint32_t kind; /* QeStyleValueKind of value */
  union {
    float number;
    int32_t integer;
    uint32_t color;
    const char* text;
    uint64_t bits;
  } value;
} QeStyleDeclaration;

/* The four selector forms (QE_StyleSelectorMatcher 3172); the block size picks the form. */
typedef struct QeStyleTypeSelectorParameters {
  int32_t typeId;
  int32_t priority;
} QeStyleTypeSelectorParameters;
typedef struct QeStyleClassSelectorParameters {
  const char* className;
  int32_t priority;
  void* atomTable;
} QeStyleClassSelectorParameters;
typedef struct QeStyleTagSelectorParameters {
  int64_t tagId;
  int32_t priority;
  uint32_t reserved;
} QeStyleTagSelectorParameters;
typedef struct QeStyleTypeClassSelectorParameters {
  int32_t typeId;
  const char* className;
  int32_t priority;
  void* atomTable;
  uint32_t reserved[2];
} QeStyleTypeClassSelectorParameters;

/* QE_StyleSheetParser (3171). */
typedef struct QeStyleSheetParserParameters {
  void* manager;
  int32_t priority;
  void* lexer;
  void* messages; /* a print formatter */
  const char* sourceName;
} QeStyleSheetParserParameters;

/* QE_StyleManager: none, or {ink or null, file system or null}. */
typedef struct QeStyleManagerParameters {
  void* ink;
  void* fileSystem;
} QeStyleManagerParameters;
/* QE_StyleIterator (3115) and QE_StyleSelectorIterator (3114). */
typedef struct QeStyleIteratorParameters {
  void* manager;
  void* intervals;
} QeStyleIteratorParameters;
typedef struct QeStyleSelectorIteratorParameters {
  void* manager;
} QeStyleSelectorIteratorParameters;

/* One entry of the style index: a tag id (>= 0), priority - 4 for a type selector of an item kind,
 * priority - 8 for one of "ink". */
typedef struct QeStyleIndexEntry {
  int64_t key;
  uint32_t aux; /* type restriction, 0 none */
  void* selector;
} QeStyleIndexEntry;
typedef struct QeStyleIndex {
  QeStyleIndexEntry* entries;
  uint32_t count;
  uint32_t capacity;
  uint32_t wordCount; /* 32-bit words of one selector set */
} QeStyleIndex;

/* A growable byte array without a terminating zero. */
typedef struct QeStyleTextBuffer {
  char* data;
  uint32_t length;
  uint32_t capacity;
} QeStyleTextBuffer;

typedef struct QeGlyphStyleRun {
  QeInkStyle style;
  uint32_t firstItem;
  uint32_t lastItem;
  uint32_t reserved[2];
} QeGlyphStyleRun;
typedef struct QeGlyphStyleRuns {
  QeGlyphStyleRun* runs;
  uint32_t count;
  uint32_t capacity;
} QeGlyphStyleRuns;

/* QE_IDecorationSource (3175) as a client implements it: told after each rebuild of the manager's style index. */
typedef struct QeIDecorationSourceClient {
  void (*styleChanged)(void* user, _qeReference* self, _qeReference* manager);
} QeIDecorationSourceClient;

/* What enumerateStyleRuns reports, once per distinct combination of the listed properties. */
typedef void (*QeStyleRunCallback)(QeModuleContext* context, void* manager, const char* text, void* user);

/* The manager's method table: other modules call it by position (words 2-43). */
typedef struct QeStyleManagerMethods {
  QeMethodTableHeader header;
  int32_t (*setInk)(QeModuleContext*, void* manager, void* ink);
  int32_t (*setStyleListener)(QeModuleContext*, void* manager, void* listener);
  int32_t (*setExtraStylingCategory)(QeModuleContext*, void* manager, int32_t category);
  void* (*atomTable)(QeModuleContext*, void* manager);
  int32_t (*loadStyleSheetFromFile)(QeModuleContext*, void* manager, const char* fileName, int32_t priority);
  int32_t (*loadStyleSheetFromBuffer)(QeModuleContext*, void* manager, const char* bytes, int32_t length,
                                      int32_t priority);
  int32_t (*parseStyleDeclarations)(QeModuleContext*, void* manager, const char* bytes, int32_t length,
                                    QeStyleDeclaration* block);
  int32_t (*clear)(QeModuleContext*, void* manager, int32_t priority);
  void* (*getIterator)(QeModuleContext*, void* manager, void* intervals); /* held for the caller */
  int32_t (*addStyleClasses)(QeModuleContext*, void* manager, const char* classes, void* intervals);
  int32_t (*removeStyleClass)(QeModuleContext*, void* manager, const char* name, const char* end, void* intervals,
                              void* scratchSelection);
  int32_t (*removeStyleClasses)(QeModuleContext*, void* manager, const char* classes, void* intervals);
  int32_t (*resolveStyle)(QeModuleContext*, void* manager, int32_t itemType, const char* classes,
                          const char* inlineStyle, QeInkStyle* out);
  int32_t (*ignoreOverrideStyle)(QeModuleContext*, void* manager, int32_t ignore);
  int32_t (*printStyleSheet)(QeModuleContext*, void* manager, int32_t priority, void* formatter);
  int32_t (*refreshIfDirty)(QeModuleContext*, void* manager);
  int32_t (*findProperty)(QeModuleContext*, void* manager, const char* name, uint32_t length);
  int32_t (*insertSelectors)(QeModuleContext*, void* manager, int32_t priority, void* const* selectors,
                             uint32_t count);
  float (*maxPropertyValue)(QeModuleContext*, void* manager, int32_t property);
  int32_t (*defaultStyle)(QeModuleContext*, void* manager, QeInkStyle* out);
  void (*applySelector)(QeModuleContext*, void* manager, void* selector, QeInkStyle* out, uint32_t* settled);
  void* (*findSelector)(QeModuleContext*, void* manager, int32_t typeId, const char* className, uint32_t length,
                        int64_t tagId, int32_t priority);
  int32_t (*applyClassSelectors)(QeModuleContext*, void* manager, int32_t itemType, const char* classes,
                                 QeInkStyle* out, uint32_t* settled);
  int32_t (*applyTypeSelectors)(QeModuleContext*, void* manager, int32_t itemType, QeInkStyle* out,
                                uint32_t* settled);
  int32_t (*resolveSelectorSet)(QeModuleContext*, void* manager, const uint32_t* set, uint32_t firstWord,
                                QeInkStyle* out, uint32_t* settled);
  int32_t (*resolveStyleAt)(QeModuleContext*, void* manager, int32_t itemType, uint64_t position, QeInkStyle* out);
  int32_t (*applyInlineStyle)(QeModuleContext*, void* manager, const char* text, const char* end, QeInkStyle* out,
                              uint32_t* settled);
  const QeStyleIndex* (*styleIndex)(QeModuleContext*, void* manager);
  int32_t (*isStylingTag)(QeModuleContext*, void* manager, int64_t tagId, const char* name, int32_t category);
  int32_t (*glyphStyleRuns)(QeModuleContext*, void* manager, void* intervals, QeGlyphStyleRuns* runs);
  int32_t (*resolveGlyphStyle)(QeModuleContext*, void* manager, uint32_t item, QeInkStyle* out);
  float (*maxStrokeWidth)(QeModuleContext*, void* manager, void* intervals, int32_t arrows);
  float (*maxTagStrokeWidth)(QeModuleContext*, void* manager, int64_t tagId, int32_t arrows);
  float (*maxItemStrokeWidth)(QeModuleContext*, void* manager, void* item);
  float (*maxRectStrokeWidth)(QeModuleContext*, void* manager, float x1, float y1, float x2, float y2);
  int32_t (*setInlineStyle)(QeModuleContext*, void* manager, const char* text, const char* end, void* intervals);
  int32_t (*styleSourcesAt)(QeModuleContext*, void* manager, int32_t itemType, uint64_t position,
                            QeStyleTextBuffer* classes, QeStyleTextBuffer* declarations);
  int32_t (*registerMetric)(QeModuleContext*, void* manager, const char* text, float key, float value);
  int32_t (*hasMetric)(QeModuleContext*, void* manager, float key, const char* text);
  float (*lookupMetric)(QeModuleContext*, void* manager, float key, const char* text);
  int32_t (*enumerateStyleRuns)(QeModuleContext*, void* manager, void* intervals, int32_t itemType,
                                const char* properties, QeStyleRunCallback callback, void* user);
  /* Needs no manager. */
  int32_t (*styleMargins)(QeModuleContext*, void* manager, const QeInkStyle* style, int32_t itemType,
                          int32_t beginArrow, int32_t endArrow, float* margins);
} QeStyleManagerMethods;
QE_ASSERT_SLOT(QeStyleManagerMethods, setInk, 2);
QE_ASSERT_SLOT(QeStyleManagerMethods, loadStyleSheetFromBuffer, 7);
QE_ASSERT_SLOT(QeStyleManagerMethods, getIterator, 10);
QE_ASSERT_SLOT(QeStyleManagerMethods, resolveStyle, 14);
QE_ASSERT_SLOT(QeStyleManagerMethods, printStyleSheet, 16);
QE_ASSERT_SLOT(QeStyleManagerMethods, defaultStyle, 21);
QE_ASSERT_SLOT(QeStyleManagerMethods, resolveSelectorSet, 26);
QE_ASSERT_SLOT(QeStyleManagerMethods, styleIndex, 29);
QE_ASSERT_SLOT(QeStyleManagerMethods, maxStrokeWidth, 33);
QE_ASSERT_SLOT(QeStyleManagerMethods, setInlineStyle, 37);
QE_ASSERT_SLOT(QeStyleManagerMethods, enumerateStyleRuns, 42);
QE_ASSERT_SLOT(QeStyleManagerMethods, styleMargins, 43);
QE_STATIC_ASSERT(sizeof(QeStyleManagerMethods) == 44 * sizeof(void*), "42 methods after the header");

/* The style iterator's method table (QE_StyleIterator 3115). */
typedef struct QeStyleIteratorMethods {
  QeMethodTableHeader header;
  int32_t (*equals)(QeModuleContext*, void* iterator, void* other);
  int32_t (*isAtEnd)(QeModuleContext*, void* iterator);
  int32_t (*next)(QeModuleContext*, void* iterator);
  const char* (*propertyText)(QeModuleContext*, void* iterator, int32_t property);
  uint32_t (*propertyTextLength)(QeModuleContext*, void* iterator, int32_t property);
  float (*propertyNumber)(QeModuleContext*, void* iterator, int32_t property);
  int32_t (*propertyInteger)(QeModuleContext*, void* iterator, int32_t property);
  uint32_t (*propertyColor)(QeModuleContext*, void* iterator, int32_t property);
  void* (*getStroke)(QeModuleContext*, void* iterator); /* held for the caller */
  int32_t (*getStrokeStyle)(QeModuleContext*, void* iterator, QeInkStyle* out);
  int32_t (*styleChanged)(QeModuleContext*, void* iterator);
  int32_t (*refreshStyle)(QeModuleContext*, void* iterator, int32_t* changed);
  void (*forgetStyle)(QeModuleContext*, void* iterator);
  int32_t (*classNames)(QeModuleContext*, void* iterator, QeStyleTextBuffer* out, int32_t run);
  int32_t (*styleSources)(QeModuleContext*, void* iterator, QeStyleTextBuffer* classes,
                          QeStyleTextBuffer* declarations);
  int32_t (*getInterval)(QeModuleContext*, void* iterator, QeInkInterval* out);
  int32_t (*isGlyph)(QeModuleContext*, void* iterator);
  int32_t (*removeStrokes)(QeModuleContext*, void* iterator, void* strokeSet);
  int32_t (*itemType)(QeModuleContext*, void* iterator);
  /* The current run's index, which classNames and overrideStyleAt take back later. */
  int32_t (*position)(QeModuleContext*, void* iterator);
  /* Appends the override declarations in force at a run ("property: value; ..."); run -1 is the current one. */
  int32_t (*overrideStyleAt)(QeModuleContext*, void* iterator, QeStyleTextBuffer* out, int32_t run);
} QeStyleIteratorMethods;
QE_ASSERT_SLOT(QeStyleIteratorMethods, getStroke, 10);
QE_ASSERT_SLOT(QeStyleIteratorMethods, classNames, 15);
QE_STATIC_ASSERT(sizeof(QeStyleIteratorMethods) == 23 * sizeof(void*), "21 methods after the header");

/* QE_IStyleManager (3177). */
typedef struct QeIStyleManagerApi {
  int32_t (*loadStyleSheetFromString)(_qeReference* engine, _qeReference* manager, _qeReference* charset,
                                      const _qeString* sheet, int32_t priority);
  int32_t (*loadStyleSheetFromFile)(_qeReference* engine, _qeReference* manager, _qeReference* charset,
                                    const _qeString* fileName, int32_t priority);
  int32_t (*clear)(_qeReference* engine, _qeReference* manager, int32_t priority);
  _qeReference* (*getSelectors)(_qeReference* engine, _qeReference* manager);
  int32_t (*resolveStyle)(_qeReference* engine, _qeReference* manager, int32_t itemType, _qeReference* charset,
                          const _qeString* classes, const _qeString* inlineStyle, QeInkStyle* out);
  int32_t (*setExtraStylingCategory)(_qeReference* engine, _qeReference* manager, int32_t category);
  int32_t (*setInk)(_qeReference* engine, _qeReference* manager, _qeReference* ink);
  _qeReference* (*getIterator)(_qeReference* engine, _qeReference* manager, _qeReference* intervals);
  int32_t (*ignoreOverrideStyle)(_qeReference* engine, _qeReference* manager, bool ignore);
} QeIStyleManagerApi;

/* QE_IStyleIterator (3180). */
typedef struct QeIStyleIteratorApi {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  _qeReference* (*getStroke)(_qeReference* engine, _qeReference* iterator);
  int32_t (*getStrokeStyle)(_qeReference* engine, _qeReference* iterator, QeInkStyle* out);
  int32_t (*styleChanged)(_qeReference* engine, _qeReference* iterator);
  int32_t (*getInterval)(_qeReference* engine, _qeReference* iterator, QeInkInterval* out);
} QeIStyleIteratorApi;

/* QE_IStyleSelectorIterator (3178). */
typedef struct QeIStyleSelectorIteratorApi {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  int32_t (*getSelector)(_qeReference* engine, _qeReference* iterator, _qeReference* charset, _qeString* out);
  int32_t (*getResolvedStyle)(_qeReference* engine, _qeReference* iterator, QeInkStyle* out);
} QeIStyleSelectorIteratorApi;

/* The selector forms are told apart by their sizes on every ABI. */
QE_STATIC_ASSERT(sizeof(QeStyleTypeSelectorParameters) != sizeof(QeStyleClassSelectorParameters) &&
                     sizeof(QeStyleTypeSelectorParameters) != sizeof(QeStyleTagSelectorParameters) &&
                     sizeof(QeStyleTypeSelectorParameters) != sizeof(QeStyleTypeClassSelectorParameters) &&
                     sizeof(QeStyleClassSelectorParameters) != sizeof(QeStyleTagSelectorParameters) &&
                     sizeof(QeStyleClassSelectorParameters) != sizeof(QeStyleTypeClassSelectorParameters) &&
                     sizeof(QeStyleTagSelectorParameters) != sizeof(QeStyleTypeClassSelectorParameters),
                 "selector forms differ in size");
QE_STATIC_ASSERT(sizeof(QeStyleTypeSelectorParameters) == 8 && sizeof(QeStyleTagSelectorParameters) == 16,
                 "type and tag selector blocks hold no pointers");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeStyleClassSelectorParameters) == 12, "class selector block is 12 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeStyleTypeClassSelectorParameters) == 24, "type-and-class block is 24 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeStyleSheetParserParameters) == 20, "parser block is 20 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeStyleManagerParameters) == 8, "manager block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeStyleIteratorParameters) == 8, "iterator block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeStyleSelectorIteratorParameters) == 4, "selector iterator block is 4 bytes on the device");
#endif

/* ---- Tables other modules call: ink objects, intervals, stroke sets ---------------------------- */

/* A growable list of ink intervals, as the intervals operations fill it (zero it before the first use). */
typedef struct QeInkIntervalList {
  InkSegment* segments;
  uint32_t count;
  uint32_t capacity;
} QeInkIntervalList;

/* Positions of an ink read as little-endian 64-bit numbers (InkPosition), and a list of them. */
typedef uint64_t QeInkBound;
typedef struct QeInkBoundList {
  QeInkBound* bounds;
  uint32_t count;
  uint32_t capacity;
} QeInkBoundList;

/* The part of one stroke that a list of intervals covers; lastPoint -1 runs to the stroke's end. */
typedef struct QeInkStrokeSlice {
  uint32_t intervalIndex;
  uint32_t stroke;
  uint8_t partial;
  uint32_t firstPoint;
  int32_t lastPoint;
  float firstFraction;
  float lastFraction;
  uint8_t firstInclusive;
  uint8_t lastInclusive;
} QeInkStrokeSlice;
typedef struct QeInkStrokeSlices {
  QeInkStrokeSlice* slices;
  uint32_t count;
  uint32_t capacity;
} QeInkStrokeSlices;

/* The function table of the intervals type (QE_InkIntervals, 3105): word k is the k-th member. */
typedef struct QeInkIntervalsOperations {
  uint32_t (*getIntervalCount)(QeModuleContext*, const void* self);                                   /* 0 */
  int32_t (*getIntervalAt)(QeModuleContext*, const void* self, uint32_t index, QeInkInterval* out);
  int32_t (*lookup)(QeModuleContext*, const void* self, const QeInkCursor* cursor, uint32_t* index);
  int32_t (*intersects)(QeModuleContext*, const void* self, const void* other);
  int32_t (*includes)(QeModuleContext*, const void* self, const void* other);
  int32_t (*equals)(QeModuleContext*, const void* self, const void* other);                           /* 5 */
  float (*getLength)(QeModuleContext*, const void* self);
  int32_t (*getExtent)(QeModuleContext*, const void* self, _qeExtent* out);
  char* (*toString)(QeModuleContext*, const void* self);
  /* The strokes the intervals touch; *owned tells that the stroke was made for the call. */
  uint32_t (*getStrokeCount)(QeModuleContext*, const void* self);
  void* (*getStrokeAt)(QeModuleContext*, const void* self, uint32_t k, uint8_t* owned);               /* 10 */
  void* (*getStrokeAtWithOrigin)(QeModuleContext*, const void* self, uint32_t k, uint8_t* owned, uint8_t origin[10]);
  void (*initIntervalArray)(QeInkIntervalList*);
  void (*freeIntervalArray)(QeModuleContext*, QeInkIntervalList*);
  int32_t (*reserveIntervals)(QeModuleContext*, QeInkIntervalList*, uint32_t n);
  void (*clearIntervals)(QeModuleContext*, QeInkIntervalList*);                                     /* 15 */
  int32_t (*pushInterval)(QeModuleContext*, QeInkIntervalList*, QeInkBound from, QeInkBound to);
  int32_t (*appendIntervals)(QeModuleContext*, QeInkIntervalList*, const InkSegment*, uint32_t n);
  int32_t (*normalizeIntervals)(QeModuleContext*, QeInkIntervalList*);
  int32_t (*isNormalized)(const InkSegment*, uint32_t);
  int32_t (*findInterval)(const InkSegment*, uint32_t, QeInkBound, uint32_t* index);                  /* 20 */
  int32_t (*addInterval)(QeModuleContext*, QeInkIntervalList*, QeInkBound from, QeInkBound to);
  int32_t (*addIntervals)(QeModuleContext*, QeInkIntervalList*, const InkSegment*, uint32_t);
  int32_t (*restrictToInterval)(QeModuleContext*, QeInkIntervalList*, QeInkBound from, QeInkBound to);
  int32_t (*intersectIntervals)(QeModuleContext*, QeInkIntervalList*, const InkSegment*, uint32_t);
  int32_t (*removeInterval)(QeModuleContext*, QeInkIntervalList*, const void* ink, QeInkBound from, QeInkBound to);
  int32_t (*removeIntervals)(QeModuleContext*, QeInkIntervalList*, const void* ink, const InkSegment*, uint32_t);
  int32_t (*intervalsEqual)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);
  int32_t (*compareIntervalBounds)(const InkSegment*, uint32_t, const InkSegment*, uint32_t, uint32_t* flags);
  int32_t (*compareIntervals)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);
  int32_t (*intersectsInterval)(const InkSegment*, uint32_t, QeInkBound from, QeInkBound to);         /* 30 */
  int32_t (*touchesInterval)(const InkSegment*, uint32_t, QeInkBound from, QeInkBound to);
  int32_t (*intersectsIntervals)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);
  int32_t (*containsInterval)(const InkSegment*, uint32_t, QeInkBound from, QeInkBound to);
  int32_t (*containsIntervals)(const InkSegment*, uint32_t, const InkSegment*, uint32_t);
  int32_t (*cutIntervals)(QeModuleContext*, QeInkIntervalList*, const InkSegment* cuts, uint32_t, QeInkBoundList* out);
  int32_t (*addPositions)(QeModuleContext*, QeInkIntervalList*, const QeInkBound*, uint32_t);
  int32_t (*wouldCut)(const QeInkIntervalList*, const InkSegment* cuts, uint32_t);
  uint32_t (*countStrokes)(const InkSegment*, uint32_t);
  void (*getStrokeSlice)(const InkSegment*, uint32_t, uint32_t k, QeInkStrokeSlice* out);
  int32_t (*appendStrokeSlices)(QeModuleContext*, const InkSegment*, uint32_t, QeInkStrokeSlices* out); /* 40 */
  int32_t (*getStrokeSliceInterval)(const InkSegment*, uint32_t, uint32_t k, const void* ink, InkSegment* out);
  int32_t (*getStrokeRank)(const InkSegment*, uint32_t, uint32_t stroke);
  int32_t (*relativizeIntervals)(QeModuleContext*, const void* ink, const InkSegment*, uint32_t, const InkSegment*,
                                 uint32_t, uint32_t base, QeInkIntervalList* out);
  float (*getIntervalsLength)(QeModuleContext*, const InkSegment*, uint32_t, void* ink);
  void (*getIntervalsExtent)(QeModuleContext*, const InkSegment*, uint32_t, void* ink, _qeExtent* out); /* 45 */
  char* (*formatIntervals)(QeModuleContext*, const InkSegment*, uint32_t);
  int32_t (*parseIntervals)(QeModuleContext*, QeInkIntervalList*, const char* text, const void* ink);
} QeInkIntervalsOperations;
QE_STATIC_ASSERT(sizeof(QeInkIntervalsOperations) == 48 * sizeof(void*), "48 interval operations");

/* The method table of intervals objects (3105 and the types below it). */
typedef struct QeInkIntervalsMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  void* (*getInk)(QeModuleContext*, const void*);
  /* The object's ink-level intervals, also stored through out and count. */
  const InkSegment* (*getSegments)(QeModuleContext*, const void*, const InkSegment** out, uint32_t* count);
  /* A segment (3106) of the same intervals: the object itself, or a new one (*isNew) to be discarded. */
  void* (*toSegment)(QeModuleContext*, void*, uint8_t* isNew);
  void (*dropInkReference)(QeModuleContext*, void*);
  int32_t (*takeInkReference)(QeModuleContext*, void*);
  int32_t (*setInkIfNone)(QeModuleContext*, void*, void* ink);
} QeInkIntervalsMethods;

/* Words of the ink object's method table (QE_Ink) that other modules call, and their forms. */
enum QeInkMethodWord {
  QE_INK_WORD_ADD_TAG = 25,
  QE_INK_WORD_DELETE_TAG = 26,
  QE_INK_WORD_UPDATE_TAG = 27,
  QE_INK_WORD_GET_TAG_SEGMENT = 33,
};
/* A new tag over the intervals; answers its id, -1 on failure. */
typedef int64_t (*QeInkAddTagFn)(QeModuleContext*, void* ink, const char* name, void* intervals, void* data,
                                 uint8_t* first, uint8_t* kept, int64_t requestedId, uint32_t category);
typedef int32_t (*QeInkDeleteTagFn)(QeModuleContext*, void* ink, int64_t tagId);
/* Mode 1: the tag's ink becomes the intervals'. */
typedef int32_t (*QeInkUpdateTagFn)(QeModuleContext*, void* ink, int64_t tagId, void* intervals, uint8_t* changed,
                                    int32_t mode, void* data, int32_t dataGiven);
/* The tag's ink as a segment (3106), borrowed. */
typedef void* (*QeInkGetTagSegmentFn)(QeModuleContext*, void* ink, int64_t tagId);

/* Word 6 of an ink item's method table (QE_InkItem): the transform the item holds over its samples, six
 * doubles a, b, c, d, e, f as in QeInkTransform; null when it holds none. */
enum { QE_INK_ITEM_WORD_GET_TRANSFORM = 6 };
typedef const double* (*QeInkItemGetTransformFn)(QeModuleContext*, const void* item);

/* ---- Selections at the module side: what another module calls directly (context first) ------------- */

/* The first words of QE_InkIntervals (3105) alone, for tables of other types that answer them too (a page
 * selection answers its owned ink selection's ink and intervals). */
typedef struct QeInkIntervalsHead {
  QeMethodTableHeader header;
  void* (*getInk)(QeModuleContext* context, const void* intervals);
  const InkSegment* (*getSegments)(QeModuleContext* context, const void* intervals, const InkSegment** out,
                                   uint32_t* count);
  void* (*toSegment)(QeModuleContext* context, void* intervals, uint8_t* isNew);
} QeInkIntervalsHead;

/* The ink selection's method table (QE_InkSelection 3107). Modifiers: SET 0, UNION 1, INTERSECTION 2,
 * DIFFERENCE 3. `intervals` arguments are any ink-intervals object of the same ink. */
typedef struct QeInkSelectionMethods {
  QeInkIntervalsMethods base;
  int32_t (*parse)(QeModuleContext* context, void* selection, const char* text, uint32_t modifier);
  int32_t (*selectInterval)(QeModuleContext* context, void* selection, const InkSegment* interval, uint32_t modifier);
  int32_t (*selectTag)(QeModuleContext* context, void* selection, int64_t tagId, uint32_t modifier);
  int32_t (*selectStroke)(QeModuleContext* context, void* selection, void* item, uint32_t modifier);
  int32_t (*selectIntervals)(QeModuleContext* context, void* selection, void* intervals, uint32_t modifier);
  int32_t (*applyIntervals)(QeModuleContext* context, void* selection, const InkSegment* segments, uint32_t count,
                            uint32_t modifier);
  const void* selectIntersectionOf;
  /* By ink item type (QE_Ink, QE_Glyph, QE_InkItem, arcs, lines, points). */
  int32_t (*selectType)(QeModuleContext* context, void* selection, int32_t type, uint32_t modifier);
} QeInkSelectionMethods;
QE_ASSERT_METHOD_SLOT(QeInkSelectionMethods, parse, 6);
QE_ASSERT_METHOD_SLOT(QeInkSelectionMethods, selectType, 13);

/* QE_ISelection (3121) as ink selections implement it; `other` of combine, equals and intersects is an ink
 * selection of the same ink. */
typedef struct QeInkSelectionImpl {
  int32_t (*addChangeListener)(QeModuleContext* context, void* selection, void* listener, int32_t retain);
  int32_t (*removeChangeListener)(QeModuleContext* context, void* selection, void* listener);
  int32_t (*combine)(QeModuleContext* context, void* selection, void* other, uint32_t modifier);
  int32_t (*selectAll)(QeModuleContext* context, void* selection);
  int32_t (*selectNone)(QeModuleContext* context, void* selection);
  int32_t (*selectRectangle)(QeModuleContext* context, void* selection, const QeRectangle* rectangle, uint32_t modifier);
  int32_t (*selectPolygon)(QeModuleContext* context, void* selection, const QeInkPoint* points, uint32_t count,
                           uint32_t modifier);
  int32_t (*selectCircle)(QeModuleContext* context, void* selection, const QeCircle* circle, uint32_t modifier);
  int32_t (*isEmpty)(QeModuleContext* context, void* selection);
  int32_t (*equals)(QeModuleContext* context, void* selection, void* other);
  int32_t (*intersects)(QeModuleContext* context, void* selection, void* other);
} QeInkSelectionImpl;

/* QE_ISelectionChangeListener (3120) as a module object implements it for a selection to call; the last
 * entry may be null. Flags: 1 the selected things changed, 2 selected content changed in place. */
typedef struct QeSelectionChangeListenerImpl {
  void (*added)(QeModuleContext* context, void* listener, void* selection);
  void (*removed)(QeModuleContext* context, void* listener, void* selection);
  void (*changed)(QeModuleContext* context, void* listener, void* selection, uint32_t flags);
  void (*changedWithIntervals)(QeModuleContext* context, void* listener, void* selection, uint32_t flags,
                               const void* intervals);
} QeSelectionChangeListenerImpl;


#ifdef __cplusplus
}
#endif

#endif
