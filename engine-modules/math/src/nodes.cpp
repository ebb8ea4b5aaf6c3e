// The parse-tree node types: thin subtypes of the "2D" node bases that add a cell placement and the
// math interfaces, plus cell and border nodes and the candidate-character view.
#include "tables.h"

namespace math {
namespace {

constexpr QeCellRange kUnplaced = {-1, -1, -1, -1};

// Every forwarded slot calls the same slot of the base type's table, found through the core by type id.
template <typename Methods, int32_t Base, auto Member, typename R, typename... A>
R forward(Context* context, void* node, A... a) {
  return (methodsOfType<Methods>(context, Base)->*Member)(context, node, a...);
}
template <auto Member, typename R, typename... A>
R nt(Context* context, void* node, A... a) {
  return forward<Qe2DNonTerminalMethods, QE_2DNonTerminalNode, Member, R, A...>(context, node, a...);
}
template <auto Member, typename R, typename... A>
R rule(Context* context, void* node, A... a) {
  return forward<Qe2DRuleMethods, QE_2DRuleNode, Member, R, A...>(context, node, a...);
}
template <auto Member, typename R, typename... A>
R terminal(Context* context, void* node, A... a) {
  return forward<Qe2DTerminalMethods, QE_2DTerminalNode, Member, R, A...>(context, node, a...);
}
template <auto Member, typename R, typename... A>
R scratch(Context* context, void* node, A... a) {
  return forward<Qe2DScratchOutMethods, QE_2DScratchOut, Member, R, A...>(context, node, a...);
}

using NT = Qe2DNonTerminalMethods;
using RU = Qe2DRuleMethods;
using TE = Qe2DTerminalMethods;
using SO = Qe2DScratchOutMethods;

// ---- non-terminal (5006)

int32_t ntConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeNodeParameters))) return 0;
  static_cast<QeMathNonTerminalNode*>(node)->cells = kUnplaced;
  if (constructBaseWith(context, node, QE_2DNonTerminalNode, parameters, size)) return 1;
  return 0;
}
int32_t ntCopy(Context* context, void* node, const void* source) {
  static_cast<QeMathNonTerminalNode*>(node)->cells = static_cast<const QeMathNonTerminalNode*>(source)->cells;
  return copyBase(context, node, source, QE_2DNonTerminalNode) ? 1 : 0;
}
void ntDestroy(Context* context, void* node) { destroyBase(context, node, QE_2DNonTerminalNode); }

const QeMathNonTerminalNodeImpl kNonTerminalImpl = {
    nt<&NT::getName, const char*>,
    nt<&NT::getInputRangeCount, int32_t>,
    nt<&NT::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    nt<&NT::getCandidateCount, int32_t>,
    nt<&NT::getCandidateAt, void*, int32_t>,
    nt<&NT::getSelectedCandidateIndex, int32_t>,
};

const void* ntInterface(Context*, int32_t id) { return id == QE_IMathNonTerminalNode ? &kNonTerminalImpl : nullptr; }

// ---- cell (5009) and border (5010): the 2D non-terminal's construction, four own words

int32_t placedConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeNodeParameters))) return 0;
  int32_t* data = static_cast<QeMathCellNode*>(node)->data;
  data[0] = data[1] = data[2] = data[3] = -1;
  return constructBaseWith(context, node, QE_2DNonTerminalNode, parameters, size) ? 1 : 0;
}
int32_t placedCopy(Context* context, void* node, const void* source) {
  const bool ok = copyBase(context, node, source, QE_2DNonTerminalNode);
  std::memcpy(static_cast<QeMathCellNode*>(node)->data, static_cast<const QeMathCellNode*>(source)->data,
              sizeof(int32_t) * 4);
  return ok ? 1 : 0;
}

int32_t cellData(Context*, void* node, void* out) {
  const int32_t* d = static_cast<QeMathCellNode*>(node)->data;
  *static_cast<QeMathCellData*>(out) = {d[2], d[3], d[0], d[1]};
  return 1;
}
int32_t borderData(Context*, void* node, void* out) {
  const int32_t* d = static_cast<QeMathCellNode*>(node)->data;
  *static_cast<QeMathBorderData*>(out) = {d[0], d[1], d[2], d[3]};
  return 1;
}

