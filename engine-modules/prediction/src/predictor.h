// What the prediction module's parts share: the core's services, the label store and the search.
#pragma once

#include <cstdint>
#include <cstring>

#include "qe/prediction.h"

namespace prediction {

using Context = QeModuleContext;

inline const QeServiceDirectory* services(Context* context) { return qeServices(context); }
inline void report(Context* context, int32_t code, const char* message = nullptr) {
  services(context)->memory->reportError(context, code, message ? "%s" : nullptr, message);
}
inline void* allocate(Context* context, uint32_t elementSize, uint32_t count) {
  return services(context)->memory->allocateArray(context, elementSize, count);
}
inline void release(Context* context, void* block) {
  if (block) services(context)->memory->freeMemory(context, block);
}

extern const QePredictorFunctions kPredictorFunctions;
extern const QeIPredictorInternal kInternal;

void forget(Context* context, QePredictor* predictor);

// ---- label store (labels.cpp)

// The child of `parent` (null: a first label) with the label, made when missing; null when the store is
// missing or memory runs out.
QeLabelNode* findOrInsert(Context* context, QeLabelStore* store, QeLabelNode* parent, uint16_t label);
// The chain's labels first to last into out (room 32); the count, or -1 when longer.
int32_t chainLabels(const QeLabelNode* last, const QeLabelNode* stop, uint16_t* out, int32_t room);
// The interned chain of the mapped labels, or null (also for a chain longer than 32 labels).
QeLabelNode* normalizeChain(Context* context, QeTextContext* text, const QeLabelNode* last, const QeLabelNode* stop);
// Inserts labels first to last below base; an empty list answers base.
QeLabelNode* appendLabels(Context* context, QeLabelStore* store, QeLabelNode* base, const uint16_t* labels,
                          int32_t count);
// Whether two candidates are equivalent: chains and lattice labels through the label mapping.
bool equivalent(Context* context, QeTextContext* text, const QeTextCandidate& a, const QeTextCandidate& b);
// Frees the store's blocks and table.
void freeLabelStore(Context* context, QeLabelStore* store);

// ---- search helpers (search.cpp), exposed for tests through the module's own tests

// Value i of a packed array; 0 past its end.
uint32_t packedValue(const QePackedArray* array, uint32_t index);
// The word range [first, end) of a lexicon node; false when the node is outside the arrays.
bool nodeRange(const QeTextLexicon& lexicon, uint32_t node, uint32_t* first, uint32_t* end);
// Whether the UTF-8 text is in the punctuation set.
bool isPunctuation(const char* text);
// The costs that the successor heap of room 10 keeps of those offered, cheapest first.
uint32_t keepCheapestSuccessors(const int32_t* costs, uint32_t count, int32_t* kept);

}  // namespace prediction

extern "C" const QeModuleDescriptor VelinorPrediction;
