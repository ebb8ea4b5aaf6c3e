// The rule classes of the grammar: one engine type per two-dimensional arrangement, all on the rule base
// (5031). What they share is here, driven by one table of classes: construction from each class's block,
// copies (unbound), the binding setters, the relation mask, and the stored form (child symbols, then flag
// bytes). Their builds propose no derivation yet.
#include <utility>

#include "tables.h"
#include "../rules/build_kit.h"

namespace math {
namespace {

enum Block : uint8_t { kBlock1, kBlock2, kBlock3, kFence, kColumnarPair, kTable, kCell };
enum Transition : uint8_t { kNoTransition, kTransitionAccepted, kTransitionStored };

struct RuleClass {
  int32_t id;
  int descriptor;         // index in the module's descriptors
  Block block;
  uint8_t children;       // child symbols taken from the block
  uint8_t flags;          // flag bytes taken from the block
  uint8_t storedFlags;    // flag bytes in every stored version
  uint8_t laterFlags;     // flag bytes stored from `version` on
  int32_t version;
  uint32_t relation;
  float floorFactor;      // transitionFloor = factor x the model's offset
  Transition transition;
  bool inputStored;
};

// clang-format off
constexpr RuleClass kClasses[] = {
    {QE_MathHorizontalPairRule,         29, kBlock2,       2, 3, 2, 1, 257, 1,        1, kTransitionStored,   true},
    {QE_MathFenceRule,                  31, kFence,        3, 3, 3, 0, 256, 1,        2, kTransitionStored,   true},
    {QE_MathSqrtRule,                   32, kBlock2,       2, 2, 2, 0, 256, 0x12,     1, kTransitionStored,   true},
    {QE_MathSubscriptRule,              33, kBlock2,       2, 2, 2, 0, 256, 4,        1, kTransitionStored,   true},
    {QE_MathSuperscriptRule,            34, kBlock2,       2, 2, 2, 0, 256, 8,        1, kTransitionStored,   true},
    {QE_MathSubsuperscriptRule,         35, kBlock3,       3, 3, 3, 0, 256, 2,        2, kTransitionStored,   true},
    {QE_MathUnderscriptRule,            36, kBlock2,       2, 3, 3, 0, 256, 2,        1, kTransitionStored,   true},
    {QE_MathOverscriptRule,             37, kBlock2,       2, 4, 4, 0, 256, 2,        1, kTransitionStored,   true},
    {QE_MathUnderoverscriptRule,        38, kBlock3,       3, 4, 4, 0, 256, 2,        2, kTransitionStored,   true},
    {QE_MathPresuperscriptRule,         40, kBlock2,       2, 3, 3, 0, 256, 4,        1, kTransitionStored,   true},
    {QE_MathVerticalPairRule,           41, kBlock2,       2, 3, 2, 1, 259, 0x40002,  1, kTransitionStored,   true},
    {QE_MathLeftFenceRule,              42, kBlock2,       2, 2, 2, 0, 256, 1,        2, kTransitionStored,   true},
    {QE_MathPresubscriptRule,           43, kBlock2,       2, 2, 2, 0, 256, 8,        1, kTransitionStored,   true},
    {QE_MathOverlapRule,                44, kBlock2,       2, 2, 2, 0, 256, 0x40000,  1, kTransitionStored,   true},
    {QE_MathCellRule,                   46, kCell,         1, 0, 0, 0, 256, 0x100000, 0, kNoTransition,       false},
    {QE_MathColumnarHorizontalPairRule, 47, kColumnarPair, 2, 8, 7, 1, 257, 1,        0, kTransitionAccepted, true},
    {QE_MathColumnarVerticalPairRule,   48, kBlock2,       2, 4, 4, 0, 256, 2,        0, kTransitionAccepted, true},
    {QE_MathColumnarSubscriptRule,      49, kBlock2,       2, 2, 2, 0, 256, 4,        0, kTransitionAccepted, true},
    {QE_MathColumnarSuperscriptRule,    50, kBlock2,       2, 2, 2, 0, 256, 8,        0, kTransitionAccepted, true},
    {QE_MathColumnarPresubscriptRule,   51, kBlock2,       2, 2, 2, 0, 256, 8,        0, kTransitionAccepted, true},
    {QE_MathColumnarPresuperscriptRule, 52, kBlock2,       2, 2, 2, 0, 256, 4,        0, kTransitionAccepted, true},
    {QE_MathColumnarUnderscriptRule,    53, kBlock2,       2, 3, 3, 0, 256, 2,        0, kTransitionAccepted, true},
    {QE_MathColumnarOverscriptRule,     54, kBlock2,       2, 2, 2, 0, 256, 2,        0, kTransitionAccepted, true},
    {QE_MathCarryDownRule,              55, kBlock1,       1, 0, 0, 0, 256, 0x100000, 0, kNoTransition,       false},
    {QE_MathCarryUpRule,                56, kBlock1,       1, 0, 0, 0, 256, 0x100000, 0, kNoTransition,       false},
    {QE_MathVerticalListRule,           57, kBlock2,       2, 1, 0, 1, 257, 2,        1, kTransitionStored,   true},
    {QE_MathTableRule,                  58, kTable,        2, 0, 0, 0, 256, 0x10,     1, kTransitionStored,   true},
    {QE_MathSlantedFractionRule,        59, kBlock3,       3, 3, 3, 0, 256, 0x14,     2, kTransitionStored,   true},
};
// clang-format on

constexpr int kClassCount = sizeof kClasses / sizeof kClasses[0];

QeMathRule* self(void* object) { return static_cast<QeMathRule*>(object); }

const RuleClass* classOf(const void* object) {
  const QeTypeDescriptor* descriptor = methodsOf<QeMethodTableHeader>(object)->descriptor;
  for (const RuleClass& c : kClasses)
    if (descriptor && descriptor->id == c.id) return &c;
  return nullptr;
}

uint32_t blockSize(Block block) {
  switch (block) {
    case kBlock1: return sizeof(QeMathRuleBlock1);
    case kBlock2: return sizeof(QeMathRuleBlock2);
    case kBlock3: return sizeof(QeMathRuleBlock3);
    case kFence: return sizeof(QeMathFenceRuleBlock);
    case kColumnarPair: return sizeof(QeMathColumnarPairBlock);
    case kTable: return sizeof(QeMathTableRuleBlock);
    case kCell: return sizeof(QeMathCellRuleBlock);
  }
  return 0;
}

void derive(QeMathRule* r, const RuleClass& c) {
  if (c.id != QE_MathColumnarHorizontalPairRule) return;
  const uint8_t* o = r->flags + 2;  // options a to d
  r->derived[0] = o[0] ? 1 : (o[1] || o[2] || o[3]) ? 1 : 0;
  r->derived[1] = o[0] || o[1];
  r->derived[2] = o[2] || o[3];
}

void clearFields(QeMathRule* r) {
  r->children[0] = r->children[1] = r->children[2] = -1;
  std::memset(r->flags, 0, sizeof r->flags);
  std::memset(r->derived, 0, sizeof r->derived);
  r->transitionModel = nullptr;
  r->transitionFloor = 0;
  r->input = nullptr;
  r->bounds[0] = r->bounds[1] = r->bounds[2] = r->bounds[3] = -1;
  r->fencePairs = nullptr;
  r->fencePairCount = r->fencePairCapacity = 0;
}

void destroy(Context* context, void* object) {
  release(context, self(object)->fencePairs);
  self(object)->fencePairs = nullptr;
  destroyBase(context, object, QE_2DRule);
}

int32_t construct(Context* context, void* object) {
  if (!constructBase(context, object, QE_2DRule)) {
    destroy(context, object);
    return 0;
  }
  clearFields(self(object));
  return 1;
}

// A copy is unbound: no transition model, no input.
int32_t copy(Context* context, void* object, const void* source) {
  const bool ok = copyBase(context, object, source, QE_2DRule);
  QeMathRule* r = self(object);
  const QeMathRule* s = static_cast<const QeMathRule*>(source);
  clearFields(r);
  std::memcpy(r->children, s->children, sizeof r->children);
  std::memcpy(r->flags, s->flags, sizeof r->flags);
  std::memcpy(r->derived, s->derived, sizeof r->derived);
  std::memcpy(r->bounds, s->bounds, sizeof r->bounds);
  if (ok) return 1;
  destroy(context, object);
  return 0;
}

// A block of another size than the class's builds nothing and reports nothing.
int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  const RuleClass* c = classOf(object);
  if (!c || !parameters || size != static_cast<int32_t>(blockSize(c->block))) return 0;
  const Qe2DRuleParameters name = {*static_cast<const QeNameDescriptor* const*>(parameters)};
  const QeConstructorTable* base = services(context)->types->getConstructorTable(context, QE_2DRule);
  if (!base || !base->constructWithParams || !base->constructWithParams(context, object, &name, sizeof name)) {
    destroy(context, object);
    return 0;
  }
  QeMathRule* r = self(object);
  clearFields(r);
  const int32_t* symbols = nullptr;
  const uint8_t* flags = nullptr;
  switch (c->block) {
    case kBlock1: symbols = &static_cast<const QeMathRuleBlock1*>(parameters)->first; break;
    case kBlock2:
      symbols = &static_cast<const QeMathRuleBlock2*>(parameters)->first;
      flags = static_cast<const QeMathRuleBlock2*>(parameters)->flags;
      break;
    case kBlock3:
      symbols = &static_cast<const QeMathRuleBlock3*>(parameters)->first;
      flags = static_cast<const QeMathRuleBlock3*>(parameters)->flags;
      break;
    case kFence:
      symbols = &static_cast<const QeMathFenceRuleBlock*>(parameters)->first;
      flags = static_cast<const QeMathFenceRuleBlock*>(parameters)->flags;
      break;
    case kColumnarPair:
      symbols = &static_cast<const QeMathColumnarPairBlock*>(parameters)->first;
      flags = static_cast<const QeMathColumnarPairBlock*>(parameters)->flags;
      break;
    case kTable: symbols = &static_cast<const QeMathTableRuleBlock*>(parameters)->cell; break;
    case kCell: {
      const auto* cell = static_cast<const QeMathCellRuleBlock*>(parameters);
      symbols = &cell->content;
      r->bounds[0] = cell->rowStart, r->bounds[1] = cell->rowStop;
      r->bounds[2] = cell->columnStart, r->bounds[3] = cell->columnStop;
      break;
    }
  }
  // Blocks hold their words in field order; the struct members are read one by one.
  for (uint8_t i = 0; i < c->children; ++i) std::memcpy(&r->children[i], symbols + i, sizeof(int32_t));
  for (uint8_t i = 0; flags && i < c->flags; ++i) r->flags[i] = flags[i];
  derive(r, *c);
  return 1;
}

int32_t setTransitionModel(Context*, void* object, const QeTransitionModel* model) {
  const RuleClass* c = classOf(object);
  if (c && c->transition == kTransitionStored) {
    self(object)->transitionModel = model;
    self(object)->transitionFloor = model ? c->floorFactor * model->offset : 0.0f;
  }
  return 1;
}

int32_t setInput(Context*, void* object, const QeRecognitionInput* input) {
  const RuleClass* c = classOf(object);
  if (c && c->inputStored) self(object)->input = input;
  return 1;
}

uint32_t relationFlags(Context*, void* object) {
  const RuleClass* c = classOf(object);
  if (!c) return 0;
  if (c->id == QE_MathColumnarHorizontalPairRule && self(object)->flags[6]) return 0x20000;
  return c->relation;
}

// The builds of the classes not built yet propose nothing.
int32_t build(Context* context, void* rule, void* grammar, QeParseChart* chart, const QeParseRequest* request) {
  // Without a chart and request there is nothing to derive.
  if (!grammar || !chart || !request) return 1;
  const RuleClass* c = classOf(rule);
  if (c && c->id == QE_MathHorizontalPairRule) return buildHorizontalPair(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathVerticalListRule) return buildVerticalList(context, rule, grammar, chart, request);
  if (c && (c->id == QE_MathColumnarSubscriptRule || c->id == QE_MathColumnarSuperscriptRule ||
            c->id == QE_MathColumnarPresubscriptRule || c->id == QE_MathColumnarPresuperscriptRule))
    return buildColumnarScript(context, rule, grammar, chart, request, c->id);
  if (c && c->id == QE_MathColumnarOverscriptRule)
    return buildColumnarOverUnder(context, rule, grammar, chart, request, true);
  if (c && c->id == QE_MathColumnarUnderscriptRule)
    return buildColumnarOverUnder(context, rule, grammar, chart, request, false);
  if (c && c->id == QE_MathColumnarHorizontalPairRule)
    return buildColumnarHorizontalPair(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathColumnarVerticalPairRule)
    return buildColumnarVerticalPair(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathCellRule) return buildCell(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathSubscriptRule) return buildSubscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathSuperscriptRule) return buildSuperscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathSubsuperscriptRule) return buildSubsuperscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathUnderoverscriptRule) return buildUnderoverscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathSqrtRule) return buildSqrt(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathFenceRule) return buildFence(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathOverlapRule) return buildOverlap(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathLeftFenceRule) return buildLeftFence(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathUnderscriptRule) return buildUnderscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathOverscriptRule) return buildOverscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathPresubscriptRule) return buildPresubscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathPresuperscriptRule) return buildPresuperscript(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathVerticalPairRule) return buildVerticalPair(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathCarryDownRule) return buildCarry(context, rule, grammar, chart, request, false);
  if (c && c->id == QE_MathCarryUpRule) return buildCarry(context, rule, grammar, chart, request, true);
  if (c && c->id == QE_MathSlantedFractionRule) return buildSlantedFraction(context, rule, grammar, chart, request);
  if (c && c->id == QE_MathTableRule) return buildTable(context, rule, grammar, chart, request);
  return 1;
}

