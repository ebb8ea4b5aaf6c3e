/* Records of the "2D" engine module (our stand-in libVelinor2D) that the math module extends and reads:
 * the document base with its components and result fields, the parse-tree node bases and their method
 * tables. Subtypes append their fields after these records. */
#ifndef QE_2D_H
#define QE_2D_H

#include "qe/document.h"
#include "qe/module.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QE_2D_MODULE_NAME "2D"

/* ---- Plain records ---------------------------------------------------------------------------------- */

typedef struct Qe2DPoint {
  float x;
  float y;
} Qe2DPoint;

/* {minX, minY, maxX, maxY}; an unfilled box is {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}. */
typedef struct QeBoundingBox {
  float minX;
  float minY;
  float maxX;
  float maxY;
} QeBoundingBox;

/* All strokes' points back to back; strokeEnds[k] is one past the last point of stroke k (so the
 * cumulative point counts). An all-zero record is an empty list. */
typedef struct QeStrokePointList {
  Qe2DPoint* points;
  uint32_t pointCapacity;
  int32_t* strokeEnds;
  uint32_t strokeEndCapacity;
  int32_t strokeCount;
} QeStrokePointList;

/* A piece of one component: points first..last, inclusive. A typed character counts as points 0 to 3. */
typedef struct QeInputRange {
  int32_t component;
  float first;
  float last;
} QeInputRange;

typedef struct QeInputRangeList {
  QeInputRange* data;
  uint32_t count;
  uint32_t capacity;
} QeInputRangeList;

/* Labels are growable texts (QeTextBuffer of qe/document.h); the stand-in keeps a zero after the bytes. */

/* A name as the builders pass it: characters, byte length, 0. */
typedef struct QeNameDescriptor {
  const char* characters;
  int32_t length;
  int32_t reserved;
} QeNameDescriptor;

/* A label as the candidate hooks pass it. */
typedef struct QeLabelText {
  const char* characters;
  int32_t length;
} QeLabelText;

/* A range list as the character hook receives it. */
typedef struct QeInputRangeSpan {
  const QeInputRange* data;
  int32_t count;
} QeInputRangeSpan;

typedef struct QeWordArray {
  uint32_t* items;
  uint32_t count;
  uint32_t capacity;
} QeWordArray;

typedef struct QeInt32Array {
  int32_t* items;
  uint32_t count;
  uint32_t capacity;
} QeInt32Array;

/* Analysis records: a line segment {bitset start, first line, last line} and the five-word records of
 * constructs, rows and columns {first entry, entry count, code, first sub-record or -1, sub-record count}. */
typedef struct QeSegmentRecord {
  int32_t words[3];
} QeSegmentRecord;
typedef struct QeSegmentArray {
  QeSegmentRecord* items;
  uint32_t count;
  uint32_t capacity;
} QeSegmentArray;

typedef struct QeRecord20 {
  int32_t words[5];
} QeRecord20;
typedef struct QeRecord20Array {
  QeRecord20* items;
  uint32_t count;
  uint32_t capacity;
} QeRecord20Array;

/* A symbol report of the analysis: the node and its context mask. */
typedef struct Qe2DReport {
  void* node;
  uint32_t mask;
} Qe2DReport;
typedef struct Qe2DReportArray {
  Qe2DReport* items;
  uint32_t count;
  uint32_t capacity;
} Qe2DReportArray;

/* ---- Document base (8000) ---------------------------------------------------------------------------- */

/* One component: a stroke (its index in the point list) or a typed character (stroke index -1). */
typedef struct Qe2DComponent {
  int32_t strokeIndex;
  int32_t characterIndex; /* -1 for a stroke */
} Qe2DComponent;

typedef struct Qe2DCharacter {
  QeTextBuffer label;
  float x;
  float y;
  float width;
  float height;
} Qe2DCharacter;

typedef struct Qe2DDocument {
  QeObjectHeader header;
  QeStrokePointList strokes;
  Qe2DComponent* components;
  uint32_t componentCount;
  uint32_t componentCapacity;
  Qe2DCharacter* characters;
  uint32_t characterCount;
  uint32_t characterCapacity;
  QeWordArray live;                /* bit i: component i is not deleted */
  void** scratchOuts;              /* held QE_2DScratchOut objects */
  uint32_t scratchOutCount;
  uint32_t scratchOutCapacity;
  void* parseTree;                 /* the document's own tree, held; null when none */
  /* Result fields that the analysis fills. */
  QeWordArray bitsets;             /* component bitsets, (componentCount + 31) >> 5 words each */
  int32_t bitsetStarts[3];
  QeInt32Array lineFlags;          /* per line: 0 untouched, 1 touched, 3 empty */
  QeSegmentArray segments;
  int32_t reportEntryCount;        /* symbol reports taken (slot 13) */
  QeRecord20Array constructs;
  QeRecord20Array rows;
  QeRecord20Array columns;
  Qe2DReportArray reports;
  uint8_t resultCurrent;
  uint8_t noSegments;
  uint8_t reserved[2];
} Qe2DDocument;

/* Method table of the document base and of its subtypes: slots 1 to 15 and 33 are the base's, 16 to 32
 * are the builder hooks a subtype fills (the base answers 0 to them). */
