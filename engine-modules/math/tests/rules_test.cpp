// The rule classes' frame: construction from each class's block, relation masks, storage versions,
// floors, stored forms and unbound copies.
#include <string>
#include <vector>

#include "math_engine.h"
#include "tables.h"

namespace mathtest {
namespace {

// A stream over a byte vector: method word 4 moves bytes in or out.
struct TestStream {
  QeObjectHeader header;
  std::vector<uint8_t>* bytes;
  size_t position;
  bool reading;
};
int32_t moveBytes(QeModuleContext*, void* object, void* elements, uint32_t size, uint32_t count) {
  auto* s = static_cast<TestStream*>(object);
  const size_t n = size_t{size} * count;
  if (s->reading) {
    if (s->position + n > s->bytes->size()) return 0;
    std::memcpy(elements, s->bytes->data() + s->position, n);
  } else {
    s->bytes->insert(s->bytes->end(), static_cast<uint8_t*>(elements), static_cast<uint8_t*>(elements) + n);
  }
  s->position += n;
  return 1;
}
const QeMathStreamMethods kStreamMethods = {{nullptr, nullptr}, {nullptr, nullptr}, moveBytes};

enum Shape { One, Two, Three, Fence, Pair, Table, Cell };

struct Case {
  int32_t id;
  Shape shape;
  int children, storedBytes, version;
  uint32_t relation;
  float floorFactor;  // -1: no transition slot; 0: accepted, not stored
};

// clang-format off
const Case kCases[] = {
    {QE_MathHorizontalPairRule, Two, 2, 11, 257, 1, 1},
    {QE_MathFenceRule, Fence, 3, 15, 256, 1, 2},
    {QE_MathSqrtRule, Two, 2, 10, 256, 0x12, 1},
    {QE_MathSubscriptRule, Two, 2, 10, 256, 4, 1},
    {QE_MathSuperscriptRule, Two, 2, 10, 256, 8, 1},
    {QE_MathSubsuperscriptRule, Three, 3, 15, 256, 2, 2},
    {QE_MathUnderscriptRule, Two, 2, 11, 256, 2, 1},
    {QE_MathOverscriptRule, Two, 2, 12, 256, 2, 1},
    {QE_MathUnderoverscriptRule, Three, 3, 16, 256, 2, 2},
    {QE_MathPresuperscriptRule, Two, 2, 11, 256, 4, 1},
    {QE_MathVerticalPairRule, Two, 2, 11, 259, 0x40002, 1},
    {QE_MathLeftFenceRule, Two, 2, 10, 256, 1, 2},
    {QE_MathPresubscriptRule, Two, 2, 10, 256, 8, 1},
    {QE_MathOverlapRule, Two, 2, 10, 256, 0x40000, 1},
    {QE_MathCellRule, Cell, 1, 4, 256, 0x100000, -1},
    {QE_MathColumnarHorizontalPairRule, Pair, 2, 16, 257, 0x20000, 0},  // made with isDivision set
    {QE_MathColumnarVerticalPairRule, Two, 2, 12, 256, 2, 0},
    {QE_MathColumnarSubscriptRule, Two, 2, 10, 256, 4, 0},
    {QE_MathColumnarSuperscriptRule, Two, 2, 10, 256, 8, 0},
    {QE_MathColumnarPresubscriptRule, Two, 2, 10, 256, 8, 0},
    {QE_MathColumnarPresuperscriptRule, Two, 2, 10, 256, 4, 0},
    {QE_MathColumnarUnderscriptRule, Two, 2, 11, 256, 2, 0},
    {QE_MathColumnarOverscriptRule, Two, 2, 10, 256, 2, 0},
    {QE_MathCarryDownRule, One, 1, 4, 256, 0x100000, -1},
    {QE_MathCarryUpRule, One, 1, 4, 256, 0x100000, -1},
    {QE_MathVerticalListRule, Two, 2, 9, 257, 2, 1},
    {QE_MathTableRule, Table, 2, 8, 256, 0x10, 1},
    {QE_MathSlantedFractionRule, Three, 3, 15, 256, 0x14, 2},
};
// clang-format on

class MathRulesTest : public MathEngineTest {
 protected:
  // A rule of the case's class from its block: children 10, 11, 12 and flags 1, 1, 1, ...
  _qeReference* make(const Case& c, int32_t extraBytes = 0) {
    const QeNameDescriptor* n = &name;
    alignas(8) unsigned char block[64] = {};
    int32_t size = 0;
    switch (c.shape) {
      case One: *reinterpret_cast<QeMathRuleBlock1*>(block) = {n, 10}, size = sizeof(QeMathRuleBlock1); break;
      case Two:
        *reinterpret_cast<QeMathRuleBlock2*>(block) = {n, 10, 11, {1, 1, 1, 1}}, size = sizeof(QeMathRuleBlock2);
        break;
      case Three:
        *reinterpret_cast<QeMathRuleBlock3*>(block) = {n, 10, 11, 12, {1, 1, 1, 1}}, size = sizeof(QeMathRuleBlock3);
        break;
      case Fence:
        *reinterpret_cast<QeMathFenceRuleBlock*>(block) = {n, 10, 11, 12, {1, 1, 1}, 0, 0};
        size = sizeof(QeMathFenceRuleBlock);
        break;
      case Pair:
        *reinterpret_cast<QeMathColumnarPairBlock*>(block) = {n, 10, 11, {1, 1, 1, 1, 1, 1, 1, 1}};
        size = sizeof(QeMathColumnarPairBlock);
        break;
      case Table: *reinterpret_cast<QeMathTableRuleBlock*>(block) = {n, 10, 11}, size = sizeof(QeMathTableRuleBlock); break;
      case Cell:
        *reinterpret_cast<QeMathCellRuleBlock*>(block) = {n, 10, 0, 1, 2, 3}, size = sizeof(QeMathCellRuleBlock);
        break;
    }
    _qeReference* r = qeCreateObjectEx(engine, c.id, block, size + extraBytes);
    if (r) owned.push_back(r);
    return r;
  }
  static const QeMathRuleMethods* methods(void* rule) { return math::methodsOf<QeMathRuleMethods>(rule); }
  std::vector<uint8_t> stored(void* rule) {
    std::vector<uint8_t> bytes;
    TestStream stream{{&kStreamMethods, 0}, &bytes, 0, false};
    EXPECT_EQ(methods(rule)->store(context, rule, &stream), 1);
    return bytes;
  }
  int32_t load(void* rule, std::vector<uint8_t>& bytes, int32_t version, size_t* used = nullptr) {
    TestStream stream{{&kStreamMethods, 0}, &bytes, 0, true};
    const int32_t result = methods(rule)->load(context, rule, &stream, version);
    if (used) *used = stream.position;
    return result;
  }
  char nameText[16] = "rule";
  QeNameDescriptor name{nameText, 4, -1};
};

TEST_F(MathRulesTest, OneTableOfClasses) {
  QeTransitionModel model{};
  model.offset = 1.5f;
  model.weight = 1;
  model.startRow = 0xFFFF;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(make(c, 4), nullptr);  // a block of another size
    _qeReference* reference = make(c);
    ASSERT_NE(reference, nullptr) << qeGetErrorMessage(engine);
    auto* rule = object<QeMathRule>(reference);
    std::memcpy(nameText, "gone", 4);  // the rule keeps its own copy of the name
    EXPECT_STREQ(rule->base.name.data, "rule");
    std::memcpy(nameText, "rule", 4);
    EXPECT_EQ(rule->children[0], 10);
    EXPECT_EQ(methods(rule)->relationFlags(context, rule), c.relation);
    EXPECT_EQ(methods(rule)->storageVersion(), c.version);
    EXPECT_EQ(methods(rule)->build(context, rule, nullptr, nullptr, nullptr), 1);
    if (c.floorFactor < 0) {
      EXPECT_EQ(methods(rule)->setTransitionModel, nullptr);
    } else {
      EXPECT_EQ(methods(rule)->setTransitionModel(context, rule, &model), 1);
      EXPECT_EQ(rule->transitionFloor, c.floorFactor * 1.5f);
      EXPECT_EQ(rule->transitionModel, c.floorFactor > 0 ? &model : nullptr);
    }
    const QeRecognitionInput input{};
    EXPECT_EQ(methods(rule)->setInput(context, rule, &input), 1);

    std::vector<uint8_t> bytes = stored(rule);
    EXPECT_EQ(bytes.size(), size_t(c.storedBytes));
    _qeReference* fresh = qeCreateObject(engine, c.id);
    ASSERT_NE(fresh, nullptr);
    owned.push_back(fresh);
    ASSERT_EQ(load(object(fresh), bytes, c.version), 1);
    EXPECT_EQ(stored(object(fresh)), bytes);
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(load(object(fresh), bytes, c.version), 0);  // cut short

    _qeReference* copy = qeCloneObject(engine, reference);
    ASSERT_NE(copy, nullptr);
    owned.push_back(copy);
    auto* copied = object<QeMathRule>(copy);
    EXPECT_EQ(copied->transitionModel, nullptr);  // unbound
    EXPECT_EQ(copied->input, nullptr);
    EXPECT_EQ(copied->transitionFloor, 0.0f);
    EXPECT_EQ(std::memcmp(copied->children, rule->children, sizeof rule->children), 0);
    EXPECT_EQ(std::memcmp(copied->flags, rule->flags, sizeof rule->flags), 0);
  }
}

TEST_F(MathRulesTest, OlderVersionsGiveLaterFlagsZero) {
  const Case& pair = kCases[0];     // horizontal pair: isTableRow from 257
  const Case& vertical = kCases[10];  // vertical pair: skipOverlapCost from 259; 257 had a byte more
  _qeReference* r = make(pair);
  std::vector<uint8_t> bytes = stored(object(r));
  size_t used = 0;
  ASSERT_EQ(load(object(r), bytes, 256, &used), 1);
  EXPECT_EQ(used, 10u);
  EXPECT_EQ(object<QeMathRule>(r)->flags[2], 0);

  _qeReference* v = make(vertical);
  bytes = stored(object(v));
  ASSERT_EQ(load(object(v), bytes, 258, &used), 1);
  EXPECT_EQ(used, 10u);
  EXPECT_EQ(object<QeMathRule>(v)->flags[2], 0);
  ASSERT_EQ(load(object(v), bytes, 257, &used), 1);
  EXPECT_EQ(used, 11u);  // the dropped byte is consumed
  ASSERT_EQ(load(object(v), bytes, 259, &used), 1);
  EXPECT_EQ(object<QeMathRule>(v)->flags[2], 1);
}

TEST_F(MathRulesTest, ClassDetails) {
  // A division pair works in another relation; its derived flags follow the options.
  _qeReference* division = make(kCases[15]);
  auto* d = object<QeMathRule>(division);
  EXPECT_EQ(methods(d)->relationFlags(context, d), 0x20000u);
  EXPECT_EQ(d->derived[0], 1);
  EXPECT_EQ(d->derived[1], 1);
  EXPECT_EQ(d->derived[2], 1);
  // The slanted fraction stores first, third, second.
  _qeReference* slanted = make(kCases[27]);
  const std::vector<uint8_t> bytes = stored(object(slanted));
  EXPECT_EQ(bytes[4], 12);
  EXPECT_EQ(bytes[8], 11);
  // The cell rule keeps its bounds, but stores only its content.
  _qeReference* cell = make(kCases[14]);
  EXPECT_EQ(object<QeMathRule>(cell)->bounds[3], 3);
  _qeReference* fresh = qeCreateObject(engine, QE_MathCellRule);
  owned.push_back(fresh);
  std::vector<uint8_t> content = stored(object(cell));
  ASSERT_EQ(load(object(fresh), content, 256), 1);
  EXPECT_EQ(object<QeMathRule>(fresh)->children[0], 10);
  EXPECT_EQ(object<QeMathRule>(fresh)->bounds[0], -1);
}

}  // namespace
}  // namespace mathtest
