// Records and method tables of the ink module's types, as the module's own code reads them.
#pragma once

#include "context.h"
#include "geometry.h"
#include "qe/text.h"

namespace ink {

// ---- measurement units (internal interface 3160)

struct MeasurementUnits {
  int32_t (*initValue)(Context*, QeMeasurement* out, double value);
  int32_t (*initUnit)(Context*, QeMeasurement* out, const char* symbol, int32_t exponent);
  int32_t (*add)(Context*, QeMeasurement* a, const QeMeasurement* b);
  int32_t (*subtract)(Context*, QeMeasurement* a, const QeMeasurement* b);
  int32_t (*multiply)(Context*, QeMeasurement* a, const QeMeasurement* b);
  int32_t (*divide)(Context*, QeMeasurement* a, const QeMeasurement* b);
  int32_t (*parse)(Context*, QeMeasurement* out, const char* text);
  int32_t (*isCompatible)(Context*, const QeMeasurement* a, const QeMeasurement* b);
  int32_t (*convert)(Context*, const QeMeasurement* a, const QeMeasurement* b, double* factor);
};
extern const MeasurementUnits kMeasurementUnits;
const MeasurementUnits* units(Context* context);
void dimensionless(QeMeasurement* out);

// ---- hashing: the engine's 32-bit hash
using Hasher = QeHasher;
using HashState = QeHashState;
inline const Hasher* hasher(Context* context) { return services(context)->hashing->getHasher(context, 0); }

// ---- channels (QE_InkChunk, 3143)

enum ChunkField : uint32_t {
  kFieldUnit = 1,
  kFieldResolution = 2,
  kFieldQuantization = 4,
  kFieldMin = 8,
  kFieldMax = 16,
  kFieldAppliedFactor = 32,
};

struct Chunk {
  QeObjectHeader header;
  uint32_t standardIndex;
  const char* name;  // owned when standardIndex is 0
  uint32_t type;
  uint32_t definedFields;
  char* unit;
  QeMeasurement unitExpression;
  float resolution, quantization, min, max;
  double appliedFactor;
};

struct ChunkMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  int32_t (*equals)(Context*, const Chunk*, const Chunk*);
  void (*hash)(Context*, const Chunk*, const Hasher*, void* state);
  int32_t (*setName)(Context*, Chunk*, const char*);
  int32_t (*setType)(Context*, Chunk*, uint32_t);
  int32_t (*reset)(Context*, Chunk*, uint32_t mask);
  int32_t (*setUnit)(Context*, Chunk*, const char*);
  const char* (*getUnit)(Context*, const Chunk*);
  int32_t (*setResolution)(Context*, Chunk*, float);
  int32_t (*getResolution)(Context*, const Chunk*, float*);
  int32_t (*setQuantization)(Context*, Chunk*, float);
  int32_t (*getQuantization)(Context*, const Chunk*, float*);
  int32_t (*setMin)(Context*, Chunk*, float);
  int32_t (*getMin)(Context*, const Chunk*, float*);
  int32_t (*setMax)(Context*, Chunk*, float);
  int32_t (*getMax)(Context*, const Chunk*, float*);
  int32_t (*setAppliedFactor)(Context*, Chunk*, double);
};
extern const ChunkMethods kChunkMethods;
uint32_t valueSize(uint32_t valueType);  // 0 for an unknown type

// ---- sample layout and blocks

struct ChannelLayout {
  uint32_t offset;
  uint32_t planeOffset;
  uint32_t stride;
  uint32_t valueType;
};
struct SampleLayout {
  uint32_t channelCount;
  ChannelLayout channels[1];  // channelCount records
};
uint32_t bytesPerSample(const SampleLayout* layout);

struct SampleBlock {
  const SampleLayout* layout;
  uint32_t sampleCount;
  alignas(8) unsigned char data[8];  // sampleCount * bytesPerSample bytes
};
constexpr uint32_t kSampleBlockHeader = offsetof(SampleBlock, data);
// The sample bytes run past the declared array: reach them from the block's address, not by indexing it.
inline unsigned char* blockBytes(SampleBlock* block) {
  return reinterpret_cast<unsigned char*>(block) + kSampleBlockHeader;
}
inline const unsigned char* blockBytes(const SampleBlock* block) {
  return reinterpret_cast<const unsigned char*>(block) + kSampleBlockHeader;
}