typedef struct Qe2DDocumentMethods {
  QeMethodTableHeader header;
  int32_t (*clear)(QeModuleContext* context, void* document);                                          /* 1 */
  int32_t (*addStroke)(QeModuleContext* context, void* document, const float* x, int32_t xStride, const float* y,
                       int32_t yStride, int32_t count);                                                 /* 2 */
  int32_t (*addCharacter)(QeModuleContext* context, void* document, const char* label, int32_t length, float x,
                          float y, float width, float height);                                          /* 3 */
  int32_t (*deleteComponentAt)(QeModuleContext* context, void* document, int32_t index);               /* 4 */
  int32_t (*undeleteComponentAt)(QeModuleContext* context, void* document, int32_t index);             /* 5 */
  int32_t (*rewriteParseTree)(QeModuleContext* context, void* document, void* tree);                   /* 6 */
  void* (*getParseTree)(QeModuleContext* context, void* document);                                     /* 7 */
  int32_t (*setParseTree)(QeModuleContext* context, void* document, void* tree);                       /* 8 */
  int32_t (*getComponentCount)(QeModuleContext* context, void* document);                              /* 9 */
  int32_t (*getScratchOutCount)(QeModuleContext* context, void* document);                             /* 10 */
  void* (*getScratchOutAt)(QeModuleContext* context, void* document, int32_t index);                   /* 11 */
  void* (*createScratchOut)(QeModuleContext* context, void* document, const void* const* record);      /* 12 */
  int32_t (*reportSymbol)(QeModuleContext* context, void* document, void* node, uint32_t mask);        /* 13 */
  int32_t (*reportCode)(QeModuleContext* context, void* document, void* node, int32_t code);           /* 14 */
  int32_t (*beginAnalysis)(QeModuleContext* context, void* document);                                  /* 15 */
  int32_t (*analyseResult)(QeModuleContext* context, void* document, void* recognitionContext);        /* 16 */
  int32_t (*beginRule)(QeModuleContext* context, void* document, const QeNameDescriptor* name);        /* 17 */
  int32_t (*endRule)(QeModuleContext* context, void* document);                                        /* 18 */
  int32_t (*beginTableRule)(QeModuleContext* context, void* document, const QeNameDescriptor* name, int32_t rows,
                            int32_t columns);                                                           /* 19 */
  int32_t (*endTableRule)(QeModuleContext* context, void* document);                                   /* 20 */
  int32_t (*beginNonTerminal)(QeModuleContext* context, void* document, const QeNameDescriptor* name); /* 21 */
  int32_t (*endNonTerminal)(QeModuleContext* context, void* document);                                 /* 22 */
  int32_t (*beginCell)(QeModuleContext* context, void* document, const QeNameDescriptor* name, int32_t rowStart,
                       int32_t rowStop, int32_t columnStart, int32_t columnStop);                       /* 23 */
  int32_t (*endCell)(QeModuleContext* context, void* document);                                        /* 24 */
  int32_t (*beginBorder)(QeModuleContext* context, void* document, const QeNameDescriptor* name, int32_t type,
                         int32_t position, int32_t start, int32_t stop);                                /* 25 */
  int32_t (*endBorder)(QeModuleContext* context, void* document);                                      /* 26 */
  int32_t (*beginTerminal)(QeModuleContext* context, void* document, const QeNameDescriptor* name,
                           int32_t selected);                                                           /* 27 */
  int32_t (*endTerminal)(QeModuleContext* context, void* document);                                    /* 28 */
  int32_t (*addCandidate)(QeModuleContext* context, void* document, const QeLabelText* label, float score,
                          float score2);                                                                /* 29 */
  int32_t (*acceptHook)(QeModuleContext* context, void* document);                                     /* 30 */
  int32_t (*addCandidateCharacter)(QeModuleContext* context, void* document, const QeLabelText* label,
                                   const QeInputRangeSpan* ranges, uint8_t freezeState,
                                   uint8_t characterState);                                             /* 31 */
  float (*topCandidateScore)(QeModuleContext* context, void* document);                                /* 32 */
  int32_t (*resetBuild)(QeModuleContext* context, void* document);                                     /* 33 */
} Qe2DDocumentMethods;

/* Function table of the document base (descriptor word 6). */
typedef struct Qe2DDocumentFunctions {
  /* For a cell (or any node): the report entry count so far and the number of symbols below it that the
   * frozen-context walk will report (set by the structure state 1 and not partly frozen). */
  int32_t (*countCellEntries)(QeModuleContext* context, void* document, void* node, int32_t* entryCount,
                              int32_t* symbolCount);
  /* Takes the tree that the builder hooks made (the document's slot 7) as the document's own tree and
   * empties the hooks' cache through slot 8. */
  int32_t (*adoptBuiltTree)(QeModuleContext* context, void* document);
} Qe2DDocumentFunctions;

/* ---- Rule base (5031) --------------------------------------------------------------------------------- */

/* The base part of every two-dimensional rule: its name, copied from the descriptor it was made with. */
typedef struct Qe2DRule {
  QeObjectHeader header;
  QeTextBuffer name;
} Qe2DRule;

typedef struct Qe2DRuleParameters {
  const QeNameDescriptor* name;
} Qe2DRuleParameters;

/* ---- Node bases ------------------------------------------------------------------------------------- */

/* Freeze flags of terminals and non-terminals. */
enum {
  QE_FREEZE_COMPLETE = 1,
  QE_FREEZE_PARTIAL = 2,
  QE_FREEZE_STARTS = 4,
  QE_FREEZE_ENDS = 8,
};

/* Construction blocks: rule and table nodes; non-terminal, cell, border and terminal nodes. For a
 * terminal the reserved word carries the selected candidate index. */
typedef struct QeRuleNodeParameters {
  const QeNameDescriptor* name;
  int32_t reserved;
} QeRuleNodeParameters;

typedef struct QeNodeParameters {
  const QeNameDescriptor* name;
  int32_t reserved;
  const QeInputRangeList* ranges;
  const QeInputRangeList* secondRanges;
} QeNodeParameters;

/* A scratch-out's block: the crossing-out ink and the ink it erased (either may be null). */
typedef struct QeScratchOutParameters {
  const QeInputRangeList* ranges;
  const QeInputRangeList* erased;
} QeScratchOutParameters;

