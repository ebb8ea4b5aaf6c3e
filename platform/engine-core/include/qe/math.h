/* The math module (libVelinorMath): C entry tables of its document and parse-tree interfaces, the
 * implementation tables its types answer, and the records of its node types. */
#ifndef QE_MATH_H
#define QE_MATH_H

#include "qe/2d.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A DOM node handle (3021) as its construction block {tree, node} lays it out: the module reads the node
 * word only (the tree word is the core's own record). */
typedef struct QeMathDomNodeObject {
  QeObjectHeader header;
  void* coreTree;
  void* node; /* a QeDomNode of qe/dom.h */
} QeMathDomNodeObject;

/* {columnStart, columnStop, rowStart, rowStop}, inclusive; -1 when unset. */
typedef struct QeCellRange {
  int32_t columnStart;
  int32_t columnStop;
  int32_t rowStart;
  int32_t rowStop;
} QeCellRange;

/* What MathCellNode_getData answers: rows first. */
typedef struct QeMathCellData {
  int32_t rowStart;
  int32_t rowStop;
  int32_t columnStart;
  int32_t columnStop;
} QeMathCellData;

/* MathBorderNode_getData: type 0 horizontal, 1 vertical. */
typedef struct QeMathBorderData {
  int32_t type;
  int32_t position;
  int32_t start;
  int32_t stop;
} QeMathBorderData;

typedef struct QeMathTableData {
  int32_t rowCount;
  int32_t columnCount;
} QeMathTableData;

/* Construction block of a candidate character. */
typedef struct QeMathCandidateCharacterParameters {
  void* node; /* QE_MathTerminalNode */
  int32_t candidateIndex;
  int32_t characterIndex;
} QeMathCandidateCharacterParameters;

/* ---- Node records ------------------------------------------------------------------------------------ */

typedef struct QeMathNonTerminalNode {
  Qe2DNonTerminalNode base;
  QeCellRange cells;
} QeMathNonTerminalNode;

typedef struct QeMathRuleNode {
  Qe2DRuleNode base;
  QeCellRange cells;
} QeMathRuleNode;

typedef struct QeMathTableNode {
  QeMathRuleNode rule;
  int32_t columnCount;
  int32_t rowCount;
} QeMathTableNode;

typedef struct QeMathTerminalNode {
  Qe2DTerminalNode base;
  QeCellRange cells;
} QeMathTerminalNode;

/* Cell words: columnStart, columnStop, rowStart, rowStop. Border words: type, position, start, stop. */
typedef struct QeMathCellNode {
  QeMathNonTerminalNode node;
  int32_t data[4];
} QeMathCellNode;

typedef QeMathCellNode QeMathBorderNode;

typedef struct QeMathCandidateCharacter {
  QeObjectHeader header;
  void* node; /* held */
  int32_t candidateIndex;
  int32_t characterIndex;
} QeMathCandidateCharacter;

/* The math document: the 2D document, the builders' node stack and the cached parse tree. */
typedef struct QeMathDocument {
  Qe2DDocument base;
  void** stack;
  uint32_t stackCount;
  uint32_t stackCapacity;
  void* parseTree; /* held */
} QeMathDocument;

/* ---- Math field operations: the "mathField" element answers the content-field table (QeContentFieldImpl of
 * qe/document.h). */

/* Where a component of a math document lies in the page ink: its stroke, the stroke's point count, the
 * points it covers (last -1: to the end), the offset into its first point, the fraction of its last
 * point, whether it starts and ends inside the stroke, and whether the stroke is a glyph. */
typedef struct QeMathInkComponent {
  uint32_t stroke;
  int32_t pointCount;
  int32_t firstPoint;
  int32_t lastPoint;
  float startOffset;
  float endFraction;
  uint8_t startsInside;
  uint8_t endsInside;
  uint8_t isGlyph;
  uint8_t reserved;
} QeMathInkComponent;


/* ---- Math field result (5048) and field state (5050) --------------------------------------------------- */

typedef struct QeMathFieldResultParameters {
  void* tree;  /* the page DOM tree */
  void* ink;   /* the page ink */
  void* field; /* the "mathField" element's node handle */
} QeMathFieldResultParameters;

/* One symbol of the index: a terminal (character -1) or one of its characters. */
typedef struct QeMathIndexRecord {
  void* element;
  int64_t tag;
  QeBoundingBox box;
  int32_t character;
  const char* label;
  uint32_t flags; /* 0x01 radical, 0x02 integral, 0x04 double integral, 0x08 opening, 0x10 closing bracket,
                     0x20 fraction bar, 0x40 horizontal line, 0x80 vertical line */
} QeMathIndexRecord;

typedef struct QeMathFieldResult {
  QeObjectHeader header;
  void* tree;  /* held */
  void* ink;   /* held */
  void* field; /* held */
  const char* names[8];
  QeMathIndexRecord* records;
  uint32_t recordCount;
  uint32_t recordCapacity;
  uint8_t stale; /* 1 until the index is built; the document module reads it */
  uint8_t reserved[3];
} QeMathFieldResult;

typedef struct QeMathFieldResultMethods {
  QeMethodTableHeader header;
  int32_t (*buildIndex)(QeModuleContext* context, void* result);
  int32_t (*hitTest)(QeModuleContext* context, void* result, float x, float y);
} QeMathFieldResultMethods;

typedef struct QeMathFieldState {
  QeObjectHeader header;
  void* document; /* a QE_MathDocument, held */
  void* inkRanges; /* the ink range the document reflects: none until the page side is built */
  void* transforms;
  uint32_t transformCount;
  uint32_t transformCapacity;
  uint8_t rebuild;
  uint8_t reserved[3];
  void* ranges; /* QeTypesetTransformRecord of the last write, each owning its ranges */
  uint32_t rangeCount;
  uint32_t rangeCapacity;
} QeMathFieldState;

typedef struct QeMathFieldStateFunctions {
  int32_t (*reset)(QeModuleContext* context, void* state, int32_t option);
} QeMathFieldStateFunctions;

/* The components of a math document as they lie in the page ink, indexed by component. */
typedef struct QeMathInkComponentSpan {
  const QeMathInkComponent* data;
  uint32_t count;
} QeMathInkComponentSpan;

/* The function table of 5048: write a parse tree into the field's "mathResult" (field: the result block of
 * the field; scratch: scratch-out records for the field's transforms, or null; state: the field's
 * QeMathFieldState, or null). */
typedef struct QeMathFieldResultFunctions {
  int32_t (*writeInPlace)(QeModuleContext* context, const QeMathFieldResultParameters* field, const void* scratch,
                          const QeMathInkComponentSpan* components, void* state, void* parseTree);
  int32_t (*writeDetached)(QeModuleContext* context, const QeMathFieldResultParameters* field, const void* scratch,
                           const QeMathInkComponentSpan* components, void* state, void* parseTree);
} QeMathFieldResultFunctions;

/* ---- Implementation tables (answered by the types' getInterface) ------------------------------------- */

typedef struct QeMathDocumentImpl {
  int32_t (*clear)(QeModuleContext* context, void* document);
  int32_t (*addStroke)(QeModuleContext* context, void* document, const float* x, int32_t xStride, const float* y,
                       int32_t yStride, int32_t count);
  int32_t (*addCharacter)(QeModuleContext* context, void* document, const char* label, int32_t length, float x,
                          float y, float width, float height);
  int32_t (*deleteComponentAt)(QeModuleContext* context, void* document, int32_t index);
  int32_t (*undeleteComponentAt)(QeModuleContext* context, void* document, int32_t index);
  int32_t (*hasParseTree)(QeModuleContext* context, void* document);
  void* (*getParseTree)(QeModuleContext* context, void* document);
  int32_t (*getScratchOutCount)(QeModuleContext* context, void* document);
  void* (*getScratchOutAt)(QeModuleContext* context, void* document, int32_t index);
} QeMathDocumentImpl;

typedef struct QeMathTerminalNodeImpl {
  const char* (*getName)(QeModuleContext* context, void* node);                                       /* 0 */
  int32_t (*getInputRangeCount)(QeModuleContext* context, void* node);                                /* 1 */
  int32_t (*getInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out); /* 2 */
  int32_t (*getCandidateCount)(QeModuleContext* context, void* node);                                 /* 3 */
  const char* (*getCandidateLabelAt)(QeModuleContext* context, void* node, int32_t index);            /* 4: may be null */
  float (*getCandidateScoreAt)(QeModuleContext* context, void* node, int32_t index);                  /* 5 */
  int32_t (*getSelectedCandidateIndex)(QeModuleContext* context, void* node);                         /* 6 */
  int32_t (*appendCandidateLabel)(QeModuleContext* context, void* node, int32_t candidate, QeTextBuffer* out); /* 7 */
  int32_t (*countCandidateCharacters)(QeModuleContext* context, void* node, int32_t candidate);       /* 8 */
  void* (*createCandidateCharacter)(QeModuleContext* context, void* node, int32_t candidate, int32_t character); /* 9 */
  int32_t (*appendCharacterLabel)(QeModuleContext* context, void* node, int32_t candidate, int32_t character,
                                  QeTextBuffer* out);                                                 /* 10 */
  int32_t (*getCharacterInputRangeCount)(QeModuleContext* context, void* node, int32_t candidate,
                                         int32_t character);                                          /* 11 */
  int32_t (*getCharacterInputRangeAt)(QeModuleContext* context, void* node, int32_t candidate, int32_t character,
                                      int32_t index, QeInputRange* out);                              /* 12 */
  /* Stored terminals only (null in memory): the character's element, the candidate's cost. */
  void* (*getCandidateElement)(QeModuleContext* context, void* node, int32_t candidate, int32_t character); /* 13 */
  float (*getCandidateCost)(QeModuleContext* context, void* node, int32_t candidate);                 /* 14 */
} QeMathTerminalNodeImpl;

typedef struct QeMathNonTerminalNodeImpl {
  const char* (*getName)(QeModuleContext* context, void* node);
  int32_t (*getInputRangeCount)(QeModuleContext* context, void* node);
  int32_t (*getInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out);
  int32_t (*getCandidateCount)(QeModuleContext* context, void* node);
  void* (*getCandidateAt)(QeModuleContext* context, void* node, int32_t index);
  int32_t (*getSelectedCandidateIndex)(QeModuleContext* context, void* node);
} QeMathNonTerminalNodeImpl;

typedef struct QeMathRuleNodeImpl {
  const char* (*getName)(QeModuleContext* context, void* node);
  int32_t (*getChildCount)(QeModuleContext* context, void* node);
  void* (*getChildAt)(QeModuleContext* context, void* node, int32_t index);
  float (*getScore)(QeModuleContext* context, void* node);
} QeMathRuleNodeImpl;

typedef struct QeMathScratchOutImpl {
  int32_t (*getInputRangeCount)(QeModuleContext* context, void* node);
  int32_t (*getInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out);
  int32_t (*getErasedInputRangeCount)(QeModuleContext* context, void* node);
  int32_t (*getErasedInputRangeAt)(QeModuleContext* context, void* node, int32_t index, QeInputRange* out);
} QeMathScratchOutImpl;

/* Cell, border and table nodes: one entry that fills the caller's record. */
typedef struct QeMathDataImpl {
  int32_t (*getData)(QeModuleContext* context, void* node, void* out);
} QeMathDataImpl;

typedef struct QeMathCandidateCharacterImpl {
  int32_t (*appendLabel)(QeModuleContext* context, void* character, QeTextBuffer* out);
  int32_t (*getInputRangeCount)(QeModuleContext* context, void* character);
  int32_t (*getInputRangeAt)(QeModuleContext* context, void* character, int32_t index, QeInputRange* out);
} QeMathCandidateCharacterImpl;


/* What the parser hands the grammar's prepare: the alphabet in the third word, the transition model in the
 * eleventh, the layout parameters from the twelfth on. */
typedef struct QeMathPrepareContext {
  void* words[2];
  void* alphabet;
  void* more[7];
  const struct QeTransitionModel* transitionModel;
  QeLayoutParameters layout;
} QeMathPrepareContext;

/* ---- Rule classes (5034-5045, 5090-5093, 5200-5213) ----------------------------------------------------- */

/* Construction blocks, by shape: a name and one child; two children and up to four flag bytes; three
 * children and up to four flag bytes; the fence's; the columnar pair's options; the table's; the cell's. */
typedef struct QeMathRuleBlock1 {
  const QeNameDescriptor* name;
  int32_t first;
} QeMathRuleBlock1;
typedef struct QeMathRuleBlock2 {
  const QeNameDescriptor* name;
  int32_t first;
  int32_t second;
  uint8_t flags[4];
} QeMathRuleBlock2;
typedef struct QeMathRuleBlock3 {
  const QeNameDescriptor* name;
  int32_t first;
  int32_t second;
  int32_t third;
  uint8_t flags[4];
} QeMathRuleBlock3;
typedef struct QeMathFenceRuleBlock {
  const QeNameDescriptor* name;
  int32_t first;
  int32_t second;
  int32_t third;
  uint8_t flags[3];
  uint8_t padding;
  int32_t zero;
} QeMathFenceRuleBlock;
/* Terminal flags, carry options a to d, isDivision, rightListFirst. */
typedef struct QeMathColumnarPairBlock {
  const QeNameDescriptor* name;
  int32_t first;
  int32_t second;
  uint8_t flags[8];
} QeMathColumnarPairBlock;
typedef struct QeMathTableRuleBlock {
  const QeNameDescriptor* name;
  int32_t cell;
  int32_t rows;
} QeMathTableRuleBlock;
typedef struct QeMathCellRuleBlock {
  const QeNameDescriptor* name;
  int32_t content;
  int32_t rowStart;
  int32_t rowStop;
  int32_t columnStart;
  int32_t columnStop;
} QeMathCellRuleBlock;

/* A rule instance: the base part, then the class fields. */
typedef struct QeMathRule {
  Qe2DRule base;
  int32_t children[3];      /* grammar symbols, -1 unset */
  uint8_t flags[8];         /* the class's flag bytes in field order */
  uint8_t derived[3];       /* columnar pair: hasCarries, leftIsCarry, rightIsCarry */
  uint8_t reserved;
  const struct QeTransitionModel* transitionModel;
  float transitionFloor;
  const struct QeRecognitionInput* input;
  int32_t bounds[4];        /* cell rule: rowStart, rowStop, columnStart, columnStop */
  int16_t* fencePairs;      /* fence rules: three closing partners per alphabet index, -1 none */
  uint32_t fencePairCount;
  uint32_t fencePairCapacity;
} QeMathRule;

/* A stream as the rules read and write their stored fields: method word 4 moves `count` elements (the
 * first words of the core's object stream, QeObjectStreamMethods). */
typedef struct QeMathStreamMethods {
  QeMethodTableHeader header;
  const void* reserved[2];
  int32_t (*transfer)(QeModuleContext* context, void* stream, void* elements, uint32_t elementSize, uint32_t count);
} QeMathStreamMethods;

struct QeTransitionModel;
struct QeRecognitionInput;
struct QeParseChart;
struct QeParseRequest;

/* Method table of every rule class (words 2 to 10). Empty slots are null. */
typedef struct QeMathRuleMethods {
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
} QeMathRuleMethods;

/* Per rule and position: the two band floats whose mean is the band centre, and the rule's own float. */
typedef struct QeRuleBand {
  float band[2];
  float ruleValue;
} QeRuleBand;

/* A candidate list of one part: entries ordered by ascending cost. */
typedef struct QeCandidateList {
  const QeListEntry* entries;
  uint32_t count;
  int32_t listId;
} QeCandidateList;



/* QE_ISerializable (17) as a type answers it: the core's stored-object table. */
typedef QeStoredObjectImpl QeMathSerializableImpl;

/* ---- Quantized tables (5044) --------------------------------------------------------------------------- */

typedef struct QeMathByteMatrix {
  uint8_t** rows;
  uint8_t* block; /* rows x columns bytes; row i at block + i x columns */
} QeMathByteMatrix;

typedef struct QeMathQuantizedTables {
  QeObjectHeader header;
  uint16_t n, m, k;
  uint16_t reserved;
  float minimum;
  float maximum;
  float step; /* (maximum - minimum) / 255, not stored */
  QeMathByteMatrix square;   /* n x n */
  QeMathByteMatrix firstK;   /* k x n */
  QeMathByteMatrix secondK;  /* k x n */
  uint16_t* mVectors[5];
  uint16_t* kVectors[3];
  uint16_t* nVector;
  uint16_t scalars[8]; /* 0xFFFF after construction */
} QeMathQuantizedTables;


/* ---- Alphabet knowledge (5001) ------------------------------------------------------------------------- */

/* The 940-byte block (on the device): the base's block, the embedded object (held by the knowledge), the
 * 226 parameter words. */
typedef struct QeMathKnowledgeBlock {
  Qe2DKnowledgeParameters base;
  void* embedded;
  QeLayoutParameters parameters;
} QeMathKnowledgeBlock;

typedef struct QeMathAlphabetKnowledge {
  Qe2DKnowledge base;
  void* embedded; /* held, or null */
  QeLayoutParameters parameters;
  void* kept;     /* held by the fourth stored-object slot */
} QeMathAlphabetKnowledge;

/* QE_ISerializable (17) with the knowledge's fourth slot. */
typedef struct QeMathKnowledgeSerializable {
  QeMathSerializableImpl base;
  int32_t (*keepReference)(QeModuleContext* context, void* knowledge, void* object);
} QeMathKnowledgeSerializable;

/* QE_IMathAlphabetKnowledge (5101). */
typedef struct QeIMathAlphabetKnowledge {
  int32_t (*getCharacterCount)(_qeReference* engine, _qeReference* knowledge);
  int32_t (*getCharacterAt)(_qeReference* engine, _qeReference* knowledge, int32_t index, _qeReference* charset,
                            _qeString* out);
} QeIMathAlphabetKnowledge;

#define QE_MATH_KNOWLEDGE_VERSION 265


/* ---- Recognizer (5003) --------------------------------------------------------------------------------- */

typedef struct QeMathRecognizer {
  Qe2DRecognizer base;
  void* knowledge;       /* the attached knowledge (the base's attach list holds it) */
  void* grammar;         /* the attached grammar, likewise */
  void* fieldStateCache; /* held */
} QeMathRecognizer;

/* Keys of the recognizer's two settings: (5003 << 16) | n. */
#define QE_MATH_RECOGNIZER_SETTING_0 0x138B0000
#define QE_MATH_RECOGNIZER_SETTING_1 0x138B0001

/* QE_IMathRecognizer (5103). */
typedef struct QeIMathRecognizer {
  int32_t (*process)(_qeReference* engine, _qeReference* recognizer, _qeReference* document,
                     bool (*progress)(uint32_t done, uint32_t total, void* user), void* user);
} QeIMathRecognizer;


/* ---- Structure language model (5112) ------------------------------------------------------------------- */

/* What the language model reads of a sequence model, an engine object of a type outside the module: its
 * first fields, and its method table's sequence and row operations. */
typedef struct QeMathSequenceModel {
  QeObjectHeader header;
  int32_t kind;
  int32_t vocabularySize;
  const int32_t* tokenMap; /* one model symbol per stage token */
  uint32_t tokenMapBytes;
} QeMathSequenceModel;

typedef struct QeMathSequenceModelMethods {
  QeMethodTableHeader header;
  /* The symbols to score; non-zero on success. */
  int32_t (*setSequence)(QeModuleContext* context, void* model, const int32_t* symbols, uint32_t count);
  /* One row of vocabularySize probabilities per position; their count in *rows. */
  const float* (*getRows)(QeModuleContext* context, void* model, uint32_t* rows);
} QeMathSequenceModelMethods;

/* An interpretation of the result's root, and what a recognition hands the language model (qe/2d.h). */
typedef Qe2DInterpretation QeMathInterpretation;
typedef Qe2DRescoreRequest QeMathRescoreRequest;

/* ---- Grammar (5002) ------------------------------------------------------------------------------------ */

typedef struct QeMathByteArray {
  uint8_t* items;
  uint32_t count;
  uint32_t capacity;
} QeMathByteArray;

/* The grammar: the 2D grammar base, then the recognition fields and the ids of the internal terminals. */
typedef struct QeMathGrammar {
  Qe2DGrammar base;
  const struct QeTransitionModel* transitionModel;
  const void* layoutParameters;
  int32_t fractionBarSymbol; /* -1 until created */
  int32_t slashSymbol;
  int32_t radicalSymbol;
  QeMathByteArray labelMask;
  QeMathByteArray restrictionMask;
  QeParseNodeStore nodes;
} QeMathGrammar;

/* One character of the multi-character label trie. */
typedef struct QeMathLabelNode {
  char* text; /* kept with a terminating zero */
  int32_t textLength;
  uint32_t textCapacity;
  int16_t charIndex; /* alphabet index once bound, -1 before */
  uint8_t mayEnd;
  uint8_t maxRemaining;
  struct QeMathLabelNode* children;
  uint32_t childCount;
  uint32_t childCapacity;
} QeMathLabelNode;

/* The terminal symbol rule's block: the root list (passed to the rule) and the longest label in the low
 * byte of the last word. */
typedef struct QeMathTerminalSymbolRuleBlock {
  QeMathLabelNode* roots;
  uint32_t rootCount;
  uint32_t rootCapacity;
  uint32_t maxLabelLength;
} QeMathTerminalSymbolRuleBlock;

typedef struct QeMathTerminalSymbolRule {
  Qe2DRule base;
  uint8_t maxLabelLength;
  uint8_t reserved[3];
  QeMathLabelNode* roots;
  uint32_t rootCount;
  uint32_t rootCapacity;
  void* characterModel;
  const struct QeTransitionModel* transitionModel;
  float transitionFloor;
  const struct QeRecognitionInput* input;
} QeMathTerminalSymbolRule;

/* The grammar's private table (its descriptor's table): rule-adding operations in their fixed order. Each
 * takes the context and the grammar first and answers 1 or 0. */
typedef int32_t (*QeMathAdd2Fn)(QeModuleContext* context, void* grammar, int32_t result, int32_t child);
typedef int32_t (*QeMathAdd3Fn)(QeModuleContext* context, void* grammar, int32_t result, int32_t first, int32_t second);
typedef int32_t (*QeMathAdd4Fn)(QeModuleContext* context, void* grammar, int32_t result, int32_t first, int32_t second,
                                int32_t third);
typedef struct QeMathGrammarPrivateTable {
  QeMathAdd3Fn horizontalPair;        /* 0 */
  QeMathAdd3Fn horizontalPairTableRow;
  QeMathAdd4Fn fence;
  QeMathAdd3Fn fraction;
  QeMathAdd2Fn squareRoot;
  QeMathAdd3Fn subscript;             /* 5 */
  QeMathAdd3Fn superscript;
  QeMathAdd4Fn subsuperscript;
  QeMathAdd3Fn underscript;
  QeMathAdd3Fn overscript;
  QeMathAdd4Fn underoverscript;       /* 10 */
  QeMathAdd3Fn presuperscript;
  QeMathAdd3Fn verticalPair;
  QeMathAdd3Fn leftFence;
  QeMathAdd3Fn presubscript;
  QeMathAdd3Fn columnarHorizontalPair; /* 15 */
  int32_t (*columnarCarryPair)(QeModuleContext* context, void* grammar, int32_t result, int32_t left, int32_t right,
                               uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  int32_t (*columnarDivisionPair)(QeModuleContext* context, void* grammar, int32_t result, int32_t left,
                                  int32_t right, int32_t kind, uint8_t flag);
  QeMathAdd3Fn columnarVerticalPair;
  QeMathAdd3Fn columnarStackedPair;
  QeMathAdd3Fn columnarSubscript;     /* 20 */
  QeMathAdd3Fn columnarSuperscript;
  QeMathAdd3Fn columnarPresubscript;
  QeMathAdd3Fn columnarPresuperscript;
  QeMathAdd3Fn columnarUnderscript;
  QeMathAdd3Fn columnarOverscript;    /* 25 */
  QeMathAdd3Fn overlap;
  QeMathAdd2Fn carryDown;
  QeMathAdd2Fn carryUp;
  int32_t (*cell)(QeModuleContext* context, void* grammar, int32_t result, int32_t content, int32_t rowStart,
                  int32_t rowStop, int32_t columnStart, int32_t columnStop);
  int32_t (*namedIdentity)(QeModuleContext* context, void* grammar, int32_t result, int32_t child,
                           const char* name);  /* 30 */
  int32_t (*columnarOperation)(QeModuleContext* context, void* grammar, int32_t result, int32_t digit, int32_t carry,
                               uint32_t separators, uint32_t cancelMarks, uint32_t operations);
  QeMathAdd2Fn verticalList;
  QeMathAdd3Fn verticalPairTable;
  QeMathAdd2Fn verticalListTable;
  QeMathAdd2Fn table;                 /* 35 */
  QeMathAdd2Fn partialFractionNumerator;
  QeMathAdd2Fn partialFractionDenominator;
  QeMathAdd3Fn slantedFraction;
  int32_t (*findDerivationByHash)(QeModuleContext* context, void* grammar, const QeDerivationHeap* heap,
                                  uint64_t hash); /* 39: 1-based position or -1 */
} QeMathGrammarPrivateTable;

/* QE_IMathGrammar (5102). */
typedef int32_t (*QeIMathAdd2Fn)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t child);
typedef int32_t (*QeIMathAdd3Fn)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t first,
                                 int32_t second);
