// The JSON ink codec (QE_RazuvorCodec, 3157): ".jink". The reader is a state machine over the events of
// the core's JSON event parser (QE_RazuvorHandler, 3155, answers the event interface); the writer prints
// through the output services. Items are the ink's raw strokes; "active-strokes" says which parts of them
// are shown, so erased remainders come back as they were.
#include <cmath>
#include <cstring>

#include "codecs.h"
#include "ink_object.h"
#include "ink_store.h"
#include "qe/codec.h"
#include "qe/json.h"
#include "range_index.h"
#include "records.h"
#include "tables.h"

namespace ink {
namespace {

constexpr float kAbsent = 3.4028235e38f;
constexpr double kLinesAbsent = 3.3687952317214356e38;
constexpr int32_t kChangeLogPriority = 110;
constexpr double kIdentity[6] = {1, 0, 0, 0, 1, 0};

const QeCodecDescription kDescription = {"JSON based digital ink", "application/vnd.velinor.razuvor", ".jink",
                                         nullptr};

// ---- keywords

enum Token : int32_t {
  kMetadata = 1, kFormat, kFormats, kSampleRate, kUniformSampling, kChannels, kName, kType, kUnit, kResolution,
  kQuantization, kMin, kMax, kAppliedFactor, kTransforms, kSegment, kTransform, kLabel, kProbability, kStrokes,
  kItems, kTimestamp, kFirstPointIncluded, kLastPointIncluded, kFirstPointPenDown, kLastPointPenUp, kItemType,
  kStroke, kGlyph, kArc, kLine, kPoint, kAlternates, kExtent, kParallelogram, kMapping, kLines, kSlices,
  kDecoration, kP, kP1, kP2, kCx, kCy, kRx, kRy, kPhi, kStartAngle, kSweepAngle, kActiveStrokes, kNewTagId, kTags,
  kId, kData, kCategory, kOneByte, kOriginIntervals, kOriginStrokes
};

const char* const kKeywords[] = {
    nullptr, "metadata", "format", "formats", "sample-rate", "uniform-sampling", "channels", "name", "type", "unit",
    "resolution", "quantization", "min", "max", "applied-factor", "transforms", "segment", "transform", "label",
    "probability", "strokes", "items", "timestamp", "first-point-included", "last-point-included",
    "first-point-pen-down", "last-point-pen-up", "item-type", "stroke", "glyph", "arc", "line", "point", "alternates",
    "extent", "parallelogram", "mapping", "lines", "slices", "decoration", "p", "p1", "p2", "cx", "cy", "rx", "ry",
    "phi", "startAngle", "sweepAngle", "active-strokes", "new-tag-id", "tags", "id", "data", "category", nullptr,
    "origin-intervals", "origin-strokes"};
constexpr int32_t kKeywordCount = static_cast<int32_t>(sizeof kKeywords / sizeof kKeywords[0]);

// ---- the keyword recogniser (QE_RazuvorReader, 3169): a lexer over member names

QeLexer* lexerOf(void* object) { return static_cast<QeLexer*>(object); }

void lexerReset(QeLexer* lexer, const char* input, uint32_t size) {
  lexer->input = input ? input : "";
  lexer->inputSize = input ? size : 0;
  lexer->position = 0;
  lexer->atEnd = 1;
  lexer->line = lexer->column = 1;
  lexer->token = QeLexerToken{};
}

int32_t readerConstruct(Context* context, void* object) {
  if (!constructBase(context, object, QE_LexerBase)) return 0;
  QeLexer* lexer = lexerOf(object);
  std::memset(reinterpret_cast<unsigned char*>(lexer) + sizeof(QeObjectHeader), 0, sizeof(QeLexer) - sizeof(QeObjectHeader));
  lexerReset(lexer, "", 0);
  return 1;
}

void readerDestroy(Context* context, void* object) {
  QeLexer* lexer = lexerOf(object);
  release(context, lexer->buffer);
  release(context, lexer->sourceName);
  drop(context, lexer->stream);
  drop(context, lexer->messages);
  lexer->buffer = lexer->sourceName = nullptr;
  lexer->stream = lexer->messages = nullptr;
  destroyBase(context, object, QE_LexerBase);
}

int32_t readerSetText(Context*, void* object, const char* text) {
  lexerReset(lexerOf(object), text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
  return 1;
}

int32_t readerSetBytes(Context*, void* object, const char* bytes, uint32_t count) {
  lexerReset(lexerOf(object), bytes, count);
  return 1;
}

// The own buffer, filled from the lexer's stream (none: nothing to read).
int32_t readerSetBuffer(Context* context, void* object) {
  QeLexer* lexer = lexerOf(object);
  uint32_t size = 0;
  if (lexer->stream) {
    for (;;) {
      if (!growArray(context, lexer->buffer, lexer->bufferCapacity, size + 4096)) return 0;
      const int32_t got = services(context)->files->read(context, lexer->stream, lexer->buffer + size, 4096);
      if (got < 0) return 0;
      if (got == 0) break;
      size += static_cast<uint32_t>(got);
    }
  }
  lexerReset(lexer, lexer->buffer, size);
  return 1;
}

int32_t readerPosition(Context*, void* object, int32_t* line, int32_t* column) {
  if (line) *line = lexerOf(object)->line;
  if (column) *column = lexerOf(object)->column;
  return 1;
}

void advance(QeLexer* lexer, char c) {
  if (c == '\n') {
    ++lexer->line;
    lexer->column = 1;
  } else if (c == '\t') {
    lexer->column = ((lexer->column - 1) / 8 + 1) * 8 + 1;
  } else {
    ++lexer->column;
  }
}

// Longest match: a keyword, else any one byte (a name of one byte); line feeds are skipped, a zero byte or
// the end of the input ends the scan.
int32_t readerNext(Context*, void* object) {
  QeLexer* lexer = lexerOf(object);
  while (lexer->position < lexer->inputSize && lexer->input[lexer->position] == '\n')
    advance(lexer, lexer->input[lexer->position++]);
  QeLexerToken& t = lexer->token;
  t = QeLexerToken{};
  t.startLine = t.endLine = lexer->line;
  t.startColumn = t.endColumn = lexer->column;
  const char* at = lexer->input + lexer->position;
  const uint32_t left = lexer->inputSize - lexer->position;
  if (!left || *at == 0) return t.kind = 0;
  int32_t best = kOneByte;
  uint32_t bestLength = 1;
  for (int32_t k = 1; k < kKeywordCount; ++k) {
    if (!kKeywords[k]) continue;
    const uint32_t length = static_cast<uint32_t>(std::strlen(kKeywords[k]));
    if (length <= left && length >= bestLength && (length > bestLength || best == kOneByte) &&
        std::memcmp(at, kKeywords[k], length) == 0) {
      best = k;
      bestLength = length;
    }
  }
  t.kind = best;
  t.text = at;
  t.length = bestLength;
  for (uint32_t k = 0; k < bestLength; ++k) advance(lexer, lexer->input[lexer->position++]);
  t.endLine = lexer->line;
  t.endColumn = lexer->column;
  return best;
}

const QeLexerMethods kReaderMethods = {{readerDestroy, nullptr}, readerSetText,  readerSetBuffer, readerSetBytes,
                                       readerPosition,           nullptr,        readerNext};
uint32_t readerSize() { return sizeof(QeLexer); }
const QeConstructorTable kReaderConstructors = {readerConstruct, nullptr, nullptr, nullptr};

// A member name's token: exactly one keyword, or one byte that is none (line feeds around it do not count);
// 0 for an empty name, -1 for anything else.
int32_t classify(Context* context, void* reader, const char* name, int32_t length) {
  const auto* m = methodsOf<QeLexerMethods>(reader);
  m->setInputBytes(context, reader, name, static_cast<uint32_t>(length));
  const int32_t first = m->nextToken(context, reader);
  return m->nextToken(context, reader) == 0 ? first : -1;
}

// ---- the reading state

enum Kind : int32_t { kKindStroke = 0, kKindGlyph = 4, kKindArc = 5, kKindLine = 6, kKindPoint = 7 };

struct Alternate {
  char* label;
  uint32_t length;
  float probability;
};

struct TransformEntry {
  void* segment;  // held
  double matrix[6];
};

struct Handler {
  QeObjectHeader header;
  void* reader;  // held: the keyword recogniser
  int32_t state;
  int32_t purpose;  // of the generic value: 1 tag data, 2 metadata, 3 skipped
  int32_t skipReturn;
  uint32_t stackBase;
  Ink* ink;  // not held: the load holds it
  void* log;
  const char* source;
  void* document;  // held: the value builder
  // The value stack: nodes from a cell pool of 341-cell pages, the top first.
  CellPool pool;
  struct StackNode* top;
  uint32_t stackCount;
  // formats
  void* formatBuilder;  // held
  uint8_t inlineFormat;
  StrokeFormat* currentFormat;  // held
  StrokeFormat** formats;       // held, as read
  uint32_t formatCount, formatCapacity;
  int64_t formatIndex;
  uint8_t formatIndexGiven;
  float sampleRate;
  int32_t uniform;
  uint8_t scratchBool;
  // the channel being read
  char* channelNameText;
  uint32_t channelType;
  uint32_t channelFlags;
  char* channelUnit;
  float channelValues[4];
  double channelFactor;
  // the stroke being read
  void* strokeBuilder;  // held
  char* channelName;
  uint32_t channelIndex, sampleIndex;
  uint32_t* channelCounts;  // samples per channel of the builder's format
  uint32_t channelCountsSize;
  // the item being read
  uint32_t itemIndex;
  void* currentItem;  // held
  int32_t kind;
  int64_t timestamp;
  float values[6];
  uint32_t count, expected;
  uint32_t decoration[2];
  float parallelogram[6], lines[2], slices[4];
  Alternate pending;
  Alternate* alternates;
  uint32_t alternateCount, alternateCapacity;
  float arc[7];
  float ends[4];
  float point[2];
  uint8_t hasPoint;
  IntervalList mapping;
  uint8_t hasMapping;
  // tags
  char* tagName;
  void* tagSegment;  // held
  void* tagData;     // held
  int32_t tagCategory;
  int64_t tagId;
  // transforms and origins
  void* entrySegment;  // held
  double entryMatrix[6];
  TransformEntry* transforms;
  uint32_t transformCount, transformCapacity;
  char* activeText;
  IntervalList originSegment;
  double originMatrix[6];
  // Reading one format from its text: the format made, not held.
  uint8_t formatText;
  StrokeFormat* textFormat;
};

struct StackNode {
  QeJsonNode* value;
  StackNode* below;
};
constexpr uint32_t kStackCellsPerPage = 341;

Handler* handlerOf(void* object) { return static_cast<Handler*>(object); }
const QeJsonDocumentMethods* builder(Handler* h) { return methodsOf<QeJsonDocumentMethods>(h->document); }

void print(Context* context, Handler* h, const char* format, ...) __attribute__((format(printf, 3, 4)));
void print(Context* context, Handler* h, const char* format, ...) {
  if (!h->log) return;
  va_list arguments;
  va_start(arguments, format);
  services(context)->output->printV(context, h->log, format, arguments);
  va_end(arguments);
}
const char* src(Handler* h) { return h->source ? h->source : ""; }

// Fails the event; the load reports IO_FAILURE when nothing more precise is pending.
int32_t fail(Context* context) {
  if (!errorCode(context)) report(context, QE_IO_FAILURE);
  return 0;
}

// A failure that a lenient step may pass over: anything but a failed allocation.
bool passable(Context* context) { return errorCode(context) != QE_OUT_OF_MEMORY; }

char* copyText(Context* context, const char* text, int32_t length) {
  char* copy = static_cast<char*>(allocate(context, static_cast<uint32_t>(length) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = 0;
  return copy;
}

void clearAlternate(Context* context, Alternate& a) {
  release(context, a.label);
  a = {nullptr, 0, 0};
}

void resetItem(Context* context, Handler* h) {
  drop(context, h->currentItem);
  h->currentItem = nullptr;
  h->kind = kKindStroke;
  h->timestamp = -1;
  h->parallelogram[0] = h->lines[0] = h->slices[0] = h->arc[0] = h->ends[0] = kAbsent;
  h->hasPoint = 0;
  freeIntervals(context, &h->mapping);
  h->hasMapping = 0;
  clearAlternate(context, h->pending);
  for (uint32_t k = 0; k < h->alternateCount; ++k) release(context, h->alternates[k].label);
  h->alternateCount = 0;
  h->decoration[0] = h->decoration[1] = 0;
}

void resetChannel(Context* context, Handler* h) {
  release(context, h->channelNameText);
  release(context, h->channelUnit);
  h->channelNameText = h->channelUnit = nullptr;
  h->channelType = QE_VALUE_TYPE_FLOAT32;
  h->channelFlags = 0;
  h->channelFactor = 1;
}

QeJsonNode* pop(Handler* h) {
  StackNode* node = h->top;
  QeJsonNode* value = node->value;
  h->top = node->below;
  --h->stackCount;
  freeCells(&h->pool, node, 1);
  return value;
}

void clearStack(Context* context, Handler* h) {
  while (h->stackCount) builder(h)->releaseNode(context, h->document, pop(h));
}

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_ValueObjectBase)) return 0;
  Handler* h = handlerOf(object);
  std::memset(reinterpret_cast<unsigned char*>(h) + sizeof(QeObjectHeader), 0, sizeof(Handler) - sizeof(QeObjectHeader));
  h->sampleRate = 1000.0f;
  h->tagCategory = -1;
  h->tagId = -1;
  initIntervals(&h->mapping);
  initIntervals(&h->originSegment);
  initPool(&h->pool, sizeof(StackNode), kStackCellsPerPage);
  std::memcpy(h->entryMatrix, kIdentity, sizeof kIdentity);
  std::memcpy(h->originMatrix, kIdentity, sizeof kIdentity);
  resetItem(context, h);
  resetChannel(context, h);
  h->document = services(context)->json->createDocument(context);
  h->formatBuilder = hold(context, services(context)->types->createObject(context, QE_InkStrokeFormatBuilder));
  h->reader = hold(context, services(context)->types->createObject(context, QE_RazuvorReader));
  if (h->document && h->formatBuilder && h->reader) return 1;
  drop(context, h->document);
  drop(context, h->formatBuilder);
  drop(context, h->reader);
  destroyBase(context, object, QE_ValueObjectBase);
  return 0;
}

void destroy(Context* context, void* object) {
  Handler* h = handlerOf(object);
  resetItem(context, h);
  resetChannel(context, h);
  clearStack(context, h);
  destroyPool(context, &h->pool);
  release(context, h->alternates);
  drop(context, h->currentFormat);
  for (uint32_t f = 0; f < h->formatCount; ++f) drop(context, h->formats[f]);
  release(context, h->formats);
  drop(context, h->strokeBuilder);
  release(context, h->channelName);
  release(context, h->channelCounts);
  release(context, h->tagName);
  drop(context, h->tagSegment);
  drop(context, h->tagData);
  drop(context, h->entrySegment);
  for (uint32_t k = 0; k < h->transformCount; ++k) drop(context, h->transforms[k].segment);
  release(context, h->transforms);
  release(context, h->activeText);
  freeIntervals(context, &h->originSegment);
  drop(context, h->formatBuilder);
  drop(context, h->document);
  drop(context, h->reader);
  if (h->textFormat) services(context)->types->discardObject(context, h->textFormat);
  destroyBase(context, object, QE_ValueObjectBase);
}

// ---- helpers for the events

bool push(Context* context, Handler* h, QeJsonNode* node) {
  if (!node) return false;
  auto* cell = static_cast<StackNode*>(allocateCells(context, &h->pool, 1));
  if (!cell) {
    builder(h)->releaseNode(context, h->document, node);
    return false;
  }
  *cell = {node, h->top};
  h->top = cell;
  ++h->stackCount;
  return true;
}

// An interval text against the ink; when it does not fit, the plain ranges clipped to the ink, with a repair
// line. 1 parsed, 2 repaired, 0 neither.
int32_t parseAgainstInk(Context* context, Handler* h, const char* text, IntervalList* out, const char* repair) {
  const int32_t saved = services(context)->memory->exchangeError(context, 0);
  if (h->ink && parseIntervals(context, out, text, h->ink)) {
    services(context)->memory->exchangeError(context, saved);
    return 1;
  }
  if (!passable(context)) {
    freeIntervals(context, out);
    initIntervals(out);
    return 0;
  }
  freeIntervals(context, out);
  initIntervals(out);
  IntervalList whole;
  initIntervals(&whole);
  const bool ok = h->ink && parseIntervals(context, out, text, nullptr) && addWholeInk(context, h->ink, &whole) &&
                  intersectIntervals(context, out, whole.segments, whole.count);
  freeIntervals(context, &whole);
  if (!ok) {
    freeIntervals(context, out);
    initIntervals(out);
    return 0;
  }
  services(context)->memory->exchangeError(context, saved);
  if (h->log) services(context)->output->print(context, h->log, "%s", repair);
  return 2;
}

void* newSegment(Context* context, void* ink, const IntervalList& list) {
  const QeInkSegmentParameters block{ink, list.segments, list.count, 0};
  return hold(context, services(context)->types->createObjectWithParams(context, QE_InkSegment, &block, sizeof block));
}

// A segment of the ink for a tag or a transform entry; null once the message is out.
void* readSegment(Context* context, Handler* h, const char* text, const char* cannot, const char* create,
                  const char* repair) {
  IntervalList list;
  initIntervals(&list);
  if (!parseAgainstInk(context, h, text, &list, repair)) {
    print(context, h, cannot, src(h), text);
    fail(context);
    return nullptr;
  }
  void* segment = newSegment(context, h->ink, list);
  freeIntervals(context, &list);
  if (!segment) {
    print(context, h, create, src(h), text);
    fail(context);
  }
  return segment;
}

bool makeStrokeBuilder(Context* context, Handler* h, StrokeFormat* format) {
  drop(context, h->strokeBuilder);
  release(context, h->channelCounts);
  h->channelCounts = nullptr;
  h->channelCountsSize = 0;
  h->strokeBuilder = hold(context, services(context)->types->createObjectWithArgument(context, QE_InkStrokeBuilder, format));
  if (!h->strokeBuilder) return false;
  h->channelCounts = static_cast<uint32_t*>(
      services(context)->memory->allocateArray(context, sizeof(uint32_t), format->channelCount ? format->channelCount : 1));
  if (!h->channelCounts) {
    drop(context, h->strokeBuilder);
    h->strokeBuilder = nullptr;
    return false;
  }
  std::memset(h->channelCounts, 0, sizeof(uint32_t) * (format->channelCount ? format->channelCount : 1));
  h->channelCountsSize = format->channelCount;
  return true;
}

StrokeFormat* builderFormat(Handler* h) {
  return h->strokeBuilder ? static_cast<StrokeBuilder*>(h->strokeBuilder)->format : nullptr;
}

// ---- item end

const char* primitiveUnit(Handler* h) {
  const StrokeFormat* format = builderFormat(h);
  return format && format->channelCount == 2 ? format->channels[0]->unit : nullptr;
}

bool createStroke(Context* context, Handler* h) {
  StrokeFormat* format = builderFormat(h);
  if (!format) return false;
  // Every channel given must have as many values as the others.
  uint32_t samples = 0;
  bool first = true;
  for (uint32_t c = 0; c < h->channelCountsSize; ++c) {
    if (!h->channelCounts[c]) continue;
    if (!first && h->channelCounts[c] != samples) return false;
    samples = h->channelCounts[c];
    first = false;
  }
  const StrokeBuilderMethods* b = methodsOf<StrokeBuilderMethods>(h->strokeBuilder);
  h->currentItem = samples ? hold(context, b->createStroke(context, h->strokeBuilder, 0, nullptr)) : nullptr;
  b->clear(context, h->strokeBuilder);
  std::memset(h->channelCounts, 0, sizeof(uint32_t) * h->channelCountsSize);
  return h->currentItem != nullptr;
}

bool createItem(Context* context, Handler* h) {
  const QeTypeServices* types = services(context)->types;
  const char* unit = primitiveUnit(h);
  const InkSegment* mapping = h->hasMapping ? h->mapping.segments : nullptr;
  const uint32_t mappingCount = h->hasMapping ? h->mapping.count : 0;
  void* item = nullptr;
  switch (h->kind) {
    case kKindStroke: return createStroke(context, h);
    case kKindGlyph: {
      QeGlyphStoredParameters block{};
      block.timestamp = h->timestamp;
      block.alternateCount = static_cast<int32_t>(h->alternateCount);
      block.alternates = reinterpret_cast<const QeGlyphAlternate*>(h->alternates);
      static_assert(sizeof(Alternate) == sizeof(QeGlyphAlternate), "alternates are passed as they are");
      const float* p = h->parallelogram[0] == kAbsent ? nullptr : h->parallelogram;
      block.parallelogram = p ? QeParallelogram{p[0], p[1], p[2], p[3], p[4], p[5]} : QeParallelogram{};
      block.hasLines = static_cast<double>(h->lines[0]) < kLinesAbsent ? 1 : 0;
      if (block.hasLines) block.lines = {{h->lines[0], h->lines[1]}};
      block.hasSlices = h->slices[0] <= 1.0f ? 1 : 0;
      block.slices = block.hasSlices ? QeGlyphSlices{{h->slices[0], h->slices[1], h->slices[2], h->slices[3]}}
                                     : QeGlyphSlices{{0, 1, 0, 1}};
      block.unit = unit;
      block.mapping = mapping;
      block.mappingCount = mappingCount;
      item = types->createObjectWithParams(context, QE_Glyph, &block, sizeof block);
      break;
    }
    case kKindArc: {
      QeArcPrimitiveStoredParameters block{};
      block.timestamp = h->timestamp;
      static_assert(sizeof block.arc == sizeof h->arc, "an arc is seven floats");
      std::memcpy(&block.arc, h->arc, sizeof block.arc);
      block.firstDecoration = h->decoration[0];
      block.lastDecoration = h->decoration[1];
      block.unit = unit;
      block.mapping = mapping;
      block.mappingCount = mappingCount;
      if (h->arc[0] != kAbsent) item = types->createObjectWithParams(context, QE_ArcPrimitive, &block, sizeof block);
      break;
    }
    case kKindLine: {
      const QeLinePrimitiveStoredParameters block{h->timestamp, h->ends,  h->decoration[0], h->decoration[1],
                                                  unit,         mapping,  mappingCount,     {0, 0}};
      if (h->ends[0] != kAbsent) item = types->createObjectWithParams(context, QE_LinePrimitive, &block, sizeof block);
      break;
    }
    case kKindPoint: {
      const QePointPrimitiveStoredParameters block{h->timestamp, h->point, unit};
      if (h->hasPoint) item = types->createObjectWithParams(context, QE_PointPrimitive, &block, sizeof block);
      break;
    }
    default: return false;
  }
  h->currentItem = hold(context, item);
  return item != nullptr;
}

int32_t itemEnd(Context* context, Handler* h) {
  if (h->kind != kKindStroke && h->kind != kKindGlyph && h->kind != kKindArc && h->kind != kKindLine &&
      h->kind != kKindPoint) {
    print(context, h, "%s: error: invalid stroke item type\n", src(h));
    return fail(context);
  }
  if (!createItem(context, h)) {
    print(context, h, "%s: error: fail to create stroke\n", src(h));
    return fail(context);
  }
  return 1;
}

// ---- format end

int32_t formatEnd(Context* context, Handler* h) {
  if (h->uniform) kStrokeFormatBuilderImpl.setSampleRate(context, h->formatBuilder, h->sampleRate, h->uniform == 2);
  if (h->formatText) {
    StrokeFormat* made = kStrokeFormatBuilderImpl.createStrokeFormat(context, h->formatBuilder);
    kStrokeFormatBuilderImpl.clear(context, h->formatBuilder);
    h->state = 2;
    if (made && !h->textFormat) {
      h->textFormat = made;
      return 1;
    }
    // One format, and one the builder makes.
    if (made) services(context)->types->discardObject(context, made);
    if (!errorCode(context)) report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  StrokeFormat* format =
      static_cast<StrokeFormat*>(hold(context, kStrokeFormatBuilderImpl.createStrokeFormat(context, h->formatBuilder)));
  kStrokeFormatBuilderImpl.clear(context, h->formatBuilder);
  if (h->inlineFormat) {
    drop(context, h->currentFormat);
    h->currentFormat = format;
    h->state = 22;
    if (!format) {
      print(context, h, "%s: error: fail to create stroke\n", src(h));
      return fail(context);
    }
    return 1;
  }
  h->state = 2;
  if (!format) {
    // A format the builder does not make is passed over; indexes still count it.
    if (!passable(context)) return 0;
    clearError(context);
  } else if (h->ink && !Ink_registerInkStrokeFormatImpl(context, h->ink, format)) {
    drop(context, format);
    print(context, h, "%s: error: could not add format\n", src(h));
    return fail(context);
  }
  if (!growArray(context, h->formats, h->formatCapacity, h->formatCount + 1)) {
    drop(context, format);
    return fail(context);
  }
  h->formats[h->formatCount++] = format;
  return 1;
}

int32_t channelEnd(Context* context, Handler* h) {
  const QeInkChunkParameters named{h->channelNameText};
  Chunk* channel = h->channelNameText ? static_cast<Chunk*>(hold(context, services(context)->types->createObjectWithParams(
                                                                             context, QE_InkChunk, &named, sizeof named)))
                                      : nullptr;
  bool ok = channel != nullptr;
  if (!ok) print(context, h, "%s: invalid channel name %s\n", src(h), h->channelNameText ? h->channelNameText : "");
  if (ok && !(ok = kChunkMethods.setType(context, channel, h->channelType)))
    print(context, h, "%s: invalid channel type %s\n", src(h), "");
  if (ok && (h->channelFlags & kFieldUnit) && !(ok = kChunkMethods.setUnit(context, channel, h->channelUnit)))
    print(context, h, "%s: invalid channel unit %s\n", src(h), h->channelUnit);
  if (ok && (h->channelFlags & kFieldResolution) &&
      !(ok = kChunkMethods.setResolution(context, channel, h->channelValues[0])))
    print(context, h, "%s: invalid channel resolution %g\n", src(h), static_cast<double>(h->channelValues[0]));
  if (ok && (h->channelFlags & kFieldQuantization) &&
      !(ok = kChunkMethods.setQuantization(context, channel, h->channelValues[1])))
    print(context, h, "%s: invalid channel quantization %g\n", src(h), static_cast<double>(h->channelValues[1]));
  if (ok && (h->channelFlags & kFieldMin) && !(ok = kChunkMethods.setMin(context, channel, h->channelValues[2])))
    print(context, h, "%s: invalid channel minimum value %g\n", src(h), static_cast<double>(h->channelValues[2]));
  if (ok && (h->channelFlags & kFieldMax) && !(ok = kChunkMethods.setMax(context, channel, h->channelValues[3])))
    print(context, h, "%s: invalid channel maximum value %g\n", src(h), static_cast<double>(h->channelValues[3]));
  if (ok && (h->channelFlags & kFieldAppliedFactor) &&
      !(ok = kChunkMethods.setAppliedFactor(context, channel, h->channelFactor)))
    print(context, h, "%s: invalid channel applied factor %g\n", src(h), h->channelFactor);
  if (ok && !(ok = kStrokeFormatBuilderImpl.addChannelCopy(context, h->formatBuilder, channel)))
    print(context, h, "%s: unable to add channel\n", src(h));
  drop(context, channel);
  resetChannel(context, h);
  return ok ? 1 : fail(context);
}

// ---- document end

int32_t documentEnd(Context* context, Handler* h) {
  h->itemIndex = 0;
  if (!h->activeText || !h->ink) return 1;
  IntervalList active;
  initIntervals(&active);
  const int32_t parsed = parseAgainstInk(
      context, h, h->activeText, &active,
      "corruption type 0.1: found active strokes that require restriction to possible range\n");
  bool ok = parsed != 0;
  if (!ok) print(context, h, "%s: error: fail to parse active strokes\n", src(h));
  // What is not listed is erased, so the active strokes read back as they were written.
  ok = ok && eraseUnlisted(context, h->ink, active.segments, active.count);
  freeIntervals(context, &active);
  release(context, h->activeText);
  h->activeText = nullptr;
  if (!ok) {
    print(context, h, "%s: error: fail to parse jink\n", src(h));
    return fail(context);
  }
  for (uint32_t k = 0; k < h->transformCount; ++k) {
    if (ok) ok = Ink_transformImpl(context, h->ink, h->transforms[k].segment, h->transforms[k].matrix, 0) != 0;
    drop(context, h->transforms[k].segment);
  }
  h->transformCount = 0;
  if (!ok) {
    print(context, h, "%s: error: fail apply tranforms on the active strokes\n", src(h));
    return fail(context);
  }
  return 1;
}

// ---- events

void dropValue(Context* context, Handler* h, QeJsonNode* node) {
  if (node) builder(h)->releaseNode(context, h->document, node);
}

// A value in a state that does not use it: part of a generic value in state 56, else dropped.
int32_t generic(Context* context, Handler* h, int32_t typeCode, const void* value) {
  if (h->state != 56) return 1;
  QeJsonNode* node = typeCode == QE_VALUE_STRING || typeCode == QE_VALUE_STRING_COPY
                         ? builder(h)->createString(context, h->document, static_cast<const _qeString*>(value)->bytes,
                                                    static_cast<const _qeString*>(value)->byteCount)
                     : value ? builder(h)->createValue(context, h->document, typeCode, value)
                             : builder(h)->createNull(context, h->document);
  return push(context, h, node) ? 1 : fail(context);
}

bool integerOf(int32_t typeCode, const void* value, int64_t* out) {
  if (typeCode == QE_VALUE_UINT64) {
    uint64_t u;
    std::memcpy(&u, value, sizeof u);
    if (u > static_cast<uint64_t>(INT64_MAX)) return false;
    *out = static_cast<int64_t>(u);
    return true;
  }
  std::memcpy(out, value, sizeof *out);
  return true;
}

int32_t onBoolean(Context* context, void* object, int32_t typeCode, const void* value) {
  Handler* h = handlerOf(object);
  if (h->state == 15) {
    h->scratchBool = *static_cast<const uint8_t*>(value) ? 1 : 0;
    return 1;
  }
  return generic(context, h, typeCode, value);
}

int32_t onNumber(Context* context, Handler* h, int32_t typeCode, const void* value, bool isInteger) {
  double real = 0;
  int64_t integer = 0;
  bool integerOk = false;
  if (isInteger) {
    integerOk = integerOf(typeCode, value, &integer);
    real = integerOk ? static_cast<double>(integer) : static_cast<double>(*static_cast<const uint64_t*>(value));
  } else {
    std::memcpy(&real, value, sizeof real);
  }
  const float single = static_cast<float>(real);
  switch (h->state) {
    case 31: case 32: case 34: case 35: case 37: case 38: case 39:
      if (h->count < h->expected) h->values[h->count] = single;
      return 1;
    case 14:
      h->sampleRate = single;
      if (!h->uniform) h->uniform = 1;
      h->state = 3;
      return 1;
    case 9: case 10: case 11: case 12:
      h->channelValues[h->state - 9] = single;
      h->channelFlags |= h->state == 9 ? kFieldResolution : h->state == 10 ? kFieldQuantization
                                      : h->state == 11 ? kFieldMin : kFieldMax;
      h->state = 5;
      return 1;
    case 13:
      h->channelFactor = static_cast<double>(single);
      h->channelFlags |= kFieldAppliedFactor;
      h->state = 5;
      return 1;
    case 25: {
      const StrokeBuilderMethods* b = methodsOf<StrokeBuilderMethods>(h->strokeBuilder);
      const StrokeFormat* format = builderFormat(h);
      const uint32_t c = h->channelIndex;
      // Time values are kept as given: they count from the stroke's start.
      const bool asInteger = isInteger && integerOk;
      const bool ok = asInteger ? b->setValuesFromInt64(context, h->strokeBuilder, c, h->sampleIndex, 1, &integer,
                                                        sizeof integer)
                                : b->setValuesFromDouble(context, h->strokeBuilder, c, h->sampleIndex, 1, &real,
                                                         sizeof real);
      if (!ok || !format) {
        print(context, h, "%s: error: could not add value[%d]=%f for channel %d\n", src(h),
              static_cast<int32_t>(h->sampleIndex), real, static_cast<int32_t>(c));
        return fail(context);
      }
      ++h->sampleIndex;
      if (c < h->channelCountsSize && h->sampleIndex > h->channelCounts[c]) h->channelCounts[c] = h->sampleIndex;
      return 1;
    }
    case 40: case 41: case 42: case 43: case 44: case 45: case 46:
      h->arc[h->state - 40] = single;
      if (h->state == 40 && single == kAbsent) h->arc[0] = std::nextafter(kAbsent, 0.0f);
      h->state = 21;
      return 1;
    case 30:
      h->pending.probability = single;
      h->state = 28;
      return 1;
    default: break;
  }
  if (isInteger && integerOk) {
    switch (h->state) {
      case 36:
        if (h->count < 2) h->decoration[h->count] = static_cast<uint32_t>(integer);
        return 1;
      case 48: {
        int64_t given = 0;
        h->state = 0;
        return integer >= 0 && h->ink && Ink_reserveTagId(context, h->ink, integer, &given) ? 1 : fail(context);
      }
      case 54:
        h->tagId = integer;
        h->state = 50;
        return 1;
      case 55:
        h->tagCategory = static_cast<int32_t>(static_cast<uint32_t>(integer));
        h->state = 50;
        return 1;
      case 22:
        h->formatIndex = integer;
        h->formatIndexGiven = 1;
        return 1;
      default: break;
    }
  }
  return generic(context, h, typeCode, value);
}

int32_t onInteger(Context* context, void* object, int32_t typeCode, const void* value) {
  return onNumber(context, handlerOf(object), typeCode, value, true);
}
int32_t onReal(Context* context, void* object, int32_t typeCode, const void* value) {
  return onNumber(context, handlerOf(object), typeCode, value, false);
}

int32_t onString(Context* context, void* object, int32_t typeCode, const void* value) {
  Handler* h = handlerOf(object);
  const auto* s = static_cast<const _qeString*>(value);
  const char* text = s->bytes ? s->bytes : "";
  const int32_t length = s->byteCount < 0 ? static_cast<int32_t>(std::strlen(text)) : s->byteCount;
  switch (h->state) {
    case 6:
      release(context, h->channelNameText);
      if (!(h->channelNameText = copyText(context, text, length))) return fail(context);
      h->state = 5;
      return 1;
    case 7:
      h->channelType = length == 7 && std::memcmp(text, "float32", 7) == 0 ? QE_VALUE_TYPE_FLOAT32
                       : length == 5 && std::memcmp(text, "int32", 5) == 0 ? QE_VALUE_TYPE_INT32
                       : length == 5 && std::memcmp(text, "int64", 5) == 0 ? QE_VALUE_TYPE_INT64
                                                                           : 0;
      if (!h->channelType) {
        print(context, h, "%s: invalid channel type %s\n", src(h), text);
        return fail(context);
      }
      h->state = 5;
      return 1;
    case 8:
      release(context, h->channelUnit);
      if (!(h->channelUnit = copyText(context, text, length))) return fail(context);
      h->channelFlags |= kFieldUnit;
      h->state = 5;
      return 1;
    case 23: {
      if (h->kind == kKindStroke && !h->strokeBuilder) {
        print(context, h, "%s: missing format indication before timestamp %s\n", src(h), text);
        return fail(context);
      }
      int64_t t = -1;
      if (!services(context)->text->parseTimestamp(context, text, text + length, 1, &t)) {
        if (!passable(context)) return 0;
        t = -1;
        clearError(context);
      }
      if (h->strokeBuilder) static_cast<StrokeBuilder*>(h->strokeBuilder)->startTimestamp = t;
      h->timestamp = t;
      h->state = 21;
      return 1;
    }
    case 26: {
      const int32_t token = classify(context, h->reader, text, length);
      if (token == kStroke) h->kind = kKindStroke;
      else if (token == kGlyph) h->kind = kKindGlyph;
      else if (token == kArc) h->kind = kKindArc;
      else if (token == kLine) h->kind = kKindLine;
      else if (token == kPoint) h->kind = kKindPoint;
      h->state = 21;
      return 1;
    }
    case 33: {
      freeIntervals(context, &h->mapping);
      initIntervals(&h->mapping);
      const int32_t saved = services(context)->memory->exchangeError(context, 0);
      if (parseIntervals(context, &h->mapping, text, nullptr)) {
        h->hasMapping = 1;
        services(context)->memory->exchangeError(context, saved);
      } else {
        // An unreadable mapping leaves the item without one.
        freeIntervals(context, &h->mapping);
        initIntervals(&h->mapping);
        if (!passable(context)) return 0;
        services(context)->memory->exchangeError(context, saved);
      }
      h->state = 21;
      return 1;
    }
    case 29:
      clearAlternate(context, h->pending);
      if (!(h->pending.label = copyText(context, text, length))) return fail(context);
      h->pending.length = static_cast<uint32_t>(length);
      h->pending.probability = 1.0f;
      h->state = 28;
      return 1;
    case 51:
      release(context, h->tagName);
      if (!(h->tagName = copyText(context, text, length))) return fail(context);
      h->state = 50;
      return 1;
    case 52:
      drop(context, h->tagSegment);
      h->tagSegment = readSegment(context, h, text, "%s: error: cannot parse tag segment %s\n",
                                  "%s: error: create tag segment %s\n",
                                  "corruption type 0.2: found tag intervals that require restriction to active "
                                  "strokes range\n");
      h->state = 50;
      return h->tagSegment ? 1 : 0;
    case 18:
      drop(context, h->entrySegment);
      h->entrySegment = readSegment(context, h, text, "%s: error: cannot parse transform segment %s\n",
                                    "%s: error: create transform segment %s\n",
                                    "corruption type 0.3: found transforms intervals that require restriction to "
                                    "active strokes range\n");
      h->state = 17;
      return h->entrySegment ? 1 : 0;
    case 19: {
      TransformMatrix m{1, 0, 0, 0, 1, 0};
      const int32_t saved = services(context)->memory->exchangeError(context, 0);
      const bool parsed = parseTransformList(context, &m, text, text + length) != 0;
      if (!parsed && !passable(context)) return 0;
      services(context)->memory->exchangeError(context, saved);
      const double read[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
      bool finite = parsed;
      for (double v : read) finite = finite && std::isfinite(v);
      std::memcpy(h->entryMatrix, finite ? read : kIdentity, sizeof h->entryMatrix);
      h->state = 17;
      return 1;
    }
    case 47:
      if (h->activeText) {
        print(context, h, "%s: error: several lists of active strokes found\n", src(h));
        return fail(context);
      }
      if (!(h->activeText = copyText(context, text, length))) return fail(context);
      h->state = 0;
      return 1;
    case 57:
      // Origin data is not kept by this ink: the text is checked and passed over.
      h->state = 0;
      return 1;
    case 60: {
      freeIntervals(context, &h->originSegment);
      initIntervals(&h->originSegment);
      const int32_t saved = services(context)->memory->exchangeError(context, 0);
      if (!parseIntervals(context, &h->originSegment, text, nullptr)) {
        freeIntervals(context, &h->originSegment);
        initIntervals(&h->originSegment);
        print(context, h, "%s: error: fail to parse jink\n", src(h));
        return fail(context);
      }
      services(context)->memory->exchangeError(context, saved);
      h->state = 59;
      return 1;
    }
    case 61: {
      TransformMatrix m{1, 0, 0, 0, 1, 0};
      const int32_t saved = services(context)->memory->exchangeError(context, 0);
      if (!parseTransformList(context, &m, text, text + length)) {
        print(context, h, "%s: invalid transform %s\n", src(h), text);
        return fail(context);
      }
      services(context)->memory->exchangeError(context, saved);
      const double read[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
      std::memcpy(h->originMatrix, read, sizeof read);
      h->state = 59;
      return 1;
    }
    default: return generic(context, h, typeCode, value);
  }
}

int32_t onNull(Context* context, void* object, int32_t typeCode, const void*) {
  Handler* h = handlerOf(object);
  if (h->state == 20) {
    if (!h->ink || !addEmptyRawSlot(context, h->ink)) {
      print(context, h, "%s: error: fail to add null stroke %d\n", src(h), static_cast<int32_t>(h->itemIndex));
      return fail(context);
    }
    ++h->itemIndex;
    return 1;
  }
  return generic(context, h, typeCode, nullptr);
}

int32_t onObjectStart(Context* context, void* object) {
  Handler* h = handlerOf(object);
  switch (h->state) {
    case 56: return push(context, h, builder(h)->createObject(context, h->document)) ? 1 : fail(context);
    case 0: return 1;
    case 2: h->inlineFormat = 0; h->state = 3; return 1;
    case 22: h->inlineFormat = 1; h->state = 3; return 1;
    case 4: resetChannel(context, h); h->state = 5; return 1;
    case 16: h->state = 17; return 1;
    case 20: h->state = 21; return 1;
    case 49: h->state = 50; return 1;
    case 58: h->state = 59; return 1;
    case 27: clearAlternate(context, h->pending); h->state = 28; return 1;
    default:
      print(context, h, "%s: error: unexpected object start for state %d\n", src(h), h->state);
      return fail(context);
  }
}

int32_t invalidKey(Context* context, Handler* h, const char* name) {
  print(context, h, "%s: error: invalid key %s\n", src(h), name);
  return fail(context);
}

int32_t onMemberName(Context* context, void* object, const _qeString* name) {
  Handler* h = handlerOf(object);
  const char* text = name->bytes ? name->bytes : "";
  const int32_t length = name->byteCount < 0 ? static_cast<int32_t>(std::strlen(text)) : name->byteCount;
  if (h->state == 56)
    return push(context, h, builder(h)->createString(context, h->document, text, length)) ? 1 : fail(context);
  const int32_t token = classify(context, h->reader, text, length);
  auto expect = [&](int32_t required, int32_t next) {
    if (h->state != required) return invalidKey(context, h, text);
    h->state = next;
    return 1;
  };
  auto values = [&](int32_t next, uint32_t expected) {
    if (h->state != 21) return invalidKey(context, h, text);
    h->state = next;
    h->count = 0;
    h->expected = expected;
    return 1;
  };
  switch (token) {
    case kMetadata: return expect(0, 1);
    case kFormat:
      if (h->state == 0) {
        print(context, h, "%s: error: old channel format not supported\n", src(h));
        return fail(context);
      }
      h->formatIndexGiven = 0;
      return expect(21, 22);
    case kFormats: return expect(0, 2);
    case kSampleRate: return expect(3, 14);
    case kUniformSampling: return expect(3, 15);
    case kChannels: return expect(3, 4);
    case kName:
      if (h->state == 50) return expect(50, 51);
      return expect(5, 6);
    case kType: case kUnit: case kResolution: case kQuantization: case kMin: case kMax: case kAppliedFactor:
      return expect(5, 7 + token - kType);
    case kTransforms: return expect(0, 16);
    case kSegment:
      if (h->state == 17) return expect(17, 18);
      if (h->state == 50) return expect(50, 52);
      return expect(59, 60);
    case kTransform: h->state = h->state == 17 ? 19 : 61; return 1;
    case kLabel:
      if (h->state == 28) return expect(28, 29);
      return expect(50, 53);
    case kProbability: return expect(28, 30);
    case kStrokes: case kItems: return expect(0, 20);
    case kTimestamp: return expect(21, 23);
    case kItemType: return expect(21, 26);
    case kAlternates: return expect(21, 27);
    case kExtent: return values(31, 4);
    case kParallelogram: return values(32, 6);
    case kMapping: return expect(21, 33);
    case kLines: return values(34, 2);
    case kSlices: return values(35, 4);
    case kDecoration:
      h->decoration[0] = h->decoration[1] = 0;
      return values(36, 2);
    case kP: return values(37, 2);
    case kP1: return values(38, 2);
    case kP2: return values(39, 2);
    case kCx: case kCy: case kRx: case kRy: case kPhi: case kStartAngle: case kSweepAngle:
      return expect(21, 40 + token - kCx);
    case kActiveStrokes: return expect(0, 47);
    case kNewTagId: return expect(0, 48);
    case kTags: return expect(0, 49);
    case kId: return expect(50, 54);
    case kData: return expect(50, 53);
    case kCategory: return expect(50, 55);
    case kOneByte:
      if (h->state == 21) {
        release(context, h->channelName);
        if (!(h->channelName = copyText(context, text, length))) return fail(context);
        h->state = 24;
        return 1;
      }
      break;
    case kOriginIntervals: return expect(0, 57);
    case kOriginStrokes: return expect(0, 58);
    default: break;
  }
  h->skipReturn = h->state;
  h->state = 62;
  return 1;
}

int32_t onMemberValueBegin(Context* context, void* object) {
  Handler* h = handlerOf(object);
  if (h->state == 24) {
    StrokeFormat* format = builderFormat(h);
    if (!format) {
      print(context, h, "%s: missing format indication for channel %s\n", src(h), h->channelName);
      return fail(context);
    }
    uint32_t index = 0;
    if (!formatMethods(format)->lookupChannel(context, format, h->channelName, &index) ||
        index >= h->channelCountsSize) {
      print(context, h, "%s: could not find channel \"%s\" index in the stroke format\n", src(h), h->channelName);
      return fail(context);
    }
    release(context, h->channelName);
    h->channelName = nullptr;
    h->channelIndex = index;
    h->sampleIndex = 0;
    return 1;
  }
  if (h->state == 53 || h->state == 1 || h->state == 62) {
    h->purpose = h->state == 53 ? 1 : h->state == 1 ? 2 : 3;
    h->stackBase = h->stackCount;
    h->state = 56;
  }
  return 1;
}

int32_t countMessage(Context* context, Handler* h, const char* what) {
  print(context, h, "%s: error: invalid %s, it should have %d values\n", src(h), what, static_cast<int32_t>(h->expected));
  return fail(context);
}

int32_t onMemberValueEnd(Context* context, void* object) {
  Handler* h = handlerOf(object);
  switch (h->state) {
    case 56: {
      const uint32_t held = h->stackCount - h->stackBase;
      if (held == 0) {
        print(context, h, "%s: error: parsing json\n", src(h));
        return fail(context);
      }
      if (held >= 3) {
        // A member of an object being built: value, name, then the object.
        QeJsonNode* value = pop(h);
        QeJsonNode* name = pop(h);
        QeJsonNode* target = h->top->value;
        const char* key = nullptr;
        int32_t keyLength = 0;
        const bool ok = builder(h)->getType(context, h->document, target) == QE_JSON_OBJECT &&
                        builder(h)->getString(context, h->document, name, &key, &keyLength) &&
                        builder(h)->setMember(context, h->document, target, key, keyLength, value);
        dropValue(context, h, value);
        dropValue(context, h, name);
        return ok ? 1 : fail(context);
      }
      if (held != 1) {
        print(context, h, "%s: error: parsing json\n", src(h));
        return fail(context);
      }
      QeJsonNode* node = pop(h);
      const int32_t purpose = h->purpose;
      h->purpose = 0;
      if (purpose == 3) {
        dropValue(context, h, node);
        h->state = h->skipReturn;
        return 1;
      }
      void* wrapped = hold(context, services(context)->json->wrapNode(context, h->document, node));
      dropValue(context, h, node);
      if (!wrapped) return fail(context);
      if (purpose == 1) {
        drop(context, h->tagData);
        h->tagData = wrapped;
        h->state = 50;
        return 1;
      }
      const bool ok = h->ink && Ink_setMetadataImpl(context, h->ink, wrapped);
      drop(context, wrapped);
      h->state = 0;
      return ok ? 1 : fail(context);
    }
    case 2:
      if (!h->strokeBuilder && h->formatCount == 1 && h->formats[0] && !makeStrokeBuilder(context, h, h->formats[0]))
        return fail(context);
      h->state = 0;
      return 1;
    case 16: case 20: case 49: case 58: h->state = 0; return 1;
    case 15: h->uniform = h->scratchBool ? 2 : 1; h->state = 3; return 1;
    case 4: h->state = 3; return 1;
    case 22: {
      StrokeFormat* format = nullptr;
      if (h->formatIndexGiven) {
        if (h->formatIndex < 0 || h->formatIndex >= h->formatCount || !h->formats[h->formatIndex]) {
          print(context, h, "%s: out of range format index: %d\n", src(h), static_cast<int32_t>(h->formatIndex));
          return fail(context);
        }
        format = h->formats[h->formatIndex];
      } else if (h->currentFormat) {
        format = h->currentFormat;
      } else {
        // "format" needs an index or an object.
        print(context, h, "%s: out of range format index: %d\n", src(h), -1);
        return fail(context);
      }
      if (builderFormat(h) != format && !makeStrokeBuilder(context, h, format)) return fail(context);
      drop(context, h->currentFormat);
      h->currentFormat = nullptr;
      h->formatIndexGiven = 0;
      h->state = 21;
      return 1;
    }
    case 24: case 27: h->state = 21; return 1;
    case 36:
      if (h->count != 2) return countMessage(context, h, "decoration");
      h->state = 21;
      return 1;
    case 31: case 32: case 34: case 35: case 37: case 38: case 39: {
      static const char* const kWhat[] = {"extent", "parallelogram", "", "lines", "slices", "", "p", "p1", "p2"};
      if (h->count != h->expected) return countMessage(context, h, kWhat[h->state - 31]);
      const float* v = h->values;
      switch (h->state) {
        case 31: {
          const float p[6] = {v[0], v[1], v[2] - v[0], 0, 0, v[3] - v[1]};
          std::memcpy(h->parallelogram, p, sizeof p);
          break;
        }
        case 32: std::memcpy(h->parallelogram, v, 6 * sizeof(float)); break;
        case 34: std::memcpy(h->lines, v, 2 * sizeof(float)); break;
        case 35: std::memcpy(h->slices, v, 4 * sizeof(float)); break;
        case 37: std::memcpy(h->point, v, 2 * sizeof(float)); h->hasPoint = 1; break;
        case 38: std::memcpy(h->ends, v, 2 * sizeof(float)); break;
        case 39: std::memcpy(h->ends + 2, v, 2 * sizeof(float)); break;
        default: break;
      }
      h->state = 21;
      return 1;
    }
    default: return 1;
  }
}

int32_t onObjectEnd(Context* context, void* object) {
  Handler* h = handlerOf(object);
  switch (h->state) {
    case 0: return documentEnd(context, h);
    case 3: return formatEnd(context, h);
    case 21: return itemEnd(context, h);
    default: return 1;
  }
}

int32_t onArrayStart(Context* context, void* object) {
  Handler* h = handlerOf(object);
  if (h->state == 56) return push(context, h, builder(h)->createArray(context, h->document)) ? 1 : fail(context);
  if (h->state == 24) h->state = 25;
  return 1;
}

int32_t onArrayEnd(Context*, void* object) {
  Handler* h = handlerOf(object);
  if (h->state == 25) h->state = 24;
  return 1;
}

int32_t onElementBegin(Context*, void*) { return 1; }

int32_t onElementEnd(Context* context, void* object) {
  Handler* h = handlerOf(object);
  switch (h->state) {
    case 56: {
      if (h->stackCount < h->stackBase + 2) {
        print(context, h, "%s: error: parsing json\n", src(h));
        return fail(context);
      }
      QeJsonNode* value = pop(h);
      QeJsonNode* target = h->top->value;
      const bool ok = builder(h)->getType(context, h->document, target) == QE_JSON_ARRAY &&
                      builder(h)->insertElement(context, h->document, target, -1, value);
      dropValue(context, h, value);
      return ok ? 1 : fail(context);
    }
    case 5: h->state = 4; return channelEnd(context, h);
    case 17: {
      if (h->entrySegment) {
        if (!growArray(context, h->transforms, h->transformCapacity, h->transformCount + 1)) return fail(context);
        TransformEntry& entry = h->transforms[h->transformCount++];
        entry.segment = h->entrySegment;
        std::memcpy(entry.matrix, h->entryMatrix, sizeof entry.matrix);
        h->entrySegment = nullptr;
      }
      std::memcpy(h->entryMatrix, kIdentity, sizeof kIdentity);
      h->state = 16;
      return 1;
    }
    case 21: {
      const bool added = h->ink && h->currentItem && Ink_addStrokeImpl(context, h->ink, h->currentItem, nullptr, 0, nullptr);
      if (!added) {
        print(context, h, "%s: error: fail to add stroke %d\n", src(h), static_cast<int32_t>(h->itemIndex));
        return fail(context);
      }
      resetItem(context, h);
      ++h->itemIndex;
      h->state = 20;
      return 1;
    }
    case 28:
      if (!h->pending.label || !h->pending.length) {
        print(context, h, "%s: error: glyph alternate cannot have an empty label\n", src(h));
        return fail(context);
      }
      if (!growArray(context, h->alternates, h->alternateCapacity, h->alternateCount + 1)) {
        print(context, h, "%s: error: failed to add glyh alternate\n", src(h));
        return fail(context);
      }
      h->alternates[h->alternateCount++] = h->pending;
      h->pending = {nullptr, 0, 0};
      h->state = 27;
      return 1;
    case 31: case 32: case 34: case 35: case 36: case 37: case 38: case 39: ++h->count; return 1;
    case 50: {
      if (!h->tagName || !h->tagSegment) {
        print(context, h, "%s: error: fail to add tag\n", src(h));
        return fail(context);
      }
      const int64_t id = h->ink ? Ink_addTagImpl(context, h->ink, *h->tagName ? h->tagName : nullptr, h->tagSegment,
                                                 h->tagData, nullptr, nullptr, h->tagId,
                                                 static_cast<uint32_t>(h->tagCategory))
                                : -1;
      if (id < 0) {
        print(context, h, "%s: error: fail to add tag \"%s\"\n", src(h), h->tagName);
        return fail(context);
      }
      release(context, h->tagName);
      h->tagName = nullptr;
      drop(context, h->tagSegment);
      drop(context, h->tagData);
      h->tagSegment = h->tagData = nullptr;
      h->tagCategory = -1;
      h->tagId = -1;
      h->state = 49;
      return 1;
    }
    case 59:
      // Origin entries name strokes this ink does not keep apart: read and passed over.
      freeIntervals(context, &h->originSegment);
      initIntervals(&h->originSegment);
      std::memcpy(h->originMatrix, kIdentity, sizeof kIdentity);
      h->state = 58;
      return 1;
    default: return 1;
  }
}

const QeIJsonEventHandler kEvents = {onBoolean,     onInteger,    onReal,       onString,       onNull,
                                     onObjectStart, onMemberName, onMemberValueBegin, onMemberValueEnd, onObjectEnd,
                                     onArrayStart,  onElementBegin, onElementEnd, onArrayEnd};

const void* handlerInterface(Context*, int32_t id) { return id == QE_IJsonEventHandler ? &kEvents : nullptr; }
uint32_t handlerSize() { return sizeof(Handler); }
const QeMethodTableHeader kHandlerMethods = {destroy, nullptr};

int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (!parameters || size != static_cast<int32_t>(sizeof(QeRazuvorReadContextParameters))) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!construct(context, object)) return 0;
  const auto* block = static_cast<const QeRazuvorReadContextParameters*>(parameters);
  handlerOf(object)->log = block->messageSink;
  handlerOf(object)->source = block->sourceName;
  return 1;
}
const QeConstructorTable kHandlerConstructors = {construct, nullptr, constructWith, nullptr};

// ---- the load

bool hasOption(Context* context, const char* options, const char* name) {
  return options && services(context)->text->findOption(context, options, name, nullptr) == 1;
}

// Runs the event parser over the bytes with a handler in the given state; the handler is held for the caller.
bool parse(Context* context, Handler* h, const char* bytes, uint32_t byteCount) {
  const QeJsonTextReaderParameters readerBlock{bytes ? bytes : "", static_cast<int32_t>(byteCount)};
  void* reader = hold(context, services(context)->types->createObjectWithParams(context, QE_JsonTextReader,
                                                                              &readerBlock, sizeof readerBlock));
  if (reader && h->log)
    methodsOf<QeJsonTextReaderMethods>(reader)->setErrorLog(context, reader, h->log, src(h));
  const QeJsonParserParameters block{h, reader, h->log, h->source};
  void* parser = reader ? hold(context, services(context)->types->createObjectWithParams(context, QE_JsonParser, &block,
                                                                                         sizeof block))
                        : nullptr;
  const bool ok = parser && methodsOf<QeJsonParserMethods>(parser)->run(context, parser) == 1;
  drop(context, parser);
  drop(context, reader);
  return ok;
}

Handler* newHandler(Context* context, void* log, const char* source) {
  const QeRazuvorReadContextParameters block{log, source};
  return static_cast<Handler*>(hold(
      context, services(context)->types->createObjectWithParams(context, QE_RazuvorHandler, &block, sizeof block)));
}

void* load(Context* context, const QeCodecInput* input, const char* options, void* log, uint8_t* handled,
           const char* source) {
  if (!input) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  const QeInkModuleParameters block{nullptr, 0};
  Ink* ink = static_cast<Ink*>(
      hold(context, services(context)->types->createObjectWithParams(context, QE_Ink, &block, sizeof block)));
  Handler* h = ink ? newHandler(context, log, source) : nullptr;
  bool ok = h != nullptr;
  if (ok) {
    h->ink = ink;
    ok = parse(context, h, reinterpret_cast<const char*>(input->bytes), input->byteCount);
  }
  drop(context, h);
  if (ok && !hasOption(context, options, "nohist")) {
    // Attached once everything is in, so loading leaves no change entries.
    void* changeLog = hold(context, services(context)->types->createObject(context, QE_InkChangeLog));
    ok = changeLog && Ink_addListenerImpl(context, ink, changeLog, kChangeLogPriority, 1) != 0;
    drop(context, changeLog);
  }
  if (handled) *handled = 1;
  if (ok) return ink;
  if (!errorCode(context)) report(context, QE_IO_FAILURE);
  drop(context, ink);
  return nullptr;
}

void* readText(Context* context, void*, const QeCodecInput* input, const char* options, void* log, uint8_t* handled) {
  return load(context, input, options, log, handled, input ? input->name : nullptr);
}

// ---- writing

struct Writer {
  Context* context;
  void* out;
  Ink* ink;  // null while one item is written alone
  uint8_t formatsWritten;
  bool marker;  // something could not be expressed

  const QeOutputServices* o() const { return services(context)->output; }
  template <typename... A>
  void p(const char* format, A... arguments) {
    o()->print(context, out, format, arguments...);
  }
  void raw(const char* bytes, uint32_t count) { o()->write(context, out, bytes, count); }
  void in() { o()->indent(context, out); }
  void back() { o()->outdent(context, out); }
  void real(double value) {
    // "-0" would read back as the integer 0.
    if (value == 0 && std::signbit(value)) return raw("-0.0", 4);
    char text[QE_NUMBER_TEXT_SIZE];
    const int32_t length = services(context)->text->formatReal(context, value, 1, text);
    raw(text, static_cast<uint32_t>(length));
  }
  void intervals(const InkSegment* segments, uint32_t count) {
    char* text = formatIntervals(context, segments, count);
    if (text) raw(text, static_cast<uint32_t>(std::strlen(text)));
    else marker = true;
    release(context, text);
  }
  void json(void* value) {
    if (!services(context)->json->writeValue(context, value, out, 0)) marker = true;
  }
};

// The values of one channel as text, written in runs.
struct ValueRun {
  explicit ValueRun(Writer& writer) : w(writer) {}
  Writer& w;
  char bytes[4096];
  uint32_t used = 0;

  void put(const char* text, uint32_t length) {
    if (used + length > sizeof bytes) flush();
    std::memcpy(bytes + used, text, length);
    used += length;
  }
  void separator(uint32_t i) { put(i ? ", " : " ", i ? 2 : 1); }
  void integer(uint32_t i, int64_t value) {
    separator(i);
    char text[QE_NUMBER_TEXT_SIZE];
    put(text, static_cast<uint32_t>(services(w.context)->text->formatInteger(w.context, value, text)));
  }
  void real(uint32_t i, double value) {
    separator(i);
    // "-0" would read back as the integer 0.
    if (value == 0 && std::signbit(value)) return put("-0.0", 4);
    char text[QE_NUMBER_TEXT_SIZE];
    put(text, static_cast<uint32_t>(services(w.context)->text->formatReal(w.context, value, 1, text)));
  }
  void text(const char* value) { put(value, static_cast<uint32_t>(std::strlen(value))); }
  void flush() {
    if (used) w.raw(bytes, used);
    used = 0;
  }
};

void writeChannel(Writer& w, const Chunk* channel) {
  w.p("{\n");
  w.in();
  w.p("%jq: %jq,\n", "name", channel->name ? channel->name : "");
  w.p("%jq: ", "type");
  switch (channel->type) {
    case QE_VALUE_TYPE_INT64: w.p("%jq", "int64"); break;
    case QE_VALUE_TYPE_INT32: w.p("%jq", "int32"); break;
    case QE_VALUE_TYPE_FLOAT32: w.p("%jq", "float32"); break;
    case QE_VALUE_TYPE_BOOL: w.p("%jq", "bool"); break;
    default: w.p("ERROR,"); w.marker = true; break;
  }
  const uint32_t f = channel->definedFields;
  if (f & kFieldUnit) w.p(",\n%jq: %jq", "unit", channel->unit ? channel->unit : "");
  if (f & kFieldResolution) w.p(",\n%jq: %g", "resolution", static_cast<double>(channel->resolution));
  if (f & kFieldQuantization) w.p(",\n%jq: %g", "quantization", static_cast<double>(channel->quantization));
  if (f & kFieldMin) w.p(",\n%jq: %g", "min", static_cast<double>(channel->min));
  if (f & kFieldMax) w.p(",\n%jq: %g", "max", static_cast<double>(channel->max));
  if (f & kFieldAppliedFactor) w.p(",\n%jq: %.17g", "applied-factor", channel->appliedFactor);
  w.back();
  w.p("\n}");
}

void writeFormat(Writer& w, const StrokeFormat* format) {
  w.p("{\n");
  w.in();
  w.p("%jq: [", "channels");
  w.in();
  for (uint32_t c = 0; c < format->channelCount; ++c) {
    if (c) w.p(",");
    w.p("\n");
    writeChannel(w, format->channels[c]);
  }
  w.back();
  w.p("\n]");
  const float rate = kStrokeFormatImpl.getSampleRate(w.context, format);
  if (format->samplingMode) {
    w.p(",\n%jq: %.9g", "sample-rate", static_cast<double>(rate));
    w.p(",\n%jq: %b", "uniform-sampling", kStrokeFormatImpl.isSampleRateUniform(w.context, format) ? 1 : 0);
  }
  w.back();
  w.p("\n}");
}

void writeFormatMember(Writer& w, const void* item) {
  uint8_t owned = 0;  // the format is lent either way
  auto* format = static_cast<StrokeFormat*>(itemMethods(item)->stroke.getFormat(w.context, item, &owned));
  if (!w.formatsWritten) {
    w.p("%jq: ", "format");
    if (format) writeFormat(w, format);
    else w.p("ERROR"), w.marker = true;
    w.p(",\n");
  } else {
    auto* registry = static_cast<FormatRegistry*>(w.ink->formatRegistry);
    const int32_t index = format ? methodsOf<FormatRegistryMethods>(registry)->indexOfFormat(w.context, registry, format)
                                 : -1;
    if (index < 0) w.p("%jq: ERROR,\n", "format"), w.marker = true;
    else w.p("%jq: %d,\n", "format", index);
  }
}

void writeStroke(Writer& w, const void* item) {
  Context* context = w.context;
  w.p("{\n");
  w.in();
  writeFormatMember(w, item);
  const int64_t timestamp = itemMethods(item)->stroke.getTimestamp(context, item);
  bool first = true;
  if (timestamp != -1) w.p("%jq: \"%T\"", "timestamp", timestamp), first = false;
  const SampleBlock* block = itemMethods(item)->getSampleBlock(context, item);
  uint8_t owned = 0;
  auto* format = static_cast<StrokeFormat*>(itemMethods(item)->stroke.getFormat(context, item, &owned));
  const uint32_t n = block ? block->sampleCount : 0;
  if (format && n) {
    for (uint32_t c = 0; c < format->channelCount; ++c) {
      if (!first) w.p(",\n");
      first = false;
      const Chunk* channel = format->channels[c];
      w.raw("\"", 1);
      w.raw(channel->name ? channel->name : "", channel->name ? static_cast<uint32_t>(std::strlen(channel->name)) : 0);
      w.raw("\": [", 4);
      const SampleBlockOps* ops = blocks(context);
      // Values are gathered into runs of text: one write per run, not one print per value.
      ValueRun run(w);
      if (static_cast<int32_t>(c) == format->timeChannel) {
        const int64_t base = ops->getValueAsInt64(context, block, c, 0);
        for (uint32_t i = 0; i < n; ++i)
          run.integer(i, static_cast<int32_t>(ops->getValueAsInt64(context, block, c, i) - base));
      } else if (channel->type == QE_VALUE_TYPE_INT32) {
        for (uint32_t i = 0; i < n; ++i) run.integer(i, ops->getValueAsInt32(context, block, c, i));
      } else if (channel->type == QE_VALUE_TYPE_INT64) {
        for (uint32_t i = 0; i < n; ++i) run.integer(i, ops->getValueAsInt64(context, block, c, i));
      } else if (channel->type == QE_VALUE_TYPE_FLOAT32) {
        for (uint32_t i = 0; i < n; ++i) run.real(i, static_cast<double>(ops->getValueAsFloat(context, block, c, i)));
      } else {
        run.text(channel->type == QE_VALUE_TYPE_BOOL ? "ERR" : "ERROR");
        w.marker = true;
      }
      run.flush();
      w.raw(" ]", 2);
    }
  }
  const StrokeImpl& s = itemMethods(item)->stroke;
  const int32_t flags[4] = {s.isFirstPointIncluded(context, item), s.isLastPointIncluded(context, item),
                            s.isFirstPointPenDown(context, item), s.isLastPointPenUp(context, item)};
  if (!(flags[0] && flags[1] && flags[2] && flags[3])) {
    if (!first) w.p(",\n");
    w.p("%jq: %b,\n", "first-point-included", flags[0] ? 1 : 0);
    w.p("%jq: %b,\n", "last-point-included", flags[1] ? 1 : 0);
    w.p("%jq: %b,\n", "first-point-pen-down", flags[2] ? 1 : 0);
    w.p("%jq: %b", "last-point-pen-up", flags[3] ? 1 : 0);
  }
  w.back();
  w.p("\n}");
}

void writeMapping(Writer& w, const void* item) {
  const void* mapping = nullptr;
  const uint32_t count = itemMethods(item)->getMapping(w.context, item, &mapping);
  if (!mapping || !count) return;
  w.p(",\n%jq: \"", "mapping");
  w.intervals(static_cast<const InkSegment*>(mapping), count);
  w.p("\"");
}

void writeGlyph(Writer& w, const void* item) {
  Context* context = w.context;
  const auto* glyph = static_cast<const GlyphImpl*>(implementation(context, item, QE_IGlyph));
  w.p("{\n");
  w.in();
  writeFormatMember(w, item);
  w.p("%jq: %jq,\n", "item-type", "glyph");
  w.p("%jq: \"%T\",\n", "timestamp", itemMethods(item)->stroke.getTimestamp(context, item));
  QeParallelogram box{};
  uint8_t hasLines = 0, hasSlices = 0;
  QeGlyphLines lines{};
  QeGlyphSlices slices{};
  if (glyph && glyph->getParallelogram(context, item, &box))
    w.p("%jq: [ %.9g, %.9g, %.9g, %.9g, %.9g, %.9g ],\n", "parallelogram", static_cast<double>(box.x),
        static_cast<double>(box.y), static_cast<double>(box.ux), static_cast<double>(box.uy),
        static_cast<double>(box.vx), static_cast<double>(box.vy));
  if (glyph && glyph->hasLines(context, item, &hasLines) && hasLines && glyph->getLines(context, item, &lines))
    w.p("%jq: [ %.9g, %.9g ],\n", "lines", static_cast<double>(lines.values[0]), static_cast<double>(lines.values[1]));
  if (glyph && glyph->hasSlices(context, item, &hasSlices) && hasSlices && glyph->getSlices(context, item, &slices))
    w.p("%jq: [ %.9g, %.9g, %.9g, %.9g ],\n", "slices", static_cast<double>(slices.values[0]),
        static_cast<double>(slices.values[1]), static_cast<double>(slices.values[2]),
        static_cast<double>(slices.values[3]));
  const void* mapping = nullptr;
  const uint32_t mappingCount = itemMethods(item)->getMapping(context, item, &mapping);
  if (mapping && mappingCount) {
    w.p("%jq: \"", "mapping");
    w.intervals(static_cast<const InkSegment*>(mapping), mappingCount);
    w.p("\",\n");
  }
  w.p("%jq: [\n", "alternates");
  w.in();
  const int32_t count = glyph ? glyph->getAlternateCount(context, item) : 0;
  const QeGlyphAlternate* alternates = glyph ? glyph->getAlternateAt(context, item) : nullptr;
  for (int32_t k = 0; alternates && k < count; ++k) {
    if (k) w.p(",\n");
    w.p("{\n");
    w.in();
    const QeGlyphAlternate& a = alternates[k];
    const uint32_t length = a.label ? (a.labelByteCount && a.labelByteCount != 0xFFFFFFFF
                                           ? a.labelByteCount
                                           : static_cast<uint32_t>(std::strlen(a.label)))
                                    : 0;
    char* label = copyText(context, a.label ? a.label : "", static_cast<int32_t>(length));
    w.p("%jq : %jq,\n", "label", label ? label : "");
    if (!label) w.marker = true;
    release(context, label);
    w.p("%jq : %.9g\n", "probability", static_cast<double>(a.score));
    w.back();
    w.p("}");
  }
  w.back();
  w.p("\n]");
  w.back();
  w.p("\n}");
}

void writePrimitive(Writer& w, const void* item, int32_t type) {
  Context* context = w.context;
  const auto* primitive = static_cast<const PrimitiveImpl*>(implementation(context, item, QE_IPrimitive));
  w.p("{\n");
  w.in();
  writeFormatMember(w, item);
  w.p("%jq: %jq", "item-type", type == QE_ArcPrimitive ? "arc" : type == QE_LinePrimitive ? "line" : "point");
  const int64_t timestamp = itemMethods(item)->stroke.getTimestamp(context, item);
  if (timestamp != -1) w.p(",\n%jq: \"%T\"", "timestamp", timestamp);
  float g[7] = {};
  const int32_t size = type == QE_ArcPrimitive ? 7 : type == QE_LinePrimitive ? 4 : 2;
  const bool geometry = primitive && primitive->getData(context, item, g, size * static_cast<int32_t>(sizeof(float)));
  if (type != QE_PointPrimitive && primitive) {
    const uint32_t first = primitive->getFirstDecoration(context, item), last = primitive->getLastDecoration(context, item);
    if (first || last) w.p(",\n%jq: [ %u, %u ]", "decoration", first, last);
  }
  if (geometry && type == QE_ArcPrimitive) {
    w.p(",\n");
    const char* names[7] = {"cx", "cy", "rx", "ry", "phi", "startAngle", "sweepAngle"};
    for (int k = 0; k < 7; ++k) w.p(k < 6 ? "%jq: %.9g,\n" : "%jq: %.9g", names[k], static_cast<double>(g[k]));
  } else if (geometry && type == QE_LinePrimitive) {
    w.p(",\n%jq: [ %.9g, %.9g ],\n", "p1", static_cast<double>(g[0]), static_cast<double>(g[1]));
    w.p("%jq: [ %.9g, %.9g ]", "p2", static_cast<double>(g[2]), static_cast<double>(g[3]));
  } else if (geometry) {
    w.p(",\n%jq: [%.9g, %.9g]", "p", static_cast<double>(g[0]), static_cast<double>(g[1]));
  }
  if (type != QE_PointPrimitive) writeMapping(w, item);
  w.back();
  w.p("\n}");
}

void writeItem(Writer& w, const void* item) {
  const int32_t type = typeOf(w.context, item);
  if (type == QE_Glyph) writeGlyph(w, item);
  else if (type == QE_ArcPrimitive || type == QE_LinePrimitive || type == QE_PointPrimitive) writePrimitive(w, item, type);
  else writeStroke(w, item);
}

void writeTransformEntry(Writer& w, const IntervalList* segment, const double* m) {
  if (!m) return;
  if (segment) {
    w.p("{%jq: \"", "segment");
    w.intervals(segment->segments, segment->count);
    w.p("\", ");
  } else {
    w.p("{");
  }
  w.p("%jq: \"matrix(%.17g, %.17g, %.17g, %.17g, %.17g, %.17g)\"}", "transform", m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Active strokes that share one transform, in order: each group one entry.
void writeTransforms(Writer& w) {
  struct Entries {
    Writer* w;
    bool any;
  } entries{&w, false};
  const bool ok = forEachTransformRun(
      w.context, w.ink,
      [](void* user, const IntervalList& ranges, const double* m) {
        auto* e = static_cast<Entries*>(user);
        e->w->p(e->any ? ",\n" : ",\n%jq: [\n", "transforms");
        if (!e->any) e->w->in();
        e->any = true;
        writeTransformEntry(*e->w, &ranges, m);
        return true;
      },
      &entries);
  if (!ok) w.marker = true;
  if (entries.any) {
    w.back();
    w.p("\n]");
  }
}

// The tags array of a tag store; nothing for an empty one.
void writeTagArray(Writer& w, void* index) {
  Context* context = w.context;
  const TagQuery any{-1, nullptr, nullptr, 0, kCategoryAny};
  IdSet ids{};
  if (!kRangeIndexOps.queryTags(context, index, &any, &ids)) {
    freeIdSet(context, &ids);
    w.marker = true;
    return;
  }
  w.p("[");
  w.in();
  for (uint32_t k = 0; k < ids.count; ++k) {
    const TagRecord* tag = kRangeIndexOps.findTag(context, index, ids.ids[k]);
    if (!tag) break;
    w.p(k ? ",\n" : "\n");
    w.p("{ %jq: %jq, ", "name", tag->name ? tag->name : "");
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    if (tag->segment) intervalsOf(context, tag->segment, &segments, &count);
    w.p("%jq: \"", "segment");
    w.intervals(segments, count);
    w.p("\"");
    if (tag->data && isA(context, tag->data, QE_Json)) {
      w.p(", %jq: ", "data");
      w.json(tag->data);
    }
    if (tag->category != kCategoryAny) w.p(", %jq: %d", "category", static_cast<int32_t>(tag->category));
    w.p(", %jq: %lld }", "id", static_cast<long long>(ids.ids[k]));
  }
  freeIdSet(context, &ids);
  w.p("\n");
  w.back();
  w.p("]");
}

void writeTags(Writer& w, bool& first) {
  if (!kRangeIndexOps.getTagCount(w.context, w.ink->rangeIndex)) return;
  if (!first) w.p(",\n");
  first = false;
  w.p("%jq: ", "tags");
  writeTagArray(w, w.ink->rangeIndex);
}

void writeInk(Writer& w, Ink* ink) {
  Context* context = w.context;
  w.ink = ink;
  w.p("{\n");
  w.in();
  bool first = true;
  auto separate = [&] {
    if (!first) w.p(",\n");
    first = false;
  };
  if (ink->metadata && isA(context, ink->metadata, QE_Json)) {
    separate();
    w.p("%jq: ", "metadata");
    w.json(ink->metadata);
  }
  auto* registry = static_cast<FormatRegistry*>(ink->formatRegistry);
  if (registry->formatCount) {
    separate();
    w.p("%jq: [\n", "formats");
    w.in();
    for (uint32_t f = 0; f < registry->formatCount; ++f) {
      if (f) w.p(",\n");
      writeFormat(w, registry->formats[f]);
    }
    w.back();
    w.p("\n]");
    w.formatsWritten = 1;
  }
  // The raw strokes: what the active strokes list and tags count in.
  if (ink->rawStrokeCount) {
    separate();
    w.p("%jq: [\n", "items");
    w.in();
    for (uint32_t r = 0; r < ink->rawStrokeCount; ++r) {
      if (r) w.p(",\n");
      if (ink->rawStrokes[r].stroke) writeItem(w, ink->rawStrokes[r].stroke);
      else w.p("null");
    }
    w.back();
    w.p("\n]");
  }
  if (ink->activeIntervals.count) {
    separate();
    w.p("%jq: \"", "active-strokes");
    w.intervals(ink->activeIntervals.segments, ink->activeIntervals.count);
    w.p("\"");
    writeTransforms(w);
  }
  writeTags(w, first);
  const int64_t next = kRangeIndexOps.getNextTagId(context, ink->rangeIndex);
  if (next >= 1) {
    separate();
    w.p("%jq: %lld", "new-tag-id", static_cast<long long>(next));
  }
  w.back();
  w.p("\n}\n");
}

// Writes any object the format knows; 0 when something could not be expressed.
int32_t writeObject(Context* context, void* object, void* formatter) {
  Writer w{context, formatter, nullptr, 0, false};
  const int32_t type = typeOf(context, object);
  if (type == QE_Ink) {
    writeInk(w, static_cast<Ink*>(object));
  } else if (type == QE_InkStrokeFormat) {
    writeFormat(w, static_cast<StrokeFormat*>(object));
  } else if (type == QE_InkChunk) {
    writeChannel(w, static_cast<Chunk*>(object));
  } else if (type == QE_InkRangeIndex) {
    if (kRangeIndexOps.getTagCount(context, object)) writeTagArray(w, object);
  } else if (isA(context, object, QE_InkItem)) {
    writeItem(w, object);
  } else {
    w.p("RAZUVOR ERROR UNKNWON ID = %d", type);
    w.marker = true;
  }
  return w.marker ? 0 : 1;
}

int32_t writeText(Context* context, void*, void* object, const QeCodecTextOutput* output, const char*, void*) {
  if (!output || !object) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  const int32_t whole = writeObject(context, object, output->formatter);
  services(context)->output->flush(context, output->formatter);
  // A marker in the text makes it unreadable: the old file stays.
  if (!whole) {
    if (!errorCode(context)) report(context, QE_IO_FAILURE);
    return 0;
  }
  return services(context)->output->status(context, output->formatter);
}

// ---- the codec

int32_t codecConstruct(Context* context, void* object) { return constructBase(context, object, QE_UserObjectBase) ? 1 : 0; }
void codecDestroy(Context* context, void* object) { destroyBase(context, object, QE_UserObjectBase); }
const QeCodecDescription* describe(Context*, void*) { return &kDescription; }
int32_t flag(Context*, void*) { return 0; }
int32_t targetType(Context*, void*) { return QE_Ink; }
void* charset(Context* context, void*) { return services(context)->charsets->getCharset(context, QE_CHARSET_UTF_8); }

const QeCodecMethods kMethods = {codecDestroy, nullptr, describe,  flag,    targetType, nullptr, charset,
                                 nullptr,      readText, nullptr,  nullptr, {},         nullptr, nullptr,
                                 writeText,    {}};

uint32_t codecSize() { return sizeof(QeObjectHeader); }
const QeConstructorTable kCodecConstructors = {codecConstruct, nullptr, nullptr, nullptr};

// One item object, with its format inline; a new held item or null.
void* readItem(Context* context, const QeCodecInput* input) {
  if (!input) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  Handler* h = newHandler(context, nullptr, nullptr);
  if (!h) return nullptr;
  h->state = 20;
  void* item = nullptr;
  if (parse(context, h, reinterpret_cast<const char*>(input->bytes), input->byteCount)) item = hold(context, h->currentItem);
  drop(context, h);
  return item;
}

// "%vp" of the ink's types.
int32_t printInk(Context* context, void* object, void* formatter) {
  if (isA(context, object, QE_InkIntervals)) {
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    intervalsOf(context, object, &segments, &count);
    char* text = formatIntervals(context, segments, count);
    if (!text) return 0;
    const int32_t ok = services(context)->output->write(context, formatter, text, static_cast<uint32_t>(std::strlen(text)));
    release(context, text);
    return ok;
  }
  // The markers of the text stay in it: the print itself went through.
  writeObject(context, object, formatter);
  return services(context)->output->status(context, formatter);
}

}  // namespace

// A stroke format from its JSON ink text (a stroke format object): new and not held, or null (reported).
StrokeFormat* parseStrokeFormatText(Context* context, const char* text) {
  if (!text) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  Handler* h = newHandler(context, nullptr, nullptr);
  if (!h) return nullptr;
  h->state = 2;
  h->formatText = 1;
  StrokeFormat* format = nullptr;
  const bool ok = parse(context, h, text, static_cast<uint32_t>(std::strlen(text)));
  if (ok && h->textFormat) {
    format = h->textFormat;
    h->textFormat = nullptr;
  } else if (!errorCode(context)) {
    report(context, QE_INVALID_ARGUMENT);
  }
  drop(context, h);
  return format;
}

const QePrintableImpl kInkPrintable = {printInk};

const QeRazuvorReadContextFunctions kRazuvorHandlerFunctions = {
    [](Context*, void* object, int32_t state) { handlerOf(object)->state = state; },
    [](Context*, void* object, void* ink) { handlerOf(object)->ink = static_cast<Ink*>(ink); },
    [](Context*, void* object, const char* name) { handlerOf(object)->source = name; },
    [](Context*, void* object) { return handlerOf(object)->currentItem; }};

const QeClassRecord kRazuvorHandlerClass = {handlerSize, &kHandlerMethods, &kHandlerConstructors, handlerInterface,
                                            nullptr,     nullptr};
const QeClassRecord kRazuvorReaderClass = {readerSize, &kReaderMethods, &kReaderConstructors, nullptr, nullptr,
                                           nullptr};
const QeClassRecord kRazuvorCodecClass = {codecSize, &kMethods, &kCodecConstructors, nullptr, nullptr, nullptr};
const RazuvorFunctions kRazuvorCodecFunctions = {writeObject, readItem};

}  // namespace ink