typedef struct Qe2DNonTerminalNode {
  QeObjectHeader header;
  QeTextBuffer name;
  QeInputRangeList ranges;
  QeInputRangeList secondRanges;
  void** candidates; /* held rule nodes */
  uint32_t candidateCount;
  uint32_t candidateCapacity;
  int32_t selected; /* -1: none */
  uint8_t flags;
  uint8_t structureState; /* written by the analysis: 2 when a character below is not set, else 1 */
  uint8_t reserved[2];
} Qe2DNonTerminalNode;

typedef struct Qe2DNonTerminalMethods {
  QeMethodTableHeader header;
  const char* (*getName)(QeModuleContext* context, void* node);                                 /* 1 */
  int32_t (*getInputRangeCount)(QeModuleContext* context, void* node);                          /* 2 */
  int32_t (*getInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out); /* 3 */
  int32_t (*getCandidateCount)(QeModuleContext* context, void* node);                           /* 4 */
  void* (*getCandidateAt)(QeModuleContext* context, void* node, int32_t index);                 /* 5 */
  int32_t (*getSelectedCandidateIndex)(QeModuleContext* context, void* node);                   /* 6 */
  int32_t (*setSelectedCandidateIndex)(QeModuleContext* context, void* node, int32_t index);    /* 7 */
  int32_t (*getFlags)(QeModuleContext* context, void* node);                                    /* 8 */
  int32_t (*addCandidate)(QeModuleContext* context, void* node, void* rule);                    /* 9: takes the hold */
  int32_t (*setFlags)(QeModuleContext* context, void* node, int32_t flags);                     /* 10 */
  int32_t (*removeAllCandidates)(QeModuleContext* context, void* node);                         /* 11 */
} Qe2DNonTerminalMethods;

typedef struct Qe2DRuleNode {
  QeObjectHeader header;
  QeTextBuffer name;
  void** children; /* held; a null child is absent */
  uint32_t childCount;
  uint32_t childCapacity;
  float score;
  uint8_t structureState;
  uint8_t reserved[3];
} Qe2DRuleNode;

typedef struct Qe2DRuleMethods {
  QeMethodTableHeader header;
  const char* (*getName)(QeModuleContext* context, void* node);                                 /* 1 */
  int32_t (*getChildCount)(QeModuleContext* context, void* node);                               /* 2 */
  void* (*getChildAt)(QeModuleContext* context, void* node, int32_t index);                     /* 3 */
  int32_t (*setChildAt)(QeModuleContext* context, void* node, int32_t index, void* child);      /* 4: takes the hold */
  int32_t (*removeChildAt)(QeModuleContext* context, void* node, int32_t index);                /* 5 */
  int32_t (*addChild)(QeModuleContext* context, void* node, void* child);                       /* 6: takes the hold */
  int32_t (*removeAllChildren)(QeModuleContext* context, void* node);                           /* 7 */
  int32_t (*setName)(QeModuleContext* context, void* node, const char* text, int32_t length);   /* 8 */
} Qe2DRuleMethods;

/* A terminal's character: label, input ranges, three reserved words, freeze state (1 frozen, 2 partly)
 * and character state (1 set, 2 unset). */
typedef struct Qe2DCandidateCharacter {
  QeTextBuffer label;
  QeInputRangeList ranges;
  int32_t reserved[3];
  uint8_t freezeState;
  uint8_t characterState;
  uint8_t padding[2];
} Qe2DCandidateCharacter;

typedef struct Qe2DCandidate {
  QeTextBuffer label;
  float score;
  float score2;
  Qe2DCandidateCharacter* characters;
  uint32_t characterCount;
  uint32_t characterCapacity;
} Qe2DCandidate;

typedef struct Qe2DTerminalNode {
  QeObjectHeader header;
  QeTextBuffer name;
  QeInputRangeList ranges;
  QeInputRangeList secondRanges;
  Qe2DCandidate* candidates;
  uint32_t candidateCount;
  uint32_t candidateCapacity;
  int32_t selected; /* -1: none */
  uint8_t flags;
  uint8_t structureState;
  uint8_t reserved[2];
} Qe2DTerminalNode;

typedef struct Qe2DTerminalMethods {
  QeMethodTableHeader header;
  const char* (*getName)(QeModuleContext* context, void* node);                                 /* 1 */
  int32_t (*getInputRangeCount)(QeModuleContext* context, void* node);                          /* 2 */
  int32_t (*getInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out); /* 3 */
  int32_t (*getCandidateCount)(QeModuleContext* context, void* node);                           /* 4 */
  const char* (*getCandidateLabelAt)(QeModuleContext* context, void* node, int32_t index);      /* 5 */
  float (*getCandidateScoreAt)(QeModuleContext* context, void* node, int32_t index);            /* 6 */
  int32_t (*getSelectedCandidateIndex)(QeModuleContext* context, void* node);                   /* 7 */
  int32_t (*setSelectedCandidateIndex)(QeModuleContext* context, void* node, int32_t index);    /* 8 */
  int32_t (*getFlags)(QeModuleContext* context, void* node);                                    /* 9 */
  int32_t (*setFlags)(QeModuleContext* context, void* node, int32_t flags);                     /* 10 */
} Qe2DTerminalMethods;

typedef struct Qe2DScratchOut {
  QeObjectHeader header;
  QeInputRangeList ranges;
  QeInputRangeList erased;
} Qe2DScratchOut;

typedef struct Qe2DScratchOutMethods {
  QeMethodTableHeader header;
  int32_t (*getInputRangeCount)(QeModuleContext* context, void* node);                               /* 1 */
  int32_t (*getInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out);      /* 2 */
  int32_t (*getErasedInputRangeCount)(QeModuleContext* context, void* node);                         /* 3 */
  int32_t (*getErasedInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out); /* 4 */
} Qe2DScratchOutMethods;


/* ---- Build protocol of the two-dimensional rules ------------------------------------------------------- */