typedef int32_t (*QeIMathAdd4Fn)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t first,
                                 int32_t second, int32_t third);
typedef struct QeIMathGrammar {
  int32_t (*createTerminalSymbol)(_qeReference* engine, _qeReference* grammar, _qeReference* encoding,
                                  const _qeString* name, const _qeString* labels);
  int32_t (*createNonTerminalSymbol)(_qeReference* engine, _qeReference* grammar, _qeReference* encoding,
                                     const _qeString* name);
  QeIMathAdd2Fn addIdentityRule;
  QeIMathAdd3Fn addHorizontalPairRule;
  QeIMathAdd4Fn addFenceRule;
  QeIMathAdd3Fn addFractionRule; /* 5 */
  QeIMathAdd2Fn addSqrtRule;
  QeIMathAdd3Fn addSubscriptRule;
  QeIMathAdd3Fn addSuperscriptRule;
  QeIMathAdd4Fn addSubsuperscriptRule;
  QeIMathAdd3Fn addUnderscriptRule; /* 10 */
  QeIMathAdd3Fn addOverscriptRule;
  QeIMathAdd4Fn addUnderoverscriptRule;
  int32_t (*setStartSymbol)(_qeReference* engine, _qeReference* grammar, int32_t symbol);
  QeIMathAdd3Fn addPresuperscriptRule;
  QeIMathAdd3Fn addVerticalPairRule; /* 15 */
  QeIMathAdd3Fn addLeftFenceRule;
  QeIMathAdd3Fn addPresubscriptRule;
  int32_t (*addColumnarOperationRule)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t digit,
                                      int32_t carry, uint32_t separators, uint32_t cancelMarks, uint32_t operations);
  QeIMathAdd2Fn addVerticalListRule;
  QeIMathAdd2Fn addTableRule; /* 20 */
  QeIMathAdd2Fn addPartialFractionNumeratorRule;
  QeIMathAdd2Fn addPartialFractionDenominatorRule;
  QeIMathAdd3Fn addSlantedFractionRule;
} QeIMathGrammar;