// Internal interface 3144: every read and write of a sample value.
struct SampleBlockOps {
  int32_t (*isPointArrayCompatible)(Context*, const SampleBlock*, uint32_t x, uint32_t y);
  int32_t (*isFloatArrayCompatible)(Context*, const SampleBlock*, uint32_t c);
  int32_t (*isInt32ArrayCompatible)(Context*, const SampleBlock*, uint32_t c);
  int32_t (*isInt64ArrayCompatible)(Context*, const SampleBlock*, uint32_t c);
  float (*getValueAsFloat)(Context*, const SampleBlock*, uint32_t c, uint32_t i);
  void (*setValueFromFloat)(Context*, SampleBlock*, uint32_t c, uint32_t i, float v);
  double (*getValueAsDouble)(Context*, const SampleBlock*, uint32_t c, uint32_t i);
  void (*setValueFromDouble)(Context*, SampleBlock*, uint32_t c, uint32_t i, double v);
  int32_t (*getValueAsInt32)(Context*, const SampleBlock*, uint32_t c, uint32_t i);
  void (*setValueFromInt32)(Context*, SampleBlock*, uint32_t c, uint32_t i, int32_t v);
  int64_t (*getValueAsInt64)(Context*, const SampleBlock*, uint32_t c, uint32_t i);
  void (*setValueFromInt64)(Context*, SampleBlock*, uint32_t c, uint32_t i, int64_t v);
  void* (*getValuesAsFloat)(Context*, const SampleBlock*, uint32_t c, uint32_t first, uint32_t count, void* out,
                            uint32_t stride, float addend);
  void* (*getValuesAsInt32)(Context*, const SampleBlock*, uint32_t c, uint32_t first, uint32_t count, void* out,
                            uint32_t stride, int32_t addend);
  void* (*getValuesAsInt64)(Context*, const SampleBlock*, uint32_t c, uint32_t first, uint32_t count, void* out,
                            uint32_t stride, int64_t addend);
  void (*copySamples)(Context*, SampleBlock* dst, const SampleBlock* src, uint32_t dstFirst, uint32_t srcFirst,
                      uint32_t count);
  int32_t (*equals)(Context*, const SampleBlock*, const SampleBlock*);
};
extern const SampleBlockOps kSampleBlockOps;
inline const SampleBlockOps* blocks(Context* context) {
  const SampleBlockOps* ops = moduleTable<SampleBlockOps>(context, kSlotSampleBlock);
  return ops ? ops : &kSampleBlockOps;
}

// ---- stroke formats (QE_InkStrokeFormat, 3100)

// QE_ZOreStrokeFormat (3122) as formats and format builders implement it.
struct StrokeFormatImpl {
  uint32_t (*getChannelCount)(Context*, const void*);
  const char* (*getChannelNameAt)(Context*, const void*, uint32_t);
  const char* (*getChannelUnitAt)(Context*, const void*, uint32_t);
  int32_t (*getChannelQuantizationAt)(Context*, const void*, uint32_t, float*);
  int32_t (*getChannelMinAt)(Context*, const void*, uint32_t, float*);
  int32_t (*getChannelMaxAt)(Context*, const void*, uint32_t, float*);
  float (*getSampleRate)(Context*, const void*);
  int32_t (*isSampleRateUniform)(Context*, const void*);
  int32_t (*lookupChannel)(Context*, const void*, const char*, uint32_t*);
  int32_t (*lookupChannelByKind)(Context*, const void*, uint32_t, uint32_t*);
};

struct StrokeFormat {
  QeObjectHeader header;
  uint32_t channelCount;
  Chunk** channels;
  SampleLayout* layout;
  int32_t samplePeriod;
  int32_t timeFactor;
  int32_t timeChannel;
  uint32_t samplingMode;
};

struct StrokeFormatMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  int32_t (*equals)(Context*, const StrokeFormat*, const StrokeFormat*);
  void (*hash)(Context*, const StrokeFormat*, const Hasher*, void* state);
  int32_t (*lookupChannel)(Context*, const StrokeFormat*, const char*, uint32_t*);
  int32_t (*lookupChannelByKind)(Context*, const StrokeFormat*, uint32_t, uint32_t*);
  void (*updateTimeChannel)(Context*, StrokeFormat*);
  int64_t (*getTimestampAt)(Context*, const StrokeFormat*, const SampleBlock*, uint32_t i, int64_t start);
  void (*setTimestampAt)(Context*, const StrokeFormat*, SampleBlock*, uint32_t i, int64_t start, int64_t t);
  int32_t (*toRelativeTime)(Context*, const StrokeFormat*, int64_t start, int64_t time);
  int64_t (*toAbsoluteTime)(Context*, const StrokeFormat*, int64_t start, int32_t value);
};
extern const StrokeFormatMethods kStrokeFormatMethods;
// What time values of channel c are read with: the start, in the time channel's unit (0 for other channels).
inline int64_t timeOffset(const StrokeFormat* format, int64_t start, uint32_t c) {
  if (format->timeChannel != static_cast<int32_t>(c)) return 0;
  return start / (format->timeFactor > 0 ? format->timeFactor : 1);
}
extern const StrokeFormatImpl kStrokeFormatImpl;
inline const StrokeFormatMethods* formatMethods(const StrokeFormat* f) { return methodsOf<StrokeFormatMethods>(f); }