/* A node of the grammar's node array: the fields the rules fill, then those of the base. */
typedef struct QeParseNode {
  float sizeStats[4]; /* (sum, weight) at the left end, then at the right end */
  float metricsA[4];  /* vertical metrics at the left end: top, bottom, two reference lines */
  float metricsB[4];  /* at the right end */
  float anchorX[2];
  float metricsC[4];
  float extent[4];
  uint32_t extraFlags;
  uint8_t refCount;
  uint8_t markFlags;
  uint16_t firstIndex; /* transition-model indices, 0xFFFF for none */
  uint16_t lastIndex;
  uint16_t tokenCount;
  uint32_t adjacency; /* left-side bits 0x455, right-side bits 0x8AA */
  uint64_t hash;      /* of the token sequence */
  /* base */
  float ruleValue;
  float cost;
  float shape[5];
  int32_t leftWord;
  int32_t rightWords[2];
  uint32_t combineFlags; /* 0x100 from the right part, 0x200 from the left part */
  uint16_t markers[2];
  uint8_t cleared;
  uint8_t cellColumn; /* the group and row of the table cell whose list holds the node */
  uint8_t cellRow;
  uint8_t reserved;
} QeParseNode;

typedef struct QeParseNodeStore {
  QeParseNode* items;
  uint32_t count;
  uint32_t capacity;
} QeParseNodeStore;

typedef struct QeListEntry {
  float cost;
  int32_t node;
  uint16_t label;
  uint16_t reserved;
  int32_t baseWords[2];
} QeListEntry;

/* baseWords[0] is the list's symbol, baseWords[1] the offset of its span's member set in the chart's
 * listMemberBits. */
typedef struct QeListHeader {
  int32_t baseWords[2];
  uint32_t entryCount;
  uint32_t firstEntry;
} QeListHeader;

#define QE_DERIVATION_MAX_CHILDREN 255

typedef struct QeDerivation {
  float cost;
  int32_t node;
  int16_t label; /* -1 for combinations */
  int32_t ruleTag;
  uint8_t childCount;
  int32_t childLists[QE_DERIVATION_MAX_CHILDREN];
  uint8_t childRanks[QE_DERIVATION_MAX_CHILDREN];
  /* A grid's positions: the row and the column group of each child. All zero in every other derivation, and
   * a grid has at least two positions, so some child of a grid has a row or a group above 0. */
  uint8_t childRows[QE_DERIVATION_MAX_CHILDREN];
  uint8_t childColumns[QE_DERIVATION_MAX_CHILDREN];
} QeDerivation;

/* A binary max-heap on cost used from index 1; index 0 holds a sentinel of at least the largest float.
 * Full when count equals capacity - 1. */
typedef struct QeDerivationHeap {
  QeDerivation* items;
  uint32_t count;
  uint32_t capacity;
} QeDerivationHeap;

/* A partial grid of the table scoring: its cost, the slot of its choice in the previous position's heap
 * (255 at the first position) and the chosen entry of this position's derivation list. */
typedef struct QeGridEntry {
  float cost;
  uint8_t back;
  uint8_t entry;
  uint8_t reserved[2];
} QeGridEntry;

/* A bounded max-heap of partial grids used from slot 1 (slot 1 the worst kept); slot 0 is a sentinel whose
 * cost is the largest float. Full when count equals capacity - 1; at most 254 entries, so that `back` and
 * `entry` fit their bytes. */
typedef struct QeGridHeap {
  QeGridEntry* entries;
  uint32_t count;
  uint32_t capacity;
} QeGridHeap;

typedef struct QeSpanRecord {
  int32_t memberOffset;
  int32_t orderingFirst[20];
  int32_t length;
  QeBoundingBox box;
  uint8_t separator; /* a separator column of a table; 0 elsewhere */
  uint8_t reserved[3];
} QeSpanRecord;

typedef struct QeParseRequest {
  int32_t span;
  int32_t heap;
  int32_t ruleTag;
  float scale;
  int32_t listFloor;
  int32_t termConstraint;
  int32_t structureConstraint;
} QeParseRequest;

typedef struct QeParseChart {
  uint32_t memberWords;
  QeSpanRecord* spans;
  uint32_t spanCount;
  uint32_t spanCapacity;
  uint32_t* memberBits;
  uint32_t memberBitsUsed;
  uint32_t memberBitsCapacity;
  uint32_t* markBits;
  uint32_t markBitsUsed;
  uint32_t markBitsCapacity;
  int32_t* order;
  uint32_t rankSumLimit;
  QeDerivationHeap* heaps;
  QeListEntry* listEntries;
  QeListHeader* lists;
  QeBoundingBox* boxList;
  uint32_t boxCount;
  uint32_t boxCapacity;
  float* gapValues;
  uint32_t gapCount;
  uint32_t gapCapacity;
  int32_t* groupIndices;
  uint32_t groupCount;
  uint32_t groupCapacity;
  /* The lists' member sets (memberWords words each, at each list header's second word). */
  uint32_t* listMemberBits;
  uint32_t listMemberBitsUsed;
  uint32_t listMemberBitsCapacity;
  /* The table scoring's heaps; their entry blocks stay allocated when the count is lowered. */
  QeGridHeap* gridHeaps;
  uint32_t gridHeapCount;
  uint32_t gridHeapCapacity;
} QeParseChart;

typedef struct QeRecognitionElement {
  uint8_t canEndSymbol;
  QeBoundingBox box;
} QeRecognitionElement;

typedef struct QeStructureConstraint {
  int32_t kind;
} QeStructureConstraint;

/* A term constraint of the input: kind 1 an exact character sequence (alphabet indices) with its cost, its
 * adjacency word and the elements of its first and of its last character; kind 0 allows no term. */