/* QE_IMathColumnarGrammar (5097): each slot is the private table's entry 15 + slot. */
typedef struct QeIMathColumnarGrammar {
  QeIMathAdd3Fn addColumnarHorizontalPairRule;
  int32_t (*addColumnarCarryPairRule)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t left,
                                      int32_t right, int32_t b0, int32_t b1, int32_t b2, int32_t b3);
  int32_t (*addColumnarDivisionPairRule)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t left,
                                         int32_t right, int32_t kind, int32_t flag);
  QeIMathAdd3Fn addColumnarVerticalPairRule;
  QeIMathAdd3Fn addColumnarStackedPairRule;
  QeIMathAdd3Fn addColumnarSubscriptRule; /* 5 */
  QeIMathAdd3Fn addColumnarSuperscriptRule;
  QeIMathAdd3Fn addColumnarPresubscriptRule;
  QeIMathAdd3Fn addColumnarPresuperscriptRule;
  QeIMathAdd3Fn addColumnarUnderscriptRule;
  QeIMathAdd3Fn addColumnarOverscriptRule; /* 10 */
  QeIMathAdd3Fn addOverlapRule;
  QeIMathAdd2Fn addCarryDownRule;
  QeIMathAdd2Fn addCarryUpRule;
  int32_t (*addCellRule)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t content,
                         int32_t rowStart, int32_t rowStop, int32_t columnStart, int32_t columnStop);
  int32_t (*addNamedIdentityRule)(_qeReference* engine, _qeReference* grammar, int32_t result, int32_t child,
                                  const char* name); /* 15 */
} QeIMathColumnarGrammar;

