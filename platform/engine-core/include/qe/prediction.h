/* The prediction module `libVelinorPrediction` at the engine boundary: the predictor's record and tables,
 * the label store that candidates keep their text in, and the records and operations of the text
 * recognizer ("Text" module) that the search reads. The text recognizer is not part of this system: the
 * layout of its records below is ours, and a Text module hands them to the predictor as they are. */
#ifndef QE_PREDICTION_H
#define QE_PREDICTION_H

#include <stddef.h>

#include "qe/ids.h"
#include "qe/module.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Constants -------------------------------------------------------------------------------- */

#define QE_PREDICTION_NO_COST 0x4000000          /* a cost at or above this means no candidate */
#define QE_LABEL_NONE 0xFFFFu
#define QE_LABEL_WORD_END 0xFFFBu                /* ends a word inside a chain */
#define QE_LABEL_BLOCK_NODES 204
#define QE_PREDICTOR_WORK_ENTRIES 101
#define QE_PREDICTOR_SCRATCH_BYTES 500
#define QE_PREDICTOR_SPECIAL_LABELS 10
#define QE_PREDICTOR_LEXICONS 256
#define QE_PREDICTOR_LIMIT_MAX 20

/* Properties of QE_Predictor: (6000 << 16) | n. */
enum {
  QE_PREDICTOR_PROPERTY_COMPLETION_LIMIT = 0x17700000, /* int32, 0..20, none sets 2 */
  QE_PREDICTOR_PROPERTY_PREDICTION_LIMIT = 0x17700001, /* int32, 0..20, none sets 2 */
  QE_PREDICTOR_PROPERTY_PREDICT_AFTER_COMPLETIONS = 0x17700002, /* one byte, none sets 0 */
};

/* ---- Label store ------------------------------------------------------------------------------ */

/* A node of the label tree: labels with a common prefix share nodes; the children of a node form a
 * balanced tree ordered by label. */
typedef struct QeLabelNode {
  struct QeLabelNode* parent;
  struct QeLabelNode* children;
  struct QeLabelNode* left;
  struct QeLabelNode* right;
  uint16_t label;
  int8_t balance; /* height of the right subtree minus the left's */
  uint8_t spare;
} QeLabelNode;

typedef struct QeLabelBlock {
  QeLabelNode* nodes; /* QE_LABEL_BLOCK_NODES */
  uint16_t used;
} QeLabelBlock;

/* Held in the recognition context; all zero when empty. */
typedef struct QeLabelStore {
  QeLabelNode* root;
  uint32_t capacity; /* of the block table */
  uint32_t current;
  QeLabelBlock* blocks;
  uint32_t blockCount;
} QeLabelStore;

/* ---- Predictor -------------------------------------------------------------------------------- */

/* A proposal of a lexicon scorer: completion cost, data words (the third to seventh words; the
 * fifth data word is the proposal's alternate word id) and a scratch block. */
typedef struct QeWorkEntry {
  int32_t cost;
  uint32_t reserved1;
  uint32_t data[5];
  uint32_t reserved8;
  void* scratch;
} QeWorkEntry;

typedef void (*QePredictorCacheReleaser)(QeModuleContext* context, uintptr_t cached);

/* Blocks of scratch slices (QE_PREDICTOR_SCRATCH_BYTES and the candidate's cost), 20 per block. */
typedef struct QeSlicePool {
  void** blocks;
  uint32_t blockCount;
  uint32_t capacity;
  uint32_t usedInCurrent;
} QeSlicePool;

typedef struct QePredictor {
  QeObjectHeader header;
  int32_t completionLimit;
  int32_t predictionLimit;
  uint8_t predictAfterCompletions;
  uint8_t workMemoryEnabled;
  uint16_t alphabetSize;
  void* alphabet;
  uint16_t specialLabels[QE_PREDICTOR_SPECIAL_LABELS]; /* . ^ ~ / \ = 0 9 ü v */
  void* currentContext;
  void* resource;
  uintptr_t cacheValues[QE_PREDICTOR_LEXICONS];
  QePredictorCacheReleaser cacheReleasers[QE_PREDICTOR_LEXICONS];
  int32_t position;
  uint8_t* symbolFilter;
  QeWorkEntry* workEntries;
  uint32_t workEntryCount;
  uint32_t workEntryCapacity;
  QeSlicePool expansionLists[2];
  uint8_t restrictToMarked;
  uint8_t normalizeLabels;
  uint8_t alternateScoring;
} QePredictor;

/* ---- What the text recognizer hands over -------------------------------------------------------- */

/* A lexicon array of unsigned values of `width` bits (1 to 32), packed low bits first into the words
 * that follow the header (the width is the header's fifth byte). */
typedef struct QePackedArray {
  uint32_t count;
  uint8_t width;
  uint8_t reserved[3];
  uint32_t words[1];
} QePackedArray;

/* One lexicon of the recognition context. A lexicon node n covers the word ids W[n] to W[m] + 1, m
 * found through the skip array S. */