typedef struct QeTermConstraint {
  int32_t kind;
  const uint16_t* labels;
  uint32_t labelCount;
  float cost;
  uint32_t adjacency;
  const int32_t* firstElements;
  uint32_t firstCount;
  const int32_t* lastElements;
  uint32_t lastCount;
} QeTermConstraint;

typedef struct QeRecognitionInput {
  uint8_t maxElementsPerSymbol;
  QeRecognitionElement* elements;
  uint32_t elementCount;
  QeStructureConstraint* constraints;
  uint32_t constraintCount;
  int32_t processedStrokes;
  int32_t processedCharacters;
  /* What the input stages read and write. */
  const QeStrokePointList* strokes;
  const QeBoundingBox* typedBoxes; /* per typed character: x, y, x + width, y + height */
  uint32_t typedCount;
  const int32_t* segments;         /* derivation list ids of the current segments */
  uint32_t segmentCount;
  float initialScale;
  float currentScale;
  uint8_t scaleRevised;
  uint8_t reserved[3];
  /* Requests name them by index (their term constraint). */
  const QeTermConstraint* termConstraints;
  uint32_t termConstraintCount;
} QeRecognitionInput;

/* Method table of an input stage: run (slot 3) with the grammar, the chart, the character model and the input. */
typedef struct Qe2DInputStageMethods {
  QeMethodTableHeader header;
  int32_t (*bindAlphabet)(QeModuleContext* context, void* stage, void* alphabet);
  int32_t (*run)(QeModuleContext* context, void* stage, void* grammar, struct QeParseChart* chart, void* characterModel,
                 QeRecognitionInput* input);
} Qe2DInputStageMethods;

typedef struct QeTransitionModel {
  float offset;
  float weight;
  const uint8_t* matrix;
  uint32_t size; /* rows and columns */
  const uint16_t* characterIndex;
  const uint16_t* openIndex;
  const uint16_t* closeIndex;
  uint32_t alphabetSize;
  uint16_t startRow; /* the matrix row of the input's start, 0xFFFF none */
  uint16_t reserved;
  /* Attachment model. A model index below directCount is its own attachment row, the others map through
   * rowMap (size entries). The attachment matrices have attachRows rows of size columns; the per-row label
   * maps have attachRows entries, the group maps alphabetSize. Null maps or matrices, and 0xFFFF, mean none. */
  uint16_t directCount;
  uint16_t endColumn;
  uint16_t lowerEndColumn;
  uint16_t barIndex;
  uint16_t barRow;
  uint16_t lowerBarRow;
  uint16_t fractionIndex;
  uint16_t numeratorContext;
  uint16_t denominatorContext;
  uint16_t radicalOpen;
  uint16_t radicalClose;
  uint16_t reserved2;
  const uint16_t* rowMap;
  const uint8_t* attachMatrix;      /* row: the base, column: the first index of the part above */
  const uint8_t* lowerAttachMatrix; /* row: the base, column: the first index of the part below */
  const uint8_t* preAttachMatrix;   /* row: the base, column: the first index of the script before it */
  uint32_t attachRows;
  const uint16_t* labelIndex;
  const uint16_t* lowerLabelIndex;
  const uint16_t* stackLabelIndex;
  const uint16_t* groupOpenIndex;
  const uint16_t* groupCloseIndex;
} QeTransitionModel;

/* The knowledge's layout parameters, read as an array ([5], [146], [149], [150] hold 32-bit integers). */
#define QE_LAYOUT_PARAMETER_COUNT 226
typedef struct QeLayoutParameters {
  float values[QE_LAYOUT_PARAMETER_COUNT];
} QeLayoutParameters;

/* ---- Grammar base (8008), terminal labels (5032), identity rules (5033) --------------------------------- */

/* One symbol of a grammar; its id is its index. A non-terminal's rules are its productions, a terminal's
 * its label matchers. The auxiliary record's first word is the engine context. */
typedef struct Qe2DGrammarSymbol {
  int32_t kind; /* 0 terminal, 1 non-terminal */
  QeTextBuffer name;
  void** rules; /* held rule objects */
  uint32_t ruleCount;
  uint32_t ruleCapacity;
  void* auxiliary[16];
} Qe2DGrammarSymbol;

typedef struct Qe2DGrammar {
  QeObjectHeader header;
  Qe2DGrammarSymbol* symbols;
  uint32_t symbolCount;
  uint32_t symbolCapacity;
  void* segmentation; /* text-segmentation handle for label parsing; null: the engine's own */
  int32_t settings[2];
  int32_t startSymbol; /* -1: none */
  void* parse;         /* the parse in progress, null between runs */
} Qe2DGrammar;

struct QeParseChart;
struct QeParseRequest;
struct QeRecognitionInput;
struct QeTransitionModel;

/* The rule protocol: the method table of every rule class (words 2 to 10). Empty slots are null. */
typedef struct Qe2DRuleProtocol {
  QeMethodTableHeader header;
  int32_t (*bindAlphabet)(QeModuleContext* context, void* rule, void* alphabet);
  int32_t (*setCharacterModel)(QeModuleContext* context, void* rule, void* model);
  int32_t (*setTransitionModel)(QeModuleContext* context, void* rule, const struct QeTransitionModel* model);
  int32_t (*setInput)(QeModuleContext* context, void* rule, const struct QeRecognitionInput* input);
  uint32_t (*relationFlags)(QeModuleContext* context, void* rule);
  int32_t (*build)(QeModuleContext* context, void* rule, void* grammar, struct QeParseChart* chart,
                   const struct QeParseRequest* request);
  int32_t (*load)(QeModuleContext* context, void* rule, void* stream, int32_t storedVersion);
  int32_t (*storageVersion)(void);
  int32_t (*store)(QeModuleContext* context, void* rule, void* stream);
} Qe2DRuleProtocol;

/* The recognizer's alphabet as the grammar reads it: slot 2 its label count, slot 5 the index of a UTF-8
 * label (0xFFFF when absent). */