QE_ASSERT_SLOT(QeMathGrammarPrivateTable, findDerivationByHash, 39);
QE_ASSERT_SLOT(QeIMathGrammar, addSlantedFractionRule, 23);
QE_ASSERT_SLOT(QeIMathColumnarGrammar, addNamedIdentityRule, 15);
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeMathLabelNode) == 28, "a label node is 28 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeMathKnowledgeBlock) == 940, "the knowledge block is 940 bytes on the device");
QE_STATIC_ASSERT(offsetof(QeMathPrepareContext, transitionModel) == 40 && offsetof(QeMathPrepareContext, layout) == 44,
                 "the prepare record's eleventh word is the model, the layout starts at the twelfth");
QE_STATIC_ASSERT(sizeof(QeMathTerminalSymbolRuleBlock) == 16, "terminal symbol rule block is 16 bytes on the device");
#endif

/* ---- Recognition extensions ---------------------------------------------------------------------------- */

/* What a recognition run hands its extensions: the ink of every input component (its stroke in the point
 * list, or -1 for a typed character with a stored box), each component's stored box, and the reference
 * size that the symbol analysis sets. */
typedef Qe2DRecognitionContext QeMathRecognitionContext;


/* Method table of a recognition extension (the columnar layout): slot 2 runs after a recognition. */
typedef struct QeMathExtensionMethods {
  QeMethodTableHeader header;
  const void* slot1;
  int32_t (*run)(QeModuleContext* context, void* extension, void* request, void* reserved, void* document,
                 const QeMathRecognitionContext* recognition);
  QeMathSerializableImpl serializable; /* slots 3 to 5 */
} QeMathExtensionMethods;