// The format's own function table: 0 parse, 1-9 the QE_ZOreStrokeFormat operations, 10 by kind.
struct StrokeFormatFunctions {
  StrokeFormat* (*parseStrokeFormat)(Context*, const char* text);
  StrokeFormatImpl operations;
};

// ---- stroke format builder (QE_InkStrokeFormatBuilder, 3101)

struct StrokeFormatBuilder {
  QeObjectHeader header;
  Chunk** channels;
  uint32_t channelCount;
  uint32_t channelCapacity;
  float sampleRate;
  uint32_t samplingMode;
};

// QE_ZOreStrokeFormatBuilder (3123) implementation.
struct StrokeFormatBuilderImpl {
  void (*clear)(Context*, void*);
  int32_t (*addChannel)(Context*, void*, const char* name);
  int32_t (*addChannelCopy)(Context*, void*, const Chunk*);
  int32_t (*setChannelUnit)(Context*, void*, const char* name, const char* unit);
  int32_t (*setChannelQuantization)(Context*, void*, const char* name, float);
  int32_t (*setChannelMin)(Context*, void*, const char* name, float);
  int32_t (*setChannelMax)(Context*, void*, const char* name, float);
  void (*setSampleRate)(Context*, void*, float rate, int32_t uniform);
  StrokeFormat* (*createStrokeFormat)(Context*, void*);
};
extern const StrokeFormatBuilderImpl kStrokeFormatBuilderImpl;

// ---- ink items (QE_InkItem, 3102)

// QE_ZOreStroke (3124) as items and builders implement it (item method words 9 to 27); qe/ink.h holds it.
using StrokeImpl = QeInkStrokeMethods;

struct ItemMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  SampleBlock* (*getSampleBlock)(Context*, const void*);
  int64_t (*getSampleTimestamp)(Context*, const void*, uint32_t i);
  void* (*getSourceItem)(Context*, void*);
  void (*mapRangeToSource)(Context*, const void*, QeInkItemRange*);
  const double* (*getTransform)(Context*, const void*);
  uint32_t (*getMapping)(Context*, const void*, const void** out);
  void* (*replaceFormat)(Context*, void*, void* format, int32_t takeReference, uint8_t* previousOwned);
  StrokeImpl stroke;
};
static_assert(offsetof(ItemMethods, stroke) == 9 * sizeof(void*), "QE_ZOreStroke starts at item method word 9");
inline const ItemMethods* itemMethods(const void* item) { return methodsOf<ItemMethods>(item); }

struct ItemBase {
  QeObjectHeader header;
  int32_t rawIndex;  // -1 while the item belongs to no ink
};

struct PrimitiveItem {
  ItemBase base;
  StrokeFormat* format;
  uint8_t ownsFormat;
  SampleBlock* samples;
  int64_t timestamp;
};

// Derived items: a part of a stored item (its source), shown without copying, with interpolated ends, or
// transformed into a block of their own. Their source is never itself derived.
struct SampleRangeItem {
  ItemBase base;
  void* source;  // held
  uint32_t firstPoint;
  uint32_t count;
  uint8_t firstInclusive;
  uint8_t lastInclusive;
};

struct FractionalRangeItem {
  ItemBase base;
  void* source;  // held
  QeInkItemRange range;  // in the source's positions, lastPoint resolved
  SampleBlock* endSamples;
  int32_t firstEndIndex;
  int32_t lastEndIndex;
  uint32_t sampleCount;
};

struct TransformedItem {
  ItemBase base;
  void* source;  // held
  QeInkItemRange range;
  double transform[6];
  SampleBlock* samples;
  uint32_t sampleCount;
};

