// The module descriptor `VelinorMath`: its 65 type and interface descriptors, their enumeration and their
// registration with an engine.
#include "../grammar/grammar.h"

namespace math {
namespace {

const QeEngineCoreTable* gCoreTable = nullptr;

constexpr uint32_t kGrammarFormat = 0x01010000u;
constexpr int32_t T = QE_KIND_TYPE, A = QE_KIND_ABSTRACT_TYPE;

constexpr QeTypeDescriptor type(int32_t kind, int32_t id, int32_t parent, const QeClassRecord* record,
                                const void* functions = nullptr) {
  return {kind, 0, id, parent, -1, record, functions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
}
constexpr QeTypeDescriptor api(int32_t id, const void* table, uint32_t format = QE_TYPE_FORMAT) {
  return {QE_KIND_PUBLIC_INTERFACE, 0, id, -1, -1, nullptr, table, nullptr, nullptr, format, 0};
}

// ---- types of the later issues: registered, not yet constructible

uint32_t pendingSize() { return sizeof(QeObjectHeader); }
void pendingDestroy(Context*, void*) {}
const QeMethodTableHeader kPendingMethods = {pendingDestroy, nullptr};

}  // namespace

const QeClassRecord kPendingClass = {pendingSize, &kPendingMethods, nullptr, nullptr, nullptr, nullptr};

// Interfaces whose C entries a later issue builds carry no table, so that the core refuses them.
const QeTypeDescriptor kDescriptors[kDescriptorCount] = {
    type(T, QE_MathDocument, QE_2DDocument, &kDocumentClass),
    type(T, QE_MathAlphabetKnowledge, QE_2DAlphabetKnowledge, &kKnowledgeClass),
    type(T, QE_MathGrammar, QE_2DGrammar, &kGrammarClass, &kGrammarPrivateTable),
    type(T, QE_MathRecognizer, QE_2DRecognizer, &kRecognizerClass),
    type(T, QE_MathTerminalNode, QE_2DTerminalNode, &kTerminalClass),
    type(T, QE_MathNonTerminalNode, QE_2DNonTerminalNode, &kNonTerminalClass),
    type(T, QE_MathRuleNode, QE_2DRuleNode, &kRuleClass),
    type(T, QE_MathScratchOut, QE_2DScratchOut, &kScratchOutClass),
    type(T, QE_MathCellNode, QE_MathNonTerminalNode, &kCellClass),
    type(T, QE_MathBorderNode, QE_MathNonTerminalNode, &kBorderClass),
    type(T, QE_MathTableNode, QE_MathRuleNode, &kTableClass),
    type(T, QE_MathCandidateCharacter, QE_PlainObjectBase, &kCandidateCharacterClass),
    api(QE_IMathDocument, &kDocumentApi),
    api(QE_IMathAlphabetKnowledge, &kKnowledgeApi),
    api(QE_IMathGrammar, &kGrammarApi, kGrammarFormat),
    api(QE_IMathRecognizer, &kRecognizerApi),
    api(QE_IMathTerminalNode, &kTerminalApi),
    api(QE_IMathNonTerminalNode, &kNonTerminalApi),
    api(QE_IMathRuleNode, &kRuleApi),
    api(QE_IMathScratchOut, &kScratchOutApi),
    api(QE_IMathCellNode, &kCellApi),
    api(QE_IMathBorderNode, &kBorderApi),
    api(QE_IMathTableNode, &kTableApi),
    api(QE_IMathCandidateCharacter, &kCandidateCharacterApi),
    type(T, QE_MathInkScaleStage, QE_2DInputStage, &kInkScaleStageClass),
    type(T, QE_MathScaleRefinementStage, QE_2DInputStage, &kRefinementStageClass),
    type(T, QE_MathNullStage, QE_2DInputStage, &kNullStageClass),
    type(T, QE_MathElementStage, QE_2DInputStage, &kPendingClass, &kElementStageFunctions),
    type(T, QE_MathSegmentationStage, QE_2DInputStage, &kSegmentationStageClass),
    type(T, QE_MathHorizontalPairRule, QE_2DRule, ruleClassRecord(QE_MathHorizontalPairRule)),
    type(T, QE_MathTerminalSymbolRule, QE_2DRule, &kTerminalSymbolRuleClass),
    type(T, QE_MathFenceRule, QE_2DRule, ruleClassRecord(QE_MathFenceRule)),
    type(T, QE_MathSqrtRule, QE_2DRule, ruleClassRecord(QE_MathSqrtRule)),
    type(T, QE_MathSubscriptRule, QE_2DRule, ruleClassRecord(QE_MathSubscriptRule)),
    type(T, QE_MathSuperscriptRule, QE_2DRule, ruleClassRecord(QE_MathSuperscriptRule)),
    type(T, QE_MathSubsuperscriptRule, QE_2DRule, ruleClassRecord(QE_MathSubsuperscriptRule)),
    type(T, QE_MathUnderscriptRule, QE_2DRule, ruleClassRecord(QE_MathUnderscriptRule)),
    type(T, QE_MathOverscriptRule, QE_2DRule, ruleClassRecord(QE_MathOverscriptRule)),
    type(T, QE_MathUnderoverscriptRule, QE_2DRule, ruleClassRecord(QE_MathUnderoverscriptRule)),
    type(T, QE_MathQuantizedTables, QE_ValueObjectBase, &kQuantizedTablesClass),
    type(T, QE_MathPresuperscriptRule, QE_2DRule, ruleClassRecord(QE_MathPresuperscriptRule)),
    type(T, QE_MathVerticalPairRule, QE_2DRule, ruleClassRecord(QE_MathVerticalPairRule)),
    type(T, QE_MathLeftFenceRule, QE_2DRule, ruleClassRecord(QE_MathLeftFenceRule)),
    type(T, QE_MathPresubscriptRule, QE_2DRule, ruleClassRecord(QE_MathPresubscriptRule)),
    type(T, QE_MathOverlapRule, QE_2DRule, ruleClassRecord(QE_MathOverlapRule)),
    type(T, QE_MathColumnarLayout, QE_2DRecognitionExtension, &kColumnarLayoutClass),
    type(T, QE_MathCellRule, QE_2DRule, ruleClassRecord(QE_MathCellRule)),
    type(T, QE_MathColumnarHorizontalPairRule, QE_2DRule, ruleClassRecord(QE_MathColumnarHorizontalPairRule)),
    type(T, QE_MathColumnarVerticalPairRule, QE_2DRule, ruleClassRecord(QE_MathColumnarVerticalPairRule)),
    type(T, QE_MathColumnarSubscriptRule, QE_2DRule, ruleClassRecord(QE_MathColumnarSubscriptRule)),
    type(T, QE_MathColumnarSuperscriptRule, QE_2DRule, ruleClassRecord(QE_MathColumnarSuperscriptRule)),
    type(T, QE_MathColumnarPresubscriptRule, QE_2DRule, ruleClassRecord(QE_MathColumnarPresubscriptRule)),
    type(T, QE_MathColumnarPresuperscriptRule, QE_2DRule, ruleClassRecord(QE_MathColumnarPresuperscriptRule)),
    type(T, QE_MathColumnarUnderscriptRule, QE_2DRule, ruleClassRecord(QE_MathColumnarUnderscriptRule)),
    type(T, QE_MathColumnarOverscriptRule, QE_2DRule, ruleClassRecord(QE_MathColumnarOverscriptRule)),
    type(T, QE_MathCarryDownRule, QE_2DRule, ruleClassRecord(QE_MathCarryDownRule)),
    type(T, QE_MathCarryUpRule, QE_2DRule, ruleClassRecord(QE_MathCarryUpRule)),
    type(T, QE_MathVerticalListRule, QE_2DRule, ruleClassRecord(QE_MathVerticalListRule)),
    type(T, QE_MathTableRule, QE_2DRule, ruleClassRecord(QE_MathTableRule)),
    type(T, QE_MathSlantedFractionRule, QE_2DRule, ruleClassRecord(QE_MathSlantedFractionRule)),
    api(QE_IMathColumnarGrammar, &kColumnarGrammarApi),
    type(T, QE_MathStructureLanguageModel, QE_2DRecognitionExtension, &kLanguageModelClass),
    type(T, QE_MathFieldResult, QE_PlainObjectBase, &kFieldResultClass, &kFieldResultFunctions),
    type(A, QE_MathFieldSchema, QE_DomSchemaExtensionBase, &kFieldSchemaClass),
    type(T, QE_MathFieldState, QE_PlainObjectBase, &kFieldStateClass, &kFieldStateFunctions),
};

namespace {

int32_t enumerateDescriptors(Context* context, QeDescriptorCallback callback, void* user) {
  int32_t result = 1;
  for (const QeTypeDescriptor& descriptor : kDescriptors)
    if (!(result = callback(context, &descriptor, user))) return 0;
  return result;
}

// A filter may skip a descriptor (null) or hand back another one to register in its place. The first
// refusal ends the registration; what was registered stays.
int32_t registerModule(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter filter, void* user) {
  gCoreTable = core;
  Context* context = core->getContext(engine, 0);
  if (!context) return 0;
  int32_t result = 1;
  for (const QeTypeDescriptor& own : kDescriptors) {
    const QeTypeDescriptor* chosen = filter ? filter(context, &own, 0, user) : &own;
    if (!chosen) {
      result = 1;
      continue;
    }
    if (!(result = services(context)->types->registerType(context, chosen))) return 0;
  }
  return result;
}

const QeModuleDependency k2DDependency = {QE_2D_MODULE_NAME, 0, nullptr};
const QeModuleDependency kEngineDependency = {"Engine", QE_MODULE_VERSION, &k2DDependency};

}  // namespace

const QeEngineCoreTable* coreTable() { return gCoreTable; }

Context* contextOf(_qeReference* engine) {
  const QeEngineCoreTable* core = gCoreTable;
  return core && engine ? core->getContext(engine, 0) : nullptr;
}

}  // namespace math

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorMath = {
    QE_MODULE_MAGIC,
    "Math",
    QE_MODULE_VERSION,
    QE_MODULE_VERSION,
    math::enumerateDescriptors,
    &math::kEngineDependency,
    math::registerModule,
    {0, 0},
};