/* ---- C entries ----------------------------------------------------------------------------------------- */

/* QE_IMathDocument (5100). */
typedef struct QeIMathDocument {
  bool (*clear)(_qeReference* engine, _qeReference* document);
  bool (*addStroke)(_qeReference* engine, _qeReference* document, const float* x, int32_t xByteStride, const float* y,
                    int32_t yByteStride, int32_t pointCount);
  bool (*addCharacter)(_qeReference* engine, _qeReference* document, _qeReference* character, float x, float y,
                       float width, float height);
  bool (*deleteComponentAt)(_qeReference* engine, _qeReference* document, int32_t index);
  bool (*undeleteComponentAt)(_qeReference* engine, _qeReference* document, int32_t index);
  bool (*hasParseTree)(_qeReference* engine, _qeReference* document);
  _qeReference* (*getParseTree)(_qeReference* engine, _qeReference* document);
  int32_t (*getScratchOutCount)(_qeReference* engine, _qeReference* document);
  _qeReference* (*getScratchOutAt)(_qeReference* engine, _qeReference* document, int32_t index);
} QeIMathDocument;

/* QE_IMathTerminalNode (5104). */
typedef struct QeIMathTerminalNode {
  int32_t (*getName)(_qeReference* engine, _qeReference* node, _qeReference* charset, _qeString* name);
  int32_t (*getInputRangeCount)(_qeReference* engine, _qeReference* node);
  bool (*getInputRangeAt)(_qeReference* engine, _qeReference* node, int32_t index, QeInputRange* range);
  int32_t (*getCandidateCount)(_qeReference* engine, _qeReference* node);
  int32_t (*getCandidateLabelAt)(_qeReference* engine, _qeReference* node, int32_t index, _qeReference* charset,
                                 _qeString* label);
  float (*getCandidateNormalizedRecognitionScoreAt)(_qeReference* engine, _qeReference* node, int32_t index);
  int32_t (*getSelectedCandidateIndex)(_qeReference* engine, _qeReference* node);
  int32_t (*getCandidateCharacterCount)(_qeReference* engine, _qeReference* node, int32_t candidate);
  _qeReference* (*getCandidateCharacterAt)(_qeReference* engine, _qeReference* node, int32_t candidate,
                                           int32_t character);
} QeIMathTerminalNode;