typedef struct Qe2DAlphabetMethods {
  QeMethodTableHeader header;
  int32_t (*getLabelCount)(QeModuleContext* context, void* alphabet);                                    /* 2 */
  const void* reserved[2];
  int32_t (*indexOfLabel)(QeModuleContext* context, void* alphabet, const char* text, int32_t length);   /* 5 */
} Qe2DAlphabetMethods;

/* A byte mask {bytes, count, capacity}, one byte per alphabet label. */
typedef struct Qe2DLabelMask {
  uint8_t* items;
  uint32_t count;
  uint32_t capacity;
} Qe2DLabelMask;

/* The object prepare hands the finished label mask to (slot 2); its answer is prepare's. */
typedef struct Qe2DLabelSinkMethods {
  QeMethodTableHeader header;
  int32_t (*takeLabelMask)(QeModuleContext* context, void* sink, const Qe2DLabelMask* mask);
} Qe2DLabelSinkMethods;

/* Labels a recognition may use: entries {text, byte length, 0} from the third word, their count in the fourth. */
typedef struct Qe2DRestrictionList {
  const void* reserved[2];
  const QeNameDescriptor* entries;
  uint32_t count;
} Qe2DRestrictionList;

/* Word 2 of every rule class's method table (the rule protocol's first operation). */
typedef struct Qe2DRuleBindMethods {
  QeMethodTableHeader header;
  int32_t (*bindAlphabet)(QeModuleContext* context, void* rule, void* alphabet);
} Qe2DRuleBindMethods;

/* Method table of the grammar base and its subtypes. Slots the base has no operation for are null. The
 * recognition context's third word is the alphabet. */
typedef struct Qe2DGrammarMethods {
  QeMethodTableHeader header;
  int32_t (*prepare)(QeModuleContext* context, void* grammar, void* const* recognitionContext, void* sink,
                     const Qe2DRestrictionList* restriction);                                          /* 2 */
  int32_t (*beginInput)(QeModuleContext* context, void* grammar, void* chart, void* input);           /* 3 */
  int32_t (*getDerivationList)(QeModuleContext* context, void* grammar, int32_t symbol, int32_t span,
                               int32_t listFloor, float scale);                                     /* 4 */
  const void* fifth;                                                                                /* 5 */
  int32_t (*createTerminalSymbol)(QeModuleContext* context, void* grammar, const QeNameDescriptor* name,
                                  const QeNameDescriptor* labels);                                  /* 6 */
  int32_t (*createNonTerminalSymbol)(QeModuleContext* context, void* grammar, const QeNameDescriptor* name); /* 7 */
  int32_t (*addIdentityRule)(QeModuleContext* context, void* grammar, int32_t result, int32_t child); /* 8 */
  int32_t (*setStartSymbol)(QeModuleContext* context, void* grammar, int32_t symbol);                /* 9 */
} Qe2DGrammarMethods;

/* A grammar that serves a recognition adds its node pool and result-node operations (words 10 to 22). */
typedef struct Qe2DGrammarRecognitionMethods {
  Qe2DGrammarMethods base;
  int32_t (*newNode)(QeModuleContext* context, void* grammar);
  int32_t (*acquireNode)(QeModuleContext* context, void* grammar, int32_t node); /* 0 at 255 holds */
  void (*releaseNode)(QeModuleContext* context, void* grammar, int32_t node);
  int32_t (*reuseNode)(QeModuleContext* context, void* grammar, int32_t node);
  int32_t (*compactNodes)(QeModuleContext* context, void* grammar, QeInt32Array* map, uint8_t* removed);
  void (*initLeafNode)(QeModuleContext* context, void* grammar, int32_t node, const QeBoundingBox* box, int32_t label,
                       uint32_t extraFlags, const float* metrics, uint32_t adjacency);
  const void* empty;
  void (*addStartTransitionCosts)(QeModuleContext* context, void* grammar, int32_t symbol, QeListEntry* entries,
                                  uint32_t count);
  void* (*createTerminalNode)(QeModuleContext* context, void* grammar, const QeNodeParameters* record);
  void* (*createNonTerminalNode)(QeModuleContext* context, void* grammar, const QeNodeParameters* record);
  void* (*createRuleNode)(QeModuleContext* context, void* grammar, const QeRuleNodeParameters* record);
  void (*setCellSpanFromRule)(QeModuleContext* context, void* grammar, void* rule, void* node);
  void (*setCellPosition)(QeModuleContext* context, void* grammar, void* node, int32_t column, int32_t row);
} Qe2DGrammarRecognitionMethods;

/* The parse fixture: a chart over given element boxes, with lists seeded for some (symbol, elements) pairs as
 * leaves made by the grammar's initLeafNode; the symbol's list over all elements is derived by the rules. */
typedef struct Qe2DFixtureEntry {
  float cost;
  int32_t label;
  float a, b; /* the leaf's metrics */
  uint32_t extraFlags;
  uint32_t adjacency;
} Qe2DFixtureEntry;

typedef struct Qe2DFixtureList {
  int32_t symbol;
  const int32_t* elements;
  uint32_t elementCount;
  const Qe2DFixtureEntry* entries;
  uint32_t entryCount;
} Qe2DFixtureList;

/* A fixture list seeded for this symbol is the character model's list over its elements: candidates of any
 * alphabet label, each entry's label its alphabet index. */
#define QE_2D_CHARACTER_LIST (-1)

/* The character model that rules are given (the knowledge base, 8007): its type's function table. The list
 * of character candidates of a span, memoised like the derivation lists; its id, a floor for none, -1 on
 * failure. */
typedef struct Qe2DCharacterModelFunctions {
  int32_t (*getCharacterList)(QeModuleContext* context, void* model, void* grammar, struct QeParseChart* chart,
                              float scale, int32_t span, int32_t listFloor, int32_t admission);
} Qe2DCharacterModelFunctions;

