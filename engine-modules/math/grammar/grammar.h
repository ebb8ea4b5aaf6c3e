// What the grammar's parts share: the constant name records, the grammar's method table and the
// operations that the columnar building and the C entries reach.
#pragma once

#include <initializer_list>

#include "tables.h"

namespace math {

// Constant name records of the rules: text, byte length, -1.
namespace names {
constexpr QeNameDescriptor make(const char* text, int32_t length) { return {text, length, -1}; }
constexpr QeNameDescriptor kFence = make("fence", 5);
constexpr QeNameDescriptor kCarryUp = make("carry up", 8);
constexpr QeNameDescriptor kCell = make("cell", 4);
constexpr QeNameDescriptor kCarryDown = make("carry down", 10);
constexpr QeNameDescriptor kHorizontalPair = make("horizontal pair", 15);
constexpr QeNameDescriptor kHorizontalPairFrenchDivision = make("horizontal pair french division", 31);
constexpr QeNameDescriptor kSlantedFraction = make("slanted fraction", 16);
constexpr QeNameDescriptor kPartialDenominator = make("partial fraction denominator", 28);
constexpr QeNameDescriptor kPartialNumerator = make("partial fraction numerator", 26);
constexpr QeNameDescriptor kSqrt = make("sqrt", 4);
constexpr QeNameDescriptor kFraction = make("fraction", 8);
constexpr QeNameDescriptor kVerticalPair = make("vertical pair", 13);
constexpr QeNameDescriptor kVerticalList = make("vertical list", 13);
constexpr QeNameDescriptor kTable = make("table", 5);
constexpr QeNameDescriptor kSubscript = make("subscript", 9);
constexpr QeNameDescriptor kSuperscript = make("superscript", 11);
constexpr QeNameDescriptor kSubsuperscript = make("subsuperscript", 14);
constexpr QeNameDescriptor kUnderscript = make("underscript", 11);
constexpr QeNameDescriptor kOverscript = make("overscript", 10);
constexpr QeNameDescriptor kUnderoverscript = make("underoverscript", 15);
constexpr QeNameDescriptor kPresuperscript = make("presuperscript", 14);
constexpr QeNameDescriptor kLeftFence = make("left fence", 10);
constexpr QeNameDescriptor kOverlap = make("overlap", 7);
constexpr QeNameDescriptor kPresubscript = make("presubscript", 12);
}  // namespace names

// The grammar's method table: the base's slots, then the recognition operations (words 10 to 22).
using MathGrammarMethods = Qe2DGrammarRecognitionMethods;
QE_ASSERT_METHOD_SLOT(MathGrammarMethods, newNode, 8);
QE_ASSERT_METHOD_SLOT(MathGrammarMethods, setCellPosition, 20);

// The recognition operations (hooks.cpp) and the private table's entry 39.
namespace hooks {
int32_t prepare(Context* context, void* grammar, void* const* recognitionContext, void* sink,
                const Qe2DRestrictionList* restriction);
int32_t beginInput(Context* context, void* grammar, void* chart, void* input);
int32_t getDerivationList(Context* context, void* grammar, int32_t symbol, int32_t span, int32_t listFloor,
                          float scale);
int32_t newNode(Context* context, void* grammar);
int32_t acquireNode(Context* context, void* grammar, int32_t node);
void releaseNode(Context* context, void* grammar, int32_t node);
int32_t reuseNode(Context* context, void* grammar, int32_t node);
int32_t compactNodes(Context* context, void* grammar, QeInt32Array* map, uint8_t* removed);
void initLeafNode(Context* context, void* grammar, int32_t node, const QeBoundingBox* box, int32_t label,
                  uint32_t extraFlags, const float* metrics, uint32_t adjacency);
void addStartTransitionCosts(Context* context, void* grammar, int32_t symbol, QeListEntry* entries, uint32_t count);
void* createTerminalNode(Context* context, void* grammar, const QeNodeParameters* record);
void* createNonTerminalNode(Context* context, void* grammar, const QeNodeParameters* record);
void* createRuleNode(Context* context, void* grammar, const QeRuleNodeParameters* record);
void setCellSpanFromRule(Context* context, void* grammar, void* rule, void* node);
void setCellPosition(Context* context, void* grammar, void* node, int32_t column, int32_t row);
int32_t findDerivationByHash(Context* context, void* grammar, const QeDerivationHeap* heap, uint64_t hash);
}  // namespace hooks

extern const MathGrammarMethods kGrammarMethods;
extern const QeMathGrammarPrivateTable kGrammarPrivateTable;
extern const QeClassRecord kGrammarClass, kTerminalSymbolRuleClass;
extern const QeIMathGrammar kGrammarApi;
extern const QeIMathColumnarGrammar kColumnarGrammarApi;

// Trie nodes: frees a node list with everything below it.
void freeLabelNodes(Context* context, QeMathLabelNode* nodes, uint32_t count);

// Shared by the grammar's operations.
int32_t namedIdentity(Context* context, void* grammar, int32_t result, int32_t child, const char* name);
int32_t addRuleObject(Context* context, void* grammar, int32_t result, int32_t classId, const void* block,
                      int32_t size);
int32_t grammarCreateTerminal(Context* context, void* grammar, const char* name, const char* labels);
int32_t grammarCreateNonTerminal(Context* context, void* grammar, const char* name);
int32_t grammarAddIdentity(Context* context, void* grammar, int32_t result, int32_t child);
const Qe2DGrammarSymbol* grammarSymbol(void* grammar, int32_t id);
uint8_t plainTerminalFlag(Context* context, void* grammar, int32_t id);
// Result a non-terminal, children valid ids, and the extra condition; else INVALID_ARGUMENT.
bool checkRule(Context* context, void* grammar, int32_t result, std::initializer_list<int32_t> children,
               bool extra = true);

// Columnar building operations (private entries 15 to 29 and 31).
int32_t columnarHorizontalPair(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarCarryPair(Context*, void*, int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t, uint8_t);
int32_t columnarDivisionPair(Context*, void*, int32_t, int32_t, int32_t, int32_t, uint8_t);
int32_t columnarVerticalPair(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarStackedPair(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarSubscript(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarSuperscript(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarPresubscript(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarPresuperscript(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarUnderscript(Context*, void*, int32_t, int32_t, int32_t);
int32_t columnarOverscript(Context*, void*, int32_t, int32_t, int32_t);
int32_t overlap(Context*, void*, int32_t, int32_t, int32_t);
int32_t carryDown(Context*, void*, int32_t, int32_t);
int32_t carryUp(Context*, void*, int32_t, int32_t);
int32_t cell(Context*, void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
int32_t columnarOperation(Context*, void*, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t);

}  // namespace math