/* QE_IMathNonTerminalNode (5105). */
typedef struct QeIMathNonTerminalNode {
  int32_t (*getName)(_qeReference* engine, _qeReference* node, _qeReference* charset, _qeString* name);
  int32_t (*getInputRangeCount)(_qeReference* engine, _qeReference* node);
  bool (*getInputRangeAt)(_qeReference* engine, _qeReference* node, int32_t index, QeInputRange* range);
  int32_t (*getCandidateCount)(_qeReference* engine, _qeReference* node);
  _qeReference* (*getCandidateAt)(_qeReference* engine, _qeReference* node, int32_t index);
  int32_t (*getSelectedCandidateIndex)(_qeReference* engine, _qeReference* node);
} QeIMathNonTerminalNode;

/* QE_IMathRuleNode (5106). */
typedef struct QeIMathRuleNode {
  int32_t (*getName)(_qeReference* engine, _qeReference* node, _qeReference* charset, _qeString* name);
  int32_t (*getChildCount)(_qeReference* engine, _qeReference* node);
  _qeReference* (*getChildAt)(_qeReference* engine, _qeReference* node, int32_t index);
} QeIMathRuleNode;

/* QE_IMathScratchOut (5107). */
typedef struct QeIMathScratchOut {
  int32_t (*getInputRangeCount)(_qeReference* engine, _qeReference* scratchOut);
  bool (*getInputRangeAt)(_qeReference* engine, _qeReference* scratchOut, int32_t index, QeInputRange* range);
  int32_t (*getErasedInputRangeCount)(_qeReference* engine, _qeReference* scratchOut);
  bool (*getErasedInputRangeAt)(_qeReference* engine, _qeReference* scratchOut, int32_t index, QeInputRange* range);
} QeIMathScratchOut;