typedef struct QeTextLexicon {
  uint8_t number;
  uint8_t kind; /* bits 0x1E: 12 for a word lexicon */
  uint8_t hasScorer;
  uint8_t depth; /* the scorer's depth: predictions need 2 or more */
  const QePackedArray* words;
  const QePackedArray* skips;
} QeTextLexicon;

/* A recognised item at a lattice position; entries are sorted by cost and end with a cost at or above
 * QE_PREDICTION_NO_COST. */
typedef struct QeTextLatticeEntry {
  int32_t cost;
  int32_t nextCost;
  uint32_t labelData;
  uint8_t lexicon;  /* 0: none */
  uint8_t flags5;   /* bit 1: may start a prediction */
  uint8_t flags6;   /* bit 0: marked */
  uint8_t mark;     /* the mark bit of the item */
  uint32_t node;    /* its lexicon node */
  QeLabelNode* labelNode; /* the recognised text so far, interned */
  const uint16_t* labels; /* its label list, compared when merging */
  uint32_t labelCount;
} QeTextLatticeEntry;

/* A candidate of the search (completion, word end or prediction). */
typedef struct QeTextCandidate {
  uint8_t completion; /* 0 word end, 1 completion */
  uint8_t lexicon;
  uint8_t flags;      /* bit 2 marked; bits 4-6 class */
  uint8_t reserved;
  int32_t cost;
  int32_t completionCost;
  uint8_t* scratch;   /* QE_PREDICTOR_SCRATCH_BYTES, then the cost */
  const QeTextLatticeEntry* lattice;
  int32_t wordId;
  int32_t alternateWordId; /* -1 none */
  QeLabelNode* chain;
  QeLabelNode* stop;
  uint64_t position;  /* all ones: unset */
  uint32_t node;      /* the lexicon node it grows from */
  uint32_t continuation[2]; /* the lexicon state behind a prediction */
  uint32_t data[5];
  int64_t result;
} QeTextCandidate;

/* Record handed to the report callback with each candidate. */
typedef struct QePredictionReport {
  void* alphabet;
  uint16_t alphabetSize;
  void* context;
  void* resource;
  int32_t position;
  float weight;
} QePredictionReport;

typedef int32_t (*QePredictionCallback)(QeModuleContext* context, const QeTextCandidate* candidate, void* user,
                                        const QePredictionReport* report);
/* Where successors go: cost, then the node they lead to and three values of the text recognizer. */
typedef int32_t (*QeSuccessorSink)(void* heap, int32_t cost, uint32_t node, uint32_t value, uint16_t a, uint16_t b);

struct QeTextContext;

/* The operations of the text recognizer that the search calls. */
typedef struct QeTextContextOps {
  /* Alphabet: label of a UTF-8 text (QE_LABEL_NONE when absent), text of a label, and the label
   * mapping (two alternatives, QE_LABEL_NONE when none). */
  uint16_t (*labelOf)(QeModuleContext* c, struct QeTextContext* text, const char* utf8);
  const char* (*textOf)(QeModuleContext* c, struct QeTextContext* text, uint16_t label);
  void (*mapLabel)(QeModuleContext* c, struct QeTextContext* text, uint16_t label, uint16_t out[2]);
  /* The lattice at a position (null when none). */
  const QeTextLatticeEntry* (*latticeAt)(QeModuleContext* c, struct QeTextContext* text, int32_t position);
  /* Fills a bit set of the labels of the symbol subset. */
  int32_t (*fillSymbolSet)(QeModuleContext* c, struct QeTextContext* text, uint8_t* bits, uint32_t byteCount);
  void (*setSymbolFilter)(QeModuleContext* c, struct QeTextContext* text, const uint8_t* filter);
  int32_t (*contextScore)(QeModuleContext* c, struct QeTextContext* text, const QeTextLatticeEntry* entry);
  /* Scorer state of a lexicon, made on first use; its releaser frees it. */
  uintptr_t (*scorerState)(QeModuleContext* c, struct QeTextContext* text, uint8_t lexicon,
                           QePredictorCacheReleaser* releaser);
  /* Offers the successors of a node to the sink; 1 on success. */
  int32_t (*successors)(QeModuleContext* c, struct QeTextContext* text, uint8_t lexicon, uint32_t node,
                        QeSuccessorSink sink, void* heap);
  /* Whether the first word of a node's range ends at the node. */
  int32_t (*endsWord)(QeModuleContext* c, struct QeTextContext* text, uint8_t lexicon, uint32_t node);
  /* The scorer's completions of a word: entries 1.. of the work list (entry 0 is the sentinel), each with
   * its completion cost and data (data[0], data[1]: position; data[4]: alternate word id). Answers the
   * count, -1 on failure. */
  int32_t (*propose)(QeModuleContext* c, struct QeTextContext* text, uintptr_t state, const QeTextCandidate* candidate,
                     QeWorkEntry* entries, uint32_t room);
  /* The labels of a word, first to last; answers the count, -1 when the word is unknown. */
  int32_t (*wordLabels)(QeModuleContext* c, struct QeTextContext* text, uint8_t lexicon, int32_t wordId,
                        uint16_t* out, uint32_t room);
  /* The lexicon node after a candidate (its continuation state); 0 when none. */
  int32_t (*continuation)(QeModuleContext* c, struct QeTextContext* text, const QeTextCandidate* candidate,
                          uint32_t* node);
  /* The scorer's continuations of a seed into (word id, alternate, cost) triples; answers the count. */
  int32_t (*continuations)(QeModuleContext* c, struct QeTextContext* text, uintptr_t state, uint8_t lexicon,
                           uint32_t node, int32_t (*out)[3], uint32_t room);
} QeTextContextOps;

