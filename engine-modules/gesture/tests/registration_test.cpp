// The module as the core loads it: its descriptor, its 48 types and the filtered registration.
#include <dlfcn.h>

#include <ostream>
#include <vector>

#include "gesture_engine.h"

namespace gesturetest {
namespace {

const QeModuleDescriptor* loadDescriptor() {
  static void* library = dlopen(GESTURE_MODULE_DIR "/libVelinorGesture.so", RTLD_NOW | RTLD_LOCAL);
  return library ? static_cast<const QeModuleDescriptor*>(dlsym(library, "VelinorGesture")) : nullptr;
}

const QeTypeDescriptor* lookup(QeModuleContext* context, int32_t id) {
  return qeServices(context)->types->lookupType(context, id);
}

std::vector<const QeTypeDescriptor*> enumerate(QeModuleContext* context, int32_t answer = 1) {
  struct Run {
    std::vector<const QeTypeDescriptor*> seen;
    int32_t answer;
  } run{{}, answer};
  const int32_t result = loadDescriptor()->enumerateDescriptors(
      context,
      [](QeModuleContext*, const QeTypeDescriptor* descriptor, void* user) {
        auto* r = static_cast<Run*>(user);
        r->seen.push_back(descriptor);
        return r->answer;
      },
      &run);
  EXPECT_EQ(result, answer);
  return run.seen;
}

// An engine with the core's own types only, into which a test registers the module with a filter.
class BareEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr);
    descriptor = loadDescriptor();
    ASSERT_NE(descriptor, nullptr) << dlerror();
    context = probeContext(engine);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override { qeDestroyEngine(engine); }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeModuleDescriptor* descriptor = nullptr;
};

using RegistrationTest = GestureEngineTest;

TEST_F(RegistrationTest, DescriptorNamesTheModuleItsVersionAndItsDependency) {
  const QeModuleDescriptor* d = loadDescriptor();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->magic, 0xB3C762DEu);
  EXPECT_STREQ(d->name, "Gesture");
  EXPECT_EQ(d->version, 0x08090000u);
  EXPECT_EQ(d->version2, 0x08090000u);
  ASSERT_NE(d->dependencies, nullptr);
  EXPECT_STREQ(d->dependencies->name, "Engine");
  EXPECT_EQ(d->dependencies->version, 0x08090000u);
  EXPECT_EQ(d->dependencies->next, nullptr);
  EXPECT_EQ(d->reserved[0], 0u);
  EXPECT_EQ(d->reserved[1], 0u);
}

TEST_F(RegistrationTest, LoadedFromTheModulePathWithFortyEightDescriptorsInAscendingOrder) {
  const std::vector<const QeTypeDescriptor*> all = enumerate(context);
  ASSERT_EQ(all.size(), 48u);
  EXPECT_EQ(all.front()->id, QE_InkSampler);
  EXPECT_EQ(all.back()->id, QE_IGestureClassifier);
  for (size_t k = 0; k < all.size(); ++k) {
    const QeTypeDescriptor* d = all[k];
    if (k > 0) {
      EXPECT_LT(all[k - 1]->id, d->id);
    }
    EXPECT_EQ(lookup(context, d->id), d) << d->id;
    EXPECT_EQ(d->format, QE_TYPE_FORMAT);
    EXPECT_EQ(d->typeFlags, 0u);
    EXPECT_EQ(d->secondaryTypeId, d->id == QE_StrokeAnalysis ? 3103 : -1) << d->id;
    const bool isInterface = d->kind != QE_KIND_TYPE;
    EXPECT_EQ(d->parentId == -1, isInterface) << d->id;
    EXPECT_EQ(d->classRecord == nullptr, isInterface) << d->id;
  }
  EXPECT_EQ(lookup(context, QE_GestureAnalyzer3345)->parentId, QE_GestureAnalyzer);
  EXPECT_EQ(lookup(context, QE_GestureTask)->parentId, QE_ValueObjectBase);
  EXPECT_EQ(lookup(context, QE_IGestureAnalyzer)->kind, QE_KIND_INTERNAL_INTERFACE);
  EXPECT_EQ(lookup(context, QE_IGestureTarget)->kind, QE_KIND_PUBLIC_INTERFACE);
}

TEST_F(RegistrationTest, EnumerationEndsAfterOneCallWhenTheCallbackAnswersZero) {
  EXPECT_EQ(enumerate(context, 0).size(), 1u);
}

// Each case: the filter leaves out the descriptor at `skipped` (or none), or swaps `refused` for a
// descriptor the core refuses (an id already registered).
struct FilterCase {
  const char* name;
  int skipped;
  int refused;
  int32_t result;
  std::vector<int32_t> registered, absent;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterTest : public BareEngineTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, RegistersWhatTheFilterLetsThrough) {
  struct Filter {
    const FilterCase* c;
    int index = 0;
    QeTypeDescriptor duplicate;
  } filter{&GetParam(), 0, {}};
  const QeRegistrationFilter fn = [](QeModuleContext*, const QeTypeDescriptor* d, int32_t, void* user) {
    auto* f = static_cast<Filter*>(user);
    const int index = f->index++;
    if (index == f->c->skipped) return static_cast<const QeTypeDescriptor*>(nullptr);
    if (index == f->c->refused) {
      f->duplicate = *d;
      f->duplicate.id = QE_InkSampler;
      return static_cast<const QeTypeDescriptor*>(&f->duplicate);
    }
    return d;
  };
  EXPECT_EQ(qeRegisterModule(engine, descriptor, fn, &filter), GetParam().result);
  for (int32_t id : GetParam().registered) EXPECT_NE(lookup(context, id), nullptr) << id;
  for (int32_t id : GetParam().absent) EXPECT_EQ(lookup(context, id), nullptr) << id;
}

INSTANTIATE_TEST_SUITE_P(
    Registration, FilterTest,
    ::testing::Values(
        FilterCase{"SkippedInTheMiddle", 4, -1, 1, {QE_InkSampler, QE_GestureType3305, QE_IGestureClassifier},
                   {QE_GestureType3304}},
        FilterCase{"SkippedLast", 47, -1, 1, {QE_InkSampler, QE_IGestureResultBuilder}, {QE_IGestureClassifier}},
        FilterCase{"RefusedStopsTheRun", -1, 2, 0, {QE_InkSampler, QE_GestureRecognizer},
                   {QE_GestureResult, QE_IGestureClassifier}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gesturetest