/* QE_IMathCellNode (5108), QE_IMathBorderNode (5109), QE_IMathTableNode (5110). */
typedef struct QeIMathCellNode {
  bool (*getData)(_qeReference* engine, _qeReference* node, QeMathCellData* data);
} QeIMathCellNode;
typedef struct QeIMathBorderNode {
  bool (*getData)(_qeReference* engine, _qeReference* node, QeMathBorderData* data);
} QeIMathBorderNode;
typedef struct QeIMathTableNode {
  bool (*getData)(_qeReference* engine, _qeReference* node, QeMathTableData* data);
} QeIMathTableNode;

/* QE_IMathCandidateCharacter (5111). */
typedef struct QeIMathCandidateCharacter {
  int32_t (*getLabel)(_qeReference* engine, _qeReference* character, _qeReference* charset, _qeString* label);
  int32_t (*getInputRangeCount)(_qeReference* engine, _qeReference* character);
  bool (*getInputRangeAt)(_qeReference* engine, _qeReference* character, int32_t index, QeInputRange* range);
} QeIMathCandidateCharacter;

QE_ASSERT_METHOD_SLOT(Qe2DDocumentMethods, clear, 0);
QE_ASSERT_METHOD_SLOT(Qe2DDocumentMethods, reportSymbol, 12);
QE_ASSERT_METHOD_SLOT(Qe2DDocumentMethods, analyseResult, 15);
QE_ASSERT_METHOD_SLOT(Qe2DDocumentMethods, beginRule, 16);
QE_ASSERT_METHOD_SLOT(Qe2DDocumentMethods, resetBuild, 32);
QE_ASSERT_METHOD_SLOT(Qe2DNonTerminalMethods, addCandidate, 8);
QE_ASSERT_METHOD_SLOT(Qe2DNonTerminalMethods, removeAllCandidates, 10);
QE_ASSERT_METHOD_SLOT(Qe2DRuleMethods, addChild, 5);
QE_ASSERT_METHOD_SLOT(Qe2DRuleMethods, setName, 7);
QE_ASSERT_METHOD_SLOT(Qe2DTerminalMethods, getCandidateScoreAt, 5);
QE_ASSERT_METHOD_SLOT(Qe2DTerminalMethods, setFlags, 9);
QE_ASSERT_SLOT(QeIMathDocument, getScratchOutAt, 8);
QE_ASSERT_SLOT(QeIMathTerminalNode, getCandidateCharacterAt, 8);
QE_ASSERT_SLOT(QeIMathNonTerminalNode, getSelectedCandidateIndex, 5);
QE_ASSERT_SLOT(QeIMathScratchOut, getErasedInputRangeAt, 3);
QE_ASSERT_SLOT(QeIMathCandidateCharacter, getInputRangeAt, 2);
QE_ASSERT_SLOT(QeMathTerminalNodeImpl, getCharacterInputRangeAt, 12);
QE_ASSERT_SLOT(QeMathDocumentImpl, getScratchOutAt, 8);
QE_ASSERT_METHOD_SLOT(QeMathExtensionMethods, run, 1);
QE_ASSERT_METHOD_SLOT(QeMathRuleMethods, bindAlphabet, 0);
QE_ASSERT_METHOD_SLOT(QeMathRuleMethods, store, 8);
QE_ASSERT_METHOD_SLOT(QeMathStreamMethods, transfer, 2);
QE_ASSERT_METHOD_SLOT(QeMathExtensionMethods, serializable, 2);