const QeMathDataImpl kCellImpl = {cellData};
const QeMathDataImpl kBorderImpl = {borderData};
const void* cellInterface(Context*, int32_t id) {
  return id == QE_IMathNonTerminalNode ? static_cast<const void*>(&kNonTerminalImpl)
         : id == QE_IMathCellNode      ? &kCellImpl
                                       : nullptr;
}
const void* borderInterface(Context*, int32_t id) {
  return id == QE_IMathNonTerminalNode ? static_cast<const void*>(&kNonTerminalImpl)
         : id == QE_IMathBorderNode    ? &kBorderImpl
                                       : nullptr;
}

// ---- rule (5007) and table (5011)

int32_t ruleConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeRuleNodeParameters))) return 0;
  static_cast<QeMathRuleNode*>(node)->cells = kUnplaced;
  return constructBaseWith(context, node, QE_2DRuleNode, parameters, size) ? 1 : 0;
}
int32_t ruleCopy(Context* context, void* node, const void* source) {
  static_cast<QeMathRuleNode*>(node)->cells = static_cast<const QeMathRuleNode*>(source)->cells;
  return copyBase(context, node, source, QE_2DRuleNode) ? 1 : 0;
}
void ruleDestroy(Context* context, void* node) { destroyBase(context, node, QE_2DRuleNode); }
float ruleScore(Context*, void* node) { return static_cast<Qe2DRuleNode*>(node)->score; }

const QeMathRuleNodeImpl kRuleImpl = {
    rule<&RU::getName, const char*>,
    rule<&RU::getChildCount, int32_t>,
    rule<&RU::getChildAt, void*, int32_t>,
    ruleScore,
};
const void* ruleInterface(Context*, int32_t id) { return id == QE_IMathRuleNode ? &kRuleImpl : nullptr; }

// The table node calls the 2D rule node's constructors directly: its inherited cell range is left alone.
int32_t tableConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeRuleNodeParameters))) return 0;
  auto* t = static_cast<QeMathTableNode*>(node);
  t->columnCount = t->rowCount = 0;
  return constructBaseWith(context, node, QE_2DRuleNode, parameters, size) ? 1 : 0;
}
int32_t tableCopy(Context* context, void* node, const void* source) {
  if (!copyBase(context, node, source, QE_2DRuleNode)) return 0;
  auto* t = static_cast<QeMathTableNode*>(node);
  const auto* s = static_cast<const QeMathTableNode*>(source);
  t->columnCount = s->columnCount;
  t->rowCount = s->rowCount;
  return 1;
}
int32_t tableReadData(Context*, void* node, void* out) {
  const auto* t = static_cast<QeMathTableNode*>(node);
  *static_cast<QeMathTableData*>(out) = {t->rowCount, t->columnCount};
  return 1;
}
const QeMathDataImpl kTableImpl = {tableReadData};
const void* tableInterface(Context*, int32_t id) {
  return id == QE_IMathRuleNode ? static_cast<const void*>(&kRuleImpl) : id == QE_IMathTableNode ? &kTableImpl : nullptr;
}

// ---- terminal (5005)

int32_t terminalConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeNodeParameters))) return 0;
  static_cast<QeMathTerminalNode*>(node)->cells = kUnplaced;
  return constructBaseWith(context, node, QE_2DTerminalNode, parameters, size) ? 1 : 0;
}
int32_t terminalCopy(Context* context, void* node, const void* source) {
  static_cast<QeMathTerminalNode*>(node)->cells = static_cast<const QeMathTerminalNode*>(source)->cells;
  return copyBase(context, node, source, QE_2DTerminalNode) ? 1 : 0;
}
void terminalDestroy(Context* context, void* node) { destroyBase(context, node, QE_2DTerminalNode); }

const Qe2DCandidateCharacter* characterOf(void* node, int32_t candidate, int32_t character) {
  const Qe2DTerminalNode* t = static_cast<Qe2DTerminalNode*>(node);
  return &t->candidates[candidate].characters[character];
}
int32_t appendCandidateLabel(Context* context, void* node, int32_t candidate, QeTextBuffer* out) {
  return appendText(context, *out, terminalBase(context)->getCandidateLabelAt(context, node, candidate)) ? 1 : 0;
}
int32_t countCandidateCharacters(Context*, void* node, int32_t candidate) {
  return static_cast<int32_t>(static_cast<Qe2DTerminalNode*>(node)->candidates[candidate].characterCount);
}
void* createCandidateCharacter(Context* context, void* node, int32_t candidate, int32_t character) {
  if (!node) return nullptr;
  const QeMathCandidateCharacterParameters block = {node, candidate, character};
  return services(context)->types->createObjectWithParams(context, QE_MathCandidateCharacter, &block, sizeof block);
}
int32_t appendCharacterLabel(Context* context, void* node, int32_t candidate, int32_t character, QeTextBuffer* out) {
  const QeTextBuffer& label = characterOf(node, candidate, character)->label;
  return appendText(context, *out, label.data, label.length) ? 1 : 0;
}
int32_t characterRangeCount(Context*, void* node, int32_t candidate, int32_t character) {
  return static_cast<int32_t>(characterOf(node, candidate, character)->ranges.count);
}
int32_t characterRangeAt(Context*, void* node, int32_t candidate, int32_t character, int32_t index, QeInputRange* out) {
  *out = characterOf(node, candidate, character)->ranges.data[index];
  return 1;
}