// Shared with the derived items: base construction of an item and a zeroed block for n samples of a format.
int32_t constructItem(Context* context, void* object);
void destroyItem(Context* context, void* object);
SampleBlock* newSampleBlock(Context* context, const StrokeFormat* format, uint32_t count);
// A format of the two channels "X" and "Y", both in `unit` when one is given.
StrokeFormat* makeXYFormat(Context* context, const char* unit);
// A caller's unit text as a module string (freed with release), or null.
char* importUnitText(Context* context, const char* bytes, int32_t byteCount);
// Re-stamps the time values of a copied block against its new start.
void restampSamples(Context* context, const StrokeFormat* format, SampleBlock* block, int64_t start,
                    const void* item);

// QE_IPrimitive (3134) as lines, arcs, points and the derived items over them implement it.
using PrimitiveImpl = QePrimitiveImpl;

struct Parallelogram {
  float x, y, ux, uy, vx, vy;
};

// The item services: the function table of 3102, slot 0 of the module table.
struct ItemServices {
  void* (*createItem)(Context*, int32_t kind, StrokeFormat* format, uint32_t count, int64_t timestamp, void* params);
  void* (*deriveItem)(Context*, void* item, const QeInkItemRange* range, const double* transform);
  void* (*copyItem)(Context*, void* item, int32_t copyMapping);
  void* (*copyItemMapped)(Context*, void* item);
  void* (*rebaseItem)(Context*, void* item, void* source);
  int32_t (*itemsEqual)(Context*, const void* a, const void* b);
  void* (*convertItemFormat)(Context*, void* item, StrokeFormat* format);
  void* (*transformItem)(Context*, void* item, const double* transform, uint8_t* isNew);
  int32_t (*getItemType)(Context*, const void* item);
  void (*getItemExtent)(Context*, const void* item, _qeExtent* out);
  int32_t (*getItemParallelogram)(Context*, const void* item, Parallelogram* out);
  void (*getItemLength)(Context*, const void* item, float* out);
  // 12-19: IGlyph operations 0-7 for any item
  const QeGlyphAlternate* (*getLabel)(Context*, const void* item);
  int32_t (*getParallelogram)(Context*, const void* item, QeParallelogram* out);
  int32_t (*hasLines)(Context*, const void* item, uint8_t* out);
  int32_t (*getLines)(Context*, const void* item, QeGlyphLines* out);
  int32_t (*getAlternateCount)(Context*, const void* item);
  const QeGlyphAlternate* (*getAlternateAt)(Context*, const void* item);
  int32_t (*hasSlices)(Context*, const void* item, uint8_t* out);
  int32_t (*getSlices)(Context*, const void* item, QeGlyphSlices* out);
};
extern const ItemServices kItemServices;
inline const ItemServices* items(Context* context) {
  const ItemServices* table = moduleTable<ItemServices>(context, kSlotItems);
  return table ? table : &kItemServices;
}

// QE_ZOreStrokeSet (3128) as stroke sets implement it; the byte tells that the stroke was made for the call.
struct StrokeSetImpl {
  uint32_t (*getCount)(Context*, void*);
  void* (*getAt)(Context*, void*, uint32_t index, uint8_t* handedOver);
};

// ---- strokes (QE_InkStroke, 3167)

struct Stroke {
  QeObjectHeader header;
  void* item;
};
// The item that an object stands for: an ink item itself, or the item a stroke holds; null otherwise.
void* itemOf(Context* context, void* object);

// ---- stroke builder (QE_InkStrokeBuilder, 3103)

constexpr uint32_t kBlockSamples = 16;
constexpr uint32_t kMaxSamples = 32767;

struct StrokeBuilder {
  QeObjectHeader header;
  StrokeFormat* format;
  SampleBlock** blocks;
  uint32_t blockCount;
  uint32_t blockCapacity;
  uint32_t currentBlock;
  uint32_t fillCount;
  int64_t startTimestamp;
  uint32_t extentMark;
};

