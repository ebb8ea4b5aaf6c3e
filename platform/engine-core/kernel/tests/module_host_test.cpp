#include <string>

#include "engine_fixture.h"

using namespace testmodule;

namespace {

class ModuleHost : public ::testing::Test {
 protected:
  void SetUp() override {
    QeEngineParameters parameters{nullptr, nullptr, 0, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override { qeDestroyEngine(engine); }
  _qeReference* engine = nullptr;
};

const QeTypeDescriptor* skipAll(QeModuleContext*, const QeTypeDescriptor*, int32_t, void*) { return nullptr; }

// Replaces the thing's descriptor by one whose id the core already owns.
const QeTypeDescriptor* clashOnThing(QeModuleContext*, const QeTypeDescriptor* d, int32_t, void*) {
  static QeTypeDescriptor clash = thingDescriptor;
  clash.id = QE_Charset;
  return d == &thingDescriptor ? &clash : d;
}

TEST_F(ModuleHost, AFilterThatSkipsEverythingRegistersNothingAndSucceeds) {
  EXPECT_EQ(qeRegisterModule(engine, &descriptor, skipAll, nullptr), 1);
  EXPECT_EQ(qeCreateObject(engine, kThing), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_TYPE);
}

TEST_F(ModuleHost, ARefusedTypeStopsRegistrationAndKeepsWhatCameBefore) {
  EXPECT_EQ(qeRegisterModule(engine, &descriptor, clashOnThing, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_NE(std::string(qeGetErrorMessage(engine)).find("101"), std::string::npos);
  EXPECT_NE(qeGetInterface(engine, kValueInterface), nullptr) << "registered before the refusal";
  EXPECT_EQ(qeCreateObject(engine, kSubThing), nullptr) << "registered after it: not there";
}

TEST_F(ModuleHost, DescriptorsAreCheckedBeforeRegistration) {
  struct Case {
    const char* what;
    QeModuleDescriptor module;
    int32_t code;
  };
  static const QeModuleDependency missing = {"Nowhere", 0, nullptr};
  static const QeModuleDependency oldEngine = {"Engine", 0x07000000, nullptr};
  QeModuleDescriptor badMagic = descriptor, badVersion = descriptor, mixedVersion = descriptor,
                     needsMissing = descriptor, needsOldEngine = descriptor;
  badMagic.magic = 0x12345678;
  badVersion.version = badVersion.version2 = 0x09000000;
  mixedVersion.version2 = 0x08080000;
  needsMissing.dependencies = &missing;
  needsOldEngine.dependencies = &oldEngine;
  const Case cases[] = {{"magic", badMagic, QE_INVALID_OBJECT},
                        {"version", badVersion, QE_INVALID_VERSION},
                        {"second version word", mixedVersion, QE_INVALID_VERSION},
                        {"missing dependency", needsMissing, QE_INVALID_STATE},
                        {"engine version of the dependency", needsOldEngine, QE_INVALID_STATE}};
  for (const Case& c : cases) {
    EXPECT_EQ(qeRegisterModule(engine, &c.module, nullptr, nullptr), 0) << c.what;
    EXPECT_EQ(qeGetError(engine), c.code) << c.what;
  }
  EXPECT_EQ(qeRegisterModule(engine, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qeCreateObject(engine, kThing), nullptr) << "nothing was registered";
}

TEST_F(ModuleHost, AModuleRegistersOnce) {
  EXPECT_EQ(qeRegisterModule(engine, &descriptor, nullptr, nullptr), 1);
  EXPECT_EQ(qeRegisterModule(engine, &descriptor, nullptr, nullptr), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_STATE);
}

TEST(ModuleSearch, ModulesAreFoundOnTheSearchPathByTheirDescriptor) {
  const std::string path = std::string("/nonexistent:") + QE_TEST_MODULE_DIR;
  QeEngineParameters parameters{path.c_str(), nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  _qeReference* thing = qeCreateObject(engine, kThing);
  EXPECT_NE(thing, nullptr) << qeGetErrorMessage(engine);
  qeReleaseObject(engine, thing);
  qeDestroyEngine(engine);
}

int32_t registerNothing(const QeEngineCoreTable*, _qeReference*, QeRegistrationFilter, void*) { return 1; }
int32_t enumerateNothing(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }

TEST(ModuleSearch, AFoundModuleWhoseDependencyIsMissingIsLeftOut) {
  const std::string path = QE_TEST_MODULE_DIR;
  QeEngineParameters parameters{path.c_str(), nullptr, 0, 0};
  _qeReference* engine = qeCreateEngine(QE_API_VERSION, &parameters);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  EXPECT_EQ(qeGetInterface(engine, 9501), nullptr) << "the module that needs \"Nowhere\" is not registered";
  _qeReference* thing = qeCreateObject(engine, kThing);
  EXPECT_NE(thing, nullptr) << "its neighbour in the folder is";
  qeReleaseObject(engine, thing);
  qeDestroyEngine(engine);

  // Once its dependency is there, it registers after it.
  static const QeModuleDescriptor nowhere = {QE_MODULE_MAGIC, "Nowhere", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                             enumerateNothing, nullptr, registerNothing, {0, 0}};
  const QeModuleDescriptor* modules[] = {&nowhere};
  QeEngineParameters withNowhere{path.c_str(), modules, 1, 0};
  engine = qeCreateEngine(QE_API_VERSION, &withNowhere);
  ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
  EXPECT_NE(qeGetInterface(engine, 9501), nullptr);
  qeDestroyEngine(engine);
}

TEST(ModuleSearch, AnEngineWhoseModuleCannotRegisterIsNotCreated) {
  static const QeModuleDependency missing = {"Nowhere", 0, nullptr};
  QeModuleDescriptor needsMissing = descriptor;
  needsMissing.dependencies = &missing;
  const QeModuleDescriptor* modules[] = {&needsMissing};
  QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
  EXPECT_EQ(qeCreateEngine(QE_API_VERSION, &parameters), nullptr);
  EXPECT_EQ(qeGetError(nullptr), QE_INVALID_STATE);
  EXPECT_NE(std::string(qeGetErrorMessage(nullptr)).find("Nowhere"), std::string::npos);
}

}  // namespace
