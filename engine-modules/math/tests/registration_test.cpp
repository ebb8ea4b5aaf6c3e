// The module as the core registers it: its descriptor, the 65 descriptors in order, and registration
// through a filter.
#include <vector>

#include "math_engine.h"

namespace mathtest {
namespace {

const QeModuleDescriptor* mathModule() { return moduleDescriptor("libVelinorMath.so", "VelinorMath"); }
const QeModuleDescriptor* twoDModule() { return moduleDescriptor("libVelinor2D.so", "Velinor2D"); }

std::vector<const QeTypeDescriptor*> enumerate(int stopAfter = -1) {
  struct State {
    std::vector<const QeTypeDescriptor*> seen;
    int stopAfter;
  } state{{}, stopAfter};
  mathModule()->enumerateDescriptors(
      nullptr,
      [](QeModuleContext*, const QeTypeDescriptor* d, void* user) -> int32_t {
        auto* s = static_cast<State*>(user);
        s->seen.push_back(d);
        return static_cast<int>(s->seen.size()) == s->stopAfter ? 0 : 1;
      },
      &state);
  return state.seen;
}

TEST(MathModuleDescriptor, NamesItsVersionsAndDependencies) {
  const QeModuleDescriptor* module = mathModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->magic, 0xB3C762DEu);
  EXPECT_STREQ(module->name, "Math");
  EXPECT_EQ(module->version, 0x08090000u);
  EXPECT_EQ(module->version2, 0x08090000u);
  ASSERT_NE(module->dependencies, nullptr);
  EXPECT_STREQ(module->dependencies->name, "Engine");
  EXPECT_EQ(module->dependencies->version, 0x08090000u);
  ASSERT_NE(module->dependencies->next, nullptr);
  EXPECT_STREQ(module->dependencies->next->name, "2D");
  EXPECT_EQ(module->dependencies->next->version, 0u);
  EXPECT_EQ(module->dependencies->next->next, nullptr);

  const QeModuleDescriptor* twoD = twoDModule();
  ASSERT_NE(twoD, nullptr);
  EXPECT_STREQ(twoD->name, "2D");
  EXPECT_EQ(twoD->version, 0x08090000u);
  EXPECT_STREQ(twoD->dependencies->name, "Engine");
}

TEST(MathModuleDescriptor, EnumeratesSixtyFiveDescriptorsInOrder) {
  const std::vector<const QeTypeDescriptor*> all = enumerate();
  ASSERT_EQ(all.size(), 65u);
  const int32_t firstIds[] = {5000, 5001, 5002, 5003, 5005, 5006, 5007, 5008, 5009, 5010, 5011, 5012};
  for (size_t i = 0; i < std::size(firstIds); ++i) EXPECT_EQ(all[i]->id, firstIds[i]) << i;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(all[12 + static_cast<size_t>(i)]->id, 5100 + i);
  EXPECT_EQ(all[39]->id, 5044);
  EXPECT_EQ(all[45]->id, 5096);
  EXPECT_EQ(all[46]->id, 5200);
  EXPECT_EQ(all[59]->id, 5213);
  EXPECT_EQ(all[60]->id, 5097);
  EXPECT_EQ(all.back()->id, 5050);
  for (const QeTypeDescriptor* d : all) {
    EXPECT_EQ(d->format, d->id == 5102 ? 0x01010000u : 0x01000000u) << d->id;
    EXPECT_EQ(d->invokerTable, nullptr) << d->id;
  }
  EXPECT_EQ(all[63]->kind, QE_KIND_ABSTRACT_TYPE);
  EXPECT_EQ(all[63]->parentId, 3041);
}

TEST(MathModuleDescriptor, EnumerationStopsAtTheFirstRefusal) { EXPECT_EQ(enumerate(1).size(), 1u); }

// An engine with the "2D" stand-in only, so that the math module can be registered by hand.
class MathRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* linked[] = {twoDModule()};
    ASSERT_NE(linked[0], nullptr);
    QeEngineParameters parameters{nullptr, linked, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  }
  void TearDown() override { qeDestroyEngine(engine); }
  // The error of creating an object of the type: NO_SUCH_TYPE when it was not registered.
  int32_t creationError(int32_t type) {
    _qeReference* object = qeCreateObject(engine, type);
    if (object) {
      qeReleaseObject(engine, object);
      return 0;
    }
    return qeGetError(engine);
  }
  _qeReference* engine = nullptr;
};