QE_STATIC_ASSERT(sizeof(QeCellRange) == 16, "a cell range is four words");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeMathCandidateCharacterParameters) == 12, "candidate character block is 12 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeMathFieldResultParameters) == 12, "field result block is 12 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeMathRuleBlock1) == 8 && sizeof(QeMathRuleBlock2) == 16 && sizeof(QeMathRuleBlock3) == 20,
                 "rule blocks are 8, 16 and 20 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeMathFenceRuleBlock) == 24 && sizeof(QeMathColumnarPairBlock) == 20 &&
                     sizeof(QeMathTableRuleBlock) == 12 && sizeof(QeMathCellRuleBlock) == 24,
                 "fence, columnar pair, table and cell rule blocks on the device");
#endif
/* ---- Numeric model (QE_MathNumericModel 663 on the abstract 577), kept in the element stage's private context */

/* Glyph tables over n = glyphTableCount characters (arrays of n + 3 per character). Shared by a model and its
 * copies: the last of them to go frees them. */
typedef struct QeMathGlyphTables {
  int32_t* rowValues;
  int8_t rowCount;
  int8_t classCount;
  int8_t pairCount;
  uint8_t reserved;
  int8_t* rowOfChar;
  int32_t* classCodes;
  int8_t* firstClassOfChar;
  int8_t* secondClassOfChar;
  float* classLayout;  /* three per class */
  uint8_t* classIsFull;
  int8_t* pairOfCharFirst;
  int8_t* pairOfCharSecond;
  int8_t* pairOfCharFreeFirst;
  int8_t* pairOfCharFreeSecond;
  int32_t* pairRowValue;
  int8_t* pairClass;
  uint32_t references;
} QeMathGlyphTables;

/* The model's parameters (the with-parameters constructor's block). */
typedef struct QeMathNumericModelParameters {
  float splitRatios[4];
  uint8_t splitSwitches[3];
  uint8_t layoutSwitch;
  float splitLengths[6];
  uint16_t glyphTableCount;
  uint8_t requireBoundaryMarks;
  uint8_t splitCount;
  QeMathGlyphTables* glyphTables;
  float boxCostWeight;
  float nestCostWeight;
  float layoutCostScale;
  float layoutCostBias;
  float layoutCostCap;
  int32_t layoutOption;
  float gapCentre;
  float fallbackGapReference;
  float endGapReference;
  float boundaryGapCentre;
  float gapProfiles[36];
  float gapSlope;
  float gapReferenceFactor;
  float profileReferenceFactor;
  int32_t labelCostCap;
  int32_t segmentCostThreshold;
  int32_t gapCostCap;
  int32_t profileCostCap;
  int32_t labelCost;
  float splitScale;
  uint8_t hasClassifier;
  uint8_t reserved[3];
  void* classifierModel; /* held */
  float candidateStartThreshold;
  float boundaryThreshold;
  float strongBoundaryThreshold;
  float auxScale;
} QeMathNumericModelParameters;

typedef struct QeMathNumericModel {
  QeObjectHeader header;
  QeMathNumericModelParameters parameters;
  void* alphabet;
  void* auxObject; /* held */
  int32_t splitMode;
  uint16_t specialLabel;
  uint8_t scoringEnabled;
  uint8_t acceptAll;
} QeMathNumericModel;

#define QE_MATH_NUMERIC_MODEL_VERSION 264
#define QE_MATH_NUMERIC_MODEL_SPLIT_MODE ((301 << 16) | 17)

/* The function table of the abstract numeric model type (577): the 85 geometric features of the boundary before
 * stroke a (y0 and h the writing line); 1, or 0 when a third stroke exists and d is not 85. */
typedef struct QeMathNumericModelBaseFunctions {
  int32_t (*computeBoundaryFeatures)(QeModuleContext* context, const QeStrokePointList* ink, int32_t a, float* out,
                                     float y0, float h, int32_t d, int32_t contextFlag);
  const void* empty;
} QeMathNumericModelBaseFunctions;

/* The classifier model's type (532) as the numeric model reaches it: its function table loads one from a stream
 * (held for the caller, null on failure) and stores one. */
typedef struct QeMathClassifierFunctions {
  void* (*load)(QeModuleContext* context, void* stream);
  int32_t (*store)(QeModuleContext* context, void* model, void* stream);
} QeMathClassifierFunctions;

/* The element stage type's function table: the descriptors it registers in a private context of its own. */
typedef struct QeMathElementStageFunctions {
  const QeTypeDescriptor* const* privateTypes;
  uint32_t privateTypeCount;
} QeMathElementStageFunctions;

/* The node blocks tell their forms apart on this ABI too. */
QE_STATIC_ASSERT(sizeof(QeRuleNodeParameters) != sizeof(QeNodeParameters), "node blocks differ in size");
QE_STATIC_ASSERT(sizeof(QeMathCandidateCharacterParameters) != sizeof(QeNodeParameters),
                 "candidate character block differs from the node block");

#ifdef __cplusplus
}
#endif

#endif