// Stored form: child symbols as 4 little-endian bytes each, then flag bytes.
bool transfer(Context* context, void* stream, uint8_t* bytes, uint32_t count) {
  return stream && methodsOf<QeMathStreamMethods>(stream)->transfer(context, stream, bytes, 1, count) != 0;
}

// The slanted fraction keeps its parts in the order first, third, second.
uint8_t storedIndex(const RuleClass& c, uint8_t i) {
  return c.id == QE_MathSlantedFractionRule && i > 0 ? static_cast<uint8_t>(3 - i) : i;
}

int32_t store(Context* context, void* object, void* stream) {
  const RuleClass* c = classOf(object);
  if (!c) return 0;
  QeMathRule* r = self(object);
  uint8_t bytes[3 * 4 + 8];
  uint32_t n = 0;
  for (uint8_t i = 0; i < c->children; ++i) {
    const uint32_t v = static_cast<uint32_t>(r->children[storedIndex(*c, i)]);
    for (int b = 0; b < 4; ++b) bytes[n++] = static_cast<uint8_t>(v >> (8 * b));
  }
  for (uint8_t i = 0; i < c->storedFlags + c->laterFlags; ++i) bytes[n++] = r->flags[storedIndex(*c, i)];
  return transfer(context, stream, bytes, n) ? 1 : 0;
}