typedef struct Qe2DParseFixture {
  const QeRecognitionElement* elements;
  uint32_t elementCount;
  uint8_t maxElementsPerSymbol;
  float scale;
  const float* layout;        /* 226 words, or null */
  void* alphabet;             /* the recognition context's alphabet */
  const struct QeTransitionModel* transitionModel;
  const QeStructureConstraint* constraints;
  uint32_t constraintCount;
  int32_t termConstraint;      /* of every request; -1 */
  int32_t structureConstraint; /* -2 */
  int32_t listFloor;           /* -2 */
  const Qe2DFixtureList* lists;
  uint32_t listCount;
  uint32_t rankSumLimit;
  const QeTermConstraint* termConstraints; /* given to the input */
  uint32_t termConstraintCount;
  void* stage; /* an input stage run over the fixture before the symbol is derived (scale as initial scale), or null */
} Qe2DParseFixture;

typedef struct Qe2DFixtureResult {
  uint32_t count;
  QeListEntry entries[16];
  /* The chart's used counts before the symbol was derived and after (the rules give back what they took). */
  uint32_t spansBefore, spansAfter, membersBefore, membersAfter;
  /* The stage's result and the input's segment list after it (the first 16). */
  int32_t stageResult;
  uint32_t segmentCount;
  int32_t segments[16];
} Qe2DFixtureResult;

/* Function table of the grammar base (descriptor word 6). Entries 1 to 3 are the parse's admissions; 0 and 4
 * let a subtype append its own symbols and rules; 5 runs the parse fixture (the grammar keeps the nodes). */
typedef struct Qe2DGrammarFunctions {
  /* Appends a symbol of the kind with the name (length -1: up to its zero byte); its id or -1. */
  int32_t (*appendSymbol)(QeModuleContext* context, void* grammar, int32_t kind, const QeNameDescriptor* name);
  int32_t (*admission)(QeModuleContext* context, void* grammar, int32_t span);
  int32_t (*partAdmission)(QeModuleContext* context, void* grammar, int32_t span);
  int32_t (*spanAdmission)(QeModuleContext* context, void* grammar, int32_t span);
  /* Appends a held rule object to a symbol's list, taking the hold; 0 (object released) on failure. */
  int32_t (*appendRule)(QeModuleContext* context, void* grammar, int32_t symbol, void* rule);
  int32_t (*parseFixture)(QeModuleContext* context, void* grammar, const Qe2DParseFixture* fixture, int32_t symbol,
                          Qe2DFixtureResult* out);
  /* How entry `rank` of a list of the parse in progress was derived: the rule object (null for a character of a
   * label list), and its children's list ids and ranks (the first `capacity`). The child count; -1 for a list or
   * rank the parse does not have, or no parse. */
  int32_t (*getEntryDerivation)(QeModuleContext* context, void* grammar, int32_t list, uint32_t rank, void** rule,
                                int32_t* childLists, uint8_t* childRanks, uint32_t capacity);
} Qe2DGrammarFunctions;

/* A single-character label list: engine strings {bytes, length, capacity}. The object keeps copies. */
typedef struct Qe2DTerminalLabelsParameters {
  const QeTextBuffer* labels;
  uint32_t count;
  uint32_t capacity;
} Qe2DTerminalLabelsParameters;

typedef struct Qe2DTerminalLabels {
  QeObjectHeader header;
  QeTextBuffer* labels;
  uint32_t count;
  uint32_t capacity;
  uint16_t* indices; /* alphabet index per label once bound, 0xFFFF when absent; null before */
} Qe2DTerminalLabels;

/* An identity rule result -> child; the rule keeps its own copy of the name. */
typedef struct Qe2DIdentityRuleParameters {
  const QeNameDescriptor* name;
  int32_t child;
} Qe2DIdentityRuleParameters;

typedef struct Qe2DIdentityRule {
  Qe2DRule base;
  int32_t child;
} Qe2DIdentityRule;


/* ---- Alphabet knowledge base (8007) and its interface (8006) --------------------------------------------- */

/* A stream as the stored forms use it: method word 4 moves `count` elements of `elementSize` bytes. */
typedef struct Qe2DStreamMethods {
  QeMethodTableHeader header;
  const void* reserved[2];
  int32_t (*transfer)(QeModuleContext* context, void* stream, void* elements, uint32_t elementSize, uint32_t count);
} Qe2DStreamMethods;

/* A reference drawing of one label: its points, box-normalised. */
typedef struct Qe2DPrototype {
  uint16_t label;
  uint16_t reserved;
  Qe2DPoint* points;
  uint32_t pointCount;
} Qe2DPrototype;

/* The base block: the labels (engine strings), per label two size classes and a flag word (either array may
 * be null: classes 0xFF, flags 0), the special label (-1 none) and the largest number of elements of one
 * symbol. An all-zero block is an empty alphabet. */
typedef struct Qe2DKnowledgeParameters {
  const QeTextBuffer* labels;
  uint32_t labelCount;
  const uint8_t* sizeClasses;
  const uint32_t* labelFlags;
  int32_t specialLabel;
  uint32_t maxElementsPerSymbol;
  uint32_t reserved[2];
} Qe2DKnowledgeParameters;

typedef struct Qe2DKnowledge {
  QeObjectHeader header;
  QeTextBuffer* labels;
  uint32_t labelCount;
  uint32_t labelCapacity;
  uint8_t* sizeClasses;   /* two per label, 0xFF none */
  uint32_t* labelFlags;   /* one per label */
  float* heightRatios;    /* typical height ratio per label class */
  uint32_t classCount;
  float* sizeEntries;     /* {a, b} per size class */
  uint32_t sizeEntryCount;
  int32_t specialLabel;
  uint8_t maxElementsPerSymbol;
  uint8_t hasTransitionModel;
  uint8_t reserved[2];
  void** components;      /* held objects the recognizer runs (stages, extensions) */
  uint32_t componentCount;
  uint32_t componentCapacity;
  Qe2DPrototype* prototypes;
  uint32_t prototypeCount;
  uint32_t prototypeCapacity;
  /* The transition model a run hands the grammar when hasTransitionModel is set; the knowledge owns its arrays. */
  QeTransitionModel transitions;
} Qe2DKnowledge;

