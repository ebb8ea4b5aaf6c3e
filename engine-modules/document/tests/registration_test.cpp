// The module as the core loads it: its descriptor, its 114 types and interfaces and the hook table in
// context word 8.
#include <dlfcn.h>

#include <vector>

#include "doc_engine.h"

namespace doctest {
namespace {

const QeModuleDescriptor* loadDescriptor() {
  static void* library = dlopen(DOCUMENT_MODULE_DIR "/libVelinorDocument.so", RTLD_NOW | RTLD_LOCAL);
  return library ? static_cast<const QeModuleDescriptor*>(dlsym(library, "VelinorDocument")) : nullptr;
}

const QeTypeDescriptor* lookup(QeModuleContext* context, int32_t id) {
  return qeServices(context)->types->lookupType(context, id);
}

// The core's types and the ink module (whose types some of ours derive from), no document module.
class BareEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static void* ink = dlopen(DOCUMENT_MODULE_DIR "/libVelinorInk.so", RTLD_NOW | RTLD_LOCAL);
    const QeModuleDescriptor* inkModule = ink ? static_cast<const QeModuleDescriptor*>(dlsym(ink, "VelinorInk")) : nullptr;
    ASSERT_NE(inkModule, nullptr);
    const QeModuleDescriptor* modules[] = {inkModule};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr);
    context = probeContext(engine);
    descriptor = loadDescriptor();
    ASSERT_NE(descriptor, nullptr) << dlerror();
  }
  void TearDown() override { qeDestroyEngine(engine); }

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeModuleDescriptor* descriptor = nullptr;
};

using RegistrationTest = DocEngineTest;

TEST_F(RegistrationTest, DescriptorNamesTheModuleItsVersionAndItsDependency) {
  const QeModuleDescriptor* d = loadDescriptor();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->magic, 0xB3C762DEu);
  EXPECT_STREQ(d->name, "Document");
  EXPECT_EQ(d->version, 0x08090000u);
  EXPECT_EQ(d->version2, 0x08090000u);
  ASSERT_NE(d->dependencies, nullptr);
  EXPECT_STREQ(d->dependencies->name, "Engine");
  EXPECT_EQ(d->dependencies->version, 0x08090000u);
  EXPECT_EQ(d->dependencies->next, nullptr);
  EXPECT_EQ(d->reserved[0], 0u);
  EXPECT_EQ(d->reserved[1], 0u);
}

TEST_F(RegistrationTest, LoadedFromTheModulePathWithEveryDescriptorAndTheHookTable) {
  std::vector<const QeTypeDescriptor*> all;
  loadDescriptor()->enumerateDescriptors(
      context,
      [](QeModuleContext*, const QeTypeDescriptor* d, void* user) {
        static_cast<std::vector<const QeTypeDescriptor*>*>(user)->push_back(d);
        return int32_t{1};
      },
      &all);
  ASSERT_EQ(all.size(), 114u);
  EXPECT_EQ(all[11]->id, QE_ContentProcessor);
  EXPECT_EQ(all.front()->id, QE_Document);
  EXPECT_EQ(all.back()->id, 3806);
  for (const QeTypeDescriptor* d : all) {
    EXPECT_EQ(lookup(context, d->id), d) << d->id;
    EXPECT_EQ(d->format, QE_TYPE_FORMAT);
    EXPECT_EQ(d->typeFlags, d->id == QE_TypesetItem ? 4u : 0u) << d->id;
    const int32_t secondary = d->id == QE_LayoutItemIterator || d->id == QE_GuideItemIterator ? 3208
                              : d->id == QE_DocumentPage                                     ? 3201
                                                                                             : -1;
    EXPECT_EQ(d->secondaryTypeId, secondary) << d->id;
  }
  const auto* hooks = static_cast<const QeDocumentHookTable*>(qeContextWord(context->documentHooks));
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(context->documentHooks & 1u, 0u);
  EXPECT_NE(hooks->contentProcessor, nullptr);
  EXPECT_EQ(hooks->contentProcessor, lookup(context, QE_ContentProcessor)->apiTable);
  // Interfaces not built yet publish no table.
  EXPECT_NE(qeGetInterface(engine, QE_IPage), nullptr);
  EXPECT_NE(qeGetInterface(engine, QE_IContentPriv), nullptr);
  EXPECT_NE(qeGetInterface(engine, QE_IContentProcessorPriv), nullptr);
  EXPECT_NE(qeGetInterface(engine, QE_IContentFieldPriv), nullptr);
  EXPECT_EQ(qeGetInterface(engine, QE_ITextInterval), nullptr);
}