// Flags that a later version added read as 0 from older stored forms. A vertical pair of version 257
// carries one byte that later versions dropped.
int32_t load(Context* context, void* object, void* stream, int32_t storedVersion) {
  const RuleClass* c = classOf(object);
  if (!c) return 0;
  QeMathRule* r = self(object);
  const bool later = storedVersion >= c->version;
  for (uint8_t i = 0; i < c->laterFlags; ++i) r->flags[c->storedFlags + i] = 0;
  uint8_t bytes[3 * 4 + 8 + 1];
  uint32_t n = c->children * 4u + c->storedFlags + (later ? c->laterFlags : 0);
  if (c->id == QE_MathVerticalPairRule && storedVersion == 257) ++n;
  if (!transfer(context, stream, bytes, n)) return 0;
  uint32_t at = 0;
  for (uint8_t i = 0; i < c->children; ++i, at += 4)
    r->children[storedIndex(*c, i)] = static_cast<int32_t>(bytes[at] | uint32_t{bytes[at + 1]} << 8 |
                                                           uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24);
  for (uint8_t i = 0; i < c->storedFlags; ++i) r->flags[storedIndex(*c, i)] = bytes[at++];
  if (later)
    for (uint8_t i = 0; i < c->laterFlags; ++i) r->flags[c->storedFlags + i] = bytes[at++];
  derive(r, *c);
  return 1;
}