enum {
  QE_TEXT_WORK_MEMORY = 1,      /* each work entry gets its own scratch block */
  QE_TEXT_DIRECT = 2,           /* take lexicon nodes directly, without the scorer */
  QE_TEXT_STRICT = 4,           /* completion query: first flag */
  QE_TEXT_STRICT_ALLOWED = 8,   /* completion query: second flag */
  QE_TEXT_LAST_PENDING = 16,    /* the last character is pending */
  QE_TEXT_SCORING = 32,
  QE_TEXT_MARKED_ONLY = 64,     /* restrict to marked entries when the pending attribute asks */
};

/* The recognition context as the predictor reads it. */
typedef struct QeTextContext {
  const QeTextContextOps* ops;
  uint32_t flags;
  int32_t characterCount;
  uint32_t pendingAttribute; /* bit 10: normalise labels; bit 1: restrict to marked */
  uint16_t labelCount;
  uint16_t boundaryLabel;
  int32_t baseCount;
  void* alphabet;
  void* resource;
  const uint8_t* symbolSubset; /* null: none */
  QeLabelStore* labels;
  const QeTextLexicon* lexicons; /* numbers 1..lexiconCount at index number - 1 */
  uint32_t lexiconCount;
  void* user;
} QeTextContext;

/* ---- Tables ------------------------------------------------------------------------------------ */

/* Function table of QE_Predictor (the type's API table). */
typedef struct QePredictorFunctions {
  int32_t (*predict)(QeModuleContext* context, QePredictor* predictor, QeTextContext* text, void* ignored,
                     uint8_t mode, QePredictionCallback callback, void* user);
  void (*forget)(QeModuleContext* context, QePredictor* predictor);
} QePredictorFunctions;

/* A scored candidate of the text recognizer: an engine object (7 words on the device) whose fourth word
 * is its score and whose sixth word is its chain of lexicon nodes. */
typedef struct QeTextLexiconItem {
  uint32_t wordId;
  uint16_t flags; /* bits 7 and 8 together: dropped by an unfiltered merge */
  uint16_t itemClass;
  uint8_t rest[104];
} QeTextLexiconItem;

typedef struct QeTextLexiconStore {
  QeTextLexiconItem* items;
  uint32_t count;
} QeTextLexiconStore;

typedef struct QeTextLexiconNode {
  QeTextLexiconStore* store;
  uint32_t item;
  uintptr_t reserved[3];
  struct QeTextLexiconNode* next;
} QeTextLexiconNode;

typedef struct QeTextScoredCandidate {
  QeObjectHeader header;
  uintptr_t word2;
  float score;
  uintptr_t word4;
  QeTextLexiconNode* chain;
  uintptr_t word6;
} QeTextScoredCandidate;

/* Methods of the scored candidate type: supersedes(later, earlier, list) at method slot 5. */
typedef struct QeTextScoredCandidateMethods {
  QeMethodTableHeader header;
  const void* reserved[5];
  int32_t (*supersedes)(QeModuleContext* context, QeTextScoredCandidate* later, QeTextScoredCandidate* earlier,
                        void* list);
} QeTextScoredCandidateMethods;

typedef struct QeTextScoredList {
  int16_t count;
  QeTextScoredCandidate* entries;
} QeTextScoredList;

enum { QE_TextScoredCandidate = 633 };

/* QE_IPredictorInternal (6001). */
typedef struct QeIPredictorInternal {
  int32_t (*mergeCandidates)(QeModuleContext* context, QeTextScoredList* list, int32_t filtered);
} QeIPredictorInternal;

QE_ASSERT_METHOD_SLOT(QeTextScoredCandidateMethods, supersedes, 5);
QE_STATIC_ASSERT(sizeof(QeTextLexiconItem) == 112, "lexicon items are 112 bytes");
#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeLabelNode) == 20, "a label node is 20 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeWorkEntry) == 36, "a work entry is 36 bytes on the device");
QE_STATIC_ASSERT(sizeof(QeTextScoredCandidate) == 28, "a scored candidate is 28 bytes on the device");
QE_STATIC_ASSERT(offsetof(QeTextLexiconNode, next) == 20, "the next node is the sixth word");
#endif

#ifdef __cplusplus
}
#endif

#endif
