// Class records, method tables and implementation tables of the math module's types, and the routines
// that several parts of the module share.
#pragma once

#include "context.h"
#include "qe/document.h"
#include "qe/ink.h"

namespace math {

// ---- descriptors

constexpr int kDescriptorCount = 65;
extern const QeTypeDescriptor kDescriptors[kDescriptorCount];
enum DescriptorIndex : int {
  kDocumentIndex = 0,
  kKnowledgeIndex = 1,
  kGrammarIndex = 2,
  kRecognizerIndex = 3,
  kTerminalIndex = 4,
  kNonTerminalIndex = 5,
  kRuleIndex = 6,
  kScratchOutIndex = 7,
  kCellIndex = 8,
  kBorderIndex = 9,
  kTableIndex = 10,
  kCandidateCharacterIndex = 11,
  kInkScaleStageIndex = 24,
  kRefinementStageIndex = 25,
  kNullStageIndex = 26,
  kSegmentationStageIndex = 28,
  kTerminalSymbolRuleIndex = 30,
  kQuantizedTablesIndex = 39,
  kColumnarLayoutIndex = 45,
  kLanguageModelIndex = 61,
  kFieldResultIndex = 62,
  kFieldStateIndex = 64,
};
constexpr const QeTypeDescriptor* descriptorAt(int index) { return &kDescriptors[index]; }

extern const QeClassRecord kDocumentClass, kTerminalClass, kNonTerminalClass, kRuleClass, kScratchOutClass,
    kCellClass, kBorderClass, kTableClass, kCandidateCharacterClass, kColumnarLayoutClass, kFieldSchemaClass,
    kFieldResultClass, kFieldStateClass, kPendingClass, kQuantizedTablesClass, kKnowledgeClass, kRecognizerClass,
    kInkScaleStageClass, kRefinementStageClass, kNullStageClass, kSegmentationStageClass, kLanguageModelClass;
extern const QeMathFieldStateFunctions kFieldStateFunctions;
// The numeric model's two types, which the element stage registers in a private context (not in the module's).
extern const QeTypeDescriptor* const kNumericModelTypes[2];
extern const QeMathElementStageFunctions kElementStageFunctions;
extern const QeMathFieldResultFunctions kFieldResultFunctions;
extern const QeContentFieldImpl kContentFieldImpl;
// The field's stroke set (3128) that the ink module's entries call: the strokes of its input tag.
extern const QeInkStrokeSetImpl kFieldStrokeSet;
// The class record of a rule class (the pending record for a class not built yet).
const QeClassRecord* ruleClassRecord(int32_t id);

// C entry tables.
extern const QeIMathDocument kDocumentApi;
extern const QeIMathTerminalNode kTerminalApi;
extern const QeIMathNonTerminalNode kNonTerminalApi;
extern const QeIMathRuleNode kRuleApi;
extern const QeIMathScratchOut kScratchOutApi;
extern const QeIMathCellNode kCellApi;
extern const QeIMathBorderNode kBorderApi;
extern const QeIMathTableNode kTableApi;
extern const QeIMathCandidateCharacter kCandidateCharacterApi;
extern const QeIMathAlphabetKnowledge kKnowledgeApi;
extern const QeIMathRecognizer kRecognizerApi;

// ---- method tables of the node types, as the module calls them

// Cell and border nodes: the 2D non-terminal's slots 1-6, 8-10, then getData.
struct PlacedNodeMethods {
  QeMethodTableHeader header;
  const char* (*getName)(Context*, void*);
  int32_t (*getInputRangeCount)(Context*, void*);
  int32_t (*getInputRangeAt)(Context*, void*, int32_t, QeInputRange*);
  int32_t (*getCandidateCount)(Context*, void*);
  void* (*getCandidateAt)(Context*, void*, int32_t);
  int32_t (*getSelectedCandidateIndex)(Context*, void*);
  int32_t (*getFlags)(Context*, void*);
  int32_t (*addCandidate)(Context*, void*, void*);
  int32_t (*setFlags)(Context*, void*, int32_t);
  int32_t (*getData)(Context*, void*, void* out);
};
QE_ASSERT_METHOD_SLOT(PlacedNodeMethods, getData, 9);

struct MathRuleMethods {
  Qe2DRuleMethods base;
  float (*getScore)(Context*, void*); /* 9 */
};
QE_ASSERT_METHOD_SLOT(MathRuleMethods, getScore, 8);

struct TableMethods {
  QeMethodTableHeader header;
  const char* (*getName)(Context*, void*);
  int32_t (*getChildCount)(Context*, void*);
  void* (*getChildAt)(Context*, void*, int32_t);
  int32_t (*readData)(Context*, void*, void* out);
  int32_t (*setChildAt)(Context*, void*, int32_t, void*);
  int32_t (*removeChildAt)(Context*, void*, int32_t);
  int32_t (*addChild)(Context*, void*, void*);
  int32_t (*removeAllChildren)(Context*, void*);
  int32_t (*setName)(Context*, void*, const char*, int32_t);
  float (*getScore)(Context*, void*);
};
QE_ASSERT_METHOD_SLOT(TableMethods, getScore, 9);

struct CandidateCharacterMethods {
  QeMethodTableHeader header;
  QeMathCandidateCharacterImpl impl;
};

// ---- parse trees

// Creates a node of the kind its name says ("cell", "border", else a plain non-terminal).
void* createNonTerminalByName(Context* context, const char* name);
// Builders' helpers: a rule node or terminal from a zero-terminated name, held for the caller.
void* createRuleNode(Context* context, const char* name);
void* createTerminalNode(Context* context, const char* name, int32_t selected);

// Input ranges and freeze flags of a finished tree.
int32_t computeRangesAndFlags(Context* context, void* document, void* node, QeInputRangeList* collect,
                              uint8_t* flags);
void normalizeRanges(QeInputRangeList& list);
int32_t nodeFlags(Context* context, void* node);  // 0 for a node that is neither terminal nor non-terminal

// Analysis of a recognition result (document slot 16) and the frozen-context walk of one line.
int32_t analyseResult(Context* context, void* document, void* recognitionContext);
int32_t walkFrozenContext(Context* context, void* document, void* node, uint32_t mask);

// ---- stroke point lists and boxes

void initStrokePointList(Context* context, QeStrokePointList* list);
void freeStrokePointList(Context* context, QeStrokePointList* list);
int32_t reserveStrokePointList(Context* context, QeStrokePointList* list, uint32_t points, uint32_t strokes);
int32_t beginStroke(Context* context, QeStrokePointList* list);
int32_t appendStrokePoint(Context* context, QeStrokePointList* list, Qe2DPoint point);
int32_t appendStrokePoints(Context* context, QeStrokePointList* list, const Qe2DPoint* source, uint32_t n);
void clearStrokePointList(Context* context, QeStrokePointList* list);
Qe2DPoint* strokeFirstPoint(Context* context, const QeStrokePointList* list, int32_t stroke);
Qe2DPoint* strokePointOffset(Context* context, const QeStrokePointList* list, int32_t stroke);
void pointRangeBox(Context* context, const QeStrokePointList* list, const Qe2DPoint* begin, const Qe2DPoint* end,
                   QeBoundingBox* out);
void unionBox(Context* context, QeBoundingBox* box, const QeBoundingBox* other);
const Qe2DPoint* strokeMeanPoint(Context* context, const QeStrokePointList* list, int32_t stroke, Qe2DPoint* out);
const Qe2DPoint* strokeRunMeanPoint(Context* context, const QeStrokePointList* list, int32_t first, int32_t limit,
                                    Qe2DPoint* out);

// The 85 features of the boundary before stroke a (the numeric model's type-level function).
int32_t computeBoundaryFeatures(Context* context, const QeStrokePointList* ink, int32_t a, float* out, float y0,
                                float h, int32_t d, int32_t contextFlag);

// ---- shared routines

int32_t tableRowSpan(Context* context, void* node, int32_t* first, int32_t* last);
int32_t appendZeroed20(Context* context, QeRecord20Array* array);
int32_t takeParseNode(Context* context, QeParseNodeStore* store);
int32_t reuseParseNode(Context* context, QeParseNodeStore* store, int32_t index);
void popDerivation(QeDerivationHeap* heap);
uint64_t combineHash(uint64_t left, uint64_t right, uint32_t rightTokens);  // with the marker 908 between
// The hash of a concatenation: hash(A) x 1024^n(B) + hash(B).
uint64_t concatHash(uint64_t left, uint64_t right, uint32_t rightTokens);
// The polynomial hash of a token sequence, base 1024 modulo 2^53 - 111.
uint64_t tokenHash(const uint32_t* tokens, uint32_t count);
int32_t combineRuleCandidates(Context* context, int32_t keepMarkers, QeParseNodeStore* store, const QeRuleBand* band,
                              QeDerivationHeap* heap, int32_t ruleTag, const QeCandidateList* left,
                              const QeCandidateList* right);
// One input range (positions s and e of a component) as a 16-byte ink range.
struct InkRange {
  uint8_t fromKind, fromFraction;
  uint16_t fromPoint;
  uint32_t fromStroke;
  uint8_t toKind, toFraction;
  uint16_t toPoint;
  uint32_t toStroke;
};
InkRange convertRange(const QeMathInkComponent& component, float s, float e);
// Word 0 the context, words 1 to 15 cleared.
void initWorkRecord(Context* context, void** record);

}  // namespace math