struct StrokeBuilderMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  StrokeFormat* (*getFormat)(Context*, const void*, uint8_t* owned);
  void (*clear)(Context*, void*);
  int32_t (*addSample)(Context*, void*, const char* types, ...);
  int32_t (*addSampleV)(Context*, void*, const char* types, va_list values);
  int32_t (*addSampleA_f)(Context*, void*, const float* values, uint32_t count);
  int32_t (*appendSample)(Context*, void*, const SampleBlock* source, uint32_t index);
  uint32_t (*getSampleCount)(Context*, const void*);
  int32_t (*getUnitOfKind)(Context*, const void*, uint32_t kind, QeMeasurement* out);
  void* (*createStroke)(Context*, void*, int32_t itemKind, void* itemParameters);
  int32_t (*setValuesFromFloat)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                uint32_t stride);
  int32_t (*setValuesFromDouble)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                 uint32_t stride);
  int32_t (*setValuesFromInt32)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                uint32_t stride);
  int32_t (*setValuesFromInt64)(Context*, void*, uint32_t c, uint32_t first, uint32_t count, const void* values,
                                uint32_t stride);
  int32_t (*getDifferentialExtent)(Context*, const void*, _qeExtent* out);
};

// QE_ZOreStrokeBuilder (3125) implementation.
struct StrokeBuilderImpl {
  void (*clear)(Context*, void*);
  int32_t (*addSample)(Context*, void*, const char* types, ...);
  int32_t (*addSampleV)(Context*, void*, const char* types, va_list values);
  int32_t (*addSampleA_f)(Context*, void*, const float* values, uint32_t count);
  void* (*createStroke)(Context*, void*, int32_t itemKind, void* itemParameters);
  int32_t (*getDifferentialExtent)(Context*, const void*, _qeExtent* out);
};

// ---- format registry (QE_InkRangeTree, 3168)

struct RegistryNode {
  RegistryNode* nextInBucket;
  StrokeFormat* format;  // held
  RegistryNode* previous;
  RegistryNode* next;
  uint32_t index;
};

struct FormatRegistry {
  QeObjectHeader header;
  RegistryNode** buckets;
  uint32_t bucketCount;
  uint32_t entryCount;
  uint32_t growThreshold;
  RegistryNode* firstNode;
  RegistryNode* lastNode;
  StrokeFormat** formats;
  uint32_t formatCount;
  uint32_t formatCapacity;
};

struct FormatRegistryMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  Chunk* (*findChannelByName)(Context*, FormatRegistry*, const char*);
  Chunk* (*findChannelByKind)(Context*, FormatRegistry*, uint32_t);
  const char* (*getChannelUnitByName)(Context*, FormatRegistry*, const char*, QeMeasurement*);
  const char* (*getChannelUnitByKind)(Context*, FormatRegistry*, uint32_t, QeMeasurement*);
  StrokeFormat* (*registerFormat)(Context*, FormatRegistry*, StrokeFormat*, uint8_t flags[2]);
  StrokeFormat* (*firstFormat)(Context*, FormatRegistry*, RegistryNode** cursor);
  StrokeFormat* (*nextFormat)(Context*, FormatRegistry*, RegistryNode** cursor);
  int32_t (*indexOfFormat)(Context*, FormatRegistry*, const StrokeFormat*);
};

// ---- cell pool and ordered key set

struct CellPage {
  unsigned char* block;
  int16_t top;
  int16_t firstFree;
  int16_t freeCount;
};

struct CellPool {
  CellPage* pages;
  uint32_t pageCount;
  uint32_t pageCapacity;
  uint32_t currentPage;
  uint32_t freeCells;
  uint32_t cellSize;      // bytes, at least 4
  uint32_t cellsPerPage;  // at most 32767
};

void initPool(CellPool* pool, uint32_t cellSize, uint32_t cellsPerPage);
void* allocateCells(Context* context, CellPool* pool, uint32_t n);
void freeCells(CellPool* pool, void* address, uint32_t n);
void compactPage(CellPool* pool, uint32_t page);
void resetPool(Context* context, CellPool* pool);
void destroyPool(Context* context, CellPool* pool);

struct KeyNode {
  KeyNode* left;
  KeyNode* right;
  int64_t key;
  int8_t balance;
};

struct KeySet {
  KeyNode* root;
  CellPool* pool;
  uint32_t count;
};

struct KeySetCursor {
  KeyNode* nodes[32];
  int32_t depth;
};

