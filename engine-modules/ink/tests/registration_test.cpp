// The module as the core loads it: its descriptor, its 86 types and the module table in the context.
#include <dlfcn.h>

#include <vector>

#include "ink_engine.h"

namespace inktest {
namespace {

const QeModuleDescriptor* loadDescriptor() {
  static void* library = dlopen(INK_MODULE_DIR "/libVelinorInk.so", RTLD_NOW | RTLD_LOCAL);
  return library ? static_cast<const QeModuleDescriptor*>(dlsym(library, "VelinorInk")) : nullptr;
}

const QeTypeDescriptor* lookup(QeModuleContext* context, int32_t id) {
  return qeServices(context)->types->lookupType(context, id);
}

const void* slot(QeModuleContext* context, int index) {
  return static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[index];
}

constexpr int32_t kSlotIds[9] = {3102, 3105, 3106, 3140, 3141, 3144, 3153, 3157, 3159};

// An engine with the core's own types only, into which a test registers the module with a filter.
class BareEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr);
    descriptor = loadDescriptor();
    ASSERT_NE(descriptor, nullptr) << dlerror();
  }
  void TearDown() override { qeDestroyEngine(engine); }

  _qeReference* engine = nullptr;
  const QeModuleDescriptor* descriptor = nullptr;
};

using RegistrationTest = InkEngineTest;

TEST_F(RegistrationTest, DescriptorNamesTheModuleItsVersionAndItsDependency) {
  const QeModuleDescriptor* d = loadDescriptor();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->magic, 0xB3C762DEu);
  EXPECT_STREQ(d->name, "Ink");
  EXPECT_EQ(d->version, 0x08090000u);
  EXPECT_EQ(d->version2, 0x08090000u);
  ASSERT_NE(d->dependencies, nullptr);
  EXPECT_STREQ(d->dependencies->name, "Engine");
  EXPECT_EQ(d->dependencies->version, 0x08090000u);
  EXPECT_EQ(d->dependencies->next, nullptr);
  EXPECT_EQ(d->reserved[0], 0u);
  EXPECT_EQ(d->reserved[1], 0u);
}

TEST_F(RegistrationTest, LoadedFromTheModulePathWithEveryDescriptorAndTheNineSlots) {
  std::vector<const QeTypeDescriptor*> all;
  const QeModuleDescriptor* d = loadDescriptor();
  d->enumerateDescriptors(
      context,
      [](QeModuleContext*, const QeTypeDescriptor* descriptor, void* user) {
        static_cast<std::vector<const QeTypeDescriptor*>*>(user)->push_back(descriptor);
        return int32_t{1};
      },
      &all);
  ASSERT_EQ(all.size(), 86u);
  EXPECT_EQ(all.front()->id, QE_InkStrokeFormat);
  EXPECT_EQ(all.back()->id, QE_InkMapping);
  for (const QeTypeDescriptor* descriptor : all) {
    EXPECT_EQ(lookup(context, descriptor->id), descriptor) << descriptor->id;
    EXPECT_EQ(descriptor->format, QE_TYPE_FORMAT);
    const bool itemFlags = descriptor->id == QE_InkItem || descriptor->id == QE_InkStroke;
    EXPECT_EQ(descriptor->typeFlags, itemFlags ? 4u : 0u) << descriptor->id;
    EXPECT_EQ(descriptor->secondaryTypeId, descriptor->id == QE_InkStroke ? QE_InkItem : -1) << descriptor->id;
  }
  for (int k = 0; k < 9; ++k) {
    EXPECT_NE(slot(context, k), nullptr) << k;
    EXPECT_EQ(slot(context, k), lookup(context, kSlotIds[k])->apiTable) << k;
  }
  EXPECT_NE(qeGetInterface(engine, QE_ZOreStroke), nullptr);
  EXPECT_NE(qeGetInterface(engine, QE_ZOrePriv), nullptr);
}

TEST_F(BareEngineTest, FilterThatRefusesEverythingRegistersNothingAndSucceeds) {
  int calls = 0;
  const QeRegistrationFilter refuse = [](QeModuleContext*, const QeTypeDescriptor*, int32_t, void* user) {
    ++*static_cast<int*>(user);
    return static_cast<const QeTypeDescriptor*>(nullptr);
  };
  EXPECT_EQ(qeRegisterModule(engine, descriptor, refuse, &calls), 1);
  EXPECT_EQ(calls, 86 + 9);  // the nine published descriptors are asked twice
  EXPECT_EQ(qeGetInterface(engine, QE_ZOreStroke), nullptr);
  EXPECT_EQ(qeCreateObject(engine, QE_InkStrokeFormatBuilder), nullptr);
}

TEST_F(BareEngineTest, FilterSeesThePublishedDescriptorsFlaggedFirst) {
  std::vector<std::pair<int32_t, int32_t>> seen;
  const QeRegistrationFilter record = [](QeModuleContext*, const QeTypeDescriptor* d, int32_t published, void* user) {
    static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->push_back({d->id, published});
    return d;
  };
  ASSERT_EQ(qeRegisterModule(engine, descriptor, record, &seen), 1);
  ASSERT_EQ(seen.size(), 86u + 9u);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(seen[k], std::make_pair(kSlotIds[k], 1)) << k;
    EXPECT_EQ(seen[86 + k], std::make_pair(kSlotIds[k], 1)) << k;
  }
  EXPECT_EQ(seen[9], std::make_pair(int32_t{QE_InkStrokeFormat}, 0));
}

// A replacement of the curve geometry gives that engine its own module table; others keep the shared one.
const int32_t kReplacementTable[4] = {};
const QeTypeDescriptor kCurveReplacement = {QE_KIND_INTERNAL_INTERFACE, 0, QE_ICurveGeometry, -1, -1, nullptr,
                                            kReplacementTable, nullptr, nullptr, QE_TYPE_FORMAT, 0};

TEST_F(BareEngineTest, ReplacementGivesThatEngineItsOwnModuleTable) {
  const QeRegistrationFilter replace = [](QeModuleContext*, const QeTypeDescriptor* d, int32_t, void*) {
    return d->id == QE_ICurveGeometry ? &kCurveReplacement : d;
  };
  ASSERT_EQ(qeRegisterModule(engine, descriptor, replace, nullptr), 1);
  QeModuleContext* replaced = probeContext(engine);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->inkModuleTable & 1u, 1u);
  EXPECT_EQ(slot(replaced, 4), kReplacementTable);

  QeEngineParameters parameters{INK_MODULE_DIR, nullptr, 0, 0};
  _qeReference* other = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(other, nullptr);
  QeModuleContext* shared = probeContext(other);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->inkModuleTable & 1u, 0u);
  EXPECT_NE(slot(shared, 4), kReplacementTable);
  for (int k = 0; k < 9; ++k) {
    if (k != 4) {
      EXPECT_EQ(slot(replaced, k), slot(shared, k)) << k;
    }
  }
  qeDestroyEngine(other);
}

TEST_F(BareEngineTest, EnumerationRefusedAtTheFirstDescriptorMakesOneCall) {
  int calls = 0;
  const QeDescriptorCallback refuse = [](QeModuleContext*, const QeTypeDescriptor*, void* user) {
    ++*static_cast<int*>(user);
    return int32_t{0};
  };
  EXPECT_EQ(descriptor->enumerateDescriptors(nullptr, refuse, &calls), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace inktest