struct FilterLog {
  int calls = 0;
  QeTypeDescriptor replacement{};
};

TEST_F(MathRegistrationTest, AFilterRefusingAllRegistersNothing) {
  FilterLog log;
  auto refuseAll = [](QeModuleContext*, const QeTypeDescriptor*, int32_t, void* user) -> const QeTypeDescriptor* {
    ++static_cast<FilterLog*>(user)->calls;
    return nullptr;
  };
  EXPECT_EQ(qeRegisterModule(engine, mathModule(), refuseAll, &log), 1);
  EXPECT_EQ(log.calls, 65);
  EXPECT_EQ(creationError(QE_MathDocument), QE_NO_SUCH_TYPE);
  EXPECT_EQ(qeGetInterface(engine, QE_IMathDocument), nullptr);
}

TEST_F(MathRegistrationTest, AReplacementIsRegisteredInPlace) {
  FilterLog log;
  auto replaceFirst = [](QeModuleContext*, const QeTypeDescriptor* d, int32_t, void* user) -> const QeTypeDescriptor* {
    auto* l = static_cast<FilterLog*>(user);
    if (l->calls++ > 0) return d;
    l->replacement = *d;
    l->replacement.id = 5999;
    return &l->replacement;
  };
  EXPECT_EQ(qeRegisterModule(engine, mathModule(), replaceFirst, &log), 1);
  EXPECT_EQ(creationError(5999), 0);
  EXPECT_EQ(creationError(QE_MathDocument), QE_NO_SUCH_TYPE);
  EXPECT_EQ(creationError(QE_MathAlphabetKnowledge), 0);  // registered, and made by its empty form
}

TEST_F(MathRegistrationTest, ARefusalOfTheThirdLeavesTwo) {
  FilterLog log;
  // The third descriptor is handed back with an id already taken, which the core refuses.
  auto refuseThird = [](QeModuleContext*, const QeTypeDescriptor* d, int32_t, void* user) -> const QeTypeDescriptor* {
    auto* l = static_cast<FilterLog*>(user);
    if (++l->calls != 3) return d;
    l->replacement = *d;
    l->replacement.id = QE_MathDocument;
    return &l->replacement;
  };
  EXPECT_EQ(qeRegisterModule(engine, mathModule(), refuseThird, &log), 0);
  EXPECT_EQ(log.calls, 3);
  EXPECT_EQ(creationError(QE_MathDocument), 0);
  EXPECT_EQ(creationError(QE_MathAlphabetKnowledge), 0);  // registered, and made by its empty form
  EXPECT_EQ(creationError(QE_MathGrammar), QE_NO_SUCH_TYPE);
}

TEST_F(MathRegistrationTest, WithoutTheTwoDModuleTheMathModuleIsRefused) {
  QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
  _qeReference* bare = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(qeRegisterModule(bare, mathModule(), nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(bare), QE_INVALID_STATE);
  qeDestroyEngine(bare);
}

// Loaded from the build folder beside ink: both modules and the stand-in register.
class MathLoadedTest : public MathEngineTest {};

TEST_F(MathLoadedTest, TheCoreLoadsTheModuleFromItsFolder) {
  EXPECT_NE(qeGetInterface(engine, QE_IMathDocument), nullptr);
  EXPECT_NE(qeGetInterface(engine, QE_IMathRecognizer), nullptr);
  EXPECT_NE(qeGetInterface(engine, QE_IMathGrammar), nullptr);
  _qeReference* document = newDocument();
  ASSERT_NE(document, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(qeGetType(engine, document), QE_MathDocument);
}

}  // namespace
}  // namespace mathtest