template <int32_t Version>
int32_t storageVersion() {
  return Version;
}

uint32_t size() { return sizeof(QeMathRule); }
const QeConstructorTable kConstructors = {construct, copy, constructWith, nullptr};

constexpr QeMathRuleMethods methodsFor(const RuleClass& c, int32_t (*version)()) {
  return {{destroy, &kDescriptors[c.descriptor]},
          c.id == QE_MathFenceRule ? bindFencePairs : nullptr,
          nullptr,
          c.transition == kNoTransition ? nullptr : setTransitionModel,
          setInput,
          relationFlags,
          build,
          load,
          version,
          store};
}

template <int... I>
struct MethodTables {
  static constexpr QeMathRuleMethods kTables[] = {
      methodsFor(kClasses[I], kClasses[I].version == 257   ? storageVersion<257>
                              : kClasses[I].version == 259 ? storageVersion<259>
                                                           : storageVersion<256>)...};
};
template <int... I>
constexpr auto makeTables(std::integer_sequence<int, I...>) {
  return MethodTables<I...>{};
}
using Tables = decltype(makeTables(std::make_integer_sequence<int, kClassCount>{}));

template <int I>
struct Record {
  static constexpr QeClassRecord kRecord = {size, &Tables::kTables[I], &kConstructors, nullptr, nullptr, nullptr};
};
template <int... I>
constexpr const QeClassRecord* recordFor(int32_t id, std::integer_sequence<int, I...>) {
  const QeClassRecord* found = nullptr;
  ((kClasses[I].id == id ? (found = &Record<I>::kRecord, 0) : 0), ...);
  return found;
}

}  // namespace

const QeClassRecord* ruleClassRecord(int32_t id) {
  const QeClassRecord* record = recordFor(id, std::make_integer_sequence<int, kClassCount>{});
  return record ? record : &kPendingClass;
}

}  // namespace math