const QeMathTerminalNodeImpl kTerminalImpl = {
    terminal<&TE::getName, const char*>,
    terminal<&TE::getInputRangeCount, int32_t>,
    terminal<&TE::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    terminal<&TE::getCandidateCount, int32_t>,
    terminal<&TE::getCandidateLabelAt, const char*, int32_t>,
    terminal<&TE::getCandidateScoreAt, float, int32_t>,
    terminal<&TE::getSelectedCandidateIndex, int32_t>,
    appendCandidateLabel,
    countCandidateCharacters,
    createCandidateCharacter,
    appendCharacterLabel,
    characterRangeCount,
    characterRangeAt,
    nullptr,
    nullptr,
};
const void* terminalInterface(Context*, int32_t id) { return id == QE_IMathTerminalNode ? &kTerminalImpl : nullptr; }

// ---- scratch-out (5008)

int32_t scratchConstruct(Context* context, void* node, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeScratchOutParameters))) return 0;
  return constructBaseWith(context, node, QE_2DScratchOut, parameters, size) ? 1 : 0;
}
int32_t scratchCopy(Context* context, void* node, const void* source) {
  return copyBase(context, node, source, QE_2DScratchOut) ? 1 : 0;
}
void scratchDestroy(Context* context, void* node) { destroyBase(context, node, QE_2DScratchOut); }
const QeMathScratchOutImpl kScratchOutImpl = {
    scratch<&SO::getInputRangeCount, int32_t>,
    scratch<&SO::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    scratch<&SO::getErasedInputRangeCount, int32_t>,
    scratch<&SO::getErasedInputRangeAt, int32_t, int32_t, QeInputRange*>,
};
const void* scratchInterface(Context*, int32_t id) { return id == QE_IMathScratchOut ? &kScratchOutImpl : nullptr; }

// ---- candidate character (5012): holds its terminal, so it outlives the client's reference to it

QeMathCandidateCharacter* cc(void* object) { return static_cast<QeMathCandidateCharacter*>(object); }
const QeMathTerminalNodeImpl* nodeImpl(Context* context, void* character) {
  return static_cast<const QeMathTerminalNodeImpl*>(implementation(context, cc(character)->node, QE_IMathTerminalNode));
}
int32_t ccLabel(Context* context, void* character, QeTextBuffer* out) {
  const QeMathTerminalNodeImpl* impl = nodeImpl(context, character);
  return impl ? impl->appendCharacterLabel(context, cc(character)->node, cc(character)->candidateIndex,
                                           cc(character)->characterIndex, out)
              : 0;
}
int32_t ccRangeCount(Context* context, void* character) {
  const QeMathTerminalNodeImpl* impl = nodeImpl(context, character);
  return impl ? impl->getCharacterInputRangeCount(context, cc(character)->node, cc(character)->candidateIndex,
                                                  cc(character)->characterIndex)
              : -1;
}
int32_t ccRangeAt(Context* context, void* character, int32_t index, QeInputRange* out) {
  const QeMathTerminalNodeImpl* impl = nodeImpl(context, character);
  return impl ? impl->getCharacterInputRangeAt(context, cc(character)->node, cc(character)->candidateIndex,
                                               cc(character)->characterIndex, index, out)
              : 0;
}
void ccDestroy(Context* context, void* object) {
  drop(context, cc(object)->node);
  cc(object)->node = nullptr;
  destroyBase(context, object, QE_PlainObjectBase);
}
int32_t ccConstruct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeMathCandidateCharacterParameters)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeMathCandidateCharacterParameters*>(parameters);
  cc(object)->candidateIndex = block->candidateIndex;
  cc(object)->characterIndex = block->characterIndex;
  cc(object)->node = nullptr;
  if (!constructBase(context, object, QE_PlainObjectBase)) return 0;
  if (!isA(context, block->node, QE_MathTerminalNode) || !(cc(object)->node = hold(context, block->node))) {
    if (!errorCode(context)) report(context, QE_INVALID_OBJECT);
    ccDestroy(context, object);
    return 0;
  }
  return 1;
}