TEST_F(BareEngineTest, WithoutFilterTheContentProcessorComesFirstAndIsCheckedLast) {
  std::vector<std::pair<int32_t, int32_t>> seen;
  const QeRegistrationFilter record = [](QeModuleContext*, const QeTypeDescriptor* d, int32_t published, void* user) {
    static_cast<std::vector<std::pair<int32_t, int32_t>>*>(user)->push_back({d->id, published});
    return d;
  };
  ASSERT_EQ(qeRegisterModule(engine, descriptor, record, &seen), 1);
  ASSERT_EQ(seen.size(), 115u);
  EXPECT_EQ(seen.front(), std::make_pair(int32_t{QE_ContentProcessor}, 1));
  EXPECT_EQ(seen[1], std::make_pair(int32_t{QE_Document}, 0));
  EXPECT_EQ(seen.back(), std::make_pair(int32_t{QE_ContentProcessor}, 1));
  EXPECT_NE(lookup(context, QE_FileStore), nullptr);
}

TEST_F(BareEngineTest, FilterThatRefusesEverythingRegistersNothingAndSucceeds) {
  int calls = 0;
  const QeRegistrationFilter refuse = [](QeModuleContext*, const QeTypeDescriptor*, int32_t, void* user) {
    ++*static_cast<int*>(user);
    return static_cast<const QeTypeDescriptor*>(nullptr);
  };
  EXPECT_EQ(qeRegisterModule(engine, descriptor, refuse, &calls), 1);
  EXPECT_EQ(calls, 115);
  EXPECT_EQ(lookup(context, QE_FileStore), nullptr);
  EXPECT_EQ(lookup(context, QE_Document), nullptr);
}

// A replacement of the content processor gives that engine a private one-word hook table.
const int32_t kReplacementTable[2] = {};
uint32_t headerSize() { return sizeof(QeObjectHeader); }
void destroyNothing(QeModuleContext*, void*) {}
const QeMethodTableHeader kReplacementMethods = {destroyNothing, nullptr};
const QeClassRecord kReplacementClass = {headerSize, &kReplacementMethods, nullptr, nullptr, nullptr, nullptr};
const QeTypeDescriptor kReplacement = {QE_KIND_TYPE, 0, QE_ContentProcessor, QE_UserObjectBase, -1, &kReplacementClass,
                                       kReplacementTable, nullptr, nullptr, QE_TYPE_FORMAT, 0};

TEST_F(BareEngineTest, ReplacementOfTheContentProcessorGetsAPrivateHookTable) {
  const QeRegistrationFilter replace = [](QeModuleContext*, const QeTypeDescriptor* d, int32_t, void*) {
    return d->id == QE_ContentProcessor ? &kReplacement : d;
  };
  ASSERT_EQ(qeRegisterModule(engine, descriptor, replace, nullptr), 1);
  ASSERT_EQ(context->documentHooks & 1u, 1u);
  const auto* hooks = static_cast<const QeDocumentHookTable*>(qeContextWord(context->documentHooks));
  EXPECT_EQ(hooks->contentProcessor, kReplacementTable);

  // Another engine with the module's own descriptor still sees the module's table.
  QeEngineParameters parameters{DOCUMENT_MODULE_DIR, nullptr, 0, 0};
  _qeReference* other = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(other, nullptr);
  QeModuleContext* otherContext = probeContext(other);
  const auto* shared = static_cast<const QeDocumentHookTable*>(qeContextWord(otherContext->documentHooks));
  EXPECT_EQ(otherContext->documentHooks & 1u, 0u);
  EXPECT_EQ(shared->contentProcessor, lookup(otherContext, QE_ContentProcessor)->apiTable);
  EXPECT_NE(shared->contentProcessor, static_cast<const void*>(kReplacementTable));
  qeDestroyEngine(other);
}

TEST_F(BareEngineTest, EnumerationStopsAtTheFirstRefusal) {
  int calls = 0;
  const int32_t result = descriptor->enumerateDescriptors(
      context,
      [](QeModuleContext*, const QeTypeDescriptor*, void* user) {
        return int32_t{++*static_cast<int*>(user) == 5 ? 0 : 1};
      },
      &calls);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(calls, 5);
}

}  // namespace
}  // namespace doctest