/* The knowledge's method table: the alphabet's slots 2 and 5, and its stored form in between. */
typedef struct Qe2DKnowledgeMethods {
  QeMethodTableHeader header;
  int32_t (*getLabelCount)(QeModuleContext* context, void* knowledge);                                       /* 2 */
  int32_t (*load)(QeModuleContext* context, void* knowledge, void* stream, int32_t storedVersion);          /* 3 */
  int32_t (*store)(QeModuleContext* context, void* knowledge, void* stream);                                /* 4 */
  int32_t (*indexOfLabel)(QeModuleContext* context, void* knowledge, const char* text, int32_t length);    /* 5 */
  int32_t (*appendComponent)(QeModuleContext* context, void* knowledge, void* component);                  /* 6: takes the hold */
  /* 7: the layout parameters the rules read (226 words), or null for none. */
  const void* (*getLayoutParameters)(QeModuleContext* context, void* knowledge);
} Qe2DKnowledgeMethods;

/* QE_I2DAlphabetKnowledge (8006) as a knowledge answers it. */
typedef struct Qe2DAlphabetKnowledgeImpl {
  int32_t (*getCharacterCount)(QeModuleContext* context, void* knowledge);
  /* Appends the character's UTF-8 text to the buffer; 0 (INDEX_OUT_OF_BOUNDS) past the alphabet. */
  int32_t (*getCharacterAt)(QeModuleContext* context, void* knowledge, int32_t index, QeTextBuffer* out);
} Qe2DAlphabetKnowledgeImpl;

#define QE_2D_KNOWLEDGE_VERSION 256
/* The base form that ends with a transition model (a knowledge that has one is stored in it). */
#define QE_2D_KNOWLEDGE_VERSION_TRANSITIONS 512



/* ---- Recognition extensions (8009) ---------------------------------------------------------------------- */

/* What a run hands its extensions: the ink of every component (its stroke, or -1 for a typed character with
 * a stored box), each component's box, and the reference size that the analysis sets. */
typedef struct Qe2DRecognitionContext {
  const QeStrokePointList* strokes;
  const int32_t* componentStrokes;
  const QeBoundingBox* componentBoxes;
  uint32_t componentCount;
  float referenceSize;
} Qe2DRecognitionContext;

/* An interpretation of the result's root (a rule or terminal node) and its cost; the request hands them
 * with the alphabet, and an extension may re-order them. */
typedef struct Qe2DInterpretation {
  void* node;
  float cost;
} Qe2DInterpretation;

typedef struct Qe2DRescoreRequest {
  void* alphabet;
  Qe2DInterpretation* items;
  uint32_t count;
} Qe2DRescoreRequest;

/* Method table of an extension: word 3 runs after a recognition with the run's request (the root's
 * interpretations), a reserved word, the document and the recognition context. */
typedef struct Qe2DExtensionMethods {
  QeMethodTableHeader header;
  const void* slot1;
  int32_t (*run)(QeModuleContext* context, void* extension, void* request, void* reserved, void* document,
                 const Qe2DRecognitionContext* recognition);
} Qe2DExtensionMethods;

/* ---- Recognizer base (8005) ------------------------------------------------------------------------------ */

/* Reports progress (done out of total); answering false asks the run to stop. */
typedef bool (*Qe2DProgressFn)(uint32_t done, uint32_t total, void* user);

typedef struct Qe2DRecognizer {
  QeObjectHeader header;
  void** attached; /* held, in attach order */
  uint32_t attachedCount;
  uint32_t attachedCapacity;
  float settings[2];       /* the subtype's two property values */
  uint8_t settingsChanged;
  uint8_t reserved[3];
} Qe2DRecognizer;

typedef struct Qe2DRecognizerMethods {
  QeMethodTableHeader header;
  /* 1: clears the settings-changed flag and answers what it was. */
  int32_t (*takeSettingsChanged)(QeModuleContext* context, void* recognizer);
  /* 2: the attached object of a type (the latest attached), or null. */
  void* (*findAttached)(QeModuleContext* context, void* recognizer, int32_t typeId);
  /* 3: recognises the document's live components and leaves the result as the document's tree. */
  int32_t (*run)(QeModuleContext* context, void* recognizer, void* document, Qe2DProgressFn progress, void* user);
} Qe2DRecognizerMethods;

QE_STATIC_ASSERT(sizeof(QeInputRange) == 12, "an input range is 12 bytes");
QE_STATIC_ASSERT(sizeof(QeBoundingBox) == 16, "a box is four floats");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeStrokePointList) == 20, "stroke point list is five words on the device");
QE_STATIC_ASSERT(sizeof(QeRuleNodeParameters) == 8, "rule node block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeNodeParameters) == 16, "node block is 16 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeScratchOutParameters) == 8, "scratch-out block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(Qe2DCandidate) == 32, "candidate record is 32 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeNameDescriptor) == 12, "name descriptor is three words on the device");
QE_STATIC_ASSERT(sizeof(Qe2DTerminalLabelsParameters) == 12, "terminal label block is 12 bytes on the device");
QE_STATIC_ASSERT(sizeof(Qe2DIdentityRuleParameters) == 8, "identity rule block is 8 bytes on the device");
QE_STATIC_ASSERT(sizeof(Qe2DKnowledgeParameters) == 32, "knowledge base block is 32 bytes on the device");
#endif

#ifdef __cplusplus
}
#endif

#endif