struct KeySetOps {
  void (*initKeySet)(Context*, KeySet*, CellPool*);
  void (*releaseKeySetNodes)(Context*, KeySet*, int32_t flag);
  KeyNode* (*allocateKeyNode)(Context*, KeySet*);
  void (*freeKeyNode)(Context*, KeySet*, KeyNode*);
  int32_t (*clearKeySet)(Context*, KeySet*);
  int32_t (*assignKeySet)(Context*, KeySet* destination, const KeySet* source);
  int32_t (*addKeySet)(Context*, KeySet* destination, const KeySet* source);
  int32_t (*intersectKeySets)(Context*, KeySet* destination, const KeySet* a, const KeySet* b);
  int32_t (*retainKeySet)(Context*, KeySet* destination, const KeySet* other);
  int32_t (*subtractKeySets)(Context*, KeySet* destination, const KeySet* a, const KeySet* b);
  int32_t (*isKeySetEmpty)(Context*, const KeySet*);
  KeyNode* (*firstKey)(Context*, const KeySet*, KeySetCursor*);
  KeyNode* (*nextKey)(Context*, const KeySet*, KeySetCursor*);
  uint32_t (*countKeys)(Context*, const KeySet*);
  KeyNode* (*insertKey)(Context*, KeySet*, int64_t key, uint8_t* added);
  KeyNode* (*removeKey)(Context*, KeySet*, int64_t key);
  KeyNode* (*findKey)(Context*, const KeySet*, int64_t key);
};
extern const KeySetOps kKeySetOps;
KeyNode* seekKey(Context*, const KeySet*, int64_t key, KeySetCursor*);
KeyNode* eraseAtCursor(Context*, KeySet*, KeySetCursor*);

// ---- intervals (QE_InkIntervals 3105, QE_InkSegment 3106)

// The published form, so that other modules call the interval operations with the same type.
using IntervalList = QeInkIntervalList;

struct Segment {
  QeObjectHeader header;
  void* ink;
  InkSegment* ranges;
  uint32_t count;
  uint32_t ownsInk;
};

struct IntervalsMethods {
  QeDestroyFn destroy;
  const QeTypeDescriptor* descriptor;
  void* (*getInk)(Context*, const void*);
  const InkSegment* (*getSegments)(Context*, const void*, const InkSegment** out, uint32_t* count);
  void* (*toSegment)(Context*, void*, uint8_t* isNew);
  void (*dropInkReference)(Context*, void*);
  int32_t (*takeInkReference)(Context*, void*);
  int32_t (*setInkIfNone)(Context*, void*, void* ink);
};

// ---- line primitive (QE_LinePrimitive, 3111)

// Lines, arcs and glyphs keep their samples in an inner primitive item, right after the item part.
struct InnerStrokeItem {
  ItemBase base;
  void* inner;
};
extern const StrokeImpl kInnerStrokeForwarding;

struct LinePrimitive {
  ItemBase base;
  void* pointItem;  // the inner item  // held: the two end points as samples
  float segment[4];  // x1, y1, x2, y2
  uint32_t firstDecoration;
  uint32_t lastDecoration;
  IntervalList* mapping;  // owned, or null
};
void* copyLine(Context* context, void* line, int32_t copyMapping);
void scaleLine(Context* context, void* line, double fx, double fy);
int32_t linesEqual(Context* context, const void* a, const void* b);

// ---- arc primitive (QE_ArcPrimitive, 3110)

struct ArcPrimitive {
  ItemBase base;
  void* inner;  // held: the arc flattened into a polyline
  CenterEllipticArc arc;
  uint32_t firstDecoration;
  uint32_t lastDecoration;
  IntervalList* origin;  // owned, or null
};
void* copyArc(Context* context, void* arc, int32_t copyMapping);
void scaleArc(Context* context, void* arc, double fx, double fy);
int32_t arcsEqual(Context* context, const void* a, const void* b);

// ---- glyph (QE_Glyph, 3109)

struct Glyph {
  ItemBase base;
  void* inner;  // held: the corners A, B, C, D of the parallelogram
  QeGlyphAlternate* alternates;  // owned, labels in labelBuffer
  char* labelBuffer;
  uint32_t labelBufferSize;
  int32_t alternateCount;
  uint8_t hasLines;
  QeGlyphLines lines;
  uint8_t hasSlices;
  QeGlyphSlices slices;
  IntervalList* origin;  // owned, or null
};

// QE_IGlyph as glyphs implement it (qe/ink.h holds it).
using GlyphImpl = QeGlyphMethods;
// IGlyph of items that are not glyphs: a transformed glyph answers from its source, others are empty.
extern const GlyphImpl kItemGlyphForwarding;
void* copyGlyph(Context* context, void* glyph, int32_t copyMapping);
void* copyGlyphView(Context* context, void* view, const void* glyph, const char* unit, int32_t copyMapping);
void scaleGlyph(Context* context, void* glyph, double fx, double fy);
int32_t glyphsEqual(Context* context, const void* a, const void* b);

}  // namespace ink