const QeMathCandidateCharacterImpl kCandidateCharacterImpl = {ccLabel, ccRangeCount, ccRangeAt};
const void* ccInterface(Context*, int32_t id) {
  return id == QE_IMathCandidateCharacter ? &kCandidateCharacterImpl : nullptr;
}

uint32_t ntSize() { return sizeof(QeMathNonTerminalNode); }
uint32_t placedSize() { return sizeof(QeMathCellNode); }
uint32_t ruleSize() { return sizeof(QeMathRuleNode); }
uint32_t tableSize() { return sizeof(QeMathTableNode); }
uint32_t terminalSize() { return sizeof(QeMathTerminalNode); }
uint32_t scratchSize() { return sizeof(Qe2DScratchOut); }
uint32_t ccSize() { return sizeof(QeMathCandidateCharacter); }

const QeConstructorTable kNtConstructors = {nullptr, ntCopy, ntConstruct, nullptr};
const QeConstructorTable kPlacedConstructors = {nullptr, placedCopy, placedConstruct, nullptr};
const QeConstructorTable kRuleConstructors = {nullptr, ruleCopy, ruleConstruct, nullptr};
const QeConstructorTable kTableConstructors = {nullptr, tableCopy, tableConstruct, nullptr};
const QeConstructorTable kTerminalConstructors = {nullptr, terminalCopy, terminalConstruct, nullptr};
const QeConstructorTable kScratchConstructors = {nullptr, scratchCopy, scratchConstruct, nullptr};
const QeConstructorTable kCcConstructors = {nullptr, nullptr, ccConstruct, nullptr};

const Qe2DNonTerminalMethods kNonTerminalMethods = {
    {ntDestroy, descriptorAt(kNonTerminalIndex)},
    nt<&NT::getName, const char*>,
    nt<&NT::getInputRangeCount, int32_t>,
    nt<&NT::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    nt<&NT::getCandidateCount, int32_t>,
    nt<&NT::getCandidateAt, void*, int32_t>,
    nt<&NT::getSelectedCandidateIndex, int32_t>,
    nt<&NT::setSelectedCandidateIndex, int32_t, int32_t>,
    nt<&NT::getFlags, int32_t>,
    nt<&NT::addCandidate, int32_t, void*>,
    nt<&NT::setFlags, int32_t, int32_t>,
    nt<&NT::removeAllCandidates, int32_t>,
};

// Cell and border nodes finalise through the 2D non-terminal's own finaliser.
void placedDestroy(Context* context, void* node) { destroyBase(context, node, QE_2DNonTerminalNode); }
const PlacedNodeMethods kCellMethods = {
    {placedDestroy, descriptorAt(kCellIndex)},
    nt<&NT::getName, const char*>,
    nt<&NT::getInputRangeCount, int32_t>,
    nt<&NT::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    nt<&NT::getCandidateCount, int32_t>,
    nt<&NT::getCandidateAt, void*, int32_t>,
    nt<&NT::getSelectedCandidateIndex, int32_t>,
    nt<&NT::getFlags, int32_t>,
    nt<&NT::addCandidate, int32_t, void*>,
    nt<&NT::setFlags, int32_t, int32_t>,
    cellData,
};
const PlacedNodeMethods kBorderMethods = {
    {placedDestroy, descriptorAt(kBorderIndex)},
    nt<&NT::getName, const char*>,
    nt<&NT::getInputRangeCount, int32_t>,
    nt<&NT::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    nt<&NT::getCandidateCount, int32_t>,
    nt<&NT::getCandidateAt, void*, int32_t>,
    nt<&NT::getSelectedCandidateIndex, int32_t>,
    nt<&NT::getFlags, int32_t>,
    nt<&NT::addCandidate, int32_t, void*>,
    nt<&NT::setFlags, int32_t, int32_t>,
    borderData,
};

const MathRuleMethods kRuleMethods = {
    {{ruleDestroy, descriptorAt(kRuleIndex)},
     rule<&RU::getName, const char*>,
     rule<&RU::getChildCount, int32_t>,
     rule<&RU::getChildAt, void*, int32_t>,
     rule<&RU::setChildAt, int32_t, int32_t, void*>,
     rule<&RU::removeChildAt, int32_t, int32_t>,
     rule<&RU::addChild, int32_t, void*>,
     rule<&RU::removeAllChildren, int32_t>,
     rule<&RU::setName, int32_t, const char*, int32_t>},
    ruleScore,
};
const TableMethods kTableMethods = {
    {ruleDestroy, descriptorAt(kTableIndex)},
    rule<&RU::getName, const char*>,
    rule<&RU::getChildCount, int32_t>,
    rule<&RU::getChildAt, void*, int32_t>,
    tableReadData,
    rule<&RU::setChildAt, int32_t, int32_t, void*>,
    rule<&RU::removeChildAt, int32_t, int32_t>,
    rule<&RU::addChild, int32_t, void*>,
    rule<&RU::removeAllChildren, int32_t>,
    rule<&RU::setName, int32_t, const char*, int32_t>,
    ruleScore,
};
const Qe2DTerminalMethods kTerminalMethods = {
    {terminalDestroy, descriptorAt(kTerminalIndex)},
    terminal<&TE::getName, const char*>,
    terminal<&TE::getInputRangeCount, int32_t>,
    terminal<&TE::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    terminal<&TE::getCandidateCount, int32_t>,
    terminal<&TE::getCandidateLabelAt, const char*, int32_t>,
    terminal<&TE::getCandidateScoreAt, float, int32_t>,
    terminal<&TE::getSelectedCandidateIndex, int32_t>,
    terminal<&TE::setSelectedCandidateIndex, int32_t, int32_t>,
    terminal<&TE::getFlags, int32_t>,
    terminal<&TE::setFlags, int32_t, int32_t>,
};
const Qe2DScratchOutMethods kScratchOutMethods = {
    {scratchDestroy, descriptorAt(kScratchOutIndex)},
    scratch<&SO::getInputRangeCount, int32_t>,
    scratch<&SO::getInputRangeAt, int32_t, int32_t, QeInputRange*>,
    scratch<&SO::getErasedInputRangeCount, int32_t>,
    scratch<&SO::getErasedInputRangeAt, int32_t, int32_t, QeInputRange*>,
};
const CandidateCharacterMethods kCandidateCharacterMethods = {
    {ccDestroy, descriptorAt(kCandidateCharacterIndex)}, kCandidateCharacterImpl};

}  // namespace

const QeClassRecord kNonTerminalClass = {ntSize, &kNonTerminalMethods, &kNtConstructors, ntInterface, nullptr, nullptr};
const QeClassRecord kCellClass = {placedSize, &kCellMethods, &kPlacedConstructors, cellInterface, nullptr, nullptr};
const QeClassRecord kBorderClass = {placedSize, &kBorderMethods, &kPlacedConstructors, borderInterface, nullptr, nullptr};
const QeClassRecord kRuleClass = {ruleSize, &kRuleMethods, &kRuleConstructors, ruleInterface, nullptr, nullptr};
const QeClassRecord kTableClass = {tableSize, &kTableMethods, &kTableConstructors, tableInterface, nullptr, nullptr};
const QeClassRecord kTerminalClass = {terminalSize, &kTerminalMethods, &kTerminalConstructors, terminalInterface,
                                      nullptr, nullptr};
const QeClassRecord kScratchOutClass = {scratchSize, &kScratchOutMethods, &kScratchConstructors, scratchInterface,
                                        nullptr, nullptr};
const QeClassRecord kCandidateCharacterClass = {ccSize, &kCandidateCharacterMethods, &kCcConstructors, ccInterface,
                                                nullptr, nullptr};

void* createNonTerminalByName(Context* context, const char* name) {
  const QeNameDescriptor descriptor = {name, static_cast<int32_t>(name ? std::strlen(name) : 0), 0};
  const QeNodeParameters block = {&descriptor, 0, nullptr, nullptr};
  const int32_t type = sameName(name, "cell") ? QE_MathCellNode : sameName(name, "border") ? QE_MathBorderNode
                                                                                           : QE_MathNonTerminalNode;
  return createHeld(context, type, &block, sizeof block);
}

void* createRuleNode(Context* context, const char* name) {
  const QeNameDescriptor descriptor = {name, static_cast<int32_t>(name ? std::strlen(name) : 0), 0};
  const QeRuleNodeParameters block = {&descriptor, 0};
  return createHeld(context, sameName(name, "table") ? QE_MathTableNode : QE_MathRuleNode, &block, sizeof block);
}

void* createTerminalNode(Context* context, const char* name, int32_t selected) {
  const QeNameDescriptor descriptor = {name, static_cast<int32_t>(name ? std::strlen(name) : 0), 0};
  const QeNodeParameters block = {&descriptor, selected, nullptr, nullptr};
  return createHeld(context, QE_MathTerminalNode, &block, sizeof block);
}

}  // namespace math
